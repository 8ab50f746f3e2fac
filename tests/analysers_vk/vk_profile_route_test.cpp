// The profile dialog opened from a VK live window's menu against a
// simulated analyser that keeps no profiles: it answers the profile status
// with zeros, and the dialog shows that nothing is there and offers nothing
// to download.
#include "LiveRoutes.h"

#include "analysers_vk/VKAktMer.h"
#include "charts/ProfileSettingsDlg.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace analysers_vk;

TEST(VKProfileRoute, AnAnalyserWithoutProfilesShowsDashesAndOffersNoDownload)
{
    sim::Instrument analyser(sim::Family::VK, 1);
    analyser.blocks[0x39] = sim::Bytes(24, 0); // the profile times; the first byte 0: readable
    analyser.blocks[0x36] = sim::Bytes(96, 0); // the profile currents
    routetest::ProgramWithInstrument program(analyser, CPristroj::kVK);
    ui::CView* view = OpenVKLive(program.app->DocManager(), *program.entry);
    ASSERT_NE(view, nullptr);

    ui::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(routetest::ProgramWithInstrument::FromLiveMenu(*view, QStringLiteral("&Profily ..."), [](QDialog& shown) {
        auto* dialog = qobject_cast<CProfileSettingsDlg*>(&shown);
        ASSERT_NE(dialog, nullptr);
        // Values and times of both profiles, the selected day, the reset.
        std::vector<int> fields;
        for (int id = CProfileSettingsDlg::IdSelectedFirst; id < CProfileSettingsDlg::IdSelectedFirst + 8; ++id)
            fields.push_back(id);
        for (int id = CProfileSettingsDlg::IdMaximumFirst; id < CProfileSettingsDlg::IdMaximumFirst + 8; ++id)
            fields.push_back(id);
        fields.push_back(CProfileSettingsDlg::IdSelectedDay);
        fields.push_back(CProfileSettingsDlg::IdResetTime);
        for (int id : fields)
            EXPECT_EQ(dialog->Text(id), QStringLiteral("--")) << id;
        for (int id : {CProfileSettingsDlg::IdDownloadSelected, CProfileSettingsDlg::IdDownloadMaximum})
            EXPECT_FALSE(dialog->Control(id)->isEnabled()) << id;
    }));
    routetest::ExpectNoError(boxes);

    view->GetDocument()->OnCloseDocument();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
