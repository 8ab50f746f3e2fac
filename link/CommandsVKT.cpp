/*
 * Does the same for the VKT analyser over format-B frames: most commands are a single ReadRecord,
 * WriteRecord, ReadB or WriteB call on the CLink. Only the live values and the energy readings
 * send request data with their read. The live-value read sends a mask of the parts wanted, then
 * builds the record from the mask the instrument echoes, once that mask has been checked against
 * the reply's length. Each function returns FALSE as soon as the link or a check fails.
 */
#include "link/CommandsVKT.h"

#include "link/AnalyserCodes.h"
#include "link/LinkManager.h"

#include "model/AktData.h"
#include "model/VKTConfig.h"
#include "model/VKTEnergy.h"
#include "model/VKTNoteBook.h"
#include "model/VKTOutputConfig.h"
#include "model/VKTPackedTime.h"
#include "model/VKTStatus.h"

#include <vector>

using namespace commands::analyser;

namespace {

// Seven bytes: the image that PackClockBcd fills for SetVKTTime and UnpackClockBcd reads in
// GetVKTTime.
constexpr int kClockImage = 7;
// The byte behind the seconds in the synchronisation request.
constexpr BYTE kSyncTrailer = 7;
// The energy request's data byte that asks for the meter reading with its
// maxima rather than the registers alone.
constexpr BYTE kEnergyReading = 0;
// The mask travels as two bytes, high byte first, in both the request and the reply.
constexpr int kMaskSize = 2;

} // namespace

