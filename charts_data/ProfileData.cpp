/*
 * Keeps the graph traces of a downloaded profile in a register keyed by exact name, where all
 * traces of one scale group share one range, and moves a cursor over the profile's minutes.
 * SetPath reads the file through the family's ReadFile, which calls TakeHead for the date, ratios
 * and formats. SetPath then rescales every trace to that day and calls Prepare, which sizes the
 * quantity traces and hands off to the family's Load. Moving the cursor reloads only the hour
 * table, and only when the cursor enters another hour; the value texts start from ValueTextsHead
 * and each family completes them.
 */
#include "charts_data/ProfileData.h"

#include "archive/store/VKArchivFormats.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

#include <QFile>

#include <algorithm>
#include <cmath>

BOOL CProfileData::AddGraphSeries(const QString& name, const QString& unit, const QString& scaleGroup,
                                  std::uint32_t colour, float upperLimit, float lowerLimit)
{
    if (FindGraphSeries(name))
        return FALSE;
    auto trace = std::make_unique<CGraphTrace>(name, unit, scaleGroup, colour, upperLimit, lowerLimit);
    float upper = upperLimit;
    float lower = lowerLimit;
    for (std::size_t i = 0; i < m_traces.size(); ++i) {
        CGraphTrace& t = *m_traces[i];
        if (t.Group() != scaleGroup)
            continue;
        if (t.Maximum() >= upperLimit && t.Minimum() <= lowerLimit) {
            upper = t.Maximum();
            lower = t.Minimum();
        } else {
            upper = std::max(t.Maximum(), upperLimit);
            lower = std::min(t.Minimum(), lowerLimit);
            // Starting at i reaches every member of the group, because no trace before i belongs
            // to it.
            for (std::size_t j = i; j < m_traces.size(); ++j)
                if (m_traces[j]->Group() == scaleGroup)
                    m_traces[j]->SetRange(upper, lower, true);
        }
        break;
    }
    trace->SetRange(upper, lower, false);
    // The new trace is scaled to the profile's day at once, as SetPath does for traces registered
    // before it.
    trace->Rescale(m_date, kDaySeconds, false);
    m_traces.push_back(std::move(trace));
    return TRUE;
}

// Recomputes the shared range as the union of the members' default limits, so removing or
// narrowing a trace can shrink it. A group with no members is left untouched, because the second
// loop then finds nothing.
void CProfileData::RerangeGroup(const QString& group)
{
    bool any = false;
    float upper = 0;
    float lower = 0;
    for (const auto& t : m_traces) {
        if (t->Group() != group)
            continue;
        upper = any ? std::max(upper, t->DefaultMaximum()) : t->DefaultMaximum();
        lower = any ? std::min(lower, t->DefaultMinimum()) : t->DefaultMinimum();
        any = true;
    }
    for (const auto& t : m_traces)
        if (t->Group() == group)
            t->SetRange(upper, lower, true);
}

void CProfileData::SetSeriesScale(const QString& name, float upperLimit, float lowerLimit)
{
    CGraphTrace* trace = FindGraphSeries(name);
    // Unknown names and unchanged limits return without touching the group.
    if (!trace || (trace->DefaultMaximum() == upperLimit && trace->DefaultMinimum() == lowerLimit))
        return;
    trace->SetDefaultRange(upperLimit, lowerLimit);
    RerangeGroup(trace->Group());
}

BOOL CProfileData::RemoveGraphSeries(const QString& name)
{
    const auto it = std::find_if(m_traces.begin(), m_traces.end(), [&](const auto& t) { return t->Name() == name; });
    if (it == m_traces.end())
        return FALSE;
    // The group is copied before the erase, because the erase destroys the trace that holds it.
    const QString group = (*it)->Group();
    m_traces.erase(it);
    RerangeGroup(group);
    return TRUE;
}

CGraphTrace* CProfileData::FindGraphSeries(const QString& name) const
{
    for (const auto& t : m_traces)
        if (t->Name() == name)
            return t.get();
    return nullptr;
}

BOOL CProfileData::SetSeriesAbsolute(const QString& name, BOOL absolute)
{
    CGraphTrace* trace = FindGraphSeries(name);
    if (!trace)
        return 0;
    if (trace->Option() == absolute)
        return TRUE;
    trace->SetOption(absolute);
    return FALSE;
}

BOOL CProfileData::SetSeriesColor(const QString& name, std::uint32_t colour)
{
    CGraphTrace* trace = FindGraphSeries(name);
    if (!trace)
        return FALSE;
    trace->SetColour(colour);
    return TRUE;
}

void CProfileData::RemoveAllSeries() { m_traces.clear(); }

// The path, cursor and hour are reset only after both the read and the parse succeed; on failure
// only the error text changes.
BOOL CProfileData::SetPath(const QString& path)
{
    QString failure;
    const QByteArray bytes = ReadBytes(path, failure);
    if (failure.isEmpty())
        failure = ReadFile(bytes);
    if (!failure.isEmpty()) {
        m_errorText = failure;
        return FALSE;
    }
    m_errorText.clear();
    m_path = path;
    m_hour = 0;
    m_cursor = 0;
    // ReadFile has already set m_date through TakeHead, so the traces rescale to the new day.
    for (const auto& t : m_traces)
        t->Rescale(m_date, kDaySeconds, false);
    Prepare(kFillTraces | kFillHour);
    return TRUE;
}

