#include "link/Pristroj.h"

#include "link/CommandsVKT.h"

#include "archive/store/ArchivHost.h"
#include "archive/store/VKArchivData.h"
#include "archive/store/VKTArchivData.h"
#include "model/VKBexor.h"
#include "model/VKEnergy.h"
#include "model/VKTBexor.h"
#include "model/VKTEnergy.h"

#include <QDir>

#include <functional>
#include <mutex>
#include <optional>

using platform::CTime;
using platform::CTimeSpan;

// What the measurement thread read for the next store, and what the last
// store leaves it to judge which reads the next one needs. The tariff goes
// with a reading only when the reading may begin a block: a block of the
// reading's meter period is not known to stand last in the file the archive
// now writes, with nothing held before it. A store that still finds no
// tariff where it needs one fails as an unread tariff does, and the next
// reading brings it.
struct CMeterStep {
    struct Fetched {
        CTime at;  // when the reading was taken
        CTime due; // the quarter hour it stands for, when given
        std::optional<CVKEData> vkData;
        std::optional<CVKETarif> vkTariff;
        std::optional<CVKTEDataRec> vktCurrent;
        std::optional<CVKTETarif> vktTariff;
        std::optional<CVKTEData> vktTotals;
        int vktTotalsNumber = 0; // the record number the totals were asked under; 0 not asked
        int clockDeviation = 0;  // the synchronisation tries still owed after the read
    };
    struct Known {
        bool blockStands = false; // a block of `period` stands last, nothing held
        CTime period;
        QString file;         // the file that holds it
        bool pending = false; // a VKT reading waits to be stored
        // A new VKT period was found by a store that then had to wait for
        // the registers of a missed instant: its block is still to begin.
        bool blockDue = false;
    };

    std::mutex lock;
    std::optional<Fetched> fetched;
    Known known;
    CTime lastDue; // the store's own: the quarter hour of the last reading taken

    Known GetKnown()
    {
        std::lock_guard guard(lock);
        return known;
    }
    void SetKnown(Known k)
    {
        std::lock_guard guard(lock);
        known = std::move(k);
    }
    void Put(Fetched f)
    {
        std::lock_guard guard(lock);
        fetched = std::move(f);
    }
    std::optional<Fetched> Take()
    {
        std::lock_guard guard(lock);
        return std::exchange(fetched, std::nullopt);
    }
};

std::shared_ptr<CMeterStep> MakeMeterStep()
{
    return std::make_shared<CMeterStep>();
}

namespace {

// Leaves the next fetch what a store found, on every way out of it.
class KnownOnExit {
public:
    KnownOnExit(CMeterStep& step, std::function<bool()> pending) : m_step(step), m_pending(std::move(pending)) {}
    KnownOnExit(const KnownOnExit&) = delete;
    KnownOnExit& operator=(const KnownOnExit&) = delete;
    ~KnownOnExit()
    {
        known.pending = m_pending && m_pending();
        m_step.SetKnown(std::move(known));
    }
    CMeterStep::Known known;

private:
    CMeterStep& m_step;
    std::function<bool()> m_pending;
};

// Whether a reading of meter period `period` may begin a block.
bool MayBeginBlock(const CMeterStep::Known& known, CTime period, const CArchivData& archiv)
{
    return !known.blockStands || known.period != period || known.file != archiv.GetFilePath();
}

// Up to three tries of one read.
template <class Fn>
bool ThreeTries(Fn&& read)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (read())
            return true;
    }
    return false;
}

// The last grid instant of the clock at or before `t`.
CTime InstantAtOrBefore(const CArchivIntervalClock& clock, CTime t)
{
    return clock.NextTime(t) - CTimeSpan(clock.GetIntervalSeconds());
}

