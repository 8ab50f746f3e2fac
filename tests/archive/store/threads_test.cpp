#include "StoreTestSupport.h"

#include "archive/store/ArchivSeriesRegistry.h"
#include "archive/store/QorinArchivData.h"

#include "support/WaitUntil.h"

#include <QDir>

#include <condition_variable>
#include <thread>

namespace storetest {
namespace {

class ThreadsTest : public StoreTest {};

// A measurement thread queues records and ends blocks while another thread
// writes them and a third reads the lists, as the main thread does.
TEST_F(ThreadsTest, WriterAndFlusherTogether)
{
    constexpr int kBlocks = 120;
    constexpr int kRecordsPerBlock = 5;
    TestArchivData data;
    StartRing(data, kBlocks + 2);

    std::mutex mutex;
    std::condition_variable wake;
    int ended = 0;
    bool done = false;

    std::thread flusher([&]() {
        int flushed = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&]() { return ended > flushed || done; });
            if (ended == flushed && done)
                return;
            flushed = ended;
            lock.unlock();
            data.Flush(FALSE, 1, "Linka");
        }
    });
    std::atomic<bool> reading{true};
    std::thread reader([&]() {
        CArchivEventList events;
        while (reading.load()) {
            data.CollectEvents(events);
            (void)data.GetNewestDataTime();
            (void)data.CountDataRecords(TRUE);
            CTime start, last, full;
            data.GetRingFillTime(60, kRecordsPerBlock, start, last, full);
            (void)data.GetGraphPosition();
            std::this_thread::yield();
        }
    });

    std::thread writer([&]() {
        for (int block = 0; block < kBlocks; ++block) {
            for (int r = 0; r < kRecordsPerBlock; ++r) {
                data.AddWordRecord(DWORD(block * kRecordsPerBlock + r));
                data.AddDataRecord(m_clock.Get());
                if (r == 2)
                    data.AddRecord("chyba", kRecordError);
                m_clock.Advance(60);
            }
            ASSERT_EQ(data.EndBlock(FALSE, TRUE, 60), 1);
            {
                std::lock_guard lock(mutex);
                ++ended;
            }
            wake.notify_one();
        }
    });
    writer.join();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_one();
    flusher.join();
    reading = false;
    reader.join();

    ASSERT_EQ(data.Flush(FALSE, 1, "Linka"), 1);
    EXPECT_EQ(data.GetQueuedBlockCount(), 0);
    for (int block = 0; block < kBlocks; ++block) {
        std::vector<DWORD> expected;
        for (int r = 0; r < kRecordsPerBlock; ++r)
            expected.push_back(DWORD(block * kRecordsPerBlock + r));
        ASSERT_EQ(ReadWords(data.GetFilePath(), block), expected) << block;
    }
}

// The live graph reads the write lists while the measurement thread fills
// them, ends and writes blocks and starts again on a new time: the graph
// part takes the lists only through the store, and ends with the points
// the lists hold.
TEST_F(ThreadsTest, LiveGraphsPublishedWhileTheRingIsWritten)
{
    constexpr int kBlocks = 40;
    constexpr int kRecordsPerBlock = 10;
    CQorinArchivData store;
    Prepare(store);
    ASSERT_EQ(store.Create(600, kRecordsPerBlock, 60, Path("graf"), CQorinArchivData::Extension(), TRUE, TRUE,
                           "Linka"),
              1);
    CArchivSeriesRegistry& registry = store.SeriesRegistry();
    ASSERT_TRUE(registry.AddGraphSeries(QStringLiteral("Proud"), QStringLiteral("A"), QStringLiteral("I"), 0, 10, 0));
    store.ResetGraphTimeBase(3600);

    std::atomic<bool> writing{true};
    std::thread graph([&]() {
        for (int turn = 0; writing.load(); ++turn) {
            if (turn % 7 == 0)
                store.PublishOneList();
            else if (turn % 5 == 0)
                store.PublishToGraphs();
            else
                store.RefreshGraphs();
            (void)store.GetGraphPosition();
            (void)store.GraphStageLists(0);
            std::this_thread::yield();
        }
    });
    CQorinAktData v;
    v.ctWord = 0x8000 | 20;
    for (int block = 0; block < kBlocks; ++block) {
        for (int r = 0; r < kRecordsPerBlock; ++r) {
            m_clock.Advance(60);
            store.AddMeasurementRecord(v);
        }
        if (block == kBlocks / 2)
            store.RestartAtNewTime(FALSE, TRUE, kRecordsPerBlock, 60);
        else
            ASSERT_EQ(store.Flush(FALSE, store.EndBlock(FALSE, TRUE, 60), "Linka"), 1);
    }
    for (int r = 0; r < 3; ++r) {
        m_clock.Advance(60);
        store.AddMeasurementRecord(v);
    }
    writing = false;
    graph.join();

    store.PublishToGraphs();
    const CGraphTrace* proud = registry.FindGraphSeries(u"Proud");
    std::size_t points = 0;
    for (int channel = 0; channel < 3; ++channel)
        points += proud->Points(channel).size();
    int measurements = 0;
    for (int list = 0; list < 3; ++list)
        measurements += store.CountListDataRecords(list, FALSE) + 1;
    EXPECT_EQ(points, std::size_t(measurements));
    // The cursor stands on the newest measurement, inside the axis the
    // series were given.
    EXPECT_GT(proud->Span(), 0);
    EXPECT_GT(store.GetGraphPosition(), 0);
    EXPECT_LE(store.GetGraphPosition(), 30000);
}

