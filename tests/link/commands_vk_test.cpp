// Requests of the VK and VKR analysers against the simulator: the frames
// sent, what is read back after a write, the texts of failures.
#include "CommandTestSupport.h"

#include "link/CommandsProfiles.h"
#include "link/CommandsVK.h"
#include "link/CommandsVKR.h"
#include "link/CommandsVKT.h"

#include "model/Iden.h"
#include "model/ProfileStatus.h"
#include "model/VKAktData.h"
#include "model/VKConfig.h"
#include "model/VKEnergy.h"
#include "model/VKNoteBook.h"
#include "model/VKOutputConfig.h"
#include "model/VKRAktData.h"
#include "model/VKRConfig.h"
#include "model/VKStatus.h"

using linktest::CheckFailures;
using linktest::CheckRequests;
using linktest::FrameA;
using linktest::Image;
using linktest::RequestCase;
using linktest::SimLine;
using sim::Family;
using sim::Faults;
using sim::Instrument;

namespace {

// Builds an identification record that carries only a firmware version. ReadVKOutputConfig takes
// this version to know how long the instrument's reply must be, and
// OutputReplyLengthFollowsTheFirmware shows a wrong version making the read fail.
CIden Firmware(WORD version)
{
    CIden iden;
    iden.version = version;
    return iden;
}

// Sends every VK and VKR request once over the simulated line and compares each frame written with
// the expected bytes, so a changed command code, page number or parameter encoding shows up here.
TEST(VKCommands, RequestFrames)
{
    CVKConfig config;
    CVKOutputConfig outputs;
    CVKStatus status;
    CVKAktData values;
    CVKETarif tariff;
    CVKEData energy;
    CVKNoteBook notebook;
    CVKRConfig vkrConfig;
    CVKRAktData vkrValues;
    CTime time;
    // The installation block goes out as a raw array of the fixed size the commands expect; it is
    // zero-filled because only the request frame is checked.
    BYTE block[commands::kVKInstallationBlockSize] = {};
    // Midnight of 15 January 2024 is the day the profile settings write sends; its six bytes
    // follow the same layout as the time set frame below, with zeros for the time of day.
    const CTime day(2024, 1, 15, 0, 0, 0);
    // Cases for the VK at address 1. Reads list the whole expected frame, while writes give only
    // the head of the frame and a count. In every VK write the count is one more than the second
    // head byte: 31 and 32 for the config, 132 and 133 for the notebook.
    const std::vector<RequestCase> vk = {
        {"config read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKConfig, config); }, {0x01, 0x03, 0x26, 0x2A}},
        {"config write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKConfig, config); }, {0x01, 31, 0x27}, 32},
        {"outputs read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKOutputConfig, outputs, Firmware(0x21)); },
         {0x01, 0x03, 0x30, 0x34}},
        {"outputs write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKOutputConfig, outputs); }, {0x01, 33, 0x31}, 34},
        {"status read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKStatus, status); }, FrameA(1, 0x14)},
        {"status write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKStatus, status); }, {0x01, 29, 0x23}, 30},
        {"notebook read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKNoteBook, notebook); }, FrameA(1, 0x1F, {0})},
        {"notebook write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKNoteBook, notebook); },
         {0x01, 132, 0x20, 0}, 133},
        {"installation read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKInstallationBlock, block); },
         FrameA(1, 0x28)},
        {"installation write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKInstallationBlock, block); },
         {0x01, 67, 0x29}, 68},
        {"values", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKValues, values); }, FrameA(1, 0x3A)},
        {"archive on", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::SendVKArchiveControl, TRUE); },
         {0x01, 0x04, 0x1C, 0xFF, 0x20}},
        {"archive off", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::SendVKArchiveControl, FALSE); },
         {0x01, 0x04, 0x1C, 0x00, 0x21}},
        // 10:17:05: 17 x 60 + 5 = 1025 seconds past the hour.
        {"clock sync", [&](CLinkManager& m, DWORD id) { return BOOL(m.SyncVKClock(id) == 0); },
         FrameA(1, 0x12, {0x04, 0x01, 0x06})},
        {"tariff read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTariff, tariff); }, FrameA(1, 0x32)},
        {"tariff write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKTariff, tariff); }, {0x01, 9, 0x33}, 10},
        {"energy read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKEnergyData, energy); }, FrameA(1, 0x34)},
        {"energy reset", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ResetVKEnergyMeter); }, FrameA(1, 0x35, {0x01})},
        // January: standard time, sent as it stands.
        {"time set", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::SetVKTime); },
         FrameA(1, 0x10, {0x24, 0x01, 0x15, 0x10, 0x17, 0x05})},
        {"time read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::GetVKTime, time); }, FrameA(1, 0x11)},
        {"profile reset", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ResetVKProfiles); }, FrameA(1, 0x38)},
        {"profile day", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKProfileSettings, day); },
         FrameA(1, 0x37, {0x24, 0x01, 0x15, 0, 0, 0})},
    };
    // Cases for the VKR at address 2, built with the same FrameA helper as the VK cases, with the
    // address as their first byte; the values read uses the same command 0x3A as the VK.
    const std::vector<RequestCase> vkr = {
        {"config read", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKRConfig, vkrConfig); }, FrameA(2, 0x16)},
        {"config write", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKRConfig, vkrConfig); }, {0x02, 19, 0x17}, 20},
        {"values", [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKRValues, vkrValues); }, FrameA(2, 0x3A)},
    };
    // Both analysers sit on one simulated line. The time set frame carries the simulated clock's
    // moment, 15 January 2024 10:17:05, which the clock sync case also depends on.
    SimLine f;
    f.StartLine({Instrument(Family::VK, 1), Instrument(Family::VKR, 2)}, 0);
    // OpenLink returns the link id that later requests pass to the manager; a addresses instrument
    // 1 and b instrument 2.
    const DWORD a = f.OpenLink(1);
    const DWORD b = f.OpenLink(2);
    CheckRequests(f, a, vk, false);
    CheckRequests(f, b, vkr, false);
}

