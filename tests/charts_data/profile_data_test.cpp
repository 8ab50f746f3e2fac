// Profile files: the stored bytes, whole-file loading, the traces and the
// cursor of a VK profile, the decoding of VKT minutes, the trace register.
#include "charts_data/ProfileDataFactory.h"
#include "charts_data/ProfileFile.h"
#include "charts_data/VKProfileData.h"
#include "charts_data/VKTProfileData.h"

#include "model/VKTPackedTime.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::CTime;

// The day every profile here is dated by. It is a midnight, so minute m of a day lies at kDay + 60
// * m seconds.
const CTime kDay(2024, 6, 10, 0, 0, 0);

// Lays v out least significant byte first, the order of each 32-bit field in the stored image.
// LE32(17) gives 0x11, 0, 0, 0.
QByteArray LE32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// A VK minute: voltages, currents (I1..I4), power-factor bytes.
QByteArray VKMinute(std::array<WORD, 3> u, std::array<int, 4> i, std::array<int, 3> pf)
{
    // The record starts zeroed. Bytes 0 to 5 take the three voltage words, 6 to 13 the four
    // current words and 14 to 16 the power-factor bytes, 17 bytes in all. That matches the record
    // size 17 the stored image below gives each block.
    QByteArray r(charts::kVKProfileRecordSize, '\0');
    auto* p = reinterpret_cast<BYTE*>(r.data());
    for (int k = 0; k < 3; ++k)
        CPrevodTyp::PutWord(p + 2 * k, u[std::size_t(k)]);
    for (int k = 0; k < 4; ++k)
        CPrevodTyp::PutWord(p + 6 + 2 * k, WORD(std::int16_t(i[std::size_t(k)])));
    for (int k = 0; k < 3; ++k)
        p[14 + k] = BYTE(std::int8_t(pf[std::size_t(k)]));
    return r;
}

// A whole day: minute m has U1 = 2300 + m; minute 1 has no U1 and power
// factors 95 / -95; minute 61 marks the second hour with I4 = 61.
charts::CVKProfileFile VKDay(const QString& name, DWORD kind = 1)
{
    // The CT ratio of 2 doubles every current, so I1's raw -3200 later reads as 2.0 A.
    charts::CVKProfileFile file;
    file.head = {name, charts::kProfileTypeVK, kind, kDay};
    file.config.SetCtRatioDword(2);
    for (int m = 0; m < charts::kProfileMinutes; ++m) {
        // Minute 1 carries the markers of no value: 0xFFFF in U1, 0x7FFF in I4 and 0x7F in the
        // third power factor. The traces and the values pane show these as gaps or "--".
        if (m == 1)
            file.records += VKMinute({0xFFFF, 2301, 2302}, {100, 200, 300, 0x7FFF}, {95, -95, 0x7F});
        else
            file.records += VKMinute({WORD(2300 + m), 2300, 2300}, {-3200, 3200, 0, m}, {100, 100, 100});
    }
    return file;
}

