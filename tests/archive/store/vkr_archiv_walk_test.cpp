// VKR archives walked back from a real compound file; rows under each
// connection type and the VKR value rules.
#include "VKArchivTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace storetest;
using namespace vktest;

TEST_F(StoreTest, VKRWalkAndRowsFromAWrittenFile)
{
    // The file is built through the same wrapper the reader uses later: two blocks of four
    // one-minute measurements, the first under a star connection and the second under two phases.
    Reader<CVKRArchivData> writer;
    Prepare(writer);
    // Taken before the clock moves, so the window loaded later from this time over 86400 s covers
    // every record written below.
    const CTime start = m_clock.Get();
    ASSERT_EQ(writer.Create(20 * 600, 10, 60, Path(QStringLiteral("linka")), QStringLiteral(".vkr"), TRUE, TRUE,
                            QStringLiteral("Linka")),
              1);
    for (int block = 0; block < 2; ++block) {
        writer.AddConfigRecord(VKRConfig(100, 1, block == 0 ? CVKRConfig::Star : CVKRConfig::TwoPhases));
        for (int i = 0; i < 4; ++i) {
            m_clock.Advance(60);
            // Seeds 0 to 7 run on across both blocks, so the reader's step counter alone names the
            // expected values.
            writer.AddMeasurementRecord(VKRValues(block * 4 + i));
        }
        m_clock.Advance(1);
        // The mode EndBlock returns is handed straight to Flush, which writes the block to the
        // file.
        const int mode = writer.EndBlock(FALSE, TRUE, 60);
        ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
    }

    Reader<CVKRArchivData> reader;
    Prepare(reader);
    ASSERT_EQ(reader.Open(Path(QStringLiteral("linka.vkr"))), 1);
    ASSERT_EQ(reader.ReadHeader(), 1);
    // The window is loaded over every slot the header reports as written.
    ASSERT_EQ(reader.Window().Load(reader, reader.WrittenSlots(), start, 86400), 1);
    ASSERT_EQ(reader.FirstRecord(), 1);
    int step = 0;
    do {
        CVKRAktData values;
        int fresh = 0;
        reader.GetLatestValues(values, fresh);
        // Compared as full-record encodings, so every stored field counts, not only the fields a
        // row shows.
        ASSERT_EQ(CVKRArchivData::BuildFullRecord(values), CVKRArchivData::BuildFullRecord(VKRValues(step))) << step;
        CVKRConfig config;
        ASSERT_EQ(reader.GetConfigAt(config), 1);
        // Steps 0 to 3 come from the first block and steps 4 to 7 from the second, so the settings
        // in force switch with the block.
        EXPECT_EQ(config.GetConnection(), step < 4 ? CVKRConfig::Star : CVKRConfig::TwoPhases);
        ++step;
    } while (reader.NextRecord());
    EXPECT_EQ(step, 8);
    // After the walk, the store reports the connection type of the last block read.
    EXPECT_EQ(reader.GetConnectionType(), CVKRConfig::TwoPhases);

    // Rows keep the connection type of their own block.
    std::vector<int> selection(CVKRArchivData::kColumnCount, 0);
    selection[2] = 1; // U3
    // Only the third extra column is on. With just U3 selected, each row is the time, then U3,
    // then that extra, hence indices 1 and 2.
    const int extra[3] = {0, 0, 1};
    int count = 0, first = 0;
    const auto rows = reader.GetRecordRows(0, selection.data(), extra, count, first, nullptr);
    ASSERT_EQ(count, 8);
    EXPECT_EQ(rows[0][1], QStringLiteral("232.0"));
    // Row 7 lies in the two-phase block, which hides U3 and its extra column alike, while row 0 in
    // the star block shows both.
    EXPECT_EQ(rows[7][1], QStringLiteral("-N-"));
    EXPECT_EQ(rows[7][2], QStringLiteral("-N-"));
    EXPECT_EQ(rows[0][2], QStringLiteral("1.1")); // THDU3,1 code 112: 1.12 %
}

// Formats single rows directly from the data object, with every column, all three extra columns, a
// fixed time and ratios of 1, so only the values and the connection type change the texts.
class VKRRows : public ::testing::Test {
protected:
    QStringList Row(const CVKRAktData& v, int connectionType) const
    {
        const std::vector<int> all = AllColumns(CVKRArchivData::kColumnCount);
        const int extra[3] = {1, 1, 1};
        return m_data.FormatRecordRow(all.data(), extra, &v, CTime(2024, 3, 10, 10, 0, 5), 1.0f, 1.0f,
                                      connectionType);
    }
    // Column c is text c + 1 (the time comes first).
    static QString Cell(const QStringList& row, int column) { return row[column + 1]; }

    CVKRArchivData m_data;
};