// The fixture is itself the simulated line, so its tests use manager, line, clock, log and Error
// directly. Each test starts with a VK at address 1 and a VKR at address 2, and both links are
// already open.
class VKTest : public ::testing::Test, public SimLine {
protected:
    void SetUp() override
    {
        StartLine({Instrument(Family::VK, 1), Instrument(Family::VKR, 2)}, 0);
        vk = OpenLink(1);
        vkr = OpenLink(2);
    }
    // Runs fn on the simulated instrument at address 1, the VK, to change its behaviour or inspect
    // what it received; the VKR cannot be reached through this helper.
    template <class Fn>
    void Instr(Fn&& fn)
    {
        line.WithInstrument(1, fn);
    }

    // Link ids that SetUp fills in; they stay zero until then.
    DWORD vk = 0;
    DWORD vkr = 0;
};

// For each writable kind, writes a changed record and reads it back, so a field that either
// direction of the encoding loses or misplaces makes the compared images differ.
TEST_F(VKTest, WhatIsWrittenIsReadBack)
{
    CVKConfig config;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKConfig, config));
    // The config is changed before the write, so a write that the instrument ignores would give a
    // read-back unequal to config.
    config.SetCtRatioDword(0x80000000u | 250);
    ASSERT_TRUE(manager.Request(vk, commands::WriteVKConfig, config)) << Error(vk).toStdString();
    CVKConfig configBack;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKConfig, configBack));
    // Image yields the record's raw bytes, so the whole record is compared and not just the field
    // that changed.
    EXPECT_EQ(Image(configBack), Image(config));

    // The simulator switches to firmware 122, and every output request below tells the manager the
    // same version. A mismatch would make the read fail.
    Instr([](Instrument& i) { i.SetVersion(122); });
    CVKOutputConfig outputs;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKOutputConfig, outputs, Firmware(122))) << Error(vk).toStdString();
    outputs.SetAnalogEnd(1, 80.0);
    ASSERT_TRUE(manager.Request(vk, commands::WriteVKOutputConfig, outputs));
    CVKOutputConfig outputsBack;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKOutputConfig, outputsBack, Firmware(122)));
    EXPECT_DOUBLE_EQ(outputsBack.GetAnalogEnd(1), 80.0);

    BYTE block[commands::kVKInstallationBlockSize];
    // Each position gets a distinct byte (200, 199, 198, ...), so a block shifted or cut short on
    // the way would not compare equal.
    for (int i = 0; i < commands::kVKInstallationBlockSize; ++i)
        block[i] = BYTE(200 - i);
    ASSERT_TRUE(manager.Request(vk, commands::WriteVKInstallationBlock, block));
    BYTE blockBack[commands::kVKInstallationBlockSize] = {};
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKInstallationBlock, blockBack));
    EXPECT_TRUE(std::equal(std::begin(block), std::end(block), std::begin(blockBack)));

    CVKETarif tariff;
    // The codes cycle 0, 1, 2 over the hours (hour 4 gets 1), so the position of each hour in the
    // tariff is checked, not a single repeated value.
    for (int h = 0; h < CVKETarif::kHours; ++h)
        tariff.SetCode(h, BYTE(h % 3));
    ASSERT_TRUE(manager.Request(vk, commands::WriteVKTariff, tariff));
    CVKETarif tariffBack;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKTariff, tariffBack));
    for (int h = 0; h < CVKETarif::kHours; ++h)
        EXPECT_EQ(tariffBack.GetCode(h), h % 3) << h;

    // SetVKTime sends the simulated clock's current time, and reading the time back must give that
    // same instant.
    ASSERT_TRUE(manager.Request(vk, commands::SetVKTime));
    CTime time;
    ASSERT_TRUE(manager.Request(vk, commands::GetVKTime, time));
    EXPECT_EQ(time, clock.CurrentTime());

    CVKRConfig vkrConfig;
    ASSERT_TRUE(manager.Request(vkr, commands::ReadVKRConfig, vkrConfig)) << Error(vkr).toStdString();
    std::vector<BYTE> image = Image(vkrConfig);
    // The XOR with 0x55 flips four bits of the first byte, so the written VKR config always
    // differs from the one read.
    image[0] ^= 0x55;
    vkrConfig.FromRaw(image.data());
    ASSERT_TRUE(manager.Request(vkr, commands::WriteVKRConfig, vkrConfig));
    CVKRConfig vkrBack;
    ASSERT_TRUE(manager.Request(vkr, commands::ReadVKRConfig, vkrBack));
    EXPECT_EQ(Image(vkrBack), Image(vkrConfig));
}

