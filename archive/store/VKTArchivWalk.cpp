// Reading side of the VKT archive: the loaded window, its record walk, value
// rows, axis names and graph scales.
#include "archive/store/VKTArchivData.h"

#include "archive/store/VKArchivFormats.h"
#include "archive/store/VKTFormats.h"
#include "model/QuantityNames.h"
#include "model/ValueChecks.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>

using platform::CTime;

namespace {

constexpr int kAverage = CAktData::Average;
// Shown when the connection or the record has no such quantity.
const QString kNotConnected = QStringLiteral("-N-");
// Shown when no record values exist, or when a value exists but is flagged or out of range.
const QString kNoValueText = QStringLiteral("--");
// Shown when the record's zero flag for the channel is set.
const QString kZeroText = QStringLiteral("0.0");

// Settings, iden and status records update walk and row state instead of forming rows.
bool IsFixed(const CArchivRecord& r)
{
    return r.type == kRecordSettings || r.type == kRecordIden || r.type == kRecordStatus;
}

const BYTE* Bytes(const CArchivRecord& r)
{
    return reinterpret_cast<const BYTE*>(r.data.constData());
}

// A fixed record whose payload is shorter than its image is not decoded; a
// longer one is decoded from its first bytes.
template <class T>
std::optional<T> DecodeFixed(const CArchivRecord& r, std::uint8_t type, int imageSize)
{
    if (r.type != type || r.data.size() < imageSize)
        return std::nullopt;
    T value;
    value.FromRaw(Bytes(r));
    return value;
}

QString Name(int q)
{
    // q indexes the name table directly, so it must lie within that table.
    return VKTQuantityNames[std::size_t(q)].toString();
}

// Both ends are included: Names(0, 2) gives three names.
QStringList Names(int from, int to)
{
    QStringList names;
    for (int q = from; q <= to; ++q)
        names << Name(q);
    return names;
}

} // namespace

// ---- loaded window ---------------------------------------------------------------

int CVKTArchivData::LoadWindow(int firstSlot, int blockCount, CTime start, int span)
{
    // The current position is dropped before loading, so a failed load leaves no stale record.
    m_currentPos.reset();
    m_windowFirstBlockStart = 0;
    std::vector<std::uint32_t> table;
    if (ReadHeader()) {
        // The slot table is copied under ringLock, so the lock is not held while blocks load.
        std::lock_guard ring(ringLock);
        if (header)
            table = header->slotTable;
    }
    const int n = int(table.size());
    const bool known = firstSlot >= 0 && firstSlot < n;
    std::vector<int> blockSlots;
    if (known) {
        m_windowFirstBlockStart = table[std::size_t(firstSlot)];
        // Slots wrap modulo the table size. With 8 slots, firstSlot 6 and blockCount 4, slots 6,
        // 7, 0 and 1 are tried, and each is kept only if its table entry is nonzero; capping at n
        // visits no slot twice.
        for (int b = 0; b < std::min(blockCount, n); ++b) {
            const int slot = (firstSlot + b) % n;
            if (table[std::size_t(slot)] != 0)
                blockSlots.push_back(slot);
        }
    }
    const int ok = m_window.Load(*this, std::move(blockSlots), start, span);
    // An unknown first slot still loads an empty slot list, but reports 0 whatever the load
    // returned.
    return known ? ok : 0;
}

int CVKTArchivData::GetWindowRowCount() const
{
    int rows = 0;
    // The window's row count is the sum over its blocks.
    for (int n : m_window.rowCounts)
        rows += n;
    return rows;
}

// ---- record walk -------------------------------------------------------------------

void CVKTArchivData::TakeFixedRecord(const CArchivRecord& record)
{
    // DecodeFixed checks the type, so a record matches at most one branch: settings update the
    // ratios, iden the model index, status the walk status.
    if (const auto config = DecodeFixed<CVKTConfig>(record, kRecordSettings, CVKTConfig::kImageSize))
        ApplyRatios(RatiosOf(*config));
    else if (const auto iden = DecodeFixed<CIden>(record, kRecordIden, CIden::kImageSize))
        m_modelIndex = iden->GetVKTModelIndex();
    else if (const auto status = DecodeFixed<CVKTStatus>(record, kRecordStatus, CVKTStatus::kImageSize))
        m_walkStatus = *status;
}

