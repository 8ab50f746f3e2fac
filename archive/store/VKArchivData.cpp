/*
 * Converts VK analyser measurements to and from archive payloads and keeps the VK settings state
 * the measurement thread and archive walks share. A full record is a 216-byte image with each
 * field at a fixed offset. A changed-fields record holds only the fields that differ from the
 * previous image, followed by three u32 masks. Fields() lists every field with its offset, size,
 * mask and bit, in ascending mask and bit order, so the writer's append order and the reader's bit
 * order match. Settings and identification records update members under settingsLock, nested
 * inside listLock when writing; walk records go through TakeWalkRecord; the destructor writes held
 * meter readings.
 */
#include "archive/store/VKArchivData.h"

#include "archive/store/VKArchivBytes.h"
#include "model/VKBexor.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

using platform::CTime;
using vkarchive::Get16;
using vkarchive::Put16;
using vkarchive::Put32;

namespace {

// One field of a measurement record: where it stands in the full record and
// which bit of the masks M0, M1, M2 marks it in a changed-fields record.
struct Field {
    // Byte offset of the field in the full record.
    int offset;
    int size;
    // Which of the three masks (0, 1 or 2) carries the field's bit.
    int mask;
    int bit;
};

// Offsets in the full record.
constexpr int kState = 0;
// The offsets follow each other without gaps up to the end: kHarmonicsI 144 plus 24 orders of 3
// bytes gives 216, kFullRecordSize.
constexpr int kU = 1;
constexpr int kI = 7;
constexpr int kPF = 15;
constexpr int kFrequency = 18;
constexpr int kTemperature = 19;
constexpr int kCos = 20;
constexpr int kULine = 23;
constexpr int kP = 29;
constexpr int kQ = 41;
constexpr int kS = 53;
constexpr int kFlags = 65;
constexpr int kThdU = 66;
constexpr int kHarmonicsU = 69;
constexpr int kThdI = 141;
constexpr int kHarmonicsI = 144;

const std::vector<Field>& Fields()
{
    static const std::vector<Field> fields = [] {
        std::vector<Field> f;
        // Adds `count` consecutive fields of `size` bytes with consecutive bits: run(kU, 2, 3, 0,
        // 1) gives offsets 1, 3 and 5 on mask 0, bits 1 to 3.
        auto run = [&f](int offset, int size, int count, int mask, int firstBit) {
            for (int k = 0; k < count; ++k)
                f.push_back({offset + k * size, size, mask, firstBit + k});
        };
        // These calls must keep ascending mask and bit order, because BuildChangedRecord appends
        // fields in table order while ForEachCarriedField reads them in bit order. Mask 0 uses
        // bits 0 to 28.
        run(kState, 1, 1, 0, 0);
        run(kU, 2, 3, 0, 1);
        run(kI, 2, 4, 0, 4);
        run(kPF, 1, 3, 0, 8);
        run(kFrequency, 1, 1, 0, 11);
        run(kTemperature, 1, 1, 0, 12);
        run(kCos, 1, 3, 0, 13);
        run(kULine, 2, 3, 0, 16);
        run(kP, 4, 3, 0, 19);
        run(kQ, 4, 3, 0, 22);
        run(kS, 4, 3, 0, 25);
        run(kFlags, 1, 1, 0, 28);
        run(kThdU, 1, 3, 1, 0);
        // A harmonic entry is the three phase codes of one order.
        run(kHarmonicsU, 3, CVKHarmonicBlock::kOrders, 1, 3);
        run(kThdI, 1, 3, 2, 0);
        run(kHarmonicsI, 3, CVKHarmonicBlock::kOrders, 2, 3);
        return f;
    }();
    return fields;
}

// The fields by mask and bit; null for a bit no field has.
const std::array<std::array<const Field*, 32>, 3>& FieldsByBit()
{
    // Built once from the static field vector, so the stored pointers stay valid.
    static const std::array<std::array<const Field*, 32>, 3> table = [] {
        std::array<std::array<const Field*, 32>, 3> t{};
        for (const Field& f : Fields())
            t[std::size_t(f.mask)][std::size_t(f.bit)] = &f;
        return t;
    }();
    return table;
}

void PutHarmonics(char* p, int thdOffset, int harmonicOffset, const CVKHarmonicBlock& block)
{
    for (int k = 0; k < 3; ++k) {
        // THD codes are one byte per phase; harmonic codes are interleaved by order, so order h of
        // phase k lies at harmonicOffset + 3h + k (order 2, phase 1: 69 + 6 + 1 = 76), and one
        // 3-byte field holds all phases of an order.
        p[thdOffset + k] = char(block.GetThdCode(k));
        for (int h = 0; h < CVKHarmonicBlock::kOrders; ++h)
            p[harmonicOffset + 3 * h + k] = char(block.GetHarmonicCode(k, h));
    }
}

void GetHarmonics(const char* p, int thdOffset, int harmonicOffset, CVKHarmonicBlock& block)
{
    for (int k = 0; k < 3; ++k) {
        block.SetThdCode(k, BYTE(p[thdOffset + k]));
        for (int h = 0; h < CVKHarmonicBlock::kOrders; ++h)
            block.SetHarmonicCode(k, h, BYTE(p[harmonicOffset + 3 * h + k]));
    }
}

// The full record of the values into `p` (kFullRecordSize bytes).
void WriteImage(const CVKAktData& v, char* p)
{
    std::memset(p, 0, std::size_t(CVKArchivData::kFullRecordSize));
    p[kState] = char(v.GetFaultState());
    for (int k = 0; k < 3; ++k) {
        Put16(p + kU + 2 * k, v.GetU(k));
        p[kPF + k] = char(v.GetPF(k));
        p[kCos + k] = char(v.GetCos(k));
        Put16(p + kULine + 2 * k, v.GetULine(k));
        // Signed powers are stored as their 32-bit two's complement and read back through int32
        // casts in FromImage.
        Put32(p + kP + 4 * k, std::uint32_t(v.GetP(k)));
        Put32(p + kQ + 4 * k, std::uint32_t(v.GetQ(k)));
        Put32(p + kS + 4 * k, std::uint32_t(v.GetS(k)));
    }
    for (int k = 0; k < 4; ++k)
        Put16(p + kI + 2 * k, std::uint16_t(v.GetI(k)));
    p[kFrequency] = char(v.GetFrequencyCode());
    p[kTemperature] = char(v.GetTemperatureCode());
    p[kFlags] = char(v.GetPowerLayout());
    PutHarmonics(p, kThdU, kHarmonicsU, v.GetVoltageHarmonics());
    PutHarmonics(p, kThdI, kHarmonicsI, v.GetCurrentHarmonics());
}

QByteArray ToImage(const CVKAktData& v)
{
    QByteArray out(CVKArchivData::kFullRecordSize, Qt::Uninitialized);
    WriteImage(v, out.data());
    return out;
}

// The byte after the flags byte of the instrument's values (its change
// counter) is not archived and keeps what `v` held, as do the harmonic
// orders without `orders`.
void FromImage(const char* p, CVKAktData& v, bool orders = true)
{
    v.SetFaultState(std::int8_t(p[kState]));
    for (int k = 0; k < 3; ++k) {
        v.SetU(k, Get16(p + kU + 2 * k));
        v.SetPF(k, std::int8_t(p[kPF + k]));
        v.SetCos(k, std::int8_t(p[kCos + k]));
        v.SetULine(k, Get16(p + kULine + 2 * k));
        v.SetP(k, std::int32_t(vkarchive::Get32(p + kP + 4 * k)));
        v.SetQ(k, std::int32_t(vkarchive::Get32(p + kQ + 4 * k)));
        v.SetS(k, std::int32_t(vkarchive::Get32(p + kS + 4 * k)));
    }
    for (int k = 0; k < 4; ++k)
        v.SetI(k, std::int16_t(Get16(p + kI + 2 * k)));
    v.SetFrequencyCode(BYTE(p[kFrequency]));
    v.SetTemperatureCode(BYTE(p[kTemperature]));
    v.SetPowerLayout(BYTE(p[kFlags]));
    // With orders false, only the THD codes are read and the harmonic orders keep what `v` held.
    if (orders) {
        GetHarmonics(p, kThdU, kHarmonicsU, v.GetVoltageHarmonics());
        GetHarmonics(p, kThdI, kHarmonicsI, v.GetCurrentHarmonics());
        return;
    }
    for (int k = 0; k < 3; ++k) {
        v.GetVoltageHarmonics().SetThdCode(k, BYTE(p[kThdU + k]));
        v.GetCurrentHarmonics().SetThdCode(k, BYTE(p[kThdI + k]));
    }
}

// Calls `take(field, bytes)` for each field a changed-fields record holds,
// in the order they follow each other (of their mask and bit); false, having
// called nothing, when the record is too short for its masks or claims more
// fields than it holds (a damaged record, which must change nothing). Bits
// that no field has take no bytes.
template <class Take>
bool ForEachCarriedField(const CArchivRecord& record, Take take)
{
    const qsizetype size = record.data.size();
    // Fewer bytes than the three masks is a damaged record.
    if (size < CVKArchivData::kMaskBytes)
        return false;
    const char* p = record.data.constData();
    // The three masks are the record's last 12 bytes; the field bytes start at its beginning.
    const std::uint32_t masks[3] = {archive::ReadU32(p + size - 12), archive::ReadU32(p + size - 8),
                                    archive::ReadU32(p + size - 4)};
    const auto& byBit = FieldsByBit();
    qsizetype claimed = 0;
    // The first pass only totals the claimed sizes, so a record that claims more bytes than it
    // holds is refused before `take` runs. Extra bytes beyond the claimed ones are ignored.
    for (int m = 0; m < 3; ++m)
        for (std::uint32_t bits = masks[m]; bits != 0; bits &= bits - 1)
            if (const Field* f = byBit[std::size_t(m)][std::size_t(std::countr_zero(bits))])
                claimed += f->size;
    if (claimed > size - CVKArchivData::kMaskBytes)
        return false;
    qsizetype at = 0;
    for (int m = 0; m < 3; ++m) {
        for (std::uint32_t bits = masks[m]; bits != 0; bits &= bits - 1) {
            if (const Field* f = byBit[std::size_t(m)][std::size_t(std::countr_zero(bits))]) {
                take(*f, p + at);
                at += f->size;
            }
        }
    }
    return true;
}

// The fields a changed-fields record holds over `image`; false, with the
// image as it was, for a damaged record.
bool ApplyChanged(const CArchivRecord& record, char* image)
{
    return ForEachCarriedField(
        record, [image](const Field& f, const char* bytes) { std::memcpy(image + f.offset, bytes, std::size_t(f.size)); });
}

// The field of the full record at `offset` from its bytes at `p`, as
// FromImage reads it.
void SetField(CVKAktData& v, int offset, const char* p)
{
    const auto setHarmonics = [p](CVKHarmonicBlock& block, int order) {
        for (int k = 0; k < 3; ++k)
            block.SetHarmonicCode(k, order, BYTE(p[k]));
    };
    // The branches test offsets from the highest down, so each ">=" picks the field range and the
    // difference gives the index: offset 45 is at least kQ (41), so SetQ((45 - 41) / 4 = 1).
    // Harmonic offset 75 gives order (75 - 69) / 3 = 2.
    if (offset >= kHarmonicsI)
        setHarmonics(v.GetCurrentHarmonics(), (offset - kHarmonicsI) / 3);
    else if (offset >= kThdI)
        v.GetCurrentHarmonics().SetThdCode(offset - kThdI, BYTE(p[0]));
    else if (offset >= kHarmonicsU)
        setHarmonics(v.GetVoltageHarmonics(), (offset - kHarmonicsU) / 3);
    else if (offset >= kThdU)
        v.GetVoltageHarmonics().SetThdCode(offset - kThdU, BYTE(p[0]));
    else if (offset == kFlags)
        v.SetPowerLayout(BYTE(p[0]));
    else if (offset >= kS)
        v.SetS((offset - kS) / 4, std::int32_t(vkarchive::Get32(p)));
    else if (offset >= kQ)
        v.SetQ((offset - kQ) / 4, std::int32_t(vkarchive::Get32(p)));
    else if (offset >= kP)
        v.SetP((offset - kP) / 4, std::int32_t(vkarchive::Get32(p)));
    else if (offset >= kULine)
        v.SetULine((offset - kULine) / 2, Get16(p));
    else if (offset >= kCos)
        v.SetCos(offset - kCos, std::int8_t(p[0]));
    else if (offset == kTemperature)
        v.SetTemperatureCode(BYTE(p[0]));
    else if (offset == kFrequency)
        v.SetFrequencyCode(BYTE(p[0]));
    else if (offset >= kPF)
        v.SetPF(offset - kPF, std::int8_t(p[0]));
    else if (offset >= kI)
        v.SetI((offset - kI) / 2, std::int16_t(Get16(p)));
    else if (offset >= kU)
        v.SetU((offset - kU) / 2, Get16(p));
    else
        v.SetFaultState(std::int8_t(p[0]));
}

} // namespace

