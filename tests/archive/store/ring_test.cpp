#include "StoreTestSupport.h"

#include "platform/Cp1250.h"
#include "platform/cfb/cfb.h"
#include "platform/StringTable.h"
#include "support/SmallDisk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <numeric>
#include <thread>

namespace storetest {
namespace {

class RingTest : public StoreTest {
protected:
    // A recording of "Linka" into files of `period` seconds under `base`,
    // at `at`: one block a word of `words`, the file closed after them. Its
    // path; empty when it failed.
    QString RecordWords(int period, CTime at, const QString& base, const std::vector<DWORD>& words)
    {
        m_clock.Set(at);
        TestArchivData data;
        Prepare(data);
        if (data.Create(period, 1, 60, base, ".tst", FALSE, TRUE, "Linka") != 1)
            return QString();
        for (const DWORD word : words)
            if (WriteWordBlock(data, word, true) != 1)
                return QString();
        return data.GetFilePath();
    }

    std::shared_ptr<archive::Storage> StorageOf(const QString& path)
    {
        auto entry = CArchivFileList::Instance().Find(path);
        return entry ? entry->GetStorage() : nullptr;
    }

    // The header as it is on disk.
    CArchivHeader DiskHeader(const QString& path)
    {
        CArchivHeader header;
        QByteArray bytes;
        auto storage = StorageOf(path);
        EXPECT_TRUE(storage);
        if (storage && storage->ReadStream("hlavicka", bytes) == archive::StorageStatus::Ok) {
            EXPECT_EQ(archive::DecodeHeader(bytes, header), archive::HeaderDecode::Ok);
        }
        return header;
    }
};

TEST_F(RingTest, CreateStartsAFileWithItsSettingsStream)
{
    TestArchivData data;
    StartRing(data, 6);
    EXPECT_TRUE(QFile::exists(Path("ring.tst")));
    EXPECT_EQ(data.GetInstrumentName(), QStringLiteral("Linka"));
    EXPECT_EQ(data.Table()[0], m_clock.Get().GetTime());
    EXPECT_EQ(data.WriteSlot(), 0);
    EXPECT_EQ(data.GetBaseTitle(".tst"), QStringLiteral("ring"));
}

TEST_F(RingTest, RingOfFourWrapsAndWritesSlotThree)
{
    TestArchivData data;
    StartRing(data, 4);
    for (DWORD i = 0; i < 3; ++i)
        ASSERT_EQ(WriteWordBlock(data, i), 1);
    EXPECT_EQ(data.WriteSlot(), 3);
    ASSERT_EQ(WriteWordBlock(data, 3), 1);
    EXPECT_EQ(data.WriteSlot(), 0);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(ReadWords(Path("ring.tst"), slot), std::vector<DWORD>{DWORD(slot)}) << slot;

    // On disk the collecting slot reads empty, the others carry their starts.
    const CArchivHeader disk = DiskHeader(Path("ring.tst"));
    ASSERT_EQ(disk.SlotCount(), 4);
    EXPECT_EQ(disk.slotTable[0], 0u);
    EXPECT_NE(disk.slotTable[3], 0u);
    EXPECT_LT(disk.slotTable[1], disk.slotTable[2]);

    ASSERT_EQ(WriteWordBlock(data, 4), 1);
    EXPECT_EQ(ReadWords(Path("ring.tst"), 0), std::vector<DWORD>{4});
}

TEST_F(RingTest, GrowingFiveToEightMovesTheOlderBlocksUp)
{
    TestArchivData data;
    StartRing(data, 5);
    for (DWORD i = 0; i < 7; ++i) // slots 0..4, then 0 and 1 again: W = 2
        ASSERT_EQ(WriteWordBlock(data, i), 1);
    ASSERT_EQ(data.WriteSlot(), 2);
    const auto before = data.Table();

    data.ResizeRing(7 * 60, 1, 60); // 7 + 1 slots
    ASSERT_EQ(data.SlotCount(), 8);
    const auto after = data.Table();
    EXPECT_EQ(after[7], before[4]);
    EXPECT_EQ(after[6], before[3]);
    EXPECT_EQ(after[3], 0u);
    EXPECT_EQ(after[4], 0u);
    EXPECT_EQ(after[5], 0u);
    EXPECT_EQ(ReadWords(Path("ring.tst"), 7), std::vector<DWORD>{4});
    EXPECT_EQ(ReadWords(Path("ring.tst"), 6), std::vector<DWORD>{3});
    const CArchivHeader disk = DiskHeader(Path("ring.tst"));
    EXPECT_EQ(disk.SlotCount(), 8);
    EXPECT_EQ(disk.slotTable[2], 0u); // still collecting
    EXPECT_EQ(disk.slotTable[4], 0u);
    EXPECT_EQ(disk.slotTable[7], before[4]);

    // The ring goes on into the gap.
    ASSERT_EQ(WriteWordBlock(data, 7), 1);
    EXPECT_EQ(ReadWords(Path("ring.tst"), 2), std::vector<DWORD>{7});
    EXPECT_EQ(data.WriteSlot(), 3);
}

TEST_F(RingTest, ShrinkWaitsForTheWritePositionAndDropsTheTail)
{
    TestArchivData data;
    StartRing(data, 6);
    for (DWORD i = 0; i < 9; ++i) // slots 0..5, 0..2: W = 3
        ASSERT_EQ(WriteWordBlock(data, i), 1);
    auto storage = StorageOf(Path("ring.tst"));
    ASSERT_TRUE(storage->Exists("A5"));

    data.ResizeRing(3 * 60, 1, 60); // 4 slots
    EXPECT_EQ(data.ShrinkState(), 1);
    EXPECT_EQ(data.SlotCount(), 6);
    ASSERT_EQ(WriteWordBlock(data, 9), 1); // the block at M - 1 = 3 closes the smaller ring
    EXPECT_EQ(data.SlotCount(), 4);
    EXPECT_EQ(data.WriteSlot(), 0);
    EXPECT_EQ(ReadWords(Path("ring.tst"), 3), std::vector<DWORD>{9});
    EXPECT_FALSE(storage->Exists("A4"));
    EXPECT_FALSE(storage->Exists("A5"));
    EXPECT_EQ(DiskHeader(Path("ring.tst")).SlotCount(), 4);
}

TEST_F(RingTest, NewFileForEachPeriod)
{
    TestArchivData data;
    Prepare(data);
    ASSERT_EQ(data.Create(86400, 1, 60, Path("den"), ".tst", FALSE, TRUE, "Linka"), 1);
    const QString first = Path("den_Y24D0310H10.tst");
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_EQ(WriteWordBlock(data, 1, true), 1);

    m_clock.Set(CTime(2024, 3, 10, 23, 59, 0)); // the day ends within the next interval
    ASSERT_EQ(WriteWordBlock(data, 2, true), 1);
    data.AddWordRecord(3);
    m_clock.Advance(60);
    ASSERT_EQ(data.EndBlock(TRUE, TRUE, 60), 2);
    ASSERT_EQ(data.Flush(TRUE, 2, "Linka"), 1);

    const QString second = Path("den_Y24D0311H00.tst");
    ASSERT_TRUE(QFile::exists(second));
    EXPECT_EQ(data.GetFilePath(), second);
    EXPECT_EQ(ReadWords(second, 0), std::vector<DWORD>{3});
    EXPECT_EQ(ReadWords(first, 1), std::vector<DWORD>{2});
    EXPECT_EQ(data.WriteSlot(), 1);
    EXPECT_TRUE(m_host.Asked().empty());
}

// A day file taken up again whatever its modification time says: restored
// with its old times (the day before its own), or last written after the
// clock was set back over midnight (before the day it holds); or whatever
// its records say: a download written over it holds the instrument's
// records of the day before only, until the recording writes its next
// block. The file is found by its name and its blocks or its instrument;
// nobody is asked, and the recording goes on after its blocks behind one
// gap block.
TEST_F(RingTest, ADayFileIsTakenUpWhateverItsModificationTime)
{
    const struct {
        const char* name;
        CTime recorded;  // its blocks
        CTime modified;  // as the file system tells
        CTime takenUp;
        const char* putUnder; // the day's name it was put under, if not its own
    } cases[] = {
        {"restored with its old times", CTime(2024, 3, 10, 10, 20, 0), CTime(2024, 3, 9, 18, 0, 0),
         CTime(2024, 3, 10, 10, 40, 0), nullptr},
        {"written after the clock was set back over midnight", CTime(2024, 3, 11, 0, 5, 0),
         CTime(2024, 3, 10, 23, 40, 0), CTime(2024, 3, 11, 0, 30, 0), nullptr},
        {"a download written over it", CTime(2024, 3, 9, 10, 20, 0), CTime(2024, 3, 10, 10, 24, 0),
         CTime(2024, 3, 10, 10, 25, 30), "_Y24D0310H10.tst"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = Path(QStringLiteral("den%1").arg(n++));
        // A download is a file of its own, put in the day file's place.
        QString path = RecordWords(86400, c.recorded, c.putUnder ? Path("stazeno") : base, {0, 1, 2});
        ASSERT_FALSE(path.isEmpty());
        if (c.putUnder) {
            ASSERT_TRUE(QFile::rename(path, base + c.putUnder));
            path = base + c.putUnder;
        }
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(c.modified.GetTime()),
                                         QFileDevice::FileModificationTime));
        }
        m_clock.Set(c.takenUp);
        TestArchivData data;
        Prepare(data);
        ASSERT_EQ(data.Create(86400, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
        EXPECT_EQ(data.GetFilePath(), path);
        EXPECT_FALSE(data.IsNewFileDue());
        ASSERT_EQ(WriteWordBlock(data, 7, true), 1);
        EXPECT_TRUE(m_host.Asked().empty());
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(ReadWords(path, slot), std::vector<DWORD>{DWORD(slot)}) << slot;
        EXPECT_EQ(ReadWords(path, 4), std::vector<DWORD>{7}) << "after the gap block";
        EXPECT_EQ(QDir(m_dir.path()).entryList({QFileInfo(base).fileName() + "_Y*"}, QDir::Files).size(), 1);
    }
}

// The day's file name is taken by another recording's file when the
// recording starts. Create asks nobody and the recording measures on into
// memory; the first write asks, also with no block ended yet (the
// measurement thread hands one over at once). Yes: the file is made anew
// and takes every block. No: the old file stays as it was, the blocks are
// given up and the refused file is the day's file.
TEST_F(RingTest, AStartOverAnotherRecordingsFileAsksAtTheFirstWrite)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const QString base = Path(yes ? "ano" : "ne");
        const QString day = base + "_Y24D0310H10.tst";
        m_clock.Set(CTime(2024, 3, 9, 10, 20, 0));
        {
            TestArchivData other;
            Prepare(other);
            other.UseHeader(day, 4);
            ASSERT_EQ(other.OpenForWriting("Jiný"), 1);
            ASSERT_EQ(WriteWordBlock(other, 99, true), 1);
        }
        QFile old(day);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        const QByteArray before = old.readAll();
        old.close();