// values is both input and output. On success it holds the decoded record; on failure it is reset
// to empty, so a later change record cannot build on stale values. baseValid says whether the
// incoming values came from a successful decode.
bool CVKTArchivData::DecodeMeasurement(const CArchivRecord& record, const std::optional<CVKTStatus>& status,
                                       CAktData& values, bool baseValid, bool withHarmonics)
{
    const BYTE* data = Bytes(record);
    const int size = int(record.data.size());
    const auto unpack = [&](CAktData& target, bool full) {
        return (withHarmonics ? target.Unpack(data, size, full) : target.UnpackNoHarmonics(data, size, full)) > 0;
    };
    CAktData decoded;
    bool ok = false;
    switch (record.type) {
    case kRecordFull:
        // The program's own layout, whatever description came before.
        ok = unpack(decoded, true);
        break;
    case kRecordChanged:
        // Changes apply only to a record of the program's layout decoded before.
        decoded = values;
        ok = baseValid && !values.IsDescribed() && unpack(decoded, false);
        break;
    case kRecordVKT:
        // The instrument's layout needs the description of a status record.
        if (status) {
            decoded.SetArchiveLayout(*status);
            ok = unpack(decoded, true);
        }
        break;
    default:
        break;
    }
    values = ok ? std::move(decoded) : CAktData();
    return ok;
}

void CVKTArchivData::LeaveWalk()
{
    // Status and model index are kept; only FirstRecord resets them.
    m_walkValues = CAktData();
    m_lastValid = false;
    m_currentPos.reset();
    m_currentTime = CTime();
}

int CVKTArchivData::FirstRecord()
{
    m_walkValues = CAktData();
    m_lastValid = false;
    m_walkStatus.reset();
    m_modelIndex = CIden::kUnknownModelIndex;
    m_currentPos.reset();
    // A window without a measurement leaves no time of an earlier walk.
    m_currentTime = CTime();
    m_window.currentIndex = 0;
    int dataIndex = -1;
    for (std::size_t pos = 0; pos < m_window.records.size(); ++pos) {
        const CArchivRecord& r = m_window.records[pos];
        if (IsFixed(r)) {
            TakeFixedRecord(r);
            continue;
        }
        if (!r.IsData())
            continue;
        // dataIndex counts change records too, so currentIndex is the position among all data
        // records of the window.
        ++dataIndex;
        // Changes need the full record they follow.
        if (r.type == kRecordChanged)
            continue;
        m_lastValid = DecodeMeasurement(r, m_walkStatus, m_walkValues, m_lastValid, true);
        m_window.currentIndex = dataIndex;
        m_currentPos = pos;
        m_currentTime = CTime(r.time);
        return 1;
    }
    return 0;
}

int CVKTArchivData::NextRecord()
{
    // Without a current record the walk starts at the first record and the data index at 0.
    for (std::size_t pos = m_currentPos ? *m_currentPos + 1 : 0; pos < m_window.records.size(); ++pos) {
        const CArchivRecord& r = m_window.records[pos];
        if (IsFixed(r)) {
            TakeFixedRecord(r);
            continue;
        }
        if (!r.IsData())
            continue;
        // Unlike FirstRecord, change records are decoded here onto the previous values.
        m_lastValid = DecodeMeasurement(r, m_walkStatus, m_walkValues, m_lastValid, true);
        m_window.currentIndex = m_currentPos ? m_window.currentIndex + 1 : 0;
        m_currentPos = pos;
        m_currentTime = CTime(r.time);
        return 1;
    }
    return 0;
}

int CVKTArchivData::GetConfigAt(CVKTConfig& out) const
{
    if (m_currentPos) {
        // Visits the current position down to 0 without wrapping the unsigned index; from position
        // 5 it checks 5, 4 and on to 0.
        for (std::size_t pos = *m_currentPos + 1; pos-- > 0;) {
            if (const auto c = DecodeFixed<CVKTConfig>(m_window.records[pos], kRecordSettings, CVKTConfig::kImageSize)) {
                out = *c;
                return 1;
            }
        }
    }
    // With no settings record at or before the current one, the first settings record of the
    // window is used, even one after the current record.
    for (const CArchivRecord& r : m_window.records) {
        if (const auto c = DecodeFixed<CVKTConfig>(r, kRecordSettings, CVKTConfig::kImageSize)) {
            out = *c;
            return 1;
        }
    }
    return 0;
}

