#pragma once

#include "archive/store/ArchivData.h"
#include "archive/store/ArchivSeriesRegistry.h"
#include "archive/store/ArchivRowCursor.h"
#include "archive/store/ArchivValueSnapshot.h"
#include "archive/store/ArchivWindow.h"
#include "archive/store/VKArchivFormats.h"
#include "model/Iden.h"

#include <QStringList>

#include <mutex>
#include <vector>

// What the VK and VKR archive objects share: the transformer ratios and
// number formats of the newest settings, the period file names, and the
// record walk over a loaded window (settings and identification records in
// force, the measurement records decoded one after the other, rows for the
// value list, graph scales). The family says how its records read.
class CVKFamilyArchivData : public CArchivData {
public:
    // `values`: the family's snapshot of its newest values.
    CVKFamilyArchivData(int type, const QString& extension, std::unique_ptr<CArchivValueState> values);

    // Ratios and formats in force (settings lock).
    float GetRatioU() const;
    float GetRatioI() const;
    void GetScaleU(float& ratio, QString& format, int& multiplier) const;
    void GetScaleI(float& ratio, QString& format, int& multiplier) const;
    void GetScalePower(QString& format, int& multiplier) const;

    QString GetArchiveFileName() const { return GetBaseTitle(m_extension); }
    QString GetArchiveTitle() const { return GetPeriodTitle(m_extension); }

    // Model index of the newest identification read by the walk.
    int GetModelIndex() const;

    static int DecodeIdenRecord(const CArchivRecord& record, CIden& iden);
    // The identification in force at the current record; 0 and the output
    // untouched when there is none.
    int GetIdenAt(CIden& iden) const;

    // The loaded window that the walk, the rows and the graph scales read.
    CArchivWindow& Window() { return window; }
    const CArchivWindow& Window() const { return window; }
    void SetSeriesRegistry(IArchivSeriesRegistry* registry) { m_series = registry; }

    // Walk: 1 when a measurement record became current, 0 at the end (or
    // when the window holds no full measurement record to start from).
    virtual int FirstRecord();
    virtual int NextRecord();
    // The walk stands on no record and shows no values.
    void LeaveWalk();
    // The times of every record the walk stands on from FirstRecord to its
    // end, and the walk index of the first, without decoding one; false
    // (nothing changed) when the window holds no full measurement record.
    bool WalkTimes(std::vector<std::uint32_t>& times, int& firstIndex) const;
    // Position of the current measurement record in the window's records;
    // -1 before a walk.
    int GetCurrentRecordPosition() const { return m_walkPos; }
    platform::CTime GetCurrentRecordTime() const;

    // The four texts of the archive view: the file name, the start of the
    // current block and the recording's start ("%d.%m %H:%M"), the time of
    // the current record ("%d.%m %H:%M:%S").
    QStringList GetWindowTexts() const;

    // The window formats from the largest ratios of the window's settings
    // records, and the ranges of the registered graph series.
    virtual void UpdateSeriesScales(BOOL allowNegativePower);
    // The live graph's axes after new settings: 1 when they were changed.
    int RescaleCurrentSeries(BOOL allowNegativePower);
    int RescaleVoltageSeries(BOOL allowNegativePower);
    // A live series registered since the last rescale: the next one ranges
    // and labels it as well.
    void MarkSeriesScalesChanged();
    CVKWindowScales GetWindowScales() const;

protected:
    // The ratios, window formats and model of another archive object of the
    // family, for a copy that formats rows as that object does.
    void TakeFamilyFormattingFrom(const CVKFamilyArchivData& source);

    // Family hooks of the walk.
    virtual void ClearCurrentValues() = 0;
    // A settings or identification record passed by the walk.
    virtual void TakeWalkRecord(const CArchivRecord& record) = 0;
    // A measurement record onto the current values; false when it cannot be read.
    virtual bool DecodeCurrent(const CArchivRecord& record) = 0;
    // The ratios of a settings record; false when it cannot be read.
    virtual bool SettingsRatios(const CArchivRecord& record, double& voltageRatio, double& currentRatio) const = 0;

