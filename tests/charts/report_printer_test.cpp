// The report printer on PDF files: geometry from the printer's resolution,
// page numbers with their prefixes, header and footer modes, tables that
// flow over pages, and refused or cancelled jobs.
#include "PdfCheck.h"

#include "platform/ui/MessageBox.h"
#include "support/FileWrites.h"
#include "support/ScriptedMessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>

#include <algorithm>
#include <optional>

namespace {

using charts::CReportPrinter;

TEST(ReportPrinterGeometry, NinePointLinesFromTheVerticalResolution)
{
    for (const int dpi : {72, 300, 600}) {
        pdfcheck::PdfJobs jobs(true, dpi);
        CReportPrinter printer(nullptr, 2, 3, false);
        ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QString(), QString()));
        // Integer division truncates the text height: 72 dpi gives 9, 300 dpi gives 2700 / 72 = 37
        // (not 37.5), and 600 dpi gives 75.
        const int h = dpi * 9 / 72;
        EXPECT_EQ(printer.TextHeight(), h) << dpi;
        // A line holds the printed text whatever its face: 1.1 text heights,
        // or the face's own line where that is more.
        const QFontMetrics text(printer.Painter().font(), printer.Painter().device());
        // The line must be at least 1.1 text heights. At 300 dpi that is int(40.7) = 40, whatever
        // the face.
        EXPECT_GE(printer.LineHeight(), int(1.1 * h)) << dpi;
        EXPECT_GE(printer.LineHeight(), text.height()) << dpi;
        // The upper bound lets the line exceed the larger of the two lower bounds by at most one
        // device unit, to allow for rounding the face's height.
        EXPECT_LE(printer.LineHeight(), std::max(int(1.1 * h), text.height() + 1)) << dpi;
        // The margin starts two text heights down the page: 74 at 300 dpi.
        EXPECT_EQ(printer.MarginRect().top(), 2 * h);
        // The body starts a further two heights below the margin: 148 at 300 dpi. That leaves the
        // band from 2h to 4h above it.
        EXPECT_EQ(printer.BodyRect().top(), 4 * h);
        // The body is indented by 1.3 text heights past the margin, truncated: at 300 dpi, 74 +
        // int(48.1) = 122.
        EXPECT_EQ(printer.BodyRect().left(), 2 * h + int(1.3 * h));
        // QRect::bottom is inclusive, so the +1 checks that the footer begins on the very next
        // row, with no gap and no overlap.
        EXPECT_EQ(printer.BodyRect().bottom() + 1, printer.FooterRect().top());
        // Right after BeginPrint the cursor already stands one line step below the body's top.
        EXPECT_EQ(printer.CurrentY(), printer.BodyRect().top() + printer.LineHeight() + printer.LineGap());
        ASSERT_GT(printer.AverageCharWidth(), 0);
        EXPECT_EQ(printer.AverageCharWidth(), text.averageCharWidth()) << dpi;
        // Unsigned integer division gives how many 12-character fields fit across the body width,
        // rounding down.
        EXPECT_EQ(printer.GetFieldsPerLine(12),
                  unsigned(printer.BodyRect().width()) / unsigned(printer.AverageCharWidth() * 12));
        // Each resolution's job is ended before its PdfJobs leaves scope at the end of the loop
        // body.
        printer.EndPrint();
    }
}

