// The value-list rows of every family read page after page, as the list
// scrolls (down, up, by jumps) and as the export asks for them, are the
// pages read from a freshly loaded window; and a pass over the window reads
// each of its blocks once, however many pages it takes.
#include "ControllerTestSupport.h"

#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "archive/store/VKTArchivData.h"

#include <map>

namespace storetest {
namespace {

using platform::CTimeSpan;
using vktest::Reader;

// Measurements of the test archive in its blocks: the pages of the export
// (10 rows from three before the next one it needs) then begin and end on
// block boundaries as well as inside blocks.
constexpr int kBlockSizes[] = {10, 7, 11, 10, 9};
constexpr int kRecords = 47;
// The outage: an error record in place of a measurement, in the third block.
constexpr int kOutage = 21;
// The settings change with the fourth block.
constexpr int kSecondSettingsFrom = 28;

// Each family adapter gives the fixture its Data type and file extension. It also gives the
// settings written before the first block (false) and from record 28 (true), and the measurement
// for a record number. Rows reads the page for a row index with every column selected and fills
// count, first and offsets through its references.
struct VKFamily {
    using Data = CVKArchivData;
    static QString Extension() { return QStringLiteral(".vk"); }
    static CVKConfig Settings(bool second) { return second ? vktest::VKConfig(400, 50) : vktest::VKConfig(100, 1); }
    static CVKAktData Values(int i) { return vktest::VKValues(i); }
    static std::vector<QStringList> Rows(Data& data, int index, int& count, int& first, std::vector<int>& offsets)
    {
        // This is static because GetRecordRows receives only a pointer into it. The column list is
        // built once and outlives every call.
        static const std::vector<int> all = vktest::AllColumns(Data::kColumnCount);
        return data.GetRecordRows(index, all.data(), count, first, &offsets);
    }
};

struct VKRFamily {
    using Data = CVKRArchivData;
    static QString Extension() { return QStringLiteral(".vkr"); }
    static CVKRConfig Settings(bool second)
    {
        return second ? vktest::VKRConfig(1000, 200, 2) : vktest::VKRConfig(400, 5, 2);
    }
    static CVKRAktData Values(int i) { return vktest::VKRValues(i); }
    static std::vector<QStringList> Rows(Data& data, int index, int& count, int& first, std::vector<int>& offsets)
    {
        static const std::vector<int> all = vktest::AllColumns(Data::kColumnCount);
        static const std::vector<int> extra = vktest::AllColumns(Data::kExtraColumnCount);
        return data.GetRecordRows(index, all.data(), extra.data(), count, first, &offsets);
    }
};

struct VKTFamily {
    using Data = CVKTArchivData;
    static QString Extension() { return Data::Extension(); }
    static CVKTConfig Settings(bool second)
    {
        // Both settings keep the Star connection and differ only in the two primary values.
        CVKTConfig c;
        c.SetVtPrimary(second ? 400 : 100);
        c.SetCtPrimary(second ? 100 : 50);
        c.SetConnection(CVKTConfig::Star);
        return c;
    }
    // The words vary with i (i % 3, i % 4, 7 * i), so neighbouring records give different rows. A
    // page taken from the wrong place then does not compare equal.
    static CAktData Values(int i)
    {
        CAktData v;
        const BYTE parts[2] = {0x00, 0x7F};
        v.CreateParts(parts, 2);
        v.SetTemperatureWord(std::int16_t(2150 + i));
        v.SetFrequencyWord(std::int16_t(5000 + i % 3));
        for (int k = 0; k < CAktData::kInputs; ++k) {
            if (CAktPhase* ph = v.GetPhase(k)) {
                ph->voltage = WORD(9200 + 10 * k + i % 4);
                ph->lineVoltage = WORD(16000 + 10 * k);
                ph->current = WORD(25000 + 7 * i);
                ph->activePower = 1000.0f + float(i);
                ph->reactivePower = 100.0f + float(k);
            }
        }
        return v;
    }
    static std::vector<QStringList> Rows(Data& data, int index, int& count, int& first, std::vector<int>& offsets)
    {
        // Selection is a fixed-size array here, so fill(1) picks every column without a separate
        // list.
        Data::Selection all{};
        all.fill(1);
        return data.GetRecordRows(index, all, count, first, &offsets);
    }
};

struct QorinFamily {
    using Data = CQorinArchivData;
    static QString Extension() { return Data::Extension(); }
    static CConfig Settings(bool second)
    {
        CConfig c;
        c.ctRatio = second ? 300 : 20;
        return c;
    }
    static CQorinAktData Values(int i)
    {
        CQorinAktData v;
        v.ctWord = 0x8000 | 20;
        v.model = 3;
        v.current = WORD(4000 + 3 * i);
        v.activeCurrent = std::int16_t(3600 - i);
        v.reactiveCurrent = std::int16_t(i % 2 ? -1200 : 800);
        v.thdCode = BYTE(20 + i % 5);
        v.cosPhi = 95;
        return v;
    }
    static std::vector<QStringList> Rows(Data& data, int index, int& count, int& first, std::vector<int>& offsets)
    {
        Data::Columns all{};
        all.fill(TRUE);
        return data.BuildValueRows(index, all, count, first, &offsets);
    }
};

struct DuskarFamily {
    using Data = CDuskarArchivData;
    static QString Extension() { return Data::Extension(); }
    static CDuskarConfig Settings(bool second)
    {
        CDuskarConfig c;
        c.SetVtRatio(second ? 100 : 1);
        return c;
    }
    static CDuskarAktData Values(int i)
    {
        CDuskarAktData v;
        v.model = 19;
        v.ctWord = 0x8000 | 100;
        v.freqCode = BYTE(78 + i % 2);
        v.current = WORD(4000 + i);
        v.activeCurrent = std::int16_t(3600 - 2 * i);
        v.reactiveCurrent = -1200;
        v.cosPhi = std::int8_t(90 + i % 7);
        v.voltage = WORD(2300 + i);
        return v;
    }
    static std::vector<QStringList> Rows(Data& data, int index, int& count, int& first, std::vector<int>& offsets)
    {
        Data::Columns all{};
        all.fill(TRUE);
        return data.GetRecordRows(index, all, count, first, &offsets);
    }
};

// Holds one row-reading result. The defaulted == compares rows, count, first and offsets, so two
// pages match only if they cover the same rows from the same first row with the same offsets.
struct Page {
    std::vector<QStringList> rows;
    int count = 0;
    int first = -1;
    std::vector<int> offsets;
    bool operator==(const Page&) const = default;
};

// Lets gtest print a Page when an assertion fails. It prints the first row and the count, then
// each row with its offset, or -1 where offsets has fewer entries than rows.
void PrintTo(const Page& page, std::ostream* os)
{
    *os << "first " << page.first << ", " << page.count << " rows:";
    for (std::size_t i = 0; i < page.rows.size(); ++i)
        *os << "\n  " << (i < page.offsets.size() ? page.offsets[i] : -1) << " s: "
            << page.rows[i].join(QLatin1Char('|')).toStdString();
}

// The windows: from the time of one record to the time of another.
struct Window {
    const char* name;
    int firstRecord;
    int lastRecord;
};
// Record numbers are inclusive. Windows start at the file start, inside a block (4), at the last
// record of a block (9), at block starts (10, 17) and at the outage (21). Records 17 to 27 are
// exactly the third block, outage included.
constexpr Window kWindows[] = {
    {"the whole file", 0, kRecords - 1},
    {"from inside the first block to inside the last", 4, 40},
    {"from the last record of a block", 9, 43},
    {"from the first record of a block to the last of another", 10, 37},
    {"from the outage on", kOutage, kRecords - 1},
    {"one block", 17, 27},
};

// Typed over the five families. SetUp writes the same five-block archive for each family, and each
// test opens it with fresh readers and windows.
template <class Family>
class RowPagesTest : public ControllerStoreTest {
protected:
    using Data = typename Family::Data;