// Each test gets a fresh temporary directory, and SetUp stops the test when it could not be made.
class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Writes bytes to name inside that directory, replacing an earlier file, and returns the full
    // path. The QFile closes as it goes out of scope, so the bytes are on disk before the path is
    // used.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(ProfileFileTest, StoredBytesAreHeadRecordsBlocksAndAnEmptyEnd)
{
    charts::CVKProfileFile file;
    // The date is given as raw seconds so the expected image can carry the same value as a 32-bit
    // field.
    file.head = {QStringLiteral("Hala č.1"), charts::kProfileTypeVK, 0, CTime(0x01020304)};
    file.iden.model = 0x1101;
    file.config.SetCtRatioDword(50);
    file.records = VKMinute({1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10}) + VKMinute({11, 12, 13}, {14, 15, 16, 17}, {1, 2, 3})
                   + VKMinute({21, 22, 23}, {24, 25, 26, 27}, {4, 5, 6});

    // The settings part of the expected image is whatever iden, config and notebook serialize to,
    // in that order, into one archive. So this test fixes their order but not their inner layout.
    SerialArchive records;
    auto iden = file.iden;
    iden.Serialize(records);
    auto config = file.config;
    config.Serialize(records);
    auto notebook = file.notebook;
    notebook.Serialize(records);
    // Worked layout for three records stored two per block: the name behind its one-byte length 8,
    // type 2, kind 0, date, settings. Then a block of count 2 and record size 17 with 34 bytes, a
    // block of count 1 with 17 bytes, and an end block of count 0 and size 0.
    const QByteArray expected = QByteArray("\x08Hala \xE8.1", 9) + LE32(2) + LE32(0) + LE32(0x01020304)
                                + records.buffer() + LE32(2) + LE32(17) + file.records.left(34) + LE32(1) + LE32(17)
                                + file.records.mid(34) + LE32(0) + LE32(0);
    const QByteArray bytes = charts::StoreProfileFile(file, 2);
    EXPECT_EQ(bytes, expected);

    charts::CVKProfileFile read;
    // An empty error text means the load succeeded. Storing what was read gives the same bytes
    // again, so nothing is lost on a round trip.
    ASSERT_EQ(charts::LoadProfileFile(bytes, read), QString());
    EXPECT_EQ(read.head.name, file.head.name);
    EXPECT_EQ(read.head.date.GetTime(), 0x01020304u);
    EXPECT_EQ(read.iden.model, 0x1101);
    EXPECT_EQ(read.config.GetCtRatioDword(), 50u);
    EXPECT_EQ(read.records, file.records);
    EXPECT_EQ(charts::StoreProfileFile(read, 2), bytes);

    QString header;
    // ReadProfileFileNumber reads the type number and the name from a file on disk. For a missing
    // file it returns 0 and empties header, even though the previous call had filled it.
    EXPECT_EQ(charts::ReadProfileFileNumber(Write(QStringLiteral("a.pro"), bytes), header), 2u);
    EXPECT_EQ(header, file.head.name);
    EXPECT_EQ(charts::ProfileFileType(m_dir.filePath(QStringLiteral("a.pro"))), 2);
    EXPECT_EQ(charts::ProfileFileType(m_dir.filePath(QStringLiteral("none.pro"))), 0);
    EXPECT_EQ(charts::ReadProfileFileNumber(m_dir.filePath(QStringLiteral("none.pro")), header), 0u);
    EXPECT_TRUE(header.isEmpty());
}

TEST_F(ProfileFileTest, MinuteBlocksAndChunksReadAlike)
{
    const charts::CVKProfileFile day = VKDay(QStringLiteral("hala"));
    // One minute a block gives 1440 blocks, 24 gives 60, and 1440 gives a single block; all three
    // must read back the same records.
    for (int perBlock : {1, 24, 1440}) {
        charts::CVKProfileFile read;
        ASSERT_EQ(charts::LoadProfileFile(charts::StoreProfileFile(day, perBlock), read), QString()) << perBlock;
        EXPECT_EQ(read.records, day.records) << perBlock;
    }
    // A VKT file is not a VK profile.
    charts::CVKTProfileFile vkt;
    vkt.head.type = charts::kProfileTypeVKT;
    charts::CVKProfileFile untouched = day;
    // Loading a file of the VKT type into a VK file fails with a non-empty error text and leaves
    // the target's records as they were.
    EXPECT_FALSE(charts::LoadProfileFile(charts::StoreProfileFile(vkt, 15), untouched).isEmpty());
    EXPECT_EQ(untouched.records, day.records);
}

