/*
 * Tests that downloaded raw VK records are imported into an archive file and read back correctly.
 * Records builds the raw bytes and Block hands a slice of them to the importer. ImportAll drives
 * the call order NewHeader, the first block with events, the rest as plain blocks, then
 * AddDownloadEvent. The tests check the stored blocks through the support readers: the split at
 * 100 counted records, the off-line start and end events, outages, clock-disagreement events,
 * ranged imports and failing writes. The last test decodes single raw records against layouts and
 * connection flags.
 */
#include "import_support.h"

using namespace importtest;
using storetest::StoreTest;

namespace {

// Each field is a big-endian word except the frequency, which is one byte: 3 * 2 + 3 * 2 + 1 = 13
// bytes, the size of each record Records writes.
constexpr int kStride = 13; // three voltages, three currents, frequency

// Marks seven columns, 0 to 5 and 10, matching the seven fields of a 13-byte Records record; every
// import in these tests reads the raw bytes under this layout.
CVKRecordLayout SmallLayout()
{
    CVKRecordLayout layout;
    for (int c : {0, 1, 2, 3, 4, 5, 10})
        layout.columns[std::size_t(c)] = 1;
    return layout;
}

void PutWord(std::vector<BYTE>& out, int value)
{
    // High byte first: 2300 (0x08FC) is written as 0x08 then 0xFC.
    out.push_back(BYTE(value >> 8));
    out.push_back(BYTE(value));
}

// Records with values that change from one to the next; `outages` lists the
// records that hold no value at all.
std::vector<BYTE> Records(int count, std::initializer_list<int> outages = {})
{
    std::vector<BYTE> out;
    for (int i = 0; i < count; ++i) {
        // A record listed in `outages` gets the all-ones voltage word 0xFFFF, the current word
        // 0x7FFF and the frequency byte 0xFF in place of values.
        const bool none = std::find(outages.begin(), outages.end(), i) != outages.end();
        // Values differ per record so decoded records can be matched to their source. Record 100,
        // phase 2: voltage 2300 + 100 % 7 + 2 = 2304, current 3200 + 100 % 5 = 3200, frequency
        // byte 100 + 100 % 3 = 101.
        for (int k = 0; k < 3; ++k)
            PutWord(out, none ? 0xFFFF : 2300 + i % 7 + k);
        for (int k = 0; k < 3; ++k)
            PutWord(out, none ? 0x7FFF : 3200 + i % 5);
        out.push_back(none ? 0xFF : BYTE(100 + i % 3));
    }
    return out;
}

CImportRawBlock Block(const std::vector<BYTE>& bytes, int first, int count)
{
    // Points at record `first`, first * 13 bytes into `bytes`. `bytes` must hold at least first +
    // count records, because only the pointer is passed on.
    return {count, kStride, bytes.data() + std::ptrdiff_t(first) * kStride};
}

class VKImportTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The base setup runs first. Prepare then readies the shared importer, which most tests
        // use without building their own.
        StoreTest::SetUp();
        Prepare(m_import);
    }

    // NewHeader, the first block with events, the others plain, end events.
    void ImportAll(const std::vector<BYTE>& bytes, int count, int perBlock, CTime start)
    {
        ASSERT_EQ(m_import.NewHeader(Path("dl.vk"), QStringLiteral("Hala")), 1);
        CTime cursor = start;
        // Splits the records into raw blocks of perBlock, the last one shorter: 250 by 70 gives
        // 70, 70, 70 and 40. Each call moves `cursor` on, so the next block continues in time.
        for (int first = 0; first < count; first += perBlock) {
            const int n = std::min(perBlock, count - first);
            const auto block = Block(bytes, first, n);
            if (first == 0)
                m_import.ImportDownloadedBlockWithEvents(cursor, block, SmallLayout(), kPeriod, m_status, m_config,
                                                         m_iden);
            else
                m_import.ImportDownloadedBlock(cursor, block, SmallLayout(), kPeriod, m_status, m_config, m_iden);
        }
        ASSERT_EQ(m_import.AddDownloadEvent(CTime(cursor.GetTime() - kPeriod)), 1);
    }

    // Seconds between consecutive records.
    static constexpr int kPeriod = 60;
    const CTime m_start{2024, 1, 15, 8, 0, 0};
    CVKDownloadArchivData m_import;
    CVKStatus m_status;
    CVKConfig m_config;
    CIden m_iden;
};

