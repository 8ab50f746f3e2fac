/*
 * Turns each VK analyser command into one or more format-A exchanges on a CLink and moves the
 * bytes between those frames and the model records. Most commands are a single ReadA, WriteA,
 * ReadRecord or WriteRecord call. The notebook travels page by page, with its own Prepare and
 * ExchangeA for each page. The status write sends chosen runs of the record's image, and the clock
 * synchronisation reads and checks its acknowledgement by hand. Every function returns FALSE as
 * soon as the link or a check fails, leaving the error that was set.
 */
#include "link/CommandsVK.h"

#include "link/AnalyserCodes.h"
#include "link/Frames.h"
#include "link/LinkManager.h"

#include "model/Iden.h"
#include "model/VKAktData.h"
#include "model/VKConfig.h"
#include "model/VKEnergy.h"
#include "model/VKNoteBook.h"
#include "model/VKOutputConfig.h"
#include "model/VKStatus.h"

#include <cstring>

using namespace commands::analyser;

namespace {

// The VK's own.
constexpr BYTE kArchiveControl = 0x1C;

// The instrument keeps its notebook in six pages of 128 bytes; the pages of
// the record beyond them travel only with saved settings.
constexpr int kNoteBookPages = 6;
// Six bytes: the clock image that TimeToBcd fills for SetVKTime and BcdToTime reads in GetVKTime.
constexpr int kClockImage = 6;
// The byte behind the seconds in the synchronisation request.
constexpr BYTE kSyncTrailer = 6;

// The recording settings in the status write: runs of the 52-byte image.
struct StatusRun {
    // Where the run starts in the status image.
    int offset;
    // How many bytes the run copies.
    int length;
};
// Sent in this order, not by offset: bytes 6 to 15 go first, then 40 to 41, 34 to 39, 3 to 6 and
// 48 to 51.
constexpr StatusRun kStatusWriteRuns[] = {{6, 10}, {40, 2}, {34, 6}, {3, 4}, {48, 4}};
// The sum of the run lengths, 10 + 2 + 6 + 4 + 4.
constexpr int kStatusWriteSize = 26;

} // namespace

