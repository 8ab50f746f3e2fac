#include "VKArchivTestSupport.h"
#include "import_support.h"

#include "platform/StringTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>

using namespace importtest;

namespace {

constexpr int kPeriod = 60;
const std::uint32_t t0 = CTime(2024, 1, 15, 8, 0, 0).GetTime();

// `count` records one period apart from `start` (seconds after t0).
struct Span {
    int start;
    int count;
};

// What a data record of the merged file is: 'E' or 'S' (whose values it
// holds) or 'x' (an error record), with its time.
using Origin = std::pair<std::uint32_t, char>;

std::vector<Origin> Origins(const std::vector<CArchivRecordList>& blocks)
{
    std::vector<Origin> out;
    for (const auto& b : blocks) {
        CVKAktData values;
        bool have = false;
        for (const CArchivRecord& r : b) {
            if (r.type == kRecordFull)
                have = CVKArchivData::DecodeFullRecord(values, r) != 0;
            else if (r.type == kRecordChanged)
                have = have && CVKArchivData::DecodeDeltaRecord(values, r) != 0;
            else if (r.type != kRecordError)
                continue;
            if (r.type == kRecordError)
                out.push_back({r.time - t0, 'x'});
            else
                out.push_back({r.time - t0, have ? (values.GetU(0) >= 2000 ? 'S' : 'E') : '?'});
        }
    }
    return out;
}

std::vector<Origin> Expect(std::initializer_list<std::tuple<int, int, char>> spans)
{
    std::vector<Origin> out;
    for (const auto& [start, count, origin] : spans)
        for (int i = 0; i < count; ++i)
            out.push_back({std::uint32_t(start + i * kPeriod), origin});
    return out;
}

// Runs of one origin one period apart: "E0+10 S600+5".
std::string Compact(const std::vector<Origin>& origins)
{
    std::string out;
    for (std::size_t i = 0; i < origins.size();) {
        std::size_t j = i + 1;
        while (j < origins.size() && origins[j].second == origins[i].second
               && origins[j].first == origins[j - 1].first + kPeriod)
            ++j;
        out += (out.empty() ? "" : " ") + std::string(1, origins[i].second) + std::to_string(origins[i].first) + "+"
               + std::to_string(j - i);
        i = j;
    }
    return out;
}

int Errors(const std::vector<CArchivRecordList>& blocks, const QString& text)
{
    int n = 0;
    for (const auto& b : blocks)
        for (const CArchivRecord& r : b)
            n += (r.type == kRecordError && Text(r) == text) ? 1 : 0;
    return n;
}

QByteArray FileHash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

class VKMergeTest : public MergeTest<CVKDownloadArchivData> {
protected:
    // An import of `runs` (one raw block per run, so a run after a jump of
    // the cursor makes a hole) whose voltage marks the file: 1000 for E, 2000 for S.
    void MakeFile(const QString& name, std::vector<Span> runs, int mark)
    {
        CVKDownloadArchivData import;
        Prepare(import);
        ASSERT_EQ(import.NewHeader(Path(name), QStringLiteral("Hala")), 1);
        CVKRecordLayout layout;
        layout.columns[0] = 1;
        CVKStatus status;
        status.SetRecordPeriodIndex(5); // 60 s
        CTime cursor(t0);
        bool first = true;
        for (const Span& run : runs) {
            std::vector<BYTE> bytes;
            for (int i = 0; i < run.count; ++i) {
                const int u = mark + i % 7;
                bytes.push_back(BYTE(u >> 8));
                bytes.push_back(BYTE(u));
            }
            cursor = CTime(t0 + std::uint32_t(run.start));
            const CImportRawBlock block{run.count, 2, bytes.data()};
            if (first)
                import.ImportDownloadedBlockWithEvents(cursor, block, layout, kPeriod, status, {}, {});
            else
                import.ImportDownloadedBlock(cursor, block, layout, kPeriod, status, {}, {});
            first = false;
        }
        ASSERT_EQ(import.AddDownloadEvent(CTime(cursor.GetTime() - kPeriod)), 1);
    }

    int Merge(QString* error = nullptr) { return MergeFiles("e.vk", "s.vk", true, error); }