int CVKTArchivData::GetIdenAt(CIden& out) const
{
    // Unlike GetConfigAt there is no fallback: without a current record, or with no iden at or
    // before it, the result is 0.
    if (!m_currentPos)
        return 0;
    for (std::size_t pos = *m_currentPos + 1; pos-- > 0;) {
        if (const auto iden = DecodeFixed<CIden>(m_window.records[pos], kRecordIden, CIden::kImageSize)) {
            out = *iden;
            return 1;
        }
    }
    return 0;
}

int CVKTArchivData::GetStatusRecord(CVKTStatus& out) const
{
    for (const CArchivRecord& r : m_window.records) {
        // Only a status record before the first full or change record counts; instrument-layout
        // records do not end the search.
        if (r.type == kRecordFull || r.type == kRecordChanged)
            return 0;
        if (const auto status = DecodeFixed<CVKTStatus>(r, kRecordStatus, CVKTStatus::kImageSize)) {
            out = *status;
            return 1;
        }
    }
    return 0;
}

CVKTArchivData::WindowTexts CVKTArchivData::GetWindowTexts() const
{
    WindowTexts texts;
    {
        std::lock_guard ring(ringLock);
        if (header)
            texts.fileName = header->name;
    }
    // An unknown first slot leaves this start at 0, and it is formatted all the same.
    texts.windowStart = CTime(m_windowFirstBlockStart).Format(QStringLiteral("%d.%m %H:%M"));
    texts.recordingStart = startTime.Format(QStringLiteral("%d.%m %H:%M"));
    // A window without a measurement has no current record: its time is
    // left empty rather than read as the first second of 1970.
    if (m_currentTime.GetTime())
        texts.currentTime = m_currentTime.Format(QStringLiteral("%d.%m %H:%M:%S"));
    return texts;
}

// ---- rows -------------------------------------------------------------------------

std::vector<QStringList> CVKTArchivData::GetRecordRows(int index, const Selection& selection, int& count,
                                                       int& first, std::vector<int>* offsets)
{
    count = 0;
    first = -1;
    if (offsets)
        offsets->clear();
    std::size_t blockIndex = 0;
    int rowsBefore = 0;
    // A negative index is read as row 0; a row outside every block gives an empty result with
    // count 0 and first -1.
    if (!m_window.FindRowBlock(std::max(index, 0), blockIndex, rowsBefore))
        return {};
    const Ratios held = HeldRatios();
    archive::TArchivRowCursor<RowState, Ratios>::Rules rules;
    // Every block is read on its own: its rows end with it, and its changed
    // records build on its own full records only.
    rules.acrossBlocks = false;
    // Each block starts from the held ratios with empty values, no valid decode and no status.
    rules.begin = [&held](std::size_t) { return RowState{held, CAktData(), false, std::nullopt}; };
    const std::uint32_t start = m_window.start.GetTime();
    const std::uint32_t end = m_window.End().GetTime();
    rules.take = [start, end](RowState& state, const CArchivRecord& r, bool& hasValues) {
        // Records past the window end stop the block; records before its start still update
        // ratios, status and values but give no row.
        if (r.time > end)
            return archive::RowRecord::Stop;
        if (const auto config = DecodeFixed<CVKTConfig>(r, kRecordSettings, CVKTConfig::kImageSize))
            state.ratios = RatiosOf(*config);
        else if (const auto s = DecodeFixed<CVKTStatus>(r, kRecordStatus, CVKTStatus::kImageSize))
            state.status = *s;
        else if (r.IsData())
            state.valid = DecodeMeasurement(r, state.status, state.values, state.valid, false);
        if (!CArchivWindow::IsRow(r) || r.time < start)
            return archive::RowRecord::Pass;
        // Error records and failed decodes still give a row, shown with no values.
        hasValues = r.type != kRecordError && state.valid;
        return archive::RowRecord::Row;
    };
    rules.format = [this, &selection](const RowState& state, CTime time, bool hasValues) {
        const Ratios& r = state.ratios;
        return FormatRecordRow(selection, hasValues ? &state.values : nullptr, time, r.i, r.u, r.i4, r.u4,
                               r.connection);
    };
    // Up to kRowsBeforeAsked earlier rows are read too, but never before the first row of the
    // asked row's block.
    const int from = std::max(index - archive::kRowsBeforeAsked, rowsBefore);
    archive::RowPage page = m_rows.Read(*this, m_window, held, from, blockIndex, rowsBefore, rules);
    count = int(page.rows.size());
    first = page.first;
    if (offsets)
        *offsets = std::move(page.offsets);
    return std::move(page.rows);
}