TEST_F(ProfileFileTest, ATruncatedFileLeavesTheLoadedProfileAsItWas)
{
    const QByteArray good = charts::StoreProfileFile(VKDay(QStringLiteral("hala")), 24);
    const QString goodPath = Write(QStringLiteral("hala_MP_Y24D0610.pro"), good);
    CVKProfileData data;
    // The U1 trace is added before the load so its points can be compared after each failed
    // reload.
    ASSERT_EQ(data.AddGraphSeries(QStringLiteral("U1"), QStringLiteral("V"), QStringLiteral("U"), 0xFF, 300, 0), TRUE);
    ASSERT_EQ(data.SetPath(goodPath), TRUE);
    const std::vector<CGraphPoint> points = data.FindGraphSeries(QStringLiteral("U1"))->Points(0);
    // Moving from 0 to 70 stays inside the day, so FALSE. Minute 70 lies in the second hour, whose
    // table row 11 is minute 71.
    ASSERT_EQ(data.MoveCursor(70), FALSE);

    // Cut inside the head, inside the settings, inside a block, in the last
    // minute. (A file whose 1440 minutes are whole reads without its end
    // block.)
    for (qsizetype size : {qsizetype(3), qsizetype(40), good.size() / 2, good.size() - 12}) {
        const QString bad = Write(QStringLiteral("cut.pro"), good.left(size));
        // Each failed SetPath must leave the path, header, cursor, hour table, trace points and
        // record count of the earlier good load untouched.
        EXPECT_EQ(data.SetPath(bad), FALSE) << size;
        EXPECT_EQ(data.GetErrorText(), QStringLiteral("Chyba při čtení souboru.")) << size;
        EXPECT_EQ(data.GetPath(), goodPath);
        EXPECT_EQ(data.GetHeaderText(), QStringLiteral("hala"));
        EXPECT_EQ(data.GetCursor(), 70);
        EXPECT_EQ(data.GetHourTable()[11].i[3], 71);
        EXPECT_EQ(data.FindGraphSeries(QStringLiteral("U1"))->Points(0), points);
        EXPECT_EQ(data.GetFile().RecordCount(), charts::kProfileMinutes);
    }
    // The settings sheets read the stored records from the file again.
    CIden iden;
    // ReadSettings reads the file at the current path again rather than the loaded copy, so it
    // sees the later overwrite.
    CVKConfig config;
    ASSERT_EQ(data.ReadSettings(iden, config), TRUE);
    EXPECT_EQ(config.GetCtRatioDword(), 2u);
    config.SetCtRatioDword(77);
    Write(QStringLiteral("hala_MP_Y24D0610.pro"), good.left(60));
    // With the file cut to 60 bytes the read fails, and config keeps the 77 set above rather than
    // a partly read value.
    EXPECT_EQ(data.ReadSettings(iden, config), FALSE);
    EXPECT_EQ(config.GetCtRatioDword(), 77u);

    // A file that cannot be opened gets a different text from one that opens but is cut short.
    EXPECT_EQ(data.SetPath(m_dir.filePath(QStringLiteral("none.pro"))), FALSE);
    EXPECT_EQ(data.GetErrorText(), QStringLiteral("Soubor se nepodařilo otevřít."));
}

