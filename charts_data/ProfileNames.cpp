/*
 * Builds profile file names and the profile settings dialog's texts from a profile status,
 * treating an invalid time or time zero as no date throughout.
 */
#include "charts_data/ProfileNames.h"

#include "platform/StringTable.h"

#include <ctime>

namespace charts {

namespace {

bool IsDate(CTime day)
{
    // Time zero counts as no date, just as an invalid time does.
    return day.IsValid() && day.GetTime() != 0;
}

} // namespace

QString ProfileFileName(const QString& archivePrefix, bool maximum, CTime day)
{
    if (!IsDate(day))
        return {};
    return archivePrefix + (maximum ? QStringLiteral("_MP_") : QStringLiteral("_SP_"))
           + day.Format(QStringLiteral("Y%yD%m%d.pro"));
}

CTime ProfileDay(const CProfileStatus& status, bool maximum)
{
    if (!maximum)
        return status.GetSelectedDay();
    // Time C dates the maximal profile within its day; the profile's minutes
    // run from the start of that day on the analyser's clock, which keeps
    // standard time as the records' times do.
    const CTime timeC = status.GetTimeC();
    std::tm day{};
    // When time C is no date or cannot be split into standard-time fields, it is returned as it
    // stands.
    if (!IsDate(timeC) || !CPrevodTyp::GetStandardTm(timeC, day))
        return timeC;
    // std::tm counts years from 1900 and months from 0; the day is rebuilt at midnight.
    return CTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, 0, 0, 0, 0);
}

bool HasProfileDay(const CProfileStatus& status, bool maximum)
{
    return IsDate(ProfileDay(status, maximum));
}

CProfileSettingsValues ProfileSettingsValues(const CProfileStatus& status, CTime now)
{
    const QString none = QStringLiteral("--");
    CProfileSettingsValues v;
    v.heading = platform::LoadString(platform::IDS_PROFILE_VALUE_HEADING).replace(QStringLiteral("%s"), QStringLiteral("A"));
    for (int k = 0; k < CProfileStatus::kEntries; ++k) {
        const auto i = std::size_t(k);
        const CTime maxTime = status.GetMaximumTime(k);
        const bool hasMax = IsDate(maxTime);
        v.maximumValue[i] = hasMax ? QString::asprintf("%0.3f", double(status.GetMaximumValue(k))) : none;
        v.maximumTime[i] = hasMax ? maxTime.Format(QStringLiteral("%d.%m.%y %H:%M")) : none;
        const CTime dayTime = status.GetDayTime(k);
        const bool hasDay = IsDate(dayTime);
        v.selectedValue[i] = hasDay ? QString::asprintf("%0.3f", double(status.GetDayValue(k))) : none;
        v.selectedTime[i] = hasDay ? dayTime.Format(QStringLiteral("%H:%M")) : none;
    }
    // The selected day is shown only when flag D is 1; otherwise "--".
    v.selectedDay = status.GetFlagD() == 1 && IsDate(status.GetSelectedDay())
                        ? status.GetSelectedDay().Format(QStringLiteral("%d.%m.%y"))
                        : none;
    v.resetTime = IsDate(status.GetResetTime()) ? status.GetResetTime().Format(QStringLiteral("%d.%m.%y %H:%M:%S"))
                                                : none;

    const CTime reference = status.GetCurrentDate();
    // The reference day's month and day, with now's time of day, in the given year.
    const auto on = [&](int year) {
        return CTime(year, reference.GetMonth(), reference.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond());
    };
    v.dayToSelect = on(now.GetYear());
    // A moment already passed this year moves to next year: now 10.03 with reference 05.03 gives
    // 05.03 of the next year.
    if (v.dayToSelect.GetTime() < now.GetTime())
        v.dayToSelect = on(now.GetYear() + 1);

    // A profile without a day has nothing to download (the download would
    // only say so).
    v.canDownloadSelected = status.GetFlagD() == 1 && HasProfileDay(status, false);
    // Flag C values 1 and 2 both allow the maximum download.
    v.canDownloadMaximum = (status.GetFlagC() == 1 || status.GetFlagC() == 2) && HasProfileDay(status, true);
    return v;
}

} // namespace charts