// Ends a meter write. After a write the disk refused, the file is opened
// again as it is on disk (what was written before stays usable) and the
// user learns once per run of failures that the readings wait in memory.
// Without a stream the disk refused to make the stream itself, and the
// file was reopened then.
void EndMeterWrite(CPristroj& entry, CArchivData& archiv, std::unique_ptr<CArchivStream>& stream, bool failed)
{
    if (failed && stream)
        archiv.ReleaseAndReportError(stream);
    else
        archiv.ReleaseStream(stream);
    if (archiv.NoteMeterWrite(!failed))
        archiv.Host().NotifyNotWritten(
            QStringLiteral("Data elektroměru přístroje %1 se nepodařilo zapsat do archivu %2.\n"
                           "Zůstávají v paměti a zapíší se při dalším pokusu.")
                .arg(entry.m_nazev, QDir::toNativeSeparators(archiv.GetWritePath())));
}

// The VK meter: a block per reset time of its counters. A reading the
// archive does not take is held and goes in, in order, with the next one.
void FetchVKMeterReading(CPristroj& entry, CMeterStep::Fetched& f)
{
    const auto& archiv = static_cast<const CVKArchivData&>(*entry.GetArchivData());
    CVKEData data;
    if (!ThreeTries([&] { return entry.ReadVKEnergyData(data) != 0; }))
        return;
    f.at = entry.Clock().CurrentTime();
    f.vkData = data;
    if (MayBeginBlock(entry.m_meterStep->GetKnown(), data.GetTime(), archiv)) {
        CVKETarif tariff;
        if (ThreeTries([&] { return entry.ReadVKTariff(tariff) != 0; }))
            f.vkTariff = tariff;
    }
}

BOOL StoreVKMeterRecord(CPristroj& entry, const CMeterStep::Fetched& f)
{
    auto& archiv = static_cast<CVKArchivData&>(*entry.GetArchivData());
    if (!f.vkData)
        return 0;
    CMeterStep& step = *entry.m_meterStep;
    if (f.due.GetTime() > 0) {
        if (f.due == step.lastDue)
            return 1; // that quarter hour's reading was taken already
        step.lastDue = f.due;
    }
    KnownOnExit leave(step, {});
    auto& held = archiv.HeldMeterReadings();
    held.push_back({f.at, *f.vkData});

    std::unique_ptr<CArchivStream> stream;
    CBexorIndex index;
    bool refused = false;
    if (!archiv.OpenOrCreateBexorStream(stream, index, &refused)) {
        if (refused)
            EndMeterWrite(entry, archiv, stream, true);
        return 0;
    }

    std::size_t written = 0;
    bool failed = false;
    std::optional<CBexorBlock> block;
    for (const auto& [at, reading] : held) {
        if (index.GetBlockCount() > 0 && index.GetLastTime() == reading.GetTime()) {
            failed = !index.AppendEntry(*stream, at, reading.GetCounters());
        } else {
            if (!block) {
                if (!f.vkTariff)
                    break;
                CBexorBlock read;
                read.GetTarif() = *f.vkTariff;
                read.SetMultiplier(archiv.GetRatioU() * archiv.GetRatioI());
                block = read;
            }
            failed = !index.AppendBlock(*stream, reading.GetTime(), *block, CBexorEntry(at, reading.GetCounters()));
        }
        if (failed)
            break;
        ++written;
    }
    held.erase(held.begin(), held.begin() + std::ptrdiff_t(written));
    if (!failed && held.empty() && index.GetBlockCount() > 0) {
        leave.known.blockStands = true;
        leave.known.period = index.GetLastTime();
        leave.known.file = archiv.GetFilePath();
    }
    EndMeterWrite(entry, archiv, stream, failed);
    return held.empty();
}

