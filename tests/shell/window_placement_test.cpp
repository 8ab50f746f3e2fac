// Windows of the running program open where the user reaches them whole:
// the download window the instrument list starts, in front of the list; and
// on a screen smaller than the one the layout was left on, the main window,
// the floating panel, the download window and the archive windows that come
// back where they were.
#include "RecordedArchives.h"
#include "ModalDriver.h"
#include "RunningProgramTest.h"

#include "link/Pristroj.h"
#include "link_ui/DownloaderView.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/PanelFrame.h"
#include "shell/DeviceListCtrl.h"
#include "shell/DeviceRegistry.h"
#include "shell/GeneralSettings.h"
#include "shell/MainFrame.h"
#include "shell/PristrojeDlg.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// What the user reaches of a window inside the main window: the part of
// the MDI area it covers, on the screen.
QRect OnScreen(const CMainFrame& main, const QWidget& inside)
{
    QWidget* viewport = main.MdiArea()->viewport();
    const QRect inArea(inside.mapTo(viewport, QPoint(0, 0)), inside.size());
    return QRect(viewport->mapToGlobal(inArea.topLeft()), inArea.size());
}

// The window is wholly within the main window's area and on the screen.
void ExpectReached(const CMainFrame& main, const QWidget& inside, const char* what)
{
    const QRect screen = main.screen()->availableGeometry();
    const QRect area(main.MdiArea()->viewport()->mapToGlobal(QPoint(0, 0)), main.MdiArea()->viewport()->size());
    const QRect shown = OnScreen(main, inside);
    EXPECT_TRUE(area.contains(shown)) << what << " at " << shown.x() << "," << shown.y() << " " << shown.width()
                                      << "x" << shown.height();
    EXPECT_TRUE(screen.contains(shown)) << what << " at " << shown.x() << "," << shown.y() << " "
                                        << shown.width() << "x" << shown.height();
}

class WindowPlacementTest : public shelltest::RunningProgramTest {
protected:
    // A VK analyser "Hala" on a port the machine does not have.
    void AddAnalyser(int measure, int panel)
    {
        const platform::SettingsSection key = CDeviceRegistry::Key(QStringLiteral("Hala"));
        store.WriteProfileInt(key, QStringLiteral("kat"), CPristroj::kVK);
        store.WriteProfileInt(key, QStringLiteral("merit"), measure);
        store.WriteProfileInt(key, QStringLiteral("ONP"), panel);
        store.WriteProfileString(key, QStringLiteral("com"), QStringLiteral("/nonexistent/tty"));
    }

    // "Přístroje", the analyser's row, "Přijmout data", OK to the question.
    // What `look` sees right then; a list still open is closed after it.
    void ReceiveFromInstrumentList(const std::function<void(CPristrojeDlg& list)>& look)
    {
        const bool came = shelltest::WithModal<CPristrojeDlg>(
            [this] { frame->Action(CMainFrame::kInstrumentList)->trigger(); },
            [&](CPristrojeDlg& list) {
                CDeviceListCtrl* rows = list.List();
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0, 0)).center());
                QTest::mouseClick(list.Button(CPristrojeDlg::IdReceive), Qt::LeftButton);
                look(list);
                if (list.isVisible())
                    list.reject();
            });
        ASSERT_TRUE(came);
    }

    CDownloaderView* DownloadView() const
    {
        const QList<CDownloaderView*> views = frame->findChildren<CDownloaderView*>();
        return views.size() == 1 ? views.front() : nullptr;
    }

    ui::ScriptedMessageBoxes boxes{ui::MsgAnswer::Ok};
};

// The download window the list starts is in front, with its target and OK
// in reach: the list makes way for it, and no other window holds it back.
TEST_F(WindowPlacementTest, TheDownloadWindowOpensInFrontOfTheInstrumentList)
{
    AddAnalyser(0, 0);
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ASSERT_NO_FATAL_FAILURE(ReceiveFromInstrumentList([this](CPristrojeDlg& list) {
        CDownloaderView* view = DownloadView();
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(boxes.Requests().empty());
        EXPECT_EQ(boxes.Requests().front().caption, QStringLiteral("INFO"));
        EXPECT_FALSE(list.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ui::CChildFrame* window = view->GetParentFrame();
        EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);
        QWidget* ok = view->Control(CDownloaderView::IdOk);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        ExpectReached(*frame, *window, "download window");
        ExpectReached(*frame, *ok, "its OK");
    }));
}