// With the wall clock in summer time, both analysers must receive standard time, one hour behind,
// and reading the time back must undo that shift.
TEST(AnalyserClocks, AreSetInStandardTime)
{
    SimLine f;
    f.StartLine({Instrument(Family::VK, 1), Instrument(Family::VKT, 2)}, 0);
    const DWORD vk = f.OpenLink(1);
    const DWORD vkt = f.OpenLink(2);
    // Monday 15 July 2024, 10:17:05 summer time: 9:17:05 on the instruments.
    f.clock.wall = CTime(2024, 7, 15, 10, 17, 5).GetTime();
    // Both set-time requests take their time from the shared simulated clock.
    ASSERT_TRUE(f.manager.Request(vk, commands::SetVKTime)) << f.Error(vk).toStdString();
    ASSERT_TRUE(f.manager.Request(vkt, commands::SetVKTTime)) << f.Error(vkt).toStdString();
    // The VK holds year, month, day, hour, minute and second, each as two decimal digits in one
    // byte. So 9:17:05 appears as 0x09, 0x17, 0x05, one hour behind the wall clock.
    f.line.WithInstrument(1, [](Instrument& i) { EXPECT_EQ(i.blocks[0x11], (sim::Bytes{0x24, 0x07, 0x15, 0x09, 0x17, 0x05})); });
    // The VKT holds the same instant in its own order, second first and year last, with weekday
    // 0x02 for the Monday placed between hour and day.
    f.line.WithInstrument(2, [](Instrument& i) {
        EXPECT_EQ(i.blocks[0x11], (sim::Bytes{0x05, 0x17, 0x09, 0x02, 0x15, 0x07, 0x24}));
    });
    // Read back, the same instant.
    CTime time;
    // The read converts standard time back, so the result equals the summer-time wall clock.
    ASSERT_TRUE(f.manager.Request(vk, commands::GetVKTime, time));
    EXPECT_EQ(time, f.clock.CurrentTime());
    ASSERT_TRUE(f.manager.Request(vkt, commands::GetVKTTime, time));
    EXPECT_EQ(time, f.clock.CurrentTime());
    // Minutes and seconds past the hour do not move with summer time.
    EXPECT_EQ(f.manager.SyncVKClock(vk), 0);
    // The instrument got 1025, the value RequestFrames sends for 10:17:05 in January, although the
    // hour on the instrument here is 9.
    f.line.WithInstrument(1, [](Instrument& i) { EXPECT_EQ(i.lastSyncSeconds, 1025); });
}

