/*
 * Turns raw instrument records, downloaded as fixed-stride blocks, into archive records.
 * CVKRecordLayout says which columns the status enables. DecodeRawRecord reads the enabled fields
 * big-endian in column order into a CVKAktData, remapping phases for connection 2. Import walks a
 * block with a time cursor advanced by the period, optionally writes header and start events,
 * filters by a time range, and writes one full record followed by change records against m_base.
 * The four public import entry points only choose events and range. ImportTempFile merges another
 * download through a codec that can rebuild a full record at any position.
 */
#include "archive/store/VKArchivImport.h"

using platform::CTime;

namespace {

// The seconds are added in 64 bits; a negative count moves the time back.
CTime Plus(CTime t, std::int64_t seconds)
{
    return CTime(CTime::time_type(std::int64_t(t.GetTime()) + seconds));
}

// The record's bytes in order, big-endian; reads past the end give nothing.
class RawReader {
public:
    RawReader(const BYTE* p, int size) : m_p(p), m_left(size) {}
    // Reads n bytes, most significant first, e.g. 0x01 0x02 gives 258. n must be at most 4 to fit
    // out.
    bool Take(int n, std::uint32_t& out)
    {
        // A failed read consumes nothing and leaves out untouched, so a later, shorter read can
        // still succeed on the remaining bytes.
        if (n > m_left)
            return false;
        out = 0;
        for (int i = 0; i < n; ++i)
            out = (out << 8) | m_p[i];
        m_p += n;
        m_left -= n;
        return true;
    }

private:
    const BYTE* m_p;
    int m_left;
};

// Layout columns.
constexpr int kVoltages = 0;
// The column indices come in per-phase groups of three. Each index is looked up in the layout with
// Has.
constexpr int kCurrents = 3;
constexpr int kByteSelector = 6;
constexpr int kPhaseBytes = 7;
constexpr int kFrequencyColumn = 10;
constexpr int kTemperatureColumn = 11;
constexpr int kTwoHalves = 12;
constexpr int kTotalsOnly = 13;
constexpr int kPowerKinds = 14;
constexpr int kPowerPhases = 17;
constexpr int kVoltageThd = 20;
constexpr int kCurrentThd = 95;
constexpr int kOrders = CVKStatus::kHarmonicOrders;


} // namespace

// The status fills the column flags. The config's connection number decides the two phase-mapping
// flags.
CVKRecordLayout CVKRecordLayout::From(const CVKStatus& status, const CVKConfig& config)
{
    CVKRecordLayout layout;
    status.BuildRecordLayout(layout.columns.data());
    layout.connection2 = config.GetConnection() == 2;
    layout.connection1 = config.GetConnection() == 1;
    return layout;
}

