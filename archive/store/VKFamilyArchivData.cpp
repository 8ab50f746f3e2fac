/*
 * Keeps the state and behaviour that the VK-family archive objects share: ratios, formats and
 * model index guarded by settingsLock; period file naming and rolling under ringLock; queuing of
 * records; a walk over the loaded window; and the names and ranges of graph axes. The walk works
 * through the window's records: FirstRecord stops on the first full measurement record, NextRecord
 * moves on through full and changed records, and family hooks decode them. m_walkPos holds the
 * walk's place in window.records and window.currentIndex holds its measurement ordinal, which
 * FindMeasurement turns back into a position for the settings and identification lookups.
 * UpdateSeriesScales and RescaleLiveSeries pass units and ranges to the series registry through
 * SetSeries.
 */
#include "archive/store/VKFamilyArchivData.h"

#include "model/QuantityNames.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <array>

using platform::CTime;

namespace {

// The scale categories of the analyser graphs.
constexpr int kCategoryVoltage = 0;
constexpr int kCategoryCurrent = 1;
constexpr int kCategoryPower = 4;
// The scale type passed to GetEffectiveRange for every series, in all three categories.
constexpr int kScaleType = 2;

// Each name is registered with the voltage unit and kCategoryVoltage, in both UpdateSeriesScales
// and RescaleLiveSeries.
const std::array<const char*, 6> kVoltageSeries = {"U1", "U2", "U3", "U3,1", "U1,2", "U2,3"};
const std::array<const char*, 4> kCurrentSeries = {"I1", "I2", "I3", "I4"};
struct PowerSeries {
    const char* name;
    int kind;
};
// `kind` indexes PowerUnit's unit table, so it must stay 0, 1 or 2.
const std::array<PowerSeries, 12> kPowerSeries = {{{"P1", 0}, {"P2", 0}, {"P3", 0}, {"Q1", 1}, {"Q2", 1},
                                                   {"Q3", 1}, {"S1", 2}, {"S2", 2}, {"S3", 2}, {"3P", 0},
                                                   {"3Q", 1}, {"3S", 2}}};

} // namespace

// The extension is used by every file name and title this object builds: InitHeader, RollFileName
// and the two title getters.
CVKFamilyArchivData::CVKFamilyArchivData(int type, const QString& extension,
                                         std::unique_ptr<CArchivValueState> values)
    : CArchivData(type, std::move(values)), m_extension(extension)
{
}

float CVKFamilyArchivData::GetRatioU() const
{
    return ReadSettings(scales.voltageRatio);
}

float CVKFamilyArchivData::GetRatioI() const
{
    return ReadSettings(scales.currentRatio);
}

// All three outputs are read under one hold of the lock, so they come from the same settings.
void CVKFamilyArchivData::GetScaleU(float& ratio, QString& format, int& multiplier) const
{
    std::lock_guard lock(settingsLock);
    ratio = scales.voltageRatio;
    format = scales.voltage.format;
    multiplier = scales.voltage.multiplier;
}

void CVKFamilyArchivData::GetScaleI(float& ratio, QString& format, int& multiplier) const
{
    std::lock_guard lock(settingsLock);
    ratio = scales.currentRatio;
    format = scales.current.format;
    multiplier = scales.current.multiplier;
}

void CVKFamilyArchivData::GetScalePower(QString& format, int& multiplier) const
{
    std::lock_guard lock(settingsLock);
    format = scales.power.format;
    multiplier = scales.power.multiplier;
}

int CVKFamilyArchivData::GetModelIndex() const
{
    return ReadSettings(modelIndex);
}

CVKWindowScales CVKFamilyArchivData::GetWindowScales() const
{
    return ReadSettings(windowScales);
}

// ---- Header and file names -------------------------------------------------

void CVKFamilyArchivData::InitHeader(int slotTotal, const QString& name, BOOL overwrite)
{
    // The file name is built from the current time and this family's extension.
    SetNewHeader(slotTotal, VKArchivFileName(name, overwrite != 0, Now(), m_extension));
}