namespace {

struct FormatSet {
    QString format;
    // The value is divided by this before formatting.
    int multiplier;
};

// The sets of a channel: channels 1 to 3 take set A when the selection bit is
// set, channel 4 the other one.
FormatSet Pick(bool channelsUseA, int c, const QString& formatA, int multiplierA, const QString& formatB,
               int multiplierB)
{
    // Channel index 3 is the fourth channel, the one whose choice is inverted.
    const bool a = c == 3 ? !channelsUseA : channelsUseA;
    return a ? FormatSet{formatA, multiplierA} : FormatSet{formatB, multiplierB};
}

FormatSet VKTVoltageSet(const CVKTArchivData::GraphFormats& g, int c)
{
    return Pick(g.selection & 0x01, c, g.voltageFormatA, g.voltageMultiplierA, g.voltageFormatB, g.voltageMultiplierB);
}

FormatSet VKTCurrentSet(const CVKTArchivData::GraphFormats& g, int c)
{
    return Pick(g.selection & 0x02, c, g.currentFormatA, g.currentMultiplierA, g.currentFormatB, g.currentMultiplierB);
}

FormatSet VKTPowerSet(const CVKTArchivData::GraphFormats& g, int c)
{
    return Pick(g.selection & 0x04, c, g.powerFormatA, g.powerMultiplierA, g.powerFormatB, g.powerMultiplierB);
}

} // namespace

CVKWindowScales CVKTArchivData::GetWindowScales() const
{
    // Each scale is the set of channel 0.
    const FormatSet u = VKTVoltageSet(m_graph, 0);
    const FormatSet i = VKTCurrentSet(m_graph, 0);
    const FormatSet p = VKTPowerSet(m_graph, 0);
    CVKWindowScales w;
    w.voltage = {u.format, u.multiplier};
    w.current = {i.format, i.multiplier};
    w.power = {p.format, p.multiplier};
    return w;
}

