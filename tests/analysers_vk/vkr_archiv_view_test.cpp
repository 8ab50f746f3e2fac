// The VKR archive window over an archive recorded by the VKR store: the
// graph, list and statistics under the range bar, the values of the current
// record with the connection's enabling, and its state kept in the archive.
#include "QuantitiesRoute.h"
#include "analysers_vk/ArchivViewFixture.h"
#include "analysers_vk/VKRGrafAktual.h"
#include "analysers_vk/VKRArchivView.h"
#include "analysers_vk/VKRHodnotyDlg.h"
#include "analysers_vk/VKRLineGrid.h"
#include "analysers_vk/VKRZobrazeneVelicinyDlg.h"
#include "analysers_vk/VKRPlochaDlg.h"
#include "archive_docs/ArchivDocHooks.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "archive/store/StoreTestSupport.h"
#include "archive/store/VKRArchivData.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ArchivValueLists.h"
#include "charts/StatPanel.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "charts/PdfCheck.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace analysers_vk;
using platform::CTime;

namespace {

// Fixture over the generic archive-view fixture, bound to the VKR store, document and view; every
// test starts from the archive that SetUp records, and tests that need more records call
// WriteBlocks again.
class VKRArchivViewTest
    : public archivviewtest::TArchivViewFixture<CVKRArchivData, CVKRArchivDoc, CVKRArchivView> {
protected:
    // Creates "vyvod.vkr" through the VKR archive template at the given start, then writes three
    // blocks so the view has records to show before any test runs.
    void SetUp() override
    {
        CreateArchive(AddVKRArchivTemplate, CTime(1233478800), QStringLiteral("vyvod"), QStringLiteral(".vkr"),
                      QStringLiteral("Vyvod")); // 2009-02-01 10:00 local
        WriteBlocks(3);
    }

    // Appends `blocks` blocks through the fixture's WriteBlock, which asks the lambda for the
    // values of each record index.
    void WriteBlocks(int blocks)
    {
        CVKRConfig config;
        // The Aron connection is stored with every block, which is why the first test expects the
        // values dialog to report Aron and to disable field 1027.
        config.SetConnection(CVKRConfig::Aron);
        for (int b = 0; b < blocks; ++b) {
            WriteBlock(config, [](int record) {
                CVKRAktData values;
                for (int k = 0; k < 3; ++k) {
                    // Voltages cycle with the record index so the records differ; record 7, for
                    // example, gives 230 + 7 % 5 = 232 V on every phase, while the currents stay
                    // at 10, 11 and 12 for phases 0, 1 and 2.
                    values.SetUPhase(k, 230.0f + float(record % 5));
                    values.SetI(k, 10.0f + float(k));
                    values.SetP(k, 2000.0f);
                }
                values.SetFrequency(5000);
                return values;
            });
        }
    }

    // At 900x700 the values dialog shows its tab strip, which the tab test asserts right after
    // opening.
    CVKRArchivView* OpenView()
    {
        return OpenArchive(QStringLiteral("VKRArchiv.Document"), QStringLiteral("vyvod.vkr"), QSize(900, 700));
    }
};

TEST_F(VKRArchivViewTest, ModesUnderTheRangeBarAndTheCurrentRecordsValues)
{
    CVKRArchivView* view = OpenView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Initialised());
    // A freshly opened view is in mode 0, with the panel both hidden and cleared from the pane
    // mask, so layout and mask agree.
    EXPECT_EQ(view->Mode(), 0);
    EXPECT_FALSE(view->Panel()->isVisibleTo(view));
    EXPECT_EQ(view->PaneMask() & CVKPaneLayout::kPanelBit, 0);
    CGraphRangeBar* bar = view->Modes().RangeBar();
    EXPECT_TRUE(bar->isVisibleTo(view));
    // The graph is laid out directly under the range bar, exactly kBarHeight below the bar's top.
    EXPECT_EQ(view->Graph()->geometry().top(), bar->geometry().top() + CVKArchivModes::kBarHeight);
    // The values of the current record, with the Aron connection's fields.
    EXPECT_FALSE(view->Values()->FieldText(1021).isEmpty());
    EXPECT_EQ(view->Values()->ConnectionType(), CVKRConfig::Aron);
    EXPECT_FALSE(view->Values()->Field(1027)->isEnabled());

    // The mode tabs live on the range bar's own QTabBar: index 1 switches to the list and index 2
    // to the statistics.
    auto* tab = bar->findChild<QTabBar*>();
    ASSERT_TRUE(tab);
    tab->setCurrentIndex(1);
    EXPECT_EQ(view->Mode(), 1);
    EXPECT_TRUE(view->List()->isVisibleTo(view));
    // The list holds one row per record the fixture wrote.
    EXPECT_EQ(view->List()->Model().rowCount(), m_records);
    tab->setCurrentIndex(2);
    EXPECT_TRUE(view->Stats()->isVisibleTo(view));
    EXPECT_GT(view->Stats()->ResultCount(), 0);
    // After this refill message the test expects both the range bar and the graph to be hidden.
    platform::SendMessageTo(view, platform::WM_ARCHIVE_REFILL, 7, 0);
    EXPECT_FALSE(bar->isVisibleTo(view));
    EXPECT_FALSE(view->Graph()->isVisibleTo(view));
}

TEST_F(VKRArchivViewTest, TheAlarmListShowsTheEventsOfTheWindowInEveryMode)
{
    AddEvents();
    WriteBlocks(1);
    auto* view = OpenView();
    ASSERT_TRUE(view);
    ExpectEventRowsInEveryMode(view);
}

