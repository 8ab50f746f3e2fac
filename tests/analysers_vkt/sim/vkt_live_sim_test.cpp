// The VKT live window and waveform window against a simulated analyser on
// a pseudo-terminal: what the instrument serves reaches the window, and a
// waveform window's request brings the waveforms on the next read.
#include "SimVKT.h"

#include "analysers_vkt/VKT01Doc.h"
#include "analysers_vkt/VKTAktMer.h"
#include "analysers_vkt/VKTHodnotyDlg.h"
#include "analysers_vkt/VKTVlny.h"
#include "analysers_vkt/VKTVlnySource.h"
#include "archive/store/VKTArchivData.h"
#include "link/LinkEnvironment.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DocTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace analysers_vkt;

using vkttest::SimVKT;

class VKTLiveSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
        AddVKTLiveTemplate(manager);
    }
    void TearDown() override { platform::Settings::SetFileForTesting(QString()); }

    QTemporaryDir dir;
    ui::CDocManager manager;
};

TEST_F(VKTLiveSim, LiveWindowShowsWhatTheInstrumentServes)
{
    SimVKT sim;
    // Phases 1 and 2 with their values only.
    sim.entry->SetValueMask(0x13);
    auto* view = qobject_cast<CVKTAktMer*>(OpenVKTLive(manager, *sim.entry));
    ASSERT_NE(view, nullptr);
    view->resize(1000, 760);
    ASSERT_TRUE(sim.Poll()) << sim.entry->GetErrorText().toStdString();
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    // The simulator serves 50.00 Hz.
    EXPECT_EQ(view->Values()->FieldText(1023), QStringLiteral("50.00"));
    EXPECT_NE(view->Values()->FieldText(1015), QStringLiteral("--"));
    // Phase 3 was not asked for: its row is not received.
    EXPECT_EQ(view->Values()->DialogRows(), (std::array<bool, 4>{true, true, false, false}));
    view->GetDocument()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The analyser's reply to a values read of `mask`: every word 0x0100, every
// float 1.0, except the harmonics of order 3, which hold no value (0xFFFF).
sim::Response HarmonicWithoutValue(sim::Instrument&, const sim::Frame& frame)
{
    if (frame.data.size() != 2)
        return sim::Response::None();
    const unsigned mask = unsigned(frame.data[0]) << 8 | frame.data[1];
    sim::Bytes r{frame.data[0], frame.data[1]};
    const auto word = [&r](unsigned w) {
        r.push_back(BYTE(w >> 8));
        r.push_back(BYTE(w));
    };
    for (int q = 0; q < 8; ++q)
        for (int i = 0; i < CAktData::kInputs; ++i)
            if ((mask & 0x10) && (mask >> i & 1)) {
                // P and Q are floats, 1.0 (0x3F800000).
                word(q == 3 || q == 4 ? 0x3F80 : 0x0100);
                if (q == 3 || q == 4)
                    word(0);
            }
    for (int c = 0; c < CAktData::kChannels; ++c)
        if ((mask >> (c % 4) & 1) && (mask & (c < 4 ? 0x20 : 0x40)))
            for (int k = 0; k < CAktOddHarmonics::kCount; ++k) {
                word(k == 1 ? 0xFFFF : 0x0100);
                if ((mask & 0x80) && k < CAktEvenHarmonics::kCount)
                    word(0x0100);
            }
    for (int c = 0; c < CAktData::kChannels; ++c)
        if (mask >> (8 + c) & 1)
            for (int n = 0; n < CAktWave::kSamples; ++n)
                word(0);
    for (int n = 0; n < 2; ++n)
        word(0x0100);
    r.insert(r.end(), 5, 0);
    return sim::Response::Data(std::move(r));
}

// A harmonic the analyser gives without a value (0xFFFF) is no bar: the
// voltage one does not read 655.35 %, nor the current one 13.1 A; the
// other harmonics of the channel stand.
TEST_F(VKTLiveSim, HarmonicsWithoutValueShowNoBar)
{
    SimVKT sim;
    sim.line.WithInstrument(1, [](sim::Instrument& i) { i.SetCommand(0x3A, HarmonicWithoutValue); });
    sim.entry->SetValueMask(0x71); // input 1: its values and the odd harmonics of U and I
    auto* view = qobject_cast<CVKTAktMer*>(OpenVKTLive(manager, *sim.entry));
    ASSERT_NE(view, nullptr);
    view->resize(1000, 760);
    ASSERT_TRUE(sim.Poll()) << sim.entry->GetErrorText().toStdString();
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    const CVKTHarmonicChart* voltage = view->Values()->Chart(CVKTHarmonicChart::kVoltageOdd);
    const CVKTHarmonicChart* current = view->Values()->Chart(CVKTHarmonicChart::kCurrentOdd);
    ASSERT_TRUE(voltage && current);
    // Bar 0 is order 3, bar 1 order 5.
    EXPECT_EQ(voltage->CellText(0, 0), QStringLiteral("--"));
    EXPECT_EQ(voltage->CellText(0, 1), QStringLiteral("2.6"));
    EXPECT_EQ(current->CellText(0, 0), QStringLiteral("--"));
    EXPECT_NE(current->CellText(0, 1), QStringLiteral("--"));
    view->GetDocument()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each input's powers in the reply are those of its own voltage, current
// and phase angle, the fourth input's too: an analyser measures nothing its
// inputs cannot carry.
TEST_F(VKTLiveSim, ServedPowersAreThoseOfEachInputsVoltageCurrentAndAngle)
{
    SimVKT sim;
    CAktData values;
    ASSERT_TRUE(sim.entry->ReadVKTValues(values, 0xFFFF, 0x1F));
    for (int i = 0; i < CAktData::kInputs; ++i) {
        SCOPED_TRACE(i);
        const CAktPhase* phase = values.GetPhase(i);
        ASSERT_NE(phase, nullptr);
        const double apparent = values.GetApparentPower(i, CAktData::Average);
        const double angle = phase->angle * 0.0001;
        const double tolerance = 1e-5 * apparent + 1e-6;
        EXPECT_NEAR(values.GetActivePower(i, CAktData::Average, 0), apparent * std::cos(angle), tolerance);
        EXPECT_NEAR(values.GetReactivePower(i, CAktData::Average, 0), apparent * std::sin(angle), tolerance);
    }
}

// The current harmonic charts' scale as the values served change: a rise
// into the top tenth of the next decade waits ten refreshes before the
// chart follows, a rise that leaves a tenth free and a fall of one decade
// are followed at once. Every current harmonic of the reply (the
// fundamental too) carries the same word, so the largest value is that
// word's current, whatever the transformer multiplies it by.
TEST_F(VKTLiveSim, CurrentHarmonicScaleFollowsTheServedValues)
{
    SimVKT sim;
    sim.entry->SetValueMask(0x71); // input 1: its values and the odd harmonics of U and I
    auto* view = qobject_cast<CVKTAktMer*>(OpenVKTLive(manager, *sim.entry));
    ASSERT_NE(view, nullptr);
    view->resize(1000, 760);
    CVKTHodnotyDlg* values = view->Values();
    const CVKTHarmonicChart* chart = values->Chart(CVKTHarmonicChart::kCurrentOdd);
    ASSERT_NE(chart, nullptr);
    const auto refresh = [&](std::uint16_t word) {
        sim.line.WithInstrument(1, [word](sim::Instrument& i) {
            i.currentHarmonics = {word};
            i.valuesReplies = 0;
        });
        EXPECT_TRUE(sim.Poll()) << sim.entry->GetErrorText().toStdString();
        platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
        return values->CurrentDecade();
    };
    // The amperes of one word, read back from the chart's own text once
    // the scale has settled (three digits at least).
    for (int n = 0; n <= CVKTCurrentDecade::kDeferrals; ++n)
        refresh(10000);
    const int start = values->CurrentDecade();
    const double amps = chart->CellText(0, 0).toDouble() / CVKTCurrentDecade::UnitFactor(start) / 10000.0;
    ASSERT_GT(amps, 0.0);
    // The word whose current is `fraction` of decade n's full scale.
    const auto wordAt = [amps](int n, double fraction) {
        return std::uint16_t(std::lround(CVKTCurrentDecade::FullScale(n) * fraction / amps));
    };
    const int low = CVKTCurrentDecade::DecadeOf(amps * 10000.0 / 50.0); // a decade the words can reach both sides of
    ASSERT_LE(wordAt(low + 1, 1.0), 0xFFFF);
    ASSERT_GE(wordAt(low, 0.05), 1);

    // Settled in the low decade.
    for (int n = 0; n < 3; ++n)
        refresh(wordAt(low, 0.5));
    ASSERT_EQ(values->CurrentDecade(), low);
    // Up into the top tenth of the next decade: ten refreshes at the old
    // scale, then the new one.
    for (int n = 1; n <= CVKTCurrentDecade::kDeferrals; ++n)
        EXPECT_EQ(refresh(wordAt(low + 1, 0.95)), low) << "refresh " << n;
    EXPECT_EQ(refresh(wordAt(low + 1, 0.95)), low + 1);
    EXPECT_EQ(chart->Decade(), low + 1);
    // Staying there, and a fall of one decade taken at once.
    EXPECT_EQ(refresh(wordAt(low + 1, 0.5)), low + 1);
    EXPECT_EQ(refresh(wordAt(low, 0.5)), low);
    // A rise with a tenth free at once; a wait cut short by values falling
    // back into the decade in use starts counting anew.
    EXPECT_EQ(refresh(wordAt(low + 1, 0.5)), low + 1);
    EXPECT_EQ(refresh(wordAt(low, 0.5)), low);
    for (int n = 0; n < CVKTCurrentDecade::kDeferrals - 1; ++n)
        refresh(wordAt(low + 1, 0.95));
    EXPECT_EQ(refresh(wordAt(low, 0.95)), low);
    EXPECT_EQ(refresh(wordAt(low + 1, 0.95)), low);
    EXPECT_EQ(chart->Decade(), low);
    view->GetDocument()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(VKTLiveSim, WaveformWindowAsksForItsChannelsAndShowsThem)
{
    SimVKT sim;
    sim.entry->SetValueMask(0x13);
    ASSERT_TRUE(sim.Poll());
    CAktData before;
    int fresh = 0;
    sim.Data().GetLatestData(before, fresh);
    EXPECT_EQ(before.GetWave(0), nullptr); // nobody asked for waveforms

    {
        CPristrojVKTWaveSource source(*sim.entry, nullptr);
        CVKTVlny window(source);
        EXPECT_EQ(sim.Data().GetWaveRequest(), 0xFF1Fu); // bound: every channel
        ASSERT_TRUE(sim.Poll());
        // The application's relay reaches the window.
        CVKTWaveRelay relay([&window] { window.OnNewData(); });
        platform::SendMessageTo(&relay, platform::WM_NEW_DATA, 0, 0);
        EXPECT_TRUE(window.PairList()->isEnabled());
        EXPECT_EQ(window.Pair(), 0x11);
        EXPECT_EQ(sim.Data().GetWaveRequest(), 0x1111u);
        EXPECT_NE(window.ValueText(0), QStringLiteral("---"));
        ASSERT_TRUE(sim.Poll());
        CAktData after;
        sim.Data().GetLatestData(after, fresh);
        EXPECT_NE(after.GetWave(0), nullptr);
        EXPECT_NE(after.GetWave(4), nullptr);
        EXPECT_EQ(after.GetWave(1), nullptr);
        // The user's choice of groups is left as it was.
        EXPECT_EQ(sim.entry->GetValueMask(), 0x13u);
    }
    EXPECT_EQ(sim.Data().GetWaveRequest(), 0u); // the window gone: no request
}

} // namespace
