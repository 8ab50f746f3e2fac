#pragma once
// "Zobrazené veličiny ..." worked as the user works it, and what the graph
// makes of the choice.
#include "ClickUnder.h"
#include "ViewMenu.h"
#include "analysers_vk/VKRangeBox.h"
#include "archive/store/ArchivData.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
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

} // namespace quantitiesroute
