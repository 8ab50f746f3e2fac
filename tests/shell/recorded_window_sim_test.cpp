// The archive window of each family that records, open over the file a
// simulated instrument is recorded into, on a clock that moves with the
// polls (each pause of the polling thread moves it by the pause asked, in a
// thousandth of that in real time), while downloads of the analysers'
// memory are merged into the file and written over it. Between polls,
// merges and write-overs the window is given the user's commands through
// its widgets: ranges typed into the range bar's pickers (double click, the
// whole time on the keyboard, Return or the confirm button), the zoom and
// time lists and the slider of the tool bar, and its six moves. While a
// command is given and checked the polling thread is held in its pause, so
// that the file stands still; before it the file has always changed.
//
// After every command: the window is the one asked for (a typed range, the
// zoom span holding the old start, a time of the list, the slider's
// quarter hour), or for a move the one it was unless the ring has dropped
// its start; the range bar, the tool bar and the values pane show it; and
// the record current is one of the window's records in the file as it now
// stands, the one the move asked for.
#include "ArchiveWindowState.h"
#include "DownloadRouteSupport.h"
#include "PollClock.h"
#include "RangeBarTyping.h"
#include "RunningProgramTest.h"

#include "archive_docs/ArchivDocBase.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ArchivToolBar.h"
#include "link/Pristroj.h"
#include "link_ui/DownloaderView.h"
#include "platform/StringIds.h"
#include "platform/ui/ChildFrame.h"
#include "platform/StringTable.h"
#include "platform/Time32.h"
#include "tools/instrument_sim/PtySimulator.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace recorded_window {

using platform::CTime;

// The program's time when it starts: 15 January 2024, 12:20, twenty
// minutes after the newest record a simulated VKT holds in its memory.
const CTime kStart(2024, 1, 15, 12, 20, 0);
// A poll every half minute, two to a block; a ring of half an hour.
constexpr int kInterval = 30;
constexpr int kPerBlock = 2;
constexpr int kRingSeconds = 1800;

struct Family {
    const char* name;
    sim::Family family;
    int type;
    int version;         // the firmware it reports; -1: the simulator's
    int stateAt;         // a controller's state byte in its values, -1 for none
    bool downloads;      // its memory can be downloaded
};

void PrintTo(const Family& family, std::ostream* os)
{
    *os << family.name;
}

const Family kFamilies[] = {
    {"Qorin", sim::Family::Qorin, CPristroj::kQorin, -1, 32, false},
    {"Duskar", sim::Family::Duskar, CPristroj::kDuskar, -1, 56, false},
    {"VK", sim::Family::VK, CPristroj::kVK, 130, -1, true},
    {"VKR", sim::Family::VKR, CPristroj::kVKR, -1, -1, false},
    {"VKT", sim::Family::VKT, CPristroj::kVKT, -1, -1, true},
};

std::string Show(CTime t)
{
    return t.GetTime() ? t.Format(QStringLiteral("%d.%m %H:%M:%S")).toStdString() : std::string("none");
}

CTime At(const QTime& t)
{
    return CTime(2024, 1, 15, t.hour(), t.minute(), t.second());
}

// The program's clock moves by the polling thread's pauses, each waited in
// a thousandth of its time.
constexpr int kPauseShare = 1000;

