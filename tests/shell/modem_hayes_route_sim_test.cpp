// The analyser behind a modem that is not the instrument simulator's own:
// the separate Hayes modem (tools/hayes_modem) answers on a pseudo-terminal
// and carries a connected call to the analyser's line. Everything goes
// through the running program's windows, and the checks read what the
// modem heard (its command lines), what the dialogs and notices said, and
// what the archive holds.
#include "AppTestSupport.h"
#include "DownloadRouteSupport.h"
#include "ModemRouteSupport.h"

#include "app/Families.h"
#include "archive/store/ArchivImport.h"
#include "archive/store/VKArchivImport.h"
#include "link/ModemLine.h"
#include "link/ModemSettings.h"
#include "link/ModemTestSupport.h"
#include "link_ui/DownloaderView.h"
#include "link_ui/ModemDialTestSupport.h"
#include "link_ui/TransferProgressDlg.h"
#include "platform/Settings.h"
#include "shell/AddInstrumentDlg.h"
#include "shell/DeviceListCtrl.h"
#include "shell/GeneralSettings.h"
#include "shell/MainFrame.h"
#include "shell/ObecneNastaveni.h"
#include "shell/PristrojeDlg.h"
#include "support/ScriptedMessageBoxes.h"
#include "tools/hayes_modem/PtyHayesModem.h"
#include "tools/instrument_sim/PtySimulator.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using modemdialtest::OpenDialog;

using modemroute::kNumber;
using modemroute::Until;
using modemroute::WithModal;

const std::string kInit = CModemPort::kInitCommand;
const std::string kDial = std::string("ATDT") + kNumber;

// One record of the archive as the checks read it: 'D' a measurement,
// otherwise the event's type and text.
struct Recorded {
    int type = 0;
    QString text;
};

std::vector<Recorded> ReadArchive(const QString& path)
{
    std::vector<Recorded> records;
    CVKDownloadArchivData reader;
    if (!reader.OpenByPath(path) || !reader.OpenFirstBlock())
        return records;
    do {
        for (const CArchivRecord& record : reader.CurrentBlock()) {
            if (record.IsData())
                records.push_back({'D', QString()});
            else if (record.IsEvent())
                records.push_back({record.type, archive::RecordText(record)});
        }
    } while (reader.ReadNextBlock());
    return records;
}

// The separate Hayes modem on the line, the analyser behind it.
class HayesRouteTest : public modemroute::ModemRouteFixture {
protected:
    void SetUp() override
    {
        ModemRouteFixture::SetUp();
        if (HasFatalFailure())
            return;
        sim::Instrument analyser(sim::Family::VK, 1);
        sim::ServeDefaultMemory(analyser);
        analyser.SetVersion(130);
        line.AddInstrument(analyser);
        // A second analyser behind the same modem, for the tests of two
        // instruments on one line.
        sim::Instrument second(sim::Family::VK, 2);
        second.SetVersion(130);
        line.AddInstrument(second);
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
        modem = std::make_unique<hayes::PtyHayesModem>(line.SlavePath());
        // Within the real part of the program's guard times (SteppingClock).
        modem->SetGuardMs(20);
        ASSERT_TRUE(modem->Start(error)) << error;
        pty = QString::fromStdString(modem->DevicePath());

        StartProgram(modemroute::EnvironmentWithASerialPort());
        if (HasFatalFailure())
            return;
        MarkLine();
    }
    void StopLines() override
    {
        if (modem)
            modem->Stop();
        line.Stop();
    }

    hayes::PtyHayesModem::Counts Counts() const { return modem->GetCounts(); }

    // "Vodárna" added on the line, measured and recorded or not.
    void AddAnalyser(bool measure)
    {
        AddAnalyserWith({CAddInstrumentDlg::IdMeasure, CAddInstrumentDlg::IdRecord}, measure);
    }
    // Measured and stored over a call, later than `after`.
    bool StoredAfter(CTime::time_type after)
    {
        return Until([&] {
            return modem->InDataMode() && OpenDialog() == nullptr
                   && Instrument()->GetArchivData()->GetNewestDataTime().GetTime() > after;
        });
    }

