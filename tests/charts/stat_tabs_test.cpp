// The statistics result tabs of the VK and VKR archives: cell texts, the
// rows and captions of the quantity tabs, the segment tabs, and printing.
#include "PdfCheck.h"

#include "charts/StatCells.h"
#include "charts/StatTabCtrl.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

namespace {

using platform::CTime;
using namespace statcells;

TEST(StatCells, TextsOfValuesTimesSharesWindowsAndUnits)
{
    struct Case {
        QString text;
        const char* expected;
    };
    const CTime t(1233478800); // 2009-02-01 10:00 local
    // Each case pairs a produced text with the text it must read. The last argument of VKValue and
    // VKTime is a state: 0 is formatted, 1 reads "--" and 2 reads "-N-". QorinValue reads its
    // state the other way round and formats only for 1. The first argument of each unit function
    // picks the prefix: 1000000 gives M, 1000 gives k, and 1 or 7 give none. PowerUnit's second
    // argument picks the kind: 1 gives var, 2 VA and 0 W.
    const Case cases[] = {
        {VKValue(2.5f, QStringLiteral("%0.2f"), 0), "2.50"},
        {VKValue(2.5f, QStringLiteral("%0.2f"), 1), "--"},
        {VKValue(2.5f, QStringLiteral("%0.2f"), 2), "-N-"},
        {VKTime(t, 0), "10:00:00 01.02.2009"},
        {VKTime(t, 2), "-N-"},
        {VKShareCount(12.34f, 3, 0), "12.3% / 3"},
        {QorinValue(0.955f, QStringLiteral("%0.2f"), 0), "--"},
        {QorinValue(1725.0f, QStringLiteral("%0.2f"), 1), "1725.00"},
        {WindowLabel(600), "10 min"},
        {WindowLabel(7200), "2 hod"},
        {WindowLabel(120), "1 min"},
        {VoltageUnit(1000), "kV"},
        {VoltageUnit(1), "V"},
        {CurrentUnit(1000000), "MA"},
        {PowerUnit(1000000, 1), "Mvar"},
        {PowerUnit(1000, 2), "kVA"},
        {PowerUnit(7, 0), "W"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
    float percent = 0;
    // PercentOfNominal writes through the reference and returns whether it could. 2.5 against a
    // nominal of 5.0 gives 2.5 / 5.0 × 100 = 50, printed as "50.0". A nominal of zero makes it
    // return false.
    ASSERT_TRUE(PercentOfNominal(1, 2.5f, 5.0f, percent));
    EXPECT_EQ(VKValue(percent, QStringLiteral("%0.1f"), 0), QStringLiteral("50.0"));
    EXPECT_FALSE(PercentOfNominal(1, 2.5f, 0.0f, percent));
}

class StatTabsTest : public ::testing::Test {
protected:
    // Both results point at one settings object, so every window caption comes from m_settings.
    // Result i starts on day i+1 and ends on day i+2. Its first current average is 2.5 × (i+1),
    // which gives 2.50 in segment 0 and 5.00 in segment 1 in the tests below.
    void SetUp() override
    {
        m_settings.window1 = 600;
        m_settings.window2 = 3600;
        for (int i = 0; i < 2; ++i) {
            CVKStatResult& r = m_results[i];
            r.settings = &m_settings;
            r.tail.startText = QStringLiteral("0%1.02.2009 10:00:00").arg(i + 1);
            r.tail.endText = QStringLiteral("0%1.02.2009 10:00:00").arg(i + 2);
            r.tail.lengthText = QStringLiteral("24:00:00");
            r.tail.coveredText = QStringLiteral("23:59:00");
            r.tail.intervalText = QStringLiteral("60 s");
            r.currents[0].average = 2.5f * float(i + 1);
            r.currents[0].averageState = vkstat::kPresent;
            r.voltageThd[0].average = 1.25f;
            r.voltageThd[0].averageState = vkstat::kPresent;
            // Index 4 is not applicable, so the VKR grid shows "-N-" there. Index 3 keeps its
            // default state, which shows as "--".
            r.voltageThd[4].averageState = vkstat::kNotApplicable;
        }
    }
    // Declared before m_results, so the settings are built before and destroyed after the results
    // that point at them.
    CVKStatSettings m_settings;
    CVKStatResult m_results[2];
};

TEST_F(StatTabsTest, CurrentTabShowsPercentOfNominalAndTheWindowInItsCaptions)
{
    // false builds the VK tabs. SetResults takes a count and a pointer to that many consecutive
    // results, and the first result is shown.
    CStatTabCtrl tabs(false);
    tabs.SetResults(2, m_results);
    tabs.Quantities().SelectTab(1);
    CGridCtrl& grid = tabs.Quantities().Grid();
    EXPECT_EQ(grid.GetCellText(1, 0), QStringLiteral("Proud [A]"));
    EXPECT_EQ(grid.GetCellText(2, 0), QStringLiteral("Průměrný:"));
    EXPECT_EQ(grid.GetCellText(3, 0), QStringLiteral("Tj. v % nom:"));
    EXPECT_EQ(grid.GetCellText(2, 1), QStringLiteral("2.50"));
    // Row 3 follows the average with its share of nominal. For 2.50 the expected "50.0" is what
    // PercentOfNominal gives against 5.0.
    EXPECT_EQ(grid.GetCellText(3, 1), QStringLiteral("50.0"));
    // Column 2 is the next phase, which the fixture leaves at its default state, so it shows "--".
    EXPECT_EQ(grid.GetCellText(2, 2), QStringLiteral("--"));
    EXPECT_EQ(grid.GetCellText(6, 0), QStringLiteral("Max. klouzavý (10 min)"));
    EXPECT_EQ(grid.GetCellText(14, 0), QStringLiteral("Harmonické zkreslení THD [%]"));
    // Only the THD caption cell is checked for its dark red background.
    EXPECT_EQ(grid.GetCell(14, 0)->back, QColor(0xC8, 0, 0));
    EXPECT_EQ(grid.GetRowCount(), 20);
    // The power tab takes the second window.
    tabs.Quantities().SelectTab(2);
    // Grid() hands back the same object for every tab, so the reference taken on tab 1 now shows
    // the power tab. That tab has 60 rows and window2's 3600 s shown as "1 hod".
    EXPECT_EQ(grid.GetCellText(6, 0), QStringLiteral("Max. klouzavý (1 hod)"));
    EXPECT_EQ(grid.GetRowCount(), 60);
    EXPECT_EQ(grid.GetCellText(47, 0), QStringLiteral("Zdánlivý výkon [VA]"));
}

TEST_F(StatTabsTest, VoltageThdIsFilledInTheLineColumnsOnlyForVKR)
{
    // One result is shown once as VK and once as VKR. The THD caption is in row 15 and its values
    // in row 16, and value column n shows index n−1. VK leaves columns 4 and 5 empty, while VKR
    // fills them from the states.
    for (const bool vkr : {false, true}) {
        CStatTabCtrl tabs(vkr);
        tabs.SetResults(1, m_results);
        CGridCtrl& grid = tabs.Quantities().Grid();
        ASSERT_EQ(grid.GetCellText(15, 0), QStringLiteral("Harmonické zkreslení THD [%]"));
        EXPECT_EQ(grid.GetCellText(16, 1), QStringLiteral("1.25"));
        EXPECT_EQ(grid.GetCellText(16, 5), vkr ? QStringLiteral("-N-") : QString()) << vkr;
        EXPECT_EQ(grid.GetCellText(16, 4), vkr ? QStringLiteral("--") : QString()) << vkr;
    }
}

TEST_F(StatTabsTest, SegmentsAreNamedByTheirStartAndShowTheirOwnResult)
{
    CStatTabCtrl tabs(false);
    // The spy is attached before SetResults, so any emission during the hand-over is recorded too.
    // Only the last emission is checked.
    QSignalSpy chosen(&tabs, &CStatTabCtrl::segmentSelected);
    tabs.SetResults(2, m_results);
    ASSERT_EQ(tabs.Segments().count(), 2);
    // Each segment tab is named by its result's startText, so segment 1 reads the start text SetUp
    // gave the second result.
    EXPECT_EQ(tabs.Segments().tabText(1), QStringLiteral("02.02.2009 10:00:00"));
    tabs.Quantities().SelectTab(1);
    // Choosing segment 1 on the bar must emit its index and refill the current quantity tab from
    // result 1, whose average is 5.00.
    tabs.Segments().setCurrentIndex(1);
    EXPECT_EQ(tabs.SelectedSegment(), 1);
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(chosen.back().at(0).toInt(), 1);
    EXPECT_EQ(tabs.Quantities().Grid().GetCellText(2, 1), QStringLiteral("5.00"));
    // The period panel's line edit with this object name holds the chosen segment's start.
    EXPECT_EQ(tabs.Quantities().Period().findChild<QLineEdit*>(QStringLiteral("32017"))->text(),
              QStringLiteral("02.02.2009 10:00:00"));

    // A new hand-over keeps the quantity tab and selects the first segment.
    tabs.SetResults(2, m_results);
    EXPECT_EQ(tabs.SelectedSegment(), 0);
    EXPECT_EQ(tabs.Quantities().SelectedTab(), 1);
    EXPECT_EQ(tabs.Quantities().Grid().GetCellText(2, 1), QStringLiteral("2.50"));

    // Freed results: nothing of them is shown any more.
    tabs.SetResults(0, nullptr);
    // With no results the tabs hold no result pointer, and the value cells come back empty.
    EXPECT_EQ(tabs.Quantities().Result(), nullptr);
    EXPECT_EQ(tabs.Quantities().Grid().GetCellText(2, 1), QString());
}

TEST_F(StatTabsTest, PrintsTheSelectedTabWithThePeriodLines)
{
    // Skips the test when the PDF tools are missing. The page texts are read back from jobs.Path()
    // after printing.
    PDFCHECK_REQUIRE_TOOLS();
    pdfcheck::PdfJobs jobs;
    CStatTabCtrl tabs(false);
    tabs.SetResults(2, m_results);
    tabs.Quantities().SelectTab(1);
    // The place name goes into the title line, which spans the first segment's start and end. The
    // next check requires that no full stop follows a time in it.
    ASSERT_TRUE(tabs.PrintAll(QStringLiteral("hala")));
    const QStringList pages = pdfcheck::PageTexts(jobs.Path());
    ASSERT_GE(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Statistiky hala od 01.02.2009 10:00:00 do 02.02.2009 10:00:00")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("10:00:00.")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Celková doba: 24:00:00 , z toho archivní záznam: 23:59:00.")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Interval záznamu : 60 s.")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Tj. v % nom:")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("50.0")));
}