// Where a clock that has never run picks up: after the newest stored entry;
// with no entry stored, one interval before what was last recorded, so that
// the instant just passed is still fetched (a ring that is overwritten keeps
// no such past, and waits for the next instant instead).
void StartMeterClock(CVKTArchivData& archiv, BOOL overwrite)
{
    CArchivIntervalClock& clock = archiv.IntervalClock();
    const CTime now = clock.Now();
    CTime period = CArchivIntervalClock::Epoch();
    CTime start;
    bool found = false;
    std::unique_ptr<CArchivStream> stream;
    CVKTBexorIndex index;
    if (archiv.OpenBexorStream(stream, index) && index.GetBlockCount() > 0) {
        period = index.GetLastKey();
        CVKTBexorBlock newest;
        if (index.ReadBlock(*stream, index.GetBlockCount() - 1, newest) && newest.GetEntryCount() > 0) {
            start = newest.GetLastTime();
            found = true;
        }
    }
    archiv.ReleaseStream(stream);
    if (!found && !overwrite) {
        const CTime recorded = archiv.GetNewestDataTime();
        start = (recorded.GetTime() > 0 ? recorded : now) - CTimeSpan(clock.GetIntervalSeconds());
        found = true;
    }
    if (!found)
        start = InstantAtOrBefore(clock, now);
    archiv.SetMeterPeriodTime(period);
    clock.SetStartOnce(start);
}

// The VKT meter: a reading at each instant of the meter archive's interval
// clock, kept pending until stored; a block per meter period (its reset
// time). The reads: the registers of an instant gone by while the clock is
// overdue; the current reading unless one is pending (or when those
// registers could not be read), with the clock synchronisation the thread
// still owes after it.
void FetchVKTMeterReading(CPristroj& entry, CMeterStep::Fetched& f, int clockDeviation)
{
    auto& archiv = static_cast<CVKTArchivData&>(*entry.GetArchivData());
    CArchivIntervalClock& clock = archiv.IntervalClock();
    f.clockDeviation = clockDeviation;
    if (clock.Get() < 0 || clock.IsBeforeNextTime())
        return;
    const CMeterStep::Known known = entry.m_meterStep->GetKnown();
    bool tariffAsked = false;
    const auto readTariff = [&] {
        tariffAsked = true;
        CVKTETarif tariff;
        if (ThreeTries([&] { return entry.ReadVKTTariff(tariff) != 0; }))
            f.vktTariff = tariff;
    };
    const auto readCurrent = [&] {
        CVKTEDataRec reading;
        if (!ThreeTries([&] { return entry.ReadVKTEnergyData(reading) != 0; }))
            return;
        f.at = clock.Now();
        f.vktCurrent = reading;
        if (MayBeginBlock(known, reading.GetResetTime(), archiv))
            readTariff();
        if (entry.m_synchronizovat) {
            for (int call = 0; call < 2 && f.clockDeviation >= 1 && f.clockDeviation <= 11; ++call) {
                if (entry.SyncVKTClock() == 0)
                    f.clockDeviation = 0;
            }
        }
    };
    const auto readTotals = [&] {
        CVKTEData totals;
        f.vktTotalsNumber = clock.GetRecordNumber();
        if (ThreeTries([&] {
                return entry.Request(commands::ReadVKTEnergyTotals, totals, BYTE(f.vktTotalsNumber)) != 0;
            }))
            f.vktTotals = totals;
    };

    if (clock.IsOverdue()) {
        readTotals();
        if (!f.vktTotals && !known.pending)
            readCurrent(); // the missed instant may be given up for it
    } else if (!known.pending) {
        readCurrent();
        // A clock in step that shows the instant before this one went by
        // unrecorded: its registers are asked for in the same call.
        if (f.vktCurrent && entry.m_synchronizovat && f.clockDeviation == 0 && clock.IsStartSet()
            && f.at.GetTime() - 60 > clock.NextTime().GetTime())
            readTotals();
    }
    if (!tariffAsked && MayBeginBlock(known, f.vktCurrent ? f.vktCurrent->GetResetTime() : known.period, archiv))
        readTariff();
}