TEST(ReportPrinterPages, SectionsNumberTheirPagesWithTheirPrefixAndTheFooterEndsEachSection)
{
    PDFCHECK_REQUIRE_TOOLS();
    pdfcheck::PdfJobs jobs;
    {
        CReportPrinter printer(nullptr, 2, 3, false);
        ASSERT_TRUE(printer.BeginPrint(QStringLiteral("A - Hodnoty"), QStringLiteral("Zkouška tisku"), QString()));
        printer.PrintBox(QStringLiteral("Nadpis zprávy"));
        const int firstPage = printer.PageNumber();
        // Lines are printed until the printer breaks to a new page on its own. The loop stops
        // after the first line lands on page 2, so that page holds just one line.
        for (int i = 0; printer.PageNumber() == firstPage; ++i)
            printer.PrintText(QStringLiteral("řádek %1").arg(i));
        // The prefix "2-" starts a third page and restarts its count, giving "strana 2-1" instead
        // of "strana 3".
        printer.NewPage(QStringLiteral("%1-").arg(2));
        // The number text is checked before anything is printed on the new page.
        EXPECT_EQ(printer.PageNumberText(), QStringLiteral("strana 2-1"));
        printer.PrintText(QStringLiteral("druhá část"));
        printer.EndPrint();
        EXPECT_FALSE(printer.Failed());
    }
    // There are three pages: the filled one, the overflow page holding one line, and the one
    // opened by NewPage.
    ASSERT_EQ(pdfcheck::PageCount(jobs.Path()), 3);
    const QStringList pages = pdfcheck::PageTexts(jobs.Path());
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Zkouška tisku")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("strana 1")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Nadpis zprávy")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("řádek 0")));
    // The overflow page still counts without a prefix.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("strana 2")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("strana 2-1")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("druhá část")));
    // Footer mode 3: only the last page of each section.
    const QString maker = QStringLiteral("qorin01");
    // Page 0 ends in mid-section; page 1 ends the first section at NewPage, and page 2 ends the
    // job.
    EXPECT_FALSE(pages[0].contains(maker));
    EXPECT_TRUE(pages[1].contains(maker));
    EXPECT_TRUE(pages[2].contains(maker));
}

TEST(ReportPrinterPages, EveryPageCarriesTheFooterInModeTwoAndAnEmptyTitleLeavesThePageNumber)
{
    PDFCHECK_REQUIRE_TOOLS();
    pdfcheck::PdfJobs jobs;
    {
        CReportPrinter printer(nullptr, 2, 2, true);
        ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QString(), QString()));
        printer.PrintText(QString()); // an empty line moves on and draws nothing
        // An empty prefix also restarts the count, so the second page reads "strana 1" again
        // rather than "strana 2".
        printer.NewPage(QString());
        printer.EndPrint();
    }
    const QStringList pages = pdfcheck::PageTexts(jobs.Path());
    ASSERT_EQ(pages.size(), 2);
    for (const QString& page : pages) {
        // With an empty title the header still carries the page number.
        EXPECT_TRUE(page.contains(QStringLiteral("strana 1")));
        EXPECT_TRUE(page.contains(QStringLiteral("qorin01")));
    }
}

TEST(ReportPrinterPages, TheTitleEndsLeftOfThePageNumberAtEveryResolution)
{
    PDFCHECK_REQUIRE_TOOLS();
    for (const int dpi : {300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        pdfcheck::PdfJobs jobs(true, dpi);
        {
            CReportPrinter printer(nullptr, 2, 3, false);
            // A long title and the prefix "1-" make the widest header, with "strana 1-1" on the
            // right.
            ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QStringLiteral("Rozvodna sever - Hodnoty"),
                                           QStringLiteral("1-")));
            printer.PrintText(QStringLiteral("obsah"));
            printer.EndPrint();
        }
        // -1 marks a word not found; the ASSERT_GE checks below stop the test if either word is
        // missing.
        double titleRight = -1;
        double numberLeft = -1;
        double titleTop = 0;
        double numberTop = 0;
        // In this one-page job each of the two words is printed once, so the last match is the
        // only one.
        for (const pdfcheck::Word& w : pdfcheck::Words(jobs.Path())) {
            if (w.text == QLatin1String("Hodnoty")) {
                titleRight = w.xMax;
                titleTop = w.yMin;
            }
            if (w.text == QLatin1String("strana")) {
                numberLeft = w.xMin;
                numberTop = w.yMin;
            }
        }
        ASSERT_GE(titleRight, 0);
        ASSERT_GE(numberLeft, 0);
        // Tops within one point mean the title did not wrap onto a second header line.
        EXPECT_NEAR(titleTop, numberTop, 1.0); // one header line
        // A space of at least a few points between them.
        EXPECT_LT(titleRight + 3, numberLeft);
    }
}