// For each analyser kind, the sync call returns the instrument's own answer byte unchanged. It
// returns -1 with a failure text when the exchange fails, and -1 when the link is closed or was
// never opened.
TEST(AnalyserClocks, SynchronisationReportsTheInstrumentsAnswerOrFailure)
{
    // Each case holds the family, the port kind the line starts with, the manager's sync method as
    // a member pointer, the fault to inject and the text that fault must leave.
    struct Case {
        const char* what;
        Family family;
        int kind;
        int (CLinkManager::*sync)(DWORD);
        Faults fault;
        QString text;
    } cases[] = {
        {"VK", Family::VK, kPortKindSerial, &CLinkManager::SyncVKClock, Faults{.badChecksum = true}, linktest::kBadAckSum},
        {"VKT", Family::VKT, kPortKindVkt, &CLinkManager::SyncVKTClock, Faults{.refusal = true}, linktest::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimLine f;
        f.StartLine({Instrument(c.family, 1)}, 0, c.kind);
        const DWORD id = f.OpenLink(1);
        // Answers 0 and 3 both come back unchanged, so the result is the instrument's value and
        // not just a success flag.
        for (BYTE answer : {BYTE(0), BYTE(3)}) {
            f.line.WithInstrument(1, [&](Instrument& i) { i.syncResult = answer; });
            EXPECT_EQ((f.manager.*c.sync)(id), answer);
        }
        f.line.WithInstrument(1, [](Instrument& i) { EXPECT_EQ(i.lastSyncSeconds, 1025); });
        // The faults differ per kind: a bad sum on the VK must leave the acknowledgement sum text,
        // and a refusal on the VKT must leave the refusal text.
        f.line.SetFaults(c.fault);
        EXPECT_EQ((f.manager.*c.sync)(id), -1);
        EXPECT_EQ(f.Error(id), c.text);
        // A link that cannot be readied synchronised nothing.
        f.manager.Close(id);
        // After Close, the sync fails before any exchange, and Error(id) still reports the
        // not-found text for the closed link.
        EXPECT_EQ((f.manager.*c.sync)(id), -1);
        EXPECT_EQ(f.Error(id), QStringLiteral("Zařízení nenalezeno."));
        // An id that was never opened also gives -1.
        EXPECT_EQ((f.manager.*c.sync)(999), -1);
    }
}

// The status write carries only the recording settings. A changed period index and cyclic flag
// survive the write, while byte 16, overwritten by the test, comes back with the instrument's own
// value.
TEST_F(VKTest, StatusWriteSendsTheRecordingSettingsOnly)
{
    // Gives the simulated VK an archive; the comment on byte 16 counts it as 500 records, and the
    // fourth argument, 120, is the value byte 23 must show afterwards.
    Instr([](Instrument& i) { i.FillArchive(0, 500, 20, 120); });
    CVKStatus status;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKStatus, status));
    status.SetRecordPeriodIndex(7);
    // Inverting the flag makes it differ whatever value the instrument started with.
    status.SetCyclic(!status.GetCyclic());
    std::vector<BYTE> image(CVKStatus::kImageSize);
    status.ToRaw(image.data());
    image[16] = 0x77; // capacity: the instrument's own
    status.FromRaw(image.data());
    // If the write carried byte 16, the read below would return 0x77 instead of the instrument's
    // value.
    ASSERT_TRUE(manager.Request(vk, commands::WriteVKStatus, status));
    CVKStatus back;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKStatus, back));
    EXPECT_EQ(back.GetRecordPeriodIndex(), 7);
    EXPECT_EQ(back.GetCyclic(), status.GetCyclic());
    std::vector<BYTE> backImage(CVKStatus::kImageSize);
    back.ToRaw(backImage.data());
    EXPECT_EQ(backImage[16], 0); // 500 records, high byte first
    EXPECT_EQ(backImage[23], 120);
}