        m_clock.Set(CTime(2024, 3, 10, 10, 25, 30));
        const std::size_t asked = m_host.Asked().size();
        TestArchivData data;
        Prepare(data);
        ASSERT_EQ(data.Create(86400, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
        EXPECT_EQ(m_host.Asked().size(), asked);
        EXPECT_TRUE(data.IsNewFileDue());
        EXPECT_EQ(data.GetFilePath(), QString());
        EXPECT_EQ(data.RecordingPath(), day);

        m_host.Answer(yes);
        EXPECT_EQ(data.Flush(TRUE, 1, "Linka"), yes ? 1 : 0);
        ASSERT_EQ(m_host.Asked().size(), asked + 1);
        EXPECT_EQ(m_host.Asked().back(), platform::IDS_ASK_OVERWRITE_EXISTING);
        EXPECT_FALSE(data.IsNewFileDue());
        EXPECT_EQ(WriteWordBlock(data, 1, true), yes ? 1 : 0);
        EXPECT_EQ(WriteWordBlock(data, 2, true), yes ? 1 : 0);
        EXPECT_EQ(m_host.Asked().size(), asked + 1);
        EXPECT_EQ(data.GetQueuedBlockCount(), 0);
        if (yes) {
            EXPECT_EQ(data.GetFilePath(), day);
            EXPECT_EQ(data.GetInstrumentName(), "Linka");
            EXPECT_EQ(ReadWords(day, 0), std::vector<DWORD>{1});
            EXPECT_EQ(ReadWords(day, 1), std::vector<DWORD>{2});
        } else {
            EXPECT_EQ(data.RefusedNewFile(), day);
            EXPECT_TRUE(data.RefusedNewFileDeclined());
            data.Close();
            QFile after(day);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), before);
        }
    }
}