    // The settings and values a row is shown with, apart from the walk's, so
    // that rows never change the walk's. Settings: the family's ratios (and
    // what else formats a row) with Take, for a settings record, and ==.
    template <class Settings, class Values>
    struct RowState {
        Settings settings;
        Values values;
    };
    template <class Settings, class Values>
    using RowCursor = archive::TArchivRowCursor<RowState<Settings, Values>, Settings>;
    // At most 10 rows, from 3 rows before `index` where the window has them;
    // `held`: the object's own settings, in force before the window's first
    // settings record. Decode: a measurement record onto the values (false:
    // none that can be shown); Format: one row of a state.
    template <class Settings, class Values, class Decode, class Format>
    std::vector<QStringList> CollectRows(RowCursor<Settings, Values>& cursor, int index, const Settings& held,
                                         Decode decode, Format format, int& count, int& first,
                                         std::vector<int>* offsets);

    void InitHeader(int slotTotal, const QString& name, BOOL overwrite) override;
    void RollFileName() override;

    // A record on the current list, `listLock` held.
    void QueueLocked(platform::CTime time, std::uint8_t type, QByteArray payload);
    // The full record of a block's first measurement, changed fields after it.
    // `previous`: the last measurement queued (queueLock), which the changed
    // fields are recorded against.
    template <class Values, class BuildFull, class BuildChanged>
    void QueueMeasurement(const Values& values, Values& previous, CArchivValueSnapshot<Values>& newest,
                          BuildFull full, BuildChanged changed);

    // The measurement record with that ordinal (types 2 and 3 counted), -1
    // when there is none; the nearest record of `type` at or before a
    // position, -1 when there is none.
    int FindMeasurement(int ordinal) const;
    int FindBackwards(int position, std::uint8_t type) const;
    int FindFirst(std::uint8_t type) const;
    // Positions of the settings record in force at the current record (the
    // nearest before it, else the window's first) and of the identification
    // (the nearest before it); -1 when there is none.
    int SettingsRecordAt() const;
    int IdenRecordAt() const;

    // Units of the graph series and the unit texts of the axis names.
    static QString VoltageUnit(int multiplier);
    static QString CurrentUnit(int multiplier);
    static QString PowerUnit(int multiplier, int kind); // kind 0 P, 1 Q, 2 S
    // Captions of the 36 columns shared by both families.
    QStringList ColumnAxisNames(const int* selection) const;

    mutable std::mutex settingsLock;
    CVKRatioScales scales;   // settingsLock
    CVKWindowScales windowScales; // settingsLock
    int modelIndex = 0;      // settingsLock
    CArchivWindow window;

    // A copy of a member guarded by the settings lock.
    template <class T>
    T ReadSettings(const T& member) const
    {
        std::lock_guard lock(settingsLock);
        return member;
    }

private:
    int RescaleLiveSeries(bool voltage, bool allowNegativePower);
    // Range in base units from the category and `factor`; `unit` and the
    // `multiplier` its prefix stands for go together to the series.
    void SetSeries(const QString& name, const QString& unit, int multiplier, int category, double factor,
                   bool clampNegative);
    void SetPowerSeries(double product, int multiplier, bool allowNegative);

    QString m_extension;
    IArchivSeriesRegistry* m_series = &SeriesRegistry();
    int m_walkPos = -1;
    int m_walkOrdinal = -1;
};

template <class Values, class BuildFull, class BuildChanged>
void CVKFamilyArchivData::QueueMeasurement(const Values& values, Values& previous,
                                           CArchivValueSnapshot<Values>& newest, BuildFull full, BuildChanged changed)
{
    const platform::CTime now = Now();
    std::lock_guard queue(queueLock);
    lastMeasurementTime = now;
    QByteArray payload;
    std::uint8_t type = kRecordFull;
    if (needFullRecord) {
        payload = full(values);
        needFullRecord = 0;
    } else {
        payload = changed(values, previous);
        type = kRecordChanged;
    }
    previous = values;
    newest.Publish(values);
    {
        std::lock_guard list(listLock);
        QueueLocked(now, type, std::move(payload));
    }
    ++blockRecordCount;
}