QStringList CVKTArchivData::FormatRecordRow(const Selection& selection, const CAktData* values, CTime time,
                                            float currentRatio, float voltageRatio, float currentRatio4,
                                            float voltageRatio4, int connectionType) const
{
    QStringList texts;
    texts << time.Format(QStringLiteral("%d.%m %H:%M:%S"));
    const GraphFormats& g = m_graph;
    const auto voltageSet = [&g](int c) { return VKTVoltageSet(g, c); };
    const auto currentSet = [&g](int c) { return VKTCurrentSet(g, c); };
    const auto powerSet = [&g](int c) { return VKTPowerSet(g, c); };
    const auto scaled = [](double v, const FormatSet& set, bool overload) {
        // Divides by the set's multiplier and prefixes "E" when the overload flag is set; 23000
        // with multiplier 1000 formats 23.
        return (overload ? QStringLiteral("E") : QString()) + FormatArchivNumber(set.format, v / set.multiplier);
    };
    const auto fixed = [](double v, int decimals) { return QString::number(v, 'f', decimals); };

    const int k = connectionType;
    // In both status bytes the low four bits hold one voltage flag per channel and the high four
    // bits one current flag.
    const BYTE over = values ? values->GetStatusA() : 0;
    const BYTE zero = values ? values->GetStatusB() : 0;
    const auto overU = [over](int c) { return (over & (0x01 << c)) != 0; };
    const auto overI = [over](int c) { return (over & (0x10 << c)) != 0; };
    const auto zeroU = [zero](int c) { return (zero & (0x01 << c)) != 0; };
    const auto zeroI = [zero](int c) { return (zero & (0x10 << c)) != 0; };
    // Tests the voltage or the current flag of a channel; for channel 2 the mask is 0x44.
    const auto overPhase = [over](int c) { return (over & (0x11 << c)) != 0; };
    const auto zeroPhase = [zero](int c) { return (zero & (0x11 << c)) != 0; };
    // Connection 1 uses channels 0 and 1, connection 4 channels 0 and 2, and the others channels 0
    // to 2. overInUse tests the voltage and current flags of those channels; 0b011 gives the mask
    // 0x33.
    const int inUse = k == 1 ? 0b011 : k == 4 ? 0b101 : 0b111;
    const bool overInUse = (over & (inUse | (inUse << 4))) != 0;
    // Channels the connection does not have.
    const auto noChannel = [k](int c) { return (k == 0 && c > 0) || (k == 1 && c > 1) || (k != 5 && c == 3); };
    // Beyond noChannel, connection 4 has no power per channel, and connection 1 none on channel 2.
    const auto noPower = [k](int c) { return (k == 0 && c > 0) || (k == 1 && c == 2) || k == 4 || (k != 5 && c == 3); };
    const auto noCos = [k, &noChannel](int c) { return noChannel(c) || k == 4; };
    // The fourth channel uses its own transformer ratios.
    const auto ratioU = [&](int c) { return double(c == 3 ? voltageRatio4 : voltageRatio); };
    const auto ratioI = [&](int c) { return double(c == 3 ? currentRatio4 : currentRatio); };

    // The time text comes first, then one text per selected quantity in index order; without
    // values each of these reads "--".
    for (int q = 0; q < kQuantityCount; ++q) {
        if (!selection[std::size_t(q)])
            continue;
        if (!values) {
            texts << kNoValueText;
            continue;
        }
        const CAktData& v = *values;
        QString text;
        if (q <= 3) {
            const int c = q;
            // Quantities 0 to 3 are phase voltages; a missing channel wins over the zero flag, and
            // the zero flag wins over the value.
            if (noChannel(c) || !v.HasVoltage(c, kAverage))
                text = kNotConnected;
            else if (zeroU(c))
                text = kZeroText;
            else
                text = scaled(v.GetVoltage(c, kAverage) * ratioU(c), voltageSet(c), overU(c));
        } else if (q <= 7) {
            const int c = q - 4;
            // Quantities 4 to 7 are currents; with connection 4 the current of channel 1 is also
            // shown as not connected.
            if (noChannel(c) || (k == 4 && c == 1) || !v.HasCurrent(c, kAverage))
                text = kNotConnected;
            else if (zeroI(c))
                text = kZeroText;
            else
                text = scaled(v.GetCurrent(c, kAverage) * ratioI(c), currentSet(c), overI(c));
        } else if (q <= 12 && q != 11) {
            // Quantities 8 to 10 are the power factors of channels 0 to 2, and 12 is that of the
            // fourth channel.
            const int c = q == 12 ? 3 : q - 8;
            if (noPower(c) || !v.HasActivePower(c, kAverage, 0) || !v.HasApparentPower(c, kAverage)) {
                text = kNotConnected;
            } else {
                const double pf = v.GetPowerFactor(c, kAverage);
                // A factor above 1.01, or any flag of the channel, reads "--".
                text = overPhase(c) || pf > 1.01 ? kNoValueText : fixed(pf, 2);
            }
        } else if (q == 11) {
            if (!v.HasTotalPowerFactor(k, kAverage)) {
                text = kNotConnected;
            } else {
                const double pf = v.GetTotalPowerFactor(k, kAverage);
                text = pf > 1.01 || overInUse ? kNoValueText : fixed(pf, 2);
            }
        } else if (q == 13) {
            text = v.HasFrequency(kAverage) ? fixed(v.GetFrequency(kAverage), 2) : kNotConnected;
        } else if (q == 14) {
            text = v.HasTemperature(kAverage) ? fixed(v.GetTemperature(kAverage), 2) : kNotConnected;
        } else if (q <= 18) {
            const int c = q - 15;
            if (noCos(c) || !v.HasCosPhi(c)) {
                text = kNotConnected;
            } else if (overPhase(c) || zeroPhase(c)) {
                text = kNoValueText;
            } else {
                const double phi = v.GetCosPhi(c);
                // The angle is in radians and split at about π/2: above it "C-", from 0 "L+", from
                // about -π/2 "C+", below that "L-". The number is |cos φ|, so φ = 0.5 reads
                // "L+0.88".
                const char* prefix = phi > 1.570795 ? "C-" : phi >= 0.0 ? "L+" : phi >= -1.570795 ? "C+" : "L-";
                text = QLatin1String(prefix) + fixed(std::fabs(std::cos(phi)), 2);
            }
        } else if (q <= 21) {
            const int j = q - 19;
            // Line voltage j runs from channel j to the next one; for j = 2 the other end is
            // channel 0. It reads zero only if both ends are zero, and is overloaded if either end
            // is.
            const int other = (j + 1) % 3;
            if (k == 0 || (k == 1 && j > 0) || !v.HasLineVoltage(j, kAverage))
                text = kNotConnected;
            else if (zeroU(j) && zeroU(other))
                text = kZeroText;
            else
                text = scaled(v.GetLineVoltage(j, kAverage) * voltageRatio, voltageSet(0), overU(j) || overU(other));
        } else if (q == 22) {
            const double u = v.HasVoltageUnbalance(kAverage) ? v.GetVoltageUnbalance(kAverage) : kNoValue;
            const CAktPhase* fourth = v.GetPhase(3);
            // Unbalance needs connection 2 or higher, and values at or above kNoUnbalance count as
            // not connected.
            if (k < 2 || !v.HasVoltageUnbalance(kAverage) || u >= CAktData::kNoUnbalance)
                text = kNotConnected;
            else if ((over & 0x07) || (fourth && fourth->lineVoltage == 0xFFFF))
                text = kNoValueText;
            else
                text = fixed(u, 1);
        } else if (q <= 37) {
            // Quantities 23 to 37 come in groups of five for P, Q and S, with slots 0 to 2 for
            // channels, 3 for the total and 4 for the fourth channel. For example, q = 32 gives Q
            // of the fourth channel.
            const int kind = (q - 23) / 5; // 0 P, 1 Q, 2 S
            const int slot = (q - 23) % 5;
            if (slot == 3) {
                const bool has = kind == 0   ? v.HasTotalActivePower(k, kAverage, 0)
                                 : kind == 1 ? v.HasTotalReactivePower(k, kAverage, 0)
                                             : v.HasTotalApparentPower(k, kAverage);
                const double total = kind == 0   ? v.GetTotalActivePower(k, kAverage, 0)
                                     : kind == 1 ? v.GetTotalReactivePower(k, kAverage, 0)
                                                 : v.GetTotalApparentPower(k, kAverage);
                if (overInUse || !has)
                    text = kNotConnected;
                else if (total == kNoValue) // a phase value the instrument marks as missing
                    text = kNoValueText;
                else
                    text = fixed(total * double(currentRatio) * double(voltageRatio), 2);
            } else {
                const int c = slot == 4 ? 3 : slot;
                const bool has = kind == 0   ? v.HasActivePower(c, kAverage, 0)
                                 : kind == 1 ? v.HasReactivePower(c, kAverage, 0)
                                             : v.HasApparentPower(c, kAverage);
                if (noPower(c) || !has) {
                    text = kNotConnected;
                } else if (zeroPhase(c)) {
                    text = kZeroText;
                } else {
                    const double value = kind == 0   ? v.GetActivePower(c, kAverage, 0)
                                         : kind == 1 ? v.GetReactivePower(c, kAverage, 0)
                                                     : v.GetApparentPower(c, kAverage);
                    text = value == kNoValue ? kNoValueText
                                             : scaled(value * ratioI(c) * ratioU(c), powerSet(c), overPhase(c));
                }
            }
        } else if (q <= 41) {
            // Quantities 38 to 41 are voltage THD; from 42 on, current THD.
            const int c = q - 38;
            if (noChannel(c) || !v.HasThdU(c, kAverage))
                text = kNotConnected;
            else
                text = overU(c) || zeroU(c) ? kNoValueText : fixed(v.GetThdU(c, kAverage), 1);
        } else {
            const int c = q - 42;
            if (noChannel(c) || (k == 4 && c == 1) || !v.HasThdI(c, kAverage))
                text = kNotConnected;
            else if (overI(c) || zeroI(c) || v.IsThdIMissing(c, kAverage))
                text = kNoValueText;
            else
                text = fixed(v.GetThdI(c, kAverage), 1);
        }
        texts << text;
    }
    return texts;
}