    void SetUp() override
    {
        ControllerStoreTest::SetUp();
        // Moving the clock on 5 s before taking m_first keeps every record time, TimeOf(r) =
        // m_first + 60 (r + 1), strictly after the starting clock.
        m_clock.Set(m_clock.Get() + CTimeSpan(5));
        m_first = m_clock.Get();
        Reader<Data> writer;
        Prepare(writer);
        ASSERT_EQ(writer.Create(20 * 600, 10, 60, Path(QStringLiteral("hala")), Family::Extension(), TRUE, TRUE,
                                QStringLiteral("Linka")),
                  1);
        int record = 0;
        for (const int size : kBlockSizes) {
            // Here record holds the first record number of the block (0, 10, 17, 28, 37). So a
            // settings record with the first settings comes before block 0, and one with the
            // second settings comes before block 3.
            if (record == 0 || record == kSecondSettingsFrom)
                writer.AddConfigRecord(Family::Settings(record != 0));
            for (int i = 0; i < size; ++i, ++record) {
                // Each record is written at TimeOf(record), the same times Load uses to bound a
                // window.
                m_clock.Set(TimeOf(record));
                if (record == kOutage)
                    writer.AddRecord(QStringLiteral("Přístroj neodpovídá"), kRecordError);
                else
                    writer.AddMeasurementRecord(Family::Values(record));
            }
            // The clock moves 30 s past the block's last record, before EndBlock. The next block's
            // first record is 60 s after that last one, so the clock never goes back.
            m_clock.Advance(30);
            const int mode = writer.EndBlock(FALSE, TRUE, 60);
            // Each of the five blocks is flushed on its own, which is what Open's check of five
            // written slots relies on.
            ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
        }
        writer.Close();
    }

