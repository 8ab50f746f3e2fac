/*
 * Checks the VKT series walk. The fixture registers every VKT quantity name; Run sizes channel 0
 * to the record count and extracts all records with the given scales; ExpectRow reads each point
 * back as a value within one y step, or as a gap. The tests cover a fault state, the selection
 * bits for two-phase totals, connection types and failure flags that blank or zero phases,
 * settings and status records that change the scaling or layout of later records, and changed
 * records that need a full one before them.
 */
#include "vkt_archiv_support.h"

#include "archive/store/ArchivSeriesExtract.h"
#include "model/QuantityNames.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::CTime;
using storetest::vkt::MakeValues;

namespace {

constexpr CTime::time_type kT0 = 1700000000;
constexpr double kNone = -1e9;
constexpr WORD kInputs123 = 0x0017; // inputs 1 to 3 and the powers

class VKTExtractTest : public ::testing::Test {
protected:
    VKTExtractTest()
    {
        registry.SetGraphTimeBase(CTime(kT0), 3000);
        for (QStringView name : VKTQuantityNames) {
            const QString n = name.toString();
            // P1, 3Q, S4 ...: powers take a wider range than the rest.
            const QString base = n.startsWith(QLatin1Char('3')) ? n.mid(1) : n;
            // PF names also start with P, so they are excluded first and keep the narrow range.
            const bool power = !base.startsWith(QStringLiteral("PF")) &&
                               (base.startsWith(QLatin1Char('P')) || base.startsWith(QLatin1Char('Q')) ||
                                base.startsWith(QLatin1Char('S')));
            const float range = power ? 200000.0f : 1000.0f;
            registry.AddGraphSeries(n, {}, n, 0, range, -range);
        }
    }
    int Run(const CArchivRecordList& records, archive::CVKTSeriesScales scales)
    {
        registry.SizeSeriesChannel(kFamilyVKT, 0, int(records.size()));
        return archive::ExtractVKTSeries(registry, records, 0, int(records.size()), 0, scales);
    }
    void ExpectRow(const char* name, std::initializer_list<double> values)
    {
        const CGraphTrace* s = registry.FindGraphSeries(QString::fromLatin1(name));
        // The tolerance is one step of the span over 15000 plus 10%. That is 2000 / 15000 x 1.1,
        // about 0.147, for the narrow range, and about 29.3 for powers.
        const double step = (s->Maximum() - s->Minimum()) / 15000.0 * 1.1;
        int i = 0;
        for (double expected : values) {
            SCOPED_TRACE(::testing::Message() << name << " #" << i);
            const CGraphPoint p = s->Points(0)[std::size_t(i)];
            if (expected == kNone)
                EXPECT_TRUE(p.IsGap());
            else if (p.IsGap())
                ADD_FAILURE() << "gap, expected " << expected;
            else
                EXPECT_NEAR(s->ValueOfY(p.y), expected, step);
            ++i;
        }
    }
    // voltageRatio 2 and currentRatio 10 mean expected voltages carry x 2, currents x 10 and
    // powers x 20.
    static archive::CVKTSeriesScales Scales(int connection)
    {
        archive::CVKTSeriesScales s;
        s.voltageRatio = 2;
        s.currentRatio = 10;
        s.connectionType = connection;
        return s;
    }

