#include "model/StatAccumulators.h"

#include <algorithm>

// ---- CStatAverages ----

void CStatAverages::Init(int channels, int window, CTime lastTime, int extremeChannels)
{
    const std::size_t n = std::size_t(std::max(channels, 0));
    m_extremeChannels = extremeChannels < 0 ? n : std::min(n, std::size_t(extremeChannels));
    m_sum.assign(n, 0.0);
    m_count.assign(n, 0);
    m_smallest.assign(n, Extreme());
    m_largest.assign(n, Extreme());
    m_window = window;
    m_last = lastTime.GetTime();
    m_times.clear();
    m_values.clear();
    m_valid.clear();
    m_head = 0;
    m_size = 0;
}

// Makes room for one more sample and puts its time last.
void CStatAverages::Push(std::int64_t time)
{
    if (m_size == m_times.size()) {
        const std::size_t n = m_sum.size();
        const std::size_t capacity = std::max<std::size_t>(16, m_times.size() * 2);
        const std::size_t mask = m_times.size() - 1;
        std::vector<std::int64_t> times(capacity);
        std::vector<float> values(capacity * n);
        std::vector<unsigned char> valid(capacity * n);
        for (std::size_t i = 0; i < m_size; ++i) {
            const std::size_t from = (m_head + i) & mask;
            times[i] = m_times[from];
            std::copy_n(m_values.begin() + std::ptrdiff_t(from * n), n, values.begin() + std::ptrdiff_t(i * n));
            std::copy_n(m_valid.begin() + std::ptrdiff_t(from * n), n, valid.begin() + std::ptrdiff_t(i * n));
        }
        m_times = std::move(times);
        m_values = std::move(values);
        m_valid = std::move(valid);
        m_head = 0;
    }
    ++m_size;
    m_times[Back()] = time;
}

void CStatAverages::AppendEmpty(std::size_t slot)
{
    const std::size_t n = m_sum.size();
    std::fill_n(m_values.begin() + std::ptrdiff_t(slot * n), n, 0.0f);
    std::fill_n(m_valid.begin() + std::ptrdiff_t(slot * n), n, 0);
}

void CStatAverages::UpdateExtremes(std::int64_t time)
{
    const int half = int(m_size / 2);
    for (std::size_t i = 0; i < m_extremeChannels; ++i)
        UpdateExtreme(i, m_sum[i], m_count[i], half, time);
}

void CStatAverages::DropRows(std::size_t drop)
{
    const std::size_t n = m_sum.size();
    const std::size_t mask = m_times.size() - 1;
    for (std::size_t k = 0; k < drop; ++k) {
        const std::size_t slot = (m_head + k) & mask;
        const float* row = m_values.data() + slot * n;
        const unsigned char* flags = m_valid.data() + slot * n;
        for (std::size_t i = 0; i < n; ++i) {
            if (flags[i]) {
                m_sum[i] -= row[i];
                --m_count[i];
            }
        }
    }
    if (drop > 0) {
        m_head = (m_head + drop) & mask;
        m_size -= drop;
    }
}

bool CStatAverages::AnyExtremePossible() const
{
    const int half = int(m_size / 2);
    return std::any_of(m_count.begin(), m_count.begin() + std::ptrdiff_t(m_extremeChannels),
                       [half](int count) { return count > half; });
}

void CStatAverages::AddSample(const float* values, const BOOL* valid, CTime time, BOOL trackExtremes)
{
    const std::int64_t t = time.GetTime();
    const std::int64_t threshold = t - m_window;
    const std::int64_t step = m_interval;

    // Fill a gap with samples without value, one record interval apart.
    while (m_last + step + 2 < t) {
        // Empty samples that the window drops below, and that can no longer
        // produce an extreme, need not be made one by one: a damaged record
        // time must not cost a sample per interval of a decades-long gap.
        if (m_last + step <= threshold && !(trackExtremes && AnyExtremePossible())) {
            const std::int64_t belowThreshold = (threshold - m_last) / step;
            const std::int64_t loopSteps = (t - 2 - m_last - 1) / step;
            const std::int64_t skip = std::min(belowThreshold, loopSteps);
            if (skip > 0) {
                m_last += skip * step;
                continue;
            }
        }
        m_last += step;
        Push(m_last);
        AppendEmpty(Back());
        if (trackExtremes)
            UpdateExtremes(m_last);
    }

    // Drop what has left the window, in the order it came: the window holds
    // the samples later than t - W, so that W seconds of records a record
    // interval apart are W / interval samples, not one more.
    const std::size_t n = m_sum.size();
    std::size_t drop = 0;
    const std::size_t mask = m_times.size() - 1;
    while (drop < m_size && m_times[(m_head + drop) & mask] <= threshold)
        ++drop;
    // The usual record drops one sample and adds one: one pass over the
    // channels takes the old one out, the new one in and looks at the
    // extremes (the new row may take the old one's slot: each channel reads
    // its old value first). Otherwise the dropped rows go first, as the ring
    // may have to grow, which moves its rows.
    const float* oldValues = nullptr;
    const unsigned char* oldFlags = nullptr;
    if (drop == 1) {
        oldValues = m_values.data() + m_head * n;
        oldFlags = m_valid.data() + m_head * n;
        m_head = (m_head + 1) & mask;
        m_times[(m_head + m_size - 1) & mask] = t;
    } else {
        DropRows(drop);
        Push(t);
    }
    const std::size_t slot = Back();
    float* row = m_values.data() + slot * n;
    unsigned char* flags = m_valid.data() + slot * n;
    double* sums = m_sum.data();
    int* counts = m_count.data();
    const int half = int(m_size / 2);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = sums[i];
        int count = counts[i];
        if (oldFlags && oldFlags[i]) {
            sum -= oldValues[i];
            --count;
        }
        const float value = values[i];
        const bool ok = valid[i] != FALSE;
        if (ok) {
            sum += value;
            ++count;
        }
        row[i] = value;
        flags[i] = ok ? 1 : 0;
        sums[i] = sum;
        counts[i] = count;
        if (trackExtremes && i < m_extremeChannels)
            UpdateExtreme(i, sum, count, half, t);
    }
    m_last = t;
}

void CStatAverages::GetAverages(float* averages, BOOL* present) const
{
    for (std::size_t i = 0; i < m_sum.size(); ++i)
        GetAverage(int(i), averages[i], present[i]);
}

// ---- CStatMean ----

BOOL CStatMean::GetMean(float& mean) const
{
    if (m_openCount > 0) {
        mean = float((m_openSum / m_openCount + m_sumOfMeans) / (m_intervals + 1));
        return TRUE;
    }
    if (m_intervals > 0) {
        mean = float(m_sumOfMeans / m_intervals);
        return TRUE;
    }
    return FALSE;
}

// ---- CStatDuration ----

void CStatDuration::Start(CTime time)
{
    m_interval = 2;
    m_start = time;
    m_nextBoundary = NextMinute(time);
    m_seconds = 0;
}

// ---- CStatIntegral ----

void CStatIntegral::Start(CTime time)
{
    m_interval = 2;
    m_last = time;
    m_sum = 0.0;
}

// ---- ratios and counters ----

void CStatLimitRatio::Init(int mode, float limit)
{
    m_mode = mode;
    m_limit = limit;
    m_samples = 0;
    m_hits = 0;
}

void CStatEventRatio::Add(BOOL flag)
{
    ++m_samples;
    if (flag)
        ++m_events;
}

BOOL CStatChangeCounter::GetChanges(int& count) const
{
    count = m_changes + (m_last != 0 ? 1 : 0);
    return m_valid;
}

// ---- extremes ----