    CTime TimeOf(int record) const { return m_first + CTimeSpan(60 * (record + 1)); }

    // Prepare must come before Open. The reader then checks the header and the five slots before
    // the window is loaded.
    void Open(Reader<Data>& reader, const Window& w)
    {
        Prepare(reader);
        ASSERT_EQ(reader.Open(Path(QStringLiteral("hala") + Family::Extension())), 1);
        ASSERT_EQ(reader.ReadHeader(), 1);
        ASSERT_EQ(reader.WrittenSlots().size(), std::size(kBlockSizes));
        Load(reader, w);
    }
    // The span is in seconds from the first to the last record of the window; for records 4 to 40
    // it is 36 x 60 = 2160 s. Calling Load again on an opened reader reloads the window, which the
    // first test uses to get pages read with nothing before them.
    void Load(Reader<Data>& reader, const Window& w)
    {
        const CTime start = TimeOf(w.firstRecord);
        const int span = int(TimeOf(w.lastRecord).GetTime() - start.GetTime());
        ASSERT_EQ(reader.Window().Load(reader, reader.WrittenSlots(), start, span), 1);
    }

    static Page Read(Data& data, int index)
    {
        Page page;
        page.rows = Family::Rows(data, index, page.count, page.first, page.offsets);
        return page;
    }