    // The program started again on the modem line it saved.
    void StartProgramOnTheSavedLine()
    {
        CMavexApp::Environment env = modemroute::EnvironmentWithASerialPort();
        env.modemLines = [] { return ModemLinesOf({}, platform::Settings()); };
        StartProgram(env);
    }
    // The ways the user lets the only instrument go.
    struct End {
        const char* how;
        std::function<void()> end;
    };
    std::vector<End> Ends(ui::ScriptedMessageBoxes& boxes)
    {
        return {
            {"the program ended", [this] { app->ExitInstance(); }},
            {"the instrument removed", [this, &boxes] { RemoveTheInstrument(boxes); }},
        };
    }
    // The only instrument removed in "Seznam přístrojů", and the list closed.
    void RemoveTheInstrument(ui::ScriptedMessageBoxes& boxes)
    {
        boxes.Answer(ui::MsgAnswer::Ok); // "Opravdu odstranit ..."
        ASSERT_TRUE(WithModal<CPristrojeDlg>(
            [this] { frame->Action(CMainFrame::kInstrumentList)->trigger(); }, [](CPristrojeDlg& list) {
                CDeviceListCtrl* rows = list.List();
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                                  rows->visualRect(rows->model()->index(0, 0)).center());
                QTest::mouseClick(list.Button(CPristrojeDlg::IdRemove), Qt::LeftButton);
                EXPECT_EQ(rows->model()->rowCount(), 0);
                QMetaObject::invokeMethod(list.Button(CPristrojeDlg::IdEnd), &QPushButton::click,
                                          Qt::QueuedConnection);
            }));
        EXPECT_EQ(Instrument(), nullptr);
    }

    std::unique_ptr<hayes::PtyHayesModem> modem;
};

// Dialled with the modem set up first and the number tone-dialled; the
// connection dialog's "Ukončit spojení" escapes to commands between guard
// times and hangs up.
TEST_F(HayesRouteTest, DialsMeasuresAndHangsUpWithTheCommandsOfTheLine)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    AddAnalyser(true);
    ASSERT_TRUE(StoredAfter(0)) << Instrument()->GetErrorText().toStdString();
    EXPECT_EQ(modem->Commands(), (std::vector<std::string>{kInit, kDial}));
    EXPECT_EQ(modem->LastNumber(), kNumber);
    ModemStateTexts shown = Shown();
    EXPECT_EQ(shown.state, QStringLiteral("Modem je spojen."));
    EXPECT_EQ(shown.links, QStringLiteral("1"));
    EXPECT_TRUE(shown.callAmount.endsWith(QStringLiteral(" kB")));

    InModems([&](CTransferProgressDlg& dialog) {
        auto* hangUp = dialog.findChild<QPushButton*>(QString::number(CTransferProgressDlg::IdHangUp));
        ASSERT_TRUE(hangUp->isEnabled());
        hangUp->click();
        EXPECT_EQ(dialog.Shown().state, QStringLiteral("Modem není spojen - není požadován."));
        EXPECT_EQ(dialog.Shown().callAmount, QStringLiteral("--"));
    });
    EXPECT_EQ(modem->Commands(), (std::vector<std::string>{kInit, kDial, "ATH"}));
    EXPECT_EQ(Counts().escapes, 1);
    EXPECT_EQ(Counts().hangUps, 1);
    EXPECT_FALSE(modem->InCall());
    // The data folder's question is the only box.
    EXPECT_TRUE(shelltest::BoxesSaying(boxes, QStringLiteral("modem")).isEmpty());
}