TEST_F(ProfileFileTest, VKTracesCursorAndTitle)
{
    CVKProfileData data;
    // Adds a trace with no unit, lower limit 0 and the given group and upper limit.
    const auto add = [&](const char* name, const char* group, float upper) {
        return data.AddGraphSeries(QString::fromLatin1(name), QString(), QString::fromLatin1(group), 0, upper, 0);
    };
    ASSERT_EQ(add("U1", "U", 300), TRUE);
    ASSERT_EQ(add("PF1", "PF", 2), TRUE);
    ASSERT_EQ(add("PF2", "PF", 2), TRUE);
    ASSERT_EQ(add("I1", "I", 10), TRUE);
    ASSERT_EQ(add("I4", "I", 10), TRUE);
    ASSERT_EQ(data.SetPath(Write(QStringLiteral("p.pro"), charts::StoreProfileFile(VKDay(QStringLiteral("hala")), 24))),
              TRUE);

    // Reads a trace's value at a minute, with -1 standing for a gap.
    const auto value = [&](const char* name, int minute) {
        const CGraphTrace* t = data.FindGraphSeries(QString::fromLatin1(name));
        const CGraphPoint p = t->Points(0)[std::size_t(minute)];
        return p.IsGap() ? -1.0 : t->ValueOfY(p.y);
    };
    // U1's raw 2300 at minute 0 reads as 230.0 V.
    EXPECT_NEAR(value("U1", 0), 230.0, 0.05);
    EXPECT_EQ(value("U1", 1), -1.0);
    // The raw 95 and -95 of minute 1 both plot at 1.05, so the trace does not keep the factor's
    // sign.
    EXPECT_NEAR(value("PF1", 1), 1.05, 0.001);
    EXPECT_NEAR(value("PF2", 1), 1.05, 0.001);
    // Raw -3200 × CT ratio 2 × 0.0003125 A gives -2.0, plotted as 2.0.
    EXPECT_NEAR(value("I1", 0), 3200 * 2 * 0.0003125, 0.001); // by magnitude
    EXPECT_EQ(value("I4", 1), -1.0);
    // The trace's time axis begins at the profile's day.
    EXPECT_EQ(data.FindGraphSeries(QStringLiteral("U1"))->Origin().GetTime(), kDay.GetTime());

    // Cursor: clamped, the hour table follows the hour.
    EXPECT_EQ(data.GetHourTable()[1].u[0], 0xFFFF);
    // From 0 to 60 the cursor enters the second hour, whose row 1 is minute 61 with I4 61. The
    // call returns FALSE because the move stayed in range.
    EXPECT_EQ(data.MoveCursor(60), FALSE);
    EXPECT_EQ(data.GetHourTable()[1].i[3], 61);
    EXPECT_EQ(data.MoveCursor(-1), FALSE);
    EXPECT_EQ(data.GetHour(), 0);
    EXPECT_EQ(data.GetHourTable()[1].u[0], 0xFFFF);
    // 59 + 1371 reaches 1430, still inside. The next step of 15 would reach 1445, so it is clamped
    // to the last minute 1439 and returns TRUE, as do the further move past the end and the move
    // of -5000 clamped to 0.
    EXPECT_EQ(data.MoveCursor(1430 - 59), FALSE);
    EXPECT_EQ(data.MoveCursor(15), TRUE);
    EXPECT_EQ(data.GetCursor(), 1439);
    EXPECT_EQ(data.MoveCursor(1), TRUE);
    EXPECT_EQ(data.MoveCursor(-5000), TRUE);
    EXPECT_EQ(data.GetCursor(), 0);
    // 500 permille of 1440 minutes is minute 720, and 720 of 1440 on a scale of 1000 is 500 again.
    data.SetCursorPermille(500);
    EXPECT_EQ(data.GetCursor(), 720);
    EXPECT_EQ(data.GetCursorPos(1000), 500);
    EXPECT_EQ(data.GetCursorX(), 15000);
    // Kind 1 gives the maximal profile's title, with the name and the date in dd.mm.yy form.
    EXPECT_EQ(data.GetTitle(), QStringLiteral("Maximální profil hala (10.06.24)"));

    // The values dialog at minute 1: no U1, unfolded power factors.
    data.MoveCursor(-5000);
    data.MoveCursor(1);
    // In the values pane, indices 0 to 2 are U1 to U3, 3 to 6 are I1 to I4 and 7 to 9 are the
    // power factors. The raw 95 and -95 both show as 0.95, and 0x7F shows as "--".
    const CProfileValueTexts texts = data.GetValueTexts();
    EXPECT_EQ(texts.voltageCaption, QStringLiteral("U L-N[V]"));
    EXPECT_EQ(texts.currentCaption, QStringLiteral("I[A]"));
    EXPECT_EQ(texts.time, QStringLiteral("10.06.24 00:01:00"));
    EXPECT_EQ(texts.values[0], QStringLiteral("--"));
    EXPECT_EQ(texts.values[6], QStringLiteral("--"));
    EXPECT_EQ(texts.values[7], QStringLiteral("0.95"));
    EXPECT_EQ(texts.values[8], QStringLiteral("0.95"));
    EXPECT_EQ(texts.values[9], QStringLiteral("--"));

    CVKProfileData selected;
    ASSERT_EQ(selected.SetPath(Write(QStringLiteral("s.pro"),
                                     charts::StoreProfileFile(VKDay(QStringLiteral("%s"), 0), 1440))),
              TRUE);
    // Kind 0 gives the selected profile's title, and a name of "%s" is copied into it as it
    // stands.
    EXPECT_EQ(selected.GetTitle(), QStringLiteral("Vybraný profil %s (10.06.24)"));
}

TEST(ProfileFactoryTest, EachProfileTypeHasItsFamily)
{
    // Type 2 makes the VK family with 10 quantities and type 4 the VKT family with 23; the other
    // types give no object.
    EXPECT_EQ(charts::CreateProfileData(2)->GetQuantityCount(), 10);
    EXPECT_EQ(charts::CreateProfileData(4)->GetQuantityCount(), 23);
    EXPECT_EQ(charts::CreateProfileData(0), nullptr);
    EXPECT_EQ(charts::CreateProfileData(3), nullptr);
}

