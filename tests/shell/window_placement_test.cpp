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
#include "shell/ObecneNastaveni.h"
#include "shell/PristrojeDlg.h"
#include "shell/AddInstrumentDlg.h"
#include "charts/ArchivRangeBar.h"
#include "SheetSteps.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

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

// A window of its own lies wholly on its screen, with each of `reach` shown
// within it.
void ExpectWhole(const QWidget& window, const std::vector<const QWidget*>& reach, const QString& what)
{
    const QRect screen = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << what.toStdString() << " at " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height();
    for (const QWidget* control : reach) {
        ASSERT_NE(control, nullptr) << what.toStdString();
        EXPECT_TRUE(control->isVisible()) << what.toStdString();
        const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_TRUE(screen.contains(at)) << what.toStdString() << ": " << control->objectName().toStdString();
        EXPECT_TRUE(window.rect().contains(QRect(control->mapTo(&window, QPoint(0, 0)), control->size())))
            << what.toStdString() << ": " << control->objectName().toStdString();
    }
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

namespace {

// On this small screen the instrument list, the add dialog it opens (with
// its advanced part too), every page of the general settings and the
// statistics settings of an archive window open whole, their buttons within
// reach.
TEST_F(WindowPlacementTest, TheShellsDialogsOpenWholeOnASmallScreen)
{
    AddAnalyser(0, 0);
    ASSERT_NO_FATAL_FAILURE(Start(false, [](CMavexApp::Environment& environment) {
        environment.enumeratePorts = [] {
            std::vector<CSerialPortInfo> list(2);
            list[0].portName = QStringLiteral("ttyS0");
            list[0].devicePath = QStringLiteral("/nonexistent/ttyS0");
            list[0].description = QStringLiteral("Sériový port");
            list[1].portName = QStringLiteral("ttyUSB0");
            list[1].devicePath = QStringLiteral("/nonexistent/ttyUSB0");
            list[1].usbProduct = QStringLiteral("ZRT VKT 44");
            return list;
        };
    }));

    QStringList handed;
    shelltest::HandModals([this] { frame->Action(CMainFrame::kInstrumentList)->trigger(); }, [&](QWidget& window) {
        handed << QString::fromLatin1(window.metaObject()->className());
        if (auto* list = qobject_cast<CPristrojeDlg*>(&window)) {
            std::vector<const QWidget*> buttons;
            for (int id : {CPristrojeDlg::IdAdd, CPristrojeDlg::IdRemove, CPristrojeDlg::IdProperties,
                           CPristrojeDlg::IdSettings, CPristrojeDlg::IdReceive, CPristrojeDlg::IdEnd})
                buttons.push_back(list->Button(id));
            buttons.push_back(list->List());
            ExpectWhole(*list, buttons, QStringLiteral("instrument list"));
            QTimer::singleShot(0, list, [list] {
                QTest::mouseClick(list->Button(CPristrojeDlg::IdAdd), Qt::LeftButton);
                QTest::mouseClick(list->Button(CPristrojeDlg::IdEnd), Qt::LeftButton);
            });
        } else if (auto* add = qobject_cast<CAddInstrumentDlg*>(&window)) {
            QPushButton* ok = add->findChild<QPushButton*>(QStringLiteral("1"));
            QPushButton* end = add->findChild<QPushButton*>(QStringLiteral("2"));
            ExpectWhole(*add, {ok, end}, QStringLiteral("add dialog"));
            auto* advanced = add->Control<QCheckBox>(CAddInstrumentDlg::IdAdvanced);
            ASSERT_NE(advanced, nullptr);
            QTest::mouseClick(advanced, Qt::LeftButton, {}, QPoint(8, advanced->height() / 2));
            QCoreApplication::processEvents();
            ASSERT_TRUE(advanced->isChecked());
            ExpectWhole(*add, {ok, end}, QStringLiteral("add dialog, advanced"));
            add->reject();
        } else if (auto* other = qobject_cast<QDialog*>(&window)) {
            ADD_FAILURE() << "unexpected " << window.windowTitle().toStdString();
            other->reject();
        }
    });
    EXPECT_EQ(handed, (QStringList{QStringLiteral("CPristrojeDlg"), QStringLiteral("CAddInstrumentDlg")}));
    ASSERT_NO_FATAL_FAILURE(Activate());

    const bool came = shelltest::WithModal<CObecneNastaveni>(
        [this] { frame->Action(CMainFrame::kGeneralSettings)->trigger(); }, [](CObecneNastaveni& sheet) {
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                const QString caption = sheet.Tabs()->tabText(i);
                EXPECT_EQ(shelltest::ClickTab(sheet, caption), caption);
                ExpectWhole(sheet,
                            {sheet.Button(ui::CPropertySheet::IdOk), sheet.Button(ui::CPropertySheet::IdCancel)},
                            QStringLiteral("general settings, ") + caption);
            }
            shelltest::EndSheet(sheet, shelltest::Ending::Cancel);
        });
    EXPECT_TRUE(came);
    ASSERT_NO_FATAL_FAILURE(Activate());

    ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(QStringLiteral("hala.vk"))));
    QCoreApplication::processEvents();
    ui::CChildFrame* window = frame->ActiveChildFrame();
    ASSERT_NE(window, nullptr);
    auto* modes = window->findChild<QTabBar*>(QString::number(CGraphRangeBar::kTab));
    ASSERT_NE(modes, nullptr);
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->tabRect(2).center());
    QCoreApplication::processEvents();
    auto* settings = window->findChild<QToolButton*>(QStringLiteral("32015"));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isVisible());
    const bool statCame = shelltest::WithModal<QDialog>([settings] { settings->click(); }, [](QDialog& dialog) {
        std::vector<const QWidget*> buttons;
        for (QAbstractButton* button : dialog.findChildren<QPushButton*>())
            buttons.push_back(button);
        EXPECT_FALSE(buttons.empty());
        ExpectWhole(dialog, buttons, QStringLiteral("statistics settings"));
        dialog.reject();
    });
    EXPECT_TRUE(statCame);
}

} // namespace