CVKArchivData::CVKArchivData() : CVKFamilyStore(2, QStringLiteral(".vk")) {}

CVKArchivData::~CVKArchivData()
{
    // The first lambda compares the index's last entry time with a held reading's time. The second
    // appends the reading's counters at its time, returning whether AppendEntry succeeded.
    WriteHeldMeterAtEnd<CBexorIndex>(
        m_heldMeter,
        [](const CBexorIndex& index, const HeldMeterReading& held) {
            return index.GetLastTime() == held.data.GetTime();
        },
        [](CBexorIndex& index, CArchivStream& stream, const HeldMeterReading& held) {
            return bool(index.AppendEntry(stream, held.at, held.data.GetCounters()));
        });
    // Reports the readings still held after the write attempt.
    ReportMeterReadingsLost(m_heldMeter.size());
}

// ---- Payloads --------------------------------------------------------------

QByteArray CVKArchivData::BuildFullRecord(const CVKAktData& values)
{
    return ToImage(values);
}

QByteArray CVKArchivData::BuildChangedRecord(const CVKAktData& values, const CVKAktData& last)
{
    // Both values are turned into full images so fields are compared byte by byte at their
    // offsets; a harmonic order counts as changed when any of its three phase codes differs.
    const QByteArray now = ToImage(values);
    const QByteArray before = ToImage(last);
    QByteArray out;
    std::uint32_t masks[3] = {0, 0, 0};
    for (const Field& f : Fields()) {
        if (std::memcmp(now.constData() + f.offset, before.constData() + f.offset, std::size_t(f.size)) == 0)
            continue;
        out.append(now.constData() + f.offset, f.size);
        masks[f.mask] |= 1u << f.bit;
    }
    // The masks always follow the field bytes, even when nothing changed; the record is then 12
    // zero bytes.
    for (const std::uint32_t m : masks)
        archive::AppendU32(out, m);
    return out;
}

