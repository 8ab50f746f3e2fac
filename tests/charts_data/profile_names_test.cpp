// Profile file names and what the profile settings dialog shows of a status.
#include "charts_data/ProfileNames.h"

#include <gtest/gtest.h>

namespace {

using platform::CTime;

// One entry of the status: a value and its time, with a default CTime standing for an entry that
// is absent.
struct StatusEntry {
    float value = 0;
    CTime time;
};

// A status through its stored form (the only way in besides instrument
// images).
CProfileStatus Status(const std::array<StatusEntry, 4>& maximum, const std::array<StatusEntry, 4>& day, CTime timeC,
                      CTime selectedDay, BYTE flagD, BYTE flagC, CTime currentDate, CTime resetTime)
{
    // Writes the four maximum and day entries pairwise, then time C, the selected day, flags D and
    // C, the current date and the reset time. The status reads them back through its own
    // Serialize, so this order must be the one it reads.
    SerialArchive out;
    for (std::size_t k = 0; k < 4; ++k)
        out << maximum[k].value << maximum[k].time << day[k].value << day[k].time;
    out << timeC << selectedDay << flagD << flagC << currentDate << resetTime;
    SerialArchive in(out.buffer());
    CProfileStatus status;
    status.Serialize(in);
    return status;
}

// maximum true names the file by time C's day with MP, false by the selected day with SP. Year,
// month and day take two digits each.
TEST(ProfileNamesTest, FileNamesCarryTheKindAndTheProfileDay)
{
    const CTime march5(2009, 3, 5, 0, 0, 0);
    const CTime june30(2024, 6, 30, 0, 0, 0);
    const CProfileStatus status = Status({}, {}, march5, june30, 1, 1, CTime(), CTime());
    EXPECT_EQ(charts::ProfileFileName(QStringLiteral("/data/hala"), true, status),
              QStringLiteral("/data/hala_MP_Y09D0305.pro"));
    EXPECT_EQ(charts::ProfileFileName(QStringLiteral("/data/hala"), false, status),
              QStringLiteral("/data/hala_SP_Y24D0630.pro"));
}

// The maximal profile is dated by time C within its day; its minutes run
// from the start of that day on the analyser's clock, which keeps standard
// time (in summer 01:00 local).
TEST(ProfileNamesTest, TheMaximalProfileRunsFromTheStartOfItsDay)
{
    const struct {
        const char* name;
        CTime timeC;
        CTime day;
    } cases[] = {
        {"winter, midday", CTime(2024, 1, 15, 12, 0, 0, 0), CTime(2024, 1, 15, 0, 0, 0, 0)},
        {"winter, at its start", CTime(2024, 1, 15, 0, 0, 0, 0), CTime(2024, 1, 15, 0, 0, 0, 0)},
        {"summer, just before local midnight", CTime(2024, 7, 15, 22, 59, 0, 0), CTime(2024, 7, 15, 0, 0, 0, 0)},
        {"summer, just after local midnight", CTime(2024, 7, 15, 23, 30, 0, 0), CTime(2024, 7, 15, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        // Flag D 0 and flag C 1; only time C differs between the cases.
        const CProfileStatus status = Status({}, {}, c.timeC, CTime(), 0, 1, CTime(), CTime());
        EXPECT_EQ(charts::ProfileDay(status, true).GetTime(), c.day.GetTime()) << c.name;
        // The expected name is built from the expected day with the same Y%yD%m%d pattern, so only
        // the choice of day is tested.
        EXPECT_EQ(charts::ProfileFileName(QStringLiteral("/data/hala"), true, status),
                  QStringLiteral("/data/hala_MP_") + c.day.Format(QStringLiteral("Y%yD%m%d.pro")))
            << c.name;
    }
}

// An instrument can flag a profile as held without dating it; a name
// without its day ("hala_SP_") would be no profile file at all.
TEST(ProfileNamesTest, AProfileWithoutADayHasNoFileName)
{
    const CTime march5(2009, 3, 5, 0, 0, 0);
    // In each case the time that decides is either default or kInvalid while the other one is
    // dated, so the result shows which time each kind reads.
    const struct {
        const char* name;
        CTime timeC;
        CTime selectedDay;
        bool maximum;
        bool dated;
    } cases[] = {
        {"selected, day 0", march5, CTime(), false, false},
        {"selected, day invalid", march5, CTime(CTime::kInvalid), false, false},
        {"maximum, day 0", CTime(), march5, true, false},
        {"maximum, day invalid", CTime(CTime::kInvalid), march5, true, false},
        {"selected, dated", CTime(), march5, false, true},
        {"maximum, dated", march5, CTime(), true, true},
    };
    for (const auto& c : cases) {
        const CProfileStatus status = Status({}, {}, c.timeC, c.selectedDay, 1, 1, CTime(), CTime());
        // HasProfileDay and an empty file name agree in every case.
        EXPECT_EQ(charts::HasProfileDay(status, c.maximum), c.dated) << c.name;
        EXPECT_EQ(charts::ProfileFileName(QStringLiteral("/data/hala"), c.maximum, status).isEmpty(), !c.dated)
            << c.name;
    }
}

TEST(ProfileNamesTest, AStatusWithoutTimesShowsDashesAndOffersNoDownload)
{
    const CTime now(2024, 6, 15, 12, 30, 0);
    // All entry times are default and both flags are 0. The reset time is set to show how it is
    // formatted.
    const charts::CProfileSettingsValues none =
        charts::ProfileSettingsValues(Status({}, {}, CTime(), CTime(), 0, 0, CTime(2024, 3, 1, 0, 0, 0),
                                             CTime(2024, 1, 2, 3, 4, 5)),
                                      now);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(none.maximumValue[k], QStringLiteral("--"));
        EXPECT_EQ(none.maximumTime[k], QStringLiteral("--"));
        EXPECT_EQ(none.selectedValue[k], QStringLiteral("--"));
        EXPECT_EQ(none.selectedTime[k], QStringLiteral("--"));
    }
    EXPECT_EQ(none.selectedDay, QStringLiteral("--"));
    EXPECT_EQ(none.heading, QStringLiteral("Hodnota [A]"));
    // The reset time reads dd.mm.yy hh:mm:ss.
    EXPECT_EQ(none.resetTime, QStringLiteral("02.01.24 03:04:05"));
    // Flags of 0 allow neither download.
    EXPECT_FALSE(none.canDownloadSelected);
    EXPECT_FALSE(none.canDownloadMaximum);
    // 1 March lies before 15 June: the day to select is next year's.
    EXPECT_EQ(none.dayToSelect.GetTime(), CTime(2025, 3, 1, 12, 30, 0).GetTime());
}

TEST(ProfileNamesTest, PresentEntriesShowValuesAndTimes)
{
    std::array<StatusEntry, 4> maximum{};
    maximum[2] = {12.3456f, CTime(2024, 6, 1, 8, 15, 0)};
    std::array<StatusEntry, 4> day{};
    day[0] = {1.5f, CTime(2024, 6, 10, 23, 59, 0)};
    const CTime now(2024, 6, 15, 12, 30, 0);
    const charts::CProfileSettingsValues v = charts::ProfileSettingsValues(
        Status(maximum, day, CTime(2024, 6, 1, 0, 0, 0), CTime(2024, 6, 10, 0, 0, 0), 1, 2,
               CTime(2024, 6, 20, 0, 0, 0), CTime()),
        now);
    // Values get three decimals, so 12.3456 rounds to 12.346. The maximum's time carries its date,
    // while the selected day's time shows only hh:mm.
    EXPECT_EQ(v.maximumValue[2], QStringLiteral("12.346"));
    EXPECT_EQ(v.maximumTime[2], QStringLiteral("01.06.24 08:15"));
    EXPECT_EQ(v.maximumValue[0], QStringLiteral("--"));
    EXPECT_EQ(v.selectedValue[0], QStringLiteral("1.500"));
    EXPECT_EQ(v.selectedTime[0], QStringLiteral("23:59"));
    EXPECT_EQ(v.selectedDay, QStringLiteral("10.06.24"));
    EXPECT_TRUE(v.canDownloadSelected);
    EXPECT_TRUE(v.canDownloadMaximum); // flag C 2 counts as 1
    // 20 June lies after now, so the day to select stays in 2024 and takes now's time of day.
    EXPECT_EQ(v.dayToSelect.GetTime(), CTime(2024, 6, 20, 12, 30, 0).GetTime());
}

} // namespace