// The layout was left on a screen of 1600 x 1000: the main window not
// maximised over most of it, the analyser's panel in its lower right
// corner, archive windows in the lower right of the main window. On this
// smaller screen each comes back whole within reach.
TEST_F(WindowPlacementTest, ALayoutOfALargerScreenComesBackOnThisOne)
{
    const QRect mainLeft(300, 150, 1250, 800);
    const QRect panelLeft(1250, 650, 300, 300);
    const QRect archiveLeft(700, 380, 520, 360);
    const platform::SettingsSection& general = CGeneralSettings::Section();
    store.WriteProfileInt(general, QStringLiteral("maximize"), 0);
    store.WriteProfileInt(general, QStringLiteral("x"), mainLeft.x());
    store.WriteProfileInt(general, QStringLiteral("y"), mainLeft.y());
    store.WriteProfileInt(general, QStringLiteral("cx"), mainLeft.width());
    store.WriteProfileInt(general, QStringLiteral("cy"), mainLeft.height());
    store.WriteProfileInt(general, QStringLiteral("spustit pri startu"), 2);
    AddAnalyser(1, 1);
    const platform::SettingsSection key = CDeviceRegistry::Key(QStringLiteral("Hala"));
    store.WriteProfileInt(key, QStringLiteral("p_x"), panelLeft.x());
    store.WriteProfileInt(key, QStringLiteral("p_y"), panelLeft.y());
    store.WriteProfileInt(key, QStringLiteral("p_cx"), panelLeft.width());
    store.WriteProfileInt(key, QStringLiteral("p_cy"), panelLeft.height());
    ASSERT_NO_FATAL_FAILURE(shelltest::WriteQorinArchive(clock, dir.filePath(QStringLiteral("kompenzace"))));
    ASSERT_NO_FATAL_FAILURE(Start(false, [](CMavexApp::Environment& environment) { environment.showWindow = true; }));

    const QRect screen = frame->screen()->availableGeometry();
    ASSERT_FALSE(screen.contains(mainLeft)) << "the screen holds the layout: nothing to bring back";
    // Once the window system has framed it, the frame too.
    EXPECT_TRUE(RunUntil([&] { return screen.contains(frame->frameGeometry()); }, 2000));

    // The panel opens once the analyser's start has failed.
    ui::CPanelFrame* panel = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<ui::CPanelFrame*>(window); found && found->isVisible())
                panel = found;
        return panel != nullptr;
    }));
    EXPECT_TRUE(RunUntil([&] { return screen.contains(panel->frameGeometry()); }, 2000));
    ASSERT_NO_FATAL_FAILURE(Activate());

    // Each archive window is left where the larger main window had room for
    // it, then opened again.
    for (const QString& name : {QStringLiteral("hala.vk"), QStringLiteral("kompenzace") + CQorinArchivData::Extension()}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(name)));
        QCoreApplication::processEvents();
        QPointer<ui::CChildFrame> window = frame->ActiveChildFrame();
        ASSERT_NE(window, nullptr);
        window->setGeometry(archiveLeft);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(window.isNull());
        ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(name)));
        QCoreApplication::processEvents();
        ASSERT_NE(frame->ActiveChildFrame(), nullptr);
        ExpectReached(*frame, *frame->ActiveChildFrame(), "archive window");
    }

    ASSERT_NO_FATAL_FAILURE(ReceiveFromInstrumentList([this](CPristrojeDlg&) {
        CDownloaderView* view = DownloadView();
        ASSERT_NE(view, nullptr);
        ExpectReached(*frame, *view->GetParentFrame(), "download window");
        ExpectReached(*frame, *view->Control(CDownloaderView::IdOk), "its OK");
    }));
}

} // namespace