TEST(ReportPrinterPages, TheFooterIsPrintedWholeWithinItsBandAtEveryResolution)
{
    PDFCHECK_REQUIRE_TOOLS();
    for (const int dpi : {300, 1200}) {
        SCOPED_TRACE(dpi);
        pdfcheck::PdfJobs jobs(true, dpi);
        {
            // Footer mode 2 puts the footer on this job's only page.
            CReportPrinter printer(nullptr, 2, 2, false);
            ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QStringLiteral("Graf"), QString()));
            printer.PrintText(QStringLiteral("obsah"));
            printer.EndPrint();
        }
        // The maker line: the words level with "qorin01".
        const std::vector<pdfcheck::Word> words = pdfcheck::Words(jobs.Path());
        const auto maker = std::find_if(words.begin(), words.end(),
                                        [](const pdfcheck::Word& w) { return w.text == QLatin1String("qorin01"); });
        ASSERT_NE(maker, words.end());
        // last starts at the maker itself, so it has a value even when nothing follows. next stays
        // null in that case and the ASSERT below stops.
        const pdfcheck::Word* last = &*maker;
        const pdfcheck::Word* next = nullptr;
        // Only words on the maker's line (tops within one point) that start right of the maker's
        // end are considered. last keeps the one reaching furthest right, next the one starting
        // nearest to the maker.
        for (const pdfcheck::Word& w : words) {
            if (std::abs(w.yMin - maker->yMin) > 1 || w.xMin <= maker->xMax)
                continue;
            if (w.xMax > last->xMax)
                last = &w;
            if (!next || w.xMin < next->xMin)
                next = &w;
        }
        ASSERT_NE(next, nullptr) << "the line ends at qorin01";
        // A4 in points; the body ends 2 + 1.3 lines of 9 points from the edge.
        EXPECT_LE(last->xMax, 595 - 3.3 * 9);
        // The tab stands for a few characters, not for half the line.
        EXPECT_LT(next->xMin - maker->xMax, 10 * 9);
        // The last word is drawn to its end, not cut at the band's edge.
        const QImage page = pdfcheck::PageImage(jobs.Path(), 1, 144);
        // A null image skips only the ink check for this resolution; the position checks above
        // still count.
        if (page.isNull())
            continue;
        int ink = 0;
        // Dark pixels are counted in a strip covering the last word's final 3 points, which is 6
        // pixels wide at 144 dpi.
        for (int y = int(last->yMin * 2); y <= int(last->yMax * 2); ++y)
            for (int x = int((last->xMax - 3) * 2); x <= int(last->xMax * 2); ++x)
                ink += qGray(page.pixel(x, y)) < 128;
        EXPECT_GT(ink, 0) << last->text.toStdString();
    }
}

TEST(ReportPrinterTables, RowsFlowOverPagesWithTheCaptionsRepeated)
{
    PDFCHECK_REQUIRE_TOOLS();
    pdfcheck::PdfJobs jobs;
    {
        CReportPrinter printer(nullptr, 2, 3, false);
        // The "1-" prefix given to BeginPrint numbers the pages 1-1, 1-2 and so on.
        ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QStringLiteral("Tabulka"), QStringLiteral("1-")));
        printer.BeginTable(1, {QStringLiteral("čas"), QStringLiteral("Napětí"), QStringLiteral("Proud")}, {2, 1, 1},
                           100);
        // Each form of BeginTable does nothing with the other form's kind.
        printer.BeginTable(1, {QStringLiteral("x")}, 2, 3, 100);
        // 150 rows are far more than one page holds; the test requires at least three pages.
        for (int i = 0; i < 150; ++i)
            printer.PrintTableRow({QStringLiteral("01.02.09 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                                   QString::number(230 + i % 7), QString::number(i)});
        printer.EndTable();
        printer.EndPrint();
    }
    const QStringList pages = pdfcheck::PageTexts(jobs.Path());
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pdfcheck::PageCount(jobs.Path()), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        // Exactly one "Napětí" per page shows the captions repeat once per page, not per row, and
        // not on top of the second BeginTable's caption.
        EXPECT_EQ(pages[i].count(QStringLiteral("Napětí")), 1) << i;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("strana 1-%1").arg(i + 1))) << i;
    }
    // Row 0's time and value are sought on the same text line of page 0.
    const QStringList lines = pages[0].split(QLatin1Char('\n'));
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const QString& l) { return l.contains(QStringLiteral("10:00:00")); });
    ASSERT_NE(first, lines.end());
    EXPECT_TRUE(first->contains(QStringLiteral("230")));
    // The last row, i = 149, reaches the last page.
    EXPECT_TRUE(pages.back().contains(QStringLiteral("149")));
}

