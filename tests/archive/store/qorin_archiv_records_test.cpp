/*
 * Tests the Qorin archive store, which writes each block's first measurement as a full record and
 * each later one as the changed fields followed by a 32-bit little-endian change mask. The tests
 * also cover the settings record that holds a config image, walking written blocks back through a
 * window, and the rejection of damaged records. They further cover series rescaling driven by the
 * ratio word, the live getters, file names per period and formatted rows. The usual path writes
 * through a QorinStore, closes blocks with EndAndWrite, then opens a fresh reader, loads its
 * window and steps with FirstRecord and NextRecord while GetLatestValues gives the decoded values.
 * Measured supplies one fixed set of values, and SameValues compares them field by field.
 */
#include "ControllerTestSupport.h"

#include "archive/store/QorinArchivData.h"

#include <tuple>

namespace storetest {
namespace {

// Reaches the header hooks and the period start of the store.
class QorinStore : public vktest::Reader<CQorinArchivData> {
public:
    // Always uses 4 slots; with overwrite FALSE the name gets the period suffix taken from the
    // clock, with TRUE it is the bare base name, as the naming test checks.
    void MakeHeader(const QString& name, BOOL overwrite) { InitHeader(4, name, overwrite); }
    void UseHeaderName(const QString& name) { SetNewHeader(4, name); }
    // Sets the period start and puts a nonzero marker in slot 2 under the ring lock, releasing the
    // lock before RollFileName runs, so the naming test can see that a roll clears the whole
    // table.
    void Roll(CTime start)
    {
        {
            std::lock_guard ring(ringLock);
            startTime = start;
            header->slotTable[2] = 12345;
        }
        RollFileName();
    }
};

// Gives every field its own value so a misplaced byte shows up. Model 3 makes IsModel3Or5 TRUE and
// flags 0x80 sets status bit 7.
CQorinAktData Measured()
{
    CQorinAktData v;
    v.thdCode = 40;
    for (int i = 0; i < 6; ++i)
        v.harmonicCode[i] = BYTE(10 + i);
    v.word0 = 0x1234;
    v.word1 = 2;
    v.model = 3;
    // Bit 15 set means the low bits are the ratio itself, here 100, giving 0x8064. With the bit
    // clear the tests expect five times the low bits, for example word 4 gives 20.
    v.ctWord = 0x8000 | 100;
    v.byte8 = 8;
    v.current = 4000;
    v.word11 = 11;
    v.activeCurrent = 3600;
    v.reactiveCurrent = -1200;
    v.word17 = 17;
    v.cosPhi = 95;
    v.byte27 = 27;
    v.stageMask = 0x0105;
    v.byte30 = 30;
    v.byte31 = 31;
    v.state = 1;
    v.flags = 0x80;
    v.byte34 = 34;
    return v;
}

// Lists every compared field in one fixed order, so tuple equality checks them all; only the
// listed fields take part in SameValues.
auto Tie(const CQorinAktData& v)
{
    return std::tuple(v.thdCode, v.harmonicCode[0], v.harmonicCode[1], v.harmonicCode[2], v.harmonicCode[3],
                      v.harmonicCode[4], v.harmonicCode[5], v.word0, v.word1, v.model, v.ctWord, v.byte8, v.current,
                      v.word11, v.activeCurrent, v.reactiveCurrent, v.word17, v.cosPhi, v.byte27, v.stageMask,
                      v.byte30, v.byte31, v.state, v.flags, v.byte34);
}

bool SameValues(const CQorinAktData& a, const CQorinAktData& b)
{
    return Tie(a) == Tie(b);
}

class QorinArchivTest : public ControllerStoreTest {
protected:
    void Start(CQorinArchivData& store) { ControllerStoreTest::Start(store, QStringLiteral("hala")); }
    // Each step must return 1. A failed ASSERT returns only from this helper, so the calling test
    // goes on.
    void Open(CQorinArchivData& reader)
    {
        Prepare(reader);
        ASSERT_EQ(reader.Open(Path("hala.qor")), 1);
        ASSERT_EQ(reader.ReadHeader(), 1);
    }
};

TEST_F(QorinArchivTest, FirstMeasurementOfEachBlockIsFullLaterOnesCarryTheChangesAndTheirMask)
{
    QorinStore store;
    Start(store);
    CQorinAktData v = Measured();
    // TRUE marks the block's first, full record; the same values again give FALSE, a delta record.
    EXPECT_EQ(store.AddMeasurementRecord(v), TRUE);
    EXPECT_EQ(store.AddMeasurementRecord(v), FALSE);
    CArchivRecordList list = store.Queued();
    ASSERT_GE(list.size(), 2u);
    // The full record sits second from the end of the queue and the delta record sits last.
    const CArchivRecord& full = list[list.size() - 2];
    EXPECT_EQ(full.type, kRecordFull);
    ASSERT_EQ(full.data.size(), CQorinArchivData::kFullSize);
    EXPECT_EQ(full.data[0], char(95));                  // cosPhi first
    EXPECT_EQ(PayloadU16(full.data, 1), 0x1234u);       // word0, little-endian
    EXPECT_EQ(PayloadU16(full.data, 7), 0x8064u);       // ctWord
    EXPECT_EQ(PayloadU16(full.data, 14), unsigned(std::uint16_t(3600))); // activeCurrent
    EXPECT_EQ(full.data[20], char(40));                 // thdCode after word17
    EXPECT_EQ(full.data[34], char(34));                 // byte34 last
    const CArchivRecord& same = list.back();
    EXPECT_EQ(same.type, kRecordChanged);
    // With nothing changed the delta holds no field bytes, only the four zero bytes of its mask.
    EXPECT_EQ(same.data, QByteArray(4, '\0'));

    // Each change alone: its mask bit and its bytes.
    struct Case {
        const char* what;
        std::function<void(CQorinAktData&)> change;
        std::uint32_t mask;
        QByteArray fields;
    };
    // Each case pairs a mask bit with the field's little-endian bytes, for example current 0xABCD
    // gives bit 6 and CD AB. Several changes are concatenated in bit order, so cosPhi (bit 0)
    // comes before flags (bit 23).
    const Case cases[] = {
        {"cosPhi", [](CQorinAktData& x) { x.cosPhi = 90; }, 1u << 0, QByteArray(1, char(90))},
        {"ctWord", [](CQorinAktData& x) { x.ctWord = 0x0102; }, 1u << 4, QByteArray("\x02\x01", 2)},
        {"current", [](CQorinAktData& x) { x.current = 0xABCD; }, 1u << 6, QByteArray("\xCD\xAB", 2)},
        {"harmonic 5", [](CQorinAktData& x) { x.harmonicCode[5] = 99; }, 1u << 17, QByteArray(1, char(99))},
        {"stageMask", [](CQorinAktData& x) { x.stageMask = 0x3FFF; }, 1u << 19, QByteArray("\xFF\x3F", 2)},
        {"byte34", [](CQorinAktData& x) { x.byte34 = 77; }, 1u << 24, QByteArray(1, char(77))},
        {"cosPhi and flags", [](CQorinAktData& x) { x.cosPhi = 80; x.flags = 0x20; }, (1u << 0) | (1u << 23),
         QByteArray("\x50\x20", 2)},
    };
    for (const Case& c : cases) {
        CQorinAktData next = v;
        c.change(next);
        EXPECT_EQ(store.AddMeasurementRecord(next), FALSE) << c.what;
        const CArchivRecord r = store.Queued().back();
        EXPECT_EQ(r.type, kRecordChanged) << c.what;
        // Everything before the trailing four mask bytes is the changed field data.
        EXPECT_EQ(r.data.left(r.data.size() - 4), c.fields) << c.what;
        EXPECT_EQ(PayloadU32(r.data, r.data.size() - 4), c.mask) << c.what;
        // Deltas are taken against the last measurement, so carrying next forward makes each case
        // differ only by its own change.
        v = next;
    }

    // A new block starts with a full record again.
    EndAndWrite(store);
    // After EndAndWrite a new block begins, so the first measurement is full again.
    EXPECT_EQ(store.AddMeasurementRecord(v), TRUE);
}

TEST_F(QorinArchivTest, SettingsRecordHoldsTheImageAndIsNoLongerNeeded)
{
    QorinStore store;
    Start(store);
    EXPECT_EQ(store.NeedsConfigRecord(), 1);
    const int counted = store.GetBlockRecordCount();
    CConfig config;
    config.SetCtRatio(250, 5);
    store.AddConfigRecord(config);
    EXPECT_EQ(store.NeedsConfigRecord(), 0);
    // The settings record does not count among the block's records.
    EXPECT_EQ(store.GetBlockRecordCount(), counted);
    const CArchivRecord r = store.Queued().back();
    EXPECT_EQ(r.type, kRecordSettings);
    QByteArray image(CConfig::kImageSize, '\0');
    config.ToRaw(reinterpret_cast<BYTE*>(image.data()));
    EXPECT_EQ(r.data, image);
    CConfig back;
    // Rebuilds the config from the image, so the CT primary current 250 comes back.
    ASSERT_EQ(CQorinArchivData::ConfigFromRecord(r, back), TRUE);
    EXPECT_EQ(back.GetCtPrimaryCurrent(), 250);
    // A record of another kind or size is no settings record.
    EXPECT_EQ(CQorinArchivData::ConfigFromRecord({0, kRecordSettings, image.left(65)}, back), FALSE);
}

// Writer, compound file and walk: what the walk steps through is what was
// measured, across blocks (each with its own full record).
TEST_F(QorinArchivTest, WalkReplaysWhatWasWrittenAcrossBlocks)
{
    std::vector<CQorinAktData> written;
    {
        QorinStore store;
        Start(store);
        store.AddConfigRecord(CConfig());
        CQorinAktData v = Measured();
        for (int block = 0; block < 2; ++block) {
            for (int i = 0; i < 4; ++i) {
                // The current grows by 0, 100, 200 and 300 in turn, so 4000 becomes 4600 after the
                // first block and 5200 after the second.
                v.current = WORD(v.current + 100 * i);
                v.cosPhi = std::int8_t(90 + i);
                // byte34 stays 0 throughout block 0 and changes with i in block 1, so the second
                // block's deltas include it.
                v.byte34 = BYTE(i * block);
                store.AddMeasurementRecord(v);
                written.push_back(v);
                // Moving the clock on gives each record its own time.
                m_clock.Advance(60);
            }
            EndAndWrite(store);
        }
    }
    CQorinArchivData reader;
    Open(reader);
    // A start at time 0 with the widest length takes in every written slot, one for each block.
    ASSERT_EQ(reader.Window().Load(reader, WrittenSlots(reader), CTime(0), 0x7FFFFFFF), 1);
    ASSERT_EQ(reader.Window().ringSlots.size(), 2u);
    ASSERT_EQ(reader.FirstRecord(), 1);
    CQorinAktData seen;
    int state = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        reader.GetLatestValues(seen, state);
        EXPECT_TRUE(SameValues(seen, written[i])) << "record " << i;
        // The record index runs on across blocks, 0 to 7, rather than restarting in each block.
        EXPECT_EQ(reader.GetCurrentRecordIndex(), int(i));
        EXPECT_EQ(reader.NextRecord(), i + 1 < written.size() ? 1 : 0) << i;
    }
    // At the end the values stay those of the last record.
    reader.GetLatestValues(seen, state);
    EXPECT_TRUE(SameValues(seen, written.back()));
    CConfig config;
    EXPECT_EQ(reader.GetConfigAt(config), 1);
    const QStringList texts = reader.GetWindowTexts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts[0].endsWith("hala.qor")) << texts[0].toStdString();
    EXPECT_EQ(texts[3], reader.GetCurrentRecordTime().Format("%d.%m %H:%M:%S"));
    // With the format day.month hour:minute:second, the first 11 characters are "dd.mm HH:MM",
    // which is what texts[2] holds.
    EXPECT_EQ(texts[2], texts[3].left(11));
}

