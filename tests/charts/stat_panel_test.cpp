// The statistics panel over a VK archive: computing into the tabs, freeing
// the results, the segment that moves the archive, the not-ready notice and
// printing.
#include "PdfCheck.h"
#include "ValueListFixture.h"

#include "archive/store/VKRArchivData.h"
#include "charts/StatPanel.h"

#include "platform/ui/WaitDlg.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTabBar>

namespace {

using namespace valuelist;

class StatPanelTest : public VKArchiveFixture {};

TEST_F(StatPanelTest, RefreshFillsTheTabsAndFreeingLeavesNothingToShow)
{
    WriteArchive(3);
    CVKStatPanel panel;
    panel.resize(900, 500);
    EXPECT_EQ(panel.Tabs().Segments().count(), 0);
    EXPECT_EQ(panel.GetSettings().nominalCurrent, 5.0f);
    EXPECT_EQ(panel.GetSettings().filled, 1);
    panel.SetArchivData(m_data.get(), m_data.get());
    QSignalSpy moved(&panel, &CStatPanel::graphChanged);
    panel.Refresh();
    ASSERT_GE(panel.ResultCount(), 1);
    EXPECT_EQ(panel.Tabs().Segments().count(), panel.ResultCount());
    EXPECT_EQ(panel.Tabs().Quantities().Result(), &panel.Results().front());
    // The first segment moves a VK archive to its start.
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(panel.Tabs().Quantities().Grid().GetCellText(2, 0), QStringLiteral("Průměrný:"));
    EXPECT_NE(panel.Tabs().Quantities().Grid().GetCellText(2, 1), QString());

    panel.Refresh(); // the first results go before the second run
    EXPECT_GE(panel.ResultCount(), 1);

    panel.FreeResults();
    EXPECT_EQ(panel.ResultCount(), 0);
    EXPECT_EQ(panel.Tabs().Quantities().Result(), nullptr);
    EXPECT_EQ(panel.Tabs().Quantities().Grid().GetCellText(2, 1), QString());
    EXPECT_FALSE(panel.PrintResults());
}

TEST_F(StatPanelTest, AReloadedFileSuppressesTheRunAndTheMove)
{
    WriteArchive(2);
    CVKStatPanel panel;
    panel.SetArchivData(m_data.get(), m_data.get());
    int reloaded = 1;
    panel.SetReloadCheck([&reloaded] { return reloaded; });
    panel.Refresh();
    EXPECT_EQ(panel.ResultCount(), 0);
    reloaded = 0;
    panel.Refresh();
    EXPECT_GE(panel.ResultCount(), 1);
}

TEST_F(StatPanelTest, WhileTheTimeIsBeingSetTheTabsHideBehindTheNotice)
{
    CVKStatPanel panel;
    panel.resize(400, 200);
    panel.show();
    panel.SetShowFlag(0);
    const QImage notice = panel.grab().toImage();
    EXPECT_FALSE(panel.Tabs().isVisible());
    bool text = false;
    for (int x = 0; x < notice.width(); ++x)
        text |= notice.pixelColor(x, notice.height() / 2) != panel.palette().color(QPalette::Window);
    EXPECT_TRUE(text);
    panel.SetShowFlag(1);
    panel.grab();
    EXPECT_TRUE(panel.Tabs().isVisible());
}

// Two blocks of a VKR analyser, the connection changing between them,
// opened over the whole file: its statistics have two segments.
class VKRStatPanelTest : public VKArchiveFixture {
protected:
    void SetUp() override
    {
        VKArchiveFixture::SetUp();
        CVKRArchivData writer;
        writer.SetTimeSource(m_clock.Source());
        m_clock.Set(CTime(1233478800));
        ASSERT_EQ(writer.Create(20 * 600, 10, 60, m_dir.filePath(QStringLiteral("linka")), QStringLiteral(".vkr"),
                                TRUE, TRUE, QStringLiteral("Linka")),
                  1);
        for (int block = 0; block < 2; ++block) {
            writer.AddConfigRecord(
                vktest::VKRConfig(100, 1, block == 0 ? CVKRConfig::Star : CVKRConfig::TwoPhases));
            for (int i = 0; i < 10; ++i) {
                m_clock.Advance(60);
                m_times.push_back(m_clock.Get());
                writer.AddMeasurementRecord(vktest::VKRValues(i));
            }
            m_clock.Advance(1);
            const int mode = writer.EndBlock(FALSE, TRUE, 60);
            ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
        }
        writer.Close();
        ASSERT_EQ(data.Open(m_dir.filePath(QStringLiteral("linka.vkr"))), 1);
        ASSERT_EQ(data.OpenAtEnd(), 1);
        CTime start;
        CTime end;
        data.GetFileRange(start, end);
        data.SetWindow(start, end);
        panel.SetArchivData(&data, &data);
    }
    void TearDown() override
    {
        panel.FreeResults();
        data.Close();
        VKArchiveFixture::TearDown();
    }

