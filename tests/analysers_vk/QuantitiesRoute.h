#pragma once
// "Zobrazené veličiny ..." worked as the user works it, and what the graph
// and the values dialog make of the choice.
#include "ClickUnder.h"
#include "ViewMenu.h"
#include "analysers_vk/VKRangeBox.h"
#include "archive/store/ArchivData.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quantitiesroute {

// "Zobrazené veličiny ..." picked from the view's menu; `work` does what the
// user does in the dialog that comes, then "OK" is clicked. False when no
// dialog of the kind came or it did not take the OK (it is then closed with
// "Storno", so that the test goes on).
template <class Dialog, class View>
bool ChooseQuantities(View& view, const std::function<void(Dialog&)>& work)
{
    QMenu menu;
    QAction* quantities = ViewMenuAction(view, menu, QStringLiteral("Zobrazené veličiny ..."));
    if (!quantities || !quantities->isEnabled())
        return false;
    bool accepted = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        work(*dialog);
        for (QPushButton* button : dialog->template findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                clickunder::ClickOn(button);
        accepted = dialog->isHidden() && dialog->result() == QDialog::Accepted;
        if (!accepted)
            dialog->reject();
    });
    quantities->trigger();
    return accepted;
}

// The user has the graph show the frequency and the first voltage
// distortion, then types ranges of their own for both with the automatic
// ranges off: the graph's axes take them at that one OK.
template <class Dialog, class View>
void ExpectTypedRangesReachTheGraphAtOnce(View& view, CArchivData& data)
{
    constexpr int kFrequency = 10;
    constexpr int kThdU1 = 27;
    ASSERT_TRUE(ChooseQuantities<Dialog>(view, [](Dialog& dialog) {
        for (int quantity : {kFrequency, kThdU1})
            if (!dialog.Box(quantity)->isChecked())
                clickunder::Tick(dialog.Box(quantity));
    }));
    const struct {
        int range;
        const char* quantity;
        const char* low;
        const char* high;
        float minimum, maximum;
    } rows[] = {{3, "Fr", "45", "55", 45.f, 55.f}, {5, "THDU1", "0", "20", 0.f, 20.f}};
    for (const auto& row : rows) {
        const CGraphTrace* trace = data.SeriesRegistry().FindGraphSeries(QString::fromLatin1(row.quantity));
        ASSERT_NE(trace, nullptr) << row.quantity;
        ASSERT_NE(trace->Maximum(), row.maximum) << row.quantity << ": already at the range to be typed";
    }
    ASSERT_TRUE(ChooseQuantities<Dialog>(view, [&rows](Dialog& dialog) {
        analysers_vk::CVKRangeBox* ranges = dialog.Ranges();
        if (ranges->Automatic()->isChecked())
            clickunder::Tick(ranges->Automatic());
        for (const auto& row : rows) {
            clickunder::TypeInto(ranges->Minimum(row.range), QString::fromLatin1(row.low));
            clickunder::TypeInto(ranges->Maximum(row.range), QString::fromLatin1(row.high));
        }
    }));
    for (const auto& row : rows) {
        const CGraphTrace* trace = data.SeriesRegistry().FindGraphSeries(QString::fromLatin1(row.quantity));
        ASSERT_NE(trace, nullptr) << row.quantity;
        EXPECT_FLOAT_EQ(trace->Minimum(), row.minimum) << row.quantity;
        EXPECT_FLOAT_EQ(trace->Maximum(), row.maximum) << row.quantity;
    }
}

// The colour a value box shows for a quantity of `graph`: the quantity's
// while the graph shows it, light grey otherwise.
template <class Graph>
QColor BoxColour(const Graph& graph, int quantity, bool& shownOut)
{
    int shown = 0;
    std::uint32_t colour = 0;
    graph.GetQuantity(quantity, shown, colour);
    shownOut = shown != 0;
    return shown ? QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF))
                 : QColor(0xD2, 0xD2, 0xD2);
}

// The VKR values dialog as drawn: the box beside each field of the first
// two groups in its quantity's colour (grey while the graph does not show
// it) framed in black, and a swatch beside each line-voltage THD value only
// while the graph shows that distortion, in its colour.
template <class Values, class Graph>
void ExpectValuesShowTheGraphsColours(Values* values, const Graph& graph, const char* when)
{
    const struct {
        int field;
        int quantity;
    } fields[] = {{1021, 0}, {1023, 2}, {1024, 3}, {1027, 12}, {1033, 15},
                  {1038, 27}, {1040, 29}, {1041, 30}, {1049, 10}};
    const QImage image = values->grab().toImage();
    int seen = 0;
    for (const auto& f : fields) {
        QWidget* box = values->StatusBox(f.field);
        ASSERT_NE(box, nullptr) << f.field;
        if (!box->isVisibleTo(values))
            continue; // its group is on another page
        ++seen;
        bool shown = false;
        const QColor expected = BoxColour(graph, f.quantity, shown);
        const QPoint origin = box->mapTo(values, QPoint(0, 0));
        EXPECT_EQ(image.pixelColor(origin + box->rect().center()), expected) << when << " " << f.field;
        EXPECT_EQ(image.pixelColor(origin), QColor(Qt::black)) << when << " " << f.field;
    }
    // The THD group is always on view for the checks below.
    EXPECT_GE(seen, 4) << when;
    for (int k = 0; k < 3; ++k) {
        QWidget* swatch = values->Swatch(k);
        ASSERT_NE(swatch, nullptr);
        bool shown = false;
        const QColor expected = BoxColour(graph, Graph::kFirstLine + k, shown);
        ASSERT_EQ(swatch->parentWidget()->isVisibleTo(values), true) << when << ": the THD group is not on view";
        EXPECT_EQ(swatch->isVisibleTo(values), shown) << when << " swatch " << k;
        if (shown) {
            const QPoint centre = swatch->mapTo(values, swatch->rect().center());
            EXPECT_EQ(image.pixelColor(centre), expected) << when << " swatch " << k;
        }
    }
}

// The tab of `values`' strip captioned `caption`, clicked where the user
// clicks it; nothing when the values show no strip.
inline void ClickValuesTab(QWidget* values, QTabBar* strip, const QString& caption)
{
    if (!strip->isVisibleTo(values))
        return;
    for (int t = 0; t < strip->count(); ++t)
        if (strip->tabText(t) == caption)
            clickunder::ClickAt(values->window(), strip->mapTo(values->window(), strip->tabRect(t).center()));
}

} // namespace quantitiesroute
