// Requests of the VKT analyser (format B) against the simulator: the frames
// sent, what is read back after a write, the texts of failures.
#include "CommandTestSupport.h"

#include "link/CommandsProfiles.h"
#include "link/CommandsVKT.h"

#include "model/AktData.h"
#include "model/Iden.h"
#include "model/ProfileStatus.h"
#include "model/VKTConfig.h"
#include "model/VKTEnergy.h"
#include "model/VKTNoteBook.h"
#include "model/VKTOutputConfig.h"
#include "model/VKTStatus.h"

using linktest::CheckFailures;
using linktest::CheckRequests;
using linktest::FrameB;
using linktest::Image;
using linktest::RequestCase;
using linktest::SimLine;
using sim::Family;
using sim::Faults;
using sim::Instrument;

namespace {

// Sends each VKT request once over a line of the VKT port kind and compares the frames written
// with the expected bytes.
TEST(VKTCommands, RequestFrames)
{
    CVKTConfig config;
    CVKTStatus status;
    CVKTNoteBook notebook;
    CVKTOutputConfig outputs;
    CVKTETarif tariff;
    CVKTEDataRec reading;
    CVKTEData totals;
    CAktData values;
    CProfileStatus profiles;
    CTime time;
    // The installation block has the VKT's own fixed size and is zero-filled, since only the frame
    // is checked.
    BYTE block[commands::kVKTInstallationBlockSize] = {};
    // The profile day frame carries only day and month, 15 and 1, as plain binary bytes, unlike
    // the two-digit bytes of the time frames.
    const CTime day(2024, 1, 15, 0, 0, 0);
    // Writes give the head of the frame and a count instead of whole frames. For every VKT write
    // the count is six more than the third head byte (35 and 41 for the config). The values mask
    // 0x0013 goes out high byte first as 0x00, 0x13. The meter reading and the totals share
    // command 0x34 and differ in the byte after it: 0x00 for the reading, the argument 42 for the
    // totals.
    const std::vector<RequestCase> cases = {
        {"config read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTConfig, config); },
         {0x01, 0x00, 0x00, 0x26, 0x02, 0x80}},
        {"config write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTConfig, config); }, {0x01, 0, 35, 0x27}, 41},
        {"status read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTStatus, status); }, FrameB(1, 0x14)},
        {"status write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTStatus, status); }, {0x01, 0, 20, 0x23}, 26},
        {"notebook read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTNoteBook, notebook); }, FrameB(1, 0x1F)},
        {"notebook write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTNoteBook, notebook); },
         {0x01, 0, 64, 0x20}, 70},
        {"outputs read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTOutputConfig, outputs); }, FrameB(1, 0x30)},
        {"outputs write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTOutputConfig, outputs); },
         {0x01, 0, 23, 0x31}, 29},
        {"installation read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTInstallationBlock, block); },
         FrameB(1, 0x28)},
        {"installation write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTInstallationBlock, block); },
         {0x01, 0, 32, 0x29}, 38},
        // Monday 15 January 2024, 10:17:05: second, minute, hour, weekday, day, month, year.
        {"time set", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::SetVKTTime); },
         FrameB(1, 0x10, {0x05, 0x17, 0x10, 0x02, 0x15, 0x01, 0x24})},
        {"time read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::GetVKTTime, time); }, FrameB(1, 0x11)},
        {"clock sync", [&](CLinkManager& m, DWORD id) { return BOOL(m.SyncVKTClock(id) == 0); },
         FrameB(1, 0x12, {0x04, 0x01, 0x07})},
        {"values", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTValues, values, 0x0013); },
         FrameB(1, 0x3A, {0x00, 0x13})},
        {"tariff read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTTariff, tariff); }, FrameB(1, 0x32)},
        {"tariff write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTTariff, tariff); }, {0x01, 0, 8, 0x33}, 14},
        {"meter reading", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTEnergyData, reading); },
         FrameB(1, 0x34, {0x00})},
        {"meter totals", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTEnergyTotals, totals, 42); },
         FrameB(1, 0x34, {42})},
        {"meter reset", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ResetVKTEnergyMeter, 2); }, FrameB(1, 0x35, {0x02})},
        {"profile status", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTProfileStatus, profiles, 1.0); },
         FrameB(1, 0x36)},
        {"profile reset", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ResetVKTProfiles); }, FrameB(1, 0x38)},
        {"profile day", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTProfileSettings, day); },
         FrameB(1, 0x37, {15, 1})},
    };
    SimLine f;
    // kPortKindVkt starts the line with the VKT kind of port, the same kind the fixture below
    // uses.
    f.StartLine({Instrument(Family::VKT, 1)}, 0, kPortKindVkt);
    const DWORD id = f.OpenLink(1);
    CheckRequests(f, id, cases, true);
}