void CVKFamilyArchivData::RollFileName()
{
    // GetWindowTexts takes the same lock, so it never sees a renamed file together with the old
    // file's slot start times.
    std::lock_guard ring(ringLock);
    if (!header)
        return;
    const QString& name = header->name;
    // The index just past the last separator of either kind; with no separator both searches give
    // -1, so the index is 0. For "d/a.vk", '/' is at 1, so the search for "." starts at 2.
    const qsizetype file = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1;
    // A file name without any "." has no period to move to.
    if (name.indexOf(QLatin1Char('.'), file) < 0)
        return;
    header->name = RollVKArchivFileName(name, startTime, m_extension);
    // The new file holds none of the old file's blocks: every slot is empty
    // until the store puts the completed block into slot 0. A start time left
    // in another slot would name a block that the new file does not have.
    std::fill(header->slotTable.begin(), header->slotTable.end(), 0);
}

// The caller holds listLock; recordsPending tells the store that the current list has records.
void CVKFamilyArchivData::QueueLocked(CTime time, std::uint8_t type, QByteArray payload)
{
    CurrentListLocked().push_back({time.GetTime(), type, std::move(payload)});
    recordsPending = 1;
}

// ---- Walk ------------------------------------------------------------------

int CVKFamilyArchivData::FirstRecord()
{
    // Settings and identification records before the first full record go to TakeWalkRecord so
    // that they are in force. Changed records before it are counted, so that currentIndex keeps
    // FindMeasurement's numbering. For [Settings, Changed, Changed, Full] the walk stops at
    // position 3 with ordinal 2, and FindMeasurement(2) gives 3.
    ClearCurrentValues();
    m_walkPos = -1;
    m_walkOrdinal = -1;
    window.currentIndex = 0;
    int ordinal = 0;
    for (std::size_t i = 0; i < window.records.size(); ++i) {
        const CArchivRecord& r = window.records[i];
        if (r.type == kRecordSettings || r.type == kRecordIden) {
            TakeWalkRecord(r);
        } else if (r.type == kRecordChanged) {
            // Changed fields without the full record before them cannot be read.
            ++ordinal;
        } else if (r.type == kRecordFull) {
            DecodeCurrent(r);
            m_walkPos = int(i);
            m_walkOrdinal = ordinal;
            window.currentIndex = ordinal;
            return 1;
        }
    }
    // No full record: m_walkPos stays -1, so NextRecord also returns 0.
    return 0;
}

int CVKFamilyArchivData::NextRecord()
{
    // Before FirstRecord, after LeaveWalk, or after a FirstRecord that found nothing.
    if (m_walkPos < 0)
        return 0;
    for (std::size_t i = std::size_t(m_walkPos) + 1; i < window.records.size(); ++i) {
        const CArchivRecord& r = window.records[i];
        if (r.type == kRecordSettings || r.type == kRecordIden) {
            TakeWalkRecord(r);
        } else if (r.type == kRecordFull || r.type == kRecordChanged) {
            // A window of several blocks has a full record at the start of
            // each: it replaces the values, the changed fields after it go
            // onto it.
            DecodeCurrent(r);
            m_walkPos = int(i);
            // Each step counts one measurement record, so currentIndex stays equal to that
            // record's ordinal in FindMeasurement.
            window.currentIndex = ++m_walkOrdinal;
            return 1;
        }
    }
    return 0;
}

void CVKFamilyArchivData::LeaveWalk()
{
    ClearCurrentValues();
    m_walkPos = -1;
    m_walkOrdinal = -1;
}