// A walk over the recording's own file between two measurements shows its
// record, but the next changed fields are still recorded against the last
// measurement, not against the record the walk stands on.
TEST_F(QorinArchivTest, AWalkBetweenMeasurementsLeavesTheChangedFieldsRight)
{
    std::vector<CQorinAktData> written;
    QorinStore store;
    Start(store);
    store.AddConfigRecord(CConfig());
    CQorinAktData v = Measured();
    v.current = 5000;
    for (int i = 0; i < 2; ++i) {
        v.cosPhi = std::int8_t(90 + i);
        store.AddMeasurementRecord(v);
        written.push_back(v);
        m_clock.Advance(60);
    }
    EndAndWrite(store);
    // The new block's first measurement differs from the file's last in the
    // current alone; the second has the file's current again.
    CQorinAktData next = v;
    next.current = 1000;
    // A fresh block after EndAndWrite, so this record is full and carries current 1000.
    ASSERT_EQ(store.AddMeasurementRecord(next), TRUE);
    written.push_back(next);
    m_clock.Advance(60);

    // The store walks its own file; only the first block is written, while the new block is still
    // queued.
    ASSERT_EQ(store.Window().Load(store, WrittenSlots(store), CTime(0), 0x7FFFFFFF), 1);
    ASSERT_EQ(store.FirstRecord(), 1);
    while (store.NextRecord()) {
    }
    CQorinAktData seen;
    int state = 0;
    store.GetLatestValues(seen, state);
    EXPECT_TRUE(SameValues(seen, v)) << "the walk's record is shown";

    // Back to the file's last current of 5000. The delta must still contain current, because it is
    // taken against the 1000 just measured. Taken against the walked record, current would look
    // unchanged and the reader would decode 1000 for the last record.
    next.current = 5000;
    ASSERT_EQ(store.AddMeasurementRecord(next), FALSE);
    written.push_back(next);
    store.GetLatestValues(seen, state);
    EXPECT_TRUE(SameValues(seen, next));
    EXPECT_EQ(state, 1);
    EndAndWrite(store);

    CQorinArchivData reader;
    Open(reader);
    ASSERT_EQ(reader.Window().Load(reader, WrittenSlots(reader), CTime(0), 0x7FFFFFFF), 1);
    ASSERT_EQ(reader.FirstRecord(), 1);
    for (std::size_t i = 0; i < written.size(); ++i) {
        reader.GetLatestValues(seen, state);
        EXPECT_TRUE(SameValues(seen, written[i])) << "record " << i;
        EXPECT_EQ(reader.NextRecord(), i + 1 < written.size() ? 1 : 0) << i;
    }
}