TEST(ReportPrinterTables, GridTablesGuardTheirRowCountAndMarkARowCutAtThePageEnd)
{
    PDFCHECK_REQUIRE_TOOLS();
    pdfcheck::PdfJobs jobs;
    {
        CReportPrinter printer(nullptr, 2, 3, false);
        ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QString(), QString()));
        // One grid row takes a text line plus its gap.
        const int rowHeight = printer.LineHeight() + printer.LineGap();
        QStringList texts;
        for (int i = 0; i < 25; ++i)
            texts << QStringLiteral("t%1").arg(i);
        struct Case {
            int count;
            int cellsPerRow;
            int rows;
        };
        // 25 texts in 25 cells: one row; a single cell per row cannot hold a
        // value, so it is taken as two (one value per row).
        for (const Case& c : {Case{25, 25, 1}, Case{5, 1, 4}, Case{5, 0, 4}, Case{7, 3, 3}}) {
            const int before = printer.CurrentY();
            printer.BeginTable(2, texts.mid(0, c.count), c.cellsPerRow, 3, 100);
            // BeginTable by itself moves the cursor past the whole grid.
            EXPECT_EQ(printer.CurrentY() - before, c.rows * rowHeight) << c.count << " " << c.cellsPerRow;
            printer.EndTable();
            // Each case starts on a fresh page, so none of them meets a page end.
            printer.NewPage(QString());
        }
        // A record higher than a whole page is cut and marked, and the report
        // goes on.
        QStringList tall;
        // 400 texts in two-cell rows make a single record taller than a page.
        for (int i = 0; i < 400; ++i)
            tall << QStringLiteral("v%1").arg(i);
        printer.BeginTable(2, tall, 2, 3, 100);
        printer.EndTable();
        printer.PrintText(QStringLiteral("pokračuje"));
        printer.EndPrint();
    }
    const QStringList pages = pdfcheck::PageTexts(jobs.Path());
    // Four case pages are followed by the page holding the cut record and the page with the
    // following text.
    ASSERT_GE(pages.size(), 6);
    // The mark is on the page before the last, so the cut record ends its page and the report
    // resumes on a new one.
    EXPECT_TRUE(pages[pages.size() - 2].contains(QStringLiteral("(zkráceno)")));
    EXPECT_TRUE(pages.back().contains(QStringLiteral("pokračuje")));
}

// Whatever face prints them, lines, headings, label and value pairs and
// table rows keep their text apart and inside the page's margins: no line
// runs into the next.
TEST(ReportPrinterText, LinesHeadingsAndRowsKeepTheirTextApartWithAnyFace)
{
    PDFCHECK_REQUIRE_TOOLS();
    constexpr int kDpi = 1200;
    // The highest resolution is used, where device units are finest.
    pdfcheck::PdfJobs jobs(true, kDpi);
    QRect margin;
    {
        CReportPrinter printer(nullptr, 2, 3, false);
        ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QStringLiteral("Nastavení přístroje"), QString()));
        // The margin is kept here so it can be checked after the printer is gone.
        margin = printer.MarginRect();
        // "Ýgj" gives the heading a tall accent and descenders that must not reach the
        // neighbouring lines.
        printer.PrintBox(QStringLiteral("Obecné nastavení Ýgj"));
        printer.PrintText(QStringLiteral("Čas přístroje: 10.03.26 12:00:00 (UTC)"));
        for (int kind : {1, 2, 3}) {
            printer.PrintTextFitted(QStringLiteral("Doba blokování znovuzapnutí"), 0, kind);
            printer.PrintText(QStringLiteral("60 s"), 16, kind);
        }
        printer.PrintTextPair(QStringLiteral("   U1"));
        printer.PrintTextPair(QStringLiteral("   I1"), 1);
        printer.PrintText(QString());
        printer.BeginTable(1, {QStringLiteral("Čas"), QStringLiteral("U1 [V]"), QStringLiteral("THDU1,2 [%]")},
                           {2, 1, 1}, 100);
        for (int i = 0; i < 4; ++i)
            printer.PrintTableRow({QStringLiteral("10.03 10:0%1:00").arg(i), QStringLiteral("23%1.5").arg(i),
                                   QStringLiteral("1.%1").arg(i)});
        printer.EndTable();
        // 13 texts in rows of 7 cells.
        QStringList texts{QStringLiteral("Stupeň")};
        for (int i = 1; i <= 12; ++i)
            texts << QStringLiteral("C%1").arg(i);
        printer.BeginTable(2, texts, 7, 3, 100);
        printer.PrintTableRow(texts);
        printer.EndTable();
        printer.EndPrint();
    }
    const std::vector<pdfcheck::Word> words = pdfcheck::Words(jobs.Path());
    ASSERT_GT(words.size(), 40u);
    pdfcheck::ExpectNoOverlappingWords(words);
    // One device unit is 72 / 1200 = 0.06 points.
    const double points = 72.0 / kDpi;
    // The margin, in device units, is scaled to points and shifted by the job's paint origin so it
    // can be compared with word boxes read from the PDF.
    const QRectF inside(jobs.paintOrigin + QPointF(margin.left(), margin.top()) * points,
                        QSizeF(margin.width(), margin.height()) * points);
    for (const pdfcheck::Word& w : words)
        EXPECT_TRUE(inside.contains(QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax))))
            << w.text.toStdString() << " at " << w.xMin << ", " << w.yMin << " - " << w.xMax << ", " << w.yMax;
}