// The energy tab's caption names the powers' unit hour by hour, as the power
// tab names the power's; before there is a result neither knows its unit.
// The energies themselves are shown as the result holds them.
TEST(StatEnergyCaption, FollowsThePowerScaleAndIsEmptyWithoutAResult)
{
    struct Case {
        int family;
        // A zero scale also means SetResults is never called, so the tabs are built without a
        // result.
        int powerScale; // 0: no result
        const char* power;
        const char* energy;
    };
    const Case cases[] = {
        {CStatQuantityTabs::kVK, 0, "Činný výkon Import  []", "El. práce []"},
        {CStatQuantityTabs::kVKR, 0, "Činný výkon Import  []", "El. práce []"},
        {CStatQuantityTabs::kVKT, 0, "Činný výkon Import  []", "El. práce []"},
        {CStatQuantityTabs::kVK, 1, "Činný výkon Import  [W]", "El. práce [Wh]"},
        {CStatQuantityTabs::kVKR, 1000, "Činný výkon Import  [kW]", "El. práce [kWh]"},
        {CStatQuantityTabs::kVKT, 1000000, "Činný výkon Import  [MW]", "El. práce [MWh]"},
        // A scale other than a thousand or a million leaves the values in W.
        {CStatQuantityTabs::kVKT, 100, "Činný výkon Import  [W]", "El. práce [Wh]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << c.family << " scale " << c.powerScale);
        CVKStatSettings vkSettings;
        CVKTStatSettings vktSettings;
        // Both settings get the same multiplier, so the VK and VKT branches share one expected
        // caption. "%0.0f" prints 124 as "124".
        vkSettings.powerMultiplier = vktSettings.powerMultiplier = c.powerScale;
        vkSettings.powerFormat = vktSettings.powerFormat = QStringLiteral("%0.0f");
        CVKStatResult vk;
        vk.settings = &vkSettings;
        vk.energies[3].value = 124.0f; // active import, 3f
        vk.energies[3].state = vkstat::kPresent;
        CVKTStatResult vkt;
        vkt.settings = &vktSettings;
        // VKT keeps active import for three phases at index 4, where VK uses 3, because VKT puts
        // the neutral before the total.
        vkt.energies[4].value = 124.0f; // active import, 3f
        vkt.energies[4].state = vkstat::kPresent;
        // Here CStatTabCtrl takes the family constant, where the fixture tests pass false.
        CStatTabCtrl tabs(c.family);
        if (c.powerScale != 0) {
            if (c.family == CStatQuantityTabs::kVKT)
                tabs.SetResults(std::vector<const CVKTStatResult*>{&vkt});
            else
                tabs.SetResults(1, &vk);
        }
        QTabBar& bar = tabs.Quantities().Tabs();
        CGridCtrl& grid = tabs.Quantities().Grid();
        // The tab is chosen by a click, so the grid must follow the bar's own change of index. Tab
        // 2 is power and tab 4 energy; with scale 1000 the captions read kW and kWh.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(2).center());
        EXPECT_EQ(grid.GetCellText(1, 0), QString::fromUtf8(c.power));
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(4).center());
        ASSERT_EQ(bar.currentIndex(), 4);
        EXPECT_EQ(grid.GetCellText(1, 0), QString::fromUtf8(c.energy));
        EXPECT_EQ(grid.GetCellText(0, 4), QStringLiteral("3f"));
        // With a result the energy is shown as held, unscaled; without one the cell stays empty.
        EXPECT_EQ(grid.GetCellText(2, 4), c.powerScale != 0 ? QStringLiteral("124") : QString());
    }
}