// The line's flag ticked: the carrier lost twice under the recording; the
// program sets the modem up and dials again by itself each time, the
// recording goes on, and the archive tells each loss and each dial
// between the measurements.
TEST_F(HayesRouteTest, WithTheFlagTickedEachLostCallIsDialledAgainAndRecorded)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    TickConnectFlag();
    AddAnalyser(true);
    CPristroj* entry = Instrument();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(StoredAfter(0));
    const QString recorded = entry->GetArchivData()->GetFilePath();
    // The pauses before a new dial pass on the line's clock.
    QTimer seconds;
    QObject::connect(&seconds, &QTimer::timeout, [this] { clock.now += 1; });
    seconds.start(100);
    for (int drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE(drop);
        modem->DropCarrier();
        ASSERT_TRUE(Until([&] { return Counts().drops == drop; }));
        const CTime::time_type lost = CTime::GetCurrentTime().GetTime();
        ASSERT_TRUE(StoredAfter(lost)) << entry->GetErrorText().toStdString();
        EXPECT_EQ(Counts().dials, 1 + drop);
        EXPECT_EQ(Shown().state, QStringLiteral("Modem je spojen."));
    }
    seconds.stop();
    EXPECT_TRUE(shelltest::BoxesSaying(boxes, QStringLiteral("bylo přerušeno")).isEmpty());
    // The texts of a redial go in with the first poll it served: one poll
    // more, and the measurements after them are stored too.
    ASSERT_TRUE(StoredAfter(CTime::GetCurrentTime().GetTime() + 1));

    ToggleMeasuring();
    ASSERT_TRUE(Until([&] { return !entry->m_merit && Counts().hangUps == 1 && OpenDialog() == nullptr; }));
    EXPECT_EQ(modem->Commands(), (std::vector<std::string>{kInit, kDial, kInit, kDial, kInit, kDial, "ATH"}));
    EXPECT_FALSE(modem->InCall());

    // Measurements, the loss, the dial that brought the call back,
    // measurements again; twice.
    const std::vector<Recorded> records = ReadArchive(recorded);
    std::vector<QString> story;
    for (const Recorded& r : records) {
        const QString step = r.type == 'D' ? QStringLiteral("D") : r.text;
        if (step.startsWith(QStringLiteral("Spojení s modemem bylo přerušeno")))
            story.push_back(QStringLiteral("lost"));
        else if (step.startsWith(QStringLiteral("Nové navázání spojení s modemem")))
            story.push_back(step);
        else if (step == QStringLiteral("D") && (story.empty() || story.back() != step))
            story.push_back(step);
    }
    const QString redial = QStringLiteral("Nové navázání spojení s modemem (pokus 1): spojení navázáno.");
    EXPECT_EQ(story, (std::vector<QString>{QStringLiteral("D"), QStringLiteral("lost"), redial, QStringLiteral("D"),
                                           QStringLiteral("lost"), redial, QStringLiteral("D")}))
        << QStringList(story.begin(), story.end()).join(QLatin1Char('|')).toStdString();
}

// The line's flag clear: a call lost under the recording is told once,
// with the line's name and number and how to dial again; nothing dials
// by itself. Switching the measuring off and on in "Seznam přístrojů", as
// the notice says, dials the number again and the recording goes on.
TEST_F(HayesRouteTest, WithTheFlagClearTheLossIsToldOnceAndMeasuringAgainDials)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    AddAnalyser(true);
    CPristroj* entry = Instrument();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(StoredAfter(0));
    // The line's clock runs on, past any pause before a dial.
    QTimer seconds;
    QObject::connect(&seconds, &QTimer::timeout, [this] { clock.now += 1; });
    seconds.start(100);

    modem->DropCarrier();
    ASSERT_TRUE(Until([&] { return Counts().drops == 1; }));
    const QString lost = QStringLiteral("bylo přerušeno");
    ASSERT_TRUE(Until([&] { return !shelltest::BoxesSaying(boxes, lost).isEmpty(); }));
    // Polls go on failing for a while: still one notice, and no dial.
    const CTime::time_type told = CTime::GetCurrentTime().GetTime();
    ASSERT_TRUE(Until([&] { return CTime::GetCurrentTime().GetTime() > told + 3 * entry->m_intervalMereni; }));
    const QStringList notices = shelltest::BoxesSaying(boxes, lost);
    ASSERT_EQ(notices.size(), 1);
    for (const QString& part : {LineName(), QString::fromLatin1(kNumber),
                                QStringLiteral("vypnutím a zapnutím měření přístroje"),
                                QStringLiteral("Při výpadku modemu se pokusit navázat spojení")})
        EXPECT_TRUE(notices[0].contains(part)) << part.toStdString() << " in " << notices[0].toStdString();
    EXPECT_EQ(Counts().dials, 1);
    EXPECT_FALSE(modem->InCall());
    EXPECT_EQ(Shown().state, QStringLiteral("Modem není spojen - Chyba."));

    ToggleMeasuring();
    ASSERT_TRUE(Until([&] { return !entry->m_merit && OpenDialog() == nullptr; }));
    ToggleMeasuring();
    const CTime::time_type again = CTime::GetCurrentTime().GetTime();
    ASSERT_TRUE(StoredAfter(again)) << entry->GetErrorText().toStdString();
    seconds.stop();
    EXPECT_EQ(modem->Commands(), (std::vector<std::string>{kInit, kDial, kInit, kDial}));
    EXPECT_EQ(Shown().state, QStringLiteral("Modem je spojen."));
    EXPECT_EQ(shelltest::BoxesSaying(boxes, lost).size(), 1);
}