TEST_F(VKImportTest, BlocksOfHundredCountedRecordsEachOpenedByTheHeaderRecords)
{
    const auto bytes = Records(250);
    // The raw blocks of 70 do not set the stored blocks. These are cut at 100 counted records,
    // giving 100, 100 and 50.
    ImportAll(bytes, 250, 70, m_start);

    const auto blocks = ReadBlocks(Path("dl.vk"));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(Counted(blocks[0]), 100);
    EXPECT_EQ(Counted(blocks[1]), 100);
    EXPECT_EQ(Counted(blocks[2]), 50);
    // Entries 0 to 2 of a block are the header records ("10", "1", "9"), so index 3 is the first
    // entry after them. In the first block that entry is the off-line start event.
    EXPECT_EQ(Shape(blocks[0]).at(3), "7:Začátek Off-line dat. ");
    for (std::size_t b : {1u, 2u}) {
        const auto shape = Shape(blocks[b]);
        // Later blocks carry no start event. After the three header records they open straight
        // with a full record ("2"), so each block can be decoded alone.
        EXPECT_EQ(std::vector<std::string>(shape.begin(), shape.begin() + 4),
                  (std::vector<std::string>{"10", "1", "9", "2"}))
            << "block " << b;
        // The header records take the time of the block's first data record.
        EXPECT_EQ(blocks[b][0].time, blocks[b][3].time);
    }
    EXPECT_EQ(Shape(blocks[2]).back(), "7:Konec Off-line dat. ");
    // Slot k holds block k + 1; the table gives each block's first record.
    const std::uint32_t t0 = m_start.GetTime();
    // With 250 records a minute apart, the first records of the three blocks stand at t0, t0 +
    // 6000 and t0 + 12000.
    EXPECT_EQ(ReadSlotTable(Path("dl.vk")), (std::vector<std::uint32_t>{t0, t0 + 100 * kPeriod, t0 + 200 * kPeriod}));
    // Records are one period apart and the end events stand at the last record.
    const auto times = DataTimes(blocks);
    ASSERT_EQ(times.size(), 250u);
    EXPECT_EQ(times.back(), t0 + 249 * kPeriod);
    EXPECT_EQ(blocks[2].back().time, t0 + 249 * kPeriod);

    // The values read back through the family's decoders.
    CVKAktData values;
    // blocks[1][3] is the first data record of the second block, that is record 100. Its expected
    // values follow the trace in Records: 2304, 3200 and 101.
    ASSERT_EQ(CVKArchivData::DecodeFullRecord(values, blocks[1][3]), 1);
    EXPECT_EQ(values.GetU(2), 2300 + 100 % 7 + 2);
    EXPECT_EQ(values.GetI(0), 3200 + 100 % 5);
    EXPECT_EQ(values.GetFrequencyCode(), 100 + 100 % 3);
    // SmallLayout has no power column, so the decoded power stays at its empty marker.
    EXPECT_EQ(values.GetP(0), CVKAktData::kNoPower);
}

TEST_F(VKImportTest, RecordWithoutAnyValueIsAnOutageThatCounts)
{
    // 101 records with record 5 empty. The first block still counts 100, so the outage takes the
    // place of a counted record.
    const auto bytes = Records(101, {5});
    ImportAll(bytes, 101, 101, m_start);
    const auto blocks = ReadBlocks(Path("dl.vk"));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(Counted(blocks[0]), 100);
    int outages = 0;
    for (const CArchivRecord& r : blocks[0]) {
        if (r.type == kRecordError) {
            ++outages;
            EXPECT_EQ(Text(r), QStringLiteral("Výpadek přístroje."));
            // The outage is kept at its own record's time, t0 + 5 * 60.
            EXPECT_EQ(r.time, m_start.GetTime() + 5 * kPeriod);
        }
    }
    EXPECT_EQ(outages, 1);
}

TEST_F(VKImportTest, ClockDisagreementFramesTheOfflineData)
{
    // With the clock agreement set to 0, the data is framed by two clock-disagreement events,
    // placed inside the off-line start and end events.
    m_import.SetClockAgreement(0);
    const auto bytes = Records(3);
    ImportAll(bytes, 3, 3, m_start);
    const auto blocks = ReadBlocks(Path("dl.vk"));
    ASSERT_EQ(blocks.size(), 1u);
    // Only the first data record is full ("2"); the two after it are "3" records.
    EXPECT_EQ(Shape(blocks[0]),
              (std::vector<std::string>{"10", "1", "9", "7:Začátek Off-line dat. ",
                                        "7:Čas přístroje neodpovídá času PC  (Začátek).  ", "2", "3", "3",
                                        "7:Čas přístroje neodpovídá času PC  (Konec).  ", "7:Konec Off-line dat. "}));
}