template <class Settings, class Values, class Decode, class Format>
std::vector<QStringList> CVKFamilyArchivData::CollectRows(RowCursor<Settings, Values>& cursor, int index,
                                                          const Settings& held, Decode decode, Format format,
                                                          int& count, int& first, std::vector<int>* offsets)
{
    using State = RowState<Settings, Values>;
    count = 0;
    first = -1;
    if (offsets)
        offsets->assign(archive::kRowsPerPage, 0);
    // Start at the block of the first row shown, not of the asked one: the
    // rows before it may lie in the block before.
    const int from = std::max(index - archive::kRowsBeforeAsked, 0);
    std::size_t block = 0;
    int rowsBefore = 0;
    if (!window.FindRowBlock(from, block, rowsBefore))
        return {};
    typename RowCursor<Settings, Values>::Rules rules;
    rules.begin = [this, &held](std::size_t b) {
        State state{held, Values()};
        // A block without settings of its own shows the ratios of the
        // window's blocks before it, as the graph draws it, whichever block
        // the rows start in.
        if (b < window.blockFirstRecord.size()) {
            for (std::size_t i = std::min(window.blockFirstRecord[b], window.records.size()); i-- > 0;) {
                if (window.records[i].type == kRecordSettings) {
                    state.settings.Take(window.records[i]);
                    break;
                }
            }
        }
        return state;
    };
    const std::uint32_t start = window.start.GetTime();
    const std::uint32_t end = window.End().GetTime();
    rules.take = [&decode, start, end](State& state, const CArchivRecord& r, bool& hasValues) {
        if (r.time > end)
            return archive::RowRecord::Stop;
        if (r.type == kRecordSettings) {
            state.settings.Take(r);
            return archive::RowRecord::Pass;
        }
        if (!CArchivWindow::IsRow(r))
            return archive::RowRecord::Pass;
        hasValues = r.type != kRecordError && decode(state.values, r);
        return r.time < start ? archive::RowRecord::Pass : archive::RowRecord::Row;
    };
    rules.format = [&format](const State& state, platform::CTime time, bool hasValues) {
        return format(state.settings, hasValues ? &state.values : nullptr, time);
    };
    archive::RowPage page = cursor.Read(*this, window, held, from, block, rowsBefore, rules);
    count = int(page.rows.size());
    first = page.first;
    if (offsets)
        std::copy(page.offsets.begin(), page.offsets.end(), offsets->begin());
    return std::move(page.rows);
}

// The part that depends on the family's record types: the newest (writer)
// or current (walk) values, and the settings records. `Family` gives the
// static BuildFullRecord, BuildChangedRecord, DecodeFullRecord,
// DecodeDeltaRecord and DecodeConfigRecord.
template <class Family, class Values, class Config>
class CVKFamilyStore : public CVKFamilyArchivData {
public:
    CVKFamilyStore(int type, const QString& extension)
        : CVKFamilyArchivData(type, extension, std::make_unique<CArchivValueSnapshot<Values>>())
    {
    }

    void AddMeasurementRecord(const Values& values)
    {
        QueueMeasurement(values, m_previous, Newest(), &Family::BuildFullRecord, &Family::BuildChangedRecord);
    }

    // The newest values and whether a measurement came since creation; on
    // an object that reads a file, the values of the walk's current record.
    void GetLatestValues(Values& values, int& hasNewData) const { Newest().Get(values, hasNewData); }

    // The settings in force at the current record: the nearest before it,
    // else the window's first; 0 and the output untouched when there is none.
    int GetConfigAt(Config& config) const
    {
        const int i = SettingsRecordAt();
        return i >= 0 ? Family::DecodeConfigRecord(window.records[std::size_t(i)], config) : 0;
    }

    // A full or a changed-fields record onto `values`.
    static int DecodeMeasurement(Values& values, const CArchivRecord& record)
    {
        return record.type == kRecordFull ? Family::DecodeFullRecord(values, record)
                                          : Family::DecodeDeltaRecord(values, record);
    }

protected:
    void ClearCurrentValues() override
    {
        m_walkValues.Clear();
        Newest().Show(m_walkValues);
    }

    bool DecodeCurrent(const CArchivRecord& record) override
    {
        const bool decoded = DecodeMeasurement(m_walkValues, record) != 0;
        Newest().Show(m_walkValues);
        return decoded;
    }

    bool SettingsRatios(const CArchivRecord& record, double& voltageRatio, double& currentRatio) const override
    {
        Config config;
        if (!Family::DecodeConfigRecord(record, config))
            return false;
        voltageRatio = config.GetVtRatio();
        currentRatio = config.GetCtRatio();
        return true;
    }

    // The newest values (the walk's current record on an object that reads a
    // file), which the live windows read.
    CArchivValueSnapshot<Values>& Newest() const { return Snapshot<Values>(); }

private:
    Values m_previous; // queueLock: the last measurement queued
    // The record the walk stands on, decoded: the changed fields of the next
    // one build on it, whatever a measurement has put in the snapshot.
    Values m_walkValues;
};
