// Downloads as a site engineer makes them in the running program, against a
// simulated VK analyser: "Přijmout data" from the instrument list into a new
// file (which opens in an archive window), a second one merged into that
// archive while its window shows the statistics, and the archive window's
// "Záplatovat archiv..." filling a hole. Each time the archive is read back
// and holds every minute the analyser served, once. Then the current
// profiles of a measured analyser, fetched from its live window's
// "Profily ..." into their profile files.
#include "DownloadRouteSupport.h"
#include "SettingsRouteSupport.h"
#include "support/EventPass.h"

#include "analysers_vk/VKAktMer.h"
#include "archive/store/VKArchivImport.h"
#include "archive/store/VKTArchivImport.h"
#include "archive_docs/ArchivDocBase.h"
#include "archive_docs/ZaplatovatArchivDlg.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ProfileSettingsDlg.h"
#include "charts/StatPanel.h"
#include "link_ui/DownloaderView.h"
#include "link_ui/DownloaderViewProf.h"
#include "link/DownloadImport.h"
#include "model/Iden.h"
#include "model/UniTyp.h"
#include "model/VKConfig.h"
#include "model/VKNoteBook.h"
#include "platform/Archive.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "platform/Cp1250.h"
#include "support/FakeClock.h"
#include "support/ScriptedMessageBoxes.h"
#include "tools/archivetool/ArchiveTool.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

using platform::CTime;
using platform::CTimeSpan;

constexpr std::uint8_t kStatus = 0x14;


// The analyser has recorded `written` records `period` seconds apart (whole
// minutes up to an hour; its ring keeps the newest 1000), the newest at
// `newest`; the times it then holds.
std::set<std::int64_t> RecordedEvery(routetest::ProgramWithInstrument& program, std::uint64_t written, CTime newest,
                                     int period)
{
    return shelltest::MemoryRecordedEvery(program.line, 1, written, newest, period);
}

// The same a minute apart; the minutes it then holds.
std::set<std::int64_t> Recorded(routetest::ProgramWithInstrument& program, std::uint64_t written, CTime newest)
{
    std::set<std::int64_t> minutes;
    for (std::int64_t t : RecordedEvery(program, written, newest, 60))
        minutes.insert(t / 60);
    return minutes;
}

// The minutes of the archive's data records, each as often as it is held,
// and whether an outage marker is left among them.
struct Held {
    std::multiset<std::int64_t> minutes;
    std::vector<std::int64_t> seconds; // in file order
    int outageMarkers = 0;
};

Held ReadArchive(const QString& path)
{
    Held out;
    CVKDownloadArchivData reader;
    if (!reader.OpenByPath(path) || !reader.OpenFirstBlock())
        return out;
    const QByteArray outage = QStringLiteral("Data nejsou k dispozici.").toLatin1();
    do {
        for (const CArchivRecord& record : reader.CurrentBlock()) {
            if (record.IsData()) {
                out.minutes.insert(std::int64_t(record.time) / 60);
                out.seconds.push_back(std::int64_t(record.time));
            }
            else if (record.type == kRecordError && record.data.startsWith(outage))
                ++out.outageMarkers;
        }
    } while (reader.ReadNextBlock());
    return out;
}

std::multiset<std::int64_t> Once(const std::set<std::int64_t>& minutes)
{
    return {minutes.begin(), minutes.end()};
}

template <class F>
bool Until(F done, int seconds = 240)
{
    const QDeadlineTimer deadline(seconds * 1000);
    while (!done() && !deadline.hasExpired())
        testsupport::EventPass();
    return done();
}

// A profile file as the program wrote it: the head it begins with and the
// bytes of its records in file order.
struct ProfileFile {
    bool whole = false;
    QString name;
    std::int32_t type = 0;
    std::int32_t kind = -1;
    DWORD recordSize = 0;
    sim::Bytes records;
};

ProfileFile ReadProfileFile(const QString& path)
{
    ProfileFile out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    platform::SerialArchive ar(file.readAll());
    try {
        CTime day;
        CIden iden;
        CVKConfig config;
        CVKNoteBook notebook;
        ar >> out.name >> out.type >> out.kind >> day;
        iden.Serialize(ar);
        config.Serialize(ar);
        notebook.Serialize(ar);
        for (;;) {
            CUniTyp block;
            block.Serialize(ar);
            if (block.GetCount() == 0)
                break;
            out.recordSize = block.GetItemSize();
            out.records.insert(out.records.end(), block.GetItem(0),
                               block.GetItem(0) + std::size_t(block.GetCount()) * block.GetItemSize());
        }
        out.whole = ar.AtEnd();
    } catch (const platform::ArchiveError&) {
        out.whole = false;
    }
    return out;
}

using shelltest::ReceiveFromInstrumentList;

// The window's OK, then until the window has gone.
bool Finish(CDownloaderView& view)
{
    return shelltest::FinishDownload(view);
}

using shelltest::MergeInto;

// The archive window's "Záplatovat archiv..." on the main window's bar,
// its state brought up to date; null when the bar has none.
QAction* PatchCommand(CMainFrame& frame)
{
    QAction* patch = nullptr;
    for (QAction* action : frame.MeasurementBar()->actions())
        if (action->data().isValid() && action->data().toInt() == archive::cmd::kPatch)
            patch = action;
    frame.UpdateCommandUI();
    return patch;
}

// Runs the patch dialog from `patch` as the user does: `look` sees it once
// it shows, then its button `end` ends it. False when no dialog came.
bool RunPatchDialog(QAction& patch, const std::function<void(CZaplatovatArchivDlg&)>& look, const QString& end)
{
    bool shown = false;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CZaplatovatArchivDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || shown)
            return;
        shown = true;
        look(*dialog);
        for (QPushButton* button : dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            if (button->text() == end)
                QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    });
    hand.start(20);
    patch.trigger();
    hand.stop();
    return shown;
}