class RecordedWindowSimTest : public shelltest::RunningProgramTest, public ::testing::WithParamInterface<Family> {
protected:
    void SetUp() override
    {
        RunningProgramTest::SetUp();
        const Family& family = GetParam();
        sim::Instrument instrument(family.family, 1);
        if (family.version >= 0)
            instrument.SetVersion(std::uint16_t(family.version));
        // A controller regulating, so that its values are stored.
        if (family.stateAt >= 0)
            instrument.blocks[0x30][std::size_t(family.stateAt)] = 0x06;
        if (family.family == sim::Family::VK)
            sim::RecordVKVoltagesAndCurrents(instrument);
        if (family.family == sim::Family::VKT)
            sim::ServeDefaultMemory(instrument);
        // Every value reply counted as it is served.
        line.SetExchangeLog([this](const sim::Frame& request, const std::vector<sim::Bytes>&) {
            if (request.command == (GetParam().stateAt >= 0 ? 0x30 : 0x3A))
                ++served;
        });
        line.AddInstrument(instrument);
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
        const QString base = dir.filePath(QStringLiteral("data/hala"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(base).path()));
        const std::map<QString, QVariant> values = {
            {QStringLiteral("kat"), family.type},
            {QStringLiteral("merit"), 1},
            {QStringLiteral("com"), QString::fromStdString(line.SlavePath())},
            {QStringLiteral("adresa"), 1},
            {QStringLiteral("zobrazovat"), 0},
            {QStringLiteral("zaznamenavat"), 1},
            {QStringLiteral("soubor"), base},
            {QStringLiteral("intervalMereni"), kInterval},
            {QStringLiteral("intervalZapisovani"), kPerBlock},
            {QStringLiteral("intervalPrepisovani"), kRingSeconds},
            {QStringLiteral("prepisovat"), 1},
            {QStringLiteral("synchronizovat"), 0},
        };
        shelltest::SaveInstrumentSettings(store, QStringLiteral("Hala"), values, QFileInfo(base).path());
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        clock.Install(env);
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        frame = app->MainFrame();
        frame->show();
        ASSERT_NO_FATAL_FAILURE(Activate());
    }
    void TearDown() override
    {
        clock.Release();
        RunningProgramTest::TearDown();
        line.Stop();
    }

    // ---- the world: polls, downloads, the file

    // The recording goes on for `polls` more replies.
    void RecordPolls(int polls)
    {
        clock.Release();
        const int until = served.load() + polls;
        ASSERT_TRUE(RunUntil([&] { return served.load() >= until; }, 120000))
            << served.load() << " of " << until << " replies";
    }
    // The file being recorded into; empty before its first block.
    QString RecordedFile() const
    {
        const CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
        const CArchivData* archive = hala && hala->m_zaznamenavat ? hala->GetArchivData() : nullptr;
        const QString path = archive ? archive->GetFilePath() : QString();
        return QFileInfo::exists(path) ? path : QString();
    }
    // The analyser's memory downloaded through the download window and
    // merged into the file being recorded, or written over it.
    void Download(bool writeOver)
    {
        clock.Release();
        if (GetParam().family == sim::Family::VKT) {
            line.WithInstrument(1, [&](sim::Instrument& i) { sim::RecordVKTVoltages(i, writeOver ? 30 : 40, nullptr); });
        } else {
            shelltest::MemoryRecordedEvery(line, 1, 20, At(QTime(12, 10, 0)), 60);
        }
        const std::size_t asked = boxes.Requests().size();
        boxes.Answer(ui::MsgAnswer::Ok); // the download's start
        if (writeOver)
            boxes.Answer(ui::MsgAnswer::Yes);
        CDownloaderView* view = shelltest::ReceiveFromInstrumentList(frame);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(RunUntil([view] { return view->IsFinished(); }, 120000));
        shelltest::ChooseTarget(*view, !writeOver, file);
        ASSERT_TRUE(shelltest::FinishDownload(*view));
        ASSERT_EQ(boxes.Requests().size(), asked + (writeOver ? 2 : 1)) << boxes.Requests().back().text.toStdString();
        ASSERT_EQ(RecordedFile(), file);
        // The download's window goes with its frame; a download written over
        // the file has opened a window of its own over it. The user then
        // goes back to the archive window.
        ASSERT_TRUE(RunUntil([this] { return !frame->findChild<CDownloaderView*>(); }, 60000));
        ui::CChildFrame* archiveWindow = document->FirstView()->GetParentFrame();
        ASSERT_TRUE(RunUntil(
            [&] {
                testsupport::EventPass();
                if (frame->ActiveChildFrame() == archiveWindow)
                    return true;
                frame->MdiArea()->setActiveSubWindow(archiveWindow);
                return false;
            },
            60000));
        // Activated, the window takes the tool bar back.
        ExpectToolBar();
    }
    // The polling thread held in its pause and what it handed over
    // written: the file stands still until the next poll.
    void HoldStill()
    {
        clock.Hold();
        ASSERT_TRUE(RunUntil([this] { return clock.Parked(); }, 60000));
        for (int i = 0; i < 3; ++i)
            testsupport::EventPass();
    }
    // The times of the file's measurements in the order of its ring.
    std::vector<CTime> FileRecords() const { return shelltest::MeasurementTimes(file); }
    // The file's oldest measurement; zero without any.
    CTime Oldest() const
    {
        const std::vector<CTime> all = FileRecords();
        return all.empty() ? CTime() : *std::min_element(all.begin(), all.end());
    }
    std::vector<CTime> InWindow() const
    {
        const auto [start, end] = Window();
        return shelltest::TimesBetween(FileRecords(), start, end);
    }

