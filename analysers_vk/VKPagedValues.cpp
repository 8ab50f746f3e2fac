/*
 * Shared by the VK and VKT value displays, this code makes the value groups' grids and captions
 * and the three tab strips, and pages groups and charts through the strips by a fixed page table.
 * A derived display builds its groups and charts first, then calls MakeStrips. On each new size it
 * calls BeginLayout, which hides everything, and then places strips with PlaceStrip or the chart
 * grid with ShowChartGrid. m_wanted carries the tabs given to SetTabs across arrangements until
 * the user picks a tab. m_choosing tells the display's own tab changes apart from the user's.
 */
#include "analysers_vk/VKPagedValues.h"

#include "platform/ui/DialogUnits.h"

#include <QGridLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>
#include <vector>

namespace analysers_vk {

namespace {

// A chart's page, in dialog units, whether it is placed in the grid or shown under a strip.
constexpr QSize kChartPage(268, 132);

const char* const kGroupCaptions[4] = {"U,I,...", "THD,...", "Výkony", "Ost."};
const char* const kChartCaptions[4] = {"U-harL", "U-harS", "I-harL", "I-harS"};
const char* const kChartTitles[4] = {"U - harmonické liché", "U - harmonické sudé", "I - harmonické liché",
                                     "I - harmonické sudé"};

// Pages of each strip by its mode: groups 0..3, charts 4..7.
const std::vector<int> kPages[3][3] = {
    {{0, 1, 2, 3}, {1, 2, 3}, {4, 5}},
    {{4, 5, 6, 7}, {4, 5}, {6, 7}},
    {{6, 7}, {}, {}},
};

// Items 0 to 3 name groups and 4 to 7 name charts: item 5, for example, takes kChartCaptions[1].
QString PageCaption(int item)
{
    return QString::fromUtf8(item < 4 ? kGroupCaptions[item] : kChartCaptions[item - 4]);
}

} // namespace

// The caption ids are kept so that the Add*Captions calls can register their labels as settable
// fields. m_captions starts from the same ids so that UpdateCaptions can find those fields later.
CVKPagedValues::CVKPagedValues(QSize fullestDlu, const PageLook& look, const CValuesDialogCaptionIds& captions,
                               QWidget* parent)
    : CVKValuesBase(fullestDlu, parent), m_look(look), m_captionIds(captions), m_captions(captions)
{
    setAutoFillBackground(true);
}

QString CVKPagedValues::ChartTitle(int chart)
{
    return QString::fromUtf8(kChartTitles[chart]);
}

// The group widget is a child of the display, so a layout shows, hides and places it directly. It
// stays hidden until a layout places it.
QGridLayout* CVKPagedValues::MakeGroup(int index)
{
    m_groups[std::size_t(index)] = new QWidget(this);
    auto* grid = new QGridLayout(m_groups[std::size_t(index)]);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    return grid;
}

// With id 0 the label is only text. With any other id, SetField can rewrite the label later, as
// UpdateCaptions does for the unit captions.
QLabel* CVKPagedValues::AddCaption(QGridLayout* grid, const QString& text, int row, int column, int id)
{
    auto* label = new QLabel(text);
    grid->addWidget(label, row, column, Qt::AlignCenter);
    if (id)
        RegisterField(id, label);
    return label;
}

void CVKPagedValues::AddVoltageCaptions(QGridLayout* grid)
{
    AddCaption(grid, CValuesDialogCaptions::VoltageCaption(false, 1), 0, 1, m_captionIds.phaseVoltage);
    AddCaption(grid, CValuesDialogCaptions::VoltageCaption(true, 1), 0, 2, m_captionIds.lineVoltage);
    AddCaption(grid, CValuesDialogCaptions::CurrentCaption(1), 0, 3, m_captionIds.current);
    AddCaption(grid, QStringLiteral("cos"), 0, 4);
}

void CVKPagedValues::AddPowerCaptions(QGridLayout* grid)
{
    const int ids[3] = {m_captionIds.power, m_captionIds.reactive, m_captionIds.apparent};
    for (int kind = 0; kind < 3; ++kind)
        AddCaption(grid, CValuesDialogCaptions::PowerCaption(kind, 1), 0, kind + 1, ids[kind]);
    AddCaption(grid, QStringLiteral("PF"), 0, 4);
}

void CVKPagedValues::MakeStrips()
{
    for (int t = 0; t < kStrips; ++t) {
        QTabBar* bar = new QTabBar(this);
        m_tabs[std::size_t(t)] = bar;
        bar->setDrawBase(true);
        bar->hide();
        // A change that comes from the user clears every wanted tab, so later arrangements stop
        // restoring stored tabs. SetTabs sets m_choosing so that its own changes keep them.
        connect(bar, &QTabBar::currentChanged, this, [this, t] {
            if (!m_choosing)
                m_wanted.fill(-1);
            ShowStripPage(t);
        });
    }
}

void CVKPagedValues::UpdateCaptions(int voltageMultiplier, int currentMultiplier, int powerMultiplier)
{
    for (const CValuesDialogCaption& caption : m_captions.Update(voltageMultiplier, currentMultiplier, powerMultiplier))
        SetField(caption.control, caption.text);
}

QSize CVKPagedValues::ClientDlu() const
{
    // Both axes are converted with the display's font, because dialog units scale with it.
    return QSize(ui::PixelsToDluX(width(), font()), ui::PixelsToDluY(height(), font()));
}

// Setting every mode to -1 makes ItemCount return 0 and ShowStripPage do nothing for a strip until
// PlaceStrip gives it a mode again.
bool CVKPagedValues::BeginLayout(int arrangement, bool force)
{
    if (arrangement == m_arrangement && !force)
        return false;
    m_arrangement = arrangement;
    for (QWidget* g : m_groups)
        g->hide();
    for (QWidget* c : m_charts)
        c->hide();
    for (int t = 0; t < kStrips; ++t) {
        m_tabs[std::size_t(t)]->hide();
        m_modes[std::size_t(t)] = -1;
    }
    return true;
}

// These rectangles are in dialog units. The charts are 268 x 132, so the columns at 176 and 449
// leave 5 units between them, and the rows at 22 and 161 leave 7.
void CVKPagedValues::ShowChartGrid()
{
    const int w = kChartPage.width(), h = kChartPage.height();
    const QRect charts[4] = {Dlu(176, 22, w, h), Dlu(176, 161, w, h), Dlu(449, 22, w, h), Dlu(449, 161, w, h)};
    for (std::size_t c = 0; c < 4; ++c) {
        m_charts[c]->setGeometry(charts[c]);
        m_charts[c]->show();
    }
}

// An arrangement of -1 matches none, and force makes Layout rebuild even when the size maps to the
// arrangement already shown.
void CVKPagedValues::ResetLayout()
{
    m_arrangement = -1;
    Layout(true);
}

// Strip 2 in mode 0 pages {6, 7}, so it has 2 items. In mode 1 it has none, and a strip with mode
// -1 also counts 0.
int CVKPagedValues::ItemCount(int index) const
{
    const int mode = m_modes[std::size_t(index)];
    return mode < 0 ? 0 : int(kPages[index][mode].size());
}

// A tab index outside the strip's pages, including -1 for a strip without tabs, gives null.
QWidget* CVKPagedValues::PageOf(int index, int page) const
{
    if (page < 0 || page >= ItemCount(index))
        return nullptr;
    const int item = kPages[index][m_modes[std::size_t(index)]][std::size_t(page)];
    return item < 4 ? m_groups[std::size_t(item)] : m_charts[std::size_t(item - 4)];
}

// The page size follows the first item of the mode: a chart item (4 or more) means a chart page,
// otherwise the display's group page. The wanted tab is set while the bar's signals are blocked,
// so it does not count as a user choice. For the same reason the page is shown explicitly
// afterwards.
void CVKPagedValues::PlaceStrip(int index, int mode, QPoint dlu)
{
    QTabBar* bar = m_tabs[std::size_t(index)];
    m_modes[std::size_t(index)] = mode;
    QStringList captions;
    for (int item : kPages[index][mode])
        captions << PageCaption(item);
    const bool charts = kPages[index][mode].front() >= 4;
    FillStrip(bar, captions, QRect(dlu, charts ? kChartPage : m_look.groupPage));
    const int wanted = m_wanted[std::size_t(index)];
    if (wanted >= 0 && wanted < bar->count()) {
        const QSignalBlocker block(bar);
        bar->setCurrentIndex(wanted);
    }
    ShowStripPage(index);
}

// The height is trimmed step by step. For example, a 300 px page with 200 px of room below the
// strip, whose shown page needs 240 px for its rows, becomes min(300, max(200, 240)) = 240.
void CVKPagedValues::ShowStripPage(int index)
{
    const int mode = m_modes[std::size_t(index)];
    QTabBar* bar = m_tabs[std::size_t(index)];
    if (mode < 0 || bar->isHidden())
        return;
    const bool charts = kPages[index][mode].front() >= 4;
    const QSize page = charts ? kChartPage : m_look.groupPage;
    int height = ui::DluToPixelsY(page.height(), font());
    if (m_look.stripInPage)
        height -= bar->height() + 6;
    if (m_look.fitsDisplay) {
        const int room = this->height() - (bar->geometry().bottom() + m_look.gap);
        const QWidget* shown = PageOf(index, bar->currentIndex());
        const int rows = shown ? std::max(0, shown->minimumSizeHint().height()) : 0;
        height = std::min(height, std::max(room, rows));
    }
    ShowCurrentPage(bar, m_look.gap, height, [this, index](int p) { return PageOf(index, p); }, m_look.raise);
}

// A resize that keeps the same arrangement does not run PlaceStrip, so the strips' page heights
// are fitted here.
void CVKPagedValues::resizeEvent(QResizeEvent* event)
{
    CVKValuesBase::resizeEvent(event);
    if (m_look.fitsDisplay)
        for (int t = 0; t < kStrips; ++t)
            ShowStripPage(t);
}

// Only tabs the strips have now are applied; the rest stay in m_wanted for a later arrangement.
// The rollback puts m_choosing back when the function returns.
void CVKPagedValues::SetTabs(int tab1, int tab2, int tab3)
{
    m_wanted = {tab1, tab2, tab3};
    const QScopedValueRollback choosing(m_choosing, true);
    for (int t = 0; t < kStrips; ++t)
        if (m_wanted[std::size_t(t)] >= 0 && m_wanted[std::size_t(t)] < ItemCount(t))
            m_tabs[std::size_t(t)]->setCurrentIndex(m_wanted[std::size_t(t)]);
}

// A strip with no items reports -1. Otherwise the bar's index is clamped, so an index of -1 on a
// strip with 3 tabs reads as 0.
void CVKPagedValues::GetTabs(int& tab1, int& tab2, int& tab3) const
{
    int out[kStrips];
    for (int t = 0; t < kStrips; ++t) {
        const int count = ItemCount(t);
        out[t] = count == 0 ? -1 : std::clamp(m_tabs[std::size_t(t)]->currentIndex(), 0, count - 1);
    }
    tab1 = out[0];
    tab2 = out[1];
    tab3 = out[2];
}

} // namespace analysers_vk