// One store of a VKT meter reading, in the order a reader checks it: the
// reading of the instant that has come and its meter period, the instant
// the clock found missed, the tariff a block to begin needs, then the
// write. A step that answers false ends the store with nothing written;
// the thread fetches again for its next call.
class VKTMeterStore {
public:
    VKTMeterStore(CPristroj& entry, const CMeterStep::Fetched& f)
        : m_entry(entry), m_f(f), m_archiv(static_cast<CVKTArchivData&>(*entry.GetArchivData())),
          m_clock(m_archiv.IntervalClock()), m_newBlock(entry.m_meterStep->GetKnown().blockDue),
          m_leave(*entry.m_meterStep, [this] { return m_archiv.GetPendingMeterRecord() != nullptr; })
    {
    }

    BOOL Run()
    {
        // A block that a store before found due and left for this call
        // begins under the tariff read for it.
        if (m_newBlock && !TakeTariff()) {
            m_leave.known.blockDue = true;
            return 0;
        }
        if (!m_archiv.GetPendingMeterRecord() && !m_clock.IsOverdue() && !TakeReading())
            return 0;
        if (!SettleMissedInstant())
            return 0;
        if (!OpenStream())
            return 0;
        WriteHeldReadings();
        BOOL stored = WriteMissedInstant();
        if (!m_clock.IsOverdue())
            stored = WritePendingReading(stored);
        if (!m_failed && m_archiv.HeldMeterRecords().empty() && !m_newBlock && m_index.GetBlockCount() > 0
            && m_index.GetLastKey() == m_archiv.GetMeterPeriodTime()) {
            m_leave.known.blockStands = true;
            m_leave.known.period = m_archiv.GetMeterPeriodTime();
            m_leave.known.file = m_archiv.GetFilePath();
        }
        EndMeterWrite(m_entry, m_archiv, m_stream, m_failed);
        return stored;
    }

private:
    // The tariff: the one the thread read with this reading, if any.
    bool TakeTariff()
    {
        m_haveTariff = m_f.vktTariff.has_value();
        if (m_haveTariff)
            m_tariff = *m_f.vktTariff;
        return m_haveTariff;
    }

    // The period: the reading of the instant that has come, kept pending
    // until stored. A meter reset shows as a new meter period, whose
    // readings go into a block of their own.
    bool TakeReading()
    {
        if (!m_f.vktCurrent)
            return false;
        const CVKTEDataRec& reading = *m_f.vktCurrent;
        if (!m_clock.IsStartSet())
            StartMeterClock(m_archiv, m_entry.m_prepisovat);
        if (reading.GetResetTime() != m_archiv.GetMeterPeriodTime()) {
            m_newBlock = true;
            if (reading.GetResetTime() > m_clock.GetStart())
                m_clock.SetStart(reading.GetResetTime());
            if (!TakeTariff())
                return false;
            m_archiv.SetMeterPeriodTime(reading.GetResetTime());
        }
        const CTime now = m_f.at;
        if (m_clock.IsAtBoundary(now))
            m_archiv.SetPendingMeterRecord(reading.GetData());
        else
            m_archiv.DropPendingMeterRecord();

        // Only an instrument clock known to be in step may say that an
        // instant went by unrecorded.
        if (m_entry.m_synchronizovat && m_f.clockDeviation == 0) {
            m_clock.CheckOverdue();
            m_archiv.SetPendingMeterTime(now);
        } else {
            m_archiv.SetPendingMeterTime(now);
            m_clock.ClearOverdue();
        }
        return true;
    }

