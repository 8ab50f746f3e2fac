#include "charts_stats/VKStatistics.h"

#include "archive/store/VKArchivData.h"
#include "charts_stats/StatWalk.h"
#include "charts_stats/VKFamilyStatEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace charts::stats {

namespace {

using Engine = CVKFamilyStatEngine;

struct VKKey {
    bool known = false;
    bool direct = false; // no voltage transformer
    int connection = 0;
    bool operator==(const VKKey&) const = default;
};

constexpr int kConnectionAron = 2;

// The groups of quantities the feeding threads of a run take. The power
// windows cost the most: the windows of the shown powers and those the
// windows' power factors come from are apart; the other groups are put
// together so that no thread takes much more than they do.
constexpr std::size_t kSplitEngines = 4;
constexpr std::array<unsigned, kSplitEngines> kSplit = {
    CVKFamilyStatEngine::kVoltages | CVKFamilyStatEngine::kCurrents,
    CVKFamilyStatEngine::kRecordPowers | CVKFamilyStatEngine::kPowerLevels, CVKFamilyStatEngine::kPowerWindows,
    CVKFamilyStatEngine::kFactorWindows};

constexpr Engine::Units kUnits = {10.0f, 3200.0f, 320000.0f};

// What a measurement record hands the accumulators, read from the record
// once (with the ratios, wiring and recording in force) and fed to every
// engine that takes a part of it. The floats are the very ones the engines
// are fed, so it does not matter which thread worked them out.
struct VKRecordValues {
    enum VoltageState : std::uint8_t { kValue, kMissing, kMissingDrop };
    struct Power {
        float p = 0.0f, q = 0.0f, s = 0.0f;
        float factorApparent = 0.0f; // the apparent power of the power factor
        float displacement = 0.0f;
        bool hasP = false, hasQ = false, hasS = false;
        bool factor = false;
        bool hasDisplacement = false;
        bool qNegative = false; // of the displacement
    };

    std::uint32_t time = 0;
    // U1, U2, U3, U12, U23, U31: the value where taken (else 0).
    std::array<float, 6> voltage{};
    std::array<VoltageState, 6> voltageState{};
    bool unbalance = false; // all three line voltages are there
    std::array<float, 3> current{}; // where taken (else 0)
    std::array<bool, 3> currentPresent{};
    std::array<float, 6> thd{}; // voltages, then currents
    std::array<bool, 6> thdPresent{};
    std::array<Power, 4> power{}; // the phases, then the three-phase values
};

// The record's values into the accumulators `e` takes.
void Feed(Engine& e, const VKRecordValues& v)
{
    e.BeginRecord(CTime(v.time));
    if (e.TakesVoltages()) {
        for (int k = 0; k < 6; ++k) {
            const auto state = v.voltageState[std::size_t(k)];
            if (state == VKRecordValues::kValue)
                e.Voltage(k, v.voltage[std::size_t(k)]);
            else
                e.VoltageMissing(k, state == VKRecordValues::kMissingDrop);
            e.VoltageLow(k, v.voltage[std::size_t(k)]);
        }
        if (v.unbalance)
            e.Unbalance(v.voltage[3], v.voltage[4], v.voltage[5]);
        else
            e.UnbalanceMissing();
    }
    if (e.TakesCurrents()) {
        for (int k = 0; k < 3; ++k) {
            const auto i = std::size_t(k);
            if (v.currentPresent[i])
                e.Current(k, v.current[i]);
            else
                e.CurrentMissing(k);
            e.CurrentLimits(k, v.current[i]);
            if (v.thdPresent[i])
                e.Thd(k, v.thd[i]);
            else
                e.ThdMissing(k);
            if (v.thdPresent[3 + i])
                e.Thd(6 + k, v.thd[3 + i]);
            else
                e.ThdMissing(6 + k);
        }
    }
    if (e.TakesPowers()) {
        for (int phase = 0; phase < 4; ++phase) {
            const VKRecordValues::Power& w = v.power[std::size_t(phase)];
            if (!(w.hasP || w.hasQ || w.hasS))
                e.PowerMissing(phase);
            if (w.hasP)
                e.ActivePower(phase, w.p);
            if (w.hasQ)
                e.ReactivePower(phase, w.q);
            if (w.hasS)
                e.ApparentPower(phase, w.s);
            if (w.hasP && w.hasQ) {
                e.ActiveByClass(phase, w.p, w.q);
                if (w.factor)
                    e.PowerFactor(phase, w.p, w.q, w.factorApparent, true);
            }
            if (w.hasDisplacement)
                e.Displacement(phase, w.displacement, w.qNegative);
        }
    }
    e.EndRecord();
}

// The steps of a walk handed from the thread that reads the records to the
// threads that feed the accumulators, a chunk at a time: the reader fills a
// chunk while the feeders work through those before it, and a chunk is
// filled again once every feeder is done with it. So the records are
// decoded once, and the steps held stay a few chunks however long the
// window.
class CStepPipe {
public:
    struct Step {
        enum Kind : std::uint8_t { kRecord, kSegment, kInterval, kFinish };
        Kind kind = kRecord;
        bool inWindow = false; // kInterval
        int value = 0;         // kInterval: the seconds; kFinish: the index of its applicable
        VKRecordValues record; // kRecord; its time also the start or end of a segment
    };
    struct Chunk {
        std::vector<Step> steps;
        std::vector<Engine::Applicable> applicable;
    };