class DownloadRouteTest : public ::testing::Test {
public:
    static sim::Instrument Analyser()
    {
        sim::Instrument analyser(sim::Family::VK, 1);
        sim::ServeDefaultMemory(analyser);
        return analyser;
    }

protected:
    CMainFrame* Frame() const { return program.app->MainFrame(); }
    CDownloaderView* ReceiveFromInstrumentList() const { return shelltest::ReceiveFromInstrumentList(Frame()); }

    QString Folder() const { return QFileInfo(program.entry->m_soubor).absolutePath(); }
    QStringList TempFiles() const { return QDir(Folder()).entryList({QStringLiteral("*.tmp")}, QDir::Files); }

    routetest::ProgramWithInstrument program{Analyser(), CPristroj::kVK};
};

TEST_F(DownloadRouteTest, DownloadsMergesAndAPatchLandInTheArchive)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    const auto lastBox = [&boxes] {
        return boxes.Requests().empty() ? std::string() : boxes.Requests().back().text.toStdString();
    };
    Frame()->show();
    const CTime noon(2024, 1, 15, 12, 0, 0);
    std::set<std::int64_t> served = Recorded(program, 1440, noon);

    // 1. Into the new file the window proposes; it opens in an archive window.
    CDownloaderView* view = ReceiveFromInstrumentList();
    ASSERT_NE(view, nullptr);
    const QString file = static_cast<QLineEdit*>(view->Control(CDownloaderView::IdNewFile))->text();
    ASSERT_TRUE(Finish(*view));
    ASSERT_EQ(boxes.Requests().size(), 1u) << lastBox(); // the question
    EXPECT_EQ(ReadArchive(file).minutes, Once(served));
    EXPECT_TRUE(TempFiles().isEmpty());
    QPointer<ui::CChildFrame> archiveWindow = Frame()->ActiveChildFrame();
    ASSERT_NE(archiveWindow, nullptr);
    ASSERT_NE(qobject_cast<CArchivDocBase*>(archiveWindow->GetActiveDocument()), nullptr);

    // 2. The window shows "Statistiky" while the analyser's newer records
    // are merged into its archive; then it is closed.
    auto* range = archiveWindow->findChild<CGraphRangeBar*>();
    ASSERT_NE(range, nullptr);
    auto* tabs = static_cast<QTabBar*>(range->Control(CGraphRangeBar::kTab));
    ASSERT_EQ(tabs->tabText(2), QStringLiteral("Statistiky"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_EQ(tabs->currentIndex(), 2);
    auto* stats = archiveWindow->findChild<CStatPanel*>();
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(Until([&] { return stats->isVisible(); }, 60));
    EXPECT_GT(stats->ResultCount(), 0);

    const std::set<std::int64_t> later = Recorded(program, 1470, CTime(2024, 1, 15, 12, 30, 0));
    served.insert(later.begin(), later.end());
    view = ReceiveFromInstrumentList();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(MergeInto(*view, file));
    EXPECT_EQ(boxes.Requests().size(), 2u) << lastBox();
    EXPECT_EQ(ReadArchive(file).minutes, Once(served));

    Frame()->MdiArea()->setActiveSubWindow(archiveWindow);
    archiveWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(Until([&] { return archiveWindow.isNull(); }));

    // 3. A hole: the analyser was cleared and recorded 12:40 to 13:30,
    // merged as before; later it holds all it recorded since.
    const CTime afterwards(2024, 1, 15, 13, 30, 0);
    const std::set<std::int64_t> fresh = Recorded(program, 51, afterwards);
    served.insert(fresh.begin(), fresh.end());
    view = ReceiveFromInstrumentList();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(MergeInto(*view, file));
    const std::multiset<std::int64_t> withHole = ReadArchive(file).minutes;
    ASSERT_EQ(withHole, Once(served));
    ASSERT_FALSE(withHole.count(CTime(2024, 1, 15, 12, 35, 0).GetTime() / 60));

    const std::set<std::int64_t> holds = Recorded(program, 1530, afterwards);
    served.insert(holds.begin(), holds.end());
    ASSERT_TRUE(program.app->OpenArchiveFile(file));
    archiveWindow = Frame()->ActiveChildFrame();
    ASSERT_NE(archiveWindow, nullptr);
    QAction* patch = PatchCommand(*Frame());
    ASSERT_NE(patch, nullptr);
    ASSERT_TRUE(patch->isEnabled());

    // The dialog proposes the archive's own range; OK patches it.
    QString shownRange;
    ASSERT_TRUE(RunPatchDialog(
        *patch, [&](CZaplatovatArchivDlg& dialog) { shownRange = dialog.ArchiveRangeText(); }, QStringLiteral("OK")));
    const CTime first = CTime(CTime::time_type(*served.begin() * 60));
    EXPECT_EQ(shownRange, first.Format(QStringLiteral("%d.%m.%y %H:%M:%S")) + QStringLiteral(" - 15.01.24 13:30:00"));
    ASSERT_TRUE(Until([&] { return Frame()->findChildren<CDownloaderView*>().isEmpty(); }));
    const Held patched = ReadArchive(file);
    EXPECT_EQ(patched.minutes, Once(served));
    EXPECT_EQ(patched.outageMarkers, 0);
    EXPECT_TRUE(TempFiles().isEmpty());
}

// "Záplatovat archiv..." whose download the analyser breaks off midway:
// it falls silent or refuses while the settings are read, or while the
// blocks are. The user is told why in the retry box, "Storno" ends the
// patch, and the archive keeps every byte it had, with no download file
// left beside it.
TEST_F(DownloadRouteTest, APatchBrokenOffMidwayLeavesTheArchiveAsItWas)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    Frame()->show();
    Recorded(program, 1440, CTime(2024, 1, 15, 12, 0, 0));
    CDownloaderView* view = ReceiveFromInstrumentList();
    ASSERT_NE(view, nullptr);
    const QString file = static_cast<QLineEdit*>(view->Control(CDownloaderView::IdNewFile))->text();
    ASSERT_TRUE(Finish(*view));
    Recorded(program, 1500, CTime(2024, 1, 15, 13, 0, 0));
    const auto bytes = [&file] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    sim::Faults silence;
    silence.silence = true;
    sim::Faults refusal;
    refusal.refusal = true;
    const QString settingsText = QStringLiteral("Nepodařilo se přijmout nastavení.\nData nemohou být přijata.");
    const QString blocksText =
        platform::LoadString(platform::IDS_NOT_ALL_DATA_READ) + QStringLiteral("\nData nemohou být přijata.");
    struct Case {
        const char* name;
        sim::Faults faults;
        int goodReplies; // before the analyser breaks off
        QString told;
    };
    const Case cases[] = {
        {"refusing the first settings", refusal, 1, settingsText},
        {"silent among the settings", silence, 6, settingsText},
        {"refusing among the settings", refusal, 6, settingsText},
        {"silent among the blocks", silence, 20, blocksText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytes();
        ASSERT_FALSE(before.isEmpty());
        ASSERT_TRUE(program.app->OpenArchiveFile(file));
        QAction* patch = PatchCommand(*Frame());
        ASSERT_NE(patch, nullptr);
        ASSERT_TRUE(patch->isEnabled());
        const std::size_t asked = boxes.Requests().size();
        boxes.Answer(ui::MsgAnswer::Cancel); // "Storno" in the retry box
        program.line.SetFaults(c.faults, -1, c.goodReplies);
        ASSERT_TRUE(RunPatchDialog(*patch, [](CZaplatovatArchivDlg&) {}, QStringLiteral("OK")));
        ASSERT_TRUE(Until([&] { return Frame()->findChildren<CDownloaderView*>().isEmpty(); }));
        program.line.ClearFaults();
        ASSERT_EQ(boxes.Requests().size(), asked + 1);
        const ui::MessageBoxRequest& told = boxes.Requests().back();
        EXPECT_EQ(told.text, c.told);
        EXPECT_EQ(told.caption, QStringLiteral("CHYBA"));
        EXPECT_EQ(told.buttons, ui::MsgButtons::RetryCancel);
        EXPECT_TRUE(bytes() == before);
        const QStringList left = QDir(Folder()).entryList({QStringLiteral("*.tmp*")}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
    CArchivRecordList records;
    QString instrument;
    QString error;
    EXPECT_TRUE(archivetool::ReadArchiveRecords(file, records, instrument, error)) << error.toStdString();
}

// Holds the analyser's answer to a profile read until the test lets it go,
// so that a download is caught while it runs, whatever the machine's pace.
struct ProfileReadGate {
    std::mutex lock;
    std::condition_variable cv;
    bool reached = false;
    bool open = false;

    // `bound`: how long at most; a short one paces the download instead of
    // stopping it, and the line answers other requests between its reads.
    void Hold(std::chrono::seconds bound)
    {
        std::unique_lock guard(lock);
        reached = true;
        // Bounded, so that a test that fails never leaves the line hanging.
        cv.wait_for(guard, bound, [this] { return open; });
    }
    bool Reached()
    {
        std::lock_guard guard(lock);
        return reached;
    }
    void Open()
    {
        std::lock_guard guard(lock);
        open = true;
        cv.notify_all();
    }
};

// The analyser measured, its live window open as the program opened it.
class ProfileRouteTest : public ::testing::Test {
protected:
    // A firmware the program measures.
    static sim::Instrument Measured()
    {
        sim::Instrument analyser = DownloadRouteTest::Analyser();
        analyser.SetVersion(130);
        return analyser;
    }
    // The main window shown and the analyser's live window ready; null when
    // it did not come.
    analysers_vk::CVKAktMer* ShowLiveWindow()
    {
        program.app->MainFrame()->show();
        analysers_vk::CVKAktMer* live = nullptr;
        const bool ready = Until([&] {
            live = dynamic_cast<analysers_vk::CVKAktMer*>(program.app->LiveView(*program.entry));
            return live && live->Initialised();
        });
        return ready ? live : nullptr;
    }
    // Where the analyser's profile files go, and the stem of their names.
    QDir Folder() const { return QFileInfo(program.entry->m_soubor).absoluteDir(); }
    QString Stem() const { return QFileInfo(program.entry->m_soubor).fileName(); }
    // The analyser's answers to reads of its current profiles held at the
    // gate, each at most `bound`.
    void HoldProfileReads(const std::shared_ptr<ProfileReadGate>& gate, std::chrono::seconds bound)
    {
        const auto held = [gate, bound](sim::CommandHandler read) {
            return [gate, bound, read](sim::Instrument& self, const sim::Frame& request) {
                // An index with its top bits set reads a current profile.
                if (request.data.size() >= 4 && sim::GetBE32(request.data.data()) >> 30 != 0)
                    gate->Hold(bound);
                return read(self, request);
            };
        };
        program.line.WithInstrument(1, [&](sim::Instrument& analyser) {
            analyser.SetCommand(0x16, held(sim::ArchiveBlockA()));
            analyser.SetCommand(0x3B, held(sim::ArchiveStreamA()));
        });
    }

    routetest::ProgramWithInstrument program{Measured(), CPristroj::kVK, true};
};

// From the live window's menu, "Profily ..." shows the analyser's profile
// status; each "Stáhni profil" fetches its profile (the selected one first,
// then the maximum one) into a profile file that opens in a window of its
// own, while the measurement goes on. The dialog makes way for the download
// it started, so it is opened once for each profile.
TEST_F(ProfileRouteTest, BothProfilesComeFromTheLiveWindowIntoTheirFiles)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    CMainFrame* frame = program.app->MainFrame();
    CPristroj& entry = *program.entry;
    analysers_vk::CVKAktMer* live = ShowLiveWindow();
    ASSERT_NE(live, nullptr);

    struct Kind {
        int button;
        const char* infix;
        std::uint8_t area; // where the analyser keeps that profile
        const char* day;   // as the analyser's profile status dates it
    };
    const Kind kinds[] = {{CProfileSettingsDlg::IdDownloadSelected, "_SP_", 1, "Y24D0114"},
                          {CProfileSettingsDlg::IdDownloadMaximum, "_MP_", 2, "Y24D0115"}};
    const auto downloading = [&] { return !frame->findChildren<CDownloaderViewProf*>().isEmpty(); };
    const QDir folder = Folder();
    const QString stem = Stem();
    const auto profileFiles = [&](const char* infix) {
        return folder.entryList({stem + QString::fromLatin1(infix) + QStringLiteral("*.pro")}, QDir::Files);
    };

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.infix);
        // The user's hand on the profile dialog: the kind's download button;
        // "Konec" of a dialog still open once no download runs.
        bool shown = false;
        bool enabled = false;
        bool stayed = false;
        bool busy = false;
        QTimer hand;
        QObject::connect(&hand, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CProfileSettingsDlg*>(QApplication::activeModalWidget());
            if (busy || stayed || !dialog || !dialog->isVisible() || (shown && downloading()))
                return;
            const QScopedValueRollback<bool> inHand(busy, true);
            auto* button = static_cast<QPushButton*>(dialog->Control(kind.button));
            if (shown)
                stayed = true;
            else
                enabled = button->isEnabled();
            if (stayed || !enabled)
                button = static_cast<QPushButton*>(dialog->Control(2));
            shown = true;
            QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
        });
        hand.start(20);
        const QString chosen = routetest::ChooseFromLiveMenu(live, QStringLiteral("Profily"));
        hand.stop();
        ASSERT_FALSE(chosen.isEmpty());
        ASSERT_TRUE(shown);
        ASSERT_TRUE(enabled);
        EXPECT_FALSE(stayed) << "the dialog stayed over its download";
        ASSERT_TRUE(Until([&] { return !downloading() && !profileFiles(kind.infix).isEmpty(); }));
    }

    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text.toStdString();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.infix);
        const QStringList files = profileFiles(kind.infix);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files.front(),
                  stem + QString::fromLatin1(kind.infix) + QString::fromLatin1(kind.day) + QStringLiteral(".pro"));
        const QString path = folder.filePath(files.front());
        const ProfileFile read = ReadProfileFile(path);
        ASSERT_TRUE(read.whole);
        EXPECT_EQ(read.name, entry.m_nazev);
        EXPECT_EQ(read.type, CPristroj::kVK);
        EXPECT_EQ(read.kind, kind.area == 2 ? 1 : 0);
        EXPECT_EQ(read.recordSize, 17u);
        sim::Bytes served;
        program.line.WithInstrument(1, [&](sim::Instrument& i) { served = i.archives[kind.area].Read(0, 1440); });
        EXPECT_TRUE(read.records == served) << read.records.size() << " bytes of " << served.size();
        bool opened = false;
        for (ui::CChildFrame* child : frame->findChildren<ui::CChildFrame*>())
            opened = opened || (child->GetActiveDocument() && child->GetActiveDocument()->GetPathName() == path);
        EXPECT_TRUE(opened);
    }
    EXPECT_TRUE(folder.entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
    EXPECT_EQ(program.entry->m_merit.load(), 1);
}

