// The VKR archive view's record: 92 bytes written in full, and read only as
// far as each part of a stored block reaches (files written before the
// nominals the user set were kept end after 68).
#include "analysers_vk/VKRArchivViewRecord.h"

#include <gtest/gtest.h>

namespace {

using analysers_vk::CVKRArchivViewRecord;

// Every field gets a value unlike its default, so each check below can tell a part that was read
// from one left alone.
CVKRArchivViewRecord Sample()
{
    CVKRArchivViewRecord r;
    r.isAlarm = 0;
    r.isData = 1;
    r.isGraf = 1;
    r.prickaX = 430;
    r.prickaY = 610;
    r.x = 12;
    r.y = 34;
    r.cx = 800;
    r.cy = 600;
    r.showCommand = 3;
    r.tab1 = 2;
    r.statA = 230.0f;
    r.statB = 1.5f;
    r.statSecond = 15;
    r.statFirst = 60;
    r.nominals.voltageLine = 400.0f;
    r.nominals.powerPhase = 200.0f;
    r.nominals.power = 600.0f;
    return r;
}

TEST(VKRArchivViewRecordTest, WritesNinetyTwoBytesInFieldOrder)
{
    const QByteArray bytes = Sample().Write();
    ASSERT_EQ(bytes.size(), CVKRArchivViewRecord::kSize);
    // Compared as hex so a failure shows which four-byte group differs within the 92 bytes.
    EXPECT_EQ(bytes.toHex(), QByteArray("00000000"
                                        "01000000"
                                        "01000000"
                                        "ae010000"
                                        "62020000"
                                        "0c000000"
                                        "22000000"
                                        "20030000"
                                        "58020000"
                                        "03000000"
                                        "02000000"
                                        "04000000"
                                        "00006643"
                                        "04000000"
                                        "0000c03f"
                                        "0f000000"
                                        "3c000000"
                                        "04000000"
                                        "0000c843"
                                        "04000000"
                                        "00004843"
                                        "04000000"
                                        "00001644"));
}

// A part is read only when the block reaches its end: layout at 20 bytes, placement at 44,
// statistics at 68 and nominals at 92; each boundary is tried one short, exactly and one past.
TEST(VKRArchivViewRecordTest, ReadsEachPartOnlyWhereTheBlockHoldsIt)
{
    const QByteArray full = Sample().Write();
    struct Case {
        int length;
        bool layout, placement, statistics, nominals;
    };
    const Case cases[] = {
        {0, false, false, false, false},  {19, false, false, false, false}, {20, true, false, false, false},
        {21, true, false, false, false},  {43, true, false, false, false},  {44, true, true, false, false},
        {45, true, true, false, false},   {67, true, true, false, false},   {68, true, true, true, false},
        {80, true, true, true, false},    {91, true, true, true, false},    {92, true, true, true, true},
        {100, true, true, true, true},
    };
    for (const Case& c : cases) {
        QByteArray block = full.left(c.length);
        // Only the 100-byte case pads: the 92 written bytes then eight bytes of 0x7f, which must
        // not change what is read.
        if (c.length > full.size())
            block += QByteArray(c.length - full.size(), '\x7f');
        // Read accepts any length, down to an empty block, and reports through the has flags what
        // it took.
        const CVKRArchivViewRecord r = CVKRArchivViewRecord::Read(block);
        // A default-constructed record gives the value each field keeps when its part is not read.
        const CVKRArchivViewRecord defaults;
        SCOPED_TRACE(c.length);
        EXPECT_EQ(r.hasLayout, c.layout);
        EXPECT_EQ(r.hasPlacement, c.placement);
        EXPECT_EQ(r.hasStatistics, c.statistics);
        EXPECT_EQ(r.prickaX, c.layout ? 430 : defaults.prickaX);
        EXPECT_EQ(r.cx, c.placement ? 800 : defaults.cx);
        EXPECT_EQ(r.tab1, c.placement ? 2 : defaults.tab1);
        EXPECT_EQ(r.statA, c.statistics ? 230.0f : defaults.statA);
        EXPECT_EQ(r.statFirst, c.statistics ? 60 : defaults.statFirst);
        // nominals.read is true only from 92 bytes on; every shorter block leaves the nominals at
        // their defaults.
        EXPECT_EQ(r.nominals.read, c.nominals);
        EXPECT_EQ(r.nominals.powerPhase, c.nominals ? 200.0f : defaults.nominals.powerPhase);
    }
}

// With byte 52 claiming eight bytes, the statistics part is rejected while placement, complete by
// 44 bytes, is still read; statA and statSecond stay zero.
TEST(VKRArchivViewRecordTest, FloatBlockOfAnotherLengthIsNotTaken)
{
    QByteArray block = Sample().Write();
    block[52] = 8; // the second float's block claims eight bytes
    const CVKRArchivViewRecord r = CVKRArchivViewRecord::Read(block);
    EXPECT_TRUE(r.hasPlacement);
    EXPECT_FALSE(r.hasStatistics);
    EXPECT_EQ(r.statA, 0.0f);
    EXPECT_EQ(r.statSecond, 0);
}

} // namespace
