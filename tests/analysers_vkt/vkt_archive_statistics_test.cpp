// The statistics of a VKT archive as the user reaches them in the archive
// window: the statistics tab of the range bar, then the quantity tabs.
#include "VKTTestValues.h"
#include "analysers_vk/ArchivViewFixture.h"
#include "analysers_vk/StatisticsRoute.h"

#include "analysers_vkt/VKTArchivView.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "model/VKTConfig.h"

#include <gtest/gtest.h>

#include <string>

using namespace analysers_vkt;
using archivviewtest::StatisticsRoute;
using platform::CTime;

namespace {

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

class VKTEnergyUnitTest : public archivviewtest::TArchivViewFixture<CVKTArchivData, CVKTArchivDoc, CVKTArchivView>,
                          public ::testing::WithParamInterface<EnergyUnitCase> {
protected:
    void SetUp() override
    {
        CreateArchive(AddVKTArchivTemplate, CTime(2024, 3, 10, 10, 0, 0), QStringLiteral("hala"),
                      CVKTArchivData::Extension(), QStringLiteral("Hala"));
    }
};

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
    CVKTArchivView* view =
        OpenArchive(QStringLiteral("VKTArchiv.Document"), QStringLiteral("hala.vkt"), QSize(1100, 800));
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    archivviewtest::ExpectEnergyInThePowersUnit(route, c.power, c.energy, 1, c.phase1);
}

INSTANTIATE_TEST_SUITE_P(Scales, VKTEnergyUnitTest, ::testing::ValuesIn(kVKTEnergyUnits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