    TArchivDocData<CVKRArchivData> data;
    CVKRStatPanel panel;
};

TEST_F(VKRStatPanelTest, AVKRArchiveIsNotMovedByItsFirstSegment)
{
    QSignalSpy moved(&panel, &CStatPanel::graphChanged);
    panel.Refresh();
    // The connection change splits the window.
    ASSERT_GE(panel.ResultCount(), 2);
    EXPECT_EQ(moved.count(), 0);
    panel.Tabs().Segments().setCurrentIndex(1);
    EXPECT_EQ(moved.count(), 1);
}

// The user clicks a segment after the file changed: the document reads it
// again, and the archive still goes to the start of the segment clicked.
TEST_F(VKRStatPanelTest, ASegmentClickedAfterTheFileChangedStillMovesTheArchiveToItsStart)
{
    panel.resize(900, 500);
    panel.show();
    panel.Refresh();
    ASSERT_GE(panel.ResultCount(), 2);
    const CTime segmentStart = panel.Results()[1].tail.segmentStart;
    ASSERT_GT(segmentStart, data.GetCurrentRecordTime());
    int reloads = 0;
    panel.SetReloadCheck([&reloads] { return ++reloads == 1 ? 1 : 0; });
    QSignalSpy moved(&panel, &CStatPanel::graphChanged);
    QTabBar& segments = panel.Tabs().Segments();
    QTest::mouseClick(&segments, Qt::LeftButton, {}, segments.tabRect(1).center());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(moved.count(), 1);
    // The record the segment's start falls on: the last not later than it.
    CTime expected;
    for (const CTime& t : m_times)
        if (t <= segmentStart)
            expected = t;
    EXPECT_EQ(data.GetCurrentRecordTime(), expected);
}

TEST_F(StatPanelTest, PrintsUnderTheArchivesName)
{
    PDFCHECK_REQUIRE_TOOLS();
    WriteArchive(2);
    pdfcheck::PdfJobs jobs;
    CVKStatPanel panel;
    panel.SetArchivData(m_data.get(), m_data.get());
    panel.Refresh();
    ASSERT_TRUE(panel.PrintResults());
    const QStringList pages = pdfcheck::PageTexts(jobs.Path());
    ASSERT_GE(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Statistiky ") + m_data->GetArchiveFileName() + QStringLiteral(" od")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("U1N")));
}


// The computation cannot be broken off: Esc and closing the wait dialog
// leave it up, and the run goes to its end; the dialog goes when it is done.
TEST(StatisticsProgress, TheWaitDialogStaysUpToTheEnd)
{
    QWidget owner;
    int reports = 0;
    QPointer<ui::CWaitDlg> wait;
    charts::WithStatisticsProgress(&owner, [&](const charts::stats::ProgressFn& progress) {
        for (int p = 0; p <= 100; ++p) {
            progress(p);
            ++reports;
            if (p == 5 || p == 50) {
                wait = owner.findChild<ui::CWaitDlg*>();
                ASSERT_FALSE(wait.isNull());
                EXPECT_TRUE(wait->isVisible());
                if (p == 5)
                    QTest::keyClick(wait, Qt::Key_Escape);
                else
                    EXPECT_FALSE(wait->close());
                QApplication::processEvents();
                ASSERT_FALSE(wait.isNull()) << p;
                EXPECT_TRUE(wait->isVisible()) << p;
            }
            EXPECT_FALSE(progress.Cancelled()) << p;
        }
    });
    EXPECT_EQ(reports, 101);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wait.isNull() || !wait->isVisible());
}

} // namespace