// A click as the window system delivers it: a window that a modal dialog
// holds back does not get it.
void ClickOnScreen(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

// "Stáhni profil" in "Nastavení profilů" starts the download; its window's
// "Storno", pressed while the analyser is still sending the profile, stops
// it: the profile downloaded earlier stays as it was, nothing half-written
// is left, no profile window opens and no question follows.
TEST_F(ProfileRouteTest, StornoStopsTheDownloadTheProfileDialogStarted)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    CMainFrame* frame = program.app->MainFrame();
    analysers_vk::CVKAktMer* live = ShowLiveWindow();
    ASSERT_NE(live, nullptr);

    const auto gate = std::make_shared<ProfileReadGate>();
    // Opened however the test ends, before the line stops.
    const auto letGo = qScopeGuard([gate] { gate->Open(); });
    HoldProfileReads(gate, std::chrono::seconds(120));

    const QDir folder = Folder();
    const QString stem = Stem();
    const QString earlier = folder.filePath(stem + QStringLiteral("_SP_Y24D0114.pro"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }

    bool started = false;
    bool pressed = false;
    bool modalAtStorno = false;
    bool busy = false;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (busy)
            return;
        const QScopedValueRollback<bool> inHand(busy, true);
        QWidget* modal = QApplication::activeModalWidget();
        if (!pressed && gate->Reached()) {
            const QList<CDownloaderViewProf*> views = frame->findChildren<CDownloaderViewProf*>();
            if (views.size() != 1)
                return;
            pressed = true;
            modalAtStorno = modal != nullptr;
            ClickOnScreen(views.front()->Control(CDownloadWindowView::IdCancel));
            gate->Open();
            return;
        }
        auto* dialog = qobject_cast<CProfileSettingsDlg*>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        // "Stáhni profil"; a dialog still open after the Storno is closed.
        QWidget* button = nullptr;
        if (!started)
            button = dialog->Control(CProfileSettingsDlg::IdDownloadSelected);
        else if (pressed)
            button = dialog->Control(2);
        started = true;
        if (button)
            QMetaObject::invokeMethod(static_cast<QPushButton*>(button), &QPushButton::click, Qt::QueuedConnection);
    });
    hand.start(20);
    const QString chosen = routetest::ChooseFromLiveMenu(live, QStringLiteral("Profily"));
    ASSERT_FALSE(chosen.isEmpty());
    ASSERT_TRUE(Until([&] { return pressed && frame->findChildren<CDownloaderViewProf*>().isEmpty(); }));
    hand.stop();

    EXPECT_FALSE(modalAtStorno) << "a dialog held the download window back";
    ASSERT_EQ(boxes.Requests().size(), 1u) << boxes.Requests().back().text.toStdString();
    EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Tento profil je již stažený. Chcete jej přepsat?"));
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
    EXPECT_EQ(folder.entryList({stem + QStringLiteral("_SP_*")}, QDir::Files),
              QStringList{QFileInfo(earlier).fileName()});
    EXPECT_TRUE(folder.entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
    for (ui::CChildFrame* child : frame->findChildren<ui::CChildFrame*>())
        EXPECT_FALSE(child->GetActiveDocument() && child->GetActiveDocument()->GetPathName() == earlier);
    EXPECT_EQ(program.entry->m_merit.load(), 1);
}

