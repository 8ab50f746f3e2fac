/*
 * Keeps the graph series of one archive-data object, along with the family name tables that
 * whole-family operations walk. Series live in m_series, owned by unique_ptr and found by a linear
 * search on their names. Adding, removing and rescaling a series rebuild its group's shared range
 * through SetGroupRange. Family operations go through FamilySeries, which maps the names from
 * SeriesNamesOfKind to registered series and skips the rest.
 */
#include "archive/store/ArchivSeriesRegistry.h"

#include "model/QuantityNames.h"

#include <algorithm>

std::span<const QStringView> SeriesNamesOfKind(int kind)
{
    switch (kind) {
    case kFamilyQorin:
        return ControllerCurveNames;
    case kFamilyVK:
        return VKQuantityNames;
    case kFamilyVKR:
        return VKRQuantityNames;
    case kFamilyVKT:
        return VKTQuantityNames;
    case kFamilyDuskar:
        // The controllers' last name is empty and never a series.
        return std::span<const QStringView>(ControllerQuantityNames).first(ControllerQuantityNames.size() - 1);
    default:
        return {};
    }
}

// Returns the first match; names stay unique because AddGraphSeries refuses a taken name.
CGraphTrace* CArchivSeriesRegistry::FindGraphSeries(QStringView name) const
{
    for (const auto& s : m_series)
        if (s->Name() == name)
            return s.get();
    return nullptr;
}

// Every shown caller passes nullptr for `except`, so the whole group is set.
void CArchivSeriesRegistry::SetGroupRange(const QString& group, float maximum, float minimum,
                                          const CGraphTrace* except)
{
    for (const auto& s : m_series)
        if (s.get() != except && s->Group() == group)
            s->SetRange(maximum, minimum, true);
}

bool CArchivSeriesRegistry::AddGraphSeries(const QString& name, const QString& unit, const QString& group,
                                           std::uint32_t colour, float defaultMaximum, float defaultMinimum)
{
    if (FindGraphSeries(name))
        return false;
    auto series = std::make_unique<CGraphTrace>(name, unit, group, colour, defaultMaximum, defaultMinimum);
    const auto member = std::find_if(m_series.begin(), m_series.end(),
                                     [&group](const auto& s) { return s->Group() == group; });
    if (member != m_series.end()) {
        const CGraphTrace& first = **member;
        // Any member stands for the group's current range, since members share it. Example:
        // members at 0 to 250 and a new default of -10 to 400 set 400 and -10 on the new series
        // and every member, while a new default of 0 to 100 just takes 0 to 250.
        if (first.Maximum() >= defaultMaximum && first.Minimum() <= defaultMinimum) {
            series->SetRange(first.Maximum(), first.Minimum(), false);
        } else {
            const float maximum = std::max(first.Maximum(), defaultMaximum);
            const float minimum = std::min(first.Minimum(), defaultMinimum);
            series->SetRange(maximum, minimum, false);
            // Runs before the push_back, so the new series gets its range only from the line
            // above.
            SetGroupRange(group, maximum, minimum, nullptr);
        }
    }
    // A new series starts on the time base stored by SetGraphTimeBase.
    series->Rescale(m_origin, m_span, false);
    m_series.push_back(std::move(series));
    return true;
}

bool CArchivSeriesRegistry::RemoveGraphSeries(const QString& name)
{
    const auto it = std::find_if(m_series.begin(), m_series.end(), [&name](const auto& s) { return s->Name() == name; });
    if (it == m_series.end())
        return false;
    const QString group = (*it)->Group();
    m_series.erase(it);
    // Starting bounds for the fold over the remaining members; when no member of the group is
    // left, nothing is set.
    float maximum = -1000000.0f;
    float minimum = 1000000.0f;
    bool any = false;
    for (const auto& s : m_series)
        if (s->Group() == group) {
            // The fold uses defaults rather than current ranges, so removing the widest member can
            // narrow the group.
            maximum = std::max(maximum, s->DefaultMaximum());
            minimum = std::min(minimum, s->DefaultMinimum());
            any = true;
        }
    if (any)
        SetGroupRange(group, maximum, minimum, nullptr);
    return true;
}

void CArchivSeriesRegistry::DeleteAllSeries()
{
    m_series.clear();
}

void CArchivSeriesRegistry::SetSeriesScale(const QString& name, double minimum, double maximum)
{
    CGraphTrace* series = FindGraphSeries(name);
    if (!series)
        return;
    const float max = float(maximum);
    const float min = float(minimum);
    // Compared after narrowing to float, the precision in which the defaults are stored.
    if (series->DefaultMaximum() == max && series->DefaultMinimum() == min)
        return;
    series->SetDefaultRange(max, min);
    float mergedMax = max;
    float mergedMin = min;
    // The loop also meets the series itself, which already carries its new defaults.
    for (const auto& s : m_series)
        if (s->Group() == series->Group()) {
            mergedMax = std::max(mergedMax, s->DefaultMaximum());
            mergedMin = std::min(mergedMin, s->DefaultMinimum());
        }
    SetGroupRange(series->Group(), mergedMax, mergedMin, nullptr);
}

bool CArchivSeriesRegistry::SetSeriesUnit(const QString& name, const QString& unit, int divisor)
{
    CGraphTrace* series = FindGraphSeries(name);
    if (series)
        series->SetUnit(unit, divisor);
    return series != nullptr;
}

bool CArchivSeriesRegistry::SetSeriesColour(const QString& name, std::uint32_t colour)
{
    CGraphTrace* series = FindGraphSeries(name);
    if (series)
        series->SetColour(colour);
    return series != nullptr;
}

int CArchivSeriesRegistry::SetSeriesOption(const QString& name, int value)
{
    CGraphTrace* series = FindGraphSeries(name);
    if (!series)
        return 0;
    // An unchanged value returns 1 without calling SetOption.
    if (series->Option() == value)
        return 1;
    series->SetOption(value);
    return 0;
}

void CArchivSeriesRegistry::SetGraphTimeBase(platform::CTime origin, int span)
{
    // Only stored; existing series are not rescaled here.
    m_origin = origin;
    m_span = span;
}

std::vector<CGraphTrace*> CArchivSeriesRegistry::FamilySeries(int kind) const
{
    std::vector<CGraphTrace*> out;
    for (QStringView name : SeriesNamesOfKind(kind))
        if (CGraphTrace* s = FindGraphSeries(name))
            out.push_back(s);
    return out;
}

void CArchivSeriesRegistry::SetSeriesTimeBase(int kind, platform::CTime origin, int span, bool rescale, bool roll)
{
    // For each series, rolling happens before rescaling.
    for (CGraphTrace* s : FamilySeries(kind)) {
        if (roll)
            s->RollChannels();
        s->Rescale(origin, span, rescale);
    }
}

void CArchivSeriesRegistry::FreeSeriesPoints(int kind)
{
    for (CGraphTrace* s : FamilySeries(kind))
        s->FreePoints();
}

void CArchivSeriesRegistry::FreeAllPoints()
{
    for (const auto& s : m_series)
        s->FreePoints();
}

void CArchivSeriesRegistry::SizeSeriesChannel(int kind, int channel, int count)
{
    for (CGraphTrace* s : FamilySeries(kind))
        s->SetPointCount(channel, count);
}
