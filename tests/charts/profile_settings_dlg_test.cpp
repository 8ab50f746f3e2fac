// The profile settings dialog against a scripted instrument.
#include "charts/ProfileSettingsDlg.h"
#include "platform/ui/MessageBox.h"
#include "support/RealClick.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using platform::CTime;

// One value and the time it occurred, as the status stores it for each of four slots.
struct Entry {
    float value = 0;
    CTime time;
};

// A status through its stored form.
CProfileStatus Status(const std::array<Entry, 4>& maximum, const std::array<Entry, 4>& day, CTime timeC,
                      CTime selectedDay, BYTE flagD, BYTE flagC, CTime currentDate, CTime resetTime)
{
    // Writes the fields out and reads them back through CProfileStatus::Serialize, so the status
    // is filled as it would be from its stored form. The write order must match the order
    // Serialize reads in.
    SerialArchive out;
    for (std::size_t k = 0; k < 4; ++k)
        out << maximum[k].value << maximum[k].time << day[k].value << day[k].time;
    out << timeC << selectedDay << flagD << flagC << currentDate << resetTime;
    SerialArchive in(out.buffer());
    CProfileStatus status;
    status.Serialize(in);
    return status;
}

// Scripted instrument: it counts every call, fails the next readFailures reads, and answers writes
// and resets with sendWorks.
class FakeIo : public IProfileIo {
public:
    bool ReadStatus(CProfileStatus& s) override
    {
        ++reads;
        // Each failed read uses up one of readFailures, so a value of 3 makes the first three
        // reads fail.
        if (readFailures > 0) {
            --readFailures;
            return false;
        }
        s = status;
        return true;
    }
    bool WriteDay(CTime day) override
    {
        ++writes;
        // Records the day asked for, so tests can check which day was sent.
        writtenDay = day;
        return sendWorks;
    }
    bool ResetMaximum() override
    {
        ++resets;
        return sendWorks;
    }
    QString ErrorText() const override { return QStringLiteral("Přístroj neodpovídá (časový limit)."); }
    QString ArchivePrefix() const override { return prefix; }
    // No real instrument; the download starter set in the fixture receives this null pointer and
    // ignores it.
    CPristroj* Instrument() override { return nullptr; }

    CProfileStatus status;
    int reads = 0;
    int readFailures = 0;
    int writes = 0;
    int resets = 0;
    bool sendWorks = true;
    CTime writtenDay;
    QString prefix;
};

// Used as the current date, the maximum profile time and the reset time in most statuses.
const CTime kMarch5(2009, 3, 5, 0, 0, 0);

class ProfileSettingsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        io.prefix = dir.filePath(QStringLiteral("hala"));
        // The dialog's waits are recorded instead of slept, so retry delays can be checked exactly
        // and the tests never pause.
        dlg.SetSleeper([this](int ms) { sleeps.push_back(ms); });
        // Replaces starting the download: records the file, kind and day, and reports
        // starterWorks.
        dlg.SetDownloadStarter([this](CPristroj*, const QString& file, int kind, CTime day, const CProfileStatus&) {
            downloads.push_back({file, kind, day});
            return starterWorks;
        });
    }
    struct Download {
        QString file;
        int kind;
        CTime day;
    };
    QTemporaryDir dir;
    FakeIo io;
    CProfileSettingsDlg dlg;
    std::vector<int> sleeps;
    std::vector<Download> downloads;
    bool starterWorks = true;
};

