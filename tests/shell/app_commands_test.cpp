/*
 * Tests the application's commands: files opened at start, from a second start, from the open
 * dialog or the recent list, and the live, detail, download and instrument requests. The fixture
 * starts a real application with the program's families plus a fake family whose callbacks only
 * record what they are asked, and replaces the file chooser with one that records each dialog and
 * returns `chosen`. Start must run before Adopt, Send or FakeDocuments, since they all use `app`.
 * TearDown exits the instance when one was started.
 */
#include "AppTestSupport.h"
#include "ShellTestSupport.h"
#include "support/EventPass.h"

#include "app/Families.h"
#include "link/Pristroj.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrame.h"
#include "shell/SingleInstance.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>

namespace {

// Type of the fake family; Adopt gives instruments this type so that their requests reach the
// fake's callbacks below.
constexpr int kFakeType = 9;

// The application with the program's families and a fake one whose ".fk"
// files open in a plain document and whose openers are counted.
class AppCommandsTest : public shelltest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        env = shelltest::QuietEnvironment();
        // Each dialog is recorded and answered with whatever the test put in `chosen`, so a test
        // scripts the user's pick before each command.
        env.chooseFile = [this](QWidget*, const QString& title, const QString& folder, const QString& filter) {
            dialogs.push_back({title, folder, filter});
            return chosen;
        };
    }
    void TearDown() override
    {
        // `app` stays null when a test never reached Start, so exit only an instance that exists,
        // and do it before StoreTest's own teardown.
        if (app)
            app->ExitInstance();
        app.reset();
        StoreTest::TearDown();
    }
    void Start(const QStringList& arguments = {QStringLiteral("qorin01")})
    {
        // The fake family opens ".fk" archives in a template of plain document, frame and view,
        // and records the names and views passed to its live and settings openers.
        CFamilyDescriptor fake;
        fake.type = kFakeType;
        fake.archiveEnding = QStringLiteral(".fk");
        fake.archiveFileTypeName = QStringLiteral("Fake Archiv");
        fake.archiveFileTypeId = QStringLiteral("FakeArchiv.Document");
        fake.canDownload = true;
        fake.addTemplates = [](ui::CDocManager& manager) {
            manager.AddTemplate(std::make_unique<ui::CDocTemplate>(
                999, QStringLiteral("Fake\nFake\n\nFake (*.fk)\n.fk\nFakeArchiv.Document\nFake Archiv"),
                [] { return new ui::CDocument; }, [] { return new ui::CChildFrame; }, [] { return new ui::CView; }));
        };
        fake.openLive = [this](ui::CDocManager&, CPristroj& entry) -> ui::CView* {
            live.push_back(entry.m_nazev);
            return &liveView;
        };
        fake.openSettings = [this](QWidget*, CPristroj& entry, QPointer<QDialog>&) { settings.push_back(entry.m_nazev); };
        // Its return value, set by the test, says whether the live document takes the settings
        // request or declines it.
        fake.openLiveSettings = [this](ui::CView* view, CPristroj&) {
            liveSettings.push_back(view);
            return liveDocumentTakesSettings;
        };
        std::vector<CFamilyDescriptor> families = ProgramFamilies();
        // The fake family is appended after the program's own families.
        families.push_back(fake);
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(families));
        ASSERT_TRUE(app->InitInstance(arguments));
    }
    CPristroj* Adopt(const char* name, int type)
    {
        // A port path that cannot be opened, so any link attempt fails, as the download test
        // expects.
        auto entry = std::make_unique<CPristroj>(QStringLiteral("/nonexistent/tty"), 1, dir.path(), FALSE, type,
                                                 app->LinkEnvironment());
        entry->m_nazev = QString::fromLatin1(name);
        entry->m_merit = 0;
        CPristroj* added = entry.get();
        // The application takes ownership; the returned pointer stays usable only while `app`
        // holds the entry.
        EXPECT_TRUE(app->AdoptInstrument(nullptr, std::move(entry)));
        return added;
    }
    QString MakeFile(const char* name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // An empty file is enough for the fake template's plain document.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    std::size_t FakeDocuments() const
    {
        // Counts documents of the fake template only, found by its file-type id; 0 if it is
        // missing.
        const ui::CDocTemplate* found =
            app->DocManager().FindTemplate(ui::CDocTemplate::regFileTypeId, QStringLiteral("FakeArchiv.Document"));
        return found ? found->Documents().size() : 0;
    }
    void Send(platform::MessageId id, const CPristroj* device, std::intptr_t lParam)
    {
        // The instrument pointer travels as the message's first parameter.
        ASSERT_TRUE(platform::PostThreadMessage(app->Handle(), id, reinterpret_cast<std::uintptr_t>(device), lParam));
        // The application object takes its thread messages as posted events.
        QCoreApplication::sendPostedEvents();
    }

    struct Dialog {
        QString title, folder, filter;
    };
    CMavexApp::Environment env;
    std::unique_ptr<CMavexApp> app;
    std::vector<Dialog> dialogs;
    QString chosen;
    std::vector<QString> live, settings;
    ui::CView liveView;
    std::vector<ui::CView*> liveSettings;
    bool liveDocumentTakesSettings = true;
};

} // namespace