// The fixture is itself the simulated line, with one VKT at address 1 on a VKT-kind port and its
// link opened in SetUp.
class VKTTest : public ::testing::Test, public SimLine {
protected:
    void SetUp() override
    {
        StartLine({Instrument(Family::VKT, 1)}, 0, kPortKindVkt);
        vkt = OpenLink(1);
    }
    // Runs fn on the simulated VKT at address 1, to change its behaviour or inspect what it
    // received.
    template <class Fn>
    void Instr(Fn&& fn)
    {
        line.WithInstrument(1, fn);
    }

    // Reads a record, changes one byte of its image, writes it and reads
    // it back.
    template <class Record, class Read, class Write>
    void ExpectRoundTrip(Read read, Write write, int byte)
    {
        // SCOPED_TRACE labels failures with the byte index. A failed ASSERT below returns from
        // this helper only, so the calling test goes on to its next step.
        SCOPED_TRACE(byte);
        Record record;
        ASSERT_TRUE(read(record)) << Error(vkt).toStdString();
        const std::vector<BYTE> before = Image(record);
        std::vector<BYTE> image = before;
        // XOR with 0x21 always changes the byte; byte must lie inside the record's image.
        image[std::size_t(byte)] ^= 0x21;
        record.FromRaw(image.data());
        ASSERT_TRUE(write(record)) << Error(vkt).toStdString();
        Record back;
        ASSERT_TRUE(read(back));
        EXPECT_EQ(Image(back), Image(record));
        // Together with the line above, this catches a write the instrument ignores, because the
        // read-back would then equal the first read.
        EXPECT_NE(Image(back), before);
    }

    DWORD vkt = 0;
};

// Round-trips each record kind at a chosen byte (config 2, notebook 40, outputs 5, tariff 0), then
// checks the status archive, the installation block and the time.
TEST_F(VKTTest, WhatIsWrittenIsReadBack)
{
    ExpectRoundTrip<CVKTConfig>([&](CVKTConfig& r) { return manager.Request(vkt, commands::ReadVKTConfig, r); },
                                [&](const CVKTConfig& r) { return manager.Request(vkt, commands::WriteVKTConfig, r); }, 2);
    ExpectRoundTrip<CVKTNoteBook>([&](CVKTNoteBook& r) { return manager.Request(vkt, commands::ReadVKTNoteBook, r); },
                                  [&](const CVKTNoteBook& r) { return manager.Request(vkt, commands::WriteVKTNoteBook, r); }, 40);
    ExpectRoundTrip<CVKTOutputConfig>([&](CVKTOutputConfig& r) { return manager.Request(vkt, commands::ReadVKTOutputConfig, r); },
                                      [&](const CVKTOutputConfig& r) { return manager.Request(vkt, commands::WriteVKTOutputConfig, r); }, 5);
    ExpectRoundTrip<CVKTETarif>([&](CVKTETarif& r) { return manager.Request(vkt, commands::ReadVKTTariff, r); },
                                [&](const CVKTETarif& r) { return manager.Request(vkt, commands::WriteVKTTariff, r); }, 0);

    // The status write sends the archive description only.
    CVKTStatus status;
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTStatus, status));
    // Moves the archive start to 1 February 2024 08:00. After the read, only the archive part is
    // compared, because the write sends nothing else.
    status.GetArch().SetStartTime(CTime(2024, 2, 1, 8, 0, 0), FALSE);
    ASSERT_TRUE(manager.Request(vkt, commands::WriteVKTStatus, status));
    CVKTStatus back;
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTStatus, back));
    EXPECT_EQ(Image(back.GetArch()), Image(status.GetArch()));

    // Only the first three bytes are set; the rest of the block stays zero and is compared as
    // well.
    BYTE block[commands::kVKTInstallationBlockSize] = {'A', 'T', 'Z'};
    ASSERT_TRUE(manager.Request(vkt, commands::WriteVKTInstallationBlock, block));
    BYTE blockBack[commands::kVKTInstallationBlockSize] = {};
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTInstallationBlock, blockBack));
    EXPECT_TRUE(std::equal(std::begin(block), std::end(block), std::begin(blockBack)));

    ASSERT_TRUE(manager.Request(vkt, commands::SetVKTTime));
    CTime time;
    ASSERT_TRUE(manager.Request(vkt, commands::GetVKTTime, time));
    EXPECT_EQ(time, clock.CurrentTime());
}

