// The meter-archive view over readings given in code: the table, the
// refresh clock, export and printing.
#include "PdfCheck.h"

#include "archive_docs/ArchivDocHooks.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "archive_docs/MeterArchivDoc.h"
#include "charts/BexorArchivView.h"
#include "charts/BexorDisplayDlg.h"
#include "charts/ExportDlg.h"
#include "platform/Settings.h"
#include "platform/ui/Artwork.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTabBar>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using platform::CTime;

// Meter view whose readings come from the public samples vector through the Samples override, so a
// test sets them directly with no archive document behind the view.
class FakeMeterView : public CMeterArchivView {
public:
    // Constructed with false, the same flag the tests pass to LoadDisplay when reading back what
    // SetDisplay stored for this view.
    FakeMeterView() : CMeterArchivView(false) {}
    std::vector<charts::CMeterSample> samples;

protected:
    std::vector<charts::CMeterSample> Samples() const override { return samples; }
};

// Builds count samples a quarter hour apart from 08:00, except that sample 2 is stamped 45 s late,
// so one reading falls off the quarter grid. Per sample, the first and third values of energy[3]
// grow by 1, and the other two stay at 10 and 0.
std::vector<charts::CMeterSample> Quarters(int count)
{
    std::vector<charts::CMeterSample> samples;
    for (int i = 0; i < count; ++i) {
        charts::CMeterSample s;
        // For example, i = 2 gives 900 × 2 + 45 = 1845 s, which is 08:30:45, and i = 3 gives 2700
        // s, which is 08:45:00.
        s.time = CTime(2024, 3, 12, 8, 0, 0) + CTimeSpan(900 * i + (i == 2 ? 45 : 0));
        s.energy[3] = {100.0 + i, 10.0, 20.0 + i, 0.0};
        samples.push_back(s);
    }
    return samples;
}

class MeterViewTest : public ::testing::Test {
protected:
    // Each test gets its own settings file in the temporary folder, so stored display choices
    // never carry over between tests or into the user's settings.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
    }
    void TearDown() override
    {
        // The dialog hook is global; clearing it keeps a lambda that captures this test's locals
        // from running in a later test.
        CArchivDocHooks::Instance().runDialog = nullptr;
        // An empty path takes the settings off the test file before the temporary folder is
        // removed.
        platform::Settings::SetFileForTesting(QString());
    }
    QTemporaryDir dir;
};

TEST_F(MeterViewTest, TheTableShowsIncrementsWithLateRowsGreyAndRefreshesEveryQuarterHour)
{
    FakeMeterView view;
    view.samples = Quarters(4);
    // The clock lives in a local that the lambda captures by reference, so each later assignment
    // to now moves the view's time without touching the view.
    CTime now(2024, 3, 12, 9, 5, 0);
    view.SetClock([&] { return now; });
    // Refresh points fall one minute after each quarter hour; at 09:05 the next one is 09:16.
    EXPECT_EQ(view.NextRefresh(), CTime(2024, 3, 12, 9, 16, 0));
    view.RebuildTable();
    // Defaults: increments of the totals of all five quantities.
    QTableWidget* list = view.TableWidget();
    // Increments are differences between neighbouring samples, so four samples give three rows.
    ASSERT_EQ(list->rowCount(), 3);
    ASSERT_EQ(list->columnCount(), 6);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Čas od - do"));
    // Row 0 spans the first two samples: the first value going from 100 to 101 shows as 1.000, and
    // the constant 10 shows as 0.000.
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("1.000"));
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("0.000"));
    EXPECT_EQ(list->item(0, 5)->text(), QStringLiteral("0.707"));
    EXPECT_EQ(list->item(1, 0)->background().color(), QColor(255, 255, 223));
    // Row 2 starts at the 08:30:45 sample, which is off the quarter grid, so its time cell is
    // drawn in a different colour from row 0's.
    EXPECT_NE(list->item(0, 0)->foreground().color(), list->item(2, 0)->foreground().color()); // 45 s late
    // With the default increments display the export button is off; the next test turns it on by
    // setting increments to 0.
    EXPECT_FALSE(view.Control(CMeterArchivView::IdExport)->isEnabled());
    // A view with no archive document behind it has no meter blocks to choose from, so the tab bar
    // stays hidden.
    EXPECT_TRUE(view.Control(CMeterArchivView::IdTabs)->isHidden());

    // Ticks refresh only past :16, :31, :46 and :01.
    const int before = view.Refreshes();
    // Each tuple is a minute, a second and the expected number of refreshes since before. A tick
    // refreshes only once the clock is strictly past the pending point: 09:16:00 does not refresh,
    // 09:16:05 does, and 09:20 leaves the count at 1.
    for (const auto& [minute, second, refreshes] : std::vector<std::tuple<int, int, int>>{
             {10, 0, 0}, {16, 0, 0}, {16, 5, 1}, {20, 0, 1}, {31, 1, 2}, {46, 1, 3}}) {
        now = CTime(2024, 3, 12, 9, minute, second);
        view.OnTimerTick();
        EXPECT_EQ(view.Refreshes() - before, refreshes) << minute << ":" << second;
    }
    // After the 09:46:01 refresh, the pending point moves to :01 of the next hour.
    EXPECT_EQ(view.NextRefresh(), CTime(2024, 3, 12, 10, 1, 0));
}