// ---- axis names ------------------------------------------------------------------

QStringList CVKTArchivData::GetAxisNames(const Selection& selection) const
{
    const GraphFormats& g = m_graph;
    // Mirrors Pick, so each axis unit matches the multiplier its column is divided by.
    const auto multiplier = [](bool channelsUseA, int c, int a, int b) { return (c == 3 ? !channelsUseA : channelsUseA) ? a : b; };
    QStringList names;
    names << platform::LoadString(platform::IDS_TIME);
    for (int q = 0; q < kQuantityCount; ++q) {
        if (!selection[std::size_t(q)])
            continue;
        QString unit;
        if (q <= 3 || (q >= 19 && q <= 21)) {
            // Line voltages use the multiplier of channel 0, as their values do.
            const int c = q <= 3 ? q : 0;
            unit = vkt::VoltageUnit(multiplier(g.selection & 0x01, c, g.voltageMultiplierA, g.voltageMultiplierB));
        } else if (q <= 7) {
            unit = vkt::CurrentUnit(multiplier(g.selection & 0x02, q - 4, g.currentMultiplierA, g.currentMultiplierB));
        } else if (q <= 12 || (q >= 15 && q <= 18) || q == 22) {
            // Power factors, cos φ and unbalance carry no unit.
            unit.clear();
        } else if (q == 13) {
            unit = QStringLiteral("Hz");
        } else if (q == 14) {
            unit = QStringLiteral("C");
        } else if (q <= 37) {
            static const char* const bases[] = {"W", "var", "VA"};
            const QString base = QLatin1String(bases[(q - 23) / 5]);
            const int slot = (q - 23) % 5;
            // Three-phase totals are listed unscaled, so their unit is the base one.
            unit = slot == 3 ? base
                             : vkt::PowerUnit(base, multiplier(g.selection & 0x04, slot == 4 ? 3 : slot,
                                                               g.powerMultiplierA, g.powerMultiplierB));
        } else {
            unit = QStringLiteral("%");
        }
        names << Name(q) + QStringLiteral(" [") + unit + QLatin1Char(']');
    }
    return names;
}