    explicit CStepPipe(std::size_t feeders) : m_feeders(feeders) {}

    // The reader's side: a step to fill in (handed on with the chunk);
    // Close once the walk is over, also when it failed.
    Step& Add(Step::Kind kind)
    {
        if (m_filling == nullptr || m_filling->steps.size() == kChunkSteps) {
            Publish();
            Acquire();
        }
        Step& step = m_filling->steps.emplace_back();
        step.kind = kind;
        return step;
    }
    void Finish(std::uint32_t end, const Engine::Applicable& applicable)
    {
        Step& step = Add(Step::kFinish);
        step.record.time = end;
        try {
            m_filling->applicable.push_back(applicable);
        } catch (...) {
            m_filling->steps.pop_back();
            throw;
        }
        step.value = int(m_filling->applicable.size()) - 1;
    }
    void Close()
    {
        Publish();
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }

    // A feeder's side: every chunk in turn into `take`, until the reader
    // closed the pipe.
    template <class F>
    void Drain(F&& take)
    {
        for (std::size_t n = 0;; ++n) {
            const std::size_t slot = n % kChunks;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return n < m_published || m_closed; });
                if (n == m_published)
                    return;
            }
            take(std::as_const(m_chunks[slot]));
            bool last = false;
            {
                const std::lock_guard lock(m_mutex);
                last = --m_pending[slot] == 0;
            }
            if (last)
                m_free.notify_one();
        }
    }

private:
    // A few thousand records a chunk make the hand-overs rare. The feeders
    // go at their own pace a few chunks apart: on a busy machine one of them
    // held up for a while then stops neither the reader nor the others at
    // once. The ring is long so that the chunk the reader fills again was
    // read by the feeders long before, its lines most likely gone from
    // their caches: with a ring of 8 the reader, the walk's slowest thread,
    // ran measurably slower beside the feeders. 32 chunks are some 26 MiB,
    // less than half of what a year's window holds.
    static constexpr std::size_t kChunkSteps = 4096;
    static constexpr std::size_t kChunks = 32;

    void Publish()
    {
        if (m_filling == nullptr)
            return;
        m_filling = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            m_pending[m_published % kChunks] = m_feeders;
            ++m_published;
        }
        m_ready.notify_all();
    }
    void Acquire()
    {
        {
            std::unique_lock lock(m_mutex);
            const std::size_t slot = m_published % kChunks;
            m_free.wait(lock, [&] { return m_pending[slot] == 0; });
            m_filling = &m_chunks[slot];
        }
        // Every feeder is done with it. Only the chunks a window reaches
        // take memory: a day's statistics fill one.
        m_filling->steps.clear();
        m_filling->applicable.clear();
        m_filling->steps.reserve(kChunkSteps);
    }

    const std::size_t m_feeders;
    std::array<Chunk, kChunks> m_chunks;
    Chunk* m_filling = nullptr; // the reader's alone
    std::mutex m_mutex;
    std::condition_variable m_ready; // a chunk published, or the pipe closed
    std::condition_variable m_free;  // a chunk done with
    std::array<std::size_t, kChunks> m_pending{};
    std::size_t m_published = 0;
    bool m_closed = false;
};