bool CVKFamilyArchivData::WalkTimes(std::vector<std::uint32_t>& times, int& firstIndex) const
{
    // The records FirstRecord and NextRecord stand on, in their order.
    int ordinal = 0;
    // Counts the way FirstRecord does, so firstIndex equals the currentIndex that FirstRecord
    // would set.
    std::size_t i = 0;
    for (; i < window.records.size(); ++i) {
        const std::uint8_t type = window.records[i].type;
        if (type == kRecordFull)
            break;
        if (type == kRecordChanged)
            ++ordinal;
    }
    // No full record: returns false with `times` and `firstIndex` left unchanged.
    if (i == window.records.size())
        return false;
    firstIndex = ordinal;
    times.clear();
    // Collects every full and changed record from the first full record to the end, which are the
    // records NextRecord would stop on.
    for (; i < window.records.size(); ++i) {
        const CArchivRecord& r = window.records[i];
        if (r.type == kRecordFull || r.type == kRecordChanged)
            times.push_back(r.time);
    }
    return true;
}

CTime CVKFamilyArchivData::GetCurrentRecordTime() const
{
    // The window may have been loaded again since the walk stood there.
    return m_walkPos >= 0 && std::size_t(m_walkPos) < window.records.size()
               ? CTime(window.records[std::size_t(m_walkPos)].time)
               : CTime();
}

// Counts full and changed records from the window's start, including changed records before the
// first full one.
int CVKFamilyArchivData::FindMeasurement(int ordinal) const
{
    int n = 0;
    for (std::size_t i = 0; i < window.records.size(); ++i) {
        const std::uint8_t t = window.records[i].type;
        if (t == kRecordFull || t == kRecordChanged) {
            if (n == ordinal)
                return int(i);
            ++n;
        }
    }
    return -1;
}

// `position` must be below records.size(); a position of -1 runs no iterations and gives -1.
int CVKFamilyArchivData::FindBackwards(int position, std::uint8_t type) const
{
    for (int i = position; i >= 0; --i)
        if (window.records[std::size_t(i)].type == type)
            return i;
    return -1;
}

int CVKFamilyArchivData::FindFirst(std::uint8_t type) const
{
    for (std::size_t i = 0; i < window.records.size(); ++i)
        if (window.records[i].type == type)
            return int(i);
    return -1;
}

int CVKFamilyArchivData::SettingsRecordAt() const
{
    const int at = FindMeasurement(window.currentIndex);
    if (at < 0)
        return -1;
    const int i = FindBackwards(at, kRecordSettings);
    // When no settings record lies at or before the current measurement, the window's first
    // settings record is used even though it comes later.
    return i >= 0 ? i : FindFirst(kRecordSettings);
}

int CVKFamilyArchivData::IdenRecordAt() const
{
    const int at = FindMeasurement(window.currentIndex);
    return at >= 0 ? FindBackwards(at, kRecordIden) : -1;
}

int CVKFamilyArchivData::DecodeIdenRecord(const CArchivRecord& record, CIden& iden)
{
    // A payload shorter than the identification image is rejected before FromRaw reads it as raw
    // bytes.
    if (record.data.size() < CIden::kImageSize)
        return 0;
    iden.FromRaw(reinterpret_cast<const BYTE*>(record.data.constData()));
    return 1;
}

int CVKFamilyArchivData::GetIdenAt(CIden& iden) const
{
    const int i = IdenRecordAt();
    return i >= 0 ? DecodeIdenRecord(window.records[std::size_t(i)], iden) : 0;
}

QStringList CVKFamilyArchivData::GetWindowTexts() const
{
    static const QString kMinutes = QStringLiteral("%d.%m %H:%M");
    QStringList texts;
    std::lock_guard ring(ringLock);
    // The file name, or an empty text when no header exists.
    texts << (header ? header->name : QString());
    CTime blockStart;
    // The ring slot of the current record's block gives that block's start time from the slot
    // table. When there is no walk, no header or the slot is out of range, the default CTime is
    // formatted instead.
    const int block = m_walkPos >= 0 ? window.BlockOfRecord(std::size_t(m_walkPos)) : -1;
    if (header && block >= 0) {
        const int slot = window.ringSlots[std::size_t(block)];
        if (slot >= 0 && slot < header->SlotCount())
            blockStart = CTime(header->slotTable[std::size_t(slot)]);
    }
    texts << blockStart.Format(kMinutes) << startTime.Format(kMinutes)
          << GetCurrentRecordTime().Format(QStringLiteral("%d.%m %H:%M:%S"));
    return texts;
}