// A file named at start, or handed over by a second start, opens in the
// template of its family's file-type name; a file of no family opens nothing.
TEST_F(AppCommandsTest, CommandLineAndSecondInstanceFilesOpen)
{
    const QString first = MakeFile("hala.fk");
    Start({QStringLiteral("qorin01"), first});
    EXPECT_EQ(FakeDocuments(), 1u);

    // The upper-case ending still maps to the fake family, as the count of 2 below shows.
    const QString second = MakeFile("kotelna.FK");
    CSingleInstance other(env.instanceName);
    // The running application holds the instance name, so Acquire fails and hands the file over;
    // the loop then pumps events for up to 10 s until it opens.
    EXPECT_FALSE(other.Acquire(second, [](int) {}));
    const QDeadlineTimer deadline(10000);
    while (FakeDocuments() < 2 && !deadline.hasExpired())
        testsupport::EventPass(50);
    EXPECT_EQ(FakeDocuments(), 2u);

    // ".txt" belongs to no family, so the count stays at 2.
    app->OnOpenFileFromInstance(MakeFile("notes.txt"));
    EXPECT_EQ(FakeDocuments(), 2u);
}

TEST_F(AppCommandsTest, OpenArchiveAsksForAFileRemembersItsFolderAndOpensIt)
{
    Start();
    // With `chosen` left unset, nothing opens, yet the dialog is still recorded.
    app->OnOpenArchive(nullptr); // cancelled
    EXPECT_EQ(FakeDocuments(), 0u);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Vývěr archivního souboru"));
    // The filter lists every family's ending, the fake ".fk" included.
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Soubor data (*.qor *.vk *.vkr *.vkt *.dsk *.fk *.pro)"));

    chosen = MakeFile("hala.fk");
    app->OnOpenArchive(nullptr);
    EXPECT_EQ(FakeDocuments(), 1u);
    // The chosen file's folder is remembered in native form, and the next dialog starts there.
    EXPECT_EQ(app->GeneralSettings().m_posledniPath, QDir::toNativeSeparators(dir.path()));
    app->OnOpenArchive(nullptr);
    EXPECT_EQ(dialogs.back().folder, QDir::toNativeSeparators(dir.path()));
}

TEST_F(AppCommandsTest, RecentFilesKeepSixNewestFirstAndSurviveARestart)
{
    Start();
    QStringList paths;
    for (int i = 0; i < 7; ++i)
        paths << QDir::toNativeSeparators(dir.filePath(QStringLiteral("f%1.fk").arg(i)));
    for (const QString& path : paths)
        app->AddToRecentFileList(path);
    // Seven paths fill a list of six, so f0 falls off; adding f3 again moves it to the front
    // without duplicating it.
    app->AddToRecentFileList(paths[3]); // again: moves to the top
    const QStringList expected{paths[3], paths[6], paths[5], paths[4], paths[2], paths[1]};
    EXPECT_EQ(app->RecentFiles(), expected);
    const QList<QAction*> actions = app->MainFrame()->RecentFileActions();
    ASSERT_EQ(actions.size(), 6);
    // Each menu entry carries an "&n " accelerator before the path.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&1 ") + paths[3]);

    // The list survives destroying the application and starting it again.
    app->ExitInstance();
    app.reset();
    Start();
    EXPECT_EQ(app->RecentFiles(), expected);
    EXPECT_EQ(app->MainFrame()->RecentFileActions().size(), 6);
}