// Current values arrive in the parts the mask selects. With 0x0013 they hold voltages 0 and 1 and
// the frequency but no wave; with 0x01F1 they hold a wave and the frequency but no voltage 1.
TEST_F(VKTTest, ValuesComeInThePartsTheMaskAsksFor)
{
    CAktData values;
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTValues, values, 0x0013)) << Error(vkt).toStdString();
    // The record keeps the mask it was read with.
    EXPECT_EQ(values.GetSelection(), 0x0013);
    EXPECT_TRUE(values.HasVoltage(0, CAktData::Average));
    EXPECT_TRUE(values.HasVoltage(1, CAktData::Average));
    EXPECT_FALSE(values.HasVoltage(2, CAktData::Average));
    EXPECT_DOUBLE_EQ(values.GetFrequency(CAktData::Average), 50.0);
    EXPECT_EQ(values.GetWave(0), nullptr);

    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTValues, values, 0x01F1)) << Error(vkt).toStdString();
    EXPECT_NE(values.GetWave(0), nullptr);
    EXPECT_FALSE(values.HasVoltage(1, CAktData::Average));
    EXPECT_DOUBLE_EQ(values.GetFrequency(CAktData::Average), 50.0);

    // Parts echoed that do not fit the reply's length leave the record alone.
    Instr([](Instrument& i) {
        i.SetCommand(0x3A, [](Instrument&, const sim::Frame&) {
            // The replacement answer to 0x3A is 51 zero bytes (2 + 9 + 40), with only the second
            // byte set.
            sim::Bytes reply(2 + 9 + 40, 0);
            reply[1] = 0x11; // one input, where the reply carries two
            return sim::Response::Data(reply);
        });
    });
    // The mismatch is rejected before anything is stored. The failed read leaves the bad-reply
    // text, and the selection from the previous read, 0x01F1, is still in place.
    EXPECT_FALSE(manager.Request(vkt, commands::ReadVKTValues, values, 0x0013));
    EXPECT_EQ(Error(vkt), linktest::kBadReply);
    EXPECT_EQ(values.GetSelection(), 0x01F1);
}

// The simulated meter in use: its registers grow from reading to reading,
// and a reset dates the new meter period now.
TEST_F(VKTTest, AMeterInUseGrowsAndIsDatedByItsReset)
{
    // Each energy read advances the simulated registers by meterStep; the test checks only that
    // they grow, not by how much.
    Instr([](Instrument& i) { i.meterStep = 4; });
    CVKTEDataRec first;
    CVKTEDataRec second;
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTEnergyData, first)) << Error(vkt).toStdString();
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTEnergyData, second));
    EXPECT_GT(second.GetData().GetRegister(0, 0), first.GetData().GetRegister(0, 0));

    // The reset is sent with argument 2, as the ResetVKTEnergyMeter frame in RequestFrames shows.
    const CTime before = CTime::GetCurrentTime();
    ASSERT_TRUE(manager.Request(vkt, commands::ResetVKTEnergyMeter, 2));
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTEnergyData, second));
    // The packed time has no seconds.
    EXPECT_GE(second.GetResetTime().GetTime(), before.GetTime() - 60);
    EXPECT_LE(second.GetResetTime().GetTime(), CTime::GetCurrentTime().GetTime());
}