    // ---- the window

    std::pair<CTime, CTime> Window() const { return shelltest::WindowOf(*document); }
    // The record the window's walk stands on; zero for none.
    CTime Current() const { return shelltest::CurrentRecordOf(document.data()); }
    // The time the values pane gives its record, as the analysers' panes
    // ("15.01.2024 12:31:00") or the controllers' and the VKT's
    // ("15.01 12:31:00") write it; zero when it shows none.
    CTime Shown() const
    {
        for (const QString& text : shelltest::VisibleFieldTexts(*document->FirstView())) {
            QDateTime t = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            if (!t.isValid())
                t = QDateTime::fromString(text + QStringLiteral(".2024"), QStringLiteral("dd.MM HH:mm:ss.yyyy"));
            if (t.isValid())
                return CTime(CTime::time_type(t.toSecsSinceEpoch()));
        }
        return CTime();
    }
    CGraphRangeBar* RangeBar() const { return document->FirstView()->findChild<CGraphRangeBar*>(); }

    // ---- the commands, as the user gives them

    void TypeRange(const QTime& from, const QTime& to, bool byReturn)
    {
        // A wait dialog came and went: without a window manager nothing
        // gives the activation back to the main window.
        if (!frame->isActiveWindow()) {
            ASSERT_NO_FATAL_FAILURE(Activate());
        }
        ASSERT_NO_FATAL_FAILURE(shelltest::TypeRange(*RangeBar(), from, to, byReturn));
    }
    void Move(int command)
    {
        QWidget* button = bar->widgetForAction(bar->Button(command));
        ASSERT_NE(button, nullptr);
        testsupport::RealClick(button);
        QCoreApplication::processEvents();
    }

    // ---- the checks