// The next day's file already exists (a copy of an earlier archive), so the
// first block of the day asks before the file is made anew.
class PeriodQuestionTest : public RingTest {
protected:
    void SetUp() override
    {
        RingTest::SetUp();
        Prepare(data);
        ASSERT_EQ(data.Create(86400, 1, 60, Path("den"), ".tst", FALSE, TRUE, "Linka"), 1);
        ASSERT_EQ(WriteWordBlock(data, 1, true), 1);
        ASSERT_TRUE(QFile::copy(first, second));
        m_clock.Set(CTime(2024, 3, 10, 23, 59, 0));
        ASSERT_EQ(WriteWordBlock(data, 2, true), 1);
    }
    // A block of the new day, ended but not written.
    int EndWordBlock(DWORD value)
    {
        data.AddWordRecord(value);
        m_clock.Advance(60);
        return data.EndBlock(TRUE, TRUE, 60);
    }
    // A day-file recording of its own whose next day's file already exists:
    // two blocks written before midnight, the first of the new day ended but
    // not written. Gives the flush mode of that block.
    int BeforeMidnight(TestArchivData& recording, const QString& base)
    {
        Prepare(recording);
        m_clock.Set(CTime(2024, 3, 10, 23, 58, 0));
        EXPECT_EQ(recording.Create(86400, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
        EXPECT_EQ(WriteWordBlock(recording, 1, true), 1);
        EXPECT_TRUE(QFile::copy(recording.GetFilePath(), base + "_Y24D0311H00.tst"));
        m_clock.Set(CTime(2024, 3, 10, 23, 59, 0));
        EXPECT_EQ(WriteWordBlock(recording, 2, true), 1);
        recording.AddWordRecord(3);
        m_clock.Advance(60);
        return recording.EndBlock(TRUE, TRUE, 60);
    }
    QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TestArchivData data;
    const QString first = Path("den_Y24D0310H10.tst");
    const QString second = Path("den_Y24D0311H00.tst");
};

// Writes that come while the user is asked (one run by the box's event
// loop, one from the measurement thread) must neither ask again nor reach
// the file before the answer; the write that asked takes their blocks
// along, in order, once answered Yes.
TEST_F(PeriodQuestionTest, WritesDuringTheQuestionWaitForItsAnswer)
{
    const int mode = EndWordBlock(3);
    ASSERT_EQ(mode, 2);
    int nested = 0;
    m_host.whileAsking = [&] {
        if (nested++ > 0)
            return;
        EXPECT_EQ(data.Flush(TRUE, std::max(EndWordBlock(4), mode), "Linka"), 1);
        std::thread thread([&] { EXPECT_EQ(data.Flush(TRUE, std::max(EndWordBlock(5), mode), "Linka"), 1); });
        thread.join();
        EXPECT_EQ(data.GetQueuedBlockCount(), 3);
    };
    m_host.Answer(true);
    ASSERT_EQ(data.Flush(TRUE, mode, "Linka"), 1);

    EXPECT_EQ(m_host.Asked(), std::vector<int>{32254});
    EXPECT_EQ(data.GetQueuedBlockCount(), 0);
    EXPECT_EQ(data.GetFilePath(), second);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(ReadWords(second, slot), std::vector<DWORD>{DWORD(3 + slot)}) << slot;
    EXPECT_EQ(ReadWords(first, 1), std::vector<DWORD>{2});
}

// No keeps the existing file as it is and gives up the new day's blocks
// instead of holding them (and every later one) for ever; what went to the
// earlier file stays there.
TEST_F(PeriodQuestionTest, NoGivesUpTheNewPeriodAndKeepsBothFiles)
{
    const QByteArray before = Bytes(second);
    const int mode = EndWordBlock(3);
    EXPECT_EQ(data.Flush(TRUE, mode, "Linka"), 0);
    EXPECT_EQ(data.RefusedNewFile(), second);
    EXPECT_EQ(data.GetQueuedBlockCount(), 0);

    EXPECT_EQ(data.Flush(TRUE, std::max(EndWordBlock(4), mode), "Linka"), 0);
    EXPECT_EQ(data.GetQueuedBlockCount(), 0);
    EXPECT_EQ(m_host.Asked().size(), 1u);
    EXPECT_EQ(m_host.LostBlocks(), 2);
    EXPECT_EQ(Bytes(second), before);
    EXPECT_EQ(ReadWords(first, 0), std::vector<DWORD>{1});
    EXPECT_EQ(ReadWords(first, 1), std::vector<DWORD>{2});
}

// The recording stops (a merge's pause, a deactivation) while the user is
// asked about the new day's file: whatever the answer, the stopped archive
// holds no file open afterwards and no refusal is left to end the recording
// when it goes on.
TEST_F(PeriodQuestionTest, AStopWhileAskingLeavesNoFileOpen)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        TestArchivData stopped;
        const int mode = BeforeMidnight(stopped, Path(yes ? "ano" : "ne"));
        ASSERT_EQ(mode, 2);
        m_host.whileAsking = [&] {
            std::thread thread([&] { stopped.StopArchive(FALSE); });
            thread.join();
        };
        m_host.Answer(yes);
        EXPECT_EQ(stopped.Flush(TRUE, mode, "Linka"), 1);
        EXPECT_EQ(stopped.GetFilePath(), QString());
        EXPECT_EQ(stopped.RefusedNewFile(), QString());
        EXPECT_EQ(stopped.GetQueuedBlockCount(), 0);
        m_host.whileAsking = nullptr;
    }
}