TEST_F(ProfileSettingsDlgTest, AStatusWithoutTimesShowsDashesAndOffersNoDownload)
{
    // Both profiles' entries are empty and their times null; only the current date and the reset
    // time are set.
    io.status = Status({}, {}, CTime(), CTime(), 0, 0, CTime(2009, 3, 1, 0, 0, 0), CTime(2009, 3, 1, 6, 0, 0));
    ASSERT_TRUE(dlg.Attach(&io));
    // Every field in both id ranges reads "--" while nothing is set.
    for (int id = 1295; id <= 1302; ++id)
        EXPECT_EQ(dlg.Text(id), QStringLiteral("--")) << id;
    for (int id = 1304; id <= 1311; ++id)
        EXPECT_EQ(dlg.Text(id), QStringLiteral("--")) << id;
    EXPECT_EQ(dlg.Text(CProfileSettingsDlg::IdSelectedDay), QStringLiteral("--"));
    EXPECT_EQ(dlg.Text(CProfileSettingsDlg::IdHeading1), QStringLiteral("Hodnota [A]"));
    EXPECT_EQ(dlg.Text(CProfileSettingsDlg::IdResetTime), QStringLiteral("01.03.09 06:00:00"));
    // The frames name each profile with its letter, and the times are
    // headed as the moments the values occurred.
    QStringList frames;
    for (const QGroupBox* box : dlg.findChildren<QGroupBox*>())
        frames << box->title();
    EXPECT_EQ(frames, (QStringList{QStringLiteral("Maximální profil (M)"), QStringLiteral("Vybraný profil (S)")}));
    QStringList timeHeadings;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Čas")) && !label->text().endsWith(QLatin1Char(':')))
            timeHeadings << label->text();
    EXPECT_EQ(timeHeadings, (QStringList{QStringLiteral("Čas výskytu"), QStringLiteral("Čas výskytu")}));
    // Without times neither profile can be named or dated, so both download buttons are off.
    EXPECT_FALSE(dlg.Control(CProfileSettingsDlg::IdDownloadSelected)->isEnabled());
    EXPECT_FALSE(dlg.Control(CProfileSettingsDlg::IdDownloadMaximum)->isEnabled());
    // The day offered never lies in the past.
    EXPECT_GE(dlg.DayToSelect().GetTime() + 60, CTime::GetCurrentTime().GetTime());
}

TEST_F(ProfileSettingsDlgTest, AnInstrumentThatDoesNotAnswerIsTriedThreeTimesThenReported)
{
    // Three failures use up every try that Attach makes.
    io.readFailures = 3;
    ui::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(dlg.Attach(&io));
    EXPECT_EQ(io.reads, 3);
    // Two waits fall between the three tries: 200 ms after the first failure and 1000 ms after the
    // second.
    EXPECT_EQ(sleeps, (std::vector<int>{200, 1000}));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, io.ErrorText());
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
}

TEST_F(ProfileSettingsDlgTest, SetDayAndResetAskSendAndReadTheStatusAgain)
{
    // Only maximum slot 0 is set, to 12.5 at 01:00 on 5 March 2009; field 1304 shows the value and
    // 1308 its time.
    io.status = Status({{{12.5f, kMarch5 + CTimeSpan(3600)}}}, {}, kMarch5, kMarch5, 1, 1, kMarch5, kMarch5);
    ASSERT_TRUE(dlg.Attach(&io));
    EXPECT_EQ(dlg.Text(1304), QStringLiteral("12.500"));
    EXPECT_EQ(dlg.Text(1308), QStringLiteral("05.03.09 01:00"));
    // "sent" sends once and waits 800 then 1000 ms. "no answer" sends three times, waits 200, 1000
    // and 1000 ms and shows a second box. "not wanted" sends nothing but still waits the same and
    // reads the status again.
    const struct {
        const char* name;
        ui::MsgAnswer answer;
        bool works;
        int sends;
        std::vector<int> sleeps;
        int boxes;
    } cases[] = {
        {"sent", ui::MsgAnswer::Yes, true, 1, {800, 1000}, 1},
        {"no answer", ui::MsgAnswer::Yes, false, 3, {200, 1000, 1000}, 2},
        {"not wanted", ui::MsgAnswer::No, true, 0, {800, 1000}, 1},
    };
    // Both buttons run through the same cases: 1313 sends a day and 1314 resets the maximum.
    for (bool reset : {false, true}) {
        for (const auto& c : cases) {
            io.sendWorks = c.works;
            // Counters and waits start from zero for each case, and a fresh ScriptedMessageBoxes
            // starts with no requests.
            io.writes = io.resets = io.reads = 0;
            sleeps.clear();
            ui::ScriptedMessageBoxes boxes;
            boxes.Answer(c.answer);
            QTest::mouseClick(dlg.findChild<QPushButton*>(QString::number(reset ? 1314 : 1313)), Qt::LeftButton);
            EXPECT_EQ(reset ? io.resets : io.writes, c.sends) << c.name;
            EXPECT_EQ(sleeps, c.sleeps) << c.name;
            EXPECT_EQ(io.reads, 1) << c.name; // read again in every case
            ASSERT_EQ(int(boxes.Requests().size()), c.boxes) << c.name;
            EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Opravdu poslat nastavení do přístroje?"));
            if (c.boxes == 2) {
                EXPECT_EQ(boxes.Requests()[1].text, QStringLiteral("Přístroj neodpovídá !"));
            }
        }
    }
    // The day sent from the picker is never earlier than 2009.
    EXPECT_EQ(io.writtenDay.GetYear() >= 2009, true);
}