    // The tool bar shows the window as it now is.
    void ExpectToolBar()
    {
        QString span;
        document->Navigator().GetZoomList(span);
        EXPECT_EQ(bar->ZoomCombo()->currentText(), span);
        QString startText;
        document->Navigator().GetTimeTicks(startText);
        EXPECT_EQ(bar->TimeCombo()->currentText(), startText);
        // The slider's handle stays on its track: a window after the file's
        // end (a file just written over) stands at the track's end.
        const archive::CScrollInfo scroll = document->Navigator().GetScrollInfo();
        const int page = std::max(scroll.end - scroll.position, 0);
        EXPECT_EQ(bar->Slider()->Position(), std::clamp(scroll.position, 0, std::max(scroll.range - page, 0)));
        EXPECT_EQ(bar->Slider()->Page(), page);
        EXPECT_EQ(bar->Slider()->Range(), scroll.range);
    }
    // The range bar, the tool bar and the values pane show the window, and
    // the record current is one of the window's in the file.
    void ExpectShown()
    {
        // The tool bar is the active window's.
        ASSERT_EQ(frame->GetActiveDocument(), document.data());
        const auto [start, end] = Window();
        shelltest::ExpectRangeShown(*RangeBar(), start, end);
        ExpectToolBar();
        oldestSeen = Oldest();
        const std::vector<CTime> in = InWindow();
        const CTime current = Current();
        EXPECT_EQ(Show(Shown()), Show(current));
        if (in.empty()) {
            EXPECT_EQ(Show(current), "none");
        } else {
            EXPECT_NE(std::find(in.begin(), in.end(), current), in.end())
                << Show(current) << " is none of the window's " << in.size() << " records, " << Show(in.front())
                << " to " << Show(in.back());
        }
    }
    void ExpectWindow(CTime start, CTime end)
    {
        const auto [shownStart, shownEnd] = Window();
        EXPECT_EQ(Show(shownStart), Show(start));
        EXPECT_EQ(Show(shownEnd), Show(end));
    }
    // The record a move of `records` and `pages` (or to an end) from the
    // record `before` makes current in the window as it now stands.
    CTime Moved(CTime before, int records, int pages) const
    {
        const std::vector<CTime> in = InWindow();
        if (in.empty())
            return CTime();
        if (pages == archive::cmd::kToEnd)
            return in.back();
        if (pages == -archive::cmd::kToEnd)
            return in.front();
        int from = 0;
        for (std::size_t i = 0; i < in.size(); ++i)
            if (in[i] <= before)
                from = int(i);
        const int to = std::clamp(from + records + 10 * pages, 0, int(in.size()) - 1);
        return in[std::size_t(to)];
    }

    // A move given after the file changed: the record it asks for, in the
    // window as it was unless the ring dropped the window's start.
    void MoveChecked(int command, int records, int pages)
    {
        SCOPED_TRACE("move " + std::to_string(command));
        const auto [start, end] = Window();
        const CTime before = Current();
        ASSERT_NO_FATAL_FAILURE(HoldStill());
        ASSERT_EQ(document->GetArchiv().IsFileChanged(), 1);
        ASSERT_NO_FATAL_FAILURE(Move(command));
        // The window stays unless the ring dropped records past its start.
        const CTime oldest = Oldest();
        if (oldest <= start || oldest <= oldestSeen)
            ExpectWindow(start, end);
        EXPECT_EQ(Show(Current()), Show(Moved(before, records, pages)));
        ExpectShown();
    }
    // Twelve minutes recorded, then the file opened as the user opens it.
    void OpenRecordedFile()
    {
        ASSERT_NO_FATAL_FAILURE(RecordPolls(24));
        ASSERT_TRUE(RunUntil([this] { return !(file = RecordedFile()).isEmpty(); }));
        ASSERT_NO_FATAL_FAILURE(HoldStill());
        ASSERT_TRUE(app->OpenArchiveFile(file));
        QCoreApplication::processEvents();
        document = qobject_cast<CArchivDocBase*>(frame->GetActiveDocument());
        ASSERT_NE(document, nullptr);
        bar = frame->DataControlBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(RangeBar(), nullptr);
    }
    void RangeChecked(const QTime& from, const QTime& to, bool byReturn)
    {
        SCOPED_TRACE("range " + from.toString().toStdString() + " - " + to.toString().toStdString());
        ASSERT_NO_FATAL_FAILURE(HoldStill());
        ASSERT_EQ(document->GetArchiv().IsFileChanged(), 1);
        ASSERT_NO_FATAL_FAILURE(TypeRange(from, to, byReturn));
        ExpectWindow(At(from), At(to));
        ExpectShown();
    }