// Stopped and started again while the user is asked (a merge's pause): the
// late answer governs nothing any more; the restarted recording keeps its
// own file and writes on into it.
TEST_F(PeriodQuestionTest, ARestartWhileAskingWritesOnInTheRestartedFile)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        TestArchivData recording;
        const QString base = Path(yes ? "ano" : "ne");
        const int mode = BeforeMidnight(recording, base);
        ASSERT_EQ(mode, 2);
        int nested = 0;
        int created = -1;
        QString restartedFile;
        m_host.whileAsking = [&] {
            if (nested++ > 0)
                return;
            std::thread thread([&] {
                recording.StopArchive(FALSE);
                created = recording.Create(86400, 1, 60, base, ".tst", FALSE, TRUE, "Linka");
            });
            thread.join();
            // The new day's name is in the way again: its question waits
            // for the restarted recording's first write.
            restartedFile = recording.RecordingPath();
        };
        // The late answer first; then the restarted recording's own
        // question, at its first write, is answered Yes.
        m_host.Answer(yes);
        m_host.Answer(true);
        EXPECT_EQ(recording.Flush(TRUE, mode, "Linka"), 1);
        m_host.whileAsking = nullptr;
        ASSERT_EQ(created, 1);
        ASSERT_FALSE(restartedFile.isEmpty());
        EXPECT_EQ(recording.RefusedNewFile(), QString());
        const int slot = recording.WriteSlot();
        EXPECT_EQ(WriteWordBlock(recording, 7, true), 1);
        EXPECT_EQ(WriteWordBlock(recording, 8, true), 1);
        EXPECT_EQ(recording.GetFilePath(), restartedFile);
        EXPECT_EQ(recording.GetQueuedBlockCount(), 0);
        EXPECT_EQ(ReadWords(restartedFile, slot), std::vector<DWORD>{7});
        EXPECT_EQ(ReadWords(restartedFile, slot + 1), std::vector<DWORD>{8});
    }
}

TEST_F(RingTest, WithoutOverwritingTheWritePositionStaysInsideTheTable)
{
    TestArchivData data;
    Prepare(data);
    // A day of two 12-hour blocks: 4 slots. Blocks that end early (recording
    // switched off and on, a new geometry) fill them long before the day ends.
    ASSERT_EQ(data.Create(86400, 720, 60, Path("kratky"), ".tst", FALSE, TRUE, "Linka"), 1);
    ASSERT_EQ(data.SlotCount(), 4);
    const QString path = data.GetFilePath();
    for (DWORD i = 0; i < 7; ++i)
        ASSERT_EQ(WriteWordBlock(data, i, true), 1);
    EXPECT_EQ(data.WriteSlot(), 7);
    EXPECT_GT(data.SlotCount(), 7);
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_EQ(ReadWords(path, slot), std::vector<DWORD>{DWORD(slot)}) << slot;
}

TEST_F(RingTest, ResumingWritesOneGapBlockAfterTheNewest)
{
    {
        TestArchivData data;
        StartRing(data, 10);
        for (DWORD i = 0; i < 6; ++i)
            ASSERT_EQ(WriteWordBlock(data, i), 1);
    }
    m_clock.Advance(3600);
    TestArchivData data;
    StartRing(data, 10);
    EXPECT_EQ(data.WriteSlot(), 7);
    CArchivRecordList gap;
    {
        CArchivData reader;
        Prepare(reader);
        ASSERT_TRUE(reader.Open(Path("ring.tst")));
        ASSERT_TRUE(reader.ReadHeader());
        ASSERT_TRUE(reader.ReadBlock(6, gap));
    }
    ASSERT_EQ(gap.size(), 2u);
    EXPECT_EQ(gap[0].type, kRecordBlockMarker);
    EXPECT_EQ(gap[1].type, kRecordError);
    EXPECT_EQ(platform::FromCp1250(gap[1].data), platform::LoadString(platform::IDS_NOT_ALL_DATA_READ));
    EXPECT_EQ(ReadWords(Path("ring.tst"), 5), std::vector<DWORD>{5});
    // The block start that the new geometry aligned is queued again.
    const CArchivRecordList current = data.List(data.CurrentListIndex());
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].type, kRecordBlockMarker);
}

// Taken up between two minutes: the gap block must not start after the
// block that follows it. A merge into the file makes each block's slot
// start its first record, and a reader that takes blocks by their starts
// would meet the gap after the recording that follows it.
TEST_F(RingTest, TheGapBlockOfAResumedRecordingStartsNoLaterThanTheNextBlock)
{
    {
        TestArchivData data;
        StartRing(data, 10);
        for (DWORD i = 0; i < 3; ++i)
            ASSERT_EQ(WriteWordBlock(data, i), 1);
    }
    m_clock.Set(CTime(2024, 3, 10, 23, 59, 30));
    TestArchivData data;
    StartRing(data, 10);
    const int gapSlot = data.WriteSlot() - 1;
    ASSERT_EQ(WriteWordBlock(data, 7), 1);
    CArchivRecordList gap;
    {
        CArchivData reader;
        Prepare(reader);
        ASSERT_TRUE(reader.Open(Path("ring.tst")));
        ASSERT_TRUE(reader.ReadHeader());
        ASSERT_TRUE(reader.ReadBlock(gapSlot, gap));
    }
    ASSERT_FALSE(gap.empty());
    ASSERT_EQ(gap[0].type, kRecordBlockMarker);
    const CArchivHeader disk = DiskHeader(Path("ring.tst"));
    EXPECT_EQ(ReadWords(Path("ring.tst"), gapSlot + 1), std::vector<DWORD>{7});
    EXPECT_LE(gap[0].time, disk.slotTable[std::size_t(gapSlot) + 1]);
    EXPECT_LE(disk.slotTable[std::size_t(gapSlot)], disk.slotTable[std::size_t(gapSlot) + 1]);
}