// The footer's logo: the program's name stands clear of the curve that runs
// out of the ring (it ends at x 140, drawn 3 pixels wide), whatever the face.
TEST(ReportPrinterText, TheLogosNameStandsClearOfItsCurve)
{
    // The checks below assume the logo's exact 227 by 77 size.
    const QImage logo = charts::ReportLogo().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(logo.size(), QSize(227, 77));
    // A column counts as inked when any of its pixels is darker than gray 128.
    const auto inked = [&logo](int x) {
        for (int y = 0; y < logo.height(); ++y)
            if (qGray(logo.pixel(x, y)) < 128)
                return true;
        return false;
    };
    // Column 140 is where the curve ends.
    EXPECT_TRUE(inked(140));
    for (int x = 143; x <= 145; ++x)
        EXPECT_FALSE(inked(x)) << x;
    int inkedRight = 0;
    for (int x = 146; x < logo.width(); ++x)
        inkedRight += inked(x) ? 1 : 0;
    EXPECT_GT(inkedRight, 30); // the name is there
    // The rightmost column is blank, so the name is not cut off at the image edge.
    EXPECT_FALSE(inked(logo.width() - 1));
}

TEST(ReportPrinterText, ATextPairWrappedBelowTheBodyGoesOnTheNextPage)
{
    PDFCHECK_REQUIRE_TOOLS();
    pdfcheck::PdfJobs jobs;
    {
        CReportPrinter printer(nullptr, 2, 3, false);
        ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QString(), QString()));
        // One text line plus its gap.
        const int step = printer.LineHeight() + printer.LineGap();
        // BodyRect().bottom() is inclusive, so + 1 lets a last line end exactly on the body's
        // edge; the loop stops when the page is full.
        while (printer.CurrentY() + step <= printer.BodyRect().bottom() + 1)
            printer.PrintText(QStringLiteral("výplň"));
        // 12 repeats make a 96-character run, meant to be too long for one line.
        const QString run = QStringLiteral("legenda ").repeated(12);
        printer.PrintTextPair(run);
        // The second pair does not fit below the first. It must start on page 2, at the body's
        // left edge, and stay within the body.
        const QRect wrapped = printer.PrintTextPair(QStringLiteral("KONECLEGENDY ") + run);
        EXPECT_EQ(printer.PageNumber(), 2);
        EXPECT_LE(wrapped.bottom(), printer.BodyRect().bottom());
        EXPECT_EQ(wrapped.left(), printer.BodyRect().left());
        printer.EndPrint();
    }
    const QStringList pages = pdfcheck::PageTexts(jobs.Path());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(pages[0].contains(QStringLiteral("KONECLEGENDY")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("KONECLEGENDY")));
}