// A feeder's work: the steps of each chunk into its engine, one result per
// segment.
void FeedSteps(const CStepPipe::Chunk& chunk, Engine& e, std::vector<CVKStatResult>& results)
{
    for (const CStepPipe::Step& step : chunk.steps) {
        switch (step.kind) {
        case CStepPipe::Step::kRecord:
            Feed(e, step.record);
            break;
        case CStepPipe::Step::kSegment:
            e.Reset(CTime(step.record.time));
            break;
        case CStepPipe::Step::kInterval:
            if (e.Core().TakeInterval(step.value, step.inWindow))
                e.SetInterval(e.Core().Interval());
            break;
        case CStepPipe::Step::kFinish:
            e.Finish(results.emplace_back(), CTime(step.record.time), chunk.applicable[std::size_t(step.value)]);
            break;
        }
    }
}

class CVKStatEngine {
public:
    using Key = VKKey;
    using Result = CVKStatResult;
    static constexpr bool kBlockKinds = true;

    // With a pipe the engine only reads the records and hands what they
    // give to the pipe's feeders; its own accumulators stay empty.
    CVKStatEngine(CVKStatSettings& settings, float ratioU, float ratioI, CStepPipe* pipe = nullptr)
        : m_core(settings, kUnits, pipe ? 0u : unsigned(Engine::kAll)), m_pipe(pipe), m_ratioU(ratioU),
          m_ratioI(ratioI)
    {
    }

    Key InitialKey() const { return {}; }
    bool ReadKey(const CArchivRecord& r, Key& key) const
    {
        CVKConfig config;
        if (r.type != kRecordSettings || !CVKArchivData::DecodeConfigRecord(r, config))
            return false;
        key = {true, config.GetDirectVoltage() != 0, config.GetConnection()};
        return true;
    }
    bool NeedsDefaults() const { return m_core.Settings().filled == 0; }
    void TakeDefaults(const CArchivRecord& r);
    void MarkFilled() { m_core.Settings().filled = 1; }
    void UseKey(const Key&) {}
    void UseSettings(const CArchivRecord& r)
    {
        CVKConfig config;
        if (!CVKArchivData::DecodeConfigRecord(r, config))
            return;
        m_ratioU = float(config.GetVtRatio());
        m_ratioI = float(config.GetCtRatio());
    }
    bool Decode(const CArchivRecord& r)
    {
        if (r.type == kRecordStatus) {
            m_hasStatus = CVKArchivData::DecodeStatus(r, m_status) != 0;
            m_recorded = Recording();
            return false;
        }
        const bool taken = r.type == kRecordFull      ? m_image.TakeFull(r) != 0
                           : r.type == kRecordChanged ? m_image.TakeChanged(r) != 0
                                                      : false;
        if (taken)
            m_image.ReadValues(m_values);
        return taken;
    }
    StatusPeriodFn StatusPeriods() const
    {
        return [](const CArchivRecord& r) {
            CVKStatus status;
            return CVKArchivData::DecodeStatus(r, status) ? status.GetRecordPeriodSeconds() : 0;
        };
    }
    CStatEngineCore& Core() { return m_core.Core(); }
    void SetDownloaded(bool downloaded)
    {
        m_downloaded = downloaded;
        m_recorded = Recording();
    }

