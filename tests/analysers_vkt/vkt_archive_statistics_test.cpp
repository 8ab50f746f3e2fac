// The statistics of a VKT archive as the user reaches them in the archive
// window: the statistics tab of the range bar, then the quantity tabs.
#include "VKTTestValues.h"
#include "analysers_vk/ArchivViewFixture.h"
#include "analysers_vk/StatisticsRoute.h"

#include "analysers_vkt/VKTArchivView.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "model/QuantityNames.h"
#include "model/VKTConfig.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <string>

using namespace analysers_vkt;
using archivviewtest::StatisticsRoute;
using platform::CTime;

namespace {

class VKTArchivStatisticsTest
    : public archivviewtest::TArchivViewFixture<CVKTArchivData, CVKTArchivDoc, CVKTArchivView> {
protected:
    void SetUp() override
    {
        CreateArchive(AddVKTArchivTemplate, CTime(2024, 3, 10, 10, 0, 0), QStringLiteral("hala"),
                      CVKTArchivData::Extension(), QStringLiteral("Hala"));
    }

    // A block behind a voltage transformer of `vtPrimary` : 1 and a 10 : 1
    // current transformer, measuring 230 V (400 V between lines), 50 A and
    // 10 kW a phase.
    void WriteBehind(WORD vtPrimary)
    {
        CVKTConfig config;
        config.SetVtPrimary(vtPrimary);
        config.SetCtPrimary(10);
        config.SetConnection(CVKTConfig::Star);
        WriteBlock(config, [vtPrimary](int) {
            CAktData v = vkttest::MakeValues(0x1F);
            for (int i = 0; i < 3; ++i) {
                CAktPhase* phase = v.GetPhase(i);
                phase->voltage = WORD(9200 / vtPrimary);
                phase->lineVoltage = WORD(16000 / vtPrimary);
                phase->current = 25000;
                phase->activePower = 10000.0f / float(10 * vtPrimary);
            }
            return v;
        });
    }

    CVKTArchivView* OpenView(QSize frame = QSize(1100, 800))
    {
        return OpenArchive(QStringLiteral("VKTArchiv.Document"), QStringLiteral("hala.vkt"), frame);
    }
};

// The energies are the powers integrated over time in the powers' own unit:
// the caption of the energy tab names that unit hour by hour, as the power
// tab names the power's. The transformers pick the unit (the product of the
// ratios below 20: W, below 2000: kW, else MW). Phase 1 draws 1000 W × the
// ratios over the 1201 s of the two blocks (their twenty minutes and the
// second between them): with ratio 10, 3336.1 Wh.
struct EnergyUnitCase {
    const char* name;
    WORD vtPrimary;
    WORD ctPrimary;
    const char* power;  // the active power's caption
    const char* energy; // the energy tab's caption
    const char* phase1; // the active import energy of phase 1, in that unit
};

class VKTEnergyUnitTest : public VKTArchivStatisticsTest, public ::testing::WithParamInterface<EnergyUnitCase> {};

const EnergyUnitCase kVKTEnergyUnits[] = {
    {"watts", 1, 10, "Činný výkon Import  [W]", "El. práce [Wh]", "3336.1"},
    {"kilowatts", 1, 50, "Činný výkon Import  [kW]", "El. práce [kWh]", "16.6806"},
    {"megawatts", 100, 50, "Činný výkon Import  [MW]", "El. práce [MWh]", "1.6681"},
};

TEST_P(VKTEnergyUnitTest, TheEnergyTabIsCaptionedInThePowersUnitHours)
{
    const EnergyUnitCase& c = GetParam();
    CVKTConfig config;
    config.SetVtPrimary(c.vtPrimary);
    config.SetCtPrimary(c.ctPrimary);
    config.SetConnection(CVKTConfig::FourPhase);
    for (int b = 0; b < 2; ++b)
        WriteBlock(config, [](int) { return vkttest::MakeValues(0x1F); });
    CVKTArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    archivviewtest::ExpectEnergyInThePowersUnit(route, c.power, c.energy, 1, c.phase1);
}

INSTANTIATE_TEST_SUITE_P(Scales, VKTEnergyUnitTest, ::testing::ValuesIn(kVKTEnergyUnits),
                         [](const auto& info) { return std::string(info.param.name); });

// One window shows a quantity in one unit: the statistics in the unit and
// the format of the value list, which the window's largest transformer ratio
// chooses, whichever settings record the graph's cursor stands in. Two
// blocks behind a 10 : 1 voltage transformer, then one behind a 100 : 1, each
// measuring 230 V (400 V between lines), 50 A and 10 kW a phase: the voltages
// in kV over the three, in V over the first two, the power in kW with four
// decimals there and three over the three.
struct VKTListedUnitsCase {
    const char* name;
    int toMinute; // the period from 10:00:00 to 10:mm:01
    const char* voltage; // the voltage tab's caption
    const char* u1;      // U1's average
};

class VKTListedUnitsTest : public VKTArchivStatisticsTest, public ::testing::WithParamInterface<VKTListedUnitsCase> {};

TEST_P(VKTListedUnitsTest, TheStatisticsShowTheUnitsAndFormatsOfTheValueList)
{
    const VKTListedUnitsCase& c = GetParam();
    WriteBehind(10);
    WriteBehind(10);
    WriteBehind(100);
    archivviewtest::ShowOnly(QStringLiteral("Hala"), "Obecne nastaveni vkt", VKTQuantityNames,
                             {"U1", "U1,2", "I1", "P1"});
    CVKTArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    route.Period(CTime(2024, 3, 10, 10, 0, 0), CTime(2024, 3, 10, 10, c.toMinute, 1));
    archivviewtest::ExpectStatisticsAsListed(view, archivviewtest::kListedU1U12I1P1);
    EXPECT_EQ(route.Caption(0), QString::fromUtf8(c.voltage));
    EXPECT_EQ(route.Cell(0, QStringLiteral("Průměrný:"), 1), QString::fromUtf8(c.u1));
}

const VKTListedUnitsCase kVKTListedUnits[] = {
    {"WithTheLargerTransformer", 31, "Napětí [kV]", "0.2300"},
    {"BeforeIt", 20, "Napětí [V]", "230.00"},
};

INSTANTIATE_TEST_SUITE_P(Periods, VKTListedUnitsTest, ::testing::ValuesIn(kVKTListedUnits),
                         [](const auto& info) { return std::string(info.param.name); });

// Maximised in the program's window on a 1600 × 1000 screen, the archive
// window has the room for every column of every quantity tab, the voltage
// tab's seven included.
TEST_F(VKTArchivStatisticsTest, AMaximisedWindowShowsEveryColumnWhole)
{
    WriteBehind(10);
    WriteBehind(10);
    CVKTArchivView* view = OpenView(archivviewtest::kMaximisedOn1600x1000);
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    archivviewtest::ExpectEveryColumnWhole(route);
}

// A printed tab keeps each heading with the rows under it: the power tab's
// last heading, "Přetížení:", does not end a page while its row begins the
// next one.
TEST_F(VKTArchivStatisticsTest, APrintedHeadingStaysWithItsFirstRow)
{
    PDFCHECK_REQUIRE_TOOLS();
    WriteBehind(10);
    WriteBehind(10);
    CVKTArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    archivviewtest::ExpectHeadingsWithTheirFirstRows(route);
}

// A segment's record interval is the one its own records were taken at,
// and so is the interval its covered time closes with. A new voltage
// transformer starts a segment with the block it heads; that block's
// records, a minute apart, are not those of the segment it ends, which were
// taken every 20 s: ten of them cover 220 s, not 260 s. Straight after the
// first block the segment is shorter than that and shows it whole; ten
// minutes on the share shows. A recording started again (the program
// started anew with the transformer fitted meanwhile) takes the file up
// with a block whose settings record follows a block marker: the segment
// the settings end keeps its own interval all the same.
struct SegmentIntervalCase {
    const char* name;
    int apart;              // seconds between the blocks
    const char* firstEnd;   // the first segment's end, the second's start
    const char* firstCover; // the first segment's covered time
    const char* secondEnd;  // the period's end
    bool restarted = false; // the recording stopped and started again between the blocks
};

class VKTSegmentIntervalTest : public VKTArchivStatisticsTest,
                               public ::testing::WithParamInterface<SegmentIntervalCase> {
protected:
    // The block of `config`: ten records `seconds` apart.
    void WriteEvery(const CVKTConfig& config, int seconds)
    {
        m_writer.AddConfigRecord(config);
        for (int i = 0; i < 10; ++i) {
            m_clock.Advance(seconds);
            m_writer.AddMeasurementRecord(vkttest::MakeValues(0x1F));
        }
        m_clock.Advance(1);
        const int mode = m_writer.EndBlock(FALSE, TRUE, seconds);
        ASSERT_EQ(m_writer.Flush(FALSE, mode, m_name), 1);
    }
};

TEST_P(VKTSegmentIntervalTest, EachSegmentShowsTheIntervalOfItsOwnRecords)
{
    const SegmentIntervalCase& c = GetParam();
    CVKTConfig direct;
    direct.SetConnection(CVKTConfig::Star);
    WriteEvery(direct, 20); // from 10:00:00 to 10:03:21
    m_clock.Advance(c.apart);
    if (c.restarted) {
        m_writer.Close();
        ASSERT_EQ(m_writer.Create(40 * 60 * 10, 10, 60, m_dir.filePath(QStringLiteral("hala")),
                                  CVKTArchivData::Extension(), TRUE, TRUE, m_name),
                  1);
    }
    CVKTConfig transformer = direct;
    transformer.SetVtPrimary(100);
    WriteEvery(transformer, 60); // ten minutes from 10:03:21 + apart
    CVKTArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    route.Period(CTime(2024, 3, 10, 10, 0, 0), CTime(2024, 3, 10, 10, 13, 21) + platform::CTimeSpan(c.apart));
    ASSERT_TRUE(route.Show());
    ASSERT_EQ(view->Stats()->ResultCount(), 2);
    CArchivePeriodDlg& period = view->Stats()->Tabs().Quantities().Period();
    const auto day = [](const char* time) -> QString {
        return QString::fromLatin1(time) + QStringLiteral(" 10.03.2024");
    };
    const auto field = [&period](int id) {
        auto* edit = period.findChild<QLineEdit*>(QString::number(id));
        return edit ? edit->text() : QStringLiteral("<none>");
    };
    route.Tab(0, 0);
    EXPECT_EQ(field(32022), day(c.firstEnd));
    EXPECT_EQ(field(32019), QString::fromUtf8(c.firstCover));
    EXPECT_EQ(field(32021), QStringLiteral("20 [s]"));
    route.Tab(0, 1);
    EXPECT_EQ(field(32017), day(c.firstEnd));
    EXPECT_EQ(field(32022), day(c.secondEnd));
    EXPECT_EQ(field(32019), QStringLiteral("10:00 [m:s] (100.0%)"));
    EXPECT_EQ(field(32021), QStringLiteral("60 [s]"));
}

const SegmentIntervalCase kSegmentIntervalCases[] = {
    {"adjacent", 0, "10:03:21", "03:21 [m:s] (100.0%)", "10:13:21"},
    {"tenMinutesApart", 600, "10:13:21", "03:40 [m:s] (27.5%)", "10:23:21"},
    {"recordingStartedAgain", 300, "10:08:21", "03:40 [m:s] (43.9%)", "10:18:21", true},
};

INSTANTIATE_TEST_SUITE_P(Blocks, VKTSegmentIntervalTest, ::testing::ValuesIn(kSegmentIntervalCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