// ---- graph scales ------------------------------------------------------------------

void CVKTArchivData::SetSeries(const QStringList& names, int category, double factor, const QString& unit,
                               int multiplier, bool power, BOOL allowNegativePower)
{
    // With no series sink, or when the category has no effective range, the series are left
    // unchanged.
    if (!m_series)
        return;
    double minimum = 0.0;
    double maximum = 0.0;
    if (!scaleCategories.GetEffectiveRange(category, kInstrumentType, minimum, maximum, factor))
        return;
    // Power series start at zero unless negative power is allowed.
    if (power && !allowNegativePower && minimum < 0.0)
        minimum = 0.0;
    for (const QString& name : names) {
        m_series->SetSeriesText(name, unit, multiplier);
        m_series->SetSeriesScale(name, minimum, maximum);
    }
}

// The fourth input has transformers of its own: U4, I4 and the powers of
// channel 4 take their ranges from them, the rest from inputs 1 to 3.
void CVKTArchivData::SetVoltageSeries(float ratio, float ratio4, int multiplier)
{
    const QString unit = vkt::VoltageUnit(multiplier);
    // Line voltages scale with inputs 1 to 3.
    SetSeries(Names(0, 2) + Names(19, 21), 0, ratio, unit, multiplier, false, TRUE);
    SetSeries(Names(3, 3), 0, ratio4, unit, multiplier, false, TRUE);
}

void CVKTArchivData::SetCurrentSeries(float ratio, float ratio4, int multiplier)
{
    const QString unit = vkt::CurrentUnit(multiplier);
    SetSeries(Names(4, 6), 1, ratio, unit, multiplier, false, TRUE);
    SetSeries(Names(7, 7), 1, ratio4, unit, multiplier, false, TRUE);
}

void CVKTArchivData::SetPowerSeries(float product, float product4, int multiplier, BOOL allowNegativePower)
{
    // Only multipliers 1 and 1000 have their own unit; every other value reads as mega.
    const QString unit = multiplier == 1      ? QStringLiteral("W,...")
                         : multiplier == 1000 ? QStringLiteral("kW,...")
                                              : QStringLiteral("MW,...");
    // Names 27, 32 and 37 are slot 4 of P, Q and S, the fourth channel; the totals stay with the
    // first group.
    const QStringList fourth = {Name(27), Name(32), Name(37)};
    QStringList first = Names(23, 37);
    for (const QString& name : fourth)
        first.removeOne(name);
    SetSeries(first, 4, product, unit, multiplier, true, allowNegativePower);
    SetSeries(fourth, 4, product4, unit, multiplier, true, allowNegativePower);
}