    void Reset(CTime start, const Key& key)
    {
        m_connection = key.connection;
        m_core.Reset(start);
        if (m_pipe)
            m_pipe->Add(CStepPipe::Step::kSegment).record.time = start.GetTime();
    }
    void TakeInterval(int seconds, bool inWindow)
    {
        if (m_core.Core().TakeInterval(seconds, inWindow))
            m_core.SetInterval(m_core.Core().Interval());
        if (m_pipe) {
            CStepPipe::Step& step = m_pipe->Add(CStepPipe::Step::kInterval);
            step.value = seconds;
            step.inWindow = inWindow;
        }
    }
    void SetInterval(int seconds) { m_core.SetInterval(seconds); }
    void AddRecord(const CArchivRecord& r);
    void Finish(Result& out, CTime end);

private:
    // What the downloads of the segment recorded (nothing without a status).
    struct Recorded {
        int voltages = 3, currents = 3;
        int voltageHarmonics = 2, currentHarmonics = 2;
        int powerCount = 3, powerKind = -1; // -1: every kind
        bool powerFactor = true;
    };
    Recorded Recording() const;
    void ReadVoltages(VKRecordValues& v, const Recorded& rec) const;
    void ReadCurrents(VKRecordValues& v, const Recorded& rec) const;
    void ReadPowers(VKRecordValues& v, const Recorded& rec) const;
    bool PhaseVoltageTaken(int i, const Recorded& rec) const
    {
        if (m_connection == kConnectionAron)
            return false;
        return !m_downloaded || (rec.voltages > i && m_connection != 1);
    }
    bool LineVoltageTaken(int i, const Recorded& rec) const
    {
        if (m_downloaded)
            return rec.voltages > i && (m_connection == 1 || (i == 1 && m_connection == kConnectionAron));
        return !(m_connection == kConnectionAron && i == 1);
    }
    bool CurrentTaken(int i, const Recorded& rec) const { return !m_downloaded || i < rec.currents; }
    bool ThdTaken(int i, int mode) const { return !m_downloaded || (i == 0 ? mode >= 1 : mode == 2); }
    bool VoltageThdTaken(int i, const Recorded& rec) const
    {
        return ThdTaken(i, rec.voltageHarmonics) && !(i == 1 && m_connection == kConnectionAron);
    }
    // kind 0 P, 1 Q, 2 S.
    bool PhasePowerTaken(int i, int kind, const Recorded& rec) const
    {
        if (m_connection == kConnectionAron || SeparateTotal(rec))
            return false;
        return !m_downloaded || ((rec.powerKind < 0 || rec.powerKind == kind) && i < rec.powerCount);
    }
    bool SumTaken(int kind, const Recorded& rec) const
    {
        return !m_downloaded || ((rec.powerKind < 0 || rec.powerKind == kind) && rec.powerCount > 0);
    }
    bool SeparateTotal(const Recorded& rec) const { return m_values.HasTotals() || (m_downloaded && rec.powerCount == 4); }
    bool DisplacementTaken(int i, const Recorded& rec) const
    {
        return m_connection != kConnectionAron && (!m_downloaded || (rec.powerFactor && i < rec.currents));
    }

    Engine m_core;
    CStepPipe* m_pipe;
    VKRecordValues m_record; // the one being added, without a pipe
    float m_ratioU;
    float m_ratioI;
    int m_connection = 0;
    bool m_downloaded = false;
    bool m_hasStatus = false;
    CVKStatus m_status;
    Recorded m_recorded; // of the status and the kind in force, for every record
    CVKAktData m_values;
    CVKArchivData::CMeasurementImage m_image{m_values};
};

CVKStatEngine::Recorded CVKStatEngine::Recording() const
{
    Recorded rec;
    if (!m_downloaded)
        return rec;
    if (!m_hasStatus)
        return Recorded{0, 0, 0, 0, 0, -1, false};
    const int m = m_status.GetSamplingMode();
    int choice = 0;
    m_status.GetVoltageRecording(m, rec.voltages, choice);
    m_status.GetCurrentRecording(m, rec.currents, choice);
    rec.voltageHarmonics = m_status.GetVoltageHarmonicsMode();
    rec.currentHarmonics = m_status.GetCurrentHarmonicsMode();
    BOOL apart = FALSE;
    m_status.GetPowerRecording(rec.powerCount, rec.powerKind, apart);
    rec.powerFactor = (m_status.GetCurrentByte() & 0x08) != 0;
    return rec;
}

