// The statistics of a VKT archive as the user reaches them in the archive
// window: the statistics tab of the range bar, then the quantity tabs.
#include "VKTTestValues.h"
#include "analysers_vk/ArchivViewFixture.h"
#include "analysers_vk/StatisticsRoute.h"

#include "analysers_vkt/VKTArchivView.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "model/QuantityNames.h"
#include "model/VKTConfig.h"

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

} // namespace