    CTime m_first;
};

using Families = ::testing::Types<VKFamily, VKRFamily, VKTFamily, QorinFamily, DuskarFamily>;
TYPED_TEST_SUITE(RowPagesTest, Families);

TYPED_TEST(RowPagesTest, PagesInEveryOrderAreThePagesOfAFreshWindow)
{
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        Reader<typename TypeParam::Data> fresh;
        this->Open(fresh, w);
        const int rows = fresh.Window().GetRecordCount();
        ASSERT_EQ(rows, w.lastRecord - w.firstRecord + 1);
        // Each page from a window loaded again for it, with nothing read
        // before it.
        std::map<int, Page> expected;
        // The window is reloaded before every index, so no expected page depends on what was read
        // before it. Indexes run three past the end because the export asks that far ahead.
        for (int index = 0; index <= rows + 3; ++index) {
            this->Load(fresh, w);
            expected[index] = this->Read(fresh, index);
        }
        ASSERT_GT(expected[0].count, 0);
        // Three rows past the last, the page must be empty, which ends the export's look-ahead.
        ASSERT_EQ(expected[rows + 3].count, 0);

        // The export: the page from the next row it has not written yet
        // (asked three rows further on, or at that row where such a page
        // starts later); the printout: the page around that row; the list:
        // one row down, one row up, and jumps.
        std::vector<int> exportOrder, printOrder;
        // Suppose the page asked at 3 starts at 0 with 10 rows: only 3 is asked and r moves to 10.
        // If that page started at 4 instead, row 0 would not be in it, so 0 is asked too and r
        // moves to the end of the page at 0. max(r + 1, ...) keeps the loop moving on an empty
        // page.
        for (int r = 0; r < rows;) {
            exportOrder.push_back(r + 3);
            const Page* p = &expected[r + 3];
            if (p->count == 0 || p->first > r) {
                exportOrder.push_back(r);
                p = &expected[r];
            }
            r = std::max(r + 1, p->first + p->count);
        }
        // Asks one page per stretch: the page at r, then the page at the row after its last. This
        // is the export's walk without the look-ahead.
        for (int r = 0; r < rows;) {
            printOrder.push_back(r);
            const Page& p = expected[r];
            r = std::max(r + 1, p.first + p.count);
        }
        std::vector<int> down, up, jumps;
        for (int r = 0; r <= rows + 3; ++r) {
            down.push_back(r);
            up.push_back(rows + 3 - r);
            // Each index is r * 17 modulo rows + 4. With rows = 37 the order starts 0, 17, 34, 10,
            // so pages are asked far from the last one read.
            jumps.push_back((r * 17) % (rows + 4));
        }
        const std::pair<const char*, std::vector<int>> orders[] = {
            {"export", exportOrder}, {"print", printOrder}, {"down", down}, {"up", up}, {"jumps", jumps}};
        // Each order gets its own reader, opened once and never reloaded. Every page is therefore
        // read after all those asked before it in that order.
        for (const auto& [order, indexes] : orders) {
            Reader<typename TypeParam::Data> paged;
            this->Open(paged, w);
            for (const int index : indexes)
                ASSERT_EQ(this->Read(paged, index), expected[index]) << order << " at row " << index;
        }
    }
}

// Counts the store's reads per stream during one pass of pages over each window, asked as the
// export and as the printout ask them. Every stream that is read must be read exactly once.
TYPED_TEST(RowPagesTest, APassOverTheWindowReadsEachBlockOnce)
{
    const struct {
        const char* name;
        int ahead; // rows past the next one needed at which a page is asked for
    } orders[] = {{"as the export asks", 3}, {"as the printout asks", 0}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        for (const Window& w : kWindows) {
            SCOPED_TRACE(w.name);
            Reader<typename TypeParam::Data> reader;
            this->Open(reader, w);
            const int rows = reader.Window().GetRecordCount();
            std::map<std::string, int> reads;
            // The hook sees every store operation; it counts reads by stream name and returns
            // false so nothing fails. It is set after Open, so reads for the header and the window
            // load are not counted.
            this->m_provider->FailWhen([&reads](const std::string& op, const std::string& name) {
                if (op == "read")
                    ++reads[name];
                return false;
            });
            for (int r = 0; r < rows;) {
                Page page = this->Read(reader, r + order.ahead);
                // Makes the same choice as the export order in the first test: it falls back to
                // the page at r when the page asked ahead is empty or starts after r.
                if (page.count == 0 || page.first > r)
                    page = this->Read(reader, r);
                // Guards against a page that ends at or before r, which would keep the loop on the
                // same row forever.
                ASSERT_GT(page.first + page.count, r);
                r = page.first + page.count;
            }
            // The hook is cleared before the next window's Open, whose reads must not be counted.
            // It is also cleared before reads, which it captures by reference, ends with this
            // iteration.
            this->m_provider->FailWhen(nullptr);
            // Without this check, a pass that read nothing would satisfy the count check
            // vacuously.
            ASSERT_FALSE(reads.empty());
            for (const auto& [stream, count] : reads)
                EXPECT_EQ(count, 1) << stream;
        }
    }
}

} // namespace
} // namespace storetest
