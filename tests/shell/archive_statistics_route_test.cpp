// The statistics of a long archive window, as the user reaches them: the
// archive opened in the running program, its longest zoom picked from the
// tool bar and the statistics tab clicked. Their averages are read against
// those worked out by hand from the values the records were written with.
#include "RunningProgramTest.h"

#include "analysers_vk/VKArchivView.h"
#include "archive_docs/ArchivDocBase.h"
#include "bench/support/VKMinuteArchive.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ArchivToolBar.h"
#include "charts/GridCtrl.h"
#include "charts/StatPanel.h"
#include "charts/StatQuantityTabs.h"
#include "charts/StatTabCtrl.h"

#include <QTabBar>

#include <cstdint>

namespace {

class ArchiveStatisticsRouteTest : public shelltest::RunningProgramTest {
protected:
    CArchivDocBase* Document() const { return qobject_cast<CArchivDocBase*>(frame->GetActiveDocument()); }
    analysers_vk::CVKArchivView* View() const
    {
        return qobject_cast<analysers_vk::CVKArchivView*>(Document()->FirstView());
    }
};

// A week of one-minute records (10,080 values a quantity) is enough for a sum
// kept in a float to drift by the tenth of a volt shown; each average must be
// the plain mean of the records, to the last digit shown.
TEST_F(ArchiveStatisticsRouteTest, TheAveragesOfAWeekOfMinutesAreTheMeansOfItsRecords)
{
    constexpr int kDays = 7;
    const QString path = benchsupport::MinuteArchive(dir.path(), kDays);
    ASSERT_FALSE(path.isEmpty());
    Start(false);
    ASSERT_TRUE(app->OpenArchiveFile(path));
    QCoreApplication::processEvents();
    ASSERT_NE(Document(), nullptr);
    CArchivToolBar* bar = frame->DataControlBar();
    ASSERT_NE(bar, nullptr);
    // A week from 1.1 0:00: every record.
    const int week = bar->ZoomCombo()->findText(QStringLiteral("1 týden"));
    ASSERT_GE(week, 0);
    ASSERT_TRUE(Pick(bar->ZoomCombo(), week));
    ASSERT_EQ(bar->ZoomCombo()->currentText(), QStringLiteral("168hod "));

    analysers_vk::CVKArchivView* view = View();
    auto* tabs = view->Modes().RangeBar()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_TRUE(RunUntil([&] { return view->Stats()->ResultCount() > 0; }));
    QCoreApplication::processEvents();
    const std::vector<CVKStatResult>& results = view->Stats()->Results();
    ASSERT_EQ(results.size(), 1u);

    // The records' codes (the writer's): phase k's voltage 2280 + w, its
    // line voltage 3960 + w and its current 3000 + 10 w, w = (7 i + 13 k) mod
    // 50 for record i. The transformers (400 V : 100 V, 100 A) read a
    // voltage code as 0.4 V and a current code as 1/32 A.
    constexpr int kRecords = kDays * 1440;
    std::int64_t wobble[3] = {};
    for (int i = 0; i < kRecords; ++i)
        for (int k = 0; k < 3; ++k)
            wobble[k] += (i * 7 + k * 13) % 50;
    const auto mean = [&](int k, double base, double step, double factor) {
        return (base + step * double(wobble[k]) / kRecords) * factor;
    };
    // The record's line voltages come U31, U12, U23.
    const struct {
        const char* name;
        float shown;
        double hand;
    } averages[] = {
        {"U1N", results[0].voltages[0].average, mean(0, 2280, 1, 0.4)},
        {"U2N", results[0].voltages[1].average, mean(1, 2280, 1, 0.4)},
        {"U3N", results[0].voltages[2].average, mean(2, 2280, 1, 0.4)},
        {"U12", results[0].voltages[3].average, mean(1, 3960, 1, 0.4)},
        {"U23", results[0].voltages[4].average, mean(2, 3960, 1, 0.4)},
        {"U31", results[0].voltages[5].average, mean(0, 3960, 1, 0.4)},
        {"I1", results[0].currents[0].average, mean(0, 3000, 10, 1.0 / 32)},
        {"I2", results[0].currents[1].average, mean(1, 3000, 10, 1.0 / 32)},
        {"I3", results[0].currents[2].average, mean(2, 3000, 10, 1.0 / 32)},
    };
    CGridCtrl& grid = view->Stats()->Tabs().Quantities().Grid();
    ASSERT_EQ(grid.GetCellText(2, 0), QStringLiteral("Průměrný:"));
    for (std::size_t c = 0; c < std::size(averages); ++c) {
        const auto& a = averages[c];
        SCOPED_TRACE(a.name);
        EXPECT_NEAR(a.shown, a.hand, 0.002);
        // The voltages' tab shows them to a tenth of a volt.
        if (c < 6) {
            EXPECT_EQ(grid.GetCellText(0, int(c) + 1), QString::fromUtf8(a.name));
            EXPECT_EQ(grid.GetCellText(2, int(c) + 1), QString::number(a.hand, 'f', 1));
        }
    }
}

} // namespace