void CVKStatEngine::TakeDefaults(const CArchivRecord& r)
{
    CVKConfig config;
    if (!CVKArchivData::DecodeConfigRecord(r, config))
        return;
    CVKFamilyStatSettings& s = m_core.Settings();
    float u = config.GetDirectVoltage() ? float(config.GetVoltageWord()) * 0.1f
                                        : float(config.GetVtRatio()) * float(config.GetVoltageWord()) * 0.0578035f;
    if (!(u > 0.0f))
        u = 0.0f;
    s.nominalVoltage = u;
    const WORD power = config.GetNominalPower();
    s.nominalPower = power != 0 && power != 0xFFFF
                         ? float(power) * 1000.0f
                         : float(config.GetCtRatioDword() & 0x7FFFFFFFu) * u * 3.0f;
    s.nominalPowerPhase = s.nominalPower / 3.0f;
    // No current follows from a nominal voltage of nothing.
    s.nominalCurrent = u > 0.0f ? s.nominalPowerPhase / u : 0.0f;
    s.nominalVoltageLine = u * 1.7320508f;
    s.window1 = s.window2 = 60;
}

void CVKStatEngine::AddRecord(const CArchivRecord& r)
{
    VKRecordValues& v = m_pipe ? m_pipe->Add(CStepPipe::Step::kRecord).record : m_record;
    v.time = r.time;
    ReadVoltages(v, m_recorded);
    ReadCurrents(v, m_recorded);
    ReadPowers(v, m_recorded);
    if (!m_pipe)
        Feed(m_core, v);
}

void CVKStatEngine::ReadVoltages(VKRecordValues& v, const Recorded& rec) const
{
    for (int i = 0; i < 3; ++i) {
        const auto k = std::size_t(i);
        const WORD phaseWord = m_values.GetU(i);
        const bool phasePresent = phaseWord != CVKAktData::kNoVoltage;
        const bool phaseTaken = PhaseVoltageTaken(i, rec);
        v.voltage[k] = phaseTaken && phasePresent ? float(phaseWord) * m_ratioU : 0.0f;
        v.voltageState[k] = phaseTaken && phasePresent ? VKRecordValues::kValue : VKRecordValues::kMissing;

        // Line voltages come as U3,1, U1,2, U2,3; the statistics count from U1,2.
        const WORD lineWord = m_values.GetULine((i + 1) % 3);
        const bool linePresent = lineWord != CVKAktData::kNoVoltage;
        const bool lineTaken = LineVoltageTaken(i, rec);
        v.voltage[3 + k] = lineTaken && linePresent ? float(lineWord) * m_ratioU : 0.0f;
        v.voltageState[3 + k] = lineTaken && linePresent ? VKRecordValues::kValue
                                : lineTaken             ? VKRecordValues::kMissingDrop
                                                        : VKRecordValues::kMissing;
    }
    v.unbalance = v.voltageState[3] == VKRecordValues::kValue && v.voltageState[4] == VKRecordValues::kValue &&
                  v.voltageState[5] == VKRecordValues::kValue;
}

void CVKStatEngine::ReadCurrents(VKRecordValues& v, const Recorded& rec) const
{
    for (int i = 0; i < 3; ++i) {
        const auto k = std::size_t(i);
        const std::int16_t currentWord = m_values.GetI(i);
        const bool currentPresent = currentWord != CVKAktData::kNoCurrent;
        const bool currentTaken = CurrentTaken(i, rec);
        v.current[k] = currentTaken && currentPresent ? std::fabs(float(currentWord) * m_ratioI) : 0.0f;
        v.currentPresent[k] = currentTaken && currentPresent;

        const BYTE thdU = m_values.GetVoltageHarmonics().GetThdCode(i);
        v.thdPresent[k] = VoltageThdTaken(i, rec) && thdU != CVKHarmonicBlock::kNoCode;
        v.thd[k] = v.thdPresent[k] ? float(m_values.GetVoltageHarmonics().GetThd(i)) : 0.0f;
        const BYTE thdI = m_values.GetCurrentHarmonics().GetThdCode(i);
        v.thdPresent[3 + k] = ThdTaken(i, rec.currentHarmonics) && currentTaken && thdI != CVKHarmonicBlock::kNoCode;
        v.thd[3 + k] = v.thdPresent[3 + k] ? float(m_values.GetCurrentHarmonics().GetThd(i)) : 0.0f;
    }
}