    // The missed instants: an overdue clock's instant goes in with the
    // registers the thread read for it, or is given up.
    bool SettleMissedInstant()
    {
        if (!m_clock.IsOverdue())
            return true;
        if (m_f.vktTotalsNumber != m_clock.GetRecordNumber()) {
            // Not asked for this instant (the reading just taken showed it
            // missed): the thread asks with its next call, which begins the
            // block of a period found now with that instant.
            m_leave.known.blockDue = m_newBlock;
            return false;
        }
        if (m_f.vktTotals) {
            if (m_clock.IsAtBoundary(m_f.vktTotals->GetTime()))
                m_missed = *m_f.vktTotals;
            return true;
        }
        // The missed instant is asked for again until a newer one than the
        // instant the pending reading (or the missed one itself) belongs to
        // has come; then it is given up, so that waiting for it never keeps
        // the newer instants from being read.
        const CVKTEData* pending = m_archiv.GetPendingMeterRecord();
        const CTime awaited = pending ? InstantAtOrBefore(m_clock, pending->GetTime()) : m_clock.NextTime();
        if (InstantAtOrBefore(m_clock, m_clock.Now()) <= awaited)
            return false;
        m_clock.AdvanceStart();
        if (m_clock.CheckOverdue())
            return false;
        // Giving up must not cost the instant that has just come as well.
        return m_archiv.GetPendingMeterRecord() || (TakeReading() && !m_clock.IsOverdue());
    }

    // The file's stream, and the tariff for a period whose block was never
    // begun (its start failed, or the file changed). A stream the disk
    // would not make fails as a write: the reading is held and the clock
    // goes on.
    bool OpenStream()
    {
        bool refused = false;
        if (!m_archiv.OpenOrCreateBexorStream(m_stream, m_index, &refused) && !refused)
            return false;
        m_failed = refused;
        if (!m_failed && !m_newBlock && m_archiv.GetMeterPeriodTime() != m_index.GetLastKey()) {
            m_newBlock = true;
            m_clock.SetStartBefore(m_clock.Now());
            if (!TakeTariff()) {
                m_archiv.ReleaseStream(m_stream);
                return false;
            }
            m_clock.CheckOverdue();
        }
        return true;
    }

    float Multiplier() const { return m_archiv.GetRatioU() * m_archiv.GetRatioI(); }

    // The write, first: readings the disk did not take go first, each into
    // the block of its period (begun for it in a file that has none yet),
    // and nothing newer goes before them.
    void WriteHeldReadings()
    {
        auto& held = m_archiv.HeldMeterRecords();
        std::size_t caughtUp = 0;
        for (; !m_failed && caughtUp < held.size(); ++caughtUp) {
            const auto& [period, reading] = held[caughtUp];
            if (m_index.GetBlockCount() > 0 && m_index.GetLastKey() == period) {
                m_failed = !m_index.AppendEntry(*m_stream, reading);
            } else {
                if (!m_haveTariff && !TakeTariff())
                    break;
                m_failed = !m_index.AppendBlock(*m_stream, m_tariff, Multiplier(), DWORD(m_clock.Get()), period,
                                                &reading);
            }
            if (m_failed)
                break;
        }
        held.erase(held.begin(), held.begin() + std::ptrdiff_t(caughtUp));
        m_behind = !held.empty();
        if (!m_behind && m_newBlock && m_index.GetBlockCount() > 0
            && m_index.GetLastKey() == m_archiv.GetMeterPeriodTime())
            m_newBlock = false; // a held reading began the period's block
    }

    // Begins the period's block (with `reading` first, when given) or adds
    // `reading` to it; nothing while older readings wait or after a failed
    // write.
    BOOL Store(const CVKTEData* reading)
    {
        if (m_failed || m_behind)
            return 0;
        if (m_newBlock) {
            const BOOL begun = m_index.AppendBlock(*m_stream, m_tariff, Multiplier(), DWORD(m_clock.Get()),
                                                   m_archiv.GetMeterPeriodTime(), reading);
            if (begun)
                m_newBlock = false;
            m_failed = !begun;
            return begun;
        }
        if (!reading)
            return 0;
        m_failed = !m_index.AppendEntry(*m_stream, *reading);
        return !m_failed;
    }