int CVKArchivData::DecodeFullRecord(CVKAktData& values, const CArchivRecord& record)
{
    // Only a record of exactly 216 bytes is accepted; otherwise the values are left as they were.
    if (record.data.size() != kFullRecordSize)
        return 0;
    FromImage(record.data.constData(), values);
    return 1;
}

int CVKArchivData::DecodeDeltaRecord(CVKAktData& values, const CArchivRecord& record)
{
    // Every measurement of a walk comes here, and most change a few fields:
    // only those are set, the others keep what the values hold.
    return ForEachCarriedField(record, [&values](const Field& f, const char* bytes) {
               SetField(values, f.offset, bytes);
           })
               ? 1
               : 0;
}

CVKArchivData::CMeasurementImage::CMeasurementImage(const CVKAktData& start)
{
    // Starting from the walk's start values lets a changed-fields record met before any full
    // record apply over them.
    WriteImage(start, m_image);
}

int CVKArchivData::CMeasurementImage::TakeFull(const CArchivRecord& record)
{
    if (record.data.size() != kFullRecordSize)
        return 0;
    // Only a full-size record replaces the image; any other size leaves it unchanged.
    std::memcpy(m_image, record.data.constData(), sizeof m_image);
    return 1;
}

int CVKArchivData::CMeasurementImage::TakeChanged(const CArchivRecord& record)
{
    // A damaged record is refused before any of its fields is written, so
    // the image is written in place.
    return ApplyChanged(record, m_image) ? 1 : 0;
}

