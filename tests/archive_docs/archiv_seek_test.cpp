// Seeking in an archive window by time and by value-list row, the list and
// graph modes, and the window's block table and storage copy.
#include "DocTestSupport.h"

#include "archive_docs/FamilyArchivDocs.h"
#include "archive/store/ArchivFileList.h"
#include "archive/store/ArchivWindow.h"
#include "archive/store/CfbArchivStorage.h"

namespace {

using namespace doctest;

class ArchivSeekTest : public ArchivDocTest {
protected:
    void SetUp() override
    {
        ArchivDocTest::SetUp();
        for (int b = 0; b < 3; ++b)
            WriteBlock();
        m_doc = OpenDoc<CVKArchivDoc>(m_view);
    }
    CArchivNavigator& Nav() { return m_doc->Navigator(); }

    CVKArchivDoc* m_doc = nullptr;
    HintView* m_view = nullptr;
};

// The times are read before the seeks: a time 59 s past record 5 still finds record 5, exactly
// record 15 finds 15, one second earlier finds 14, and an hour before the first or after the last
// record clamps to record 0 or 29.
TEST_F(ArchivSeekTest, TimeAndThousandthsOfTheWindowFindTheLastRecordNotLaterThanThem)
{
    // 30 records a minute apart in three blocks; the window holds them all.
    struct Case {
        std::int64_t time;
        int expected;
    };
    // The time is widened to a signed 64-bit value before the offset is added, so negative offsets
    // such as -3600 give an earlier time instead of wrapping.
    const auto at = [this](int i, int offset) { return std::int64_t(m_times[std::size_t(i)].GetTime()) + offset; };
    const Case cases[] = {
        {at(5, 59), 5}, {at(15, 0), 15}, {at(15, -1), 14}, {at(0, -3600), 0}, {at(29, 3600), 29},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Nav().SeekTimeInBlocks(CTime(CTime::time_type(c.time))), 1) << c.time;
        EXPECT_EQ(Nav().GetCurrentRecord(), c.expected) << c.time;
        EXPECT_EQ(m_doc->GetFamilyArchiv().GetCurrentRecordTime(), m_times[std::size_t(c.expected)]);
    }
    CTime start;
    CTime end;
    Nav().GetWindow(start, end);
    // 500 thousandths of the window length lands on its midpoint, the halved length rounded down
    // by integer division.
    const CTime middle = archive::SeekTimeOf(start, int(end.GetTime() - start.GetTime()), 500);
    EXPECT_EQ(middle.GetTime(), start.GetTime() + (end.GetTime() - start.GetTime()) / 2);
    // Whole thousandths land where the tool bar's integer arithmetic put
    // them; a fraction (a click in a graph zoomed in time) adds its seconds,
    // cut towards the start.
    const CTime from(CTime::time_type(1'700'000'000));
    struct Fraction {
        int length;
        double permille;
        std::int64_t offset;
    };
    // Each expected offset is length times permille over 1000 with the fraction dropped. For
    // example, 31,622,400 at 999 gives 31,590,777.6, so 31,590,777. 86,399 at 333 gives
    // 28,770.867, so 28,770. 3,599 at 0.5 gives 1.7995, so 1. At -0.5 it gives -1, and at -1.0 it
    // gives -3.599, so -3.
    for (const Fraction& f : {Fraction{31'622'400, 1.0, 31'622}, Fraction{31'622'400, 999.0, 31'590'777},
                              Fraction{31'622'400, 1000.0, 31'622'400}, Fraction{86'399, 333.0, 28'770},
                              Fraction{31'622'400, 2.5, 79'056}, Fraction{31'622'400, 0.0316, 999},
                              Fraction{3'599, 0.5, 1}, Fraction{3'599, -0.5, -1}, Fraction{3'599, -1.0, -3}}) {
        EXPECT_EQ(std::int64_t(archive::SeekTimeOf(from, f.length, f.permille).GetTime()) - from.GetTime(), f.offset)
            << f.length << " " << f.permille;
    }
    // Here the Case time field is a count of thousandths: 0 reaches the first record and 1000 the
    // last, record 29.
    for (const Case& c : {Case{0, 0}, Case{1000, 29}}) {
        EXPECT_EQ(Nav().SeekTime(int(c.time)), 1);
        EXPECT_EQ(Nav().GetCurrentRecord(), c.expected) << c.time;
    }
}

TEST_F(ArchivSeekTest, ListModeCountsTheRowsAndSeeksByRowWhileGraphModeLetsTheIndexGo)
{
    // Before any mode is set the row count is 0, and only list mode counts rows, as the checks
    // below show.
    EXPECT_EQ(Nav().GetRecordCount(), 0);
    Nav().SetMode(archive::kModeList);
    EXPECT_EQ(Nav().GetMode(), archive::kModeList);
    ASSERT_EQ(Nav().GetRecordCount(), 30);
    EXPECT_EQ(Nav().SeekRecord(17), 1);
    EXPECT_EQ(Nav().GetCurrentRecord(), 17);
    // A row past the end leaves the current record.
    EXPECT_EQ(Nav().SeekRecord(30), 0);
    EXPECT_EQ(Nav().SeekRecord(-1), 0);
    EXPECT_EQ(Nav().GetCurrentRecord(), 17);

    Nav().SetMode(archive::kModeGraph);
    EXPECT_EQ(Nav().GetRecordCount(), 0);
    // EnsureMode moves the navigator from graph mode back to list mode, as the count of 30
    // afterwards shows.
    Nav().EnsureMode(archive::kModeList);
    EXPECT_EQ(Nav().GetRecordCount(), 30);
    Nav().SetMode(archive::kModeNone);
    EXPECT_EQ(Nav().GetRecordCount(), 0);

    // A narrower window counts only its own rows.
    Nav().SetMode(archive::kModeList);
    // The window from record 3 to record 6 takes both ends, so it holds 4 rows, and its row 2 is
    // record 5.
    m_doc->SetWindow(m_times[3], m_times[6]);
    EXPECT_EQ(Nav().GetRecordCount(), 4);
    EXPECT_EQ(Nav().SeekRecord(2), 1);
    EXPECT_EQ(m_doc->GetFamilyArchiv().GetCurrentRecordTime(), m_times[5]);
}

TEST_F(ArchivSeekTest, BlockTableCarriesTheIndexAndThePlaceOfTheWindow)
{
    Nav().SetMode(archive::kModeList);
    CArchivBlockTable table;
    table.ringSlots = {7, 7, 7, 7, 7}; // an earlier copy's arrays are replaced
    // In list mode the table gets one ring slot and one row count per block of the window: three
    // blocks of ten rows.
    Nav().GetBlockTable(table);
    ASSERT_EQ(table.ringSlots.size(), 3u);
    EXPECT_EQ(table.rowCounts, (std::vector<int>{10, 10, 10}));
    CTime start;
    CTime end;
    Nav().GetWindow(start, end);
    EXPECT_EQ(table.windowStart, start);
    // The window length is kept in whole seconds, the difference of the window's end and start
    // times.
    EXPECT_EQ(table.windowLength, int(end.GetTime() - start.GetTime()));
    EXPECT_EQ(table.blockCount, 3);
    EXPECT_EQ(table.firstBlock, table.ringSlots.front());
}

// Takes every stream but cannot put anything on disk.
class UnflushableStorage final : public archive::Storage {
public:
    // Every call except Flush is passed through to the wrapped storage. A copy into it therefore
    // writes all its streams and fails only when it is put on disk.
    explicit UnflushableStorage(std::shared_ptr<archive::Storage> real) : m_real(std::move(real)) {}
    std::unique_ptr<archive::StorageStream> OpenStream(const std::string& n, archive::StorageStatus* s) override
    {
        return m_real->OpenStream(n, s);
    }
    std::unique_ptr<archive::StorageStream> CreateStream(const std::string& n, archive::StorageStatus* s) override
    {
        return m_real->CreateStream(n, s);
    }
    archive::StorageStatus ReadStream(const std::string& n, QByteArray& d) override { return m_real->ReadStream(n, d); }
    archive::StorageStatus WriteStream(const std::string& n, const QByteArray& d) override
    {
        return m_real->WriteStream(n, d);
    }
    archive::StorageStatus Destroy(const std::string& n) override { return m_real->Destroy(n); }
    bool Exists(const std::string& n) override { return m_real->Exists(n); }
    std::vector<std::string> StreamNames() override { return m_real->StreamNames(); }
    archive::StorageStatus Flush() override { return archive::StorageStatus::Failed; }
    void Close() override { m_real->Close(); }

private:
    std::shared_ptr<archive::Storage> m_real;
};

TEST_F(ArchivSeekTest, StorageCopyHoldsEveryStreamAndAFailedFlushIsNoSuccess)
{
    auto provider = archive::CreateCfbStorageProvider();
    auto copy = provider->Create(Path("copy.vk"), true);
    ASSERT_TRUE(copy);
    // The copy has to report success here before its streams are compared with the source file's.
    ASSERT_TRUE(Nav().CopyStorageTo(*copy));
    auto entry = CArchivFileList::Instance().Find(ArchivePath());
    auto source = entry ? entry->GetStorage() : nullptr;
    ASSERT_TRUE(source);
    auto names = source->StreamNames();
    auto copied = copy->StreamNames();
    // Both name lists are sorted before the comparison, so the test does not depend on the order
    // StreamNames returns.
    std::sort(names.begin(), names.end());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, names);
    for (const std::string& name : names) {
        QByteArray a;
        QByteArray b;
        source->ReadStream(name, a);
        copy->ReadStream(name, b);
        EXPECT_EQ(a, b) << name;
    }
    copy->Close();

    auto second = provider->Create(Path("copy2.vk"), true);
    ASSERT_TRUE(second);
    UnflushableStorage unflushable(second);
    // A copy into the wrapper must return false even though every stream was written, because its
    // Flush reports Failed.
    EXPECT_FALSE(Nav().CopyStorageTo(unflushable));
    // The real storage behind the wrapper is closed here; the wrapper shares ownership of it
    // through its shared_ptr.
    second->Close();
}

} // namespace