// The day to select is typed where the user clicks into the picker (its
// line edit), and "Nastav den" sends the day it then shows; the month's
// name takes no digits.
TEST_F(ProfileSettingsDlgTest, ADayTypedAfterAClickIsTheDaySent)
{
    // Each case gives a single or double click, the section clicked, the keys typed, the text then
    // shown, and the day expected to be sent.
    const struct {
        bool twice; // a double click
        int section; // 0 the day, 1 the month's name
        const char* keys;
        const char* shown;
        int day;
    } cases[] = {
        {false, 0, "9", " 9.března", 9},
        {false, 0, "12", " 12.března", 12},
        {true, 0, "9", " 9.března", 9},
        {true, 0, "12", " 12.března", 12},
        {false, 1, "5", " 7.března", 7},
    };
    // A current date of 7 March 2009 makes the picker start on 7 March.
    io.status = Status({}, {}, kMarch5, kMarch5, 1, 1, CTime(2009, 3, 7, 0, 0, 0), kMarch5);
    auto* picker = dlg.findChild<QDateEdit*>(QStringLiteral("1312"));
    ASSERT_NE(picker, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Attaching again each round resets the picker to the current date.
        ASSERT_TRUE(dlg.Attach(&io));
        // The last send's wait took the dialog's activation away.
        dlg.show();
        dlg.activateWindow();
        // The real clicks below need an active window, so the test waits until the dialog is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        ASSERT_EQ(picker->text(), QStringLiteral(" 7.března"));
        // The year is read before typing, because the sent day must keep it.
        const int year = picker->date().year();
        // SectionPoint gives a point inside the picker's day or month-name section; a null point
        // means it could not be found.
        const QPoint at = testsupport::SectionPoint(picker, c.section);
        ASSERT_FALSE(at.isNull());
        if (c.twice)
            testsupport::RealDoubleClick(picker, at);
        else
            testsupport::RealClick(picker, at);
        ASSERT_TRUE(picker->hasFocus());
        // Keys go to whichever widget has focus, which the check above proves is the picker.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.keys));
        // Typing 12 into the day gives " 12.března", while "5" typed into the month name leaves "
        // 7.března".
        EXPECT_EQ(picker->text(), QString::fromUtf8(c.shown));
        ui::ScriptedMessageBoxes boxes;
        boxes.Answer(ui::MsgAnswer::Yes);
        io.writes = 0;
        // Button 1313, confirmed with Yes, sends the day the picker shows.
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("1313")), Qt::LeftButton);
        ASSERT_EQ(io.writes, 1);
        EXPECT_EQ(io.writtenDay.GetDay(), c.day);
        EXPECT_EQ(io.writtenDay.GetMonth(), 3);
        EXPECT_EQ(io.writtenDay.GetYear(), year);
    }
}