    // A run of a recording: activated at `start` (seconds after t0),
    // `count` measurements a minute apart from then on, deactivated `stop`
    // seconds after the last (after the activation when there is none: it
    // was stopped before its first poll).
    struct Run {
        int start;
        int count;
        int stop = kPeriod / 2;
    };
    // A recording of the analyser into the ring file "e.vk", a measurement a
    // minute and ten a block, run after run.
    void Record(const std::vector<Run>& runs)
    {
        int step = 0;
        for (const Run& run : runs) {
            m_clock.Set(CTime(t0 + std::uint32_t(run.start)));
            CVKArchivData recording;
            Prepare(recording);
            ASSERT_EQ(recording.Create(7 * 86400, 10, kPeriod, Path("e"), ".vk", TRUE, TRUE, QStringLiteral("Hala")),
                      1);
            recording.AddRecord(QStringLiteral("Přístroj aktivován.(60 s)"), kRecordState);
            recording.AddConfigRecord(vktest::VKConfig(400, 100));
            for (int i = 0; i < run.count; ++i) {
                if (i > 0)
                    m_clock.Advance(kPeriod);
                recording.AddMeasurementRecord(vktest::VKValues(step++));
                if (recording.GetBlockRecordCount() >= 10) {
                    ASSERT_EQ(recording.Flush(FALSE, recording.EndBlock(FALSE, TRUE, kPeriod), QStringLiteral("Hala")),
                              1);
                }
            }
            m_clock.Advance(run.stop);
            recording.AddRecord(QStringLiteral("Přístroj deaktivován."), kRecordState);
            ASSERT_EQ(recording.Flush(FALSE, recording.EndBlock(FALSE, TRUE, kPeriod), QStringLiteral("Hala")), 1);
        }
    }
};

struct MergeCase {
    const char* name;
    std::vector<Span> existing;
    std::vector<Span> download;
    std::vector<Origin> expected;
};

TEST_F(VKMergeTest, ExistingRecordsStayAndGapsAreFilled)
{
    const int h = 100 * kPeriod;
    const MergeCase cases[] = {
        {"download inside the data fills a gap inside a block",
         {{0, 10}, {20 * kPeriod, 10}},
         {{0, 30}},
         Expect({{0, 10, 'E'}, {10 * kPeriod, 10, 'S'}, {20 * kPeriod, 10, 'E'}})},
        {"gap between blocks",
         {{0, 100}, {h + 10 * kPeriod, 20}},
         {{0, 140}},
         Expect({{0, 100, 'E'}, {h, 10, 'S'}, {h + 10 * kPeriod, 20, 'E'}, {h + 30 * kPeriod, 10, 'S'}})},
        {"download without new records adds nothing",
         {{0, 30}},
         {{5 * kPeriod, 10}},
         Expect({{0, 30, 'E'}})},
        {"download before and after the data",
         {{10 * kPeriod, 10}},
         {{0, 30}},
         Expect({{0, 10, 'S'}, {10 * kPeriod, 10, 'E'}, {20 * kPeriod, 10, 'S'}})},
        {"download over several blocks after the data",
         {{0, 10}},
         {{0, 250}},
         Expect({{0, 10, 'E'}, {10 * kPeriod, 240, 'S'}})},
        // A recording that began half a minute into the period of the
        // instrument's newest record.
        {"lone downloaded record less than a period before the data",
         {{30, 10}},
         {{0, 1}},
         Expect({{0, 1, 'S'}, {30, 10, 'E'}})},
        {"downloaded record one period before the data",
         {{kPeriod, 10}},
         {{0, 11}},
         Expect({{0, 1, 'S'}, {kPeriod, 10, 'E'}})},
        {"downloaded record within a second of the first is that record",
         {{1, 10}},
         {{0, 10}},
         Expect({{1, 10, 'E'}})},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile("e.vk", c.existing, 1000);
        MakeFile("s.vk", c.download, 2000);
        ASSERT_EQ(Merge(), 1);
        const auto blocks = ReadBlocks(Path("e.vk"));
        EXPECT_EQ(Compact(Origins(blocks)), Compact(c.expected));
        EXPECT_EQ(Errors(blocks, QStringLiteral("Data nejsou k dispozici.")), 0);
        EXPECT_FALSE(QFile::exists(Path("e.vktemp.vk")));
        EXPECT_FALSE(QFile::exists(Path("s.vk")));
        // The merged file keeps its own name and instrument.
        CVKDownloadArchivData reader;
        ASSERT_EQ(reader.OpenByPath(Path("e.vk")), 1);
        EXPECT_EQ(reader.GetInstrumentName(), QStringLiteral("Hala"));
        ASSERT_EQ(reader.ReadHeader(), 1);
        reader.Close();
        QFile::remove(Path("e.vk"));
    }
}

// The existing archive holds only the end event of an empty download, a
// minute before the new download's first record: it stays, in a block of
// its own before the downloaded blocks.
TEST_F(VKMergeTest, ExistingArchiveWithoutDataTakesTheWholeDownload)
{
    MakeFile("e.vk", {}, 1000);
    MakeFile("s.vk", {{0, 120}}, 2000);
    const auto downloaded = ReadBlocks(Path("s.vk"));
    ASSERT_EQ(Merge(), 1);
    const auto blocks = ReadBlocks(Path("e.vk"));
    EXPECT_EQ(Origins(blocks), Expect({{0, 120, 'S'}}));
    ASSERT_EQ(blocks.size(), downloaded.size() + 1);
    EXPECT_EQ(Shape(blocks.front()), std::vector<std::string>{"7:Konec Off-line dat. "});
    EXPECT_EQ(blocks.front().front().time, t0 - kPeriod);
}

// The marks stand a second past the first missing record and at the last,
// in time order: a hole of one record has them the other way round.
TEST_F(VKMergeTest, HoleBeforeTheAppendedPartIsMarked)
{
    const std::uint32_t end = 9 * kPeriod + 1; // last E record + 1 s
    struct Hole {
        int next; // the first appended record
        std::uint32_t first;
        std::uint32_t second;
    };
    for (const Hole hole : {Hole{20 * kPeriod, end + kPeriod, 19 * kPeriod},
                            Hole{11 * kPeriod, 10 * kPeriod, end + kPeriod}}) {
        MakeFile("e.vk", {{0, 10}}, 1000);
        MakeFile("s.vk", {{hole.next, 5}}, 2000);
        ASSERT_EQ(Merge(), 1);
        const auto blocks = ReadBlocks(Path("e.vk"));
        std::vector<Origin> expected = Expect({{0, 10, 'E'}});
        expected.push_back({hole.first, 'x'});
        expected.push_back({hole.second, 'x'});
        const auto appended = Expect({{hole.next, 5, 'S'}});
        expected.insert(expected.end(), appended.begin(), appended.end());
        EXPECT_EQ(Origins(blocks), expected) << hole.next;
        EXPECT_EQ(Errors(blocks, QStringLiteral("Data nejsou k dispozici.")), 2);
    }
}

// A ring of the largest size (one second, three records a block, a week)
// takes a merge: the merged blocks are staged behind its slots.
TEST_F(VKMergeTest, MergeIntoTheLargestRing)
{
    MakeFile("e.vk", {{0, 10}}, 1000);
    {
        CVKDownloadArchivData ring;
        Prepare(ring);
        ASSERT_EQ(ring.OpenByPath(Path("e.vk")), 1);
        ring.ResizeRing(7 * 86400, 3, 1);
        ring.Close();
    }
    MakeFile("s.vk", {{0, 20}}, 2000);
    QString error;
    ASSERT_EQ(Merge(&error), 1) << error.toStdString();
    EXPECT_EQ(Compact(Origins(ReadBlocks(Path("e.vk")))), Compact(Expect({{0, 10, 'E'}, {10 * kPeriod, 10, 'S'}})));
}

// A patch over a hole that an earlier append marked: the records the
// instrument still holds replace the markers, the hole's edges included.
TEST_F(VKMergeTest, PatchReplacesTheOutageMarkersOfAHole)
{
    MakeFile("e.vk", {{0, 16}}, 1000);
    MakeFile("s.vk", {{30 * kPeriod, 20}}, 2000);
    ASSERT_EQ(Merge(), 1);
    ASSERT_EQ(Errors(ReadBlocks(Path("e.vk")), QStringLiteral("Data nejsou k dispozici.")), 2);

    MakeFile("s.vk", {{0, 50}}, 2000);
    ASSERT_EQ(Merge(), 1);
    const auto blocks = ReadBlocks(Path("e.vk"));
    EXPECT_EQ(Compact(Origins(blocks)), Compact(Expect({{0, 16, 'E'}, {16 * kPeriod, 34, 'S'}})));
    EXPECT_EQ(Errors(blocks, QStringLiteral("Data nejsou k dispozici.")), 0);
}

TEST_F(VKMergeTest, AppendedRecordsContinueTheOfflineSection)
{
    // The download overlaps the existing data, or begins right after it.
    for (const Span download : {Span{0, 15}, Span{10 * kPeriod, 5}}) {
        SCOPED_TRACE(download.start);
        MakeFile("e.vk", {{0, 10}}, 1000);
        MakeFile("s.vk", {download}, 2000);
        ASSERT_EQ(Merge(), 1);
        const auto blocks = ReadBlocks(Path("e.vk"));
        EXPECT_EQ(Origins(blocks), Expect({{0, 10, 'E'}, {10 * kPeriod, 5, 'S'}}));
        int starts = 0;
        int ends = 0;
        for (const auto& b : blocks) {
            for (const CArchivRecord& r : b) {
                starts += r.type == kRecordState && Text(r) == QStringLiteral("Začátek Off-line dat. ");
                ends += r.type == kRecordState && Text(r) == QStringLiteral("Konec Off-line dat. ");
            }
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(Shape(blocks.back()).back(), "7:Konec Off-line dat. ");
        EXPECT_EQ(blocks.back().back().time, t0 + 14 * kPeriod);
        QFile::remove(Path("e.vk"));
    }
}

TEST_F(VKMergeTest, FilledGapIsAnOfflineSectionStartingWithAFullRecord)
{
    MakeFile("e.vk", {{0, 3}, {6 * kPeriod, 3}}, 1000);
    MakeFile("s.vk", {{0, 9}}, 2000);
    ASSERT_EQ(Merge(), 1);
    const auto blocks = ReadBlocks(Path("e.vk"));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(Shape(blocks[1]), (std::vector<std::string>{"10", "1", "9", "7:Začátek Off-line dat. ", "2", "3", "3",
                                                          "7:Konec Off-line dat. "}));
    // The rest of the existing block opens again with its records in force
    // and a full measurement.
    const auto rest = Shape(blocks[2]);
    ASSERT_GE(rest.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.begin() + 4), (std::vector<std::string>{"10", "1", "9", "2"}));
}

// A write that fails anywhere in the merge leaves the existing archive
// readable with either all of its old content or all of the merged one.
TEST_F(VKMergeTest, FailedWriteNeverLeavesAHalfMergedArchive)
{
    const std::string before = "E0+10 E1200+10";
    const std::string after = "E0+10 S600+10 E1200+10 S1800+10";
    auto writes = std::make_shared<int>(-1); // -1: not counting
    auto failAt = std::make_shared<int>(0);
    m_provider->FailWhen([writes, failAt](const std::string& op, const std::string&) {
        return (op == "write" || op == "writeat") && *writes >= 0 && ++*writes == *failAt;
    });
    int outcomes[2] = {0, 0};
    for (*failAt = 1;; ++*failAt) {
        SCOPED_TRACE(*failAt);
        *writes = -1;
        QFile::remove(Path("e.vk"));
        MakeFile("e.vk", {{0, 10}, {20 * kPeriod, 10}}, 1000);
        MakeFile("s.vk", {{0, 40}}, 2000);
        *writes = 0;
        QString error;
        const int result = Merge(&error);
        const bool hit = *writes >= *failAt;
        *writes = -1;
        EXPECT_FALSE(QFile::exists(Path("e.vktemp.vk")));
        EXPECT_EQ(Compact(Origins(ReadBlocks(Path("e.vk")))), result ? after : before);
        if (!result) {
            EXPECT_FALSE(error.isEmpty());
        }
        ++outcomes[result ? 1 : 0];
        if (!hit) {
            EXPECT_EQ(result, 1);
            break;
        }
        ASSERT_LT(*failAt, 200);
    }
    EXPECT_GT(outcomes[0], 3); // failures before the switch keep the old content
    EXPECT_GT(outcomes[1], 1); // failures after it keep the merged one
}

TEST_F(VKMergeTest, FailuresBeforeTheReplaceLeaveFilesAlone)
{
    MakeFile("e.vk", {{0, 10}}, 1000);
    const QByteArray before = FileHash(Path("e.vk"));

    // A leftover merge file that the user will not have replaced.
    MakeFile("s.vk", {{0, 20}}, 2000);
    {
        QFile leftover(Path("e.vktemp.vk"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("mine");
    }
    QString error;
    EXPECT_EQ(Merge(&error), 0);
    EXPECT_EQ(error, QStringLiteral("Nepodařilo se otevřít dočasný soubor."));
    EXPECT_TRUE(QFile::exists(Path("e.vktemp.vk")));
    QFile::remove(Path("e.vktemp.vk"));

    // A download without any data record.
    MakeFile("s.vk", {}, 2000);
    EXPECT_EQ(Merge(&error), 0);
    EXPECT_FALSE(QFile::exists(Path("e.vktemp.vk")));
    EXPECT_EQ(FileHash(Path("e.vk")), before);
}

TEST_F(VKMergeTest, DamagedBlockOfTheExistingArchiveKeepsWhatCanBeRead)
{
    MakeFile("e.vk", {{0, 10}}, 1000);
    MakeFile("s.vk", {{0, 15}}, 2000);
    {
        CVKDownloadArchivData damage;
        Prepare(damage);
        ASSERT_EQ(damage.OpenByPath(Path("e.vk")), 1);
        auto storage = WritableStorage(Path("e.vk"));
        ASSERT_TRUE(storage);
        QByteArray block;
        ASSERT_EQ(storage->ReadStream("A0", block), archive::StorageStatus::Ok);
        // The end event is cut off.
        ASSERT_EQ(storage->WriteStream("A0", block.left(block.size() - 10)), archive::StorageStatus::Ok);
    }
    ASSERT_EQ(Merge(), 1);
    const auto blocks = ReadBlocks(Path("e.vk"));
    auto expected = Expect({{0, 10, 'E'}});
    expected.push_back({9 * kPeriod + 2, 'x'}); // the store's mark of the damage
    const auto appended = Expect({{10 * kPeriod, 5, 'S'}});
    expected.insert(expected.end(), appended.begin(), appended.end());
    EXPECT_EQ(Compact(Origins(blocks)), Compact(expected));
}

TEST_F(VKMergeTest, UnreadableHeaderOfTheExistingArchiveFailsTheMerge)
{
    MakeFile("e.vk", {{0, 10}}, 1000);
    MakeFile("s.vk", {{0, 15}}, 2000);
    {
        CVKDownloadArchivData damage;
        Prepare(damage);
        ASSERT_EQ(damage.OpenByPath(Path("e.vk")), 1);
        auto storage = WritableStorage(Path("e.vk"));
        ASSERT_TRUE(storage);
        ASSERT_EQ(storage->WriteStream("hlavicka", QByteArray(8, '\0')), archive::StorageStatus::Ok);
    }
    const QByteArray before = FileHash(Path("e.vk"));
    QString error;
    EXPECT_EQ(Merge(&error), 0);
    EXPECT_EQ(error, QStringLiteral("Soubor je prázdný, nebo poškozený."));
    EXPECT_FALSE(QFile::exists(Path("e.vktemp.vk")));
    EXPECT_EQ(FileHash(Path("e.vk")), before);
}

// The off-line events of the file in order, one letter each ('Z' for
// "Začátek", 'K' for "Konec"), blocks parted by '|'.
std::string OfflineEvents(const std::vector<CArchivRecordList>& blocks)
{
    std::string out;
    for (const auto& b : blocks) {
        out += out.empty() ? "" : "|";
        for (const CArchivRecord& r : b) {
            if (r.type == kRecordState && Text(r) == QStringLiteral("Začátek Off-line dat. "))
                out += 'Z';
            else if (r.type == kRecordState && Text(r) == QStringLiteral("Konec Off-line dat. "))
                out += 'K';
        }
    }
    return out;
}

// Every section opened is closed after it (a filled hole may open one
// inside the section the hole lay in).
bool SectionsClosed(const std::string& events)
{
    int open = 0;
    for (char c : events) {
        open += c == 'Z' ? 1 : c == 'K' ? -1 : 0;
        if (open < 0)
            return false;
    }
    return open == 0;
}

// Patches into one file, one after another: an earlier patch may close its
// section in a block that holds no measurement (its end after the last
// downloaded record, or beside a hole's edge marker that the next patch
// replaces). The next patch keeps that end, and every minute once.
TEST_F(VKMergeTest, EveryOfflineSectionStaysClosedThroughLaterPatches)
{
    struct Case {
        const char* name;
        std::vector<Span> existing;
        std::vector<std::vector<Span>> downloads; // merged in turn
        int minutes;                              // 0 .. minutes - 1 held at the end
    };
    const Case cases[] = {
        {"the hole's edge marker of the first patch is replaced",
         {{0, 10}},
         {{{30 * kPeriod, 10}}, {{0, 20}}, {{0, 40}}},
         40},
        {"the first patch ends its section where the next downloaded block lies past the hole",
         {{0, 10}, {110 * kPeriod, 10}},
         {{{0, 100}, {120 * kPeriod, 10}}, {{0, 130}}},
         130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile("e.vk", c.existing, 1000);
        for (std::size_t i = 0; i < c.downloads.size(); ++i) {
            SCOPED_TRACE(i);
            MakeFile("s.vk", c.downloads[i], 2000);
            ASSERT_EQ(Merge(), 1);
            const std::string events = OfflineEvents(ReadBlocks(Path("e.vk")));
            EXPECT_TRUE(SectionsClosed(events)) << events;
        }
        std::vector<std::uint32_t> times = DataTimes(ReadBlocks(Path("e.vk")), false);
        std::vector<std::uint32_t> expected;
        for (int m = 0; m < c.minutes; ++m)
            expected.push_back(t0 + std::uint32_t(m * kPeriod));
        EXPECT_EQ(times, expected);
        QFile::remove(Path("e.vk"));
    }
}

// A download merged into the file of the hour being recorded brings records
// of the hour before into it. Started again within that hour, the recording
// goes on in the same file (the one its name gives to the hour), asking
// nothing, and the merged records stay.
TEST_F(VKMergeTest, RecordingStartedAgainGoesOnInItsHoursFileThatAMergeFilledWithEarlierRecords)
{
    const QString hour = Path("hala_Y24D0115H08.vk");
    const auto record = [this](CVKArchivData& recorder, int values) {
        Prepare(recorder);
        EXPECT_EQ(recorder.Create(3600, 2, kPeriod, Path("hala"), ".vk", FALSE, TRUE, "Hala"), 1);
        recorder.AddConfigRecord(vktest::VKConfig(400, 100));
        for (int i = 0; i < 2; ++i) {
            m_clock.Advance(kPeriod);
            recorder.AddMeasurementRecord(vktest::VKValues(values + i));
        }
        m_clock.Advance(1);
        EXPECT_EQ(recorder.Flush(TRUE, recorder.EndBlock(TRUE, TRUE, kPeriod), "Hala"), 1);
    };
    m_clock.Set(CTime(t0 + 5 * kPeriod));
    {
        CVKArchivData recorder;
        record(recorder, 0);
        ASSERT_EQ(recorder.GetFilePath(), hour);
    }
    // 07:20 to 07:49.
    MakeFile("s.vk", {{-40 * kPeriod, 30}}, 2000);
    ASSERT_EQ(MergeFiles("hala_Y24D0115H08.vk", "s.vk", true), 1);

    m_clock.Advance(10 * kPeriod);
    CVKArchivData recorder;
    record(recorder, 10);
    EXPECT_EQ(recorder.GetFilePath(), hour);
    recorder.StopArchive(FALSE);
    EXPECT_TRUE(m_host.Asked().empty());
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("hala*.vk")}, QDir::Files), QStringList{"hala_Y24D0115H08.vk"});
    // The merged records, the first recording's two and the second's.
    const std::vector<std::uint32_t> times = DataTimes(ReadBlocks(hour), false);
    ASSERT_EQ(times.size(), 34u);
    EXPECT_EQ(times.front(), t0 - 40 * kPeriod);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GT(times.back(), t0 + 15 * kPeriod);
}

// Every block of the file at `path` in the order of their start times (as
// the project's reader takes them; ties in slot order), read by a fresh object.
std::vector<CArchivRecordList> BlocksByStart(const QString& path)
{
    CVKDownloadArchivData reader;
    std::vector<CArchivRecordList> blocks;
    if (!reader.OpenByPath(path) || !reader.ReadHeader())
        return blocks;
    const std::vector<std::uint32_t> table = reader.SlotTable();
    std::vector<int> order;
    for (int slot = 0; slot < int(table.size()); ++slot)
        if (table[std::size_t(slot)] != 0)
            order.push_back(slot);
    std::stable_sort(order.begin(), order.end(),
                     [&table](int a, int b) { return table[std::size_t(a)] < table[std::size_t(b)]; });
    for (int slot : order) {
        CArchivRecordList block;
        EXPECT_EQ(reader.ReadBlock(slot, block), 1) << slot;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// The block streams of slots 0 .. count - 1, as the file holds them.
std::vector<CArchivRecordList> SlotBlocks(const QString& path, int count)
{
    CVKDownloadArchivData reader;
    std::vector<CArchivRecordList> blocks(static_cast<std::size_t>(count));
    if (!reader.OpenByPath(path) || !reader.ReadHeader())
        return {};
    for (int slot = 0; slot < count; ++slot)
        EXPECT_EQ(reader.ReadBlock(slot, blocks[std::size_t(slot)]), 1) << slot;
    return blocks;
}

bool SameRecords(const CArchivRecordList& a, const CArchivRecordList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CArchivRecord& x, const CArchivRecord& y) {
        return x.time == y.time && x.type == y.type && x.data == y.data;
    });
}

// A ring recording (three measurements 2 s apart a block) taken up on a
// file a merge completed. The merge writes one slot per block, each
// starting at its first record; the gap block of a recording taken up
// earlier starts after the block that follows it (that block opens with the
// start of its time grid). The recording goes on after the last merged
// block: no merged block is moved or written over, and the file reads in
// time order slot after slot as by the blocks' start times.
TEST_F(VKMergeTest, RecordingTakenUpOnAMergedFileGoesOnAfterItsLastBlock)
{
    const QString base = Path("hala");
    const QString file = base + ".vk";
    int step = 0;
    // A run of the recording: `measurements` polls, and the block being
    // collected written as a stop writes it.
    const auto record = [&](int measurements) {
        CVKArchivData recording;
        Prepare(recording);
        ASSERT_EQ(recording.Create(3600, 3, 2, base, ".vk", TRUE, TRUE, QStringLiteral("Hala")), 1);
        recording.AddConfigRecord(vktest::VKConfig(400, 100));
        for (int i = 0; i < measurements; ++i) {
            m_clock.Advance(2);
            recording.AddMeasurementRecord(vktest::VKValues(step++));
            if (recording.GetBlockRecordCount() >= 3) {
                ASSERT_EQ(recording.Flush(FALSE, recording.EndBlock(FALSE, TRUE, 2), QStringLiteral("Hala")), 1);
            }
        }
        ASSERT_EQ(recording.Flush(FALSE, recording.EndBlock(FALSE, TRUE, 2), QStringLiteral("Hala")), 1);
    };
    const QString gapText = platform::LoadString(platform::IDS_NOT_ALL_DATA_READ);
    const auto gaps = [&gapText](const std::vector<CArchivRecordList>& blocks) {
        int n = 0;
        for (const auto& b : blocks)
            for (const CArchivRecord& r : b)
                n += r.type == kRecordError && Text(r) == gapText ? 1 : 0;
        return n;
    };

    record(9);
    m_clock.Advance(30);
    record(2); // taken up again and stopped within its first block
    MakeFile("s.vk", {{0, 20}}, 2000);
    QString error;
    ASSERT_EQ(MergeFiles("hala.vk", "s.vk", true, &error), 1) << error.toStdString();
    const std::vector<std::uint32_t> merged = ReadSlotTable(file);
    ASSERT_FALSE(merged.empty());
    ASSERT_EQ(std::count(merged.begin(), merged.end(), 0u), 0);
    const int count = int(merged.size());
    const std::vector<CArchivRecordList> before = SlotBlocks(file, count);

    m_clock.Advance(60);
    record(6);
    const std::vector<CArchivRecordList> after = SlotBlocks(file, count);
    ASSERT_EQ(after.size(), before.size());
    for (int slot = 0; slot < count; ++slot)
        EXPECT_TRUE(SameRecords(after[std::size_t(slot)], before[std::size_t(slot)])) << "merged block " << slot;
    const std::vector<std::uint32_t> table = ReadSlotTable(file);
    ASSERT_GT(table.size(), std::size_t(count));
    CArchivRecordList gap;
    {
        CVKDownloadArchivData reader;
        ASSERT_EQ(reader.OpenByPath(file), 1);
        ASSERT_EQ(reader.ReadHeader(), 1);
        ASSERT_EQ(reader.ReadBlock(count, gap), 1);
    }
    EXPECT_EQ(gaps({gap}), 1) << "the gap block follows the last merged block";

    for (const auto& blocks : {ReadBlocks(file), BlocksByStart(file)}) {
        const std::vector<std::uint32_t> times = DataTimes(blocks);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        EXPECT_EQ(gaps(blocks), 2);
        // The twenty downloaded minutes and every poll of the three runs.
        EXPECT_EQ(DataTimes(blocks, false).size(), 20u + std::size_t(step));
    }
}

// A download merged into an archive whose recording holds events outside
// its measurements: a recording stopped before its first poll (the archive
// then holds no measurement at all), or the end and start of the runs on
// either side of a gap that the download fills. Every record of the
// archive stays, each downloaded minute is added once where the archive
// has none, and the file reads in time order, slot after slot as by the
// blocks' start times.
TEST_F(VKMergeTest, EventsOfTheExistingArchiveStayInTimeOrder)
{
    const QString activated = QStringLiteral("Přístroj aktivován.(60 s)");
    const QString deactivated = QStringLiteral("Přístroj deaktivován.");
    const struct {
        const char* name;
        std::vector<Run> runs; // of the recording
        int minutes;           // 0 .. minutes - 1 measured at the end, by one side or the other
    } cases[] = {
        {"stopped before its first poll, inside the download", {{10 * kPeriod + 15, 0}}, 30},
        {"stopped before its first poll, before the download", {{-10 * kPeriod, 0}}, 30},
        {"stopped before its first poll, after the download", {{40 * kPeriod, 0}}, 30},
        {"stopped before its first poll, two minutes after the activation", {{10 * kPeriod + 15, 0, 2 * kPeriod}}, 30},
        {"runs either side of a gap, the first deactivated late",
         {{0, 10, 5 * kPeriod / 2}, {20 * kPeriod, 10}}, 30},
        {"a run stopped before its first poll in the gap",
         {{0, 10}, {14 * kPeriod + 15, 0, 2 * kPeriod}, {20 * kPeriod, 10}}, 30},
        {"the last run deactivated after the download's last record", {{0, 10, 5 * kPeriod / 2}}, 30},
        {"a run before the downloaded records and one inside them", {{-5 * kPeriod, 0}, {0, 10}}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path("e.vk"));
        Record(c.runs);
        ASSERT_FALSE(HasFatalFailure());
        const auto existing = ReadBlocks(Path("e.vk"));
        std::vector<QString> events;
        for (const auto& b : existing)
            for (const CArchivRecord& r : b)
                if (r.IsEvent())
                    events.push_back(Text(r));
        MakeFile("s.vk", {{0, 30}}, 2000);
        QString error;
        ASSERT_EQ(Merge(&error), 1) << error.toStdString();

        for (const auto& blocks : {ReadBlocks(Path("e.vk")), BlocksByStart(Path("e.vk"))}) {
            std::vector<QString> kept;
            std::vector<std::uint32_t> order;
            for (const auto& b : blocks) {
                for (const CArchivRecord& r : b) {
                    if (r.IsEvent() && Text(r) != QStringLiteral("Začátek Off-line dat. ")
                        && Text(r) != QStringLiteral("Konec Off-line dat. "))
                        kept.push_back(Text(r));
                    if (r.type != kRecordBlockMarker)
                        order.push_back(r.time);
                }
            }
            EXPECT_EQ(kept, events);
            EXPECT_EQ(std::count(kept.begin(), kept.end(), activated), std::ptrdiff_t(c.runs.size()));
            EXPECT_EQ(std::count(kept.begin(), kept.end(), deactivated), std::ptrdiff_t(c.runs.size()));
            for (std::size_t i = 1; i < order.size(); ++i)
                EXPECT_LE(order[i - 1], order[i]) << "record " << i << " goes back "
                                                  << order[i - 1] - order[i] << " s";
            std::vector<std::uint32_t> expected;
            for (int m = 0; m < c.minutes; ++m)
                expected.push_back(t0 + std::uint32_t(m * kPeriod));
            EXPECT_EQ(DataTimes(blocks, false), expected);
        }
    }
}

// A merge into the file right after the recording was taken up again: the
// recording is held, the download merged, and the recording goes on in the
// file with the rest of the block it was collecting. The gap block of the
// restart starts an interval after its own records, later than the grid
// mark the held block opened with; the held block still starts no earlier
// than the gap block, so a reader ordering the blocks by their starts reads
// the outage before the polls that follow it.
TEST_F(VKMergeTest, ABlockHeldForAMergeRightAfterARestartFollowsTheGapBlock)
{
    const QString base = Path("hala");
    const QString file = base + ".vk";
    const auto create = [&](CVKArchivData& recording) {
        Prepare(recording);
        ASSERT_EQ(recording.Create(3600, 3, 2, base, ".vk", TRUE, TRUE, QStringLiteral("Hala")), 1);
    };
    const auto endBlock = [](CVKArchivData& recording) {
        ASSERT_EQ(recording.Flush(FALSE, std::max(recording.EndBlock(FALSE, TRUE, 2), 1), QStringLiteral("Hala")), 1);
    };
    {
        CVKArchivData recording;
        create(recording);
        recording.AddConfigRecord(vktest::VKConfig(400, 100));
        for (int i = 0; i < 4; ++i) {
            m_clock.Advance(2);
            recording.AddMeasurementRecord(vktest::VKValues(i));
        }
        endBlock(recording);
    }
    m_clock.Advance(4);
    CVKArchivData recording;
    create(recording);
    recording.AddConfigRecord(vktest::VKConfig(400, 100));
    recording.AddRecord(QStringLiteral("Přístroj aktivován.(2 s)"), kRecordState);
    // The hold: what was collected goes to the file first.
    const int collected = recording.GetBlockRecordCount();
    endBlock(recording);
    recording.HoldForMerge(collected);

    // A poll while the download is merged.
    m_clock.Advance(1);
    recording.AddMeasurementRecord(vktest::VKValues(9));
    MakeFile("s.vk", {{-40 * 60, 20}}, 2000);
    QString error;
    ASSERT_EQ(MergeFiles("hala.vk", "s.vk", true, &error), 1) << error.toStdString();

    CArchivData::HeldRecording held = recording.TakeHeld();
    recording.SetResumeFile(file);
    recording.SetSeamlessResume();
    create(recording);
    if (const int mode = recording.ResumeHeld(std::move(held), FALSE, 2)) {
        ASSERT_EQ(recording.Flush(FALSE, mode, QStringLiteral("Hala")), 1);
    }
    m_clock.Advance(1);
    recording.AddMeasurementRecord(vktest::VKValues(10));
    endBlock(recording);
    recording.StopArchive(FALSE);

    for (const auto& blocks : {ReadBlocks(file), BlocksByStart(file)}) {
        const std::vector<std::uint32_t> times = DataTimes(blocks);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        // The twenty downloaded minutes and the six polls.
        EXPECT_EQ(DataTimes(blocks, false).size(), 20u + 6u);
    }
}

} // namespace