// 0x4006 opens the family's live window and keeps it as the instrument's.
// 0x400C is a floating panel's request: 1 closes the panel (its flag
// dropped) and brings the program back, 2 only brings it back, 3 opens the
// settings: through the live document while the live window is up (the
// family may decline, and the sheet opens as without a window).
TEST_F(AppCommandsTest, LiveAndDetailRequestsOfTheThreadsReachTheFamily)
{
    Start();
    CPristroj* device = Adopt("Hala", kFakeType);
    // Request 3 with no live window goes straight to the family's settings opener, so liveSettings
    // stays empty.
    Send(platform::WM_APP_OPEN_DEVICE_DETAIL, device, 3);
    EXPECT_EQ(settings, std::vector<QString>{QStringLiteral("Hala")});
    EXPECT_TRUE(liveSettings.empty());

    Send(platform::WM_APP_OPEN_DEVICE_DOC, device, 0);
    EXPECT_EQ(live, std::vector<QString>{QStringLiteral("Hala")});
    // After the live window opens, the application keeps the fake's view as this instrument's live
    // view.
    EXPECT_EQ(app->LiveView(*device), &liveView);

    // m_onp set to 1; request 2 leaves it alone and only restores the main window, request 1
    // clears it.
    device->m_onp = 1;
    app->MainFrame()->showMinimized();
    Send(platform::WM_APP_OPEN_DEVICE_DETAIL, device, 2);
    EXPECT_EQ(device->m_onp, 1);
    EXPECT_FALSE(app->MainFrame()->isMinimized());
    Send(platform::WM_APP_OPEN_DEVICE_DETAIL, device, 1);
    EXPECT_EQ(device->m_onp, 0);
    Send(platform::WM_APP_OPEN_DEVICE_DETAIL, device, 3);
    EXPECT_EQ(liveSettings, std::vector<ui::CView*>{&liveView});
    EXPECT_EQ(settings.size(), 1u);
    liveDocumentTakesSettings = false;
    // When the live document declines, the settings opener is called as well, so both counts reach
    // 2; request 4 changes neither count.
    Send(platform::WM_APP_OPEN_DEVICE_DETAIL, device, 3);
    Send(platform::WM_APP_OPEN_DEVICE_DETAIL, device, 4);
    EXPECT_EQ(liveSettings.size(), 2u);
    EXPECT_EQ(settings.size(), 2u);
    // Drops the application's pointer to the fixture's liveView before teardown.
    app->SetLiveView(*device, nullptr);
}

TEST_F(AppCommandsTest, InstrumentCommandsFollowTheInstruments)
{
    Start();
    CMainFrame& frame = *app->MainFrame();
    // With no instruments, both commands are off. A Qorin instrument enables opening by instrument
    // only; a family with canDownload set also enables the download manager.
    EXPECT_FALSE(frame.Action(CMainFrame::kOpenByInstrument)->isEnabled());
    EXPECT_FALSE(frame.Action(CMainFrame::kDownloadManager)->isEnabled());
    Adopt("Regulator", CPristroj::kQorin);
    EXPECT_TRUE(frame.Action(CMainFrame::kOpenByInstrument)->isEnabled());
    EXPECT_FALSE(frame.Action(CMainFrame::kDownloadManager)->isEnabled());
    Adopt("Hala", kFakeType);
    EXPECT_TRUE(frame.Action(CMainFrame::kDownloadManager)->isEnabled());
}

TEST(AboutDlg, ShowsTheNameAndTheText)
{
    CAboutDlg dlg;
    EXPECT_TRUE(dlg.findChild<QLabel*>(QStringLiteral("name"))->text().startsWith(QStringLiteral("qorin01")));
    EXPECT_FALSE(dlg.findChild<QLabel*>(QStringLiteral("info"))->text().isEmpty());
}

// "Přijmout data" of an instrument whose family downloads and brings no
// window of its own opens the program's download window for it; a link that
// fails offers the retry, and Cancel closes the window.
TEST_F(AppCommandsTest, ReceiveDataOpensTheDownloadWindow)
{
    Start();
    CPristroj* device = Adopt("Hala", kFakeType);
    ui::CDocTemplate* downloader =
        app->DocManager().FindTemplate(ui::CDocTemplate::regFileTypeName, QStringLiteral("Downloader"));
    ASSERT_NE(downloader, nullptr);
    // Every message box is answered with Cancel.
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Cancel);
    app->ReceiveData(*device);
    ASSERT_EQ(downloader->Documents().size(), 1u);
    EXPECT_EQ(downloader->Documents().front()->GetTitle(), QStringLiteral("Hala"));
    // Waits up to 60 s for the failing link to raise its box; Cancel then closes the download
    // window.
    const QDeadlineTimer deadline(60000);
    while (!downloader->Documents().empty() && !deadline.hasExpired())
        testsupport::EventPass();
    EXPECT_TRUE(downloader->Documents().empty());
    ASSERT_EQ(boxes.Requests().size(), 1u);
    // Exactly one box was shown, captioned "CHYBA".
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
}