TEST_F(VKRArchivViewTest, PanesAndStatisticsSettingsAreKeptInTheArchive)
{
    CVKRArchivView* view = OpenView();
    ASSERT_TRUE(view);
    // After reopening, the first two flags come back as the graph and values bits of the pane
    // mask.
    view->SetPanes(true, true, false, false);
    // The statistics settings are changed through the reference GetSettings returns; CloseView
    // must store them in the archive for the reopened view to read them back.
    view->Stats()->GetSettings().nominalVoltage = 100.0f;
    view->Stats()->GetSettings().window1 = 15;
    CloseView();

    CVKRArchivView* again = OpenView();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->PaneMask(), CVKPaneLayout::kGraphBit | CVKPaneLayout::kValuesBit);
    EXPECT_EQ(again->Stats()->GetSettings().nominalVoltage, 100.0f);
    EXPECT_EQ(again->Stats()->GetSettings().window1, 15);
    // The state record written back always has the fixed size kSize.
    EXPECT_EQ(again->StateRecord().Write().size(), CVKRArchivViewRecord::kSize);
}

TEST_F(VKRArchivViewTest, ValueBoxesAndLineSwatchesShowTheGraphsColours)
{
    CVKRArchivView* view = OpenView();
    ASSERT_TRUE(view);
    CVKRHodnotyDlg* values = view->Values();
    quantitiesroute::ClickValuesTab(values, values->Tab(), QStringLiteral("THD,..."));
    bool shown = false;
    // BoxColour reports in `shown` whether graph quantity 0 is displayed.
    quantitiesroute::BoxColour(*view->Graph(), 0, shown);
    ASSERT_TRUE(shown);
    quantitiesroute::ExpectValuesShowTheGraphsColours(values, *view->Graph(), "opened");

    // Ticking box 0 in the quantities dialog turns quantity 0 off, as the next check expects, and
    // ticking line box 2 changes the line set; the values dialog must then follow the new colours.
    ASSERT_TRUE(quantitiesroute::ChooseQuantities<CVKRZobrazeneVelicinyDlg>(*view, [](CVKRZobrazeneVelicinyDlg& d) {
        clickunder::Tick(d.Box(0));
        clickunder::Tick(d.Lines()->Box(2));
    }));
    quantitiesroute::BoxColour(*view->Graph(), 0, shown);
    ASSERT_FALSE(shown);
    quantitiesroute::ExpectValuesShowTheGraphsColours(values, *view->Graph(), "chosen again");
}

// A window large enough to show every group without a strip keeps the tab
// the user chose: stored in the archive with the window, through a session
// that never shows the strip, and shown again once the window is smaller.
TEST_F(VKRArchivViewTest, TheValuesTabChosenIsKeptThroughALayoutWithoutAStrip)
{
    // A size large enough that the values dialog shows every group and hides its tab strip.
    const QSize large(2400, 1800);
    CVKRArchivView* view = OpenView();
    ASSERT_TRUE(view);
    CVKRHodnotyDlg* values = view->Values();
    ASSERT_TRUE(values->Tab()->isVisibleTo(values));
    quantitiesroute::ClickValuesTab(values, values->Tab(), QStringLiteral("Výkony"));
    const int chosen = values->GetActiveTab();
    ASSERT_EQ(values->Tab()->tabText(chosen), QStringLiteral("Výkony"));
    // The view is resized through its parent frame, and the strip disappears at the large size.
    view->GetParentFrame()->resize(large);
    ASSERT_FALSE(values->Tab()->isVisibleTo(values));
    CloseView();

    // Reopened directly at the large size, the strip never shows, yet the stored tab is still the
    // active one.
    view = OpenArchive(QStringLiteral("VKRArchiv.Document"), QStringLiteral("vyvod.vkr"), large);
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->Values()->Tab()->isVisibleTo(view->Values()));
    EXPECT_EQ(view->Values()->GetActiveTab(), chosen);
    CloseView();

    // At the normal size the strip returns on the stored tab, and that tab's group (index 2) is
    // visible.
    view = OpenView();
    ASSERT_TRUE(view);
    values = view->Values();
    ASSERT_TRUE(values->Tab()->isVisibleTo(values));
    EXPECT_EQ(values->GetActiveTab(), chosen);
    EXPECT_EQ(values->Tab()->tabText(values->Tab()->currentIndex()), QStringLiteral("Výkony"));
    EXPECT_TRUE(values->Group(2)->isVisibleTo(values));
}

TEST_F(VKRArchivViewTest, PrintingAfterTheFileChangedIsRefused)
{
    // Skips the test when the PDF tools are not available.
    PDFCHECK_REQUIRE_TOOLS();
    CVKRArchivView* view = OpenView();
    ASSERT_TRUE(view);
    // Reads the archive into the view before the file grows.
    platform::SendMessageTo(view, platform::WM_ARCHIVE_REFILL, 1, 0);
    // The view's data is now older than the file.
    WriteBlocks(1); // the recorder went on meanwhile
    pdfcheck::PdfJobs jobs;
    ui::ScriptedMessageBoxes boxes;
    // The first print is refused: no printer chooser and exactly one error box with the shown text
    // and caption.
    platform::SendMessageTo(view, platform::WM_ARCHIVE_PRINT_GRAPH, 0, 0);
    EXPECT_EQ(jobs.chooserCalls, 0);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text,
              QStringLiteral("Zobrazené hodnoty nelze vytisknout, protože došlo k změně archivního souboru."));
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
    // Read again, the list now prints.
    platform::SendMessageTo(view, platform::WM_ARCHIVE_PRINT_GRAPH, 0, 0);
    // The second request reaches the chooser once and produces a PDF of at least one page.
    EXPECT_EQ(jobs.chooserCalls, 1);
    EXPECT_GE(pdfcheck::PageCount(jobs.Path()), 1);
}

} // namespace
