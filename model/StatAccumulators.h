#pragma once

#include "model/PrevodTyp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Small accumulators fed by the archive statistics as they walk the records
// in time order. Plain value objects; times in seconds, values 32-bit floats.

// Sliding-window averages of several channels, with the smallest and largest
// window average seen.
class CStatAverages {
public:
    struct Extreme {
        CTime time;
        float value = 0.0f;
        BOOL set = FALSE;
    };

    // Record interval in seconds (2 until set); gaps longer than the interval
    // + 2 s are filled with samples without value. Below 1 counts as 1.
    void SetInterval(int seconds) { m_interval = seconds < 1 ? 1 : seconds; }
    int GetInterval() const { return m_interval; }

    // Only the first `extremeChannels` channels (all when negative) keep
    // their extremes: the others serve their averages alone.
    void Init(int channels, int window, CTime lastTime, int extremeChannels = -1);
    // values and valid hold one entry per channel. The window then holds the
    // samples later than `time` minus its width.
    void AddSample(const float* values, const BOOL* valid, CTime time, BOOL trackExtremes);
    // Per channel the average of the valued samples in the window (kNoValue
    // without any) and whether more than half of the window's samples carry a
    // value.
    void GetAverages(float* averages, BOOL* present) const;
    // The same for one channel.
    void GetAverage(int channel, float& average, BOOL& present) const
    {
        const std::size_t i = std::size_t(channel);
        average = m_count[i] > 0 ? float(m_sum[i] / m_count[i]) : float(kNoValue);
        present = m_count[i] > int(m_size / 2);
    }

    int GetChannelCount() const { return int(m_sum.size()); }
    const Extreme& GetSmallest(int channel) const { return m_smallest.at(std::size_t(channel)); }
    const Extreme& GetLargest(int channel) const { return m_largest.at(std::size_t(channel)); }

private:
    // Every channel takes a sample at the same times, so the times are kept
    // once, and a sample's values of all channels lie side by side: a record
    // touches one row of the ring, not one ring per channel. Each channel's
    // sum still takes its values one by one in the order they came, so the
    // averages do not depend on the layout.
    void Push(std::int64_t time);
    void AppendEmpty(std::size_t slot);
    void UpdateExtremes(std::int64_t time);
    // Channel i's window average against its extremes. Most averages fall
    // between the extremes already seen. A float times a count up to 2^29
    // is exact in a double, so these tests decide, without the division,
    // that the rounded average can beat neither extreme: sum >= low * count
    // means sum / count >= low however it rounds.
    void UpdateExtreme(std::size_t i, double sum, int count, int half, std::int64_t time)
    {
        if (!(count > half))
            return;
        Extreme& smallest = m_smallest[i];
        Extreme& largest = m_largest[i];
        const bool mayBeLower = !smallest.set || sum < double(smallest.value) * count;
        const bool mayBeHigher = !largest.set || sum > double(largest.value) * count;
        if (!mayBeLower && !mayBeHigher)
            return;
        const float average = float(sum / count);
        if (!smallest.set || average < smallest.value)
            smallest = {CTime(CTime::time_type(time)), average, TRUE};
        if (!largest.set || average > largest.value)
            largest = {CTime(CTime::time_type(time)), average, TRUE};
    }
    // Takes the oldest `drop` samples out of the sums and the ring.
    void DropRows(std::size_t drop);
    bool AnyExtremePossible() const;
    std::size_t Back() const { return (m_head + m_size - 1) & (m_times.size() - 1); }

    int m_interval = 2;
    int m_window = 0;
    std::size_t m_extremeChannels = 0;
    std::int64_t m_last = 0;
    std::vector<double> m_sum;
    std::vector<int> m_count;
    std::vector<Extreme> m_smallest;
    std::vector<Extreme> m_largest;
    // The ring of samples: a power of two long, m_size in use from m_head
    // on; row r of the values and flags holds sample r of every channel.
    std::vector<std::int64_t> m_times;
    std::vector<float> m_values;
    std::vector<unsigned char> m_valid;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

// Mean of interval means (an interval is a minute for the statistics).
class CStatMean {
public:
    void Reset() { *this = CStatMean(); }
    // Inline: a statistics run feeds dozens of these per record.
    void Add(float value, BOOL newInterval)
    {
        if (newInterval)
            CloseInterval();
        m_openSum += value;
        ++m_openCount;
    }
    void CloseInterval()
    {
        if (m_openCount > 0) {
            m_sumOfMeans += m_openSum / m_openCount;
            ++m_intervals;
        }
        m_openCount = 0;
        m_openSum = 0.0;
    }
    BOOL GetMean(float& mean) const;

private:
    int m_intervals = 0;
    int m_openCount = 0;
    // The sums run in double: a year of minutes adds half a million values,
    // and a float sum of them drifts by whole tenths of a volt.
    double m_sumOfMeans = 0.0;
    double m_openSum = 0.0;
};

// Time covered by records.
class CStatDuration {
public:
    void Start(CTime time);
    void SetInterval(int seconds) { m_interval = seconds; }
    // TRUE when a new minute began.
    BOOL Add(CTime time);
    int GetSeconds() const { return m_seconds < 1 ? m_seconds : m_seconds + m_interval; }

private:
    static CTime NextMinute(CTime t) { return CTime(t.GetTime() - t.GetTime() % 60) + CTimeSpan(60); }