void CVKDownloadArchivData::DecodeRawRecord(const BYTE* record, int size, const CVKRecordLayout& layout,
                                            CVKAktData& v)
{
    // Cleared first, so fields absent from the layout or beyond the record's end keep their
    // cleared values.
    v.Clear();
    RawReader r(record, size);
    std::uint32_t x = 0;
    const bool c2 = layout.connection2;
    // With connection 2 the second and third phase are stored the other way round.
    static constexpr int kSwapped[3] = {0, 2, 1};
    const auto phaseAt = [c2](int position) { return c2 ? kSwapped[position] : position; };

    for (int k = 0; k < 3; ++k) {
        // A column that is off, or a record already used up, is skipped without storing anything.
        if (!layout.Has(kVoltages + k) || !r.Take(2, x))
            continue;
        // Under connection 2, positions 0, 1, 2 go to line voltages 0, 2, 1. Connection 1 stores
        // line voltages in order; otherwise the values are phase voltages.
        if (c2)
            v.SetULine(k == 0 ? 0 : (k == 1 ? 2 : 1), WORD(x));
        else if (layout.connection1)
            v.SetULine(k, WORD(x));
        else
            v.SetU(k, WORD(x));
    }
    for (int k = 0; k < 3; ++k) {
        // Currents are signed 16-bit; phaseAt applies the same swap under connection 2.
        if (layout.Has(kCurrents + k) && r.Take(2, x))
            v.SetI(phaseAt(k), std::int16_t(x));
    }
    if (!c2) {
        for (int k = 0; k < 3; ++k) {
            if (!layout.Has(kPhaseBytes + k) || !r.Take(1, x))
                continue;
            // The selector column decides whether each phase byte is a cos phi or a power factor.
            if (layout.Has(kByteSelector))
                v.SetCos(k, std::int8_t(x));
            else
                v.SetPF(k, std::int8_t(x));
        }
    }
    if (layout.Has(kFrequencyColumn) && r.Take(1, x))
        v.SetFrequencyCode(BYTE(x));
    if (layout.Has(kTemperatureColumn) && r.Take(1, x))
        v.SetTemperatureCode(BYTE(x));

    // Each power is 4 bytes. With two halves a second 4-byte value is added, and the unsigned sum
    // wraps before being reinterpreted as signed. Example: 100 + 0xFFFFFFFF gives 99.
    const auto power = [&](std::int32_t& out) {
        std::uint32_t a = 0;
        if (!r.Take(4, a))
            return false;
        if (layout.Has(kTwoHalves)) {
            std::uint32_t b = 0;
            if (!r.Take(4, b))
                return false;
            a += b;
        }
        out = std::int32_t(a);
        return true;
    };
    const auto store = [&v](int kind, int phase, std::int32_t value) {
        if (kind == 0)
            v.SetP(phase, value);
        else if (kind == 1)
            v.SetQ(phase, value);
        else
            v.SetS(phase, value);
    };
    std::int32_t value = 0;
    // In the totals layout only slot 0 of each kind is filled, and the layout flag marks that slot
    // as three-phase.
    if (layout.Has(kTotalsOnly)) {
        for (int kind = 0; kind < 3; ++kind) {
            if (layout.Has(kPowerKinds + kind) && power(value))
                store(kind, 0, value);
        }
        v.SetPowerLayout(CVKAktData::kTotalsLayout);
    } else {
        v.SetPowerLayout(0);
        for (int position = 0; position < 3; ++position) {
            if (!layout.Has(kPowerPhases + position))
                continue;
            const int phase = phaseAt(position);
            for (int kind = 0; kind < 3; ++kind) {
                // Connection 2 measures no second phase: its values are read past.
                if (layout.Has(kPowerKinds + kind) && power(value) && !(c2 && phase == 1))
                    store(kind, phase, value);
            }
        }
    }

    // Distortion bytes and harmonics; connection 2 keeps the first and third phase.
    const auto harmonics = [&](CVKHarmonicBlock& block, int thdColumn, bool currentOrder) {
        for (int position = 0; position < 3; ++position) {
            if (!layout.Has(thdColumn + position) || !r.Take(1, x))
                continue;
            // Under connection 2, current positions map 0, 1, 2 to 0, 2, 1. Voltage position 0
            // stays 0 and positions 1 and 2 both map to 2, but position 2's byte is read and not
            // stored.
            const int phase = c2 ? (currentOrder ? kSwapped[position] : (position == 0 ? 0 : 2)) : position;
            if (!c2 || currentOrder || position < 2)
                block.SetThdCode(phase, BYTE(x));
        }
        for (int position = 0; position < 3; ++position) {
            const int phase = c2 ? (position == 0 ? 0 : 2) : position;
            for (int j = 0; j < kOrders; ++j) {
                // Every enabled byte is taken, but under connection 2 position 2 is discarded and
                // position 1 is stored as phase 2.
                if (layout.Has(thdColumn + 3 + position * kOrders + j) && r.Take(1, x) && !(c2 && position == 2))
                    block.SetHarmonicCode(phase, j, BYTE(x));
            }
        }
    };
    // Voltage harmonics come before current ones, matching the byte order.
    harmonics(v.GetVoltageHarmonics(), kVoltageThd, false);
    harmonics(v.GetCurrentHarmonics(), kCurrentThd, true);
}

int CVKDownloadArchivData::Import(CTime& cursor, const CImportRawBlock& block, const CVKRecordLayout& layout,
                                  int period, const CVKStatus& status, const CVKConfig& config, const CIden& iden,
                                  bool withEvents, const Range* range)
{
    // Without an attached writer nothing is written, and both the cursor and m_base stay as they
    // were.
    if (!Writer().IsAttached())
        return 0;
    // The three images are built once per call and reused for every StartRecord.
    const QByteArray statusImage = archive::RawImage(CVKStatus::kImageSize, [&](BYTE* p) { status.ToRaw(p); });
    const QByteArray configImage = ConfigPayload(config);
    const QByteArray idenImage = archive::RawImage(CIden::kImageSize, [&](BYTE* p) { iden.ToRaw(p); });
    if (withEvents) {
        // A ranged import stamps the header at the range start rather than the cursor.
        AddHeaderRecords(range ? range->from : cursor, statusImage, configImage, idenImage);
        // Each period file of a download opens its own off-line section:
        // one after the first begins with its period, not with the download.
        AddStartEvents(range && cursor < range->from ? range->from : cursor);
    }
    int result = 1;
    CVKAktData values;
    // The cursor advances by the period for every record, skipped ones included, so on return it
    // points past the block. Example: period 60 and 3 records from t give t, t+60, t+120 and leave
    // the cursor at t+180.
    for (int i = 0; i < block.count; ++i, cursor = Plus(cursor, period)) {
        const CTime t = cursor;
        if (range && t < range->from)
            continue;
        // Records after the range end are not decoded. The result 0 reports that the end was
        // reached, but the loop keeps advancing the cursor.
        if (range && range->to < t) {
            result = 0;
            continue;
        }
        DecodeRawRecord(block.Record(i), block.stride, layout, values);
        // A failed start returns 0 immediately, leaving the cursor at this record's time.
        if (!StartRecord(t, statusImage, configImage, idenImage))
            return 0;
        // An empty record becomes an outage text and m_base is kept, so the next change record is
        // taken against the last good values.
        if (!values.HasAnyValue()) {
            AddText(t, kRecordError, archive::InstrumentOutageText());
            continue;
        }
        // Once the writer asks for a full record, one is written and the flag cleared. Later
        // records store only differences from m_base.
        if (Writer().NeedFullRecord()) {
            Writer().Add({t.GetTime(), kRecordFull, BuildFullRecord(values)});
            Writer().SetNeedFullRecord(false);
        } else {
            Writer().Add({t.GetTime(), kRecordChanged, BuildChangedRecord(values, m_base)});
        }
        m_base = values;
    }
    return result;
}