// "Profily ..." chosen again while the profile comes down shows the download,
// with its progress and "Storno" in reach, not the profile dialog over it:
// that dialog would hold the main window, and the download in it, back until
// "Konec". The Storno pressed then stops the download: no profile file is
// left and no profile window opens.
TEST_F(ProfileRouteTest, ProfilesChosenAgainWhileTheDownloadRunsShowTheDownload)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    CMainFrame* frame = program.app->MainFrame();
    analysers_vk::CVKAktMer* live = ShowLiveWindow();
    ASSERT_NE(live, nullptr);

    // Each read of the profile answered a second late: the download runs
    // for minutes, and the analyser answers the profile dialog between.
    const auto gate = std::make_shared<ProfileReadGate>();
    const auto letGo = qScopeGuard([gate] { gate->Open(); });
    HoldProfileReads(gate, std::chrono::seconds(1));

    int dialogsShown = 0;
    bool started = false;
    bool chosenAgain = false;
    bool againReturned = false;
    bool downloadInFront = false;
    bool pressed = false;
    bool dialogAtStorno = false;
    bool busy = false;
    QWidget* seenDialog = nullptr;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (busy)
            return;
        const QScopedValueRollback<bool> inHand(busy, true);
        auto* dialog = qobject_cast<CProfileSettingsDlg*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && dialog != seenDialog) {
            seenDialog = dialog;
            ++dialogsShown;
        }
        const QList<CDownloaderViewProf*> views = frame->findChildren<CDownloaderViewProf*>();
        if (!started) {
            if (dialog && dialog->isVisible()) {
                started = true;
                QMetaObject::invokeMethod(
                    static_cast<QPushButton*>(dialog->Control(CProfileSettingsDlg::IdDownloadSelected)),
                    &QPushButton::click, Qt::QueuedConnection);
            }
            return;
        }
        if (!chosenAgain) {
            if (views.size() != 1 || !gate->Reached())
                return;
            chosenAgain = true;
            QTimer::singleShot(0, [&] {
                routetest::ChooseFromLiveMenu(live, QStringLiteral("Profily"));
                againReturned = true;
            });
            return;
        }
        if (!pressed) {
            // The user reaches for the Storno once "Profily" has answered,
            // whatever it brought up.
            if (!againReturned && !(dialog && dialog->isVisible()))
                return;
            if (views.size() != 1)
                return;
            pressed = true;
            dialogAtStorno = dialog != nullptr;
            ui::CChildFrame* child = views.front()->GetParentFrame();
            downloadInFront = child && frame->MdiArea()->activeSubWindow() == child;
            ClickOnScreen(views.front()->Control(CDownloadWindowView::IdCancel));
            gate->Open();
            return;
        }
        // A dialog still open after the Storno is closed.
        if (dialog && dialog->isVisible())
            QMetaObject::invokeMethod(static_cast<QPushButton*>(dialog->Control(2)), &QPushButton::click,
                                      Qt::QueuedConnection);
    });
    hand.start(20);
    ASSERT_FALSE(routetest::ChooseFromLiveMenu(live, QStringLiteral("Profily")).isEmpty());
    ASSERT_TRUE(Until([&] {
        return againReturned && pressed && frame->findChildren<CDownloaderViewProf*>().isEmpty();
    }));
    hand.stop();

    EXPECT_EQ(dialogsShown, 1) << "the profile dialog opened over the running download";
    EXPECT_FALSE(dialogAtStorno) << "a dialog held the download window back";
    EXPECT_TRUE(downloadInFront);
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text.toStdString();
    const QDir folder = Folder();
    EXPECT_TRUE(folder.entryList({Stem() + QStringLiteral("_SP_*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(folder.entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
    for (ui::CChildFrame* child : frame->findChildren<ui::CChildFrame*>())
        EXPECT_FALSE(child->GetActiveDocument() && child->GetActiveDocument()->GetPathName().endsWith(".pro"));
    EXPECT_EQ(program.entry->m_merit.load(), 1);
}

// A download window that has fetched the records and waits for the user to
// choose their file sends nothing to the analyser: "Profily ..." opens the
// profile dialog then, instead of only bringing that window up again.
TEST_F(ProfileRouteTest, ProfilesOpenBesideADownloadThatHasEnded)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    CMainFrame* frame = program.app->MainFrame();
    analysers_vk::CVKAktMer* live = ShowLiveWindow();
    ASSERT_NE(live, nullptr);
    CDownloaderView* download = shelltest::ReceiveFromInstrumentList(frame);
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(Until([&] { return download->IsFinished() && !download->IsWorkerRunning(); }));

    const std::size_t boxesBefore = boxes.Requests().size(); // the download's own question
    int dialogsShown = 0;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProfileSettingsDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("seen").toBool())
            return;
        dialog->setProperty("seen", true);
        ++dialogsShown;
        QMetaObject::invokeMethod(static_cast<QPushButton*>(dialog->Control(2)), &QPushButton::click,
                                  Qt::QueuedConnection);
    });
    hand.start(20);
    routetest::ChooseFromLiveMenu(live, QStringLiteral("Profily"));
    hand.stop();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(boxes.Requests().size(), boxesBefore) << boxes.Requests().back().text.toStdString();
    // The download window stays, its records still waiting for their file.
    EXPECT_EQ(frame->findChildren<CDownloaderView*>().size(), 1);
}