    shelltest::PollClock clock{kStart, kPauseShare};
    sim::PtySimulator line;
    std::atomic<int> served{0};
    ui::ScriptedMessageBoxes boxes{ui::MsgAnswer::Ok};
    QString file;
    // The file's oldest measurement at the last check.
    CTime oldestSeen;
    QPointer<CArchivDocBase> document;
    CArchivToolBar* bar = nullptr;
};

TEST_P(RecordedWindowSimTest, EveryCommandIsCarriedOutOnTheFileAsItNowStands)
{
    using namespace archive::cmd;
    const Family& family = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenRecordedFile());
    ExpectShown();

    // A range that runs past the present, typed and confirmed by Return.
    ASSERT_NO_FATAL_FAILURE(RecordPolls(4));
    ASSERT_NO_FATAL_FAILURE(RangeChecked(QTime(12, 22, 10), QTime(13, 30, 0), true));
    ASSERT_NO_FATAL_FAILURE(RecordPolls(4));
    ASSERT_NO_FATAL_FAILURE(MoveChecked(kGoEnd, 0, kToEnd));
    // From before the file's first record, by the confirm button: it stays
    // the user's through the moves after it.
    ASSERT_NO_FATAL_FAILURE(RecordPolls(4));
    ASSERT_NO_FATAL_FAILURE(RangeChecked(QTime(12, 15, 0), QTime(12, 40, 0), false));
    ASSERT_NO_FATAL_FAILURE(RecordPolls(3));
    ASSERT_NO_FATAL_FAILURE(MoveChecked(kRecordForward, 1, 0));
    ASSERT_NO_FATAL_FAILURE(RecordPolls(3));
    ASSERT_NO_FATAL_FAILURE(MoveChecked(kPageForward, 0, 1));

    // "15 min" from the zoom list: the quarter hour that holds the start.
    {
        SCOPED_TRACE("zoom");
        ASSERT_NO_FATAL_FAILURE(RecordPolls(4));
        ASSERT_NO_FATAL_FAILURE(HoldStill());
        ASSERT_EQ(document->GetArchiv().IsFileChanged(), 1);
        ASSERT_EQ(bar->ZoomCombo()->itemText(0), QStringLiteral("15 min"));
        ASSERT_TRUE(Pick(bar->ZoomCombo(), 0));
        ExpectWindow(At(QTime(12, 15, 0)), At(QTime(12, 30, 0)));
        ExpectShown();
    }
    // A time of the list: the quarter hour it names.
    {
        SCOPED_TRACE("time list");
        ASSERT_NO_FATAL_FAILURE(RecordPolls(4));
        ASSERT_NO_FATAL_FAILURE(HoldStill());
        ASSERT_EQ(document->GetArchiv().IsFileChanged(), 1);
        const int quarter = bar->TimeCombo()->findText(QStringLiteral("12:30 "));
        ASSERT_GE(quarter, 0);
        ASSERT_TRUE(Pick(bar->TimeCombo(), quarter));
        ExpectWindow(At(QTime(12, 30, 0)), At(QTime(12, 45, 0)));
        ExpectShown();
    }
    // The slider a step back: the quarter hour before.
    {
        SCOPED_TRACE("slider");
        ASSERT_NO_FATAL_FAILURE(RecordPolls(4));
        ASSERT_NO_FATAL_FAILURE(HoldStill());
        ASSERT_EQ(document->GetArchiv().IsFileChanged(), 1);
        bar->Slider()->setFocus();
        QTest::keyClick(bar->Slider(), Qt::Key_Left);
        QCoreApplication::processEvents();
        ExpectWindow(At(QTime(12, 15, 0)), At(QTime(12, 30, 0)));
        ExpectShown();
    }
    ASSERT_NO_FATAL_FAILURE(RecordPolls(3));
    ASSERT_NO_FATAL_FAILURE(MoveChecked(kGoEnd, 0, kToEnd));
    if (family.downloads) {
        // The memory merged in before the recording: the window stays.
        ASSERT_NO_FATAL_FAILURE(Download(false));
        ASSERT_NO_FATAL_FAILURE(MoveChecked(kRecordBack, -1, 0));
        ASSERT_NO_FATAL_FAILURE(RecordPolls(2));
        ASSERT_NO_FATAL_FAILURE(MoveChecked(kGoStart, 0, -kToEnd));
        // Written over: the file holds the memory and what is recorded
        // from then on; a range over the memory's records.
        ASSERT_NO_FATAL_FAILURE(Download(true));
        ASSERT_NO_FATAL_FAILURE(MoveChecked(kPageBack, 0, -1));
        ASSERT_NO_FATAL_FAILURE(RecordPolls(2));
        ASSERT_NO_FATAL_FAILURE(RangeChecked(QTime(11, 40, 0), QTime(12, 59, 0), true));
        ASSERT_NO_FATAL_FAILURE(RecordPolls(2));
        ASSERT_NO_FATAL_FAILURE(MoveChecked(kGoEnd, 0, kToEnd));
    } else {
        ASSERT_NO_FATAL_FAILURE(RecordPolls(3));
        ASSERT_NO_FATAL_FAILURE(MoveChecked(kRecordBack, -1, 0));
        ASSERT_NO_FATAL_FAILURE(RecordPolls(3));
        ASSERT_NO_FATAL_FAILURE(MoveChecked(kGoStart, 0, -kToEnd));
        ASSERT_NO_FATAL_FAILURE(RecordPolls(3));
        ASSERT_NO_FATAL_FAILURE(MoveChecked(kPageBack, 0, -1));
    }
    // A window from the recording's start to the present, then the ring
    // drops its start: the moves go on in the window the reload leaves.
    ASSERT_NO_FATAL_FAILURE(RecordPolls(2));
    ASSERT_NO_FATAL_FAILURE(RangeChecked(QTime(12, 21, 0), QTime(13, 5, 0), false));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(RecordPolls(8));
        ASSERT_NO_FATAL_FAILURE(MoveChecked(round == 1 ? kGoStart : kGoEnd, 0, round == 1 ? -kToEnd : kToEnd));
    }
    // Only the downloads' questions were asked.
    for (const auto& request : boxes.Requests())
        EXPECT_TRUE(request.text == platform::LoadString(platform::IDS_ASK_START_RECEIVE)
                    || request.text == platform::LoadString(platform::IDS_ASK_OVERWRITE_IN_USE))
            << request.text.toStdString();
}