TEST_F(VKTest, NoteBookTravelsInSixPages)
{
    CVKNoteBook notebook;
    notebook.SetRecordName(QStringLiteral("Rozvodna"));
    notebook.SetLine(3, QStringLiteral("Napětí L1"));
    notebook.SetLine(19, QStringLiteral("poslední na stránce 5"));
    notebook.SetLine(20, QStringLiteral("jen v souboru"));
    // Clearing the log before each request leaves only that request's frames to count.
    log.ClearWrites();
    ASSERT_TRUE(manager.Request(vk, commands::WriteVKNoteBook, notebook)) << Error(vk).toStdString();
    EXPECT_EQ(log.Writes().size(), 6u);
    log.ClearWrites();
    CVKNoteBook back;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKNoteBook, back)) << Error(vk).toStdString();
    const auto writes = log.Writes();
    ASSERT_EQ(writes.size(), 6u);
    // Each read frame carries its page number as its single data byte.
    for (BYTE page = 0; page < 6; ++page)
        EXPECT_EQ(writes[page], FrameA(1, 0x1F, {page}));
    EXPECT_EQ(back.GetRecordName(), QStringLiteral("Rozvodna"));
    EXPECT_EQ(back.GetLine(3), QStringLiteral("Napětí L1"));
    EXPECT_EQ(back.GetLine(19), QStringLiteral("poslední na stránce 5"));
    EXPECT_EQ(back.GetLine(20), QString());

    // A page acknowledged under another number is not written.
    Instr([](Instrument& i) {
        // Replaces the simulator's handler for command 0x20 with one that acknowledges each page
        // under the next number, so page 0 is acknowledged as 1.
        i.SetCommand(0x20, [](Instrument& s, const sim::Frame& frame) {
            // The body is two fixed bytes, then the page number from the frame's first data byte,
            // plus one.
            const sim::Bytes body{3, 0, BYTE(frame.data[0] + 1)};
            sim::Bytes raw{s.GetAddress()};
            raw.insert(raw.end(), body.begin(), body.end());
            // The sum covers the address and the body. The reply therefore passes its sum check,
            // and only the page number is wrong, which is why the expected text is the bad-reply
            // one.
            raw.push_back(sim::Sum8(raw.data(), raw.size()));
            return sim::Response::Raw(raw);
        });
    });
    // The manager rejects the first page acknowledged under the wrong number and stops the write.
    EXPECT_FALSE(manager.Request(vk, commands::WriteVKNoteBook, notebook));
    EXPECT_EQ(Error(vk), linktest::kBadReply);
}

// The length of the output config reply depends on the firmware. The version given to the request
// must match the instrument's in either direction, or the read fails with the bad-reply text.
TEST_F(VKTest, OutputReplyLengthFollowsTheFirmware)
{
    struct Case {
        WORD instrument;
        WORD told;
        bool good;
    } cases[] = {{121, 121, true}, {122, 122, true}, {121, 122, false}, {122, 121, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "firmware " << c.instrument << ", told " << c.told);
        Instr([&](Instrument& i) { i.SetVersion(c.instrument); });
        CVKOutputConfig outputs;
        EXPECT_EQ(manager.Request(vk, commands::ReadVKOutputConfig, outputs, Firmware(c.told)), c.good ? TRUE : FALSE);
        if (!c.good) {
            EXPECT_EQ(Error(vk), linktest::kBadReply);
        }
    }
}

// Reads, resets and rereads the energy meter, then drives the profile requests and checks what the
// simulator received from each.
TEST_F(VKTest, EnergyMeterAndProfiles)
{
    CVKEData energy;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKEnergyData, energy));
    EXPECT_NE(energy.GetCounter(0), 0u);
    ASSERT_TRUE(manager.Request(vk, commands::ResetVKEnergyMeter));
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKEnergyData, energy));
    EXPECT_EQ(energy.GetCounter(0), 0u);
    // The simulator records the reset argument, and ResetVKEnergyMeter sends 1, as its frame in
    // RequestFrames shows.
    Instr([](Instrument& i) { EXPECT_EQ(i.lastEnergyReset, 1); });

    log.ClearWrites();
    CProfileStatus profiles;
    // Reading the profile status writes two frames, 0x39 first and 0x36 after it, in that order.
    ASSERT_TRUE(manager.ReadVKProfileStatus(vk, profiles)) << Error(vk).toStdString();
    EXPECT_EQ(log.Writes(), (std::vector<std::vector<BYTE>>{FrameA(1, 0x39), FrameA(1, 0x36)}));
    ASSERT_TRUE(manager.Request(vk, commands::WriteVKProfileSettings, CTime(2023, 12, 31, 0, 0, 0)));
    // The day is stored as sent: 31 December 2023 becomes 0x23, 0x12, 0x31 followed by three zero
    // bytes.
    Instr([](Instrument& i) { EXPECT_EQ(i.blocks[0x37], (sim::Bytes{0x23, 0x12, 0x31, 0, 0, 0})); });
    ASSERT_TRUE(manager.Request(vk, commands::ResetVKProfiles));
    Instr([](Instrument& i) { EXPECT_EQ(i.profileResets, 1); });

    // An instrument in its error state refuses the profiles, whatever its sum.
    Instr([](Instrument& i) { i.blocks[0x39][0] = 1; });
    log.ClearWrites();
    // Setting the first byte of block 0x39 to 1 puts the VK in its error state. The read then
    // stops after the 0x39 exchange, writes only that one frame and leaves the error-state text.
    EXPECT_FALSE(manager.ReadVKProfileStatus(vk, profiles));
    EXPECT_EQ(Error(vk), QStringLiteral("Přístroj je v chybovém stavu\nData nemohou být přijata."));
    EXPECT_EQ(log.Writes().size(), 1u);
}