QByteArray CProfileData::ReadBytes(const QString& path, QString& failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = platform::LoadString(platform::IDS_FILE_OPEN_FAILED);
        return {};
    }
    failure.clear();
    return file.readAll();
}

// Each quantity's trace gets kMinutes points on series 0 before Load writes minute m to point m;
// quantities without a registered trace are skipped.
void CProfileData::Prepare(int mode)
{
    for (CGraphTrace* t : QuantityTraces())
        if (t)
            t->SetPointCount(0, kMinutes);
    Load(mode);
}

// Null entries are kept so that entry q stays quantity q, which the families' Load loops index by.
std::vector<CGraphTrace*> CProfileData::QuantityTraces() const
{
    std::vector<CGraphTrace*> traces;
    for (int i = 0; i < m_quantityCount; ++i)
        traces.push_back(FindGraphSeries(GetQuantityName(i)));
    return traces;
}

void CProfileData::TakeHead(const charts::CProfileFileHead& head, double voltageRatio, double currentRatio,
                            int connection)
{
    m_header = head.name;
    m_kind = head.kind;
    // A profile's minutes start on a whole minute. Maximal VKT profiles were
    // once filed with the flag byte that follows their date read as its
    // seconds; such a file reads as the day it is.
    m_date = head.date.IsValid() ? CTime(head.date.GetTime() - CTime::time_type(head.date.GetSecond())) : head.date;
    m_voltageRatio = float(voltageRatio);
    m_currentRatio = float(currentRatio);
    m_connection = connection;
    const CArchivNumberFormat voltage = ChooseVoltageFormatByRatio(voltageRatio);
    const CArchivNumberFormat current = ChooseCurrentFormatByRatio(currentRatio);
    const CArchivNumberFormat power = ChoosePowerFormatByRatio(voltageRatio * currentRatio);
    m_voltageFormat = voltage.format;
    m_voltageMultiplier = voltage.multiplier;
    m_currentFormat = current.format;
    m_currentMultiplier = current.multiplier;
    m_powerFormat = power.format;
    m_powerMultiplier = power.multiplier;
}

void CProfileData::SetCursor(int minute)
{
    // Out-of-range minutes are clamped. The hour table is reloaded only when the cursor enters
    // another hour, e.g. going from minute 59 to 60, and the traces are left as they are.
    m_cursor = std::clamp(minute, 0, kLastMinute);
    if (m_cursor / 60 != m_hour) {
        m_hour = m_cursor / 60;
        Load(kFillHour);
    }
}

BOOL CProfileData::MoveCursor(int minutes)
{
    SetCursor(m_cursor + minutes);
    // Also TRUE when the move was clamped at an end, e.g. a step past kLastMinute.
    return m_cursor == 0 || m_cursor == kLastMinute ? TRUE : FALSE;
}

void CProfileData::SetCursorPermille(float permille)
{
    // Rounds to the nearest minute: 500 permille gives trunc(720.5) = 720.
    SetCursor(int(std::trunc(double(permille) * 1.44 + 0.5)));
}

// Minute 720 gives trunc(15000.0005) = 15000.
int CProfileData::GetCursorX() const { return int(std::trunc(double(m_cursor) * 20.833334)); }

// The multiplication comes first, so the integer division truncates only the final result.
int CProfileData::GetCursorPos(int width) const { return m_cursor * width / kMinutes; }

void CProfileData::GetTimeWindow(CTime& start, int& span) const
{
    start = m_date;
    span = kDaySeconds;
}

void CProfileData::GetFormats(QString& current, QString& voltage, QString& power) const
{
    current = m_currentFormat;
    voltage = m_voltageFormat;
    power = m_powerFormat;
}

QString CProfileData::GetTitle() const
{
    QString title = platform::LoadString(m_kind == 1 ? platform::IDS_PROFILE_TITLE_MAX
                                                     : platform::IDS_PROFILE_TITLE_SELECTED);
    const qsizetype first = title.indexOf(QStringLiteral("%s"));
    if (first >= 0)
        title.replace(first, 2, m_header);
    // The second search starts after the inserted header, so a "%s" inside the header text is not
    // replaced by the date.
    const qsizetype second = title.indexOf(QStringLiteral("%s"), first < 0 ? 0 : first + m_header.size());
    if (second >= 0)
        title.replace(second, 2, m_date.Format(QStringLiteral("%d.%m.%y")));
    return title;
}

const QString& CProfileData::NoValueText()
{
    // Built once on first call and returned by reference to every caller.
    static const QString text = QStringLiteral("--");
    return text;
}

const QString& CProfileData::NotMeasuredText()
{
    static const QString text = QStringLiteral("-N-");
    return text;
}

CProfileValueTexts CProfileData::ValueTextsHead(bool lineToLine) const
{
    CProfileValueTexts t;
    // Multiplier 1 is captioned as plain volts; any other multiplier is captioned as kilovolts.
    t.voltageCaption = (lineToLine ? QStringLiteral("U L-L[") : QStringLiteral("U L-N["))
                       + (m_voltageMultiplier == 1 ? QStringLiteral("V]") : QStringLiteral("kV]"));
    t.currentCaption = m_currentMultiplier == 1 ? QStringLiteral("I[A]") : QStringLiteral("I[kA]");
    t.time = MinuteTime(m_cursor).Format(QStringLiteral("%d.%m.%y %H:%M:%S"));
    // Every quantity starts as "--"; the family's GetValueTexts overwrites the ones it can show.
    t.values.assign(std::size_t(m_quantityCount), NoValueText());
    return t;
}