namespace commands {

BOOL ReadVKConfig(CLink& link, CVKConfig& config)
{
    return link.ReadRecord(CLink::Format::A, kReadConfig, platform::IDS_ERR_CHECKSUM, config);
}

BOOL WriteVKConfig(CLink& link, const CVKConfig& config)
{
    return link.WriteRecord(CLink::Format::A, kWriteConfig, config);
}

BOOL ReadVKOutputConfig(CLink& link, CVKOutputConfig& outputs, const CIden& iden)
{
    // The reply's length depends on the firmware version in the identification, so the iden must
    // already have been read.
    const bool longLayout = iden.version > CVKOutputConfig::kLastShortFirmware;
    // Sized for the long layout so that either reply fits; the bytes past a short reply stay zero.
    BYTE data[CVKOutputConfig::kLongImageSize] = {};
    const int size = longLayout ? CVKOutputConfig::kLongImageSize : CVKOutputConfig::kShortImageSize;
    if (!link.ReadA(kReadOutputs, size, platform::IDS_ERR_CHECKSUM, data))
        return FALSE;
    if (longLayout)
        outputs.FromRawLong(data);
    else
        outputs.FromRawShort(data);
    return TRUE;
}

BOOL WriteVKOutputConfig(CLink& link, const CVKOutputConfig& outputs)
{
    BYTE data[CVKOutputConfig::kLongImageSize] = {};
    outputs.ToRaw(data);
    // The long image is sent whatever firmware the instrument runs.
    return link.WriteA(kWriteOutputs, data, CVKOutputConfig::kLongImageSize);
}

BOOL ReadVKStatus(CLink& link, CVKStatus& status)
{
    return link.ReadRecord(CLink::Format::A, kReadStatus, platform::IDS_ERR_CHECKSUM, status);
}

BOOL WriteVKStatus(CLink& link, const CVKStatus& status)
{
    BYTE image[CVKStatus::kImageSize] = {};
    status.ToRaw(image);
    BYTE data[kStatusWriteSize] = {};
    int n = 0;
    // Copies the runs back to back, so n ends at 26, the size passed to WriteA.
    for (const StatusRun& run : kStatusWriteRuns) {
        std::memcpy(data + n, image + run.offset, std::size_t(run.length));
        n += run.length;
    }
    return link.WriteA(kWriteStatus, data, n);
}

BOOL ReadVKNoteBook(CLink& link, CVKNoteBook& notebook)
{
    // The page number, then a byte the instrument adds before the page.
    constexpr int kReplyData = 1 + CVKNoteBook::kPageSize;
    for (int page = 0; page < kNoteBookPages; ++page) {
        // The request's one data byte is the page number, 0 to 5.
        const BYTE request = BYTE(page);
        BYTE data[kReplyData] = {};
        if (!link.Prepare()
            || !link.ExchangeA(kReadNoteBook, &request, 1, kReplyData + frames::kOverheadA, platform::IDS_ERR_CHECKSUM,
                          data))
            return FALSE;
        // The reply's first byte is skipped; the page itself starts at data + 1.
        notebook.FromRawPage(page, data + 1);
    }
    return TRUE;
}

BOOL WriteVKNoteBook(CLink& link, const CVKNoteBook& notebook)
{
    for (int page = 0; page < kNoteBookPages; ++page) {
        BYTE data[1 + CVKNoteBook::kPageSize] = {};
        data[0] = BYTE(page);
        notebook.ToRawPage(page, data + 1);
        // The instrument acknowledges a page by its number.
        BYTE echoed = 0;
        // Each page gets its own Prepare before its exchange, as in the read.
        if (!link.Prepare()
            || !link.ExchangeA(kWriteNoteBook, data, int(sizeof data), 1 + frames::kOverheadA,
                          platform::IDS_ERR_ACK_CHECKSUM, &echoed))
            return FALSE;
        // A reply naming another page ends the write with a bad-reply error; pages already written
        // stay written.
        if (echoed != BYTE(page)) {
            link.SetError(platform::IDS_ERR_BAD_REPLY);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL ReadVKInstallationBlock(CLink& link, BYTE* block)
{
    return link.ReadA(kReadInstallation, kVKInstallationBlockSize, platform::IDS_ERR_CHECKSUM, block);
}

BOOL WriteVKInstallationBlock(CLink& link, const BYTE* block)
{
    return link.WriteA(kWriteInstallation, block, kVKInstallationBlockSize);
}

BOOL ReadVKValues(CLink& link, CVKAktData& values)
{
    return link.ReadRecord(CLink::Format::A, kReadValues, platform::IDS_ERR_ACK_CHECKSUM, values);
}

BOOL SendVKArchiveControl(CLink& link, BOOL on)
{
    // Any nonzero on sends 0xFF, FALSE sends 0x00.
    const BYTE mode = on ? 0xFF : 0x00;
    return link.WriteA(kArchiveControl, &mode, 1);
}

BOOL SyncVKClock(CLink& link, BYTE& result)
{
    // The seconds go high byte first: 1830 seconds past the hour are sent as 0x07, 0x26, then the
    // trailer byte.
    const WORD s = link.SecondsPastHour();
    const BYTE data[] = {BYTE(s >> 8), BYTE(s), kSyncTrailer};
    if (!link.Prepare() || !link.SendRequestA(kSyncClock, data, int(sizeof data)))
        return FALSE;
    // An acknowledgement whose status byte is the instrument's answer.
    BYTE reply[frames::kOverheadA] = {};
    // ReadReplyA returns how many bytes it kept; anything short of a whole acknowledgement is a
    // bad reply.
    const int kept = link.ReadReplyA(reply, frames::kOverheadA);
    // The frame must start with the link's address and carry kOverheadA - 1 as its second byte.
    if (kept != frames::kOverheadA || reply[0] != BYTE(link.GetAddress()) || reply[1] != frames::kOverheadA - 1) {
        link.SetError(platform::IDS_ERR_BAD_REPLY);
        return FALSE;
    }
    // The last byte must be the 8-bit sum of the bytes before it.
    if (frames::Sum8(reply, frames::kOverheadA - 1) != reply[frames::kOverheadA - 1]) {
        link.SetError(platform::IDS_ERR_ACK_CHECKSUM);
        return FALSE;
    }
    // The status byte goes back to the caller whatever its value.
    result = reply[2];
    return TRUE;
}

BOOL ReadVKTariff(CLink& link, CVKETarif& tariff)
{
    BYTE data[CVKETarif::kImageSize] = {};
    if (!link.ReadA(kReadTariff, CVKETarif::kImageSize, platform::IDS_ERR_ACK_CHECKSUM, data))
        return FALSE;
    tariff.UnpackHours(data);
    return TRUE;
}

BOOL WriteVKTariff(CLink& link, CVKETarif& tariff)
{
    BYTE data[CVKETarif::kImageSize] = {};
    tariff.PackHours(data);
    return link.WriteA(kWriteTariff, data, CVKETarif::kImageSize);
}

BOOL ReadVKEnergyData(CLink& link, CVKEData& data)
{
    return link.ReadRecord(CLink::Format::A, kReadEnergy, platform::IDS_ERR_ACK_CHECKSUM, data);
}

BOOL ResetVKEnergyMeter(CLink& link)
{
    const BYTE all = 1;
    return link.WriteA(kResetEnergy, &all, 1);
}

BOOL SetVKTime(CLink& link)
{
    BYTE data[kClockImage] = {};
    CPrevodTyp::TimeToBcd(data, link.CurrentTime());
    return link.WriteA(kSetTime, data, kClockImage);
}

BOOL GetVKTime(CLink& link, CTime& time)
{
    BYTE data[kClockImage] = {};
    if (!link.ReadA(kGetTime, kClockImage, platform::IDS_ERR_ACK_CHECKSUM, data))
        return FALSE;
    time = CPrevodTyp::BcdToTime(data);
    return TRUE;
}

} // namespace commands

int CLinkManager::SyncVKClock(DWORD id)
{
    BYTE result = 0;
    // The status byte, 0 to 255, or -1 when the request failed, so a failure cannot be taken for
    // an answer.
    return Request(id, commands::SyncVKClock, result) ? result : -1;
}