TEST(ProfileSeriesTest, ScaleGroupsShareTheWidestRangeOfTheirTraces)
{
    CVKProfileData data;
    ASSERT_EQ(data.AddGraphSeries(QStringLiteral("I1"), QString(), QStringLiteral("I"), 1, 10, 0), TRUE);
    CGraphTrace* i1 = data.FindGraphSeries(QStringLiteral("I1"));
    // I1 gets two points in set 0, the first dated 0 with value 5, so the re-ranging below can be
    // checked against a stored point.
    i1->SetPointCount(0, 2);
    i1->SetPoint(0, 0, CTime(0), 5.0);
    // A second trace with an existing name is refused.
    EXPECT_EQ(data.AddGraphSeries(QStringLiteral("I1"), QString(), QStringLiteral("I"), 1, 10, 0), FALSE);

    // Wider: the first trace takes the common range and keeps its value.
    ASSERT_EQ(data.AddGraphSeries(QStringLiteral("I2"), QString(), QStringLiteral("I"), 2, 20, -5), TRUE);
    EXPECT_EQ(i1->Maximum(), 20.0f);
    EXPECT_EQ(i1->Minimum(), -5.0f);
    EXPECT_NEAR(i1->ValueOfY(i1->Points(0)[0].y), 5.0, 0.01);
    // Narrower: takes the group's range as it is.
    ASSERT_EQ(data.AddGraphSeries(QStringLiteral("I3"), QString(), QStringLiteral("I"), 3, 1, 0), TRUE);
    // I3 asks for 0 to 1 but joins the group at its current 20 to -5.
    EXPECT_EQ(data.FindGraphSeries(QStringLiteral("I3"))->Maximum(), 20.0f);

    // Removing the widest re-ranges the rest to their own limits.
    EXPECT_EQ(data.RemoveGraphSeries(QStringLiteral("I2")), TRUE);
    EXPECT_EQ(data.RemoveGraphSeries(QStringLiteral("I2")), FALSE);
    // After I2 goes, I1 and I3 fall back to their own limits, 10 to 0 for I1. Its point is
    // rescaled and still reads 5.
    EXPECT_EQ(i1->Maximum(), 10.0f);
    EXPECT_EQ(i1->Minimum(), 0.0f);
    EXPECT_NEAR(i1->ValueOfY(i1->Points(0)[0].y), 5.0, 0.01);

    data.SetSeriesScale(QStringLiteral("I3"), 40, 0);
    // Changing one member's scale changes the whole group, so I1 follows I3 to 40.
    EXPECT_EQ(i1->Maximum(), 40.0f);

    // SetSeriesAbsolute returns the previous state: FALSE, then TRUE for the same trace, and 0 for
    // a name not found.
    EXPECT_EQ(data.SetSeriesAbsolute(QStringLiteral("I1"), TRUE), FALSE);
    EXPECT_EQ(data.SetSeriesAbsolute(QStringLiteral("I1"), TRUE), TRUE);
    EXPECT_EQ(data.SetSeriesAbsolute(QStringLiteral("X"), TRUE), 0);
    EXPECT_EQ(data.SetSeriesColor(QStringLiteral("I3"), 0x123456), TRUE);
    // After I2's removal, I3 sits at index 1 behind I1, so its colour is read there.
    EXPECT_EQ(data.GetSeriesColor(1), 0x123456u);
    EXPECT_EQ(data.SetSeriesColor(QStringLiteral("i3"), 1), FALSE); // names compare exactly
    data.RemoveAllSeries();
    EXPECT_EQ(data.GetSeriesCount(), 0);
}

// A VKT minute of a star connection at `time`: 230 V, 5 A, P 100 W, Q 0,
// S 200 W a phase before the ratios.
QByteArray VKTMinute(CTime time, BYTE counter, BYTE seconds)
{
    // Bytes 0 to 3 hold the packed time, the words at 4, 6, 8 the voltages and at 10, 12, 14 the
    // currents. Floats hold P at 16, Q at 28 and S at 40, one per phase; byte 52 is a counter
    // compared with the previous one and byte 53 the recorded seconds. 9200 reads as 230 V and
    // 25000 as 5 A at ratio 1.
    QByteArray r(charts::kVKTProfileRecordSize, '\0');
    auto* p = reinterpret_cast<BYTE*>(r.data());
    PackRecordTime(time, p);
    for (int k = 0; k < 3; ++k) {
        CPrevodTyp::PutWord(p + 4 + 2 * k, 9200);
        CPrevodTyp::PutWord(p + 10 + 2 * k, 25000);
        CPrevodTyp::PutFloat(p + 16 + 4 * k, 100.0f);
        CPrevodTyp::PutFloat(p + 28 + 4 * k, 0.0f);
        CPrevodTyp::PutFloat(p + 40 + 4 * k, 200.0f);
    }
    p[52] = counter;
    p[53] = seconds;
    return r;
}