// The computer's clock set back an hour between two blocks: the recording
// taken up again later goes on after the block written last, which starts
// earlier on the clock than the blocks written before the setting. Nothing
// written is overwritten.
TEST_F(RingTest, ResumingAfterTheClockWasSetBackGoesOnAfterTheBlockWrittenLast)
{
    {
        TestArchivData data;
        StartRing(data, 10);
        for (DWORD i = 0; i < 3; ++i)
            ASSERT_EQ(WriteWordBlock(data, i), 1);
        m_clock.Advance(-3600);
        for (DWORD i = 3; i < 5; ++i)
            ASSERT_EQ(WriteWordBlock(data, i), 1);
    }
    m_clock.Advance(600);
    TestArchivData data;
    StartRing(data, 10);
    EXPECT_EQ(data.WriteSlot(), 6);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(ReadWords(Path("ring.tst"), slot), std::vector<DWORD>{DWORD(slot)}) << slot;
}

// An archive moved to another folder while the old folder stays: resumed
// there, its blocks, its next period's file and its messages follow the file,
// not the folder its header was written in.
TEST_F(RingTest, AResumedArchiveMovedToAnotherFolderKeepsToItsNewPlace)
{
    struct Case {
        const char* base;
        BOOL overwrite; // one file, or a file per day
        const char* file;
    };
    const Case cases[] = {{"ring", TRUE, "ring.tst"}, {"den", FALSE, "den_Y24D0310H10.tst"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const bool perPeriod = !c.overwrite;
        const int total = perPeriod ? 86400 : 4 * 60;
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("stary")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("novy")));
        const QString oldPath = Path(QStringLiteral("stary/") + c.file);
        const QString newPath = Path(QStringLiteral("novy/") + c.file);
        {
            TestArchivData data;
            Prepare(data);
            ASSERT_EQ(data.Create(total, 1, 60, Path(QStringLiteral("stary/") + c.base), ".tst", c.overwrite, TRUE,
                                  "Linka"),
                      1);
            ASSERT_EQ(WriteWordBlock(data, 1, perPeriod), 1);
        }
        ASSERT_TRUE(QFile::rename(oldPath, newPath));

        m_clock.Advance(600);
        TestArchivData data;
        Prepare(data);
        ASSERT_EQ(data.Create(total, 1, 60, Path(QStringLiteral("novy/") + c.base), ".tst", c.overwrite, TRUE, "Linka"),
                  1);
        ASSERT_EQ(data.GetFilePath(), newPath);
        EXPECT_EQ(data.Name(), newPath);
        ASSERT_EQ(WriteWordBlock(data, 2, perPeriod), 1);
        EXPECT_EQ(DiskHeader(newPath).name, newPath);
        EXPECT_FALSE(QFile::exists(oldPath));

        if (perPeriod) {
            // The day ends: the next day's file is made beside this one.
            m_clock.Set(CTime(2024, 3, 10, 23, 59, 0));
            ASSERT_EQ(WriteWordBlock(data, 3, true), 1);
            data.AddWordRecord(4);
            m_clock.Advance(60);
            ASSERT_EQ(data.EndBlock(TRUE, TRUE, 60), 2);
            ASSERT_EQ(data.Flush(TRUE, 2, "Linka"), 1);
            EXPECT_EQ(data.GetFilePath(), Path("novy/den_Y24D0311H00.tst"));
            EXPECT_FALSE(QFile::exists(Path("stary/den_Y24D0311H00.tst")));
        } else {
            // A file that cannot be put on disk is reported by where it is.
            m_provider->FailWhen([](const std::string& op, const std::string&) { return op == "flush"; });
            EXPECT_EQ(WriteWordBlock(data, 3), 0);
            ASSERT_EQ(m_host.FileErrors().size(), 1u);
            EXPECT_EQ(m_host.FileErrors()[0], newPath);
            m_provider->FailWhen(nullptr);
        }
    }
}

TEST_F(RingTest, AFailedBlockWriteStaysQueuedAndIsReported)
{
    TestArchivData data;
    StartRing(data, 6);
    ASSERT_EQ(WriteWordBlock(data, 0), 1);
    m_provider->FailWhen([](const std::string& op, const std::string& name) { return op == "write" && name == "A1"; });
    EXPECT_EQ(WriteWordBlock(data, 1), 0);
    EXPECT_EQ(data.GetQueuedBlockCount(), 1);
    EXPECT_EQ(m_host.NotWrittenReports(), 1);
    EXPECT_EQ(DiskHeader(Path("ring.tst")).slotTable[1], 0u); // not claimed on disk

    m_provider->FailWhen(nullptr);
    ASSERT_EQ(WriteWordBlock(data, 2), 1);
    EXPECT_EQ(data.GetQueuedBlockCount(), 0);
    EXPECT_EQ(ReadWords(Path("ring.tst"), 1), std::vector<DWORD>{1});
    EXPECT_EQ(ReadWords(Path("ring.tst"), 2), std::vector<DWORD>{2});
    EXPECT_NE(DiskHeader(Path("ring.tst")).slotTable[1], 0u);
}