// The recording is stopped (a merge's pause, from the measurement thread)
// while another write makes the next period's file for its first block: the
// block waiting for that file is written, not lost, and the file is no
// damaged one. Taken up again in that period, the recording goes on in the
// file; nothing is set aside. The stop may land while the file itself is
// made or once it is there and gets its settings stream.
TEST_F(ThreadsTest, AStopWhileTheNextPeriodsFileIsMadeLosesNothingAndLeavesNothingToSetAside)
{
    const struct {
        const char* op;
        const char* name; // empty: the next period's file
    } moments[] = {{"create-file", ""}, {"create", "nastaveni"}};
    int round = 0;
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.op);
        const QString base = Path(QStringLiteral("pozastaveno%1").arg(++round));
        const QString next = base + "_Y24D0310H11.tst";
        const std::string target = *moment.name ? std::string(moment.name) : next.toStdString();
        m_provider->FailWhen({});
        TestArchivData data;
        Prepare(data);
        m_clock.Set(CTime(2024, 3, 10, 10, 58, 0));
        ASSERT_EQ(data.Create(3600, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
        // The last block of the hour, then the first of the next one's file.
        m_clock.Set(CTime(2024, 3, 10, 10, 59, 0));
        for (const DWORD word : {1, 2}) {
            m_clock.Advance(1);
            data.AddWordRecord(word);
            ASSERT_EQ(data.EndBlock(TRUE, TRUE, 60), int(word)) << word;
            if (word == 1) {
                ASSERT_EQ(data.Flush(TRUE, 1, "Linka"), 1);
            }
        }

        std::thread stop;
        m_provider->FailWhen([&](const std::string& op, const std::string& name) {
            if (op == moment.op && name == target && !stop.joinable()) {
                stop = std::thread([&] { data.StopArchive(TRUE); });
                // The stop reaches the block while the file is still being
                // made (it would give the block up at once), or it waits for
                // the write that makes it; either way it has been counted by
                // then.
                testsupport::WaitUntil([&] { return m_host.LostBlocks() > 0; }, 500);
            }
            return false;
        });
        data.Flush(TRUE, 2, "Linka");
        ASSERT_TRUE(stop.joinable());
        stop.join();
        m_provider->FailWhen({});
        EXPECT_EQ(m_host.LostBlocks(), 0);
        EXPECT_EQ(m_host.NotWrittenReports(), 0);
        EXPECT_EQ(ReadWords(next, 0), std::vector<DWORD>{2});

        m_clock.Set(CTime(2024, 3, 10, 10, 59, 45));
        ASSERT_EQ(data.Create(3600, 1, 60, base, ".tst", FALSE, TRUE, "Linka"), 1);
        EXPECT_EQ(data.GetFilePath(), next);
        m_clock.Advance(30);
        ASSERT_EQ(WriteWordBlock(data, 3, true), 1);
        EXPECT_EQ(ReadWords(next, 0), std::vector<DWORD>{2});
        EXPECT_TRUE(m_host.Notices().empty());
        EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.poskozeny-*")}, QDir::Files).isEmpty());
        data.StopArchive(FALSE);
    }
}

} // namespace
} // namespace storetest