    // The write, then: the missed instant's registers, when they belong to
    // it; the clock goes past the instant unless they could not be stored.
    BOOL WriteMissedInstant()
    {
        if (!m_clock.IsOverdue())
            return 0;
        BOOL stored = 0;
        if (m_missed || m_newBlock)
            stored = Store(m_missed ? &*m_missed : nullptr);
        if (!m_missed || stored) {
            m_clock.AdvanceStart();
            m_clock.CheckOverdue();
        }
        return stored;
    }

    // The write, last: the pending reading of the instant that has come
    // (or the new period's empty block); `stored` is what went before.
    BOOL WritePendingReading(BOOL stored)
    {
        const CVKTEData* pending = m_archiv.GetPendingMeterRecord();
        if (pending || m_newBlock) {
            stored = Store(pending);
            const bool hold = pending && !stored && (m_failed || m_behind);
            if (hold) {
                // The disk did not take it: held, it goes into its period's
                // block later while the clock goes on to the instants after it.
                m_archiv.HeldMeterRecords().push_back({m_archiv.GetMeterPeriodTime(), *pending});
            }
            if (!pending || stored || hold) {
                // A reading stored late still stands for its own instant: the
                // instants after it stay due.
                m_clock.SetStart(pending ? InstantAtOrBefore(m_clock, pending->GetTime()) : m_clock.Now());
                m_clock.ClearOverdue();
                m_archiv.DropPendingMeterRecord();
            }
        }
        if (!m_archiv.GetPendingMeterRecord() && m_clock.Now() > m_clock.NextTime()) {
            // The instant was missed and cannot be fetched later: wait for the
            // next one rather than have the thread ask again and again. An
            // instant whose minute is still running is read yet.
            m_clock.SetStartBefore(m_clock.Now());
        }
        return stored;
    }

    CPristroj& m_entry;
    const CMeterStep::Fetched& m_f;
    CVKTArchivData& m_archiv;
    CArchivIntervalClock& m_clock;
    bool m_newBlock; // the store begins a block of the current meter period
    KnownOnExit m_leave;
    CVKTETarif m_tariff;
    bool m_haveTariff = false;
    std::optional<CVKTEData> m_missed; // the missed instant's registers, when they belong to it
    std::unique_ptr<CArchivStream> m_stream;
    CVKTBexorIndex m_index;
    bool m_failed = false; // a write failed, or the disk would not make the stream
    bool m_behind = false; // held readings still wait: nothing newer goes in
};

BOOL StoreVKTMeterRecord(CPristroj& entry, const CMeterStep::Fetched& f)
{
    const CArchivIntervalClock& clock = static_cast<CVKTArchivData&>(*entry.GetArchivData()).IntervalClock();
    // A negative interval code keeps the meter out of the archive.
    if (clock.Get() < 0 || clock.IsBeforeNextTime())
        return 1;
    return VKTMeterStore(entry, f).Run();
}

} // namespace

void CPristroj::FetchEnergyMeterReading(int clockDeviation, CTime due)
{
    CMeterStep::Fetched f;
    f.due = due;
    if (m_archiv && m_type == kVK)
        FetchVKMeterReading(*this, f);
    else if (m_archiv && m_type == kVKT)
        FetchVKTMeterReading(*this, f, clockDeviation);
    m_meterStep->Put(std::move(f));
}

BOOL CPristroj::StoreEnergyMeterRecord()
{
    // Nothing fetched stores as nothing read.
    const CMeterStep::Fetched f = m_meterStep->Take().value_or(CMeterStep::Fetched{});
    if (!m_archiv)
        return 0;
    if (m_type == kVK)
        return StoreVKMeterRecord(*this, f);
    if (m_type == kVKT)
        return StoreVKTMeterRecord(*this, f);
    return 0;
}

BOOL CPristroj::ReadEnergyMeterRecord(int clockDeviation)
{
    FetchEnergyMeterReading(clockDeviation);
    return StoreEnergyMeterRecord();
}