void CVKStatEngine::ReadPowers(VKRecordValues& v, const Recorded& rec) const
{
    const float powerRatio = m_ratioU * m_ratioI;
    auto power = [&](std::int32_t code, bool& present) {
        present = code != CVKAktData::kNoPower;
        return present ? float(code) * powerRatio : 0.0f;
    };
    // The power factor of P and Q, with S where it is there.
    auto factor = [](VKRecordValues::Power& w, bool taken) {
        w.factor = taken && w.hasP && w.hasQ && !(w.p == 0.0f && w.q == 0.0f);
        w.factorApparent = !w.factor ? 0.0f : w.hasS ? w.s : std::sqrt(w.p * w.p + w.q * w.q);
    };

    // Phases.
    for (int i = 0; i < 3; ++i) {
        VKRecordValues::Power& w = v.power[std::size_t(i)];
        w.p = power(m_values.GetP(i), w.hasP);
        w.q = power(m_values.GetQ(i), w.hasQ);
        w.s = power(m_values.GetS(i), w.hasS);
        w.hasP = w.hasP && PhasePowerTaken(i, 0, rec);
        w.hasQ = w.hasQ && PhasePowerTaken(i, 1, rec);
        w.hasS = w.hasS && PhasePowerTaken(i, 2, rec);
        factor(w, !m_downloaded);
        const std::int8_t own = m_values.GetPF(i);
        w.hasDisplacement = DisplacementTaken(i, rec) && own != CVKAktData::kNoFactor;
        w.displacement = w.hasDisplacement ? float(own) * 0.01f : 0.0f;
        w.qNegative = w.hasQ && w.q < 0.0f;
    }

    // Three-phase values: the instrument's own totals, or the sum of the phases.
    VKRecordValues::Power& w = v.power[Engine::kSum];
    w = {};
    if (SeparateTotal(rec)) {
        w.p = power(m_values.GetP(0), w.hasP);
        w.q = power(m_values.GetQ(0), w.hasQ);
        w.s = power(m_values.GetS(0), w.hasS);
        w.hasP = w.hasP && SumTaken(0, rec);
        w.hasQ = w.hasQ && SumTaken(1, rec);
        w.hasS = w.hasS && SumTaken(2, rec);
    } else if (!m_downloaded || rec.powerCount > 0) {
        // Aron: two wattmeters, phases 1 and 3.
        const int phases[] = {0, 1, 2};
        w.hasP = w.hasQ = true;
        for (int i : phases) {
            if (m_connection == kConnectionAron && i == 1)
                continue;
            bool okP = false, okQ = false;
            w.p += power(m_values.GetP(i), okP);
            w.q += power(m_values.GetQ(i), okQ);
            w.hasP = w.hasP && okP && (m_connection == kConnectionAron || PhasePowerTaken(i, 0, rec));
            w.hasQ = w.hasQ && okQ && (m_connection == kConnectionAron || PhasePowerTaken(i, 1, rec));
        }
        w.hasS = w.hasP && w.hasQ;
        w.s = std::sqrt(w.p * w.p + w.q * w.q);
    }
    factor(w, !m_downloaded && m_connection != kConnectionAron);
}