// "Přijmout data" for the analyser on the line, which nobody measures: the
// download dials, reads the memory over the call into the new file and,
// done, escapes between guard times and hangs up.
TEST_F(HayesRouteTest, AMemoryDownloadDialsAndHangsUp)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    AddAnalyser(false);
    boxes.Answer(ui::MsgAnswer::Ok); // "Stisknutím tlačítka OK začne příjem dat ..."
    CDownloaderView* view = shelltest::ReceiveFromInstrumentList(frame);
    ASSERT_NE(view, nullptr) << shelltest::BoxesSaying(boxes, QString()).join(u'|').toStdString();
    const QString file = static_cast<QLineEdit*>(view->Control(CDownloaderView::IdNewFile))->text();
    ASSERT_TRUE(shelltest::FinishDownload(*view));
    ASSERT_TRUE(Until([&] { return Counts().hangUps == 1 && OpenDialog() == nullptr; }));

    EXPECT_EQ(modem->Commands(), (std::vector<std::string>{kInit, kDial, "ATH"}));
    EXPECT_EQ(Counts().escapes, 1);
    EXPECT_FALSE(modem->InCall());
    const std::vector<Recorded> records = ReadArchive(file);
    EXPECT_GT(std::count_if(records.begin(), records.end(), [](const Recorded& r) { return r.type == 'D'; }), 100)
        << file.toStdString();
    EXPECT_EQ(Shown().state, QStringLiteral("Modem není spojen - není požadován."));
}

// The analyser measured and recorded over a call; the program started
// again with the modem silent, so that the start-up dial waits for an
// answer, with no dialog of the program's own in the way. Ending the
// program, or removing the instrument in "Seznam přístrojů", while the
// number is dialled ends the dial there and then. The line's clock stands
// still meanwhile: a dial that only its time-out could end would hold the
// exit, or the list's window and every other, until the test's watchdog
// lets the clock go. The modem is left on hook, the archive keeps what was
// recorded, and nobody is told of a silent instrument.
TEST_F(HayesRouteTest, EndingTheProgramOrRemovingTheInstrumentEndsItsDialAtOnce)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    AddAnalyser(true);
    ASSERT_TRUE(StoredAfter(0)) << Instrument()->GetErrorText().toStdString();
    const QString recorded = Instrument()->GetArchivData()->GetFilePath();
    shelltest::EndProgramAndLines(app, [] {});
    const auto measurements = [&recorded] {
        const std::vector<Recorded> records = ReadArchive(recorded);
        return std::count_if(records.begin(), records.end(), [](const Recorded& r) { return r.type == 'D'; });
    };
    const auto stored = measurements();
    ASSERT_GT(stored, 0);
    modem->SetAnswer(hayes::Answer::Silence);

    for (const auto& c : Ends(boxes)) {
        SCOPED_TRACE(c.how);
        StartProgramOnTheSavedLine();
        ASSERT_NE(Instrument(), nullptr);
        const std::size_t heard = modem->Commands().size();
        ASSERT_TRUE(Until([] {
            CModemDialDlg* dial = OpenDialog();
            return dial && dial->StatusText() == QStringLiteral("Probíhá vytáčení modemu.");
        }));
        {
            modemtest::HeldClock frozen(clock, 120000, true);
            c.end();
            EXPECT_TRUE(frozen.Held()) << "the dial held the window until it timed out";
        }
        EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }));
        // Any character stops the dial; ATH makes sure.
        EXPECT_TRUE(Until([&] { return modem->Commands().size() >= heard + 3; }));
        const std::vector<std::string> commands = modem->Commands();
        EXPECT_EQ(std::vector<std::string>(commands.begin() + std::ptrdiff_t(std::min(heard, commands.size())),
                                           commands.end()),
                  (std::vector<std::string>{kInit, kDial, "ATH"}));
        EXPECT_FALSE(modem->InCall());
        shelltest::EndProgramAndLines(app, [] {});
        EXPECT_EQ(measurements(), stored);
    }
    EXPECT_TRUE(shelltest::BoxesSaying(boxes, QStringLiteral("neodpověděl")).isEmpty());
}

