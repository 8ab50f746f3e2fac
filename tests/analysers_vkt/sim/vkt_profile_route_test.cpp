// The profile dialog opened from a VKT live window's menu against a
// simulated analyser that keeps both profiles: the peaks, their times, the
// selected day and the reset as the analyser serves them; and a profile
// downloaded from it as its window shows it.
#include "analysers_vk/LiveRoutes.h"

#include "analysers_vkt/VKTAktMer.h"
#include "charts/ProfileDoc.h"
#include "charts/ProfileGraphWnd.h"
#include "charts/ProfileSettingsDlg.h"
#include "charts/ProfileView.h"
#include "charts/VKTPanelHodnotyDlg.h"
#include "model/VKTConfig.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/WaitUntil.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace analysers_vkt;

// A VKT analyser that keeps what the simulator serves by default, its
// phases measured in star without transformers.
sim::Instrument StarWithDefaultMemory()
{
    sim::Instrument analyser(sim::Family::VKT, 1);
    sim::ServeDefaultMemory(analyser);
    CVKTConfig config;
    config.SetConnection(CVKTConfig::Star);
    sim::Bytes image(CVKTConfig::kImageSize);
    config.ToRaw(image.data());
    analyser.blocks[0x26] = image;
    return analyser;
}

// "Profily ..." of the live window `view`, then the download button
// `button` of the dialog: the profile window the download opens, none
// when it did not come.
CProfileView* DownloadFromLive(CMainFrame* frame, ui::CView& view, int button)
{
    ui::ScriptedMessageBoxes boxes;
    CProfileView* profile = nullptr;
    EXPECT_TRUE(routetest::ProgramWithInstrument::FromLiveMenu(view, QStringLiteral("&Profily ..."),
                                                               [&](QDialog& shown) {
        auto* dialog = qobject_cast<CProfileSettingsDlg*>(&shown);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->Control(button), Qt::LeftButton);
        // The download runs beside the dialog and opens what it fetched.
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                const QList<CProfileView*> views = frame->findChildren<CProfileView*>();
                profile = views.isEmpty() ? nullptr : views.front();
                return profile != nullptr;
            },
            120000));
    }));
    routetest::ExpectNoError(boxes);
    return profile;
}

// A star without transformers whose maximal profile is 15 January 2024, as
// the analyser dates it: time C at 00:00 of that day, the byte after its
// four flag D (1: a selected profile is held too). Each minute of the day
// measured 230 V (9200 x 0.025 V), 5 A (25000 x 0.0002 A), 1 kW, 0 var and
// 1150 VA on each phase, the record complete (its seconds byte 60).
sim::Instrument WithMaximalProfile()
{
    sim::Instrument analyser = StarWithDefaultMemory();

    sim::Bytes& status = analyser.blocks[0x36];
    sim::PutPackedTime(status.data() + 76, sim::January2024(15, 0, 0));
    status[80] = 1;

    sim::ArchiveArea& profile = analyser.archives[2];
    constexpr std::size_t kSize = 54;
    for (std::size_t m = 0; m < 1440; ++m) {
        std::uint8_t* r = profile.memory.data() + m * kSize;
        std::memset(r, 0, kSize);
        sim::PutPackedTime(r, sim::January2024(15, int(m / 60), int(m % 60)));
        const auto real = [](std::uint8_t* at, float f) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            sim::PutBE32(at, bits);
        };
        for (std::size_t k = 0; k < 3; ++k) {
            sim::PutBE16(r + 4 + 2 * k, 9200);
            sim::PutBE16(r + 10 + 2 * k, 25000);
            real(r + 16 + 4 * k, 1000.0f);
            real(r + 28 + 4 * k, 0.0f);
            real(r + 40 + 4 * k, 1150.0f);
        }
        r[53] = 60;
    }
    return analyser;
}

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

