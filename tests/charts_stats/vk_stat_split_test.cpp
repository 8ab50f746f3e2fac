/*
 * Builds synthetic multi-day VK archives in memory and checks that ComputeVKStatistics gives, bit
 * for bit, what ComputeVKStatisticsInOneWalk gives. FillSplitArchive turns each SplitCase into a
 * window of daily blocks with status and settings records, full and changed-fields measurement
 * records, an outage and values missing at fixed periods. The test runs both computations on
 * separate but equal settings and compares every field of every segment, floats by their bit
 * patterns. It then checks that each group of quantities reached the results with values in some
 * segment.
 */
#include "ArchiveFixture.h"
#include "VKStatSupport.h"

#include "archive/store/VKArchivData.h"
#include "charts_stats/VKFamilyStatEngine.h"
#include "charts_stats/VKStatistics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace statstest {
namespace {

using charts::stats::ComputeVKStatistics;
using E = charts::stats::CVKFamilyStatEngine;
using namespace vk;
using platform::CTime;
using platform::CTimeSpan;
// The state a result field carries when its quantity has values; the final checks look for it.
constexpr int kPresent = vkstat::kPresent;

// Archives that meet every turn of the walk: changed-fields records between
// full ones, a connection changed to Aron and back, a voltage transformer
// from two thirds on, two downloaded days, an outage, values missing now and
// then. The engines on their threads, each taking its own group of
// quantities, must give what one engine gives walking alone, to the last bit.
struct SplitCase {
    const char* name;
    // Each day becomes one block with its own ring slot.
    int days;
    int step;                            // seconds between records
    std::int64_t windowFrom, windowSpan; // from the first day's midnight
    // Seconds from the first day's midnight; any record whose time falls in [outageFrom,
    // outageFrom + outageLength) is left out, settings records included.
    std::int64_t outageFrom, outageLength;
    int uEvery, pEvery, iEvery; // a value missing in every n-th record
    int window;                 // s, both windows (0: the defaults the run fills in)
};

// Every missing-value period is prime, so two kinds of missing value share a record only at
// multiples of their product. In "sparse quarter hours" the outage runs from 30 s before day 3 to
// 30 s after day 5 begins. It drops day 3's settings, every record of days 3 and 4, and day 5's
// settings and midnight record.
const SplitCase kSplitCases[] = {
    {"a month of minutes", 31, 60, 3600, 31 * 86400, 5 * 86400 + 36000, 3 * 3600, 97, 211, 331, 0},
    // The window's ends fall between records, inside a segment.
    {"window cut inside days", 12, 60, 2 * 86400 + 27030, 7 * 86400 + 20000, 6 * 86400, 600, 89, 173, 59, 0},
    // Windows of many records: their averages take and drop values every
    // record, and the gaps leave them less than half filled for a while.
    {"quarter-hour windows", 12, 60, 3600, 12 * 86400, 5 * 86400 + 36000, 3 * 3600, 7, 11, 13, 900},
    // Quarter hours, two whole days without a record (settings included),
    // most records lacking something.
    {"sparse quarter hours", 20, 900, 0, 20 * 86400, 3 * 86400 - 30, 2 * 86400 + 60, 3, 5, 7, 0},
    // More records than the threads' hand-over holds at once: the reader
    // fills its chunks again while the feeders are still at work.
    {"a hundred days of minutes", 100, 60, 0, 100 * 86400, 40 * 86400 + 7200, 5 * 3600, 101, 223, 337, 0},
};

// The window starts windowFrom seconds after the first midnight. Blocks are appended day by day,
// each noting the index of its first record and taking the ring slot equal to its day.
void FillSplitArchive(CVKArchivData& data, const SplitCase& c)
{
    const CTime start = At(0, 0);
    CArchivWindow& w = data.Window();
    w.start = start + CTimeSpan(c.windowFrom);
    w.span = c.windowSpan;
    CVKAktData last;
    // With 60 s steps a day holds 1440 records and an hour 60; with 900 s steps, 96 and 4. The max
    // keeps perHour at least 1 for steps over an hour, since it is used as a modulus below.
    const int perDay = 86400 / c.step;
    const int perHour = std::max(3600 / c.step, 1);
    const auto inOutage = [&](std::int64_t at) { return at >= c.outageFrom && at < c.outageFrom + c.outageLength; };
    for (int day = 0; day < c.days; ++day) {
        w.blockFirstRecord.push_back(w.records.size());
        w.ringSlots.push_back(day);
        const std::int64_t dayAt = std::int64_t(day) * 86400;
        const CTime dayStart = start + CTimeSpan(dayAt);
        // Days days/2 and days/2 + 1 open with a status record 20 s before midnight, ahead of that
        // day's settings record.
        if (day == c.days / 2 || day == c.days / 2 + 1)
            w.records.push_back(Status(dayStart - CTimeSpan(20), 3));
        // The connection code changes for two days from day days/3. From two thirds of the days
        // on, the voltage is no longer direct and a transformer primary of 400 is set.
        CVKConfig config = Config(day >= c.days / 3 && day < c.days / 3 + 2 ? 2 : 0);
        if (day >= 2 * c.days / 3) {
            config.SetDirectVoltage(FALSE);
            config.SetVtPrimary(400);
        }
        // Settings go 10 s before midnight, so day 0's settings lie before the first midnight;
        // they are dropped when that moment is inside the outage.
        if (!inOutage(dayAt - 10))
            w.records.push_back(Settings(dayStart - CTimeSpan(10), config));
        for (int m = 0; m < perDay; ++m) {
            const std::int64_t at = dayAt + std::int64_t(m) * c.step;
            if (inOutage(at))
                continue;
            // Record index counted across days, so the wobble and the missing values keep their
            // pattern over day boundaries; records skipped in the outage still use up indices.
            const int i = day * perDay + m;
            CVKAktData v = Balanced();
            for (int k = 0; k < 3; ++k) {
                // The wobble runs from 0 to 49 and differs per phase through the k * 13 offset, so
                // maxima and minima of different phases fall on different records.
                const int wobble = (i * 7 + k * 13) % 50;
                v.SetU(k, WORD(2280 + wobble));
                v.SetULine(k, WORD(3960 + wobble));
                v.SetI(k, std::int16_t(30000 + 100 * wobble));
                // Active power is negative for 40 of every 500 records, so both signs occur; the
                // sign of reactive power follows the wobble's parity.
                v.SetP(k, (1900 + wobble) * 320000 * (i % 500 < 40 ? -1 : 1));
                v.SetQ(k, (wobble % 2 ? 500 : -300) * 320000);
                v.SetPF(k, std::int8_t(90 + wobble % 10));
                v.GetVoltageHarmonics().SetThdCode(k, BYTE(4 + wobble % 3));
            }
            if (i % c.uEvery == 0)
                v.SetU(1, CVKAktData::kNoVoltage);
            if (i % c.pEvery == 0)
                v.SetP(2, CVKAktData::kNoPower);
            if (i % c.iEvery == 0)
                v.SetI(0, CVKAktData::kNoCurrent);
            const CTime t = start + CTimeSpan(at);
            // The first record of each hour is full, and with m = 0 every day opens with one. The
            // rest are built from the difference to `last`, which carries across days and across
            // the outage.
            if (m % perHour == 0)
                w.records.push_back(Full(t, v));
            else
                w.records.push_back({t.GetTime(), kRecordChanged, CVKArchivData::BuildChangedRecord(v, last)});
            last = v;
        }
    }
}

TEST(VKStatSplitWalk, TheSplitWalkGivesWhatOneWalkGives)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        CVKArchivData data;
        FillSplitArchive(data, c);
        // Settings for the single walk. Split is copied from them only after any window override,
        // so both runs start from equal settings.
        CVKStatSettings alone;
        if (c.window > 0) {
            // A run fills in the defaults, which set the windows, so these
            // come after it.
            charts::stats::ComputeVKStatisticsInOneWalk(data, alone);
            alone.window1 = alone.window2 = c.window;
        }
        CVKStatSettings split = alone;
        // Each computation writes into its own settings object; the nominal voltage and filled
        // flag they end with are compared below.
        const auto one = charts::stats::ComputeVKStatisticsInOneWalk(data, alone);
        const auto two = ComputeVKStatistics(data, split);
        ASSERT_GE(one.size(), 4u);
        ASSERT_EQ(one.size(), two.size());
        EXPECT_EQ(alone.nominalVoltage, split.nominalVoltage);
        EXPECT_EQ(alone.filled, split.filled);