TEST(VKTProfileTest, MinutesAreCheckedAgainstTheirTimeAndMissingSeconds)
{
    // counter holds the last counter seen. A record with 9 after 7 counts 2 outages and moves
    // counter to 9.
    BYTE counter = 7;
    const CTime t = kDay + CTimeSpan(0, 1, 5, 0);
    CVKTProfileRecord r = CVKTProfileRecord::Decode(
        reinterpret_cast<const BYTE*>(VKTMinute(t, 9, 50).constData()), t, counter);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.outages, 2);
    EXPECT_EQ(counter, 9);
    // 50 recorded seconds leave 10 missing.
    EXPECT_EQ(r.missingSeconds, 10);
    // The same counter 9 again counts no outage, and 59 seconds leave none missing.
    r = CVKTProfileRecord::Decode(reinterpret_cast<const BYTE*>(VKTMinute(t, 9, 59).constData()), t, counter);
    EXPECT_EQ(r.missingSeconds, 0);
    EXPECT_EQ(r.outages, 0);
    // A minute from elsewhere in the day is no record of this minute.
    r = CVKTProfileRecord::Decode(reinterpret_cast<const BYTE*>(VKTMinute(t + CTimeSpan(60), 30, 59).constData()), t,
                                  counter);
    // A record dated a minute later than the one asked for is invalid. The whole 60 seconds count
    // as missing, one outage is counted and counter stays at 9.
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.missingSeconds, 60);
    EXPECT_EQ(r.outages, 1);
    EXPECT_EQ(counter, 9);

    CVKTProfileData data;
    // Decodes raw for the minute at with a fresh counter of 0 and turns it into the family's
    // quantity values, NaN where there is none.
    const auto values = [&](const QByteArray& raw, CTime at) {
        BYTE c = 0;
        return data.Values(CVKTProfileRecord::Decode(reinterpret_cast<const BYTE*>(raw.constData()), at, c));
    };
    // No file yet: ratios 1, connection 0 (one phase).
    const auto single = values(VKTMinute(t, 1, 59), t);
    EXPECT_NEAR(single[0], 230.0, 1e-9);
    EXPECT_TRUE(std::isnan(single[1]));
    EXPECT_NEAR(single[3], 5.0, 1e-9);
    EXPECT_NEAR(single[6], 5.0, 1e-9); // I4 without phases 2 and 3
    // 100 W of active power over 200 of apparent gives the phase's power factor of 0.5.
    EXPECT_NEAR(single[7], 0.5, 1e-9);
    EXPECT_TRUE(std::isnan(single[10])); // no totals for one phase
    EXPECT_TRUE(std::isnan(single[14]));
    // 20 recorded seconds leave 40 missing, and such a minute gives no value at all.
    const auto late = values(VKTMinute(t, 1, 20), t); // 40 seconds missing
    for (double v : late)
        EXPECT_TRUE(std::isnan(v));
}