// The VKT tabs: the neutral's columns, the overload rows and the records'
// order of phases (the neutral before the three-phase total).
TEST(VKTStatTabs, NeutralColumnsOverloadRowsAndPositions)
{
    CVKTStatSettings settings;
    // Only window2 is set, and the power tab's caption shows its 900 s as "15 min".
    settings.window2 = 900;
    CVKTStatResult r;
    r.settings = &settings;
    r.tail.startText = QStringLiteral("01.02.2009 10:00:00");
    // Voltage index 3 is shown in column 7 under "UN", and index 4 in column 4.
    r.voltages[3].average = 12.5f; // UN
    r.voltages[3].averageState = vkstat::kPresent;
    r.voltages[4].average = 400.0f; // U12
    r.voltages[4].averageState = vkstat::kPresent;
    r.voltages[0].overloadShare = 2.5f;
    r.voltages[0].overloadChanges = 3;
    r.voltages[0].overloadState = vkstat::kPresent;
    r.currents[3].overloadState = vkstat::kNotApplicable;
    // The first member is the count and the second the share, as the expected "10.0% / 4" shows.
    r.overloads[4] = {4, 10.0f, vkstat::kPresent};
    r.powers[4].average = 6000.0f; // P import, total
    r.powers[4].averageState = vkstat::kPresent;
    // powerAboveHalf is read in blocks of five per power. Offset 10 + 4 lands in row 58, column 4.
    r.powerAboveHalf[10 + 4] = 75.0f; // S, total
    r.energies[3].value = 1.5f; // P import, neutral
    r.energies[3].state = vkstat::kNotApplicable;
    // Power factors also come in blocks of five. 5 + 4 is shown in row 9, column 4 of tab 3.
    r.powerFactors[5 + 4].average = 0.5f; // export, total
    r.powerFactors[5 + 4].averageState = vkstat::kPresent;

    CStatTabCtrl tabs(CStatQuantityTabs::kVKT);
    tabs.SetResults(std::vector<const CVKTStatResult*>{&r});
    ASSERT_EQ(tabs.Segments().count(), 1);
    EXPECT_EQ(tabs.Segments().tabText(0), r.tail.startText);
    CStatQuantityTabs& q = tabs.Quantities();
    CGridCtrl& g = q.Grid();
    struct Cell {
        int tab, row, column;
        const char* text;
    };
    // Where the neutral sits depends on the tab: column 7 for voltages, 4 for currents, and 5 for
    // power factors and energies. THD moves to row 16 because the overload row 15 comes first. An
    // empty text means the cell must be blank.
    const Cell cells[] = {
        {0, 0, 7, "UN"},
        {0, 2, 7, "12.5"},
        {0, 2, 4, "400.0"},
        {0, 15, 0, "Doba přetížení / počet"},
        {0, 15, 1, "2.5% / 3"},
        {0, 16, 0, "Harmonické zkreslení THD [%]"},
        {0, 17, 4, ""}, // no THD of line voltages
        {1, 0, 4, "N"},
        {1, 14, 4, "-N-"},
        {1, 15, 0, "Harmonické zkreslení THD [%]"},
        {2, 2, 4, "6000.0"},
        {2, 60, 0, "Přetížení:"},
        {2, 61, 4, "10.0% / 4"},
        {2, 58, 4, "75.0"}, // S above half of nominal, total
        {3, 0, 5, "N"},
        {3, 9, 4, "0.50"},
        {4, 2, 5, "-N-"},
    };
    for (const Cell& c : cells) {
        q.SelectTab(c.tab);
        EXPECT_EQ(g.GetCellText(c.row, c.column), QString::fromUtf8(c.text)) << c.tab << " " << c.row << " " << c.column;
    }
    q.SelectTab(2);
    // The VKT power tab has 62 rows, two more than VK's 60, for the overload caption and its
    // values in rows 60 and 61.
    EXPECT_EQ(g.GetRowCount(), 62);
    EXPECT_EQ(g.GetCellText(6, 0), QStringLiteral("Max. klouzavý (15 min)"));

    // Freed results leave no values behind.
    tabs.SetResults(0, nullptr);
    // After freeing, the voltage tab is chosen again, and the cell that held 12.5 for UN must be
    // blank.
    q.SelectTab(0);
    EXPECT_EQ(q.VKTResult(), nullptr);
    EXPECT_EQ(g.GetCellText(2, 7), QString());
}

} // namespace