// The analyser's archive holds only the events of a recording stopped
// before its first poll: activated, and deactivated a minute and a half
// later. "Doplnit existující" with that archive keeps both events where
// they happened among the downloaded records, adds every record the
// analyser held once, and the file reads whole and in time order.
TEST_F(DownloadRouteTest, MergeIntoAnArchiveWithoutMeasurementsKeepsItsEvents)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    Frame()->show();
    const std::set<std::int64_t> served = RecordedEvery(program, 60, CTime(2024, 1, 15, 12, 0, 0), 60);
    const QString activated = QStringLiteral("Přístroj aktivován.(60 s)");
    const QString deactivated = QStringLiteral("Přístroj deaktivován.");
    const QString file = program.entry->m_soubor + QStringLiteral(".vk");
    {
        testsupport::FakeClock clock;
        clock.Set(CTime(2024, 1, 15, 11, 30, 15));
        CVKArchivData recording;
        recording.SetTimeSource(clock.Source());
        ASSERT_EQ(recording.Create(604800, 30, 60, program.entry->m_soubor, QStringLiteral(".vk"), TRUE, TRUE,
                                   program.entry->m_nazev),
                  1);
        recording.AddRecord(activated, kRecordState);
        clock.Advance(90);
        recording.AddRecord(deactivated, kRecordState);
        ASSERT_EQ(recording.Flush(FALSE, recording.EndBlock(FALSE, TRUE, 60), program.entry->m_nazev), 1);
    }

    CDownloaderView* view = ReceiveFromInstrumentList();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(MergeInto(*view, QDir::toNativeSeparators(file)));
    ASSERT_EQ(boxes.Requests().size(), 1u) << boxes.Requests().back().text.toStdString(); // the question

    CArchivRecordList records;
    QString instrument, error;
    ASSERT_TRUE(archivetool::ReadArchiveRecords(file, records, instrument, error)) << error.toStdString();
    std::vector<std::int64_t> minutes;
    QStringList events;
    std::uint32_t last = 0;
    for (const CArchivRecord& r : records) {
        if (r.type == kRecordBlockMarker)
            continue;
        EXPECT_GE(r.time, last) << "the file's time goes back at " << CTime(r.time).Format("%H:%M:%S").toStdString();
        last = std::max(last, r.time);
        if (r.IsData())
            minutes.push_back(std::int64_t(r.time));
        if (r.type == kRecordState)
            events << platform::FromCp1250(r.data);
    }
    EXPECT_EQ(events.count(activated), 1) << events.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(events.count(deactivated), 1) << events.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(minutes, std::vector<std::int64_t>(served.begin(), served.end()));
}

