// The value-list export written from a real VK archive in a temporary folder:
// the file's bytes exactly, both decimal choices, the closing lines, failures.
#include "charts_data/ArchiveCsvExport.h"

#include "platform/Cp1250.h"
#include "support/DamagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace {

using platform::CTime;

// Settings record written at the start of every block; the expected files list the measurements
// scaled under it, raw U 2300 as 230.0 V and raw I 3200 as 1.000 A.
CVKConfig Config()
{
    CVKConfig c;
    c.SetVtPrimary(100);
    c.SetVoltageWord(100);
    c.SetCtRatioDword(1);
    c.SetConnection(CVKConfig::Star);
    return c;
}

CVKAktData Values(int step)
{
    CVKAktData v;
    for (int k = 0; k < 3; ++k) {
        v.SetU(k, WORD(2300 + 5 * step + k));
        v.SetI(k, std::int16_t(3200 * (k + 1) + step));
        v.SetPF(k, std::int8_t(90 + k));
        v.SetCos(k, std::int8_t(95));
    }
    v.SetFrequencyCode(BYTE(128));
    return v;
}

// Fixture holding the archive hala.vk in a temporary folder. It is written through m_writer under
// a clock the test sets by hand, so every time stamp in the expected files is fixed.
class CsvExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable temporary folder there is nowhere for the archive or the exports, so
        // the test stops here.
        ASSERT_TRUE(m_dir.isValid());
        m_start = CTime(2024, 3, 10, 10, 0, 0);
        Use(m_writer);
        // The writer's clock starts at 10:00:00, the start of every window the tests open.
        SetTime(m_start);
        // Create returns 1 on success. The name is given without its ending and ".vk" is passed
        // apart; this is the hala.vk that the readers open later.
        ASSERT_EQ(m_writer.Create(20 * 600, 10, 60, m_dir.filePath(QStringLiteral("hala")), QStringLiteral(".vk"),
                                  TRUE, TRUE, QStringLiteral("Linka")),
                  1);
    }
    // Closes the writer after each test. Some tests close it earlier themselves so that they can
    // read the finished file.
    void TearDown() override { m_writer.Close(); }

    // Gives an archive object the fixture's clock. The lambda holds its own copy of the shared
    // pointer, so it reads the same counter as the fixture and stays valid for as long as the
    // archive keeps it.
    void Use(CArchivData& data)
    {
        auto now = m_now;
        data.SetTimeSource([now] { return CTime(now->load()); });
    }
    // Every archive passed to Use sees the new time the next time it reads the clock, since they
    // all share the one counter.
    void SetTime(CTime t) { m_now->store(t.GetTime()); }

    // One block of settings and `count` measurements a minute apart; a
    // measurement of step `gap` has no phase-1 voltage.
    void WriteBlock(int count, int gap = -1)
    {
        m_writer.AddConfigRecord(Config());
        for (int i = 0; i < count; ++i) {
            // The clock moves 60 s before each record. The first measurement of a block written
            // from 10:00:00 is therefore stamped 10:01:00, and its Čas2 column reads 60.
            SetTime(CTime(m_now->load() + 60));
            CVKAktData v = Values(i);
            if (i == gap)
                v.SetU(0, 0xFFFF);
            m_writer.AddMeasurementRecord(v);
        }
        // One more second passes before the block ends, so each later block's stamps shift by a
        // second per block. In the damaged-block test this gives 10:05:02 and 10:06:02 for the
        // third block.
        SetTime(CTime(m_now->load() + 1));
        // EndBlock's result goes straight into Flush. Flush must return 1 or the test stops.
        const int mode = m_writer.EndBlock(FALSE, TRUE, 60);
        ASSERT_EQ(m_writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
    }

    // The bound archive of a value list: the file, its whole first hour.
    void OpenBound(CVKArchivData& bound)
    {
        // The reader gets the same clock as the writer.
        Use(bound);
        ASSERT_EQ(bound.Open(m_dir.filePath(QStringLiteral("hala.vk"))), 1);
        ASSERT_EQ(bound.ReadHeader(), 1);
        // Loads block 0 from 10:00:00 for 3600 s. The exported files name this span as "od:
        // 10.03.24 10:00:00" and "do: 10.03.24 11:00:00".
        ASSERT_EQ(bound.Window().Load(bound, {0}, m_start, 3600), 1);
    }

    // Chooses columns by index: each listed index sets its flag to 1. Indices 0, 3 and 6 give the
    // U1 [V], I1 [A] and PF1 [] columns of the first test.
    static charts::VKCsvColumns Columns(std::initializer_list<int> checked)
    {
        charts::VKCsvColumns c;
        for (int k : checked)
            c.flags[std::size_t(k)] = 1;
        return c;
    }

    // Binds a fresh reader and prepares an export of exactly the window it loaded. The proposed
    // path is taken between Prepare and Write when asked for. The output name "out" has no ending,
    // so the file read back is out.csv.
    QByteArray Export(const charts::VKCsvColumns& columns, int decimal, QString* defaultPath = nullptr)
    {
        CVKArchivData bound;
        OpenBound(bound);
        charts::CVKCsvExport job;
        job.Prepare(bound, charts::CsvWindow::Of(bound.Window()));
        if (defaultPath)
            *defaultPath = job.DefaultPath();
        const QString path = m_dir.filePath(QStringLiteral("out"));
        QString error;
        // ASSERT cannot stop a function that returns a value. A failed write is therefore reported
        // with its error text, and the test goes on to compare whatever was read.
        EXPECT_EQ(job.Write(path, decimal, columns, error), 1) << error.toStdString();
        QFile file(path + QStringLiteral(".csv"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir m_dir;
    // The clock, shared with each time-source lambda that Use installs. It counts seconds as
    // CTime::GetTime gives them.
    std::shared_ptr<std::atomic<std::uint32_t>> m_now = std::make_shared<std::atomic<std::uint32_t>>(0);
    CTime m_start;
    // The writer of hala.vk, open from SetUp until TearDown or an earlier Close.
    CVKArchivData m_writer;
};

// The file as a spreadsheet reads it: Czech labels in code page 1250, CR LF,
// every field quoted and followed by the separator.
QByteArray Cp1250Lines(const QString& text)
{
    // Only "\n" becomes "\r\n", so the expected text is written with bare newlines. The code page
    // conversion then runs once over the whole text.
    return platform::ToCp1250(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
}

TEST_F(CsvExportTest, DecimalCommaWritesTheWindowWithSemicolonsAndNoValueCells)
{
    // Three measurements; the second has no phase-1 voltage.
    WriteBlock(3, 1);
    QString proposed;
    const QByteArray bytes = Export(Columns({0, 3, 6}), charts::kCsvDecimalComma, &proposed);
    // Each head line carries as many separators as the header has fields (five here), and the
    // three closing lines carry one fewer. The rows fall at 60, 120 and 180 s. Step 2 gives raw
    // 2310 as 231,0 and raw 3202 as 1,001.
    const QByteArray expected = Cp1250Lines(QStringLiteral("\"přístroj:\";\"hala\";;;;\n"
                                                           "\"od:\";\"10.03.24 10:00:00\";;;;\n"
                                                           "\"do:\";\"10.03.24 11:00:00\";;;;\n"
                                                           "\n"
                                                           "\"Čas1\";\"Čas2 [s]\";\"U1 [V]\";\"I1 [A]\";\"PF1 []\";\n"
                                                           "\"10.03 10:01:00\";\"60\";\"230,0\";\"1,000\";\"0,90\";\n"
                                                           "\"10.03 10:02:00\";\"120\";\"--\";\"1,000\";\"0,90\";\n"
                                                           "\"10.03 10:03:00\";\"180\";\"231,0\";\"1,001\";\"0,90\";\n"
                                                           ";;;;\n;;;;\n;;;;\n"));
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(bytes.contains("\"\xC8" "as1\"")); // Č in code page 1250

    // The proposal lies beside the private copy, which goes with the export.
    EXPECT_EQ(proposed, m_dir.filePath(QStringLiteral("data.csv")));
    // Only files are listed. Just the archive and the written export remain, so the private copy
    // was removed.
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList({QStringLiteral("hala.vk"), QStringLiteral("out.csv")}));
}

TEST_F(CsvExportTest, DecimalPointSeparatesWithCommasAndKeepsPoints)
{
    // Two measurements; the second is step 1 with raw 2305, listed as 230.5.
    WriteBlock(2);
    // With the decimal point, commas separate the fields and points stay in the numbers. Three
    // fields give three commas on each line and two on each closing line.
    const QByteArray bytes = Export(Columns({0}), charts::kCsvDecimalPoint);
    const QByteArray expected = Cp1250Lines(QStringLiteral("\"přístroj:\",\"hala\",,\n"
                                                           "\"od:\",\"10.03.24 10:00:00\",,\n"
                                                           "\"do:\",\"10.03.24 11:00:00\",,\n"
                                                           "\n"
                                                           "\"Čas1\",\"Čas2 [s]\",\"U1 [V]\",\n"
                                                           "\"10.03 10:01:00\",\"60\",\"230.0\",\n"
                                                           "\"10.03 10:02:00\",\"120\",\"230.5\",\n"
                                                           ",,\n,,\n,,\n"));
    EXPECT_EQ(bytes, expected);
}

TEST_F(CsvExportTest, WithoutCheckedColumnsRowsHoldTimeAndSecondsOnly)
{
    // More rows than one block read of the store returns.
    WriteBlock(25);
    // With no column checked, each row holds only the two time fields.
    const QByteArray bytes = Export(Columns({}), charts::kCsvDecimalComma);
    const QList<QByteArray> lines = bytes.split('\n');
    // The pieces are three head lines, a blank line and the header, then 25 rows, three closing
    // lines, and one empty piece after the final line break: 34 in all. Splitting on '\n' leaves
    // each piece its '\r'.
    ASSERT_EQ(lines.size(), 5 + 25 + 3 + 1);
    EXPECT_EQ(lines[4], Cp1250Lines(QStringLiteral("\"Čas1\";\"Čas2 [s]\";")) + "\r");
    for (int r = 0; r < 25; ++r)
        EXPECT_EQ(lines[5 + r], CTime(m_start.GetTime() + 60 * (r + 1)).Format(QStringLiteral("\"%d.%m %H:%M:%S\";\""))
                                        .toLatin1()
                                    + QByteArray::number(60 * (r + 1)) + "\";\r");
    // With two fields, each closing line carries one separator. Pieces 30 to 32 are the closing
    // lines, and piece 33 is what follows the last "\r\n".
    EXPECT_EQ(lines[30], ";\r");
    EXPECT_EQ(lines[32], ";\r");
    EXPECT_EQ(lines[33], "");
}

// The ways an export takes its window: read again from its copy, or taken
// from the bound archive that holds it loaded.
using PrepareWay = void (charts::CVKCsvExport::*)(CVKArchivData&, const charts::CsvWindow&);
// The tests treat index 0 as Prepare when they print which way failed.
const PrepareWay kPrepareWays[] = {&charts::CVKCsvExport::Prepare, &charts::CVKCsvExport::PrepareFromLoaded};

// A window over several blocks, from inside the first to inside the last,
// with an outage in one of them and a block of seven rows, so that the
// export's pages start and end on block boundaries as well as inside
// blocks: the file is the one made of pages each read from a window loaded
// afresh for it, whichever way the export took its window, also when the
// bound archive holds another window than the one exported.
TEST_F(CsvExportTest, AWindowOverManyBlocksExportsAsPagesReadAfresh)
{
    // Five blocks of 10, 7, 11, 10 and 9 measurements, the third of each missing its phase-1
    // voltage. The 11-row block follows an error record stamped 30 s after the previous block's
    // end.
    for (const int count : {10, 7, 11, 10, 9}) {
        if (count == 11) {
            SetTime(CTime(m_now->load() + 30));
            m_writer.AddRecord(QStringLiteral("Výpadek komunikace"), kRecordError);
        }
        WriteBlock(count, 2);
    }
    m_writer.Close();
    // The window covers blocks 0 to 4 from 10:05:00 for 38 minutes, up to 10:43:00.
    const charts::CsvWindow window{{0, 1, 2, 3, 4}, CTime(m_start.GetTime() + 5 * 60), 38 * 60};
    const charts::VKCsvColumns columns = Columns({0, 3, 6, 10, 17, 32, 35});
    CVKArchivData bound;
    Use(bound);
    ASSERT_EQ(bound.Open(m_dir.filePath(QStringLiteral("hala.vk"))), 1);
    ASSERT_EQ(bound.ReadHeader(), 1);
    // The reference is built with the csvfamily helpers on this reader, not with the export under
    // test.
    ASSERT_EQ(charts::csvfamily::LoadWindow(bound, window), 1);
    charts::csvfamily::ScaleAndWalkLikeTheList(bound);

    charts::CsvExportData data;
    data.instrument = bound.GetArchiveFileName();
    data.captions = charts::csvfamily::Captions(bound, columns);
    data.rowCount = charts::csvfamily::RowCount(bound);
    // The window must hold 39 rows; any other count would mean the reference covers another
    // window.
    ASSERT_EQ(data.rowCount, 39);
    data.start = window.start;
    data.end = CTime(window.start.GetTime() + window.span);
    // Each page of the reference loads the window again before its rows are read. This is the
    // fresh read the export must match.
    data.rows = [&](int r, int& count, int& first, std::vector<int>& seconds) {
        charts::csvfamily::LoadWindow(bound, window);
        return charts::csvfamily::Rows(bound, r, columns, count, first, seconds);
    };
    // A second window the reader may hold: all five blocks from 10:00:00 for five hours, wider
    // than the exported one.
    const charts::CsvWindow whole{{0, 1, 2, 3, 4}, m_start, 5 * 3600};
    // Two ways of preparing, two held windows and two decimal choices make eight exports, each
    // compared with the same reference.
    for (const PrepareWay prepare : kPrepareWays) {
        for (const charts::CsvWindow* held : {&window, &whole}) {
            for (const int decimal : {charts::kCsvDecimalComma, charts::kCsvDecimalPoint}) {
                SCOPED_TRACE(testing::Message() << "from loaded " << (prepare != kPrepareWays[0]) << ", same window "
                                                << (held == &window) << ", decimal " << decimal);
                // Leaves the reader holding either the exported window or the wider one before the
                // export is prepared from it.
                charts::csvfamily::LoadWindow(bound, *held);
                charts::CVKCsvExport job;
                (job.*prepare)(bound, window);
                // The path already ends in ".csv", so each pass writes there and overwrites the
                // file of the previous pass.
                const QString path = m_dir.filePath(QStringLiteral("out.csv"));
                QString error;
                ASSERT_EQ(job.Write(path, decimal, columns, error), 1) << error.toStdString();
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                // Compared as std::string so that a mismatch is printed as text.
                EXPECT_EQ(file.readAll().toStdString(), charts::BuildArchiveCsv(decimal, data).toStdString());
            }
        }
    }
}

TEST_F(CsvExportTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft)
{
    WriteBlock(2);
    CVKArchivData bound;
    OpenBound(bound);
    {
        charts::CVKCsvExport job;
        job.Prepare(bound, charts::CsvWindow::Of(bound.Window()));
        QString error;
        // The folder "missing/folder" does not exist, so the file cannot be opened. Write returns
        // 0 and fills in the error text.
        EXPECT_EQ(job.Write(m_dir.filePath(QStringLiteral("missing/folder/out.csv")), charts::kCsvDecimalComma,
                            Columns({0}), error),
                  0);
        EXPECT_EQ(error, QStringLiteral("Soubor se nepodařilo otevřít."));
    }
    // The job is destroyed at the end of the block above, so this listing shows what remains after
    // it: only the archive.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("hala.vk")));
}

// A block of the window whose stream the file cannot give at all (its size
// lies beyond the file): the export holds the rows of every other block and,
// in its place, the row the list shows for it, as the list itself reads.
TEST_F(CsvExportTest, ABlockThatCannotBeReadCostsOnlyItsOwnRows)
{
    // Three blocks of two measurements, stamped 10:01:00 and 10:02:00, then 10:03:01 and 10:04:01,
    // then 10:05:02 and 10:06:02.
    for (int block = 0; block < 3; ++block)
        WriteBlock(2);
    // The writer is closed first, so the size field is changed in the finished file.
    m_writer.Close();
    ASSERT_TRUE(testsupport::SetStreamSizeField(m_dir.filePath(QStringLiteral("hala.vk")), QStringLiteral("A1"), 50000000));

    CVKArchivData bound;
    Use(bound);
    ASSERT_EQ(bound.Open(m_dir.filePath(QStringLiteral("hala.vk"))), 1);
    ASSERT_EQ(bound.ReadHeader(), 1);
    // Loading the three blocks returns 0, yet the export still goes ahead with this window.
    EXPECT_EQ(bound.Window().Load(bound, {0, 1, 2}, m_start, 3600), 0);
    for (const PrepareWay prepare : kPrepareWays) {
        SCOPED_TRACE(testing::Message() << "from loaded " << (prepare != kPrepareWays[0]));
        charts::CVKCsvExport job;
        (job.*prepare)(bound, charts::CsvWindow::Of(bound.Window()));
        const QString path = m_dir.filePath(QStringLiteral("out.csv"));
        QString error;
        ASSERT_EQ(job.Write(path, charts::kCsvDecimalComma, Columns({0}), error), 1) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The rows of the first and last blocks come through as written. In place of the damaged
        // block there is the single row at 10:03:02, 182 s, with "--".
        EXPECT_EQ(file.readAll(), Cp1250Lines(QStringLiteral("\"přístroj:\";\"hala\";;\n"
                                                             "\"od:\";\"10.03.24 10:00:00\";;\n"
                                                             "\"do:\";\"10.03.24 11:00:00\";;\n"
                                                             "\n"
                                                             "\"Čas1\";\"Čas2 [s]\";\"U1 [V]\";\n"
                                                             "\"10.03 10:01:00\";\"60\";\"230,0\";\n"
                                                             "\"10.03 10:02:00\";\"120\";\"230,5\";\n"
                                                             "\"10.03 10:03:02\";\"182\";\"--\";\n"
                                                             "\"10.03 10:05:02\";\"302\";\"230,0\";\n"
                                                             "\"10.03 10:06:02\";\"362\";\"230,5\";\n"
                                                             ";;\n;;\n;;\n")));
    }
}

TEST(CsvRowsTest, ARowTheStoreCannotGiveIsLeftOutAndTheRestFollow)
{
    charts::CsvExportData data;
    data.instrument = QStringLiteral("A");
    data.captions = QStringList({QStringLiteral("Čas"), QStringLiteral("U1 [V]")});
    data.rowCount = 4;
    // Row 1 is damaged: the store gives nothing for it, and no block reaches
    // past it.
    data.rows = [](int r, int& count, int& first, std::vector<int>& seconds) {
        std::vector<QStringList> rows;
        // A page always starts at the row asked for.
        first = r;
        // Asked for row 0, the page holds only row 0. Asked for row 1, it is empty. Asked for row
        // 2, it holds rows 2 and 3.
        for (int i = r; i < 4 && r != 1 && !(r == 0 && i == 1); ++i) {
            rows.push_back({QStringLiteral("t%1").arg(i), QStringLiteral("%1.5").arg(i)});
            seconds.push_back(60 * i);
        }
        count = int(rows.size());
        return rows;
    };
    // Expected: t0, t2 and t3 with seconds 0, 120 and 180 and values keeping their points, then
    // the first closing line. Row 1 is missing, and the rows after it still follow.
    const QByteArray bytes = charts::BuildArchiveCsv(charts::kCsvDecimalPoint, data);
    EXPECT_TRUE(bytes.contains("\"t0\",\"0\",\"0.5\",\r\n\"t2\",\"120\",\"2.5\",\r\n\"t3\",\"180\",\"3.5\",\r\n,,\r\n"))
        << bytes.constData();
}

// Fields are converted straight into the file's bytes: each must come out as
// the whole line built as text and converted to code page 1250 at once.
TEST(CsvLinesTest, FieldsAsTheLineConvertedWhole)
{
    // The texts cover: empty, points, a quote, characters in the code page, characters outside it,
    // a surrogate pair, lone surrogates at a field's end and start, point-like characters that are
    // not '.', and control and space characters.
    const QString texts[] = {
        QString(),
        QStringLiteral("230.5"),
        QStringLiteral("1.2.3."),
        QStringLiteral("a\"b"),
        QStringLiteral("Čas Řež ďábel € „x“ – ‰"),
        QStringLiteral("日本.5"), // nothing in the code page
        QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"), // one character, one '?'
        QStringLiteral("x") + QChar(0xD800), // a lone high surrogate at the end
        QChar(0xD800) + QStringLiteral("y"),
        QChar(0xDC00) + QStringLiteral(".z"),
        QStringLiteral("\uFF0E\u2024"), // points that are not '.'
        QStringLiteral("\x7F\u0080\u00A0"),
    };
    // Both separators with both decimal choices give four lines, each checked on its own.
    for (const QString& sep : {QStringLiteral(";"), QStringLiteral(",")}) {
        for (const bool comma : {false, true}) {
            charts::CCsvLines lines(sep);
            QString line;
            for (const QString& text : texts) {
                lines.Field(text, comma);
                // Each expected field is a quote, the text with '.' turned to ',' in comma mode
                // only, a quote and the separator. The quote inside "a\"b" stays single.
                line += QLatin1Char('"') + (comma ? QString(text).replace(QLatin1Char('.'), QLatin1Char(',')) : text)
                        + QLatin1Char('"') + sep;
            }
            // Integers appear as QString::number writes them, down to the limits of qint64, and
            // are quoted like text.
            for (const qint64 n : {qint64(0), qint64(-1), qint64(60), std::numeric_limits<qint64>::min(),
                                   std::numeric_limits<qint64>::max()}) {
                lines.Field(n);
                line += QLatin1Char('"') + QString::number(n) + QLatin1Char('"') + sep;
            }
            // Two bare separators, then End closes the line with "\r\n". The expected text adds
            // the same two separators and line break.
            lines.Separators(2);
            lines.End();
            EXPECT_EQ(lines.Take(), platform::ToCp1250(line + sep + sep) + "\r\n") << sep.toStdString() << comma;
        }
    }
}

// A file of several pieces: each piece is written once and the next goes on
// where it ended.
TEST(CsvRowsTest, ALongExportIsWrittenWholeAcrossItsPieces)
{
    // 80000 rows, far more than one page of ten.
    static constexpr int kRows = 80000;
    charts::CsvExportData data;
    data.instrument = QStringLiteral("A");
    data.captions = QStringList({QStringLiteral("Čas"), QStringLiteral("U1 [V]")});
    data.rowCount = kRows;
    data.rows = [](int r, int& count, int& first, std::vector<int>& seconds) {
        std::vector<QStringList> rows;
        // Each page starts up to three rows before the row asked for and holds up to ten rows.
        // Asked for row 7, it returns rows 4 to 13, yet each row must appear in the file exactly
        // once.
        first = std::max(r - 3, 0);
        for (int i = first; i < std::min(first + 10, kRows); ++i) {
            rows.push_back({QStringLiteral("t%1").arg(i), QStringLiteral("%1.5").arg(i)});
            seconds.push_back(60 * i);
        }
        count = int(rows.size());
        return rows;
    };
    // The expected first line of the file, in code page 1250.
    const QByteArray preamble = "\"p\xF8\xEDstroj:\",\"A\",,\r\n";
    const QByteArray bytes = charts::BuildArchiveCsv(charts::kCsvDecimalPoint, data);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // Written to "long", so the file is long.csv. Its bytes must equal what BuildArchiveCsv gives
    // for the same data.
    ASSERT_EQ(charts::WriteArchiveCsv(dir.filePath(QStringLiteral("long")), charts::kCsvDecimalPoint, data, error), 1);
    QFile file(dir.filePath(QStringLiteral("long.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);

    // The row part starts at the first row's time field.
    const qsizetype rowsAt = bytes.indexOf("\"t0\"");
    ASSERT_GT(rowsAt, 0);
    EXPECT_TRUE(bytes.startsWith(preamble));
    QByteArray rows;
    for (int i = 0; i < kRows; ++i)
        rows += "\"t" + QByteArray::number(i) + "\",\"" + QByteArray::number(60 * i) + "\",\"" + QByteArray::number(i)
                + ".5\",\r\n";
    rows += ",,\r\n,,\r\n,,\r\n";
    // 2 << 20 is 2 MiB.
    EXPECT_GT(rows.size(), 2 << 20);
    EXPECT_TRUE(bytes.mid(rowsAt) == rows);
}

TEST(CsvPathTest, TypedPathsGetTheExtensionOnlyWhenItDoesNotEndThem)
{
    const struct {
        const char* typed;
        const char* used;
    } cases[] = {
        {"data", "data.csv"},
        {"  /tmp/data.csv  ", "/tmp/data.csv"},
        {"/tmp/a.csv.txt", "/tmp/a.csv.txt.csv"},
        {"x.CSV", "x.CSV"},
        {"x.Csv", "x.Csv"},
        {"", ".csv"},
    };
    // Blanks are trimmed, and ".csv" is added unless the path already ends in it in any letter
    // case. "a.csv.txt" gets the ending, "x.CSV" does not, and an empty text becomes ".csv" alone.
    for (const auto& c : cases)
        EXPECT_EQ(charts::NormaliseCsvPath(QString::fromLatin1(c.typed)), QString::fromLatin1(c.used)) << c.typed;
    // The default keeps the folder, with either kind of separator, and replaces the file name with
    // data.csv.
    EXPECT_EQ(charts::DefaultCsvPath(QStringLiteral("/d/m/hala102030temp.vk")), QStringLiteral("/d/m/data.csv"));
    EXPECT_EQ(charts::DefaultCsvPath(QStringLiteral("C:\\m\\hala.vk")), QStringLiteral("C:\\m\\data.csv"));
}

} // namespace