// ---- Axis names and graph scales ------------------------------------------

QString CVKFamilyArchivData::VoltageUnit(int multiplier)
{
    // Any multiplier other than 1 gives "kV"; CurrentUnit below does the same with "kA".
    return multiplier == 1 ? QStringLiteral("V") : QStringLiteral("kV");
}

QString CVKFamilyArchivData::CurrentUnit(int multiplier)
{
    return multiplier == 1 ? QStringLiteral("A") : QStringLiteral("kA");
}

QString CVKFamilyArchivData::PowerUnit(int multiplier, int kind)
{
    static const std::array<const char*, 3> kUnits = {"W", "var", "VA"};
    // 1 gives no prefix, 1000 gives "k", any other value gives "M". For example, (1000000, 2)
    // gives "MVA".
    const QString prefix = multiplier == 1 ? QString() : multiplier == 1000 ? QStringLiteral("k") : QStringLiteral("M");
    return prefix + QLatin1String(kUnits[std::size_t(kind)]);
}

QStringList CVKFamilyArchivData::ColumnAxisNames(const int* selection) const
{
    const CVKWindowScales w = GetWindowScales();
    QStringList names;
    names << platform::LoadString(platform::IDS_TIME);
    // `selection` must hold 36 entries. The time column comes first, followed by one name per
    // selected column.
    for (int c = 0; c < 36; ++c) {
        if (!selection[c])
            continue;
        QString unit;
        // Columns 6–8, 11–13 and 32 match no branch and get an empty unit, shown as "[]".
        if (c <= 2 || (c >= 14 && c <= 16))
            unit = VoltageUnit(w.voltage.multiplier);
        else if (c <= 5)
            unit = CurrentUnit(w.current.multiplier);
        else if (c == 9)
            unit = QStringLiteral("Hz");
        else if (c == 10)
            unit = QStringLiteral("C");
        else if ((c >= 17 && c <= 19) || c == 33)
            unit = PowerUnit(w.power.multiplier, 0);
        else if ((c >= 20 && c <= 22) || c == 34)
            unit = PowerUnit(w.power.multiplier, 1);
        else if ((c >= 23 && c <= 25) || c == 35)
            unit = PowerUnit(w.power.multiplier, 2);
        else if (c >= 26 && c <= 31)
            unit = QStringLiteral("%");
        // The table's "I4" has no column.
        names << VKQuantityNames[std::size_t(c < 6 ? c : c + 1)].toString() + QStringLiteral(" [") + unit
                     + QLatin1Char(']');
    }
    return names;
}

void CVKFamilyArchivData::SetSeries(const QString& name, const QString& unit, int multiplier, int category,
                                    double factor, bool clampNegative)
{
    // With no registry, neither the text nor the range is set.
    if (!m_series)
        return;
    m_series->SetSeriesText(name, unit, multiplier);
    double minimum = 0, maximum = 0;
    // When the category gives no range, the series keeps its new text and unit but its old scale.
    if (!scaleCategories.GetEffectiveRange(category, kScaleType, minimum, maximum, factor))
        return;
    if (clampNegative && minimum < 0)
        minimum = 0;
    m_series->SetSeriesScale(name, minimum, maximum);
}

void CVKFamilyArchivData::SetPowerSeries(double product, int multiplier, bool allowNegative)
{
    // All twelve power series share one range factor and one multiplier. Their minimum is floored
    // at 0 unless negative power is allowed.
    for (const PowerSeries& s : kPowerSeries)
        SetSeries(QLatin1String(s.name), PowerUnit(multiplier, s.kind), multiplier, kCategoryPower, product,
                  !allowNegative);
}