    CArchivSeriesRegistry registry;
};

CArchivRecord Full(CTime::time_type t, const CAktData& v)
{
    return {t, kRecordFull, v.PackFull()};
}

TEST_F(VKTExtractTest, FaultStateIsAHoleAndTheNextRecordMovesOn)
{
    CAktData faulty = MakeValues(kInputs123);
    // Fault state 0x08 makes the first record a hole in every series, while the good record after
    // it draws normally.
    faulty.SetFaultState(0x08);
    const CAktData good = MakeValues(kInputs123);
    EXPECT_EQ(Run({Full(kT0, faulty), Full(kT0 + 60, good)}, Scales(CVKTConfig::Star)), 2);
    for (QStringView name : VKTQuantityNames)
        EXPECT_TRUE(registry.FindGraphSeries(name)->Points(0)[0].IsGap()) << name.toString().toStdString();
    ExpectRow("U1", {kNone, good.GetVoltage(0, 0) * 2});
    ExpectRow("I2", {kNone, good.GetCurrent(1, 0) * 10});
    // A hole without flag: the value after it is not held back.
    EXPECT_FALSE(registry.FindGraphSeries(u"U1")->GapFlag());
}

TEST_F(VKTExtractTest, TwoPhaseTotalsNeedTheirSelectionBits)
{
    const CAktData v = MakeValues(0x0013);
    const CAktData without = MakeValues(0x0003);
    // 0x0013 and 0x0003 differ only in bit 0x0010. With that bit the two-phase totals 3P, 3Q and
    // 3PF are drawn; without it, they and the line voltage U3,1 are gaps.
    EXPECT_EQ(Run({Full(kT0, v), Full(kT0 + 60, without)}, Scales(CVKTConfig::TwoPhase)), 2);
    // p and q add phases 1 and 2 only, times 20. 3PF is 2 minus |p| over the summed apparent
    // power, with the ratio capped at 1.
    const double p = (v.GetActivePower(0, 0, 0) + v.GetActivePower(1, 0, 0)) * 20;
    const double q = (v.GetReactivePower(0, 0, 0) + v.GetReactivePower(1, 0, 0)) * 20;
    ExpectRow("3P", {p, kNone});
    ExpectRow("3Q", {q, kNone});
    ExpectRow("3PF", {2 - std::min(std::fabs(p) / ((v.GetApparentPower(0, 0) + v.GetApparentPower(1, 0)) * 20), 1.0),
                      kNone});
    ExpectRow("U3", {kNone, kNone}); // not a phase of the connection
    ExpectRow("U3,1", {v.GetLineVoltage(0, 0) * 2, kNone}); // not selected
    ExpectRow("U1,2", {kNone, kNone});
}

TEST_F(VKTExtractTest, ConnectionAndFlagsBlankOrZeroPhases)
{
    CAktData v = MakeValues(kInputs123);
    v.SetStatusB(0x01); // voltage of input 1 failed
    const CAktData aron = MakeValues(kInputs123);
    const CVKTConfig config = storetest::vkt::MakeConfig(2, 4, CVKTConfig::Aron);
    QByteArray settings(CVKTConfig::kImageSize, '\0');
    config.ToRaw(reinterpret_cast<BYTE*>(settings.data()));
    // Three records give two points. The settings record switches the later record to the Aron
    // config, whose own ratios replace the scales passed to Run.
    EXPECT_EQ(Run({Full(kT0, v), {kT0 + 30, kRecordSettings, settings}, Full(kT0 + 60, aron)},
                  Scales(CVKTConfig::Single)),
              2);
    ExpectRow("U1", {0, kNone});            // failed phase: 0; Aron: no phase voltages
    ExpectRow("U2", {kNone, kNone});        // single phase
    ExpectRow("I1", {v.GetCurrent(0, 0) * 10, aron.GetCurrent(0, 0) * config.GetRatio()});
    ExpectRow("I2", {kNone, kNone});        // Aron drops I2
    ExpectRow("I3", {kNone, aron.GetCurrent(2, 0) * config.GetRatio()});
    ExpectRow("cos1", {kNone, kNone});      // flagged input, then Aron
    ExpectRow("3P", {kNone, (aron.GetActivePower(0, 0, 0) + aron.GetActivePower(2, 0, 0)) * config.GetPrimary() *
                                config.GetRatio()});
    ExpectRow("U1,2", {kNone, kNone});
    ExpectRow("U2,3", {kNone, aron.GetLineVoltage(2, 0) * config.GetPrimary()});
}

// A flagged input counts 0 in the three-phase powers drawn, from the
// program's own records and from the instrument's alike.
TEST_F(VKTExtractTest, AFlaggedInputCountsZeroInTheTotals)
{
    CAktData live = MakeValues(kInputs123);
    live.SetStatusB(0x02); // voltage of input 2 failed
    // The instrument's record: P and Q of inputs 1 to 3 without its own
    // sums; P 1000, 2000, 3000 W, Q 100, 200, 300 var, input 2 flagged.
    CVKTStatus status;
    // Selects active and reactive power of inputs 1 to 3 (mask 0x07) for the instrument record
    // that follows the status record.
    status.GetArch().SetSelection(CVKTArch::SelActivePower, 0x07);
    status.GetArch().SetSelection(CVKTArch::SelReactivePower, 0x07);
    QByteArray statusImage(CVKTStatus::kImageSize, '\0');
    status.ToRaw(reinterpret_cast<BYTE*>(statusImage.data()));
    CAktData instrument;
    instrument.SetArchiveLayout(status);
    const QByteArray body = QByteArray::fromHex("0002 447a0000 44fa0000 453b8000 42c80000 43480000 43960000");
    ASSERT_TRUE(instrument.FromRaw(reinterpret_cast<const BYTE*>(body.constData()), int(body.size())));

    // Three records give two points, since the status record draws none. 3P leaves out input 2 in
    // both cases: on the instrument record that is 1000 + 3000 = 4000 W, times 20.
    EXPECT_EQ(Run({Full(kT0, live), {kT0 + 30, kRecordStatus, statusImage}, {kT0 + 60, kRecordVKT, instrument.Pack()}},
                  Scales(CVKTConfig::Star)),
              2);
    ExpectRow("P2", {0, 0});
    ExpectRow("3P", {(live.GetActivePower(0, 0, 0) + live.GetActivePower(2, 0, 0)) * 20, 4000 * 20});
    ExpectRow("3Q", {(live.GetReactivePower(0, 0, 0) + live.GetReactivePower(2, 0, 0)) * 20, 400 * 20});
}

TEST_F(VKTExtractTest, ChangedRecordsBuildOnTheFullOne)
{
    const CAktData v0 = MakeValues(kInputs123);
    CAktData v1 = v0;
    v1.GetPhase(0)->voltage = 9600; // 240 V
    const CArchivRecord changed{kT0 + 60, kRecordChanged, v1.PackDifference(v0)};
    // The same changed record comes first with no full record before it, and again after v0's full
    // one. Only the second time does it draw U1, as 9600 scaled to 480.
    EXPECT_EQ(Run({changed, Full(kT0 + 120, v0), changed, {kT0 + 200, kRecordVKT, QByteArray(8, '\0')}},
                  Scales(CVKTConfig::Star)),
              4);
    ExpectRow("U1", {kNone, 460, 480, kNone}); // no base; then the full one; no description for type 12
    ExpectRow("U2", {kNone, v0.GetVoltage(1, 0) * 2, v0.GetVoltage(1, 0) * 2, kNone});
}

} // namespace