void CVKStatEngine::Finish(Result& out, CTime end)
{
    const Recorded rec = Recording();
    Engine::Applicable a;
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = std::size_t(i);
        a.voltage[k] = PhaseVoltageTaken(i, rec);
        a.voltage[3 + k] = LineVoltageTaken(i, rec);
        a.current[k] = CurrentTaken(i, rec);
        a.voltageThd[k] = VoltageThdTaken(i, rec);
        a.currentThd[k] = ThdTaken(i, rec.currentHarmonics) && CurrentTaken(i, rec);
        a.displacement[k] = DisplacementTaken(i, rec);
        for (int type = 0; type < 5; ++type) {
            const int kind = type / 2; // P import/export, Q import/export, S
            a.power[std::size_t(4 * type + i)] = PhasePowerTaken(i, kind, rec);
            a.power[std::size_t(4 * type + Engine::kSum)] = SumTaken(kind, rec);
        }
        for (int kind = 0; kind < 2; ++kind)
            a.powerFactor[std::size_t(4 * kind + i)] = !m_downloaded;
    }
    for (int kind = 0; kind < 2; ++kind)
        a.powerFactor[std::size_t(4 * kind + Engine::kSum)] = !m_downloaded && m_connection != kConnectionAron;
    for (std::size_t el = 0; el < 16; ++el)
        a.energy[el] = a.power[el];
    a.unbalance = a.voltage[3] && a.voltage[4] && a.voltage[5];
    if (m_pipe)
        m_pipe->Finish(end.GetTime(), a);
    else
        m_core.Finish(out, end, a);
}

} // namespace

std::vector<CVKStatResult> ComputeVKStatisticsInOneWalk(CVKArchivData& data, CVKStatSettings& settings,
                                                        const ProgressFn& progress)
{
    CopyDisplayUnits(data.GetWindowScales(), settings);
    CVKStatEngine engine(settings, data.GetRatioU(), data.GetRatioI());
    return CStatWalk<CVKStatEngine>(std::as_const(data).Window(), engine, progress).Run();
}

std::vector<CVKStatResult> ComputeVKStatistics(CVKArchivData& data, CVKStatSettings& settings,
                                               const ProgressFn& progress)
{
    CopyDisplayUnits(data.GetWindowScales(), settings);
    const CArchivWindow& window = std::as_const(data).Window();
    // Each record feeds some two hundred accumulators: the calling thread
    // walks the records and decodes each once, and groups of accumulators of
    // about the same cost are fed on threads of their own. The feeders only
    // read the settings, and not before the walk has filled the defaults
    // (they wait for its first chunk).
    CStepPipe pipe(kSplitEngines);
    std::vector<Engine> engines;
    engines.reserve(kSplitEngines);
    for (unsigned parts : kSplit)
        engines.emplace_back(settings, kUnits, parts);
    std::array<std::vector<CVKStatResult>, kSplitEngines> results;
    std::array<std::exception_ptr, kSplitEngines + 1> failures;
    {
        // Closes the pipe and joins the feeders started, also when the walk
        // or starting another feeder fails.
        struct Feeders {
            CStepPipe& pipe;
            std::vector<std::thread> threads;
            ~Feeders()
            {
                pipe.Close();
                for (std::thread& t : threads)
                    t.join();
            }
        } feeders{pipe, {}};
        feeders.threads.reserve(kSplitEngines);
        for (std::size_t k = 0; k < kSplitEngines; ++k) {
            feeders.threads.emplace_back([&, k] {
                // A feeder that failed still takes its chunks, or the walk
                // would wait for them for ever.
                pipe.Drain([&](const CStepPipe::Chunk& chunk) {
                    if (failures[k])
                        return;
                    try {
                        FeedSteps(chunk, engines[k], results[k]);
                    } catch (...) {
                        failures[k] = std::current_exception();
                    }
                });
            });
        }
        try {
            CVKStatEngine reader(settings, data.GetRatioU(), data.GetRatioI(), &pipe);
            CStatWalk<CVKStatEngine>(window, reader, progress).Run();
        } catch (...) {
            failures[kSplitEngines] = std::current_exception();
        }
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    // Every feeder was told the same segments.
    for (std::size_t k = 1; k < kSplitEngines; ++k) {
        const std::size_t n = std::min(results[0].size(), results[k].size());
        for (std::size_t i = 0; i < n; ++i)
            Engine::Merge(results[0][i], results[k][i], kSplit[k]);
    }
    return std::move(results[0]);
}

} // namespace charts::stats
