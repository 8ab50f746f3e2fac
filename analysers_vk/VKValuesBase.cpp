/*
 * Shared base of the values displays. It keeps a map from control id to label and turns
 * dialog-unit rectangles into pixels using the widget's font. It fills tab strips and places the
 * page of the current tab under its strip. Every resize hands over to the derived Layout(false),
 * which picks the arrangement for the new size.
 */
#include "analysers_vk/VKValuesBase.h"

#include "link/Pristroj.h"
#include "platform/ui/DialogUnits.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

namespace analysers_vk {

CVKValuesBase::CVKValuesBase(QSize fullestDlu, QWidget* parent) : QWidget(parent), m_fullestDlu(fullestDlu) {}

QSize CVKValuesBase::sizeHint() const
{
    const QFont& f = font();
    // The first conversion can round down. The width and height then grow one pixel at a time
    // until reading them back in dialog units reaches the fullest size.
    QSize pixels = ui::DluToPixels(m_fullestDlu, f);
    // The arrangement is chosen from the size read back in dialog units,
    // which must not round below the fullest one's.
    while (ui::PixelsToDluX(pixels.width(), f) < m_fullestDlu.width())
        pixels.rwidth() += 1;
    while (ui::PixelsToDluY(pixels.height(), f) < m_fullestDlu.height())
        pixels.rheight() += 1;
    return pixels;
}

QLabel* CVKValuesBase::Field(int id) const
{
    const auto it = m_fields.find(id);
    // Null for an id that RegisterField never saw.
    return it == m_fields.end() ? nullptr : it->second;
}

QString CVKValuesBase::FieldText(int id) const
{
    const QLabel* label = Field(id);
    return label ? label->text() : QString();
}

void CVKValuesBase::SetField(int id, const QString& text)
{
    // An unregistered id is ignored, so displays that lack a field need no check.
    if (QLabel* label = Field(id))
        label->setText(text);
}

void CVKValuesBase::SetStatusTexts(const CPristrojStatusTexts& texts)
{
    // These ids only reach a field on displays that registered them.
    SetField(1044, texts.ringStart);
    SetField(1045, texts.ringFull);
    SetField(1046, texts.archive);
    if (m_newest)
        m_newest->setText(texts.newest);
}

void CVKValuesBase::MakeHeader(QLabel*& name, QLabel*& time)
{
    name = new QLabel(this);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setUnderline(true);
    name->setFont(bold);
    time = new QLabel(this);
    // The time label doubles as the label that SetStatusTexts writes the newest record's time
    // into.
    SetNewestLabel(time);
}

void CVKValuesBase::FillStrip(QTabBar* bar, const QStringList& captions, const QRect& area)
{
    // Without the blocker, removing and adding tabs would emit a current-tab change for every
    // step.
    const QSignalBlocker block(bar);
    // A new layout keeps the page the user was reading where it has it.
    const QString shown = bar->count() > 0 ? bar->tabText(bar->currentIndex()) : QString();
    while (bar->count() > 0)
        bar->removeTab(0);
    for (const QString& caption : captions)
        bar->addTab(caption);
    const QRect pixels = Dlu(area.x(), area.y(), area.width(), area.height());
    // Width comes from the area; height is the strip's own preferred height.
    bar->setGeometry(pixels.x(), pixels.y(), pixels.width(), bar->sizeHint().height());
    // indexOf gives -1 when the old caption is gone, and max turns that into the first tab. With
    // duplicate captions the first match wins.
    bar->setCurrentIndex(std::max(0, int(captions.indexOf(shown))));
    bar->show();
}

QRect CVKValuesBase::Dlu(int x, int y, int w, int h) const
{
    return ui::DluToPixels(QRect(x, y, w, h), font());
}

void CVKValuesBase::ShowCurrentPage(QTabBar* bar, int gap, int height, const std::function<QWidget*(int)>& pageOf,
                                    bool raise)
{
    const QRect barRect = bar->geometry();
    // The page is inset two pixels on each side of the strip and starts `gap` pixels below its
    // bottom edge.
    const QRect pageRect(barRect.x() + 2, barRect.bottom() + gap, barRect.width() - 4, height);
    for (int p = 0; p < bar->count(); ++p) {
        QWidget* page = pageOf(p);
        // A tab with no page is passed over, so its place stays empty.
        if (!page)
            continue;
        if (p == bar->currentIndex()) {
            page->setGeometry(pageRect);
            page->show();
            if (raise)
                page->raise();
        } else {
            page->hide();
        }
    }
    update();
}

void CVKValuesBase::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so the new size is in place before Layout reads it.
    QWidget::resizeEvent(event);
    Layout(false);
}

} // namespace analysers_vk