// The range bar is told the file's measured period when the window is
// placed; the file being recorded goes on past it. A range typed over what
// was recorded since lies in the file as it now stands: it is shown, not
// refused as lying outside the measured period.
TEST_P(RecordedWindowSimTest, ARangeOverWhatWasRecordedSinceTheLastCommandIsTaken)
{
    ASSERT_NO_FATAL_FAILURE(OpenRecordedFile());
    ASSERT_NO_FATAL_FAILURE(RecordPolls(4));
    ASSERT_NO_FATAL_FAILURE(RangeChecked(QTime(12, 25, 0), QTime(12, 30, 0), true));
    CTime start;
    CTime placedEnd;
    document->Navigator().GetFileRange(start, placedEnd);

    // Six minutes more recorded; the range begins a minute after the end
    // the window last knew and runs past the newest record.
    ASSERT_NO_FATAL_FAILURE(RecordPolls(12));
    const std::vector<CTime> records = FileRecords();
    ASSERT_FALSE(records.empty());
    const CTime newest = *std::max_element(records.begin(), records.end());
    ASSERT_GT(newest, CTime(placedEnd.GetTime() + 120));
    const auto clock = [](CTime t, int later) {
        return QDateTime::fromSecsSinceEpoch(qint64(t.GetTime()) + later).time();
    };
    ASSERT_NO_FATAL_FAILURE(RangeChecked(clock(placedEnd, 60), clock(newest, 60), false));
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, RecordedWindowSimTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

} // namespace recorded_window