TEST_F(QorinArchivTest, WalkWithoutFullRecordAndDamagedRecords)
{
    CQorinArchivData reader;
    // One field byte followed by mask 1 (bit 0, cosPhi), as the trailing comment says.
    const CArchivRecord changed{10, kRecordChanged, QByteArray("\x05\x01\x00\x00\x00", 5)}; // cosPhi = 5
    reader.Window().records = {changed};
    // Without a full record there is nothing to apply the delta to, so the walk does not start.
    EXPECT_EQ(reader.FirstRecord(), 0);
    EXPECT_EQ(reader.NextRecord(), 0);

    CQorinAktData v = Measured();
    ASSERT_EQ(CQorinArchivData::DecodeDeltaRecord(v, changed), TRUE);
    EXPECT_EQ(v.cosPhi, 5);
    const CQorinAktData before = v;
    const QByteArray bad[] = {
        QByteArray("\x01\x00", 2),                  // shorter than its mask
        QByteArray("\x01\x00\x00\x00", 4),          // mask announces one byte, none there
        QByteArray("\x05\x06\x01\x00\x00\x00", 6),  // one byte too many
        QByteArray("\x05\x02\x00\x00\x00", 5),      // word0 announced, one byte there
    };
    for (const QByteArray& data : bad) {
        // A rejected delta applies nothing; the earlier values stay exactly as they were.
        EXPECT_EQ(CQorinArchivData::DecodeDeltaRecord(v, {10, kRecordChanged, data}), FALSE) << data.toHex().data();
        EXPECT_TRUE(SameValues(v, before));
    }
    // The full layout reaches offset 34, so a 34-byte payload is one byte short and is rejected.
    EXPECT_EQ(CQorinArchivData::DecodeFullRecord(v, {10, kRecordFull, QByteArray(34, '\0')}), FALSE);
    EXPECT_TRUE(SameValues(v, before));

    // A damaged record in the middle of a walk is stepped over without
    // touching the values.
    CArchivRecordList list;
    list.push_back({1, kRecordFull, QByteArray(CQorinArchivData::kFullSize, '\x01')});
    list.push_back({2, kRecordChanged, bad[1]});
    list.push_back({3, kRecordChanged, changed.data});
    reader.Window().records = list;
    ASSERT_EQ(reader.FirstRecord(), 1);
    // NextRecord returns 0 on the damaged delta but moves past it, keeping the values of the full
    // record.
    EXPECT_EQ(reader.NextRecord(), 0);
    CQorinAktData seen;
    int state = 0;
    reader.GetLatestValues(seen, state);
    EXPECT_EQ(seen.byte34, 1);
    EXPECT_EQ(reader.NextRecord(), 1);
    reader.GetLatestValues(seen, state);
    EXPECT_EQ(seen.cosPhi, 5);
}