// The analyser measured and recorded by the program, a file a day, while
// its memory (ten-minute records of two days, all older than the recording)
// is fetched from the instrument list and merged into the very file being
// recorded into. The recording pauses for the merge and then goes on in the
// same file without a question; the file holds every fetched record once
// and the recording's own records.
class RecordingRouteTest : public ::testing::Test {
protected:
    static sim::Instrument Measured()
    {
        sim::Instrument analyser = DownloadRouteTest::Analyser();
        analyser.SetVersion(130);
        return analyser;
    }
    static void DayFiles(CPristroj& entry)
    {
        entry.m_prepisovat = 0;
        entry.m_intervalPrepisovani = 86400;
        entry.m_intervalZapisovani = 2; // a block every two measurements
    }
    routetest::ProgramWithInstrument program{Measured(), CPristroj::kVK, true, DayFiles};
};

TEST_F(RecordingRouteTest, MergeIntoTheRecordedFileLetsTheRecordingGoOnThere)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    const auto texts = [&boxes] {
        std::string out;
        for (const auto& request : boxes.Requests())
            out += request.text.toStdString() + " | ";
        return out;
    };
    CMainFrame* frame = program.app->MainFrame();
    frame->show();
    CPristroj& entry = *program.entry;
    const auto recordedInto = [&entry] {
        const CArchivData* archive = entry.m_zaznamenavat ? entry.GetArchivData() : nullptr;
        return archive ? archive->GetFilePath() : QString();
    };
    QString file;
    Held own;
    ASSERT_TRUE(Until([&] {
        file = recordedInto();
        own = file.isEmpty() || !QFile::exists(file) ? Held{} : ReadArchive(file);
        return !own.seconds.empty();
    })) << texts();
    const std::int64_t ownFirst = *std::min_element(own.seconds.begin(), own.seconds.end());
    const std::set<std::int64_t> served =
        RecordedEvery(program, 288, CTime(CTime::time_type((ownFirst - 1) / 600 * 600)), 600);

    CDownloaderView* view = ReceiveFromInstrumentList(frame);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(MergeInto(*view, QDir::toNativeSeparators(file)));
    const std::size_t asked = boxes.Requests().size(); // the download's question
    const std::int64_t merged = QDateTime::currentSecsSinceEpoch();

    // New records of its own come after the merged ones, in the same file.
    Held now;
    ASSERT_TRUE(Until([&] {
        now = ReadArchive(file);
        return !now.seconds.empty() && *std::max_element(now.seconds.begin(), now.seconds.end()) > merged;
    })) << texts();
    EXPECT_EQ(recordedInto(), file);
    EXPECT_EQ(boxes.Requests().size(), asked) << texts();
    ASSERT_LE(asked, 1u) << texts();
    for (std::int64_t t : served)
        EXPECT_EQ(std::count(now.seconds.begin(), now.seconds.end(), t), 1) << t - ownFirst;
    for (std::int64_t t : own.seconds)
        EXPECT_GE(std::count(now.seconds.begin(), now.seconds.end(), t), 1) << t - ownFirst;
    EXPECT_TRUE(std::is_sorted(now.seconds.begin(), now.seconds.end()));
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("*.vk")}, QDir::Files).size(), 1);
}