void CVKTArchivData::ChooseGraphFormats(float vt, float vt4, float ct, float ct4, float pa, float pb)
{
    GraphFormats& g = m_graph;
    g.selection = 0;
    // Set A comes from the larger voltage ratio. With vt 100 and vt4 10 the bit is set, so
    // channels 0 to 2 take A (100) and the fourth channel takes B (10). With vt4 at least vt the
    // bit stays clear, so channels 0 to 2 take B (vt) and the fourth channel takes A.
    ChooseVoltageFormat(std::max(vt, vt4), g.voltageFormatA, g.voltageMultiplierA);
    if (vt4 < vt)
        g.selection |= 0x01;
    ChooseVoltageFormat(vt4 < vt ? vt4 : vt, g.voltageFormatB, g.voltageMultiplierB);
    ChooseCurrentFormat(std::max(ct, ct4), g.currentFormatA, g.currentMultiplierA);
    // Bit 0x02 is never set here, so channels 0 to 2 use set B from ct, and the fourth channel
    // uses set A from the larger ratio.
    ChooseCurrentFormat(ct, g.currentFormatB, g.currentMultiplierB);
    ChoosePowerFormat(std::max(pa, pb), g.powerFormatA, g.powerMultiplierA);
    if (pa < pb)
        g.selection |= 0x04;
    ChoosePowerFormat(pa < pb ? pb : pa, g.powerFormatB, g.powerMultiplierB);
}

void CVKTArchivData::UpdateSeriesScales(BOOL allowNegativePower)
{
    const Ratios held = HeldRatios();
    float vt = held.u;
    float vt4 = held.u4;
    float ct = held.i;
    float ct4 = held.i4;
    float pa = vt * ct;
    float pb = vt4 * ct4;
    // Each ratio is the maximum of the held one and every settings record in the window. The power
    // products are taken per record: records (u 10, i 5) and (u 20, i 1) give 50, not 20 × 5.
    for (const CArchivRecord& r : m_window.records) {
        const auto config = DecodeFixed<CVKTConfig>(r, kRecordSettings, CVKTConfig::kImageSize);
        if (!config)
            continue;
        const Ratios s = RatiosOf(*config);
        vt = std::max(vt, s.u);
        vt4 = std::max(vt4, s.u4);
        ct = std::max(ct, s.i);
        ct4 = std::max(ct4, s.i4);
        pa = std::max(pa, s.u * s.i);
        pb = std::max(pb, s.u4 * s.i4);
    }
    ChooseGraphFormats(vt, vt4, ct, ct4, pa, pb);
    // Series axes use set A, the one chosen from the larger ratio.
    SetVoltageSeries(vt, vt4, m_graph.voltageMultiplierA);
    SetCurrentSeries(ct, ct4, m_graph.currentMultiplierA);
    SetPowerSeries(pa, pb, m_graph.powerMultiplierA, allowNegativePower);
}

int CVKTArchivData::RescaleSeries(bool voltage, BOOL allowNegativePower)
{
    std::lock_guard lock(m_settingsLock);
    // The flag is cleared before rescaling, so each flag raised by MarkSeriesScalesChanged causes
    // one rescale. The power series are redone on both paths, from the settings' current ratios.
    bool& changed = voltage ? m_voltageScaleChanged : m_currentScaleChanged;
    if (!changed)
        return 0;
    changed = false;
    if (voltage)
        SetVoltageSeries(m_ratioU, m_ratioU4, m_voltageMultiplier);
    else
        SetCurrentSeries(m_ratioI, m_ratioI4, m_currentMultiplier);
    SetPowerSeries(m_ratioU * m_ratioI, m_ratioU4 * m_ratioI4, m_powerMultiplier, allowNegativePower);
    return 1;
}

void CVKTArchivData::MarkSeriesScalesChanged()
{
    std::lock_guard lock(m_settingsLock);
    m_voltageScaleChanged = true;
    m_currentScaleChanged = true;
}

int CVKTArchivData::RescaleCurrentSeries(BOOL allowNegativePower)
{
    return RescaleSeries(false, allowNegativePower);
}

int CVKTArchivData::RescaleVoltageSeries(BOOL allowNegativePower)
{
    return RescaleSeries(true, allowNegativePower);
}