int CVKDownloadArchivData::ImportDownloadedBlockWithEvents(CTime& cursor, const CImportRawBlock& block,
                                                           const CVKRecordLayout& layout, int period,
                                                           const CVKStatus& status, const CVKConfig& config,
                                                           const CIden& iden)
{
    return Import(cursor, block, layout, period, status, config, iden, true, nullptr);
}

int CVKDownloadArchivData::ImportDownloadedBlock(CTime& cursor, const CImportRawBlock& block,
                                                 const CVKRecordLayout& layout, int period, const CVKStatus& status,
                                                 const CVKConfig& config, const CIden& iden)
{
    return Import(cursor, block, layout, period, status, config, iden, false, nullptr);
}

int CVKDownloadArchivData::ImportDownloadedRangeWithEvents(CTime& cursor, const CImportRawBlock& block,
                                                           const CVKRecordLayout& layout, int period,
                                                           const CVKStatus& status, const CVKConfig& config,
                                                           const CIden& iden, CTime from, CTime to)
{
    // The range lives on this frame and is passed by pointer only for the duration of Import.
    const Range range{from, to};
    return Import(cursor, block, layout, period, status, config, iden, true, &range);
}

int CVKDownloadArchivData::ImportDownloadedRange(CTime& cursor, const CImportRawBlock& block,
                                                 const CVKRecordLayout& layout, int period, const CVKStatus& status,
                                                 const CVKConfig& config, const CIden& iden, CTime from, CTime to)
{
    const Range range{from, to};
    return Import(cursor, block, layout, period, status, config, iden, false, &range);
}

namespace {

class VKMergeCodec final : public archive::IMergeCodec {
public:
    // Outage records count as data, so merging keeps them in sequence.
    bool IsDataRecord(const CArchivRecord& r) const override
    {
        return r.type == kRecordFull || r.type == kRecordChanged || r.type == kRecordError;
    }
    // Returns -1 when the record does not decode as a status.
    int StatusPeriod(const CArchivRecord& record) const override
    {
        CVKStatus status;
        return CVKArchivData::DecodeStatus(record, status) ? status.GetRecordPeriodSeconds() : -1;
    }
    // Replays the block from its start up to position. A full record resets the values, and a
    // change applies only while a base is intact; a failed decode breaks the chain until the next
    // full record. Outage records leave the chain untouched. The rebuilt full record takes the
    // time of the record at position.
    std::optional<CArchivRecord> FullRecordAt(const CArchivRecordList& block, std::size_t position) const override
    {
        CVKAktData values;
        bool have = false;
        for (std::size_t i = 0; i <= position && i < block.size(); ++i) {
            if (block[i].type == kRecordFull)
                have = CVKArchivData::DecodeFullRecord(values, block[i]) != 0;
            else if (block[i].type == kRecordChanged)
                have = have && CVKArchivData::DecodeDeltaRecord(values, block[i]) != 0;
        }
        if (!have)
            return std::nullopt;
        return CArchivRecord{block[position].time, kRecordFull, CVKArchivData::BuildFullRecord(values)};
    }
};

} // namespace

// Merges the other download's records, with the codec supplying data classification, periods and
// rebuilt full records.
int CVKDownloadArchivData::ImportTempFile(CVKDownloadArchivData& source)
{
    const VKMergeCodec codec;
    return MergeDownload(source, codec, TempSuffix());
}