TEST_F(ProfileFileTest, VKTDayFromItsFileWithConnectionAndLateMinutes)
{
    charts::CVKTProfileFile file;
    file.head = {QStringLiteral("rozvodna"), charts::kProfileTypeVKT, 0, kDay};
    // The VT primary of 2 doubles each voltage: 230 V reads as 460 V.
    file.config.SetConnection(CVKTConfig::Aron);
    file.config.SetVtPrimary(2);
    // Minute 2 records only 20 seconds, so it becomes a late minute with no values.
    for (int m = 0; m < charts::kProfileMinutes; ++m)
        file.records += VKTMinute(kDay + CTimeSpan(60 * m), BYTE(m), m == 2 ? 20 : 59);
    CVKTProfileData data;
    for (const char* name : {"U1", "U2", "3P"})
        ASSERT_EQ(data.AddGraphSeries(QString::fromLatin1(name), QString(), QString::fromLatin1(name), 0, 1000, -1000),
                  TRUE);
    for (const char* name : {"PF1", "3PF"})
        ASSERT_EQ(data.AddGraphSeries(QString::fromLatin1(name), QString(), QStringLiteral("PF"), 0, 2, 0), TRUE);
    ASSERT_EQ(data.SetPath(Write(QStringLiteral("v.pro"), charts::StoreProfileFile(file, 15))), TRUE);
    EXPECT_EQ(data.GetQuantityCount(), 23);
    EXPECT_EQ(data.GetQuantityName(22), QStringLiteral("3S"));

    const auto point = [&](const char* name, int minute) {
        const CGraphTrace* t = data.FindGraphSeries(QString::fromLatin1(name));
        const CGraphPoint p = t->Points(0)[std::size_t(minute)];
        return p.IsGap() ? std::nan("") : t->ValueOfY(p.y);
    };
    // Aron: no second phase, no phase powers; totals of phases 1 and 3.
    EXPECT_NEAR(point("U1", 0), 460.0, 0.1);
    EXPECT_TRUE(std::isnan(point("U2", 0)));
    EXPECT_TRUE(std::isnan(point("PF1", 0)));
    // Phases 1 and 3 at 100 W each, with the ratio of 2, give 400 W. The total's factor reads 1.0
    // although each phase alone has 100 over 200.
    EXPECT_NEAR(point("3P", 0), 400.0, 0.1);
    EXPECT_NEAR(point("3PF", 0), 1.0, 0.001);
    EXPECT_TRUE(std::isnan(point("U1", 2))); // 40 seconds missing

    data.MoveCursor(1);
    CProfileValueTexts texts = data.GetValueTexts();
    // "-N-" marks a quantity the connection does not measure (U2 and the phase power P1). This
    // differs from "--", which marks a minute without a value, as at minute 2 below.
    EXPECT_EQ(texts.values[1], QStringLiteral("-N-"));
    EXPECT_EQ(texts.values[11], QStringLiteral("-N-"));
    EXPECT_EQ(texts.values[10], QStringLiteral("1.00"));
    EXPECT_EQ(texts.powerCaptions[0], QStringLiteral("P[W]"));
    data.MoveCursor(1);
    texts = data.GetValueTexts();
    for (const QString& v : texts.values)
        EXPECT_EQ(v, QStringLiteral("--"));
}


// A maximal profile filed with the flag byte after its date taken for the
// date's seconds (dated 00:00:01) is the day it names: its traces, its
// minutes and its cursor run from 00:00:00.
TEST_F(ProfileFileTest, AMaximalProfileDatedOneSecondPastItsDayReadsAsTheDay)
{
    // Kind 1, with the date one second past kDay.
    charts::CVKTProfileFile file;
    file.head = {QStringLiteral("rozvodna"), charts::kProfileTypeVKT, 1, kDay + CTimeSpan(1)};
    for (int m = 0; m < charts::kProfileMinutes; ++m)
        file.records += VKTMinute(kDay + CTimeSpan(60 * m), BYTE(m), 59);
    CVKTProfileData data;
    ASSERT_EQ(data.AddGraphSeries(QStringLiteral("U1"), QString(), QStringLiteral("U"), 0, 1000, 0), TRUE);
    ASSERT_EQ(data.SetPath(Write(QStringLiteral("rozvodna_MP_Y24D0610.pro"), charts::StoreProfileFile(file, 15))),
              TRUE);
    CTime start;
    int span = 0;
    // GetTimeWindow fills the start and the span of the shown day; only the start is checked.
    data.GetTimeWindow(start, span);
    EXPECT_EQ(start.GetTime(), kDay.GetTime());
    EXPECT_EQ(data.FindGraphSeries(QStringLiteral("U1"))->Origin().GetTime(), kDay.GetTime());
    EXPECT_EQ(data.GetValueTexts().time, QStringLiteral("10.06.24 00:00:00"));
    data.MoveCursor(61);
    // Minute 61 is 01:01:00 from the day's start, not 01:01:01.
    EXPECT_EQ(data.GetValueTexts().time, QStringLiteral("10.06.24 01:01:00"));
    EXPECT_EQ(data.GetValueTexts().values[0], QStringLiteral("230.0"));
}