TEST_F(QorinArchivTest, ChangedRatioWordRescalesTheCurrentSeriesOnce)
{
    QorinStore store;
    Start(store);
    FakeSeries series({"real", "imag", "Proud"});
    store.SetSeriesRegistry(&series);
    CQorinAktData v = Measured();
    // 4 with bit 15 clear counts five times, giving a ratio of 20 and a current range of 8 × 20 =
    // 160.
    v.ctWord = 4; // 5-A secondary flag clear: 20
    store.AddMeasurementRecord(v);
    EXPECT_DOUBLE_EQ(store.GetCTRatio(), 20.0);
    EXPECT_EQ(store.ScaleCurrentSeries(FALSE), TRUE);
    EXPECT_EQ(series.ranges["Proud"], (std::pair<double, double>(0, 160)));
    // Nothing has changed since the last scaling, so there is no second rescale.
    EXPECT_EQ(store.ScaleCurrentSeries(FALSE), FALSE);
    store.AddMeasurementRecord(v); // same word: nothing to do
    EXPECT_EQ(store.ScaleCurrentSeries(TRUE), FALSE);
    // The ratio is still 20, but the word differs from 4, and that alone triggers the rescale.
    v.ctWord = 0x8000 | 20;
    store.AddMeasurementRecord(v);
    EXPECT_EQ(store.ScaleCurrentSeries(TRUE), TRUE);
    EXPECT_EQ(series.ranges["real"], (std::pair<double, double>(-160, 160)));
    // series was declared after store and is destroyed first, so the store's pointer to it is
    // cleared before that happens.
    store.SetSeriesRegistry(nullptr);
}