// The disk fills up under a recording, with the real compound file behind
// the store: the write that the system refuses part-way leaves the open file
// unusable. The blocks wait in memory, the file is opened again as it is on
// disk, and once there is room every waiting block reaches it, in order and
// once, with the next block or when the recording stops; a document that
// shares the file reads them too. A disk still full at the stop gives the
// blocks up and says so; the file keeps what it had.
TEST_F(RingTest, BlocksHeldOnAFullDiskReachTheFileWhenThereIsRoom)
{
    std::atomic<bool> full{false};
    std::atomic<int> syncFailures{0};
    CArchivFileList::Instance().SetProvider(archive::CreateCfbStorageProvider([&](cfb::CompoundFile& file) {
        file.setFileFaultForTesting([&](cfb::CompoundFile::FileCall call, std::uint64_t, std::uint64_t) {
            if (call == cfb::CompoundFile::FileCall::Sync)
                return syncFailures.fetch_sub(1) > 0 ? EIO : 0;
            return full.load() ? ENOSPC : 0;
        });
    }));
    struct Case {
        const char* name;
        int fullBlocks;    // blocks ended while the disk is full
        int syncFailures;  // or: the next syncs fail, once the block is in
        bool roomAtStop;   // room again only when the recording stops
        bool stillFull;    // full until after the stop
    };
    const Case cases[] = {
        {"one block", 1, 0, false, false},
        {"several blocks", 4, 0, false, false},
        {"room at the stop", 3, 0, true, false},
        {"a failed sync", 0, 1, false, false},
        {"full at the stop", 3, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name).replace(' ', '_');
        const QString path = Path(name + ".tst");
        const int lostBefore = m_host.LostBlocks();
        {
            TestArchivData data;
            StartRing(data, 20, name);
            ASSERT_EQ(WriteWordBlock(data, 0), 1);
            CArchivData document;
            Prepare(document);
            ASSERT_EQ(document.Open(path), 1);

            full = c.fullBlocks > 0;
            syncFailures = c.syncFailures;
            const int failing = std::max(c.fullBlocks, c.syncFailures);
            for (int i = 1; i <= failing; ++i) {
                EXPECT_EQ(WriteWordBlock(data, DWORD(i)), 0) << i;
                EXPECT_EQ(data.GetQueuedBlockCount(), i);
            }
            EXPECT_EQ(data.GetFilePath(), path) << "the recording lost its file";

            int last = failing;
            if (!c.stillFull) {
                full = false;
                if (!c.roomAtStop) {
                    ASSERT_EQ(WriteWordBlock(data, DWORD(++last)), 1);
                }
            }
            data.StopArchive(TRUE);
            full = false;
            if (c.stillFull) {
                EXPECT_EQ(m_host.LostBlocks() - lostBefore, failing);
                last = 0;
            }
            EXPECT_EQ(data.GetQueuedBlockCount(), 0);
            EXPECT_TRUE(m_host.FileErrors().empty());

            // The document that kept the file open reads what the recording
            // wrote after the disk filled.
            ASSERT_EQ(document.ReadHeader(), 1);
            CArchivRecordList block;
            EXPECT_EQ(document.ReadBlock(last, block), 1);
            EXPECT_EQ(WordsOf(block), std::vector<DWORD>{DWORD(last)});
        }
        // A fresh reader: every block once, slot by slot in the order ended.
        std::vector<DWORD> words;
        for (int slot = 0; slot < 20; ++slot) {
            const std::vector<DWORD> got = ReadWords(path, slot);
            words.insert(words.end(), got.begin(), got.end());
        }
        std::vector<DWORD> expected(std::size_t(c.stillFull ? 1 : std::max(c.fullBlocks, c.syncFailures) + 1
                                                                      + (c.roomAtStop ? 0 : 1)));
        std::iota(expected.begin(), expected.end(), DWORD(0));
        EXPECT_EQ(words, expected);
    }
}