TEST_F(MeterViewTest, ReadingsExportAndPrint)
{
    FakeMeterView view;
    view.samples = Quarters(3);
    charts::CMeterDisplay display;
    // Zero selects absolute readings instead of increments. The printout below then names the mode
    // "absolutně" and shows 102.000, the third sample's raw first value.
    display.increments = 0;
    view.SetDisplay(display);
    // SetDisplay also stores the choice, read back here through the static loader with the same
    // flag as the view.
    EXPECT_EQ(CMeterArchivView::LoadDisplay(false).increments, 0); // kept in the registry
    ASSERT_TRUE(view.Control(CMeterArchivView::IdExport)->isEnabled());

    const QString path = dir.filePath(QStringLiteral("meter"));
    // The hook runs in place of the modal export dialog: it fills in the dialog and reports
    // Accepted, so the export goes ahead without user input.
    CArchivDocHooks::Instance().runDialog = [&](QDialog& dialog) {
        auto& exportDialog = static_cast<charts::CExportDlg&>(dialog);
        // The path is given without an extension; the written file is then looked for with .csv
        // added.
        exportDialog.SetPath(path);
        exportDialog.SetDecimalIndex(1);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(static_cast<QPushButton*>(view.Control(CMeterArchivView::IdExport)), Qt::LeftButton);
    QFile file(path + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // Either time format passes; the check only needs the late 08:30:45 reading to appear as a
    // quoted field.
    EXPECT_TRUE(csv.contains("\"08:30:45\",") || csv.contains("\"12.03. 08:30:45\",")) << csv.constData();

    // A folder that does not exist: the user is told and nothing is written.
    CArchivDocHooks::Instance().runDialog = [&](QDialog& dialog) {
        static_cast<charts::CExportDlg&>(dialog).SetPath(dir.filePath(QStringLiteral("none/m.csv")));
        return int(QDialog::Accepted);
    };
    {
        // ScriptedMessageBoxes collects each message box request, which the checks below read back
        // through Requests.
        ui::ScriptedMessageBoxes boxes;
        // Export returns false when the chosen file cannot be opened, here because the folder
        // "none" does not exist.
        EXPECT_FALSE(view.Export());
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Soubor se nepodařilo otevřít."));
    }

    // Everything from here on needs the PDF tools this macro checks for.
    PDFCHECK_REQUIRE_TOOLS();
    // PdfJobs supplies the path of the PDF that Print writes, read back below as page texts.
    pdfcheck::PdfJobs jobs;
    ASSERT_TRUE(view.Print());
    const QString text = pdfcheck::PageTexts(jobs.Path()).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("AaI (C) [kWh]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("102.000")));
    EXPECT_TRUE(text.contains(QStringLiteral("absolutně")));
    EXPECT_TRUE(text.contains(QStringLiteral("Odběrový tarif")));
    EXPECT_TRUE(text.contains(QStringLiteral("Účiník (PF) []")));
}

// The print button wears the printer every other print button wears, and
// none of the pictures the neighbouring buttons or a list view use.
TEST_F(MeterViewTest, ThePrintButtonShowsAPrinter)
{
    FakeMeterView view;
    auto* print = qobject_cast<QPushButton*>(view.Control(CMeterArchivView::IdPrint));
    ASSERT_NE(print, nullptr);
    // QIcon offers no equality comparison, so the pictures are compared as 16×16 images.
    const QImage shown = print->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(shown, ui::PrintIcon().pixmap(16, 16).toImage());
    for (const QStyle::StandardPixmap other :
         {QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogSaveButton, QStyle::SP_FileDialogContentsView})
        EXPECT_NE(shown, print->style()->standardIcon(other).pixmap(16, 16).toImage()) << int(other);
}

TEST_F(MeterViewTest, AWideTablePrintsInColumnPagesThatKeepTheTime)
{
    PDFCHECK_REQUIRE_TOOLS();
    FakeMeterView view;
    view.samples = Quarters(3);
    charts::CMeterDisplay display;
    display.increments = 0;
    // Four of the seven sub-columns are on for each quantity: five quantities times four, plus the
    // time column, gives 21 columns, too wide for one page.
    display.subColumns = {1, 1, 1, 1, 0, 0, 0};
    view.SetDisplay(display);
    ASSERT_EQ(view.Table().ColumnCount(), 1 + 5 * 4);
    pdfcheck::PdfJobs jobs;
    ASSERT_TRUE(view.Print());
    const QStringList pages = pdfcheck::PageTexts(jobs.Path());
    int headed = 0;
    // Only pages that carry the table heading count as column pages; the rest are skipped.
    for (const QString& page : pages) {
        if (!page.contains(QStringLiteral("Hodnoty elektroměru")))
            continue;
        ++headed;
        // Every column page shows the times of its rows.
        EXPECT_TRUE(page.contains(QStringLiteral("08:30:45"))) << page.toStdString();
        // There are 20 value columns in all, so fewer than 20 unit captions on one page shows the
        // columns were split across pages.
        EXPECT_LT(page.count(QStringLiteral("[kWh]")) + page.count(QStringLiteral("[kvarh]")), 20);
    }
    // More than one headed page confirms that the split happened.
    EXPECT_GT(headed, 1);
    const QString all = pages.join(QString());
    // Each value caption appears exactly once over all pages, so no column is dropped or printed
    // twice. Column 0, the time, is left out because every page repeats it.
    for (int c = 1; c < view.Table().ColumnCount(); ++c)
        EXPECT_EQ(all.count(view.Table().Caption(c)), 1) << view.Table().Caption(c).toStdString();
}

TEST_F(MeterViewTest, TheSettingsDialogChangesTheColumnsAndTheRegistry)
{
    FakeMeterView view;
    view.samples = Quarters(4);
    view.RebuildTable();
    // Runs in place of the modal settings dialog: it deselects quantities 1 and 2, adds sub-column
    // 0, picks value mode 0 and interval 1, then accepts.
    CArchivDocHooks::Instance().runDialog = [](QDialog& dialog) {
        auto& d = static_cast<CBexorDisplayDlg&>(dialog);
        EXPECT_EQ(d.SubColumns()->count(), 4); // no phases for VK
        d.Quantities()->item(1)->setSelected(false);
        d.Quantities()->item(2)->setSelected(false);
        d.SubColumns()->item(0)->setSelected(true);
        d.ValueMode()->setCurrentIndex(0);
        d.Interval()->setCurrentIndex(1);
        return int(QDialog::Accepted);
    };
    // Clicking the settings button runs the dialog through the hook and rebuilds the table from
    // the result.
    QTest::mouseClick(static_cast<QPushButton*>(view.Control(CMeterArchivView::IdSettings)), Qt::LeftButton);
    // AaI, ArC, PF of T1 and C, readings a hour apart.
    EXPECT_EQ(view.Table().ColumnCount(), 1 + 3 * 2);
    EXPECT_EQ(view.TableWidget()->rowCount(), 2);
    EXPECT_EQ(view.TableWidget()->horizontalHeaderItem(3)->text(), QStringLiteral("ArC (T1) [kvarh]"));
    // The stored display mirrors the dialog: interval 1, value mode 0 saved as increments 0, and
    // quantities 1 and 2 off.
    const charts::CMeterDisplay stored = CMeterArchivView::LoadDisplay(false);
    EXPECT_EQ(stored.interval, 1);
    EXPECT_EQ(stored.increments, 0);
    EXPECT_EQ(stored.quantities, (std::array<int, 5>{1, 0, 0, 1, 1}));
    // The same dialog also writes isArL as 0 in the Bexor section; the default of -1 tells a
    // missing entry apart from a stored 0.
    EXPECT_EQ(platform::Settings().GetProfileInt(platform::SettingsSection("Bexor"), QStringLiteral("isArL"), -1), 0);
}

// Meter archives written through the archive store: each meter block of the
// "bexor" stream is one tab of the view.
class MeterTabsTest : public MeterViewTest {
protected:
    void SetUp() override
    {
        MeterViewTest::SetUp();
        // Registers both meter document templates with the test's own manager; the docManager hook
        // makes the archive code find that manager.
        AddBexorTemplate(manager, 190);
        AddVKTBexorTemplate(manager, 304);
        CArchivDocHooks::Instance().docManager = [this] { return &manager; };
        charts::CMeterDisplay readings;
        readings.increments = 0;
        // Absolute readings are stored for both flag values, so the tab tests compare raw meter
        // values rather than increments.
        CMeterArchivView::SaveDisplay(false, readings);
        CMeterArchivView::SaveDisplay(true, readings);
    }
    void TearDown() override
    {
        // document is a QPointer, so it is null once the document has gone; otherwise closing it
        // here takes its window down.
        if (document)
            document->OnCloseDocument();
        // Runs pending deleteLater calls, so the closed window and view are destroyed before the
        // hooks are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Assigning a fresh default object clears every hook, including the docManager set in
        // SetUp.
        CArchivDocHooks::Instance() = CArchivDocHooks();
        MeterViewTest::TearDown();
    }
    // Opens the meter document over `archive` as the archive window does.
    CMeterArchivView* Open(const QString& typeName, CArchivData& archive)
    {
        // Null when the document cannot be opened; the failure test relies on this.
        document = archive::OpenMeterDocument(typeName, archive);
        auto* view = document ? qobject_cast<CMeterArchivView*>(document->FirstView()) : nullptr;
        if (view) {
            // Measures the frame that holds the view, or the view itself when it has no frame.
            QWidget* frame = view->GetParentFrame() ? static_cast<QWidget*>(view->GetParentFrame()) : view;
            // Before the test gives it a size of its own: a new meter window
            // is never the bare title bar of an unsized frame.
            EXPECT_GE(frame->width(), 400);
            EXPECT_GE(frame->height(), 200);
            // At its first size every column of the filled table is whole,
            // with no scroll bar across.
            QCoreApplication::processEvents();
            const QTableWidget* table = view->TableWidget();
            EXPECT_GT(table->columnCount(), 1);
            EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
            for (int c = 0; c < table->columnCount(); ++c)
                EXPECT_LE(table->columnViewportPosition(c) + table->columnWidth(c), table->viewport()->width())
                    << table->horizontalHeaderItem(c)->text().toStdString();
            // Showing the frame is what lets isVisible report true for the tab bar in the tests.
            frame->resize(800, 400);
            frame->show();
        }
        return view;
    }
    static void ClickTab(QTabBar* tabs, int index)
    {
        // Clicks the centre of the tab's rectangle, as a user would, instead of setting the
        // current index.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    static QStringList Column(const CMeterArchivView& view, int column)
    {
        QStringList cells;
        for (int r = 0; r < view.TableWidget()->rowCount(); ++r)
            cells << view.TableWidget()->item(r, column)->text();
        return cells;
    }

    ui::CDocManager manager;
    // A QPointer, so TearDown can tell whether the document still exists.
    QPointer<ui::CDocument> document;
};

TEST_F(MeterTabsTest, EveryVKMeterHasItsTabWithItsOwnReadings)
{
    CVKArchivData archive;
    ASSERT_EQ(archive.Create(3600, 10, 60, dir.filePath(QStringLiteral("hala")), QStringLiteral(".vk"), TRUE, TRUE,
                             QStringLiteral("Hala")),
              1);
    // Three meters, each with its multiplier and its AaI counters of tariff 1
    // at quarter hours.
    const std::vector<std::tuple<CTime, float, std::vector<DWORD>>> meters = {
        {CTime(2024, 3, 12, 8, 0, 0), 2.0f, {1000, 1500, 2000}},
        {CTime(2024, 3, 13, 8, 0, 0), 1.0f, {5000, 5100}},
        {CTime(2024, 3, 14, 8, 0, 0), 10.0f, {100, 300, 350, 400}}};
    {
        // Scoped, so the stream and index are released before Open reads the archive.
        std::unique_ptr<CArchivStream> stream;
        CBexorIndex index;
        ASSERT_EQ(archive.OpenOrCreateBexorStream(stream, index), 1);
        for (const auto& [start, multiplier, readings] : meters) {
            CBexorBlock block;
            block.SetMultiplier(multiplier);
            for (std::size_t i = 0; i < readings.size(); ++i) {
                // Only tariff 1's AaI counter is set; all other counters stay zero.
                DWORD counters[CVKEData::kCounters] = {};
                counters[CVKEData::CounterIndex(0, 0)] = readings[i];
                const CTime at(start.GetTime() + 900u * unsigned(i));
                // Each meter's first reading opens a new block carrying the multiplier; its later
                // readings are appended to that block.
                ASSERT_TRUE(i == 0 ? index.AppendBlock(*stream, at, block, CBexorEntry(at, counters))
                                   : index.AppendEntry(*stream, at, counters));
            }
        }
    }
    CMeterArchivView* view = Open(QStringLiteral("Bexor Archiv"), archive);
    ASSERT_NE(view, nullptr);
    auto* doc = qobject_cast<CBexorArchivDoc*>(document.data());
    ASSERT_NE(doc, nullptr);
    QTabBar* tabs = view->Tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_TRUE(tabs->isVisible());
    // Tabs are labelled with each block's first reading time.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("12.03.24 08:00:00"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("14.03.24 08:00:00"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(view->TableWidget()->horizontalHeaderItem(1)->text(), QStringLiteral("AaI (C) [kWh]"));
    // In these cases the shown value is counter × multiplier / 1000: 1000 × 2 gives 2.000 and 2000
    // × 2 gives 4.000.
    EXPECT_EQ(Column(*view, 1), (QStringList{"2.000", "3.000", "4.000"}));

    // Visits tabs 2, 1 and 0, so every click changes the block. On meter 2, 100 × 10 gives 1.000
    // and 350 × 10 gives 3.500.
    const std::vector<std::pair<int, QStringList>> choices = {
        {2, {"1.000", "3.000", "3.500", "4.000"}}, {1, {"5.000", "5.100"}}, {0, {"2.000", "3.000", "4.000"}}};
    for (const auto& [tab, values] : choices) {
        ClickTab(tabs, tab);
        EXPECT_EQ(doc->GetCurrentBlockIndex(), tab);
        EXPECT_EQ(tabs->currentIndex(), tab);
        EXPECT_EQ(Column(*view, 1), values) << "tab " << tab;
        // The first row's time is the chosen meter's start, in the view's time-then-date format.
        EXPECT_EQ(view->TableWidget()->item(0, 0)->text(),
                  std::get<0>(meters[std::size_t(tab)]).Format(QStringLiteral("%H:%M:%S %d.%m.%y")));
    }

    // The settings and the printout name the chosen meter's reset.
    ClickTab(tabs, 1);
    QString reset;
    CArchivDocHooks::Instance().runDialog = [&](QDialog& dialog) {
        // The settings dialog's reset time is the line edit named "1315". Its text is captured and
        // the dialog rejected, so nothing changes.
        reset = dialog.findChild<QLineEdit*>(QStringLiteral("1315"))->text();
        return int(QDialog::Rejected);
    };
    view->EditSettings();
    EXPECT_EQ(reset, QStringLiteral("13.03.24 08:00:00"));
    if (pdfcheck::HaveTools()) {
        pdfcheck::PdfJobs jobs;
        ASSERT_TRUE(view->Print());
        const QString text = pdfcheck::PageTexts(jobs.Path()).join(QString());
        EXPECT_TRUE(text.contains(QStringLiteral("Čas nulování: 13.03.24 08:00:00"))) << text.toStdString();
        // 5.100 belongs to meter 1 only, and 4.000 to meters 0 and 2, so the printout holds just
        // the chosen block.
        EXPECT_TRUE(text.contains(QStringLiteral("5.100")));
        EXPECT_FALSE(text.contains(QStringLiteral("4.000")));
        // The job and both headings name the chosen meter; the page header
        // the archive, by its name, not its path.
        EXPECT_TRUE(text.contains(QStringLiteral("Hodnoty elektroměru 13.03.24 08:00:00"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Nastavení elektroměru 13.03.24 08:00:00"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("hala")));
        EXPECT_FALSE(text.contains(dir.path()));
        // pdfinfo prints the document metadata, where the job title names the chosen meter.
        EXPECT_TRUE(pdfcheck::Run(QStringLiteral("pdfinfo"), {jobs.Path()})
                        .contains(QStringLiteral("13.03.24 08:00:00 - Elektroměr")));
        // The page carries no frame: no dark line runs down most of it.
        const QImage page = pdfcheck::PageImage(jobs.Path());
        ASSERT_FALSE(page.isNull());
        // Finds the longest vertical run of dark pixels (grey below 128) in any pixel column of
        // the rendered page.
        int longest = 0;
        for (int x = 0; x < page.width(); ++x) {
            int run = 0;
            for (int y = 0; y < page.height(); ++y) {
                // run restarts at 0 on every light pixel, so only unbroken dark stretches count.
                run = qGray(page.pixel(x, y)) < 128 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        // A frame line would run down most of the page height; any run shorter than half the
        // height passes.
        EXPECT_LT(longest, page.height() / 2);
    }

    // The export names the archive the same way.
    const QString csvPath = dir.filePath(QStringLiteral("meter"));
    CArchivDocHooks::Instance().runDialog = [&](QDialog& dialog) {
        static_cast<charts::CExportDlg&>(dialog).SetPath(csvPath);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(view->Export());
    QFile csv(csvPath + QStringLiteral(".csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray first = csv.readLine();
    // The first line's second field is the archive's name, "hala", not its file path.
    EXPECT_TRUE(first.startsWith("\"p\xF8\xEDstroj:\",\"hala\",")) << first.constData();

    // The download adds a fourth meter: the refresh gives it its tab and
    // keeps the chosen one.
    {
        std::unique_ptr<CArchivStream> stream;
        CBexorIndex index;
        ASSERT_EQ(archive.OpenOrCreateBexorStream(stream, index), 1);
        CBexorBlock block;
        DWORD counters[CVKEData::kCounters] = {};
        const CTime at(2024, 3, 15, 8, 0, 0);
        // A new block with all counters zero, as if a download had added it after the view opened.
        ASSERT_TRUE(index.AppendBlock(*stream, at, block, CBexorEntry(at, counters)));
    }
    CTime now(2024, 3, 15, 8, 5, 0);
    view->SetClock([&] { return now; });
    // 08:16:01 is past the 08:16 refresh point computed at 08:05, so this tick refreshes and finds
    // the new block.
    now = CTime(2024, 3, 15, 8, 16, 1);
    view->OnTimerTick();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("15.03.24 08:00:00"));
    // After the refresh, the chosen meter stays on tab 1 with its own values.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Column(*view, 1), (QStringList{"5.000", "5.100"}));
}

// An archive without a meter has no reset time to show.
TEST_F(MeterTabsTest, WithoutAMeterTheSettingsShowNoResetTime)
{
    CVKArchivData archive;
    ASSERT_EQ(archive.Create(3600, 10, 60, dir.filePath(QStringLiteral("prazdny")), QStringLiteral(".vk"), TRUE,
                             TRUE, QStringLiteral("Prázdný")),
              1);
    {
        std::unique_ptr<CArchivStream> stream;
        CBexorIndex index;
        // The stream is created but holds no block, so the archive has no meter.
        ASSERT_EQ(archive.OpenOrCreateBexorStream(stream, index), 1);
    }
    CMeterArchivView* view = Open(QStringLiteral("Bexor Archiv"), archive);
    ASSERT_NE(view, nullptr);
    // Preset to a non-empty text, so the check below proves the dialog left the field empty.
    QString reset = QStringLiteral("unset");
    CArchivDocHooks::Instance().runDialog = [&](QDialog& dialog) {
        reset = dialog.findChild<QLineEdit*>(QStringLiteral("1315"))->text();
        return int(QDialog::Rejected);
    };
    view->EditSettings();
    EXPECT_EQ(reset, QString());
}

// The meter of an archive whose file cannot be opened (here: the archive has
// none) is refused with the store's reason, as an error with no icon, and no
// meter window stays behind.
TEST_F(MeterTabsTest, AMeterThatCannotBeOpenedIsReportedAndNoWindowStays)
{
    // Neither archive is created, so opening its meter file fails.
    CVKArchivData vk;
    CVKTArchivData vkt;
    const std::pair<QString, CArchivData*> sources[] = {{QStringLiteral("Bexor Archiv"), &vk},
                                                        {QStringLiteral("VKTBexor Archiv"), &vkt}};
    for (const auto& [typeName, source] : sources) {
        SCOPED_TRACE(typeName.toStdString());
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(archive::OpenMeterDocument(typeName, *source), nullptr);
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Soubor je pravděpodobně poškozen."));
        EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
        EXPECT_EQ(boxes.Requests()[0].icon, ui::MsgIcon::None);
        // No template keeps a document left over from the failed attempt.
        for (const auto& docTemplate : manager.Templates())
            EXPECT_TRUE(docTemplate->Documents().empty());
    }
}

TEST_F(MeterTabsTest, VKTMetersGetTabsOnlyWhenThereAreTwo)
{
    CVKTArchivData archive;
    ASSERT_EQ(archive.Create(3600, 10, 60, dir.filePath(QStringLiteral("rozvodna")), CVKTArchivData::Extension(),
                             TRUE, TRUE, QStringLiteral("Rozvodna")),
              1);
    // Appends one meter: the first reading opens a block with the multiplier and start time, and
    // each further reading, 15 minutes later, is added to it.
    const auto append = [&](CTime start, float multiplier, std::vector<double> totals) {
        std::unique_ptr<CArchivStream> stream;
        CVKTBexorIndex index;
        ASSERT_EQ(archive.OpenOrCreateBexorStream(stream, index), 1);
        for (std::size_t i = 0; i < totals.size(); ++i) {
            CVKTEData e;
            e.SetRegister(0, 0, totals[i]); // tariff 1 alone: the total column shows it
            e.SetTime(CTime(start.GetTime() + 900u * unsigned(i)));
            ASSERT_TRUE(i == 0 ? index.AppendBlock(*stream, CVKTETarif(), multiplier, 0, start, &e)
                               : index.AppendEntry(*stream, e));
        }
    };
    append(CTime(2024, 3, 12, 8, 0, 0), 1.0f, {10.5, 11.25});
    CMeterArchivView* view = Open(QStringLiteral("VKTBexor Archiv"), archive);
    ASSERT_NE(view, nullptr);
    // A single meter still has one tab, but the bar stays hidden.
    EXPECT_EQ(view->Tabs()->count(), 1);
    EXPECT_FALSE(view->Tabs()->isVisible());
    // With multiplier 1 and four decimals, 10.5 shows as 10.5000.
    EXPECT_EQ(Column(*view, 1), (QStringList{"10.5000", "11.2500"}));
    // Closes the first window and runs pending deletes before reopening, so the second Open builds
    // a fresh view over the grown archive.
    document->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    append(CTime(2024, 3, 20, 0, 0, 0), 40.0f, {2.0, 2.5, 3.0});
    view = Open(QStringLiteral("VKTBexor Archiv"), archive);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Tabs()->count(), 2);
    EXPECT_TRUE(view->Tabs()->isVisible());
    EXPECT_EQ(view->Tabs()->tabText(1), QStringLiteral("20.03.24 00:00:00"));
    ClickTab(view->Tabs(), 1);
    // With multiplier 40, the registers 2.0, 2.5 and 3.0 show as 80, 100 and 120.
    EXPECT_EQ(Column(*view, 1), (QStringList{"80.0000", "100.0000", "120.0000"}));
    ClickTab(view->Tabs(), 0);
    EXPECT_EQ(Column(*view, 1), (QStringList{"10.5000", "11.2500"}));
}

} // namespace