void CVKFamilyArchivData::TakeFamilyFormattingFrom(const CVKFamilyArchivData& source)
{
    // Copying from itself would lock settingsLock twice.
    if (&source == this)
        return;
    CVKRatioScales s;
    CVKWindowScales w;
    int model = 0;
    {
        std::lock_guard lock(source.settingsLock);
        s = source.scales;
        w = source.windowScales;
        model = source.modelIndex;
    }
    std::lock_guard lock(settingsLock);
    scales = s;
    windowScales = w;
    modelIndex = model;
}

void CVKFamilyArchivData::UpdateSeriesScales(BOOL allowNegativePower)
{
    // Starts from this object's own ratios and raises each to the largest that the window's
    // settings records hold. For example, own 100 and 5 (product 500) and a record with 200 and 2
    // give vt 200, ct 5, product max(500, 400) = 500, not 1000.
    double vt = 0, ct = 0;
    {
        std::lock_guard lock(settingsLock);
        vt = scales.voltageRatio;
        ct = scales.currentRatio;
    }
    double product = vt * ct;
    // The settings the walk and the rows take are those the window holds.
    for (const CArchivRecord& r : window.records) {
        double v = 0, c = 0;
        // Records that are not settings records, or whose ratios cannot be read, do not count.
        if (r.type != kRecordSettings || !SettingsRatios(r, v, c))
            continue;
        vt = std::max(vt, v);
        ct = std::max(ct, c);
        product = std::max(product, v * c);
    }
    CVKWindowScales w;
    w.Choose(vt, ct, product);
    {
        std::lock_guard lock(settingsLock);
        windowScales = w;
    }
    for (const char* name : kVoltageSeries)
        SetSeries(QLatin1String(name), VoltageUnit(w.voltage.multiplier), w.voltage.multiplier, kCategoryVoltage, vt,
                  false);
    for (const char* name : kCurrentSeries)
        SetSeries(QLatin1String(name), CurrentUnit(w.current.multiplier), w.current.multiplier, kCategoryCurrent, ct,
                  false);
    SetPowerSeries(product, w.power.multiplier, allowNegativePower != 0);
}

int CVKFamilyArchivData::RescaleCurrentSeries(BOOL allowNegativePower)
{
    // `false` picks the current series; RescaleVoltageSeries below passes `true` for the voltage
    // series.
    return RescaleLiveSeries(false, allowNegativePower != 0);
}

int CVKFamilyArchivData::RescaleVoltageSeries(BOOL allowNegativePower)
{
    return RescaleLiveSeries(true, allowNegativePower != 0);
}

void CVKFamilyArchivData::MarkSeriesScalesChanged()
{
    std::lock_guard lock(settingsLock);
    scales.voltageScaleChanged = 1;
    scales.currentScaleChanged = 1;
}

int CVKFamilyArchivData::RescaleLiveSeries(bool voltage, bool allowNegativePower)
{
    // The lock is held across the registry calls, so the flag, the ratios and the multipliers stay
    // consistent for the whole rescale.
    std::lock_guard lock(settingsLock);
    int& changed = voltage ? scales.voltageScaleChanged : scales.currentScaleChanged;
    if (!changed)
        return 0;
    // Cleared before rescaling, so further calls return 0 until MarkSeriesScalesChanged sets the
    // flag again.
    changed = 0;
    if (voltage) {
        for (const char* name : kVoltageSeries)
            SetSeries(QLatin1String(name), VoltageUnit(scales.voltage.multiplier), scales.voltage.multiplier,
                      kCategoryVoltage, scales.voltageRatio, false);
    } else {
        for (const char* name : kCurrentSeries)
            SetSeries(QLatin1String(name), CurrentUnit(scales.current.multiplier), scales.current.multiplier,
                      kCategoryCurrent, scales.currentRatio, false);
    }
    // The power series are rescaled on either call, with the product of the live ratios taken in
    // double and the live power multiplier.
    SetPowerSeries(double(scales.voltageRatio) * scales.currentRatio, scales.power.multiplier, allowNegativePower);
    return 1;
}
