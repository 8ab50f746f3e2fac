/*
 * Implements the writing side of the VKT archive and the ratio and format state it holds. The
 * writers turn settings, identification and measurement data into payloads and append them to the
 * current list under listLock. A measurement goes out in full when one is due or when the set of
 * present quantities changed; otherwise it goes out as a difference to the previous measurement.
 * Ratios taken from settings records are held under m_settingsLock, and a change to them or to or
 * from the four-input connection chooses the voltage and current formats again, each followed by
 * the power format. The pending and held meter readings carry the meter archive writer's state
 * from one call to the next.
 */
#include "archive/store/VKTArchivData.h"

#include "archive/store/VKArchivFormats.h"
#include "archive/store/VKTFormats.h"
#include "model/VKTBexor.h"

#include <algorithm>

using platform::CTime;

CVKTArchivData::CVKTArchivData()
    : CArchivData(kInstrumentType, std::make_unique<CArchivValueSnapshot<CAktData>>())
{
    // The voltage and current updates each choose the power format too, so power is chosen twice
    // here; the graph formats start from ratios of 1.
    UpdateVoltageFormat();
    UpdateCurrentFormat();
    ChooseGraphFormats(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // The meter's intervals fall due by the clock the recording keeps its
    // time by, not the system's: a quarter hour of the one must be a
    // quarter hour of the other.
    m_clock.SetTimeSource([this] { return Now(); });
}

CVKTArchivData::~CVKTArchivData()
{
    // The first function compares the index's last key with a held reading's period; the second
    // appends that reading to the stream.
    WriteHeldMeterAtEnd<CVKTBexorIndex>(
        m_heldMeter,
        [](const CVKTBexorIndex& index, const HeldMeterRecord& held) { return index.GetLastKey() == held.period; },
        [](CVKTBexorIndex& index, CArchivStream& stream, const HeldMeterRecord& held) {
            return bool(index.AppendEntry(stream, held.reading));
        });
    // The count passed is the size of m_heldMeter after WriteHeldMeterAtEnd returns.
    ReportMeterReadingsLost(m_heldMeter.size());
}

// ---- meter archive writer state ------------------------------------------------

void CVKTArchivData::SetPendingMeterRecord(const CVKTEData& data)
{
    m_pendingMeter = data;
    // While a reading is pending, the linked record reports its time; once the optional is empty
    // it reports the clock's own Now.
    m_clock.SetLinkedRecord([this] { return m_pendingMeter ? m_pendingMeter->GetTime() : m_clock.Now(); });
}

void CVKTArchivData::DropPendingMeterRecord()
{
    m_pendingMeter.reset();
    // Clearing the pending reading also removes the link that read its time.
    m_clock.SetLinkedRecord({});
}

void CVKTArchivData::SetPendingMeterTime(CTime t)
{
    // Without a pending reading the time is dropped.
    if (m_pendingMeter)
        m_pendingMeter->SetTime(t);
}

// ---- ratios and formats ------------------------------------------------------

CVKTArchivData::Ratios CVKTArchivData::RatiosOf(const CVKTConfig& config)
{
    // Field order is u, u4, i, i4, connection: the primary ratio maps to u and the ct4 ratio to
    // i4.
    return {float(config.GetPrimary()), float(config.GetSecondVtRatio()), float(config.GetRatio()),
            float(config.GetCt4Ratio()), config.GetConnection()};
}

CVKTArchivData::Ratios CVKTArchivData::HeldRatios() const
{
    // All five fields are read under one lock, so they form one consistent set written by
    // ApplyRatios.
    std::lock_guard lock(m_settingsLock);
    return {m_ratioU, m_ratioU4, m_ratioI, m_ratioI4, m_connectionType};
}

archive::CSeriesScales CVKTArchivData::SeriesStartScales() const
{
    const Ratios r = HeldRatios();
    archive::CSeriesScales s;
    s.vkt.voltageRatio = r.u;
    s.vkt.voltageRatio4 = r.u4;
    s.vkt.currentRatio = r.i;
    s.vkt.currentRatio4 = r.i4;
    s.vkt.connectionType = r.connection;
    return s;
}

void CVKTArchivData::TakeFormattingFrom(const CVKTArchivData& source)
{
    // Copying from itself would make scoped_lock lock the same mutex twice, which is undefined.
    if (&source == this)
        return;
    // scoped_lock takes both mutexes with deadlock avoidance, whatever order two objects copy from
    // each other in.
    std::scoped_lock lock(m_settingsLock, source.m_settingsLock);
    m_graph = source.m_graph;
    m_connectionType = source.m_connectionType;
    m_ratioU = source.m_ratioU;
    m_ratioU4 = source.m_ratioU4;
    m_ratioI = source.m_ratioI;
    m_ratioI4 = source.m_ratioI4;
    m_currentFormat = source.m_currentFormat;
    m_currentMultiplier = source.m_currentMultiplier;
    m_voltageFormat = source.m_voltageFormat;
    m_voltageMultiplier = source.m_voltageMultiplier;
    m_powerFormat = source.m_powerFormat;
    m_powerMultiplier = source.m_powerMultiplier;
    // m_modelIndex is atomic and is also written outside the settings lock, hence the explicit
    // load.
    m_modelIndex = source.m_modelIndex.load();
}

void CVKTArchivData::ApplyRatios(const Ratios& r)
{
    std::lock_guard lock(m_settingsLock);
    // Input 4 counts for the formats only with its own transformer (type 5),
    // so a change to or from that type chooses them again.
    const bool ownFourth = (m_connectionType == CVKTConfig::FourPhase) != (r.connection == CVKTConfig::FourPhase);
    // The connection is stored first because EffectiveVoltageRatio and EffectiveCurrentRatio read
    // it.
    m_connectionType = r.connection;
    bool voltage = ownFourth;
    bool current = ownFourth;
    if (r.u != m_ratioU) {
        m_ratioU = r.u;
        voltage = true;
    }
    if (r.i != m_ratioI) {
        m_ratioI = r.i;
        current = true;
    }
    if (r.u4 != m_ratioU4) {
        m_ratioU4 = r.u4;
        voltage = true;
    }
    if (r.i4 != m_ratioI4) {
        m_ratioI4 = r.i4;
        current = true;
    }
    // Both format updates run under the settings lock, and each chooses the power format after its
    // own.
    if (voltage)
        UpdateVoltageFormat();
    if (current)
        UpdateCurrentFormat();
}

float CVKTArchivData::EffectiveVoltageRatio() const
{
    // With four inputs the larger ratio of the pair counts, so 100 and 400 give 400; other types
    // ignore ratio4.
    return m_connectionType == CVKTConfig::FourPhase ? std::max(m_ratioU, m_ratioU4) : m_ratioU;
}

float CVKTArchivData::EffectiveCurrentRatio() const
{
    return m_connectionType == CVKTConfig::FourPhase ? std::max(m_ratioI, m_ratioI4) : m_ratioI;
}

void CVKTArchivData::UpdatePowerFormat()
{
    // Power follows the product of the effective ratios, for example 400 · 50 = 20000.
    ChoosePowerFormat(EffectiveVoltageRatio() * EffectiveCurrentRatio(), m_powerFormat, m_powerMultiplier);
}

void CVKTArchivData::UpdateVoltageFormat()
{
    // The changed flag is set even when the chosen format stays the same.
    m_voltageScaleChanged = true;
    ChooseVoltageFormat(EffectiveVoltageRatio(), m_voltageFormat, m_voltageMultiplier);
    UpdatePowerFormat();
}

void CVKTArchivData::UpdateCurrentFormat()
{
    m_currentScaleChanged = true;
    ChooseCurrentFormat(EffectiveCurrentRatio(), m_currentFormat, m_currentMultiplier);
    UpdatePowerFormat();
}

float CVKTArchivData::GetRatioU() const
{
    std::lock_guard lock(m_settingsLock);
    return m_ratioU;
}

float CVKTArchivData::GetRatioU4() const
{
    std::lock_guard lock(m_settingsLock);
    return m_ratioU4;
}

float CVKTArchivData::GetRatioI() const
{
    std::lock_guard lock(m_settingsLock);
    return m_ratioI;
}

float CVKTArchivData::GetRatioI4() const
{
    std::lock_guard lock(m_settingsLock);
    return m_ratioI4;
}

int CVKTArchivData::GetConnectionType() const
{
    std::lock_guard lock(m_settingsLock);
    return m_connectionType;
}

int CVKTArchivData::GetRecordCapacity() const
{
    // Capacity depends on the connection type; any type not listed gives 30711.
    switch (GetConnectionType()) {
    case CVKTConfig::Single:
        return 4593;
    case CVKTConfig::TwoPhase:
        return 13299;
    case CVKTConfig::Aron:
        return 22005;
    case CVKTConfig::FourPhase:
        return 65535;
    default:
        return 30711;
    }
}

void CVKTArchivData::GetScaleU(float& ratio, float& ratio4, QString& format, int& multiplier) const
{
    std::lock_guard lock(m_settingsLock);
    ratio = m_ratioU;
    ratio4 = m_ratioU4;
    format = m_voltageFormat;
    multiplier = m_voltageMultiplier;
}

void CVKTArchivData::GetScaleI(float& ratio, float& ratio4, QString& format, int& multiplier) const
{
    std::lock_guard lock(m_settingsLock);
    ratio = m_ratioI;
    ratio4 = m_ratioI4;
    format = m_currentFormat;
    multiplier = m_currentMultiplier;
}

void CVKTArchivData::GetScalePower(QString& format, int& multiplier) const
{
    std::lock_guard lock(m_settingsLock);
    format = m_powerFormat;
    multiplier = m_powerMultiplier;
}

// ---- writers -------------------------------------------------------------------

void CVKTArchivData::AddConfigRecord(const CVKTConfig& config)
{
    // The image is zero-filled to kImageSize before ToRaw writes into it.
    QByteArray image(CVKTConfig::kImageSize, '\0');
    config.ToRaw(reinterpret_cast<BYTE*>(image.data()));
    const CTime now = Now();
    // ApplyRatios takes the settings lock while listLock is held, so listLock is taken first here.
    std::lock_guard list(listLock);
    CurrentListLocked().push_back({now.GetTime(), kRecordSettings, std::move(image)});
    ApplyRatios(RatiosOf(config));
    needConfigRecord = 0;
}

void CVKTArchivData::AddIdenRecord(const CIden& iden)
{
    QByteArray image(CIden::kImageSize, '\0');
    iden.ToRaw(reinterpret_cast<BYTE*>(image.data()));
    // The live windows name the model the measurement met, as an archive
    // window names the one its walk reads.
    m_modelIndex = iden.GetVKTModelIndex();
    const CTime now = Now();
    std::lock_guard list(listLock);
    CurrentListLocked().push_back({now.GetTime(), kRecordIden, std::move(image)});
}

int CVKTArchivData::AddMeasurementRecord(const CAktData& values)
{
    // queueLock covers m_previous from the comparison to its update, so two calls cannot both diff
    // against the same record.
    std::lock_guard queue(queueLock);
    const CTime now = Now();
    lastMeasurementTime = now;
    std::uint8_t type = kRecordFull;
    int wasDue = 0;
    QByteArray payload;
    // A record of changes needs the same quantities present as the one before.
    const bool samePresence = (values.GetSelection() & 0xFF) == (m_previous.GetSelection() & 0xFF);
    // A full record goes out when one is due or when the presence bits changed, but only the due
    // case returns 1. A changed presence with no full record due writes a full record and returns
    // 0.
    if (!needFullRecord && samePresence) {
        payload = values.PackDifference(m_previous);
        type = kRecordChanged;
    } else {
        wasDue = needFullRecord;
        payload = values.PackFull();
        needFullRecord = 0;
    }
    // The next call diffs against these values, whatever type this record took.
    m_previous = values;
    Newest().Publish(values);
    {
        std::lock_guard list(listLock);
        CurrentListLocked().push_back({now.GetTime(), type, std::move(payload)});
    }
    ++blockRecordCount;
    return wasDue;
}

void CVKTArchivData::GetLatestData(CAktData& out, int& newValues) const
{
    Newest().Get(out, newValues);
}

// ---- header and file names -----------------------------------------------------

void CVKTArchivData::InitHeader(int slotTotal, const QString& name, BOOL plainName)
{
    // The name is built from the current time and the .vkt extension.
    SetNewHeader(slotTotal, VKArchivFileName(name, plainName != 0, Now(), Extension()));
}

void CVKTArchivData::RollFileName()
{
    std::lock_guard ring(ringLock);
    // Without a header there is no name to roll.
    if (!header)
        return;
    header->name = RollVKArchivFileName(header->name, startTime, Extension());
    // The new file holds none of the old file's blocks; the store puts the
    // completed block into its slot 0.
    std::fill(header->slotTable.begin(), header->slotTable.end(), 0);
}