// A VKT analyser whose recording began at the start time of its archive
// description (or "at once"): "Přijmout data" from the instrument list
// stores the records from that start on, every one of them when the
// recording began before them, and keeps the download when the start lies
// after them all (they are of an earlier recording).
class VKTDownloadRouteTest : public ::testing::Test {
protected:
    static sim::Instrument Analyser()
    {
        sim::Instrument analyser(sim::Family::VKT, 1);
        sim::ServeDefaultMemory(analyser);
        return analyser;
    }
    QString Folder() const { return QFileInfo(program.entry->m_soubor).absolutePath(); }
    QStringList TempFiles() const { return QDir(Folder()).entryList({QStringLiteral("*.tmp")}, QDir::Files); }

    routetest::ProgramWithInstrument program{Analyser(), CPristroj::kVKT};
};

// The times of a VKT archive's data records in file order.
std::vector<std::int64_t> VKTDataTimes(const QString& path)
{
    std::vector<std::int64_t> out;
    CVKTDownloadArchivData reader;
    if (!reader.OpenByPath(path) || !reader.OpenFirstBlock())
        return out;
    do {
        for (const CArchivRecord& record : reader.CurrentBlock())
            if (record.IsData())
                out.push_back(std::int64_t(record.time));
    } while (reader.ReadNextBlock());
    return out;
}

TEST_F(VKTDownloadRouteTest, RecordsFromTheRecordingStartOnAreStored)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    program.app->MainFrame()->show();
    // Forty records a minute apart, the newest at 12:00 (January: the
    // instrument's standard time is the local time).
    const CTime newest(2024, 1, 15, 12, 0, 0);
    constexpr int kWritten = 40;
    struct Case {
        const char* name;
        std::optional<int> start; // minutes after the newest record; none: "Ihned"
        int stored; // the newest records that land in the file
    };
    const Case cases[] = {
        {"Ihned", std::nullopt, kWritten},
        {"an hour before the first record", -(kWritten - 1) - 60, kWritten},
        {"a day before the first record", -(kWritten - 1) - 1440, kWritten},
        {"at the twentieth record from the end", -19, 20},
        {"after the newest record", 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = boxes.Requests().size();
        program.line.WithInstrument(1, [&](sim::Instrument& i) {
            std::tm start{};
            if (c.start) {
                const CTime at(CTime::time_type(std::int64_t(newest.GetTime()) + *c.start * 60));
                start.tm_year = at.GetYear() - 1900;
                start.tm_mon = at.GetMonth() - 1;
                start.tm_mday = at.GetDay();
                start.tm_hour = at.GetHour();
                start.tm_min = at.GetMinute();
            }
            sim::RecordVKTVoltages(i, kWritten, c.start ? &start : nullptr);
        });
        const QStringList tempBefore = TempFiles();
        CDownloaderView* view = ReceiveFromInstrumentList(program.app->MainFrame());
        ASSERT_NE(view, nullptr);
        const QString file = static_cast<QLineEdit*>(view->Control(CDownloaderView::IdNewFile))->text();
        // OK: the window goes once the records are stored; it stays, after a
        // box, for another choice when none could be.
        QPointer<CDownloaderView> watched(view);
        static_cast<QPushButton*>(view->Control(CDownloaderView::IdOk))->click();
        ASSERT_TRUE(Until([&] { return boxes.Requests().size() - before >= 2 || watched.isNull(); }));
        if (c.stored > 0) {
            ASSERT_TRUE(watched.isNull()) << boxes.Requests().back().text.toStdString();
            ASSERT_EQ(boxes.Requests().size() - before, 1u) << boxes.Requests().back().text.toStdString(); // the question
            std::vector<std::int64_t> wanted;
            for (int k = c.stored - 1; k >= 0; --k)
                wanted.push_back(std::int64_t(newest.GetTime()) - k * 60);
            EXPECT_EQ(VKTDataTimes(file), wanted);
            EXPECT_EQ(TempFiles(), tempBefore);
            continue;
        }
        // Nothing of this recording: no file, and when the window is left
        // the download is kept, under a name of its own that no temporary
        // file has (the next start removes those a killed program left).
        ASSERT_FALSE(watched.isNull());
        static_cast<QPushButton*>(view->Control(CDownloaderView::IdCancel))->click();
        ASSERT_TRUE(Until([&] { return watched.isNull(); }));
        ASSERT_EQ(boxes.Requests().size() - before, 2u);
        EXPECT_EQ(TempFiles(), tempBefore);
        const QString kept = program.entry->m_soubor + QStringLiteral("-Prijato1.dat");
        EXPECT_TRUE(QFile::exists(kept));
        EXPECT_EQ(QDir::fromNativeSeparators(boxes.Requests().back().text),
                  QDir::fromNativeSeparators(QString::fromUtf8(download_texts::kNothingStored).arg(kept)));
        EXPECT_FALSE(QFile::exists(file));
    }
}

