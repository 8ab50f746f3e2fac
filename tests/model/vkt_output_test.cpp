/*
 * Checks the output configuration and notebook records of the model against fixed byte images.
 * Each record is read from its raw image with FromRaw and written back with ToRaw. It is also
 * passed through the stored field form with the vktest StoreFields and LoadFields helpers, and the
 * raw image and the stored form must reproduce each other byte for byte. Further cases check that
 * the mode and setting setters change only their own bits, and that a limit that is not set reads
 * back as inactive.
 */
#include "model/VKTNoteBook.h"
#include "model/VKTOutputConfig.h"

#include "vk_test_util.h"

#include <gtest/gtest.h>

using vktest::Hex;
using vktest::Image;

namespace {

// Mode 0x9D (P1 and P2 active export and sending, synchronisation input),
// pulse constants 1000 and 20, limits 50.0 and unset, hysteresis 150 and 2,
// blocking 10 and 0, settings 0x4A (P, above, L3) and 0xC5.
const char* kOutputImage = "9d 03e8 0014 42480000 ffffffff 0096 0002 000a 0000 4a c5";

} // namespace

TEST(VKTOutputConfig, ImageRoundTripAndStoredForm)
{
    const auto image = Image(kOutputImage);
    // ASSERT stops the test before FromRaw reads an image of the wrong length.
    ASSERT_EQ(int(image.size()), CVKTOutputConfig::kImageSize);
    CVKTOutputConfig out;
    out.FromRaw(image.data());
    EXPECT_EQ(out.GetOutputMode(1), 1);
    EXPECT_EQ(out.GetOutputMode(2), 1);
    EXPECT_TRUE(out.GetSyncInput());
    EXPECT_TRUE(out.GetSending(1));
    EXPECT_TRUE(out.GetSending(2));
    EXPECT_EQ(out.GetPulseConstant(0), 1000);
    EXPECT_EQ(out.GetHysteresis(0), 150);
    EXPECT_EQ(out.GetBlockingTime(0), 10);
    EXPECT_EQ(out.GetQuantity(0), 4);
    EXPECT_TRUE(out.GetFlag(0));
    EXPECT_EQ(out.GetFunction(0), 2);

    // Filled with 0xEE, so any byte that ToRaw leaves unwritten shows up as a mismatch.
    std::vector<BYTE> raw(CVKTOutputConfig::kImageSize, 0xEE);
    out.ToRaw(raw.data());
    EXPECT_EQ(raw, image);

    // Mode; then per output: pulse constant, limit bits, hysteresis, blocking, setting.
    const QByteArray stored = Hex("9d e803 00004842 9600 0a00 4a 1400 ffffffff 0200 0000 c5");
    // The stored form is little-endian where the image is big-endian (03e8 becomes e803). It also
    // groups each output's fields together, where the image groups each field for both outputs.
    EXPECT_EQ(vktest::StoreFields(out), stored);
    CVKTOutputConfig loaded;
    ASSERT_TRUE(vktest::LoadFields(stored, loaded));
    // The loaded record must reproduce the original raw image, not only the stored bytes.
    loaded.ToRaw(raw.data());
    EXPECT_EQ(raw, image);
}

TEST(VKTOutputConfig, ModeSettersTouchOnlyTheirOwnBits)
{
    CVKTOutputConfig out;
    // From 0xFF, setting output 1 to 2 clears only bit 0 (0xFE), and setting output 2 to 0 clears
    // bits 4 and 5 (0xCE). So output 1 lives in bits 0 to 1 and output 2 in bits 4 to 5.
    out.SetModeByte(0xFF);
    out.SetOutputMode(1, 2);
    EXPECT_EQ(out.GetModeByte(), 0xFE);
    out.SetOutputMode(2, 0);
    EXPECT_EQ(out.GetModeByte(), 0xCE);

    // 4 does not fit the two bits: it must not reach the synchronisation bit
    // (output 1) or bit 6 (output 2).
    out.SetModeByte(0x00);
    out.SetOutputMode(1, 4);
    out.SetOutputMode(2, 4);
    EXPECT_EQ(out.GetModeByte(), 0x00);
    out.SetModeByte(0xFF);
    out.SetOutputMode(1, 4);
    out.SetOutputMode(7, -1); // any n other than 1 is output 2
    // 0xFF loses bits 0 to 1 and 4 to 5 and becomes 0xCC: a value outside 0 to 3 clears its field
    // rather than spilling into the next one.
    EXPECT_EQ(out.GetModeByte(), 0xCC);
}