void CVKArchivData::CMeasurementImage::ReadValues(CVKAktData& values) const
{
    // The harmonic orders are not read, so they keep what `values` held; the THD codes are read.
    FromImage(m_image, values, false);
}

QByteArray CVKArchivData::ConfigPayload(const CVKConfig& config)
{
    // Zero-filled to the image size before ToRaw writes the settings into it.
    QByteArray out(CVKConfig::kImageSize, '\0');
    config.ToRaw(reinterpret_cast<BYTE*>(out.data()));
    return out;
}

int CVKArchivData::DecodeConfigRecord(const CArchivRecord& record, CVKConfig& config)
{
    // Records shorter than the image are refused and `config` keeps its contents.
    if (record.data.size() < CVKConfig::kImageSize)
        return 0;
    config.FromRaw(reinterpret_cast<const BYTE*>(record.data.constData()));
    return 1;
}

int CVKArchivData::DecodeStatus(const CArchivRecord& record, CVKStatus& status)
{
    if (record.data.size() < CVKStatus::kImageSize)
        return 0;
    status.FromRaw(reinterpret_cast<const BYTE*>(record.data.constData()));
    return 1;
}

// ---- Writers ---------------------------------------------------------------

void CVKArchivData::TakeConfigLocked(const CVKConfig& config)
{
    // The ratios are passed on for every settings record, changed or not.
    scales.TakeVoltageRatio(float(config.GetVtRatio()));
    scales.TakeCurrentRatio(float(config.GetCtRatio()));
    double slope = 0, offset = 0;
    config.GetTemperatureLine(slope, offset);
    // The line is compared after conversion to float, so a double change that rounds to the same
    // floats raises no flag.
    if (float(slope) != m_temperatureSlope || float(offset) != m_temperatureOffset) {
        m_temperatureSlope = float(slope);
        m_temperatureOffset = float(offset);
        m_settingsChanged = 1;
    }
    // Connection mode 2 stands for the Aron connection; any other connection clears it.
    m_connectionMode2 = config.GetConnection() == CVKConfig::Aron ? 1 : 0;
}