// The analyser measured over a call; removing it in "Seznam přístrojů", or
// ending the program, hangs the line up there and then: nobody is left to
// use the call that the hang-up's countdown would let the user keep. On the
// line's own clock the hang-up takes its guard times, not the countdown.
TEST_F(HayesRouteTest, RemovingTheInstrumentOrEndingTheProgramHangsUpWithoutTheCountdown)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    AddAnalyser(true);
    for (const auto& c : Ends(boxes)) {
        SCOPED_TRACE(c.how);
        if (!app)
            StartProgramOnTheSavedLine();
        ASSERT_NE(Instrument(), nullptr);
        ASSERT_TRUE(StoredAfter(0)) << Instrument()->GetErrorText().toStdString();
        const int hangUps = Counts().hangUps;
        const std::int64_t endedAt = clock.now;
        c.end();
        ASSERT_TRUE(Until([&] { return Counts().hangUps > hangUps && OpenDialog() == nullptr; }));
        EXPECT_FALSE(modem->InCall());
        EXPECT_LT(clock.now - endedAt, CModemPort::kHangUpCountdownSeconds);
        shelltest::EndProgramAndLines(app, [] {});
    }
}

// Two analysers on the line, started with the program while the modem is
// silent: one dials, the other waits for the line. Either is removed in
// "Seznam přístrojů" while the number is dialled, with the line's clock
// standing still: the removal ends the dial or the wait there and then. A
// removal that waited for the dial would be held until the test's
// watchdog lets the clock go, which it does before the program itself
// would give up waiting for the removed instrument's thread. The dial
// dialog stays within the user's reach over the list. The one left keeps
// the line: removing the one that dialled ends that dial, and the one
// left dials again and measures over its call, which nothing hangs up.
TEST_F(HayesRouteTest, RemovingOneOfTwoInstrumentsOnTheLineWhileItIsDialledLeavesTheOtherTheLine)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    shelltest::EndProgramAndLines(app, [] {});
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    const auto save = [&](const QString& name, int address, const QString& file) {
        platform::Settings store;
        auto values = shelltest::LiveRecorderSettings(CPristroj::kVK, address, LineName().toStdString(),
                                                      QDir(data).filePath(file), 5, 1);
        values[QStringLiteral("telCislo")] = QString::fromLatin1(kNumber);
        shelltest::SaveInstrumentSettings(store, name, values, data);
    };
    const struct {
        const char* how;
        bool theDialling; // else the one waiting for the line
    } removals[] = {
        {"the instrument whose dial is under way removed", true},
        {"the instrument waiting for the line removed", false},
    };
    for (const auto& c : removals) {
        SCOPED_TRACE(c.how);
        save(QStringLiteral("Vodárna"), 1, QStringLiteral("Vodarna"));
        save(QStringLiteral("Kotelna"), 2, QStringLiteral("Kotelna"));
        modem->SetAnswer(hayes::Answer::Silence);
        CMavexApp::Environment env = modemroute::EnvironmentWithASerialPort();
        env.modemLines = [] { return ModemLinesOf({}, platform::Settings()); };
        StartProgram(env);
        CPristroj* first = Instrument();
        CPristroj* second = shelltest::InstrumentNamed(*app, QStringLiteral("Kotelna"));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const std::size_t heard = modem->Commands().size();
        const int escapes = Counts().escapes;
        ASSERT_TRUE(Until([] {
            CModemDialDlg* dial = OpenDialog();
            return dial && dial->StatusText() == QStringLiteral("Probíhá vytáčení modemu.");
        }));
        // Whichever thread took the line first dials; the other waits.
        ASSERT_NE(first->HasModem(), second->HasModem());
        CPristroj* dialling = first->HasModem() ? first : second;
        CPristroj* removed = c.theDialling ? dialling : (dialling == first ? second : first);
        CPristroj* left = removed == first ? second : first;
        const QString removedName = removed->m_nazev;
        const CTime::time_type removedAt = CTime::GetCurrentTime().GetTime();
        // The one left dials again; the modem answers that dial.
        if (c.theDialling)
            modem->SetAnswer(hayes::Answer::Connect);
        {
            modemtest::HeldClock frozen(clock, CPristroj::kThreadWaitMs / 2, true);
            boxes.Answer(ui::MsgAnswer::Ok); // "Opravdu odstranit ..."
            ASSERT_TRUE(WithModal<CPristrojeDlg>(
                [this] { frame->Action(CMainFrame::kInstrumentList)->trigger(); }, [&](CPristrojeDlg& list) {
                    CDeviceListCtrl* rows = list.List();
                    for (int row = 0; row < rows->model()->rowCount(); ++row) {
                        const QModelIndex cell = rows->model()->index(row, 0);
                        if (cell.data().toString().startsWith(removedName))
                            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(cell).center());
                    }
                    QTest::mouseClick(list.Button(CPristrojeDlg::IdRemove), Qt::LeftButton);
                    EXPECT_EQ(rows->model()->rowCount(), 1);
                    EXPECT_TRUE(Until([&] {
                        CModemDialDlg* dial = OpenDialog();
                        return dial && dial->StatusText().contains(c.theDialling ? QStringLiteral("začne navazovat")
                                                                                 : QStringLiteral("vytáčení"));
                    }));
                    CModemDialDlg* dial = OpenDialog();
                    EXPECT_TRUE(dial && modemdialtest::Reachable(dial)) << "the dial dialog is shut out by the list";
                    if (!c.theDialling && dial && modemdialtest::Reachable(dial)) {
                        // The user stops the dial of the one left.
                        modemdialtest::UserClick(modemdialtest::Button(dial));
                        EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }));
                    }
                    QMetaObject::invokeMethod(list.Button(CPristrojeDlg::IdEnd), &QPushButton::click,
                                              Qt::QueuedConnection);
                }));
            EXPECT_TRUE(frozen.Held()) << "the removal waited for the dial";
        }
        EXPECT_EQ(shelltest::InstrumentNamed(*app, removedName), nullptr);
        std::vector<std::string> after{kInit, kDial, "ATH"};
        if (c.theDialling) {
            ASSERT_TRUE(Until([&] {
                return modem->InDataMode() && OpenDialog() == nullptr
                       && left->GetArchivData()->GetNewestDataTime().GetTime() > removedAt;
            })) << left->GetErrorText().toStdString();
            after.insert(after.end(), {kInit, kDial});
            EXPECT_TRUE(modem->InCall());
            EXPECT_EQ(Counts().escapes, escapes);
        } else {
            EXPECT_FALSE(modem->InCall());
        }
        const std::vector<std::string> commands = modem->Commands();
        EXPECT_EQ(std::vector<std::string>(commands.begin() + std::ptrdiff_t(std::min(heard, commands.size())),
                                           commands.end()),
                  after);
        shelltest::EndProgramAndLines(app, [] {});
        EXPECT_TRUE(shelltest::BoxesSaying(boxes, removedName).isEmpty());
    }
}