TEST_F(QorinArchivTest, LiveGettersReadTheNewestValues)
{
    QorinStore store;
    Start(store);
    CQorinAktData seen;
    int state = -1;
    // Before any measurement the state is 0 and cosPhi holds the no-value marker.
    store.GetLatestValues(seen, state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(seen.cosPhi, CQorinAktData::kNoCosPhi);
    CQorinAktData v = Measured();
    store.AddMeasurementRecord(v);
    store.GetLatestValues(seen, state);
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(SameValues(seen, v));
    EXPECT_EQ(store.IsModel3Or5(), TRUE);
    EXPECT_EQ(store.GetLatestStatusBit7(), 1);
    // Model 4 and flags without bit 7 turn both getters off.
    v.model = 4;
    v.flags = 0x7F;
    store.AddMeasurementRecord(v);
    EXPECT_EQ(store.IsModel3Or5(), FALSE);
    EXPECT_EQ(store.GetLatestStatusBit7(), 0);
}

TEST_F(QorinArchivTest, FileNamesFollowThePeriod)
{
    QorinStore store;
    Prepare(store);
    // The clock fixes the suffix that MakeHeader with FALSE puts into the name.
    m_clock.Set(CTime(2005, 3, 7, 14, 0, 0));
    store.MakeHeader(QStringLiteral("hala"), FALSE);
    EXPECT_EQ(store.HeaderName(), "hala_Y05D0307H14.qor");
    store.MakeHeader(QStringLiteral("hala"), TRUE);
    EXPECT_EQ(store.HeaderName(), "hala.qor");

    const CTime start(2005, 3, 8, 9, 0, 0);
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"hala_Y05D0307H14.qor", "hala_Y05D0308H09.qor"},
        {"hala.qor", "hala_Y05D0308H09.qor"},
        {"hala", "hala"},
        {"/data/x.y/hala_Y05D0307H14.qor", "/data/x.y/hala_Y05D0308H09.qor"},
    };
    // A roll swaps in the suffix for the new start. A bare ".qor" name gains a suffix, a name
    // without an extension stays as it is, and dots in the folder part are left alone.
    for (const auto& c : cases) {
        store.UseHeaderName(QString::fromLatin1(c.before));
        store.Roll(start);
        EXPECT_EQ(store.HeaderName(), QString::fromLatin1(c.after)) << c.before;
        EXPECT_EQ(store.Table(), std::vector<std::uint32_t>(4, 0)) << c.before;
    }
}