    int m_interval = 2;
    CTime m_start;
    CTime m_nextBoundary;
    int m_seconds = 0;
};

// Time integral in value-hours (energy from power).
class CStatIntegral {
public:
    void Start(CTime time);
    void SetInterval(int seconds) { m_interval = seconds; }
    void Add(float value, CTime time);
    float GetValue() const { return float(m_sum); }

private:
    int m_interval = 2;
    CTime m_last;
    double m_sum = 0.0; // as the means' sums: a year's steps would drift in a float
};

// Share of samples strictly above (mode != 0) or below (mode 0) a limit.
class CStatLimitRatio {
public:
    void Init(int mode, float limit);
    void Add(float value)
    {
        ++m_samples;
        if (m_mode != 0 ? value > m_limit : value < m_limit)
            ++m_hits;
    }
    double GetRatio() const { return m_samples ? double(m_hits) / m_samples : 0.0; }

private:
    int m_mode = 0;
    float m_limit = 0.0f;
    int m_samples = 0;
    int m_hits = 0;
};

// Share of flagged samples.
class CStatEventRatio {
public:
    void Reset() { m_samples = m_events = 0; }
    void Add(BOOL flag);
    double GetRatio() const { return m_samples ? double(m_events) / m_samples : 0.0; }

private:
    int m_samples = 0;
    int m_events = 0;
};

// Changes of a state; leaving state 0 is not a change, but a state other
// than 0 at the end counts as one.
class CStatChangeCounter {
public:
    void Reset() { *this = CStatChangeCounter(); }
    void Update(int state);
    BOOL GetChanges(int& count) const;

private:
    int m_last = 0;
    int m_changes = 0;
    BOOL m_valid = FALSE;
};

// One minimum or one maximum with its time; ties keep the earlier time.
class CStatExtreme {
public:
    void Reset() { m_valid = FALSE; }
    void AddMin(float value, CTime time);
    void AddMax(float value, CTime time);
    BOOL Get(float& value) const { return Give(value, m_value); }
    BOOL GetTime(CTime& time) const { return Give(time, m_time); }

protected:
    template <class T>
    BOOL Give(T& out, const T& field) const
    {
        out = field;
        return m_valid;
    }

    float m_value = 0.0f;
    CTime m_time;
    BOOL m_valid = FALSE;
};

// Minimum and maximum with their times; the inherited value is the minimum.
class CStatMinMax : public CStatExtreme {
public:
    void Add(float value, CTime time)
    {
        if (!m_valid) {
            m_value = m_max = value;
            m_time = m_maxTime = time;
            m_valid = TRUE;
            return;
        }
        if (value > m_max) {
            m_max = value;
            m_maxTime = time;
        }
        if (value < m_value) {
            m_value = value;
            m_time = time;
        }
    }
    BOOL GetMax(float& value) const { return Give(value, m_max); }
    BOOL GetMaxTime(CTime& time) const { return Give(time, m_maxTime); }
    BOOL GetMinTime(CTime& time) const { return GetTime(time); }

private:
    float m_max = 0.0f;
    CTime m_maxTime;
};

// The per-record steps of the accumulators: a statistics walk takes them
// for every value of every record.

inline BOOL CStatDuration::Add(CTime time)
{
    if (m_start < time) {
        if (m_start + CTimeSpan(m_interval + 2) < time)
            m_seconds += m_interval;
        else
            m_seconds += int((time - m_start).GetTotalSeconds());
    }
    if (time > m_nextBoundary) {
        m_nextBoundary = NextMinute(time);
        return TRUE;
    }
    return FALSE;
}

inline void CStatIntegral::Add(float value, CTime time)
{
    if (m_last < time) {
        const std::int64_t dt =
            m_last + CTimeSpan(m_interval + 2) < time ? m_interval : (time - m_last).GetTotalSeconds();
        m_sum += float(dt) * (1.0f / 3600.0f) * value;
    }
    m_last = time;
}

inline void CStatChangeCounter::Update(int state)
{
    m_valid = TRUE;
    if (state != m_last) {
        if (m_last != 0)
            ++m_changes;
        m_last = state;
    }
}

inline void CStatExtreme::AddMin(float value, CTime time)
{
    if (!m_valid || value < m_value) {
        m_value = value;
        m_time = time;
        m_valid = TRUE;
    }
}

inline void CStatExtreme::AddMax(float value, CTime time)
{
    if (!m_valid || value > m_value) {
        m_value = value;
        m_time = time;
        m_valid = TRUE;
    }
}
