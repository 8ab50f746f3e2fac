// The profile dialog opened from a VKT live window's menu against a
// simulated analyser that keeps both profiles: the peaks, their times, the
// selected day and the reset as the analyser serves them.
#include "analysers_vk/LiveRoutes.h"

#include "analysers_vkt/VKTAktMer.h"
#include "charts/ProfileSettingsDlg.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace analysers_vkt;

TEST(VKTProfileRoute, TheDialogShowsThePeaksTheAnalyserServes)
{
    sim::Instrument analyser(sim::Family::VKT, 1);
    sim::ServeDefaultMemory(analyser);
    routetest::ProgramWithInstrument program(analyser, CPristroj::kVKT);
    ui::CView* view = OpenVKTLive(program.app->DocManager(), *program.entry);
    ASSERT_NE(view, nullptr);

    // The analyser serves amperes: current words 3200, 3040, 3360 and 9600
    // (selected day, 14 January 2024) and 3520, 3360, 3680 and 10560 (since
    // the reset on the 13th) of 0.0003125 A behind a ratio of 100.
    const std::vector<std::pair<int, const char*>> expected = {
        {1295, "100.000"},        {1296, "95.000"},         {1297, "105.000"},        {1298, "300.000"},
        {1299, "08:15"},          {1300, "09:30"},          {1301, "10:45"},          {1302, "09:30"},
        {1304, "110.000"},        {1305, "105.000"},        {1306, "115.000"},        {1307, "330.000"},
        {1308, "13.01.24 18:00"}, {1309, "13.01.24 18:05"}, {1310, "13.01.24 18:10"}, {1311, "13.01.24 18:05"},
        {1294, "14.01.24"},       {1331, "13.01.24 00:00:00"},
    };
    ui::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(routetest::ProgramWithInstrument::FromLiveMenu(*view, QStringLiteral("&Profily ..."),
                                                               [&expected](QDialog& shown) {
        auto* dialog = qobject_cast<CProfileSettingsDlg*>(&shown);
        ASSERT_NE(dialog, nullptr);
        for (const auto& [id, text] : expected)
            EXPECT_EQ(dialog->Text(id), QString::fromUtf8(text)) << id;
        for (int id : {CProfileSettingsDlg::IdDownloadSelected, CProfileSettingsDlg::IdDownloadMaximum})
            EXPECT_TRUE(dialog->Control(id)->isEnabled()) << id;
    }));
    routetest::ExpectNoError(boxes);

    view->GetDocument()->OnCloseDocument();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