// "Stáhni profil" of the maximal profile: the profile comes into its file
// and opens in a window of its own, which shows the profile's day from
// 00:00:00 on, the first minute's values with it, and the phases' voltages
// as what they are, line to neutral.
TEST(VKTProfileRoute, TheMaximalProfileOpensOnItsDay)
{
    routetest::ProgramWithInstrument program(WithMaximalProfile(), CPristroj::kVKT);
    CMainFrame* frame = program.app->MainFrame();
    frame->show();
    ui::CView* view = OpenVKTLive(program.app->DocManager(), *program.entry);
    ASSERT_NE(view, nullptr);

    CProfileView* profile = DownloadFromLive(frame, *view, CProfileSettingsDlg::IdDownloadMaximum);
    ASSERT_NE(profile, nullptr);

    auto* document = qobject_cast<CProfileDoc*>(profile->GetDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->GetPathName().endsWith(QStringLiteral("rozvodna_MP_Y24D0115.pro")))
        << document->GetPathName().toStdString();
    EXPECT_EQ(document->GetTitle(), QStringLiteral("Maximální profil rozvodna (15.01.24)"));
    auto* panel = qobject_cast<CVKTPanelHodnotyDlg*>(profile->Panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->TimeText(), QStringLiteral("15.01.24 00:00:00"));
    EXPECT_EQ(panel->Caption(0), QStringLiteral("U L-N[V]"));
    // U1, I1 and PF1 (1000 / 1150) of the first minute.
    EXPECT_EQ(panel->ValueText(0), QStringLiteral("230.0"));
    EXPECT_EQ(panel->ValueText(3), QStringLiteral("5.000"));
    EXPECT_EQ(panel->ValueText(7), QStringLiteral("0.87"));

    view->GetDocument()->OnCloseDocument();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Stáhni profil" of the selected profile the analyser keeps by default:
// every minute of the 14th is taken (none shows "--"), the panel follows
// the cursor keys in the graph, and a step that ends on the first or the
// last minute of the day beeps.
TEST(VKTProfileRoute, TheSelectedProfileShowsEveryMinuteAndTheKeysStepIt)
{
    sim::Instrument analyser = StarWithDefaultMemory();
    routetest::ProgramWithInstrument program(analyser, CPristroj::kVKT);
    CMainFrame* frame = program.app->MainFrame();
    frame->show();
    ui::CView* view = OpenVKTLive(program.app->DocManager(), *program.entry);
    ASSERT_NE(view, nullptr);
    int beeps = 0;
    CProfileDoc::SetBeep([&beeps] { ++beeps; });

    CProfileView* profile = DownloadFromLive(frame, *view, CProfileSettingsDlg::IdDownloadSelected);
    ASSERT_NE(profile, nullptr);
    auto* document = qobject_cast<CProfileDoc*>(profile->GetDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetTitle(), QStringLiteral("Vybraný profil rozvodna (14.01.24)"));
    auto* panel = qobject_cast<CVKTPanelHodnotyDlg*>(profile->Panel());
    ASSERT_NE(panel, nullptr);

    // Minute m of each hour: 2 A + 0.05 A x m; P 400 W + 10 W x m against
    // Q 150 var. Phases 2 and 3 measure 231 V and 232 V.
    const struct {
        Qt::Key key;
        const char* time;
        const char* u1;
        const char* u2;
        const char* i1;
        const char* pf1;
        int beeps;
    } steps[] = {
        {Qt::Key_unknown, "14.01.24 00:00:00", "230.0", "231.0", "2.000", "0.94", 0},
        {Qt::Key_Right, "14.01.24 00:01:00", "230.0", "231.0", "2.050", "0.94", 0},
        {Qt::Key_PageUp, "14.01.24 00:16:00", "230.0", "231.0", "2.800", "0.97", 0},
        {Qt::Key_PageDown, "14.01.24 00:01:00", "230.0", "231.0", "2.050", "0.94", 0},
        {Qt::Key_Left, "14.01.24 00:00:00", "230.0", "231.0", "2.000", "0.94", 1},
        {Qt::Key_Left, "14.01.24 00:00:00", "230.0", "231.0", "2.000", "0.94", 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        if (step.key != Qt::Key_unknown) {
            QTest::keyClick(profile->Graph(), step.key);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(panel->TimeText(), QString::fromUtf8(step.time));
        EXPECT_EQ(panel->ValueText(0), QString::fromUtf8(step.u1));
        EXPECT_EQ(panel->ValueText(1), QString::fromUtf8(step.u2));
        EXPECT_EQ(panel->ValueText(3), QString::fromUtf8(step.i1));
        EXPECT_EQ(panel->ValueText(7), QString::fromUtf8(step.pf1));
        EXPECT_EQ(beeps, step.beeps);
    }
    // To the day's end a page at a time: the last page stops on 23:59.
    for (int page = 0; page < 96; ++page)
        QTest::keyClick(profile->Graph(), Qt::Key_PageUp);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->TimeText(), QStringLiteral("14.01.24 23:59:00"));
    EXPECT_EQ(panel->ValueText(3), QStringLiteral("4.950"));
    EXPECT_EQ(beeps, 3);
    CProfileDoc::SetBeep(nullptr);

    view->GetDocument()->OnCloseDocument();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