TEST_F(QorinArchivTest, RowsFormatTheValuesOfTheirOwnRatio)
{
    CQorinArchivData reader;
    // Five column flags: cos, THD, Ieff, active and reactive current; the time column is always
    // first.
    const CQorinArchivData::Columns all{TRUE, TRUE, TRUE, TRUE, TRUE};
    const CTime t(2024, 3, 10, 10, 25, 30);
    EXPECT_EQ(reader.GetAxisNames(all), (QStringList{"Čas", "Cos []", "THD [%]", "Ieff [A]", "Ič [A]", "Ij [A]"}));
    EXPECT_EQ(reader.GetAxisNames({FALSE, FALSE, TRUE, FALSE, TRUE}), (QStringList{"Čas", "Ieff [A]", "Ij [A]"}));
    EXPECT_EQ(reader.FormatRecordRow(all, nullptr, t), (QStringList{"10.03 10:25:30", "--", "--", "--", "--", "--"}));

    struct Case {
        const char* what;
        std::function<void(CQorinAktData&)> set;
        QStringList texts; // columns 1..5
    };
    // At ratio 1, current 4000 × 0.00025 gives 1.00 A and active 3600 gives 0.90. Negative
    // reactive current is shown with C and positive with L, so -200 gives C0.05. Ratio 10
    // multiplies by ten, giving 10.00, 9.00 and L3.00.
    const Case cases[] = {
        {"reactive -200 at ratio 1",
         [](CQorinAktData& v) { v.ctWord = 0x8001; v.reactiveCurrent = -200; },
         {"0.95", "20.0", "1.00", "0.90", "C0.05"}},
        {"ratio word 0x8000|10",
         [](CQorinAktData& v) { v.ctWord = 0x8000 | 10; },
         {"0.95", "20.0", "10.00", "9.00", "L3.00"}},
        {"ratio word 10 (5-A secondary)",
         [](CQorinAktData& v) { v.ctWord = 10; },
         {"0.95", "20.0", "50.00", "45.00", "L15.00"}},
        {"ratio word 0x7FFF counts as 1",
         [](CQorinAktData& v) { v.ctWord = 0x7FFF; },
         {"0.95", "20.0", "1.00", "0.90", "L0.30"}},
        {"no values",
         [](CQorinAktData& v) { v.cosPhi = 127; v.thdCode = 0xFF; v.current = 0xFFFF; v.activeCurrent = 32767; v.reactiveCurrent = 32767; },
         {"--", "--", "--", "--", "--"}},
        {"current below 0.25 A has no THD",
         [](CQorinAktData& v) { v.ctWord = 0x8001; v.current = 999; },
         {"0.95", "--", "0.25", "0.90", "L0.30"}},
    };
    for (const Case& c : cases) {
        CQorinAktData v = Measured();
        // Resets the fields the cases touch, so every case starts from the same values with a
        // positive reactive current.
        v.thdCode = 40;
        v.current = 4000;
        v.activeCurrent = 3600;
        v.reactiveCurrent = 1200;
        c.set(v);
        EXPECT_EQ(reader.FormatRecordRow(all, &v, t), QStringList{"10.03 10:25:30"} + c.texts) << c.what;
    }
}