// Reads the totals with selector 7 and resets the meter. It then checks that the totals start
// again from zero and that the simulator saw reset argument 2, before exercising the profile
// requests.
TEST_F(VKTTest, EnergyMeterAndProfiles)
{
    CVKTEData totals;
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTEnergyTotals, totals, 7)) << Error(vkt).toStdString();
    EXPECT_NE(totals.GetRegister(0, 0), 0.0);
    ASSERT_TRUE(manager.Request(vkt, commands::ResetVKTEnergyMeter, 2));
    CVKTEDataRec reading;
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTEnergyData, reading)) << Error(vkt).toStdString();
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTEnergyTotals, totals, 7));
    EXPECT_EQ(totals.GetRegister(0, 0), 0.0);
    Instr([](Instrument& i) { EXPECT_EQ(i.lastEnergyReset, 2); });

    CProfileStatus profiles;
    ASSERT_TRUE(manager.Request(vkt, commands::ReadVKTProfileStatus, profiles, 1.0)) << Error(vkt).toStdString();
    ASSERT_TRUE(manager.Request(vkt, commands::WriteVKTProfileSettings, CTime(2023, 12, 31, 23, 0, 0)));
    // 23:00 on 31 December 2023 is sent as day 31 and month 12 only; the hour is not carried.
    Instr([](Instrument& i) { EXPECT_EQ(i.blocks[0x37], (sim::Bytes{31, 12})); });
    ASSERT_TRUE(manager.Request(vkt, commands::ResetVKTProfiles));
    Instr([](Instrument& i) { EXPECT_EQ(i.profileResets, 1); });
}

// An identification probe on a closed link fails, leaves the address it was given untouched and
// leaves the not-found text.
TEST_F(VKTTest, AProbeOnALinkThatCannotBeReadiedFails)
{
    manager.Close(vkt);
    CIden iden;
    // The address starts at 7, so the check below can tell whether the failed probe wrote to it.
    int address = 7;
    EXPECT_FALSE(manager.ReadIdentificationProbe(vkt, iden, address));
    EXPECT_EQ(address, 7);
    EXPECT_EQ(Error(vkt), QStringLiteral("Zařízení nenalezeno."));
}

// Injects one fault per case on the VKT link. A bad CRC leaves the sum text on the config read and
// the profile writes, and the acknowledgement sum text on the other requests.
TEST_F(VKTTest, FailuresLeaveTheirTexts)
{
    CVKTConfig config;
    CAktData values;
    CVKTEDataRec reading;
    CVKTEData totals;
    CProfileStatus profiles;
    CTime time;
    const Faults badCrc{.badChecksum = true};
    const Faults refused{.refusal = true};
    // These lambdas are reused so the same request is checked under two faults; the config read,
    // for example, is checked with a bad CRC and with a refusal.
    auto readConfig = [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTConfig, config); };
    auto writeConfig = [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTConfig, config); };
    auto readReading = [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTEnergyData, reading); };
    auto readProfiles = [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTProfileStatus, profiles, 1.0); };
    // A reply from another address on the meter reading ends with the bad-reply text, the same
    // text a refused config read leaves.
    CheckFailures(*this, vkt,
                  {
                      {"config CRC", badCrc, readConfig, linktest::kBadSum},
                      {"values CRC", badCrc, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTValues, values, 0x11); },
                       linktest::kBadAckSum},
                      {"time CRC", badCrc, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::GetVKTTime, time); },
                       linktest::kBadAckSum},
                      {"write CRC", badCrc, writeConfig, linktest::kBadAckSum},
                      {"write refused", refused, writeConfig, linktest::kRefused},
                      {"profile reset CRC", badCrc, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ResetVKTProfiles); },
                       linktest::kBadSum},
                      {"profile day CRC", badCrc,
                       [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTProfileSettings, CTime(2024, 3, 1, 0, 0, 0)); },
                       linktest::kBadSum},
                      // Reads that tell a refusal apart; the others take it for a wrong head.
                      {"meter reading refused", refused, readReading, linktest::kRefused},
                      {"meter totals refused", refused,
                       [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTEnergyTotals, totals, 1); }, linktest::kRefused},
                      {"profile status refused", refused, readProfiles, linktest::kRefused},
                      {"config refused", refused, readConfig, linktest::kBadReply},
                      {"another address", Faults{.wrongAddress = true}, readReading, linktest::kBadReply},
                  });
}

} // namespace
