// The VKR front panel: what goes to the control on each measurement, and
// the floating panel with its first placement, its switches and requests.
#include "analysers_vk/VKRHodnotyDlg.h"
#include "analysers_vk/VKRPanelFeed.h"
#include "analysers_vk/VKRPlochaDlg.h"
#include "analysers_vk/VKRPristrojPlochaFrm.h"
#include "archive/store/VKRArchivData.h"
#include "controls/common/PanelControl.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "support/SettledWindow.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace analysers_vk;

namespace {

// Records what the host asks of the control.
class RecordingControl : public controls::CPanelControl {
public:
    RecordingControl() : controls::CPanelControl(nullptr, Scaling::Round) {}
    // Records every call; for the screen dispid an empty argument list is a read that returns the
    // stored screen, and a non-empty one is a write that stores its first argument as an int.
    QVariant Invoke(int dispid, const QVariantList& args) override
    {
        calls.emplace_back(dispid, args);
        if (dispid == CVKRPanelFeed::DispidScenar) {
            if (args.isEmpty())
                return screen;
            screen = args[0].toInt();
        }
        return {};
    }
    // With put true it counts calls to dispid that carried arguments, with put false the
    // argument-less reads: for example, two value writes and one read of the same dispid give 2
    // and 1.
    int Count(int dispid, bool put) const
    {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [&](const auto& c) { return c.first == dispid && c.second.isEmpty() != put; }));
    }

    // Starts at 0, the screen number the feed has to replace with 3.
    int screen = 0;
    std::vector<std::pair<int, QVariantList>> calls;

protected:
    // Nothing is drawn, so the control needs no window to paint into.
    void fullPaint() override {}
};

// Gives phases 1 to 3 voltages of 231, 232 and 233, so a test can tell which phase a shown value
// came from.
CVKRAktData Measurement()
{
    CVKRAktData v;
    for (int k = 0; k < 3; ++k) {
        v.SetUPhase(k, 231.0f + float(k));
        v.SetI(k, 12.0f);
        v.SetULine(k, 400.0f);
        v.SetP(k, 2500.0f);
        v.SetQ(k, 800.0f);
    }
    v.SetFrequency(5000);
    return v;
}

TEST(VKRPanelFeedTest, ScreenZeroBecomesThreeAndTheTypeGoesOnlyWhenItChanges)
{
    CVKRArchivData data;
    CVKRConfig config;
    config.SetConnection(CVKRConfig::Star);
    data.AddConfigRecord(config);
    data.AddMeasurementRecord(Measurement());

    RecordingControl control;
    CVKRPanelFeed feed;
    // The first update returns kDefaultScreen and stores screen 3 in the control.
    EXPECT_EQ(feed.Update(&control, data), CVKRPanelFeed::kDefaultScreen);
    EXPECT_EQ(control.screen, 3);
    // The screen was written back before the values were computed for it.
    ASSERT_GE(control.calls.size(), 3u);
    EXPECT_EQ(control.calls[1].first, CVKRPanelFeed::DispidScenar);
    // The type and the values each go once on the first update.
    EXPECT_EQ(control.Count(CVKRPanelFeed::DispidTyp, true), 1);
    EXPECT_EQ(control.Count(CVKRPanelFeed::DispidSetUdaje, true), 1);
    const int type = feed.LastType();

    // Setting the screen directly stands for a user switching it, and the next update must follow
    // it.
    control.screen = 2;
    EXPECT_EQ(feed.Update(&control, data), 2);
    feed.Update(&control, data);
    // The configuration has not changed, so the type is not sent again, while each of the three
    // updates sends values once.
    EXPECT_EQ(control.Count(CVKRPanelFeed::DispidTyp, true), 1);
    EXPECT_EQ(control.Count(CVKRPanelFeed::DispidSetUdaje, true), 3);
    // Screen 2 shows the phase voltages.
    const QVariantList& last = control.calls.back().second;
    ASSERT_EQ(last.size(), 3);
    EXPECT_NEAR(last[0].toFloat(), 231.0f, 0.01f);

    // A new configuration record with another connection changes the type, so the next update
    // sends it a second time.
    config.SetConnection(CVKRConfig::Aron);
    data.AddConfigRecord(config);
    data.AddMeasurementRecord(Measurement());
    feed.Update(&control, data);
    EXPECT_NE(feed.LastType(), type);
    EXPECT_EQ(control.Count(CVKRPanelFeed::DispidTyp, true), 2);
    // Without a control the update returns 0.
    EXPECT_EQ(feed.Update(nullptr, data), 0);
}

class VKRFloatingPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test writes its settings to a fresh file, so a panel's saved placement and switches
        // do not carry over between tests.
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
        entry = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, dir.path(), FALSE, CPristroj::kVKR);
        entry->m_nazev = QStringLiteral("Rozvodna");
    }
    void TearDown() override
    {
        // Closes the panel even when a test stops early, before the settings file is reset.
        CloseVKRPanel(*entry);
        platform::Settings::SetFileForTesting(QString());
    }

    QTemporaryDir dir;
    std::unique_ptr<CPristroj> entry;
};

TEST_F(VKRFloatingPanel, FirstOpensInTheLowerRightCornerAndKeepsItsSwitches)
{
    OpenVKRPanel(*entry);
    CVKRPristrojPlochaFrm* frame = FindVKRPanel(*entry);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(IsVKRPanelOpen(*entry));
    // Set to 1 while the panel is open; the second test checks that it is 0 after the panel closes
    // through a request.
    EXPECT_EQ(entry->m_onp, 1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Rozvodna"));
    // The first placement is a square of kFirstSize on each side.
    const QSize first(CVKRPristrojPlochaFrm::kFirstSize, CVKRPristrojPlochaFrm::kFirstSize);
    ASSERT_TRUE(testsupport::SettlesInLowerRight(*frame, first));
    EXPECT_FALSE(frame->OnTop());
    EXPECT_TRUE(frame->ShowsInstrument());
    EXPECT_TRUE(frame->Values()->isHidden());

    // Closed where it opened, it comes back there, not a frame's width off.
    const QRect settled = frame->geometry();
    CloseVKRPanel(*entry);
    OpenVKRPanel(*entry);
    frame = FindVKRPanel(*entry);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(testsupport::SettlesInLowerRight(*frame, first));
    EXPECT_EQ(frame->geometry(), settled);

    // Switches the frame from the instrument to the values dialog, hiding the panel dialog.
    frame->ToggleData();
    EXPECT_FALSE(frame->ShowsInstrument());
    EXPECT_FALSE(frame->Values()->isHidden());
    EXPECT_TRUE(frame->PanelDialog()->isHidden());
    frame->ToggleOnTop();
    // Placement, on-top state and view are stored on close and come back on the next open.
    frame->setGeometry(100, 120, 400, 380);
    CloseVKRPanel(*entry);
    EXPECT_FALSE(IsVKRPanelOpen(*entry));

    OpenVKRPanel(*entry);
    CVKRPristrojPlochaFrm* again = FindVKRPanel(*entry);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->OnTop());
    EXPECT_FALSE(again->ShowsInstrument());
    EXPECT_EQ(again->geometry().size(), QSize(400, 380));
}

TEST_F(VKRFloatingPanel, MeasurementsFillTheValuesAndKonecClosesWithoutTheApplication)
{
    // The entry's archive must be a VKR archive, which receives the measurement the panel shows.
    auto* data = dynamic_cast<CVKRArchivData*>(entry->GetArchivData());
    ASSERT_NE(data, nullptr);
    data->AddMeasurementRecord(Measurement());
    OpenVKRPanel(*entry);
    CVKRPristrojPlochaFrm* frame = FindVKRPanel(*entry);
    ASSERT_NE(frame, nullptr);
    UpdateVKRPanel(*entry);
    EXPECT_TRUE(frame->Values()->FieldText(1021).startsWith(QStringLiteral("231")))
        << frame->Values()->FieldText(1021).toStdString();
    // The panel control can be missing, so its screen is checked only when it exists.
    if (frame->PanelDialog()->Control()) {
        EXPECT_EQ(frame->PanelDialog()->Control()->Invoke(CVKRPanelFeed::DispidScenar).toInt(), 3);
    }
    frame->Request(1);
    // Deferred deletions run here, so a frame closed through deleteLater is gone before the
    // lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FindVKRPanel(*entry), nullptr);
    EXPECT_EQ(entry->m_onp, 0);
}

} // namespace