TEST_F(VKImportTest, RangedImportKeepsOnlyTheRange)
{
    const auto bytes = Records(10);
    const std::uint32_t t0 = m_start.GetTime();
    struct Case {
        const char* name;
        std::uint32_t from;
        std::uint32_t to;
        int result;
        std::vector<std::uint32_t> times;
    };
    // Ranges include both ends: t0 + 120 to t0 + 240 keeps three records. Only the case whose `to`
    // lies before the block's last record returns 0. A range entirely after the records returns 1
    // and keeps nothing.
    const Case cases[] = {
        {"to inside", t0 + 2 * kPeriod, t0 + 4 * kPeriod, 0, {t0 + 120, t0 + 180, t0 + 240}},
        {"block before from", t0 + 20 * kPeriod, t0 + 30 * kPeriod, 1, {}},
        {"whole block", t0, t0 + 9 * kPeriod, 1, {t0, t0 + 60, t0 + 120, t0 + 180, t0 + 240, t0 + 300, t0 + 360,
                                                   t0 + 420, t0 + 480, t0 + 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own importer and file so the cases cannot mix.
        CVKDownloadArchivData import;
        Prepare(import);
        const QString path = Path(QString::fromLatin1(c.name) + ".vk");
        ASSERT_EQ(import.NewHeader(path, QStringLiteral("Hala")), 1);
        CTime cursor = m_start;
        EXPECT_EQ(import.ImportDownloadedRange(cursor, Block(bytes, 0, 10), SmallLayout(), kPeriod, m_status, m_config,
                                               m_iden, CTime(c.from), CTime(c.to)),
                  c.result);
        // The cursor moves over skipped records too.
        EXPECT_EQ(cursor.GetTime(), t0 + 10 * kPeriod);
        // Here the cursor, one period past the last record, is passed as it is, so the end event
        // stands after the data.
        ASSERT_EQ(import.AddDownloadEvent(cursor), 1);
        EXPECT_EQ(DataTimes(ReadBlocks(path)), c.times);
    }
}

// A period file opens at its range's start; the off-line section of a later
// period file begins there too, not where the download began.
TEST_F(VKImportTest, RangedImportWithEventsOpensAtTheRangesStart)
{
    const auto bytes = Records(5);
    const struct {
        const char* name;
        // May be negative: -3 puts `from` three minutes before the first record.
        int from;  // periods after the download's first record
        int start; // of the off-line section
    } cases[] = {
        {"a later period file", 2, 2},
        {"the first period file", -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing and removing the file gives each case a new file under the same name.
        m_import.Close();
        QFile::remove(Path("dl.vk"));
        const CTime from(m_start.GetTime() + c.from * kPeriod);
        ASSERT_EQ(m_import.NewHeader(Path("dl.vk"), QStringLiteral("Hala")), 1);
        CTime cursor = m_start;
        // The range ends an hour after the start, past all five records, so only `from` limits it.
        EXPECT_EQ(m_import.ImportDownloadedRangeWithEvents(cursor, Block(bytes, 0, 5), SmallLayout(), kPeriod,
                                                           m_status, m_config, m_iden, from,
                                                           CTime(m_start.GetTime() + 3600)),
                  1);
        ASSERT_EQ(m_import.AddDownloadEvent(cursor), 1);
        const auto blocks = ReadBlocks(Path("dl.vk"));
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_GE(blocks[0].size(), 4u);
        // The three header records stand at `from`, even when `from` lies before the first record
        // (t0 - 180 in the second case).
        for (int header = 0; header < 3; ++header)
            EXPECT_EQ(blocks[0][std::size_t(header)].time, from.GetTime()) << header;
        EXPECT_EQ(Shape({blocks[0][3]}), std::vector<std::string>{"7:Začátek Off-line dat. "});
        EXPECT_EQ(blocks[0][3].time, m_start.GetTime() + c.start * kPeriod);
        // The first data record is at the later of `from` and the download start: t0 + 120 in the
        // first case and t0 in the second.
        EXPECT_EQ(DataTimes(blocks).front(), std::max(from, m_start).GetTime());
    }
}

TEST_F(VKImportTest, ImportWithoutBlocksStillEndsInABlock)
{
    ASSERT_EQ(m_import.NewHeader(Path("dl.vk"), QStringLiteral("Hala")), 1);
    // With no block imported, the end event alone still produces a block.
    ASSERT_EQ(m_import.AddDownloadEvent(m_start), 1);
    const auto blocks = ReadBlocks(Path("dl.vk"));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Shape(blocks[0]), (std::vector<std::string>{"7:Konec Off-line dat. "}));
    CVKDownloadArchivData reader;
    // A separate reader opened by path finds the instrument name given to NewHeader in the file's
    // header.
    ASSERT_EQ(reader.OpenByPath(Path("dl.vk")), 1);
    EXPECT_EQ(reader.GetInstrumentName(), QStringLiteral("Hala"));
}

TEST_F(VKImportTest, FileThatCannotBeCreatedFailsAndWritesNothing)
{
    // Every file creation fails from here on, so NewHeader reports 0 and later imports cannot
    // write either.
    m_provider->FailWhen([](const std::string& op, const std::string&) { return op == "create-file"; });
    EXPECT_EQ(m_import.NewHeader(Path("dl.vk"), QStringLiteral("Hala")), 0);
    CTime cursor = m_start;
    const auto bytes = Records(3);
    EXPECT_EQ(m_import.ImportDownloadedBlockWithEvents(cursor, Block(bytes, 0, 3), SmallLayout(), kPeriod, m_status,
                                                       m_config, m_iden),
              0);
    EXPECT_FALSE(QFile::exists(Path("dl.vk")));
}

// A block write that fails keeps what the file held: the blocks before it
// stay readable and the header does not name the lost block.
TEST_F(VKImportTest, FailedBlockWriteLeavesEarlierBlocksReadable)
{
    ASSERT_EQ(m_import.NewHeader(Path("dl.vk"), QStringLiteral("Hala")), 1);
    // Only the write of stream "A1", the second block, fails. The first 100 records are stored
    // before that write is tried.
    m_provider->FailWhen([](const std::string& op, const std::string& name) { return op == "write" && name == "A1"; });
    const auto bytes = Records(150);
    CTime cursor = m_start;
    // The block call still returns 1, because the remaining 50 records are written only when
    // AddDownloadEvent finishes the last block, and that call returns 0 with an error text.
    EXPECT_EQ(m_import.ImportDownloadedBlockWithEvents(cursor, Block(bytes, 0, 150), SmallLayout(), kPeriod, m_status,
                                                       m_config, m_iden),
              1);
    EXPECT_EQ(m_import.AddDownloadEvent(cursor), 0);
    EXPECT_FALSE(m_import.GetErrorText().isEmpty());
    m_import.Close();
    const auto blocks = ReadBlocks(Path("dl.vk"));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Counted(blocks[0]), 100);
}

// One decode case: the columns the layout marks, the two connection flags, the raw bytes and a
// check of the decoded values.
struct DecodeCase {
    const char* name;
    std::vector<int> columns;
    bool connection2;
    bool connection1;
    std::vector<BYTE> bytes;
    std::function<void(const CVKAktData&)> check;
};

TEST(VKRawRecord, DecodesByLayoutAndConnection)
{
    const DecodeCase cases[] = {
        {"phase voltages, cos bytes, temperature",
         {0, 2, 6, 7, 8, 9, 11},
         false, false,
         {0x09, 0x00, 0x09, 0x02, 0x5A, 0xA6, 0x7F, 0x42},
         [](const CVKAktData& v) {
             EXPECT_EQ(v.GetU(0), 0x0900);
             EXPECT_EQ(v.GetU(1), CVKAktData::kNoVoltage);
             EXPECT_EQ(v.GetU(2), 0x0902);
             EXPECT_EQ(v.GetCos(0), 0x5A);
             // GetCos returns the byte as signed, so 0xA6 reads back as -90.
             EXPECT_EQ(v.GetCos(1), std::int8_t(0xA6));
             EXPECT_EQ(v.GetPF(0), CVKAktData::kNoFactor);
             EXPECT_EQ(v.GetTemperatureCode(), 0x42);
             EXPECT_EQ(v.GetFrequencyCode(), CVKAktData::kNoCode);
         }},
        {"line voltages (connection 1), PF bytes",
         {0, 1, 2, 7},
         false, true,
         {0x10, 0x00, 0x10, 0x01, 0x10, 0x02, 0x63},
         [](const CVKAktData& v) {
             EXPECT_EQ(v.GetULine(0), 0x1000);
             EXPECT_EQ(v.GetULine(2), 0x1002);
             EXPECT_EQ(v.GetU(0), CVKAktData::kNoVoltage);
             EXPECT_EQ(v.GetPF(0), 0x63);
         }},
        {"connection 2: first and third, currents swapped, no phase bytes",
         {0, 1, 3, 4, 5, 7, 8},
         true, false,
         {0x11, 0x00, 0x11, 0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x02, 0x0A},
         [](const CVKAktData& v) {
             // With connection 2 only the first and third line voltages are read.
             EXPECT_EQ(v.GetULine(0), 0x1100);
             EXPECT_EQ(v.GetULine(2), 0x1102);
             // The current words arrive as 1, 3, 2 and decode to phases 0, 2, 1: the last two
             // positions are swapped.
             EXPECT_EQ(v.GetI(0), 1);
             EXPECT_EQ(v.GetI(2), 3);
             EXPECT_EQ(v.GetI(1), 2);
             // The byte 0x0A is left after the last current word.
             EXPECT_EQ(v.GetPF(0), CVKAktData::kNoFactor); // the byte after is not a phase byte
         }},
        {"three-phase totals in two halves",
         {12, 13, 14, 16},
         false, false,
         {0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         [](const CVKAktData& v) {
             EXPECT_TRUE(v.HasTotals());
             EXPECT_EQ(v.GetP(0), 3);
             // The all-ones word 0xFFFFFFFF reads back as -1, so these power words are signed.
             EXPECT_EQ(v.GetS(0), -1);
             EXPECT_EQ(v.GetQ(0), CVKAktData::kNoPower);
         }},
        {"phase powers, connection 2 reads the second phase past",
         {14, 17, 18, 19},
         true, false,
         {0, 0, 0, 10, 0, 0, 0, 30, 0, 0, 0, 20},
         [](const CVKAktData& v) {
             EXPECT_FALSE(v.HasTotals());
             EXPECT_EQ(v.GetP(0), 10);
             // The three words 10, 30 and 20 give P0 = 10 and P2 = 30 and leave phase 1 empty.
             EXPECT_EQ(v.GetP(2), 30);
             EXPECT_EQ(v.GetP(1), CVKAktData::kNoPower);
         }},
        {"distortion and one harmonic order per phase",
         {20, 21, 22, 23, 23 + 24, 95},
         false, false,
         {1, 2, 3, 11, 12, 21},
         [](const CVKAktData& v) {
             EXPECT_EQ(v.GetVoltageHarmonics().GetThdCode(2), 3);
             EXPECT_EQ(v.GetVoltageHarmonics().GetHarmonicCode(0, 0), 11);
             // Column 23 + 24 gives the first harmonic of phase 1, after phase 0's at column 23,
             // as the codes 11 and 12 show.
             EXPECT_EQ(v.GetVoltageHarmonics().GetHarmonicCode(1, 0), 12);
             EXPECT_EQ(v.GetCurrentHarmonics().GetThdCode(0), 21);
         }},
        {"record shorter than its layout keeps the rest empty",
         {0, 1, 2},
         false, false,
         {0x09, 0x00, 0x09},
         [](const CVKAktData& v) {
             // Three bytes cover U0 fully but U1 only in part, so U1 stays empty.
             EXPECT_EQ(v.GetU(0), 0x0900);
             EXPECT_EQ(v.GetU(1), CVKAktData::kNoVoltage);
         }},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVKRecordLayout layout;
        for (int col : c.columns)
            layout.columns[std::size_t(col)] = 1;
        layout.connection2 = c.connection2;
        layout.connection1 = c.connection1;
        CVKAktData values;
        // U1 is preset to 1234. Every case expecting an empty U1 thus shows that decoding clears
        // the earlier values first.
        values.SetU(1, 1234); // stale values must not survive
        CVKDownloadArchivData::DecodeRawRecord(c.bytes.data(), int(c.bytes.size()), layout, values);
        c.check(values);
    }
}

} // namespace