        // Floats compare by bit pattern, so +0 and -0 differ, and NaNs with equal bits count as
        // equal, which a float comparison would not allow.
        const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
        for (std::size_t s = 0; s < one.size(); ++s) {
            const CVKStatResult& a = one[s];
            const CVKStatResult& b = two[s];
            SCOPED_TRACE(testing::Message() << "segment " << s);
            // Each result of the split run points at the settings object that run was given.
            EXPECT_EQ(b.settings, &split);
            const auto group = [&](const CStatValueGroup& x, const CStatValueGroup& y) {
                EXPECT_EQ(bits(x.average), bits(y.average));
                EXPECT_EQ(x.averageState, y.averageState);
                EXPECT_EQ(bits(x.max), bits(y.max));
                EXPECT_EQ(bits(x.min), bits(y.min));
                EXPECT_EQ(x.extremesState, y.extremesState);
                EXPECT_EQ(x.maxTime, y.maxTime);
                EXPECT_EQ(x.minTime, y.minTime);
                EXPECT_EQ(bits(x.windowMax), bits(y.windowMax));
                EXPECT_EQ(bits(x.windowMin), bits(y.windowMin));
                EXPECT_EQ(x.windowState, y.windowState);
                EXPECT_EQ(x.windowMaxTime, y.windowMaxTime);
                EXPECT_EQ(x.windowMinTime, y.windowMinTime);
            };
            const auto peak = [&](const CStatPeakGroup& x, const CStatPeakGroup& y) {
                EXPECT_EQ(bits(x.average), bits(y.average));
                EXPECT_EQ(x.averageState, y.averageState);
                EXPECT_EQ(bits(x.max), bits(y.max));
                EXPECT_EQ(x.maxTime, y.maxTime);
                EXPECT_EQ(x.maxState, y.maxState);
                EXPECT_EQ(bits(x.windowMax), bits(y.windowMax));
                EXPECT_EQ(x.windowMaxTime, y.windowMaxTime);
                EXPECT_EQ(x.windowState, y.windowState);
            };
            // Six voltages, each with its harmonic distortion peak group, plus threshold shares
            // and drop counts.
            for (std::size_t k = 0; k < 6; ++k) {
                group(a.voltages[k], b.voltages[k]);
                EXPECT_EQ(bits(a.voltages[k].above115), bits(b.voltages[k].above115));
                EXPECT_EQ(bits(a.voltages[k].below90), bits(b.voltages[k].below90));
                EXPECT_EQ(bits(a.voltages[k].below10), bits(b.voltages[k].below10));
                EXPECT_EQ(a.voltages[k].drops, b.voltages[k].drops);
                EXPECT_EQ(a.voltages[k].dropState, b.voltages[k].dropState);
                peak(a.voltageThd[k], b.voltageThd[k]);
            }
            // Three currents, each with distortion peaks and displacement statistics over two
            // classes.
            for (std::size_t k = 0; k < 3; ++k) {
                group(a.currents[k], b.currents[k]);
                EXPECT_EQ(bits(a.currents[k].aboveHalf), bits(b.currents[k].aboveHalf));
                EXPECT_EQ(bits(a.currents[k].aboveNominal), bits(b.currents[k].aboveNominal));
                peak(a.currentThd[k], b.currentThd[k]);
                const CVKDisplacementStat& x = a.displacement[k];
                const CVKDisplacementStat& y = b.displacement[k];
                for (std::size_t c = 0; c < 2; ++c) {
                    EXPECT_EQ(bits(x.classShare[c]), bits(y.classShare[c]));
                    EXPECT_EQ(bits(x.worst[c]), bits(y.worst[c]));
                    EXPECT_EQ(x.worstTime[c], y.worstTime[c]);
                    EXPECT_EQ(x.state[c], y.state[c]);
                    EXPECT_EQ(bits(x.below095[c]), bits(y.below095[c]));
                }
            }
            // Twenty power groups indexed as 4 * quantity + column, the form the E:: constants
            // take in the checks below.
            for (std::size_t e = 0; e < 20; ++e)
                group(a.powers[e], b.powers[e]);
            for (std::size_t i = 0; i < 12; ++i) {
                EXPECT_EQ(bits(a.powerAboveHalf[i]), bits(b.powerAboveHalf[i]));
                EXPECT_EQ(bits(a.powerAboveNominal[i]), bits(b.powerAboveNominal[i]));
            }
            for (std::size_t i = 0; i < 8; ++i) {
                const CVKPowerFactorStat& x = a.powerFactors[i];
                const CVKPowerFactorStat& y = b.powerFactors[i];
                EXPECT_EQ(bits(x.classShare), bits(y.classShare));
                EXPECT_EQ(bits(x.average), bits(y.average));
                EXPECT_EQ(x.averageState, y.averageState);
                EXPECT_EQ(bits(x.worst), bits(y.worst));
                EXPECT_EQ(x.worstTime, y.worstTime);
                EXPECT_EQ(x.worstState, y.worstState);
                EXPECT_EQ(bits(x.windowWorst), bits(y.windowWorst));
                EXPECT_EQ(x.windowWorstTime, y.windowWorstTime);
                EXPECT_EQ(x.windowState, y.windowState);
                EXPECT_EQ(bits(x.below095), bits(y.below095));
            }
            // Sixteen energy entries, indexed the same way as the powers.
            for (std::size_t e = 0; e < 16; ++e) {
                EXPECT_EQ(bits(a.energies[e].value), bits(b.energies[e].value));
                EXPECT_EQ(a.energies[e].state, b.energies[e].state);
            }
            EXPECT_EQ(bits(a.unbalance.max), bits(b.unbalance.max));
            EXPECT_EQ(a.unbalance.maxState, b.unbalance.maxState);
            EXPECT_EQ(a.unbalance.maxTime, b.unbalance.maxTime);
            EXPECT_EQ(bits(a.unbalance.average), bits(b.unbalance.average));
            EXPECT_EQ(a.unbalance.averageState, b.unbalance.averageState);
            EXPECT_EQ(a.tail.segmentStart, b.tail.segmentStart);
            EXPECT_EQ(a.tail.endText, b.tail.endText);
            EXPECT_EQ(a.tail.coveredText, b.tail.coveredText);
            EXPECT_EQ(a.tail.intervalText, b.tail.intervalText);
        }
        // The powers were worked out, not left at their empty states.
        EXPECT_EQ(two.back().powers[4 * E::kPImport].averageState, kPresent);
        EXPECT_EQ(two.back().voltages[0].averageState, kPresent);
        // Every group of quantities, whichever thread took it, reached the
        // results with values in some segment.
        const auto somewhere = [&two](auto state) {
            return std::any_of(two.begin(), two.end(), [&](const CVKStatResult& r) { return state(r) == kPresent; });
        };
        EXPECT_TRUE(somewhere([](const CVKStatResult& r) { return r.unbalance.averageState; }));
        EXPECT_TRUE(somewhere([](const CVKStatResult& r) { return r.currents[0].extremesState; }));
        EXPECT_TRUE(somewhere([](const CVKStatResult& r) { return r.voltageThd[0].windowState; }));
        EXPECT_TRUE(somewhere([](const CVKStatResult& r) { return r.energies[4 * E::kPImport].state; }));
        EXPECT_TRUE(somewhere([](const CVKStatResult& r) { return r.displacement[0].state[0]; }));
        EXPECT_TRUE(somewhere([](const CVKStatResult& r) { return r.powerFactors[0].worstState; }));
        EXPECT_TRUE(somewhere([](const CVKStatResult& r) { return r.powerFactors[0].windowState; }));
        EXPECT_TRUE(somewhere([](const CVKStatResult& r) { return r.powers[4 * E::kS + E::kSum].windowState; }));
    }
}

} // namespace
} // namespace statstest