TEST_F(VKRRows, AronHidesPhaseTwoCurrentAndEveryPhasePower)
{
    CVKRAktData v = VKRValues(0);
    for (int k = 0; k < 3; ++k) {
        v.SetUPhase(k, 100.0f);
        v.SetI(k, 1.0f);
        v.SetP(k, float(10 * (k + 1)));
        v.SetQ(k, 0.0f);
    }
    const QStringList row = Row(v, CVKRConfig::Aron);
    // One time text, 36 columns and three extra columns.
    ASSERT_EQ(row.size(), 1 + 39);
    // An I1 of 1 A is shown with three decimals.
    EXPECT_EQ(Cell(row, 3), QStringLiteral("1.000"));
    EXPECT_EQ(Cell(row, 4), QStringLiteral("-N-"));
    EXPECT_EQ(Cell(row, 30), QStringLiteral("-N-")); // THDI2
    for (int c : {6, 7, 8, 11, 12, 13, 17, 18, 19, 20, 21, 22, 23, 24, 25})
        EXPECT_EQ(Cell(row, c), QStringLiteral("-N-")) << c;
    EXPECT_EQ(Cell(row, 33), QStringLiteral("40")); // 3P = P1 + P3
    EXPECT_EQ(Cell(row, 35), QStringLiteral("200")); // U1 I1 + U3 I3
    // The three-phase power factor is 3P over the apparent sum: 40 / 200 = 0.20.
    EXPECT_EQ(Cell(row, 32), QStringLiteral("0.20"));
}

TEST_F(VKRRows, ConnectionTypesHideWhatTheWiringLacks)
{
    const CVKRAktData v = VKRValues(0);
    // Two phases keep U2, U3,1 and the three-phase power, but hide U3, columns 15 and 16, and the
    // phase-3 THD.
    QStringList row = Row(v, CVKRConfig::TwoPhases);
    EXPECT_NE(Cell(row, 14), QStringLiteral("-N-")); // U3,1
    EXPECT_EQ(Cell(row, 15), QStringLiteral("-N-"));
    EXPECT_EQ(Cell(row, 16), QStringLiteral("-N-"));
    EXPECT_EQ(Cell(row, 2), QStringLiteral("-N-"));  // U3
    EXPECT_NE(Cell(row, 1), QStringLiteral("-N-"));  // U2
    EXPECT_EQ(Cell(row, 38), QStringLiteral("-N-")); // THDU3,1 by phase 3
    EXPECT_NE(Cell(row, 33), QStringLiteral("-N-"));

    // One phase leaves the phase-1 columns, so U1 at column 0 stays while the other phases'
    // columns and the totals go.
    row = Row(v, CVKRConfig::OnePhase);
    for (int c : {1, 2, 4, 5, 14, 15, 16, 32, 33, 34, 35, 37, 38})
        EXPECT_EQ(Cell(row, c), QStringLiteral("-N-")) << c;
    EXPECT_NE(Cell(row, 0), QStringLiteral("-N-"));

    row = Row(v, CVKRConfig::Star);
    // Star wiring hides nothing, so no cell reads -N-.
    EXPECT_EQ(row.count(QStringLiteral("-N-")), 0);
}

TEST_F(VKRRows, AnglesThdAndCodesWithoutValue)
{
    CVKRAktData v = VKRValues(0);
    // Angles are in ten-thousandths of a radian. 1.5707 rad lies just below π/2 and prints +0.00,
    // while 1.5708 lies just above and prints -0.00, with the letter switching between L and C.
    v.SetAngle(0, 15707);
    v.SetAngle(1, 15708);
    v.SetAngle(2, -15708);
    v.SetThdU(0, 123);
    // kNoValue16 marks a code without a value. Such codes print as --, unlike the -N- used for
    // columns the wiring lacks.
    v.SetThdI(1, CVKRAktData::kNoValue16);
    v.SetFrequency(4999);
    v.SetTemperature(CVKRAktData::kNoValue16);
    QStringList row = Row(v, CVKRConfig::Star);
    EXPECT_EQ(Cell(row, 11), QStringLiteral("L+0.00"));
    EXPECT_EQ(Cell(row, 12), QStringLiteral("C-0.00"));
    EXPECT_EQ(Cell(row, 13), QStringLiteral("L-0.00"));
    EXPECT_EQ(Cell(row, 26), QStringLiteral("1.2")); // 1.23 % rounded once
    EXPECT_EQ(Cell(row, 30), QStringLiteral("--"));
    EXPECT_EQ(Cell(row, 9), QStringLiteral("49.99")); // the hundredths as served
    EXPECT_EQ(Cell(row, 10), QStringLiteral("--"));
    v.SetAngle(0, -100);
    // A code without a value blanks only its own angle, and a small negative angle of -0.01 rad
    // still gives a cosine of 1.00.
    v.SetAngle(1, CVKRAktData::kNoValue16);
    row = Row(v, CVKRConfig::Star);
    EXPECT_EQ(Cell(row, 11), QStringLiteral("C+1.00"));
    EXPECT_EQ(Cell(row, 12), QStringLiteral("--"));
    // No current: no power factor.
    v.SetI(2, 0.0f);
    EXPECT_EQ(Cell(Row(v, CVKRConfig::Star), 8), QStringLiteral("--"));
}

// Axis names list the time, then each selected column with its unit in brackets, then only the
// enabled extra columns. With extras {1, 0, 1} that makes 1 + 36 + 2 names, the last two being
// THDU1,2 and THDU3,1.
TEST(VKRAxisNames, ExtraColumnsFollowWithoutUnit)
{
    CVKRArchivData data;
    const std::vector<int> all = AllColumns(CVKRArchivData::kColumnCount);
    const int extra[3] = {1, 0, 1};
    const QStringList names = data.GetScaledAxisNames(all.data(), extra);
    ASSERT_EQ(names.size(), 1 + 36 + 2);
    EXPECT_EQ(names[4], QStringLiteral("I1 [A]"));
    EXPECT_EQ(names[37], QStringLiteral("THDU1,2"));
    EXPECT_EQ(names[38], QStringLiteral("THDU3,1"));
}

} // namespace