TEST_F(QorinArchivTest, ValueRowsAndWindowScalesComeFromTheFile)
{
    // Taken before writing, so the window starts at the first record.
    const CTime begin = m_clock.Get();
    {
        QorinStore store;
        Start(store);
        CConfig config;
        config.SetCtRatio(250, 5); // 50
        store.AddConfigRecord(config);
        CQorinAktData v = Measured();
        for (int i = 0; i < 6; ++i) {
            v.current = WORD(4000 + i);
            store.AddMeasurementRecord(v);
            m_clock.Advance(60);
        }
        // Adds an error record to the first block, making 6 + 1 = 7 rows.
        store.AddRecord(QStringLiteral("Chyba spojení"), kRecordError);
        EndAndWrite(store);
        for (int i = 0; i < 6; ++i) {
            v.current = WORD(5000 + i);
            store.AddMeasurementRecord(v);
            m_clock.Advance(60);
        }
        EndAndWrite(store);
    }
    CQorinArchivData reader;
    Open(reader);
    FakeSeries series({"real", "imag", "Proud"});
    reader.SetSeriesRegistry(&series);
    reader.Window().Load(reader, WrittenSlots(reader), begin, 3600);
    EXPECT_EQ(reader.Window().rowCounts, (std::vector<int>{7, 6}));

    // Ratio 50 from the settings record: one decimal, range -8..8 x 50.
    reader.ScaleWindowSeries(TRUE);
    EXPECT_EQ(reader.GetCurrentFormat(), "%0.1f");
    EXPECT_EQ(series.ranges["imag"], (std::pair<double, double>(-400, 400)));
    EXPECT_EQ(series.ranges["Proud"], (std::pair<double, double>(-400, 400)));

    const CQorinArchivData::Columns ieff{FALSE, FALSE, TRUE, FALSE, FALSE};
    int count = 0;
    int first = -1;
    std::vector<int> offsets;
    std::vector<QStringList> rows = reader.BuildValueRows(8, ieff, count, first, &offsets);
    // Asking from row 8 gives first 5 and 8 rows. The first row is record 5, 5 × 60 seconds after
    // the window start.
    EXPECT_EQ(first, 5);
    EXPECT_EQ(count, 8);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0][1], "100.1"); // 4005 x 100 (0x8064) x 0.025 = 10012.5 -> 10013 x 0.01
    EXPECT_EQ(rows[1][1], "--");    // the error record
    EXPECT_EQ(rows[2][1], "125.0"); // 5000 x 100 x 0.00025
    EXPECT_EQ(offsets[0], 5 * 60);
    rows = reader.BuildValueRows(0, ieff, count, first, nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(rows.size(), 10u);
    // 40 lies past the 13 rows of the window, so there are no rows and first is -1.
    rows = reader.BuildValueRows(40, ieff, count, first, nullptr);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(first, -1);
    reader.SetSeriesRegistry(nullptr);
}

} // namespace
} // namespace storetest