// The disk is full when the new day's file is due. That is no refusal: the
// new day's blocks wait in memory, the recording goes on, and once there is
// room the file is made and takes them, in order and once (also when the
// room comes only with the stop). Blocks of the old day still waiting go to
// the old file first.
TEST_F(RingTest, ANewDaysFileTheDiskCannotTakeYetIsMadeOnceThereIsRoom)
{
    enum Disk { Room, Full, RoomForTheFirstSectorsOnly };
    std::atomic<int> disk{Room};
    CArchivFileList::Instance().SetProvider(archive::CreateCfbStorageProvider([&](cfb::CompoundFile& file) {
        file.setFileFaultForTesting([&](cfb::CompoundFile::FileCall call, std::uint64_t offset, std::uint64_t) {
            if (call == cfb::CompoundFile::FileCall::Sync || disk == Room)
                return 0;
            // The new file's first sectors still fit; its settings do not.
            return disk == RoomForTheFirstSectorsOnly && offset == 0 ? 0 : ENOSPC;
        });
    }));
    struct Case {
        const char* name;
        Disk full;
        bool fullBeforeMidnight; // the old day's last block waits too
        bool roomAtStop;         // room again only when the recording stops
    };
    const Case cases[] = {
        {"full", Full, false, false},
        {"settings not written", RoomForTheFirstSectorsOnly, false, false},
        {"full before midnight", Full, true, false},
        {"room at the stop", Full, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = QString::fromLatin1(c.name).replace(' ', '_');
        const QString first = Path(base + "_Y24D0310H10.tst");
        const QString second = Path(base + "_Y24D0311H00.tst");
        const int lostBefore = m_host.LostBlocks();
        disk = Room;
        m_clock.Set(CTime(2024, 3, 10, 10, 25, 30));
        TestArchivData data;
        Prepare(data);
        ASSERT_EQ(data.Create(86400, 1, 60, Path(base), ".tst", FALSE, TRUE, "Linka"), 1);
        ASSERT_EQ(WriteWordBlock(data, 1, true), 1);
        m_clock.Set(CTime(2024, 3, 10, 23, 59, 0));
        if (c.fullBeforeMidnight)
            disk = c.full;
        EXPECT_EQ(WriteWordBlock(data, 2, true), c.fullBeforeMidnight ? 0 : 1);
        disk = c.full;

        data.AddWordRecord(3);
        m_clock.Advance(60);
        ASSERT_EQ(data.EndBlock(TRUE, TRUE, 60), 2);
        EXPECT_EQ(data.Flush(TRUE, 2, "Linka"), 0);
        EXPECT_EQ(WriteWordBlock(data, 4, true), 0);
        EXPECT_TRUE(data.RefusedNewFile().isEmpty()) << "a full disk taken for the user's No";
        EXPECT_EQ(data.GetQueuedBlockCount(), c.fullBeforeMidnight ? 3 : 2);
        EXPECT_FALSE(QFile::exists(second)) << "a new file without its settings is left behind";
        EXPECT_EQ(data.GetWritePath(), c.fullBeforeMidnight ? first : second);

        disk = Room;
        if (c.roomAtStop) {
            data.StopArchive(TRUE);
        } else {
            ASSERT_EQ(WriteWordBlock(data, 5, true), 1);
            EXPECT_EQ(data.GetFilePath(), second);
        }
        EXPECT_EQ(data.GetQueuedBlockCount(), 0);
        EXPECT_EQ(m_host.LostBlocks(), lostBefore);
        EXPECT_TRUE(m_host.Asked().empty());
        EXPECT_EQ(ReadWords(first, 0), std::vector<DWORD>{1});
        EXPECT_EQ(ReadWords(first, 1), std::vector<DWORD>{2});
        std::vector<DWORD> words;
        for (int slot = 0; slot < 4; ++slot) {
            const std::vector<DWORD> got = ReadWords(second, slot);
            words.insert(words.end(), got.begin(), got.end());
        }
        const std::vector<DWORD> expected = c.roomAtStop ? std::vector<DWORD>{3, 4} : std::vector<DWORD>{3, 4, 5};
        EXPECT_EQ(words, expected);
        data.StopArchive(FALSE);
    }
}

// The same on a real small filesystem filled to its last byte: the new
// day's file cannot be made, nothing is left at its path to be asked about
// later, and once there is room the waiting blocks reach it.
TEST_F(RingTest, ANewDaysFileOnAFullSmallFilesystemIsMadeOnceThereIsRoom)
{
    testsupport::SmallDisk disk;
    std::string why;
    const QString folder = disk.Prepare(m_dir.path(), why);
    if (folder.isEmpty())
        GTEST_SKIP() << "no small filesystem to fill up: " << why;
    CArchivFileList::Instance().SetProvider(archive::CreateCfbStorageProvider());
    const QString base = QDir(folder).filePath(QStringLiteral("den"));
    const QString second = base + "_Y24D0311H00.tst";
    TestArchivData data;
    Prepare(data);
    ASSERT_EQ(data.Create(86400, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
    ASSERT_EQ(WriteWordBlock(data, 1, true), 1);
    m_clock.Set(CTime(2024, 3, 10, 23, 59, 0));
    ASSERT_EQ(WriteWordBlock(data, 2, true), 1);

    disk.Fill();
    data.AddWordRecord(3);
    m_clock.Advance(60);
    ASSERT_EQ(data.EndBlock(TRUE, TRUE, 60), 2);
    EXPECT_EQ(data.Flush(TRUE, 2, "Linka"), 0);
    EXPECT_EQ(WriteWordBlock(data, 4, true), 0);
    EXPECT_TRUE(data.RefusedNewFile().isEmpty());
    EXPECT_EQ(data.GetQueuedBlockCount(), 2);
    EXPECT_FALSE(QFile::exists(second));

    disk.Free();
    ASSERT_EQ(WriteWordBlock(data, 5, true), 1);
    EXPECT_EQ(data.GetQueuedBlockCount(), 0);
    EXPECT_EQ(m_host.LostBlocks(), 0);
    EXPECT_TRUE(m_host.Asked().empty());
    std::vector<DWORD> words;
    for (int slot = 0; slot < 4; ++slot) {
        const std::vector<DWORD> got = ReadWords(second, slot);
        words.insert(words.end(), got.begin(), got.end());
    }
    EXPECT_EQ(words, (std::vector<DWORD>{3, 4, 5}));
    EXPECT_EQ(ReadWords(base + "_Y24D0310H10.tst", 1), std::vector<DWORD>{2});
    data.StopArchive(FALSE);
}

TEST_F(RingTest, AFileThatCannotBePutOnDiskStopsTheRecording)
{
    TestArchivData data;
    StartRing(data, 6);
    m_provider->FailWhen([](const std::string& op, const std::string&) { return op == "flush"; });
    EXPECT_EQ(WriteWordBlock(data, 0), 0);
    ASSERT_EQ(m_host.FileErrors().size(), 1u);
    EXPECT_EQ(m_host.FileErrors()[0], Path("ring.tst"));
    EXPECT_TRUE(data.GetFilePath().isEmpty());
    EXPECT_EQ(CArchivFileList::Instance().Find(Path("ring.tst")), nullptr);
    EXPECT_EQ(WriteWordBlock(data, 1), 0);
    EXPECT_EQ(data.GetQueuedBlockCount(), 2);
}

TEST_F(RingTest, AnUnreadableBlockEndsWithAnErrorRecord)
{
    TestArchivData data;
    StartRing(data, 6);
    ASSERT_EQ(WriteWordBlock(data, 0), 1);
    const CArchivRecordList records = {{1000, kRecordFull, "abc"}, {1060, kRecordChanged, "d"}};
    const QByteArray whole = archive::EncodeBlock(records);
    ASSERT_EQ(StorageOf(Path("ring.tst"))->WriteStream("A0", whole.left(whole.size() - 1)),
              archive::StorageStatus::Ok);

    CArchivData reader;
    Prepare(reader);
    ASSERT_TRUE(reader.Open(Path("ring.tst")));
    ASSERT_TRUE(reader.ReadHeader());
    CArchivRecordList out;
    EXPECT_EQ(reader.ReadBlock(0, out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].time, 1000u);
    EXPECT_EQ(out[1].type, kRecordError);
    EXPECT_EQ(out[1].time, 1002u);
    EXPECT_EQ(platform::FromCp1250(out[1].data), QString::fromUtf8("Nepadařilo se přečíst všechna data."));

    // A missing block: the error record follows the slot's start.
    out.clear();
    m_provider->FailWhen([](const std::string& op, const std::string&) { return op == "read"; });
    EXPECT_EQ(reader.ReadBlock(1, out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].time, 2u); // slot 1 is the collecting slot: start 0 on disk
    EXPECT_EQ(reader.ReadBlock(6, out), 0); // outside the ring: nothing
    EXPECT_EQ(out.size(), 1u);
}

// Streams read one after another from one compound file: each read gives
// that stream's bytes, also while the caller still holds an earlier read, and
// a stream that cannot be read leaves the caller's bytes as they were.
TEST_F(RingTest, StreamsReadInTurnKeepEachOnesBytes)
{
    const auto provider = archive::CreateCfbStorageProvider();
    const QString path = Path(QStringLiteral("streams.tst"));
    const auto bytesOf = [](int size, char seed) {
        QByteArray b(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            b[i] = char(seed + i * 7);
        return b;
    };
    const std::vector<std::pair<std::string, QByteArray>> streams = {
        {"A0", bytesOf(5000, 1)}, {"A1", bytesOf(3000, 2)}, {"A2", bytesOf(0, 3)},
        {"A3", bytesOf(6000, 4)}, {"big", bytesOf((1 << 20) + 10, 5)}};
    {
        auto storage = provider->Create(path, true);
        ASSERT_TRUE(storage);
        for (const auto& [name, bytes] : streams)
            ASSERT_EQ(storage->WriteStream(name, bytes), archive::StorageStatus::Ok) << name;
        ASSERT_EQ(storage->Flush(), archive::StorageStatus::Ok);
    }
    auto storage = provider->Open(path);
    ASSERT_TRUE(storage);
    std::vector<QByteArray> held;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, bytes] : streams) {
            QByteArray read;
            ASSERT_EQ(storage->ReadStream(name, read), archive::StorageStatus::Ok) << name;
            EXPECT_EQ(read, bytes) << name;
            // The first round keeps every read, the second lets each go.
            if (round == 0)
                held.push_back(read);
        }
    }
    for (std::size_t i = 0; i < streams.size(); ++i)
        EXPECT_EQ(held[i], streams[i].second) << streams[i].first;
    QByteArray kept = held[0];
    EXPECT_NE(storage->ReadStream("A9", kept), archive::StorageStatus::Ok);
    EXPECT_EQ(kept, streams[0].second);
}

} // namespace
// Started again within the last interval before its period's end, the
// recording's first block is already the next period's: it goes into that
// period's file, made anew, and the ending period's file (whose name the
// clock still gives) is neither asked about nor written.
TEST_F(RingTest, AStartInThePeriodsLastIntervalMakesTheNextPeriodsFile)
{
    const struct {
        int period;
        CTime recorded;
        CTime started;
        const char* next;
    } cases[] = {
        {3600, CTime(2024, 3, 10, 8, 20, 0), CTime(2024, 3, 10, 8, 59, 30), "_Y24D0310H09.tst"},
        {86400, CTime(2024, 3, 10, 10, 20, 0), CTime(2024, 3, 10, 23, 59, 30), "_Y24D0311H00.tst"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        const QString base = Path(QStringLiteral("obdobi%1").arg(n++));
        const QString ending = RecordWords(c.period, c.recorded, base, {1});
        ASSERT_FALSE(ending.isEmpty());
        m_clock.Set(c.started);
        TestArchivData data;
        Prepare(data);
        ASSERT_EQ(data.Create(c.period, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
        EXPECT_FALSE(data.IsNewFileDue());
        EXPECT_EQ(data.GetFilePath(), base + c.next);
        m_clock.Advance(30);
        ASSERT_EQ(WriteWordBlock(data, 2, true), 1);
        EXPECT_TRUE(m_host.Asked().empty());
        EXPECT_EQ(ReadWords(ending, 0), std::vector<DWORD>{1});
        EXPECT_EQ(ReadWords(base + c.next, 0), std::vector<DWORD>{2});
    }
}

// Blocks held during a merge are ended one after another once it is done,
// while the clock may still show the old period's last interval: the block
// that rolls into the next period's file names that file, never the ending
// period's own (which would then be asked about as a file in the way).
TEST_F(RingTest, BlocksEndedAtOnceAcrossAPeriodsEndRollIntoTheNextPeriodsFile)
{
    const QString base = Path("naraz");
    m_clock.Set(CTime(2024, 3, 10, 10, 20, 0));
    TestArchivData data;
    Prepare(data);
    ASSERT_EQ(data.Create(86400, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
    const QString ending = data.GetFilePath();
    ASSERT_EQ(WriteWordBlock(data, 1, true), 1);

    m_clock.Set(CTime(2024, 3, 10, 23, 59, 30));
    data.AddWordRecord(2);
    const int due = data.EndBlock(TRUE, TRUE, 60);
    ASSERT_EQ(data.Flush(TRUE, due, "Linka"), 1);
    data.AddWordRecord(3); // the same second
    ASSERT_EQ(data.EndBlock(TRUE, TRUE, 60), 2);
    ASSERT_EQ(data.Flush(TRUE, 2, "Linka"), 1);

    const QString next = base + "_Y24D0311H00.tst";
    EXPECT_EQ(data.GetFilePath(), next);
    EXPECT_TRUE(m_host.Asked().empty());
    EXPECT_EQ(ReadWords(next, 0), std::vector<DWORD>{3});
    EXPECT_EQ(ReadWords(ending, 1), std::vector<DWORD>{2});
}

// The period of hour files is the hour whatever ends the blocks: blocks
// ended one after another (held during a merge, or at a new clock time)
// with no due check between them must not make the next period a day long,
// which would keep every later hour in the file of the first.
TEST_F(RingTest, HourFilesRollEveryHourAfterBlocksEndedAtOnce)
{
    TestArchivData data;
    Prepare(data);
    const QString base = Path("hodiny");
    m_clock.Set(CTime(2024, 3, 10, 10, 20, 0));
    ASSERT_EQ(data.Create(3600, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
    for (const int hour : {10, 11}) {
        m_clock.Set(CTime(2024, 3, 10, hour, 59, 30));
        ASSERT_EQ(data.IsPeriodDue(3600, 60), 1) << hour;
        data.AddWordRecord(DWORD(hour));
        ASSERT_EQ(data.Flush(TRUE, data.EndBlock(TRUE, TRUE, 60), "Linka"), 1);
        data.AddWordRecord(DWORD(hour + 1));
        ASSERT_EQ(data.EndBlock(TRUE, TRUE, 60), 2) << hour;
        ASSERT_EQ(data.Flush(TRUE, 2, "Linka"), 1);
        const QString next = base + QString::asprintf("_Y24D0310H%02d.tst", hour + 1);
        EXPECT_EQ(data.GetFilePath(), next);
        EXPECT_EQ(ReadWords(next, 0), std::vector<DWORD>{DWORD(hour + 1)});
    }
    EXPECT_TRUE(m_host.Asked().empty());
}

} // namespace storetest