void CVKArchivData::AddConfigRecord(const CVKConfig& config)
{
    // The payload and time are made before the lock, so listLock is held only for queueing and the
    // settings update. settingsLock is taken inside listLock here and in AddIdenRecord; keep that
    // order.
    QByteArray payload = ConfigPayload(config);
    const CTime now = Now();
    std::lock_guard list(listLock);
    QueueLocked(now, kRecordSettings, std::move(payload));
    {
        std::lock_guard settings(settingsLock);
        TakeConfigLocked(config);
    }
    // Cleared under listLock, after the settings record is queued.
    needConfigRecord = 0;
}

void CVKArchivData::AddIdenRecord(const CIden& iden)
{
    QByteArray payload(CIden::kImageSize, '\0');
    iden.ToRaw(reinterpret_cast<BYTE*>(payload.data()));
    const CTime now = Now();
    std::lock_guard list(listLock);
    {
        std::lock_guard settings(settingsLock);
        // The live window's screens and model name follow the model the
        // measurement met, as an archive window's follow the one its walk
        // reads.
        modelIndex = iden.GetVKModelIndex();
        // Variant bit 2 is stored without raising the settings flag; only a change of bit 0 raises
        // it.
        m_variantBit2 = iden.HasVariantBit2() ? 1 : 0;
        const int bit0 = iden.HasVariantBit0() ? 1 : 0;
        if (bit0 != m_variantBit0) {
            m_variantBit0 = bit0;
            m_settingsChanged = 1;
        }
    }
    QueueLocked(now, kRecordIden, std::move(payload));
}