TEST(VKTOutputConfig, RelaySettingsClearOnValuesOutsideTheirRange)
{
    CVKTOutputConfig out;
    out.SetQuantity(0, 12);
    out.SetFunction(0, 6);
    out.SetFlag(0, TRUE);
    // 0xCE is quantity 12 in the high nibble, the flag in bit 3 and function 6 in bits 0 to 2, the
    // same layout that makes 0x4A quantity 4, flag set, function 2.
    EXPECT_EQ(out.GetSettingByte(0), 0xCE);
    out.SetQuantity(0, 13);
    // 13 is out of range, so only the quantity nibble is cleared and 0xCE becomes 0x0E.
    EXPECT_EQ(out.GetSettingByte(0), 0x0E);
    out.SetQuantity(1, 5);
    out.SetFunction(1, 3);
    out.SetFunction(1, 7);
    // Function 7 clears the earlier function 3 and leaves quantity 5 alone, giving 0x50.
    EXPECT_EQ(out.GetSettingByte(1), 0x50);
    // A bad index changes nothing.
    out.SetQuantity(2, 3);
    EXPECT_EQ(out.GetSettingByte(0), 0x0E);
    EXPECT_EQ(out.GetSettingByte(1), 0x50);
}

TEST(VKTOutputConfig, LimitMarkerMeansNotActive)
{
    CVKTOutputConfig out;
    BOOL set = TRUE;
    float value = 0.0f;
    out.GetLimit(0, set, value);
    EXPECT_FALSE(set);
    // A limit that is not set reads back as FALSE with 100.0, whatever the caller's variables held
    // before.
    EXPECT_FLOAT_EQ(value, 100.0f);
    out.SetLimit(1, TRUE, 42.5f);
    out.GetLimit(1, set, value);
    EXPECT_TRUE(set);
    EXPECT_FLOAT_EQ(value, 42.5f);
    // Clearing the limit discards 42.5, and the getter gives 100.0 again.
    out.SetLimit(1, FALSE, 42.5f);
    out.GetLimit(1, set, value);
    EXPECT_FALSE(set);
    EXPECT_FLOAT_EQ(value, 100.0f);
}

TEST(VKTNoteBook, FullTextsSurviveImageAndStoredForm)
{
    std::vector<BYTE> image(CVKTNoteBook::kImageSize);
    // The letters A to Z repeat over the whole image with no zero byte, so a text that fills its
    // field completely must survive without a terminator.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = BYTE(0x41 + i % 26); // no terminator anywhere
    CVKTNoteBook note;
    note.FromRaw(image.data());
    std::vector<BYTE> out(CVKTNoteBook::kImageSize);
    note.ToRaw(out.data());
    EXPECT_EQ(out, image);

    const QByteArray stored = vktest::StoreFields(note);
    // The stored form of the notebook is exactly the raw image.
    EXPECT_EQ(stored, QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size())));
    CVKTNoteBook loaded;
    ASSERT_TRUE(vktest::LoadFields(stored, loaded));
    EXPECT_EQ(loaded.GetText2(), note.GetText2());
    // A stored form cut to its first 40 bytes makes LoadFields throw ArchiveError rather than
    // return false.
    EXPECT_THROW(vktest::LoadFields(stored.left(40), loaded), platform::ArchiveError);
}