TEST_F(ProfileSettingsDlgTest, DownloadNamesTheFileAndKeepsAnExistingOneUnlessAllowed)
{
    const CTime selected(2009, 2, 14, 0, 0, 0);
    // Flags 1 and 2, together with the set timeC and selected day, enable both download buttons.
    io.status = Status({}, {}, kMarch5, selected, 1, 2, kMarch5, kMarch5);
    ASSERT_TRUE(dlg.Attach(&io));
    ASSERT_TRUE(dlg.Control(CProfileSettingsDlg::IdDownloadMaximum)->isEnabled());
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("1317")), Qt::LeftButton);
    ASSERT_EQ(downloads.size(), 1u);
    // The file name is the archive prefix, then _MP for this profile, then Y09D0305 from its 5
    // March 2009 time.
    EXPECT_EQ(downloads[0].file, io.prefix + QStringLiteral("_MP_Y09D0305.pro"));
    EXPECT_EQ(downloads[0].kind, 1);
    EXPECT_EQ(downloads[0].day, kMarch5);
    // A started download takes the dialog away; a download that did not
    // start leaves it open (below).
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Reset so that a later check can see a failed download leave the result at Rejected.
    dlg.setResult(QDialog::Rejected);

    // An existing file: No keeps it and downloads nothing.
    const QString existing = io.prefix + QStringLiteral("_SP_Y09D0214.pro");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    {
        ui::ScriptedMessageBoxes boxes;
        boxes.Answer(ui::MsgAnswer::No);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("1316")), Qt::LeftButton);
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Tento profil je již stažený. Chcete jej přepsat?"));
        // Still one download: answering No stops before the starter is called.
        EXPECT_EQ(downloads.size(), 1u);
    }
    // Yes downloads it, and a program without the download window says so.
    starterWorks = false;
    ui::ScriptedMessageBoxes boxes;
    boxes.Answer(ui::MsgAnswer::Yes);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("1316")), Qt::LeftButton);
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[1].file, existing);
    // Kind 0 for this profile, against kind 1 for the _MP one above.
    EXPECT_EQ(downloads[1].kind, 0);
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[1].text, QStringLiteral("Systémová chyba programu, nepodařilo se stáhnout profil !"));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// The flags claim a profile whose day the status does not give: its button
// is not offered, and nothing is fetched or named.
TEST_F(ProfileSettingsDlgTest, AProfileTheStatusDoesNotDateIsNotFetched)
{
    const struct {
        const char* name;
        int button;
        CTime timeC;
        CTime selectedDay;
    } cases[] = {
        {"selected, no day", CProfileSettingsDlg::IdDownloadSelected, kMarch5, CTime()},
        {"selected, day not a date", CProfileSettingsDlg::IdDownloadSelected, kMarch5, CTime(CTime::kInvalid)},
        {"maximum, no day", CProfileSettingsDlg::IdDownloadMaximum, CTime(), kMarch5},
    };
    for (const auto& c : cases) {
        // Flags 1 and 1 claim both profiles, but the date for the button under test is missing or
        // invalid.
        io.status = Status({}, {}, c.timeC, c.selectedDay, 1, 1, kMarch5, kMarch5);
        ASSERT_TRUE(dlg.Attach(&io)) << c.name;
        QWidget* button = dlg.Control(c.button);
        EXPECT_FALSE(button->isEnabled()) << c.name;
        ui::ScriptedMessageBoxes boxes;
        // Clicking a disabled button must produce no box and no download.
        QTest::mouseClick(static_cast<QPushButton*>(button), Qt::LeftButton);
        EXPECT_TRUE(boxes.Requests().empty()) << c.name;
        EXPECT_TRUE(downloads.empty()) << c.name;
    }
    // No profile file was created in the folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