// ---- Getters ---------------------------------------------------------------

void CVKArchivData::GetTemperatureScale(float& slope, float& offset) const
{
    // Both values are read under one lock, so the pair always belongs to the same settings record.
    std::lock_guard lock(settingsLock);
    slope = m_temperatureSlope;
    offset = m_temperatureOffset;
}

archive::CSeriesScales CVKArchivData::SeriesStartScales() const
{
    archive::CSeriesScales s;
    // Taken under settingsLock, since TakeConfigLocked writes the ratios under it too.
    std::lock_guard lock(settingsLock);
    s.vk.voltageRatio = scales.voltageRatio;
    s.vk.currentRatio = scales.currentRatio;
    s.vk.connectionMode2 = m_connectionMode2 != 0;
    s.vk.temperatureSlope = m_temperatureSlope;
    s.vk.temperatureOffset = m_temperatureOffset;
    return s;
}

int CVKArchivData::TakeSettingsChanged()
{
    std::lock_guard lock(settingsLock);
    // Reading and clearing happen under one lock, so a flag raised between them is not lost.
    const int changed = m_settingsChanged;
    m_settingsChanged = 0;
    return changed;
}

void CVKArchivData::TakeFormattingFrom(const CVKArchivData& source)
{
    // Copying from itself changes nothing, so it returns at once.
    if (&source == this)
        return;
    TakeFamilyFormattingFrom(source);
    float slope = 0, offset = 0;
    int bit0 = 0, mode2 = 0, bit2 = 0;
    {
        // The source's values are copied into locals under its own lock, which is released before
        // this object's lock is taken, so the two locks are never held together. The change flag
        // is not copied.
        std::lock_guard lock(source.settingsLock);
        slope = source.m_temperatureSlope;
        offset = source.m_temperatureOffset;
        bit0 = source.m_variantBit0;
        mode2 = source.m_connectionMode2;
        bit2 = source.m_variantBit2;
    }
    std::lock_guard lock(settingsLock);
    m_temperatureSlope = slope;
    m_temperatureOffset = offset;
    m_variantBit0 = bit0;
    m_connectionMode2 = mode2;
    m_variantBit2 = bit2;
}

int CVKArchivData::HasVariantBit0() const
{
    return ReadSettings(m_variantBit0);
}

int CVKArchivData::IsConnectionMode2() const
{
    return ReadSettings(m_connectionMode2);
}

int CVKArchivData::HasVariantBit2() const
{
    return ReadSettings(m_variantBit2);
}

signed char CVKArchivData::GetLatestStateByte() const
{
    // The fault state of the newest values.
    return Newest().With([](const CVKAktData& v, int) { return v.GetFaultState(); });
}

// ---- Walk hooks and queries -----------------------------------------------

void CVKArchivData::TakeWalkRecord(const CArchivRecord& record)
{
    // Settings records met during a walk set the ratios and the temperature line; records that do
    // not decode are skipped.
    if (record.type == kRecordSettings) {
        CVKConfig config;
        if (!DecodeConfigRecord(record, config))
            return;
        std::lock_guard settings(settingsLock);
        TakeConfigLocked(config);
    } else if (record.type == kRecordIden) {
        CIden iden;
        if (!DecodeIdenRecord(record, iden))
            return;
        std::lock_guard settings(settingsLock);
        // Unlike AddIdenRecord, a walk sets variant bit 0 without raising the settings flag and
        // leaves bit 2 unchanged.
        m_variantBit0 = iden.HasVariantBit0() ? 1 : 0;
        modelIndex = iden.GetVKModelIndex();
    }
}

int CVKArchivData::GetStatusRecord(CVKStatus& status) const
{
    // Only a status record before the window's first measurement counts; the scan stops at the
    // first full or changed-fields record. A status record that is too short gives 0.
    for (const CArchivRecord& r : window.records) {
        if (r.type == kRecordFull || r.type == kRecordChanged)
            return 0;
        if (r.type == kRecordStatus)
            return DecodeStatus(r, status);
    }
    return 0;
}