// The current column's unit is the unit its numbers are in: behind a current
// transformer of 2000 and more the VKT profile's currents are kiloamperes.
// Each minute: 25000 a phase (5 A at ratio 1), P 100 W a phase.
TEST_F(ProfileFileTest, VKTCurrentsReadInTheUnitTheirCaptionNames)
{
    // Each row gives a CT primary and the texts expected at the starting minute.
    struct Row {
        WORD ctPrimary;
        const char* caption;
        const char* i1; // 25000 x ratio x 0.0002
        const char* i4; // three phases
        const char* powerCaption;
        const char* p1; // 100 W x ratio
    };
    // With CT 1999 each phase reads 25000 × 1999 × 0.0002 = 9995 A, and P 100 × 1999 = 199900 W
    // shows as 199.90 kW. At 2000 the current reaches 10000 A, shown as 10.000 kA, and P 200000 W
    // shows as 0.2000 MW.
    const Row rows[] = {
        {1, "I[A]", "5.000", "15.000", "P[W]", "100"},
        {1999, "I[A]", "9995", "29985", "P[kW]", "199.90"},
        {2000, "I[kA]", "10.000", "30.000", "P[MW]", "0.2000"},
        {0x8000 | 10000, "I[kA]", "10.000", "30.000", "P[MW]", "0.2000"}, // 5 A secondary: ratio 2000
    };
    for (const Row& row : rows) {
        charts::CVKTProfileFile file;
        file.head = {QStringLiteral("rozvodna"), charts::kProfileTypeVKT, 0, kDay};
        file.config.SetConnection(CVKTConfig::Star);
        file.config.SetCtPrimary(row.ctPrimary);
        for (int m = 0; m < charts::kProfileMinutes; ++m)
            file.records += VKTMinute(kDay + CTimeSpan(60 * m), BYTE(m), 59);
        CVKTProfileData data;
        ASSERT_EQ(data.SetPath(Write(QStringLiteral("i.pro"), charts::StoreProfileFile(file, 15))), TRUE);
        // The texts are read where the cursor stands after the load, without moving it.
        const CProfileValueTexts texts = data.GetValueTexts();
        EXPECT_EQ(texts.currentCaption, QString::fromLatin1(row.caption)) << "CT " << row.ctPrimary;
        EXPECT_EQ(texts.values[3], QString::fromLatin1(row.i1)) << "CT " << row.ctPrimary;
        EXPECT_EQ(texts.values[6], QString::fromLatin1(row.i4)) << "CT " << row.ctPrimary;
        EXPECT_EQ(texts.powerCaptions[0], QString::fromLatin1(row.powerCaption)) << "CT " << row.ctPrimary;
        EXPECT_EQ(texts.values[11], QString::fromLatin1(row.p1)) << "CT " << row.ctPrimary;
    }
}

// The VKT's U1 to U3 are the phases' own voltages whatever its connection
// (its code 2 is a star); the VK's code 2 is its Aron connection, measured
// between the lines.
TEST_F(ProfileFileTest, VoltageCaptionsFollowWhatTheFamilyMeasures)
{
    // Every VKT connection code from Single to FourPhase must give the line-to-neutral caption.
    for (const int connection : {int(CVKTConfig::Single), int(CVKTConfig::TwoPhase), int(CVKTConfig::Star),
                                 int(CVKTConfig::Delta), int(CVKTConfig::Aron), int(CVKTConfig::FourPhase)}) {
        charts::CVKTProfileFile file;
        file.head = {QStringLiteral("rozvodna"), charts::kProfileTypeVKT, 0, kDay};
        file.config.SetConnection(connection);
        for (int m = 0; m < charts::kProfileMinutes; ++m)
            file.records += VKTMinute(kDay + CTimeSpan(60 * m), BYTE(m), 59);
        CVKTProfileData data;
        ASSERT_EQ(data.SetPath(Write(QStringLiteral("t.pro"), charts::StoreProfileFile(file, 15))), TRUE);
        EXPECT_EQ(data.GetValueTexts().voltageCaption, QStringLiteral("U L-N[V]")) << "VKT connection " << connection;
    }
    for (const auto& [connection, caption] :
         {std::pair{int(CVKConfig::Star), "U L-N[V]"}, std::pair{int(CVKConfig::Delta), "U L-N[V]"},
          std::pair{int(CVKConfig::Aron), "U L-L[V]"}}) {
        // Only the connection of the VK day changes between the three loads.
        charts::CVKProfileFile file = VKDay(QStringLiteral("hala"));
        file.config.SetConnection(connection);
        CVKProfileData data;
        ASSERT_EQ(data.SetPath(Write(QStringLiteral("k.pro"), charts::StoreProfileFile(file, 24))), TRUE);
        EXPECT_EQ(data.GetValueTexts().voltageCaption, QString::fromLatin1(caption)) << "VK connection " << connection;
    }
}

} // namespace