// "auto" in the add dialog dials; each way the dial fails to connect is
// told in the dial dialog alone, and leaves the modem on hook.
TEST_F(HayesRouteTest, EachFailedDialIsToldInTheDialDialog)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    const struct {
        hayes::Answer answer;
        bool deaf;
        const char* text;
        std::vector<std::string> commands; // what the modem heard
    } cases[] = {
        {hayes::Answer::Busy, false, "Obsazeno.", {kInit, kDial}},
        {hayes::Answer::NoAnswer, false, "Modem zavesen.", {kInit, kDial}},
        {hayes::Answer::NoDialtone, false, "Modem zavesen.", {kInit, kDial}},
        {hayes::Answer::NoCarrier, false, "Modem zavesen.", {kInit, kDial}},
        // Any character stops the dial; ATH makes sure.
        {hayes::Answer::Silence, false, "V zadaném intervalu se nepodařilo spojit s modem.", {kInit, kDial, "ATH"}},
        {hayes::Answer::Connect, true, "Modem nenalezen.", {kInit}},
    };
    std::size_t heard = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        modem->SetAnswer(c.answer);
        modem->SetDeaf(c.deaf);
        const FailedDial dial = WatchFailedDial([this] {
            InAddDialog([](CAddInstrumentDlg& dialog) {
                dialog.Control<QPushButton>(CAddInstrumentDlg::IdIdentify)->click();
                QMetaObject::invokeMethod(dialog.Control<QPushButton>(2), &QPushButton::click,
                                          Qt::QueuedConnection);
            });
        });

        EXPECT_EQ(dial.told, QString::fromUtf8(c.text));
        EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text.toStdString();
        // The program gives a silent dial up without waiting for the modem
        // to take its ATH: what the modem heard is read once it has heard it.
        Until([&] { return modem->Commands().size() >= heard + c.commands.size(); });
        const std::vector<std::string> commands = modem->Commands();
        EXPECT_EQ(std::vector<std::string>(commands.begin() + std::ptrdiff_t(std::min(heard, commands.size())),
                                           commands.end()),
                  c.commands);
        heard = commands.size();
        EXPECT_FALSE(modem->InCall());
        EXPECT_EQ(Shown().state, QStringLiteral("Modem není spojen - není požadován."));
        if (c.answer == hayes::Answer::Silence)
            ExpectGivenUpAtTheConnectTimeout(dial);
    }
}

} // namespace