// The simulated meter in use: its counters grow from reading to reading, and
// a reset dates the new meter period now (the meter views need both).
TEST_F(VKTest, AMeterInUseGrowsAndIsDatedByItsReset)
{
    // Each energy read advances the simulated counters: counter 0 by meterStep and counter 1 by
    // twice that, so 100 and 200 here.
    Instr([](Instrument& i) { i.meterStep = 100; });
    CVKEData first;
    CVKEData second;
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKEnergyData, first));
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKEnergyData, second));
    EXPECT_EQ(second.GetCounter(0) - first.GetCounter(0), 100u);
    EXPECT_EQ(second.GetCounter(1) - first.GetCounter(1), 200u);

    // before is taken ahead of the reset; the dated time must fall between before minus one second
    // and the moment after the read.
    const CTime before = CTime::GetCurrentTime();
    ASSERT_TRUE(manager.Request(vk, commands::ResetVKEnergyMeter));
    ASSERT_TRUE(manager.Request(vk, commands::ReadVKEnergyData, second));
    // The first reading after the reset shows one step, 100, because the read itself advances the
    // counter.
    EXPECT_EQ(second.GetCounter(0), 100u);
    EXPECT_GE(second.GetTime().GetTime(), before.GetTime() - 1);
    EXPECT_LE(second.GetTime().GetTime(), CTime::GetCurrentTime().GetTime());
}

// Injects one fault at a time and checks the text each request leaves. The same bad checksum gives
// the sum text on config, status and profile reset, but the acknowledgement sum text on the other
// requests, so each request's text is fixed separately.
TEST_F(VKTest, FailuresLeaveTheirTexts)
{
    CVKConfig config;
    CVKAktData values;
    CVKStatus status;
    CVKETarif tariff;
    CVKRAktData vkrValues;
    CTime time;
    const Faults badSum{.badChecksum = true};
    // On the VK, a refusal on the values read and a reply from another address on the meter reset
    // both end with the bad-reply text.
    CheckFailures(*this, vk,
                  {
                      {"config sum", badSum, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKConfig, config); },
                       linktest::kBadSum},
                      {"status sum", badSum, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKStatus, status); },
                       linktest::kBadSum},
                      {"values sum", badSum, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKValues, values); },
                       linktest::kBadAckSum},
                      {"tariff sum", badSum, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKTariff, tariff); },
                       linktest::kBadAckSum},
                      {"time sum", badSum, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::GetVKTime, time); },
                       linktest::kBadAckSum},
                      {"write sum", badSum, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::WriteVKConfig, config); },
                       linktest::kBadAckSum},
                      {"archive control sum", badSum,
                       [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::SendVKArchiveControl, TRUE); }, linktest::kBadAckSum},
                      {"profile reset sum", badSum, [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ResetVKProfiles); },
                       linktest::kBadSum},
                      {"status not 0", Faults{.refusal = true},
                       [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKValues, values); }, linktest::kBadReply},
                      {"another address", Faults{.wrongAddress = true},
                       [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ResetVKEnergyMeter); }, linktest::kBadReply},
                  });
    // The VKR values read leaves the same acknowledgement sum text as the VK values read.
    CheckFailures(*this, vkr,
                  {
                      {"VKR values sum", badSum,
                       [&](CLinkManager& m, DWORD id) { return m.Request(id, commands::ReadVKRValues, vkrValues); }, linktest::kBadAckSum},
                  });
}

} // namespace