TEST(ReportPrinterErrors, ARefusedJobIsReportedInCzechAndACancelledOneQuietlyPrintsNothing)
{
    {
        pdfcheck::PdfJobs jobs;
        // The folder does not exist, so the output cannot be opened.
        jobs.outputPath = QStringLiteral("/nonexistent-folder-of-the-test/job.pdf");
        // The message-box requests are collected so the test can count them and read their text.
        ui::ScriptedMessageBoxes boxes;
        CReportPrinter printer(nullptr, 2, 3, false);
        EXPECT_FALSE(printer.BeginPrint(QStringLiteral("job"), QString(), QString()));
        EXPECT_TRUE(printer.Failed());
        ASSERT_EQ(boxes.Requests().size(), 1u);
        // The refusal shows the shared print-failed text.
        EXPECT_EQ(boxes.Requests()[0].text, charts::PrintFailedText());
        // Nothing after the failure prints or reports again.
        printer.PrintText(QStringLiteral("x"));
        printer.NewPage(QStringLiteral("2-"));
        printer.EndPrint();
        EXPECT_EQ(boxes.Requests().size(), 1u);
    }
    {
        // Passing false makes the chooser decline. It is called once, no box is shown, and no file
        // is written.
        pdfcheck::PdfJobs jobs(false);
        ui::ScriptedMessageBoxes boxes;
        CReportPrinter printer(nullptr, 2, 3, false);
        EXPECT_FALSE(printer.BeginPrint(QStringLiteral("job"), QString(), QString()));
        // A cancel does not count as a failure.
        EXPECT_FALSE(printer.Failed());
        EXPECT_EQ(jobs.chooserCalls, 1);
        EXPECT_TRUE(boxes.Requests().empty());
        EXPECT_FALSE(QFile::exists(jobs.Path()));
    }
}

// A printout to a file on a disk that takes only part of it (a file size
// limit cuts it as a full disk does; the printer's engine tells no failed
// write): the user is told which file was not printed, and a file of that
// name printed earlier stays byte for byte. With room, the printout takes
// its place, and nothing else is left in the folder.
TEST(ReportPrinterErrors, APrintoutToAFileThatDidNotLandWholeKeepsTheEarlierFile)
{
    PDFCHECK_REQUIRE_TOOLS();
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "with room");
        pdfcheck::PdfJobs jobs;
        // The earlier file's exact bytes are compared after the cut job.
        const QByteArray earlier = "%PDF-1.4 earlier printout\n%%EOF\n";
        {
            QFile file(jobs.Path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        ui::ScriptedMessageBoxes boxes;
        {
            // The optional keeps the limit inside this scope, so it is lifted before the file is
            // read back below.
            std::optional<testsupport::FileSizeLimit> limit;
            if (cut) {
                limit.emplace(8192);
                // If the limit cannot be set, the test stops instead of passing without a cut.
                ASSERT_TRUE(limit->Valid());
            }
            CReportPrinter printer(nullptr, 2, 3, false);
            ASSERT_TRUE(printer.BeginPrint(QStringLiteral("job"), QStringLiteral("Hodnoty"), QString()));
            // 400 lines make a job of several pages; the cut case expects it to outgrow the limit.
            for (int line = 0; line < 400; ++line)
                printer.PrintText(QStringLiteral("Řádek %1 tisku hodnot přístroje Hala").arg(line));
            printer.EndPrint();
            // The failure is noticed without the engine telling of a failed write, and only in the
            // cut case.
            EXPECT_EQ(printer.Failed(), cut);
        }
        QFile file(jobs.Path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray printed = file.readAll();
        // In both cases job.pdf is the only file left in the folder, with no partial or side
        // files.
        EXPECT_EQ(QDir(QFileInfo(jobs.Path()).path()).entryList(QDir::Files), QStringList{QStringLiteral("job.pdf")});
        if (cut) {
            // The cut job leaves the earlier bytes untouched.
            EXPECT_EQ(printed, earlier);
            ASSERT_EQ(boxes.Requests().size(), 1u);
            const QString told = boxes.Requests()[0].text;
            // The message names the file by its native path.
            EXPECT_TRUE(told.contains(QDir::toNativeSeparators(jobs.Path()))) << told.toStdString();
            EXPECT_TRUE(told.endsWith(QString::fromUtf8("Dřívější soubor zůstal beze změny."))) << told.toStdString();
        } else {
            EXPECT_TRUE(boxes.Requests().empty());
            // More than one page shows the new printout replaced the earlier one-line file.
            EXPECT_GT(pdfcheck::PageCount(jobs.Path()), 1);
        }
    }
}

} // namespace