namespace commands {

BOOL ReadVKTValues(CLink& link, CAktData& values, WORD mask)
{
    // The reply holds the echoed mask followed by the parts the mask selects, so its length is
    // known before the read.
    const int dataLen = kMaskSize + CAktData::GetLiveRawSize(mask);
    // High byte first: mask 0x0105 is sent as 0x01, 0x05.
    const BYTE request[kMaskSize] = {BYTE(mask >> 8), BYTE(mask)};
    std::vector<BYTE> data(std::size_t(dataLen), 0);
    if (!link.ReadB(kReadValues, dataLen, platform::IDS_ERR_ACK_CHECKSUM, data.data(), request, kMaskSize))
        return FALSE;
    // The parts come from the mask the instrument echoes; a mask that does
    // not fit the reply's length leaves the record as it was.
    const WORD echoed = CPrevodTyp::GetWord(data.data());
    // The echoed mask's size must equal the bytes behind it; a different mask of the same size
    // passes and decides which parts are built.
    if (CAktData::GetLiveRawSize(echoed) != dataLen - kMaskSize) {
        link.SetError(platform::IDS_ERR_BAD_REPLY);
        return FALSE;
    }
    // CreateParts is given the reply with its mask bytes; FromRawParts then fills the parts from
    // the bytes behind the mask.
    values.CreateParts(data.data(), dataLen);
    values.FromRawParts(data.data() + kMaskSize, dataLen - kMaskSize);
    return TRUE;
}

BOOL ReadVKTConfig(CLink& link, CVKTConfig& config)
{
    return link.ReadRecord(CLink::Format::B, kReadConfig, platform::IDS_ERR_CHECKSUM, config);
}

BOOL WriteVKTConfig(CLink& link, const CVKTConfig& config)
{
    return link.WriteRecord(CLink::Format::B, kWriteConfig, config);
}

BOOL ReadVKTStatus(CLink& link, CVKTStatus& status)
{
    return link.ReadRecord(CLink::Format::B, kReadStatus, platform::IDS_ERR_CHECKSUM, status);
}

BOOL WriteVKTStatus(CLink& link, const CVKTStatus& status)
{
    // Only the status's archive part, GetArch, is written.
    return link.WriteRecord(CLink::Format::B, kWriteStatus, status.GetArch());
}

BOOL ReadVKTNoteBook(CLink& link, CVKTNoteBook& notebook)
{
    return link.ReadRecord(CLink::Format::B, kReadNoteBook, platform::IDS_ERR_CHECKSUM, notebook);
}

BOOL WriteVKTNoteBook(CLink& link, const CVKTNoteBook& notebook)
{
    return link.WriteRecord(CLink::Format::B, kWriteNoteBook, notebook);
}

BOOL ReadVKTOutputConfig(CLink& link, CVKTOutputConfig& outputs)
{
    return link.ReadRecord(CLink::Format::B, kReadOutputs, platform::IDS_ERR_CHECKSUM, outputs);
}

BOOL WriteVKTOutputConfig(CLink& link, const CVKTOutputConfig& outputs)
{
    return link.WriteRecord(CLink::Format::B, kWriteOutputs, outputs);
}

BOOL ReadVKTInstallationBlock(CLink& link, BYTE* block)
{
    return link.ReadB(kReadInstallation, kVKTInstallationBlockSize, platform::IDS_ERR_CHECKSUM, block);
}

BOOL WriteVKTInstallationBlock(CLink& link, const BYTE* block)
{
    return link.WriteB(kWriteInstallation, block, kVKTInstallationBlockSize);
}

BOOL SetVKTTime(CLink& link)
{
    BYTE data[kClockImage] = {};
    PackClockBcd(link.CurrentTime(), data);
    return link.WriteB(kSetTime, data, kClockImage);
}

BOOL GetVKTTime(CLink& link, CTime& time)
{
    BYTE data[kClockImage] = {};
    if (!link.ReadB(kGetTime, kClockImage, platform::IDS_ERR_ACK_CHECKSUM, data))
        return FALSE;
    time = UnpackClockBcd(data);
    return TRUE;
}

BOOL SyncVKTClock(CLink& link, BYTE& result)
{
    const WORD s = link.SecondsPastHour();
    const BYTE data[] = {BYTE(s >> 8), BYTE(s), kSyncTrailer};
    // Here WriteB reads the acknowledgement itself and stores the instrument's answer byte in
    // result.
    return link.WriteB(kSyncClock, data, int(sizeof data), platform::IDS_ERR_ACK_CHECKSUM, &result);
}

BOOL ReadVKTTariff(CLink& link, CVKTETarif& tariff)
{
    return link.ReadRecord(CLink::Format::B, kReadTariff, platform::IDS_ERR_ACK_CHECKSUM, tariff);
}

BOOL WriteVKTTariff(CLink& link, const CVKTETarif& tariff)
{
    return link.WriteRecord(CLink::Format::B, kWriteTariff, tariff);
}

BOOL ReadVKTEnergyData(CLink& link, CVKTEDataRec& data)
{
    BYTE image[CVKTEDataRec::kImageSize] = {};
    // The same command as ReadVKTEnergyTotals; only the request byte and the size of the image
    // differ.
    if (!link.ReadB(kReadEnergy, CVKTEDataRec::kImageSize, platform::IDS_ERR_ACK_CHECKSUM, image, &kEnergyReading, 1,
               true))
        return FALSE;
    data.FromRaw(image);
    return TRUE;
}

BOOL ReadVKTEnergyTotals(CLink& link, CVKTEData& totals, BYTE code)
{
    BYTE image[CVKTEData::kImageSize] = {};
    // The caller's code is the request's one data byte, and the reply fills a CVKTEData image.
    if (!link.ReadB(kReadEnergy, CVKTEData::kImageSize, platform::IDS_ERR_ACK_CHECKSUM, image, &code, 1, true))
        return FALSE;
    totals.FromRaw(image);
    return TRUE;
}

BOOL ResetVKTEnergyMeter(CLink& link, BYTE code)
{
    // The caller's code is sent as the only data byte.
    return link.WriteB(kResetEnergy, &code, 1);
}

} // namespace commands

int CLinkManager::SyncVKTClock(DWORD id)
{
    BYTE result = 0;
    // -1 for a failed request, otherwise the answer byte, 0 to 255.
    return Request(id, commands::SyncVKTClock, result) ? result : -1;
}