// An archive window's "Záplatovat archiv..." for a VKT analyser that cannot
// tell where its data begins or ends: it holds no record, or the status's
// packed time of its oldest or newest record forms no date. The dialog
// shows the range as "Nelze určit.", offers no time of the end it does not
// know (nor the packing's origin, 1.1.2000, in its place), and its pickers
// keep the archive's own range.
TEST_F(VKTDownloadRouteTest, APatchOffersNoInstrumentTimeTheStatusDoesNotTell)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    CMainFrame* frame = program.app->MainFrame();
    frame->show();
    CDownloaderView* view = ReceiveFromInstrumentList(frame);
    ASSERT_NE(view, nullptr);
    const QString file = static_cast<QLineEdit*>(view->Control(CDownloaderView::IdNewFile))->text();
    ASSERT_TRUE(Finish(*view));
    const std::vector<std::int64_t> stored = VKTDataTimes(file);
    ASSERT_FALSE(stored.empty());
    const CTime archiveStart(CTime::time_type(stored.front()));
    const CTime archiveEnd(CTime::time_type(stored.back()));

    constexpr std::size_t kNewestAt = 10;
    constexpr std::size_t kOldestAt = 15;
    const struct Case {
        const char* name;
        std::uint64_t written;
        std::optional<std::size_t> undated; // the packed time made no date
        bool firstKnown, lastKnown;
    } cases[] = {
        {"no record held", 0, std::nullopt, false, false},
        {"the oldest time no date", 1440, kOldestAt, false, true},
        {"the newest time no date", 1440, kNewestAt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program.line.WithInstrument(1, [&](sim::Instrument& i) {
            sim::RecordVKTVoltages(i, c.written, nullptr);
            if (c.undated)
                std::fill_n(i.blocks[kStatus].begin() + std::ptrdiff_t(*c.undated), 5, std::uint8_t(0));
        });
        ASSERT_TRUE(program.app->OpenArchiveFile(file));
        QAction* patch = PatchCommand(*frame);
        ASSERT_NE(patch, nullptr);
        ASSERT_TRUE(patch->isEnabled());

        struct Seen {
            QString range;
            bool offered[2] = {};
            QDateTime picked[2];
        } seen;
        const bool shown = RunPatchDialog(
            *patch,
            [&](CZaplatovatArchivDlg& dialog) {
                seen.range = dialog.InstrumentRangeText();
                for (bool from : {true, false}) {
                    QComboBox* choice = from ? dialog.FromChoiceCombo() : dialog.ToChoiceCombo();
                    auto* items = qobject_cast<QStandardItemModel*>(choice->model());
                    seen.offered[from ? 0 : 1] = items && items->item(1)->isEnabled();
                    seen.picked[from ? 0 : 1] = dialog.DatePicker(from)->dateTime();
                }
            },
            QStringLiteral("Stormo"));
        ASSERT_TRUE(shown);
        EXPECT_EQ(seen.range, QStringLiteral("Nelze určit."));
        EXPECT_EQ(seen.offered[0], c.firstKnown);
        EXPECT_EQ(seen.offered[1], c.lastKnown);
        EXPECT_EQ(seen.picked[0].toSecsSinceEpoch(), qint64(archiveStart.GetTime()));
        EXPECT_EQ(seen.picked[1].toSecsSinceEpoch(), qint64(archiveEnd.GetTime()));
        EXPECT_TRUE(frame->findChildren<CDownloaderView*>().isEmpty());
    }
    EXPECT_EQ(VKTDataTimes(file), stored);
}

// The program ends while its download window is open, the user quitting
// as users do: with the download finished and waiting for the target (the
// main window closed), and with the download still running (File, Konec).
// A running download stops as a cancel stops it, before it has read the
// analyser's memory, and no file of the download stays beside the archive.
TEST(DownloadQuitTest, QuittingWithTheDownloadWindowOpenLeavesNoDownloadFile)
{
    struct Case {
        const char* name;
        bool running;
        std::function<void(CMainFrame&)> quit;
    };
    const Case cases[] = {
        {"finished, the main window closed", false, [](CMainFrame& frame) { frame.close(); }},
        {"running, File Konec", true, [](CMainFrame& frame) { frame.Action(CMainFrame::kAppExit)->trigger(); }},
    };
    int wholeDownload = 0; // the memory's replies of a download that finished
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reply of the memory comes late: a running download lasts
        // seconds after its first block.
        std::atomic<int> blocks{0};
        sim::Instrument analyser = DownloadRouteTest::Analyser();
        auto model = std::make_shared<sim::Instrument>(analyser);
        for (const std::uint8_t read : {std::uint8_t(0x16), std::uint8_t(0x3B)})
            analyser.SetCommand(read, [&blocks, model, running = c.running](sim::Instrument&, const sim::Frame& frame) {
                if (running)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ++blocks;
                return model->Handle(frame);
            });
        routetest::ProgramWithInstrument program{analyser, CPristroj::kVK};
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
        CMainFrame& frame = *program.app->MainFrame();
        frame.show();
        const QDir folder = QFileInfo(program.entry->m_soubor).absoluteDir();
        const auto downloadFiles = [&] { return folder.entryList({QStringLiteral("*.tmp*")}, QDir::Files); };

        QPointer<CDownloaderView> view = ReceiveFromInstrumentList(&frame);
        ASSERT_FALSE(view.isNull());
        ASSERT_TRUE(Until([&] { return view && (c.running ? blocks > 0 : view->IsFinished()); }));
        ASSERT_FALSE(downloadFiles().isEmpty());

        QTimer::singleShot(0, &frame, [&frame, &c] { c.quit(frame); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(120000);
        EXPECT_EQ(QApplication::exec(), 0);
        program.app->ExitInstance();

        EXPECT_TRUE(view.isNull());
        EXPECT_TRUE(downloadFiles().isEmpty()) << downloadFiles().join(u' ').toStdString();
        if (c.running)
            EXPECT_LT(blocks.load(), wholeDownload);
        else
            wholeDownload = blocks;
        EXPECT_EQ(boxes.Requests().size(), 1u); // the download's question only
    }
}

} // namespace
