/*
 * Maps a controller configuration between a byte image (bytes 0 to 65) and named fields, stores it
 * in archives, and converts packed fields to and from edited values. CommonFromRaw and CommonToRaw
 * handle the shared fields. FromRaw and ToRaw call them first, then handle the remaining bytes.
 * Stage masks hold one flag per bit. In the alarm masks a set bit means the flag is off.
 */
#include "model/QorinConfig.h"

#include <algorithm>
#include <cmath>

QORIN_IMPLEMENT_SERIAL(CConfig, &CPrevodTyp::classCPrevodTyp, 1)

namespace {

// Alarm i signals through bit i of alarmSignal. Action flag i uses the bit at position i of
// kQorinActionBits.
constexpr int kQorinSignalBits[CConfig::kAlarmCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
// Alarms 1, 2 and 5 have no action; their bits are always set.
constexpr int kQorinActionBits[CConfig::kAlarmActionCount] = {0, 3, 4, 6, 7, 8};
constexpr WORD kQorinNoActionBits = 0x0026;

// Bit i of the word is stage i's flag. The flags array must hold kStageCount entries.
void GetMaskBits(WORD word, BOOL* flags)
{
    for (int i = 0; i < CConfig::kStageCount; ++i)
        flags[i] = (word >> i) & 1;
}

void SetMaskBits(WORD& word, const BOOL* flags)
{
    // Bits at and above kStageCount keep their value.
    for (int i = 0; i < CConfig::kStageCount; ++i) {
        if (flags[i])
            word = WORD(word | (1u << i));
        else
            word = WORD(word & ~(1u << i));
    }
}

// value * 4000 truncated toward zero, low 16 bits. The product is taken in
// single precision so that a word read by GetStageCurrents comes back unchanged.
short StageWord(float value)
{
    const float scaled = std::trunc(value * 4000.0f);
    // NaN and infinite input store kStageNotSet. Negative input wraps: -0.5 gives -2000, which is
    // 63536 before the cast and -2000 after it. Example: 1.5 gives 6000, which GetStageCurrents
    // reads back as 1.5.
    if (!std::isfinite(scaled))
        return CConfig::kStageNotSet;
    double low = std::fmod(double(scaled), 65536.0);
    if (low < 0)
        low += 65536.0;
    return short(WORD(low));
}

} // namespace

void CConfig::CommonFromRaw(const BYTE* image)
{
    // Shared layout: the CT ratio word at byte 12, single bytes at 14 to 18, stage current words
    // from byte 20, the two stage masks at 48 and 50, a signed reactor limit at 52, and the alarm
    // masks at 54 and 56.
    ctRatio = GetWord(image + 12);
    reclosingBlock = image[14];
    voltageConnection = image[15];
    switchingProgram = image[16];
    ck = image[17];
    capacitorCount = image[18];
    for (int i = 0; i < kStageCount; ++i)
        stageCurrents[i] = short(GetWord(image + 20 + 2 * i));
    regulatedStages = GetWord(image + 48);
    switchedOffStages = GetWord(image + 50);
    // The cast keeps the byte's sign, so 0xFF reads as -1.
    reactorLimit = static_cast<signed char>(image[52]);
    alarmSignal = GetWord(image + 54);
    alarmAction = GetWord(image + 56);
}

void CConfig::CommonToRaw(BYTE* image) const
{
    PutWord(image + 12, ctRatio);
    image[14] = reclosingBlock;
    image[15] = voltageConnection;
    image[16] = switchingProgram;
    image[17] = ck;
    image[18] = capacitorCount;
    for (int i = 0; i < kStageCount; ++i)
        PutWord(image + 20 + 2 * i, WORD(stageCurrents[i]));
    PutWord(image + 48, regulatedStages);
    PutWord(image + 50, switchedOffStages);
    image[52] = BYTE(reactorLimit);
    PutWord(image + 54, alarmSignal);
    PutWord(image + 56, alarmAction);
}

void CConfig::FromRaw(const BYTE* image)
{
    // Bytes 19 and 53 lie between the shared fields and are filled here rather than in
    // CommonFromRaw.
    CommonFromRaw(image);
    mode = image[0];
    byteA = image[1];
    tarif1.FromRaw(image + 2);
    tarif2.FromRaw(image + 7);
    transistorSection = image[19];
    transistorSpeed = image[53];
    thdLimit = image[58];
    switchCountLimit = image[59];
    byteG = image[60];
    byteH = image[61];
    byteI = image[62];
    byteJ = image[63];
    wordK = GetWord(image + 64);
}

void CConfig::ToRaw(BYTE* image) const
{
    CommonToRaw(image);
    image[0] = mode;
    image[1] = byteA;
    tarif1.ToRaw(image + 2);
    tarif2.ToRaw(image + 7);
    image[19] = transistorSection;
    image[53] = transistorSpeed;
    image[58] = thdLimit;
    image[59] = switchCountLimit;
    image[60] = byteG;
    image[61] = byteH;
    image[62] = byteI;
    image[63] = byteJ;
    PutWord(image + 64, wordK);
}

void CConfig::SerializeStages(SerialArchive& ar)
{
    for (short& current : stageCurrents)
        Exchange(ar, current);
    Exchange(ar, regulatedStages, switchedOffStages);
}

void CConfig::Serialize(SerialArchive& ar)
{
    Exchange(ar, byteA);
    // The archive holds no mode byte, so a loaded configuration always has mode 0. Loading and
    // storing run the same sequence of Exchange calls. Any change of order here changes the
    // archive layout for both directions.
    if (ar.IsLoading()) {
        ar.ReadObjectInto(tarif1);
        ar.ReadObjectInto(tarif2);
        mode = 0;
    } else {
        ar.WriteObject(&tarif1);
        ar.WriteObject(&tarif2);
    }
    Exchange(ar, ctRatio, reclosingBlock, voltageConnection, switchingProgram, ck, capacitorCount, transistorSection);
    SerializeStages(ar);
    Exchange(ar, reactorLimit, transistorSpeed, alarmSignal, alarmAction);
    Exchange(ar, thdLimit, switchCountLimit, byteG, byteH, byteI, byteJ, wordK);
}

int CConfig::GetCtPrimaryCurrent() const
{
    // The low 15 bits hold the primary current in 5 A steps. Bit 15 selects a 5 A secondary;
    // otherwise the secondary is 1 A. Example: 0x8050 gives 80 * 5 = 400 A over 5 A.
    return (ctRatio & 0x7FFF) * 5;
}

int CConfig::GetCtSecondaryCurrent() const
{
    return (ctRatio & 0x8000) ? 5 : 1;
}

void CConfig::SetCtRatio(int primary, int secondary)
{
    WORD code;
    // The primary is clamped to 0..49750 and truncated to a multiple of 5, so 1003 stores 200 and
    // reads back as 1000. Any secondary other than 1 sets the 5 A bit.
    if (primary < 0)
        code = 0;
    else if (primary > 49750)
        code = 9950;
    else
        code = WORD(primary / 5);
    ctRatio = secondary == 1 ? code : WORD(code | 0x8000);
}

int CConfig::GetVoltageConnection() const
{
    // The low 3 bits give types 1 to 6, and both 0 and 7 read as type 0. Bit 3 adds 6. Example:
    // 0x0B gives 3 + 6 = 9, and SetVoltageConnection(9) writes 0x0B again.
    const int c = voltageConnection & 7;
    if (c == 0 || c == 7)
        return 0;
    return (voltageConnection & 8) ? c + 6 : c;
}

void CConfig::SetVoltageConnection(int type)
{
    // Types outside 0-12 are clamped: the instrument must never receive a
    // code with all low bits set.
    type = std::clamp(type, 0, 12);
    voltageConnection = type > 6 ? BYTE((type - 6) | 8) : BYTE(type);
}

void CConfig::GetStageCurrents(float* currents) const
{
    // One unit is 0.00025, the inverse of StageWord's factor of 4000.
    for (int i = 0; i < kStageCount; ++i)
        currents[i] = float(stageCurrents[i]) * 0.00025f;
}

void CConfig::SetStageCurrents(const float* currents)
{
    for (int i = 0; i < kStageCount; ++i)
        stageCurrents[i] = StageWord(currents[i]);
}

void CConfig::GetStageFlagsA(BOOL* flags) const
{
    GetMaskBits(regulatedStages, flags);
}

void CConfig::SetStageFlagsA(const BOOL* flags)
{
    SetMaskBits(regulatedStages, flags);
}

void CConfig::GetStageFlagsB(BOOL* flags) const
{
    GetMaskBits(switchedOffStages, flags);
}

void CConfig::SetStageFlagsB(const BOOL* flags)
{
    SetMaskBits(switchedOffStages, flags);
}

float CConfig::GetCk() const
{
    // The byte holds hundredths. Reading clamps the value to 0.01..2.0, so a byte of 0 reads 0.01
    // and any byte above 200 reads 2.0.
    return std::clamp(ck * 0.01f, 0.01f, 2.0f);
}

void CConfig::SetCk(float value)
{
    // Adding 0.5 before truncating rounds to the nearest hundredth. Example: 1.236 gives 124.1,
    // stored as 124.
    const float code = value * 100.0f + 0.5f;
    // Out-of-range input would not fit the byte; keep it at the byte's ends.
    ck = code >= 255.0f ? BYTE(255) : code > 0.0f ? BYTE(code) : BYTE(0);
}

int CConfig::GetCapacitorCount() const
{
    // Two counts share the byte, one per nibble. SetCapacitorCount keeps only 4 bits of each, so
    // 17 is stored as 1.
    return capacitorCount & 0x0F;
}

int CConfig::GetCapacitorCountHigh() const
{
    return capacitorCount >> 4;
}

void CConfig::SetCapacitorCount(int low, int high)
{
    capacitorCount = BYTE(((high & 0x0F) << 4) | (low & 0x0F));
}

void CConfig::GetInvertedBits(WORD word, const int* bits, int count, BOOL* flags)
{
    // The bits are inverted: a cleared bit means the flag is TRUE.
    for (int i = 0; i < count; ++i)
        flags[i] = ((word >> bits[i]) & 1) ? FALSE : TRUE;
}

WORD CConfig::BuildInvertedBits(WORD fixed, const int* bits, int count, const BOOL* flags)
{
    // Starts from fixed and only ever sets bits, one for each FALSE flag. No bit of fixed is
    // cleared.
    WORD word = fixed;
    for (int i = 0; i < count; ++i) {
        if (!flags[i])
            word = WORD(word | (1u << bits[i]));
    }
    return word;
}

void CConfig::GetAlarmSignalFlags(BOOL* flags) const
{
    GetInvertedBits(alarmSignal, kQorinSignalBits, kAlarmCount, flags);
}

void CConfig::SetAlarmSignalFlags(const BOOL* flags)
{
    // Starting from 0 clears every bit outside 0 to 8.
    alarmSignal = BuildInvertedBits(0, kQorinSignalBits, kAlarmCount, flags);
}

void CConfig::GetAlarmActionFlags(BOOL* flags) const
{
    GetInvertedBits(alarmAction, kQorinActionBits, kAlarmActionCount, flags);
}

void CConfig::SetAlarmActionFlags(const BOOL* flags)
{
    // Bits 1, 2 and 5 come from kQorinNoActionBits, so they are set in every result.
    alarmAction = BuildInvertedBits(kQorinNoActionBits, kQorinActionBits, kAlarmActionCount, flags);
}

int CConfig::GetTransistorStageCount() const
{
    // The low nibble counts transistor stages. The setter keeps the high nibble and only the low 4
    // bits of n.
    return transistorSection & 0x0F;
}

void CConfig::SetTransistorStageCount(int n)
{
    transistorSection = BYTE((transistorSection & 0xF0) | (n & 0x0F));
}
