// The end of the session closes the main window whatever is open, modal
// dialogs included: a dialog a live window opened goes with its window, and
// the program ends cleanly instead of freeing the dialog twice. Each
// family's settings, the analysers' clock and the shared instrument
// information, from the live window's menu; and the windows' own context
// menus, up or with the dialog of the command chosen in them, when the
// session ends or the program closes the live window on its own (its
// measurement thread asks for that once the instrument was deactivated).
#include "RouteWalker.h"
#include "WalkedProgram.h"
#include "WindowClicks.h"

#include "analysers_vk/VKRPlochaDlg.h"
#include "archive_docs/InstrumentCommands.h"
#include "charts/ArchivRangeBar.h"
#include "charts/BexorArchivView.h"
#include "charts/GraphWnd.h"
#include "charts/ProfileFixture.h"
#include "charts/ProfileGraphWnd.h"
#include "charts/ProfileValuesDlg.h"
#include "controllers/live/ControllerPaneView.h"
#include "link/LinkEnvironment.h"
#include "link_ui/DownloaderView.h"
#include "link/Mereni.h"
#include "link/Pristroj.h"
#include "platform/ThreadMessages.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/Document.h"
#include "platform/ui/WaitDlg.h"
#include "shell/MainFrame.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace {

using walk::BareSpot;
using walk::CRouteWalker;
using walk::CWalkedProgram;

const walk::FamilyRoutes& Family(const char* name)
{
    for (const walk::FamilyRoutes& family : walk::WalkedFamilies())
        if (std::string(family.name) == name)
            return family;
    return walk::WalkedFamilies().front();
}

// The windows besides the live one that a route opens.
enum class Opened {
    LiveWindow,
    Archive, // the recorded file's window
    Profile, // a profile's window
    Meter,   // the meter's history, from the recorded file's window
    Download, // the live window's "Přijmi data", its question answered
    Statistics, // the recorded file's window, its "Statistiky" tab
};

constexpr int kMeterWindowCommand = 32225;

struct DialogCommand {
    const char* family;
    // From the window's menus in the menu bar; 0: `button`.
    int command;
    const char* dialogClass;
    Opened window = Opened::LiveWindow;
    // The object name of the window's button that brings the dialog.
    int button = 0;
};

std::string NameOf(const DialogCommand& c)
{
    const char* const windows[] = {"", "_archive", "_profile", "_meter", "_download", "_statistics"};
    return std::string(c.family) + windows[int(c.window)] + "_" + std::to_string(c.command ? c.command : c.button);
}

void PrintTo(const DialogCommand& c, std::ostream* os)
{
    *os << NameOf(c);
}

// The routes below are named by their `name`, in the reports and the tests'
// names.
template <class Route>
    requires requires(const Route& route) { route.name; }
void PrintTo(const Route& route, std::ostream* os)
{
    *os << route.name;
}

struct RouteName {
    template <class Route>
    std::string operator()(const ::testing::TestParamInfo<Route>& info) const
    {
        return std::string(info.param.name);
    }
};

// The button of `dialog` that reads `text` (or, for a colour's swatch,
// is named so to a screen reader), or null.
QPushButton* ButtonReading(QWidget& dialog, const char* text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8(text) || button->accessibleName() == QString::fromUtf8(text))
            return button;
    return nullptr;
}

// The item `id` of the active window's menus in the menu bar: its own menu,
// and the commands it adds to the others (printing).
QAction* WindowCommand(CMainFrame& frame, int id)
{
    QAction* found = nullptr;
    for (QMenu* menu : frame.WindowMenus()) {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->data().typeId() == QMetaType::Int && action->data().toInt() == id)
                found = action;
    }
    return found ? found : frame.WindowAction(id);
}

// The active window's view, the newest document's after an open.
ui::CView* ActiveView(CMainFrame& frame)
{
    auto* child = qobject_cast<ui::CChildFrame*>(frame.MdiArea()->currentSubWindow());
    return child ? child->GetActiveView() : nullptr;
}

// Opens `window` (the live window is open) and makes it the active one; its
// view, or null.
ui::CView* OpenWindow(CWalkedProgram& program, Opened window)
{
    CMainFrame& frame = program.Frame();
    if (window == Opened::LiveWindow || window == Opened::Download) {
        CPristroj* entry = program.Instrument(CWalkedProgram::kFirst);
        ui::CView* live = entry ? program.app->LiveView(*entry) : nullptr;
        if (!live)
            return nullptr;
        frame.MdiArea()->setActiveSubWindow(live->GetParentFrame());
        CRouteWalker::Settle();
        if (window == Opened::LiveWindow)
            return live;
        const ui::ScriptedMessageBoxes answers(ui::MsgAnswer::Ok);
        QAction* receive = WindowCommand(frame, instrument::cmd::kReceiveData);
        if (!receive || !receive->isEnabled())
            return nullptr;
        receive->trigger();
        CRouteWalker::Settle();
        ui::CView* download = ActiveView(frame);
        return download != live ? download : nullptr;
    }
    QString file = program.Recorded();
    // A VKT's profile for a VKT, a VK's for the others.
    const CPristroj* entry = program.Instrument(CWalkedProgram::kFirst);
    if (window == Opened::Profile && entry && entry->GetType() == CPristroj::kVKT)
        file = profilefixture::Write(
            program.Folder() + QStringLiteral("/rozvodna_SP_Y09D0305.pro"),
            charts::StoreProfileFile(profilefixture::VKTDay(QStringLiteral("rozvodna")), 15));
    else if (window == Opened::Profile)
        file = profilefixture::Write(program.Folder() + QStringLiteral("/hala_MP_Y09D0305.pro"),
                                     charts::StoreProfileFile(profilefixture::VKDay(QStringLiteral("hala")), 24));
    if (!program.app->OpenArchiveFile(file))
        return nullptr;
    CRouteWalker::Settle();
    if (window == Opened::Statistics) {
        auto* bar = ActiveView(frame) ? ActiveView(frame)->findChild<CGraphRangeBar*>() : nullptr;
        auto* tabs = bar ? qobject_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab)) : nullptr;
        if (!tabs || tabs->count() < 3)
            return nullptr;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        CRouteWalker::Settle();
    }
    if (window == Opened::Meter) {
        QAction* meter = WindowCommand(frame, kMeterWindowCommand);
        if (!meter || !meter->isEnabled())
            return nullptr;
        meter->trigger();
        CRouteWalker::Settle();
    }
    return ActiveView(frame);
}

class SessionEnd : public ::testing::TestWithParam<DialogCommand> {};

// What the session's end sends the main window; whether it closed. A dialog
// that stayed would hold the test: it is answered with `answer`.
bool EndSession(CMainFrame& frame, QDialog::DialogCode answer = QDialog::Rejected)
{
    QCloseEvent close;
    QApplication::sendEvent(&frame, &close);
    if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        left->done(answer);
    return close.isAccepted();
}

TEST_P(SessionEnd, TakesTheLiveWindowsDialogAlong)
{
    CWalkedProgram program(Family(GetParam().family));
    QString why;
    ASSERT_TRUE(program.Started(why)) << why.toStdString();
    CMainFrame* frame = &program.Frame();
    ASSERT_NE(OpenWindow(program, Opened::LiveWindow), nullptr);
    const QPointer<ui::CView> window(OpenWindow(program, GetParam().window));
    ASSERT_NE(window, nullptr);
    // The meter's readings, as its settings left them: its increments are
    // not exported.
    if (auto* meter = qobject_cast<CMeterArchivView*>(window.data())) {
        charts::CMeterDisplay readings = meter->Display();
        readings.increments = 0;
        meter->SetDisplay(readings);
    }

    // The command from the window's menus in the menu bar, or its button.
    QAction* command = GetParam().command ? WindowCommand(*frame, GetParam().command) : nullptr;
    auto* button = GetParam().button
                       ? window->findChild<QAbstractButton*>(QString::number(GetParam().button))
                       : nullptr;
    ASSERT_TRUE(command ? command->isEnabled() : button && button->isEnabled());

    QPointer<QWidget> dialog;
    bool closed = false;
    // The dialog is up once the instrument has answered (a wait window may
    // come first).
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, frame, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(GetParam().dialogClass))
            return;
        hand.stop();
        dialog = modal;
        // Had the dialog stayed over the closed windows, the user could
        // still answer it OK: nothing its command touches then may be gone.
        closed = EndSession(*frame, QDialog::Accepted);
    });
    hand.start(50);
    // The program runs its event loop, as it does for the user, until the
    // closed main window ends it.
    EXPECT_EQ(program.RunUntilQuit([command, button] {
        if (command)
            command->trigger();
        else
            QTest::mouseClick(button, Qt::LeftButton);
    }),
              0);

    ASSERT_FALSE(dialog.isNull() && !closed) << "the dialog did not open, or the window refused to close";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(window.isNull());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SessionEnd,
                         ::testing::Values(DialogCommand{"VKR", instrument::cmd::kSettings, "analysers_vk::CVKRDetail"},
                                           DialogCommand{"VKR", instrument::cmd::kInfo, "CPristrojInfoDlg"},
                                           DialogCommand{"VK", instrument::cmd::kSettings, "analysers_vk::CVKDetail"},
                                           DialogCommand{"VK", instrument::cmd::kTime, "analysers_vk::CTimeSyncDlg"},
                                           DialogCommand{"VKT", instrument::cmd::kSettings, "analysers_vkt::CVKTDetail"},
                                           DialogCommand{"VKT", instrument::cmd::kTime, "analysers_vk::CTimeSyncDlg"},
                                           DialogCommand{"Qorin", instrument::cmd::kSettings,
                                                         "controllers::CPristrojDetail"},
                                           DialogCommand{"Duskar", instrument::cmd::kSettings,
                                                         "controllers::CDuskarDetail"},
                                           DialogCommand{"VK", ui::kCmdFilePrint, "QPrintDialog"},
                                           DialogCommand{"Qorin", ui::kCmdFilePrint, "QPrintDialog"},
                                           DialogCommand{"VKT", ui::kCmdFilePrintPreview, "QPrintPreviewDialog"},
                                           DialogCommand{"VKT", instrument::cmd::kWaveforms, "analysers_vkt::CVKTVlny"},
                                           DialogCommand{"VK", CProfileGraphWnd::kCmdInstrumentSettings,
                                                         "analysers_vk::CVKDetailStatic", Opened::Profile},
                                           DialogCommand{"VKT", CProfileGraphWnd::kCmdInstrumentSettings,
                                                         "analysers_vkt::CVKTDetailStatic", Opened::Profile},
                                           DialogCommand{"VKT", 0, "CBexorDisplayDlg", Opened::Meter,
                                                         CMeterArchivView::IdSettings},
                                           DialogCommand{"VKT", 0, "charts::CExportDlg", Opened::Meter,
                                                         CMeterArchivView::IdExport},
                                           DialogCommand{"VK", 0, "QFileDialog", Opened::Download,
                                                         CDownloaderView::IdBrowseNew},
                                           DialogCommand{"Qorin", instrument::cmd::kOpenByControllerInstrument,
                                                         "COpenArchiveDlg"},
                                           DialogCommand{"VK", 0, "CStatSettingsDlg", Opened::Statistics, 32015}),
                         [](const ::testing::TestParamInfo<DialogCommand>& info) { return NameOf(info.param); });

// Where a context menu comes from: a right click on a window or one of its
// panes.
enum class MenuOn {
    LiveWindow,    // the live window, beside its panes
    Archive,       // the recorded file's window, beside its panes
    Profile,       // a profile's window
    PanelPane,     // the front panel in the live window
    ValuesPane,    // the values pane of a controller's live window
    SettingsSheet, // the instrument's settings, opened from the menu bar
};

// What takes the window away.
enum class Closer {
    SessionEnd,    // the main window closed, whatever is open
    LiveWindowGone // the measurement thread's request to close the live window
};

struct ContextMenuRoute {
    const char* name;
    const char* family;
    MenuOn on;
    Closer closer = Closer::SessionEnd;
    // The settings sheet the menu is on (MenuOn::SettingsSheet).
    const char* sheetClass = nullptr;
    // The item chosen in the menu, by its command or by its text; neither:
    // the window goes while the menu is up.
    int command = 0;
    const char* item = nullptr;
    // The dialog the item opens; the window goes while it is up.
    const char* dialogClass = nullptr;
};


// What a route changes in the walked program: nothing, unless said below.
template <class Route>
CWalkedProgram::Changes ChangesOf(const Route&)
{
    return {};
}

// The program of the route's family, its first instrument's live window
// the active window.
template <class Route>
class LiveWindowTest : public ::testing::TestWithParam<Route> {
protected:
    void SetUp() override
    {
        m_program = std::make_unique<CWalkedProgram>(Family(this->GetParam().family), ChangesOf(this->GetParam()));
        QString why;
        ASSERT_TRUE(m_program->Started(why)) << why.toStdString();
        m_entry = m_program->Instrument(CWalkedProgram::kFirst);
        ASSERT_NE(m_entry, nullptr);
        m_live = OpenWindow(*m_program, Opened::LiveWindow);
        ASSERT_NE(m_live, nullptr);
    }
    void TearDown() override { m_program.reset(); }

    std::unique_ptr<CWalkedProgram> m_program;
    CPristroj* m_entry = nullptr;
    ui::CView* m_live = nullptr;
};


constexpr int kPanelPaneCommand = 32138;

class WindowClosedUnderAContextMenu : public LiveWindowTest<ContextMenuRoute> {};

// A command chosen in a window's own menu runs once the menu is gone: the
// window closed under its dialog takes along no menu, and no pane, whose
// handler is still on the stack; a window closed while its menu is up takes
// the menu along and the menu returns.
TEST_P(WindowClosedUnderAContextMenu, NothingOnTheStackGoesWithIt)
{
    const ContextMenuRoute& route = GetParam();
    CWalkedProgram& program = *m_program;
    CPristroj* entry = m_entry;
    ui::CView* live = m_live;
    CMainFrame* frame = &program.Frame();
    const QPointer<ui::CView> liveShown(live);

    // The widget clicked, and where; the settings sheet is clicked once up.
    QWidget* target = nullptr;
    QPoint spot;
    switch (route.on) {
    case MenuOn::LiveWindow: target = live; break;
    case MenuOn::Archive:
    case MenuOn::Profile: {
        target = OpenWindow(program, route.on == MenuOn::Profile ? Opened::Profile : Opened::Archive);
        ASSERT_TRUE(target && target != live);
        // The profile's panes fill its window: its values panel, which has
        // no menu of its own, gives the window's.
        if (route.on == MenuOn::Profile)
            target = target->findChild<CProfileValuesDlg*>();
        ASSERT_NE(target, nullptr);
        break;
    }
    case MenuOn::PanelPane: {
        auto* panel = live->findChild<analysers_vk::CVKRPlochaDlg*>();
        ASSERT_NE(panel, nullptr);
        if (!panel->isVisible()) {
            // "Panel přístroje" from the window's menu.
            QAction* show = WindowCommand(*frame, kPanelPaneCommand);
            ASSERT_TRUE(show && show->isEnabled());
            show->trigger();
            CRouteWalker::Settle();
        }
        ASSERT_TRUE(panel->isVisible()) << "no front panel in the live window";
        target = panel;
        spot = panel->rect().center();
        break;
    }
    case MenuOn::ValuesPane: {
        auto* view = dynamic_cast<controllers::CControllerPaneView*>(live);
        ASSERT_TRUE(view && view->ValuesPane() && view->ValuesPane()->isVisible());
        target = view->ValuesPane();
        break;
    }
    case MenuOn::SettingsSheet: break;
    }
    if (target && spot.isNull())
        spot = BareSpot(*target);
    ASSERT_TRUE(!target || !spot.isNull()) << "no spot of its own to click";
    QAction* settings = route.on == MenuOn::SettingsSheet ? WindowCommand(*frame, instrument::cmd::kSettings) : nullptr;
    ASSERT_TRUE(route.on != MenuOn::SettingsSheet || settings);

    QPointer<QMenu> menu;
    bool menuCame = false;
    bool ownMenu = false;
    QPointer<QWidget> clicked = target;
    bool chosen = false;
    bool sheetClicked = false;
    QPointer<QWidget> dialog;
    bool dialogCame = false;
    bool closed = false;
    bool asked = false;
    QTimer hand;
    const auto takeWindowAway = [&] {
        if (route.closer == Closer::SessionEnd) {
            hand.stop();
            closed = EndSession(*frame);
            return;
        }
        // As the thread posts it; the program goes on.
        asked = program.app->LinkEnvironment()->MereniHost().PostToApplication(
            platform::WM_APP_UPDATE_DEVICE_VIEW, reinterpret_cast<std::uintptr_t>(entry), 0);
    };
    QObject::connect(&hand, &QTimer::timeout, frame, [&] {
        if (asked && !liveShown) {
            hand.stop();
            closed = true;
            QCoreApplication::exit(0);
            return;
        }
        if (asked)
            return;
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget()); shown && !menuCame) {
            menuCame = true;
            menu = shown;
            // The window's own menu, not that of a graph or field under it.
            QWidget* owner = shown->parentWidget();
            ownMenu = owner && clicked && (owner == clicked || owner->isAncestorOf(clicked))
                      && !qobject_cast<CGraphWnd*>(owner);
            if (!route.command && !route.item) {
                takeWindowAway();
                return;
            }
            QAction* item = route.item ? nullptr : walk::ItemWithCommand(*shown, route.command);
            for (QAction* action : shown->actions())
                if (route.item && action->text() == QString::fromUtf8(route.item))
                    item = action;
            if (!item || !item->isEnabled()) {
                shown->close();
                return;
            }
            chosen = true;
            walk::ClickLater(*shown, *item);
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (route.sheetClass && modal->inherits(route.sheetClass) && !sheetClicked) {
            sheetClicked = true;
            clicked = modal;
            const QPoint bare = BareSpot(*modal);
            QTimer::singleShot(0, modal, [modal, bare] { walk::RightClickOn(*modal, bare); });
        } else if (route.dialogClass && modal->inherits(route.dialogClass)) {
            dialog = modal;
            dialogCame = true;
            takeWindowAway();
        }
    });
    hand.start(20);
    EXPECT_EQ(program.RunUntilQuit([&] {
        if (target)
            walk::RightClickOn(*target, spot);
        else
            settings->trigger();
        // The menu has been up and gone by now.
        if (!menuCame)
            QCoreApplication::exit(1);
    }),
              0);

    ASSERT_TRUE(menuCame) << "the menu did not come";
    EXPECT_TRUE(ownMenu) << "the menu was not the window's own";
    ASSERT_TRUE((!route.command && !route.item) || chosen) << "the item was not in the menu";
    ASSERT_TRUE(!route.dialogClass || dialogCame) << "the dialog did not come";
    EXPECT_TRUE(closed) << "the window did not close";
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(dialog.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowClosedUnderAContextMenu,
    ::testing::Values(
        ContextMenuRoute{.name = "VK_live_menu_up", .family = "VK", .on = MenuOn::LiveWindow},
        ContextMenuRoute{.name = "VK_live_settings",
                         .family = "VK",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kSettings,
                         .dialogClass = "analysers_vk::CVKDetail"},
        ContextMenuRoute{.name = "VK_live_receive_question",
                         .family = "VK",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kReceiveData,
                         .dialogClass = "QMessageBox"},
        ContextMenuRoute{.name = "VKR_live_info",
                         .family = "VKR",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kInfo,
                         .dialogClass = "CPristrojInfoDlg"},
        ContextMenuRoute{.name = "VKT_live_time",
                         .family = "VKT",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kTime,
                         .dialogClass = "analysers_vk::CTimeSyncDlg"},
        ContextMenuRoute{.name = "Qorin_live_settings",
                         .family = "Qorin",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kSettings,
                         .dialogClass = "controllers::CPristrojDetail"},
        ContextMenuRoute{.name = "Qorin_live_quantities",
                         .family = "Qorin",
                         .on = MenuOn::LiveWindow,
                         .command = CGraphWnd::kCmdShownQuantities,
                         .dialogClass = "controllers::CDisplayedQuantitiesDlg"},
        ContextMenuRoute{.name = "Qorin_live_switch_statistics",
                         .family = "Qorin",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kSwitchStatistics,
                         .dialogClass = "controllers::CSwitchStatsDlg"},
        ContextMenuRoute{.name = "Duskar_live_special_functions",
                         .family = "Duskar",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kSpecialFunctions,
                         .dialogClass = "controllers::CSpecialniFunkceDlg"},
        ContextMenuRoute{.name = "VK_live_profiles",
                         .family = "VK",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kProfiles,
                         .dialogClass = "CProfileSettingsDlg"},
        ContextMenuRoute{.name = "VKT_live_received_quantities",
                         .family = "VKT",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kReceivedQuantities,
                         .dialogClass = "analysers_vkt::CVKTPrijimanaDataDlg"},
        ContextMenuRoute{.name = "Duskar_live_settings",
                         .family = "Duskar",
                         .on = MenuOn::LiveWindow,
                         .command = instrument::cmd::kSettings,
                         .dialogClass = "controllers::CDuskarDetail"},
        ContextMenuRoute{.name = "VK_live_info_window_gone",
                         .family = "VK",
                         .on = MenuOn::LiveWindow,
                         .closer = Closer::LiveWindowGone,
                         .command = instrument::cmd::kInfo,
                         .dialogClass = "CPristrojInfoDlg"},
        ContextMenuRoute{.name = "Duskar_live_menu_up_window_gone",
                         .family = "Duskar",
                         .on = MenuOn::LiveWindow,
                         .closer = Closer::LiveWindowGone},
        ContextMenuRoute{.name = "VK_archive_quantities",
                         .family = "VK",
                         .on = MenuOn::Archive,
                         .command = CGraphWnd::kCmdShownQuantities,
                         .dialogClass = "analysers_vk::CVKZobrazeneVelicinyDlg"},
        ContextMenuRoute{.name = "Qorin_archive_menu_up", .family = "Qorin", .on = MenuOn::Archive},
        ContextMenuRoute{.name = "Duskar_archive_quantities",
                         .family = "Duskar",
                         .on = MenuOn::Archive,
                         .command = CGraphWnd::kCmdShownQuantities,
                         .dialogClass = "controllers::CDuskarDisplayDlg"},
        ContextMenuRoute{.name = "VK_profile_menu_up", .family = "VK", .on = MenuOn::Profile},
        ContextMenuRoute{.name = "VKR_panel_settings",
                         .family = "VKR",
                         .on = MenuOn::PanelPane,
                         .command = instrument::cmd::kSettings,
                         .dialogClass = "analysers_vk::CVKRDetail"},
        ContextMenuRoute{.name = "Qorin_values_settings",
                         .family = "Qorin",
                         .on = MenuOn::ValuesPane,
                         .command = instrument::cmd::kSettings,
                         .dialogClass = "controllers::CPristrojDetail"},
        ContextMenuRoute{.name = "VKR_settings_menu_up",
                         .family = "VKR",
                         .on = MenuOn::SettingsSheet,
                         .sheetClass = "analysers_vk::CVKRDetail"},
        ContextMenuRoute{.name = "VKR_settings_print",
                         .family = "VKR",
                         .on = MenuOn::SettingsSheet,
                         .sheetClass = "analysers_vk::CVKRDetail",
                         .item = "Tiskni",
                         .dialogClass = "QPrintDialog"},
        ContextMenuRoute{.name = "Qorin_settings_menu_up",
                         .family = "Qorin",
                         .on = MenuOn::SettingsSheet,
                         .sheetClass = "controllers::CPristrojDetail"},
        ContextMenuRoute{.name = "Qorin_settings_load",
                         .family = "Qorin",
                         .on = MenuOn::SettingsSheet,
                         .sheetClass = "controllers::CPristrojDetail",
                         .item = "Načíst z",
                         .dialogClass = "QFileDialog"}),
    RouteName());

// What a window's exchange with an instrument meets: the command from the
// live window's menu in the menu bar (and, with `button`, that button of the
// dialog it opens) starts an exchange, which is held on the line while the
// window is taken away; then it goes on.
struct ExchangeRoute {
    const char* name;
    const char* family;
    int command;
    Closer closer;
    // The dialog whose button starts the exchange held, once it is up.
    const char* dialogClass = nullptr;
    const char* button = nullptr;
};

class WindowClosedDuringAnExchange : public LiveWindowTest<ExchangeRoute> {};

// The windows waiting for the exchange, and what its worker writes into,
// stay until it is over; the window goes after it, and so does whatever
// dialog its command shows then.
TEST_P(WindowClosedDuringAnExchange, NothingWaitingForItGoesUnderIt)
{
    const ExchangeRoute& route = GetParam();
    CWalkedProgram& program = *m_program;
    CMainFrame* frame = &program.Frame();
    const QPointer<ui::CView> liveShown(m_live);
    QAction* command = WindowCommand(*frame, route.command);
    ASSERT_TRUE(command && command->isEnabled());
    if (!route.button)
        program.HoldExchanges();

    enum class Step { Started, Held, Gone, Released };
    Step step = Step::Started;
    bool buttonClicked = false;
    bool closedUnderWait = false;
    // Every dialog seen: each goes with the window.
    std::vector<QPointer<QWidget>> dialogs;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, frame, [&] {
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && std::find(dialogs.begin(), dialogs.end(), modal) == dialogs.end())
            dialogs.emplace_back(modal);
        switch (step) {
        case Step::Started: {
            if (route.button && !buttonClicked) {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || !modal->inherits(route.dialogClass))
                    return;
                QPushButton* button = ButtonReading(*modal, route.button);
                if (!button) {
                    QCoreApplication::exit(2);
                    return;
                }
                buttonClicked = true;
                program.HoldExchanges();
                QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
                return;
            }
            if (!program.ExchangeHeld())
                return;
            step = Step::Held;
            closedUnderWait = qobject_cast<ui::CWaitDlg*>(QApplication::activeModalWidget()) != nullptr;
            if (route.closer == Closer::SessionEnd) {
                QCloseEvent close;
                QApplication::sendEvent(frame, &close);
                program.ReleaseExchanges();
                step = Step::Released;
                return;
            }
            // As the thread posts it; the program goes on.
            program.app->LinkEnvironment()->MereniHost().PostToApplication(
                platform::WM_APP_UPDATE_DEVICE_VIEW, reinterpret_cast<std::uintptr_t>(m_entry), 0);
            return;
        }
        case Step::Held:
            // The request was served: the live window is closed (and, but
            // for the guard, freed by now).
            if (!program.app->LiveView(*m_entry))
                step = Step::Gone;
            return;
        case Step::Gone:
            program.ReleaseExchanges();
            step = Step::Released;
            return;
        case Step::Released:
            if (route.closer == Closer::LiveWindowGone && !liveShown) {
                hand.stop();
                QCoreApplication::exit(0);
            }
            return;
        }
    });
    hand.start(20);
    EXPECT_EQ(program.RunUntilQuit([command] { command->trigger(); }), 0);

    ASSERT_TRUE(!route.button || buttonClicked) << "the dialog or its button did not come";
    ASSERT_EQ(step, Step::Released) << "the exchange was not held";
    EXPECT_TRUE(closedUnderWait) << "the window went while no exchange waited";
    EXPECT_TRUE(liveShown.isNull());
    for (const QPointer<QWidget>& dialog : dialogs)
        EXPECT_TRUE(dialog.isNull()) << dialog->metaObject()->className();
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, WindowClosedDuringAnExchange,
    ::testing::Values(
        // The sheet's code goes on after its read: it sets the model.
        ExchangeRoute{"Qorin_settings_read", "Qorin", instrument::cmd::kSettings, Closer::SessionEnd},
        ExchangeRoute{"Qorin_settings_read_window_gone", "Qorin", instrument::cmd::kSettings,
                      Closer::LiveWindowGone},
        // The worker writes the read settings into the sheet.
        ExchangeRoute{"VK_settings_read", "VK", instrument::cmd::kSettings, Closer::SessionEnd},
        // The worker writes the read counts into the dialog.
        ExchangeRoute{"Duskar_switch_statistics_read", "Duskar", instrument::cmd::kSwitchStatistics,
                      Closer::SessionEnd},
        // The dialog is made over the window after the read.
        ExchangeRoute{"VKR_info_read_window_gone", "VKR", instrument::cmd::kInfo, Closer::LiveWindowGone},
        // A dialog's own button: its slot goes on with two more exchanges.
        ExchangeRoute{"VKT_time_synchronise", "VKT", instrument::cmd::kTime, Closer::SessionEnd,
                      "analysers_vk::CTimeSyncDlg", "Synchronizace"},
        ExchangeRoute{"VK_time_synchronise_window_gone", "VK", instrument::cmd::kTime, Closer::LiveWindowGone,
                      "analysers_vk::CTimeSyncDlg", "Synchronizace"}),
    RouteName());

// A dialog's own command that goes on after a box or a file dialog: the
// session ends while that is up, the dialog goes with its window, and the
// command does no more. A window's exchanges may be lost on the line (the
// instrument does not answer), from the start or from the button's click.
enum class Lost { None, FromStart, FromButton };

struct BoxRoute {
    const char* name;
    const char* family;
    int command; // from the live window's menus in the menu bar; 0: none
    const char* dialogClass;
    const char* button; // its text in the dialog; null: none is clicked
    Lost lost;
    // The modal the session ends under, and a part of its text; the boxes
    // before it are answered yes.
    const char* closeAt;
    const char* closeAtText = nullptr;
    // Where `command` is, besides the live window.
    Opened window = Opened::LiveWindow;
    // What the user types or ticks in the dialog, or with no `command` in
    // the active window, before the click; the widget clicked then, in
    // place of `button`.
    QWidget* (*prepare)(QWidget& on) = nullptr;
    // The instruments' identification's model group, when not their own.
    std::uint8_t modelGroup = 0;
};

CWalkedProgram::Changes ChangesOf(const BoxRoute& route)
{
    CWalkedProgram::Changes changes;
    if (const std::uint8_t group = route.modelGroup)
        changes.instrument = [group](sim::Instrument& instrument) { instrument.identification[2] = group; };
    return changes;
}

void ClickBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// Every quantity of the dialog unticked; its "OK".
QWidget* NoQuantityShown(QWidget& dialog)
{
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->isVisible() && box->isEnabled() && box->isChecked())
            ClickBox(box);
    return ButtonReading(dialog, "OK");
}

// A controller's quantities are refused as their last one is unticked:
// every other one unticked; the last one shown.
QWidget* LastQuantityShown(QWidget& dialog)
{
    QCheckBox* last = nullptr;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() != QStringLiteral("Zobrazovat") || !box->isVisible() || !box->isChecked())
            continue;
        if (last)
            ClickBox(last);
        last = box;
    }
    return last;
}

// The page `caption` of a settings sheet brought to the front by its tab.
void ShowPage(QWidget& sheet, const QString& caption)
{
    for (QTabBar* tabs : sheet.findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
}

// `text` typed over the edit named `id` in `on`.
void TypeOver(QWidget& on, int id, const QString& text)
{
    auto* edit = on.findChild<QLineEdit*>(QString::number(id));
    if (!edit)
        return;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// A new file in a folder that does not exist; the window's "OK".
QWidget* FileInNoFolder(QWidget& window)
{
    TypeOver(window, CDownloaderView::IdNewFile, QStringLiteral("/nenalezeno/zadna/slozka/data.vk"));
    return window.findChild<QPushButton*>(QString::number(CDownloaderView::IdOk));
}

// A THD limit out of range on the controller's alarm page (an edit checked
// only when the settings are taken); "Vyšli".
QWidget* ThdLimitOutOfRange(QWidget& sheet)
{
    ShowPage(sheet, QStringLiteral("Nastavení alarmů"));
    TypeOver(sheet, 1040, QStringLiteral("150"));
    return ButtonReading(sheet, "Vyšli");
}

// The same THD limit; the tab of another page, whose click has the alarm
// page checked as it is left.
QWidget* ThdLimitOutOfRangeLeavingPage(QWidget& sheet)
{
    ThdLimitOutOfRange(sheet);
    for (QTabBar* tabs : sheet.findChildren<QTabBar*>())
        if (tabs->currentIndex() >= 0 && tabs->tabText(tabs->currentIndex()) == QStringLiteral("Nastavení alarmů")) {
            const int at = tabs->tabAt(tabs->rect().center());
            return at >= 0 && at != tabs->currentIndex() ? tabs : nullptr;
        }
    return nullptr;
}

// A power factor out of range on the controller's data page, in an edit
// checked as the focus leaves it; "Vyšli", whose press takes the focus
// from the edit.
QWidget* PowerFactorOutOfRange(QWidget& sheet)
{
    ShowPage(sheet, QStringLiteral("Základní údaje"));
    TypeOver(sheet, 1032, QStringLiteral("1.5"));
    return ButtonReading(sheet, "Vyšli");
}

// A VKT on Ethernet: its installation page has the IP address.
constexpr std::uint8_t kEthernetVKT = 0x23;

// An IP address that is none on a VKT's installation page; the page's
// "Vyšli".
QWidget* IpAddressMistyped(QWidget& sheet)
{
    ShowPage(sheet, QStringLiteral("Instalace"));
    auto* edit = sheet.findChild<QLineEdit*>(QStringLiteral("1124"));
    if (!edit || !edit->isVisible())
        return nullptr;
    TypeOver(sheet, 1124, QStringLiteral("192.168.1"));
    return sheet.findChild<QPushButton*>(QStringLiteral("1142"));
}

class WindowClosedUnderABox : public LiveWindowTest<BoxRoute> {};

TEST_P(WindowClosedUnderABox, TheCommandDoesNoMore)
{
    const BoxRoute& route = GetParam();
    CWalkedProgram& program = *m_program;
    CMainFrame* frame = &program.Frame();
    if (route.window != Opened::LiveWindow) {
        const ui::CView* opened = OpenWindow(program, route.window);
        ASSERT_TRUE(opened && opened != m_live);
    }
    QAction* command = route.command ? WindowCommand(*frame, route.command) : nullptr;
    ASSERT_TRUE(!route.command || (command && command->isEnabled()));
    QWidget* start = nullptr; // no command: clicked in the active window
    if (!route.command) {
        ui::CView* view = ActiveView(*frame);
        ASSERT_NE(view, nullptr);
        start = route.prepare(*view);
        ASSERT_NE(start, nullptr);
    }
    if (route.lost == Lost::FromStart)
        program.LoseExchanges();

    bool buttonClicked = !route.command || (!route.button && !route.prepare);
    bool closed = false;
    std::vector<QPointer<QWidget>> dialogs;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, frame, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || std::find(dialogs.begin(), dialogs.end(), modal) != dialogs.end())
            return;
        if (!buttonClicked && modal->inherits(route.dialogClass)) {
            dialogs.emplace_back(modal);
            QWidget* button = route.prepare ? route.prepare(*modal) : ButtonReading(*modal, route.button);
            if (!button) {
                QCoreApplication::exit(2);
                return;
            }
            buttonClicked = true;
            if (route.lost == Lost::FromButton)
                program.LoseExchanges();
            // A tab changes on the press: its box may be up, and the window
            // gone, before the release.
            QTimer::singleShot(0, button, [button] {
                const QPointer<QWidget> pressed(button);
                QTest::mousePress(button, Qt::LeftButton);
                if (pressed)
                    QTest::mouseRelease(button, Qt::LeftButton);
            });
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!modal->inherits(route.closeAt)
            || (route.closeAtText && (!box || !box->text().contains(QString::fromUtf8(route.closeAtText))))) {
            if (QAbstractButton* yes = box ? box->button(QMessageBox::Yes) : nullptr) {
                dialogs.emplace_back(modal);
                QTimer::singleShot(0, yes, [yes] { QTest::mouseClick(yes, Qt::LeftButton); });
            }
            return;
        }
        dialogs.emplace_back(modal);
        hand.stop();
        closed = EndSession(*frame);
    });
    hand.start(20);
    EXPECT_EQ(program.RunUntilQuit([command, start] {
                  if (command)
                      command->trigger();
                  else
                      QTest::mouseClick(start, Qt::LeftButton);
              }),
              0);

    ASSERT_TRUE(buttonClicked) << "the dialog or its button did not come";
    EXPECT_TRUE(closed) << "the window did not close";
    for (const QPointer<QWidget>& dialog : dialogs)
        EXPECT_TRUE(dialog.isNull()) << dialog->metaObject()->className();
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, WindowClosedUnderABox,
    ::testing::Values(
        BoxRoute{"VK_profiles_set_day_question", "VK", instrument::cmd::kProfiles, "CProfileSettingsDlg",
                 "Nastav den", Lost::None, "QMessageBox"},
        BoxRoute{"VKT_time_synchronise_failed", "VKT", instrument::cmd::kTime, "analysers_vk::CTimeSyncDlg",
                 "Synchronizace", Lost::FromButton, "QMessageBox"},
        BoxRoute{"VK_settings_receive_all_failed", "VK", instrument::cmd::kSettings, "analysers_vk::CVKDetail",
                 "Přijmi vše", Lost::FromButton, "QMessageBox", "neodpovídá"},
        BoxRoute{"VK_settings_read_failed_file", "VK", instrument::cmd::kSettings, nullptr, nullptr,
                 Lost::FromStart, "QFileDialog"},
        BoxRoute{"VKR_settings_read_failed_file", "VKR", instrument::cmd::kSettings, nullptr, nullptr,
                 Lost::FromStart, "QFileDialog"},
        BoxRoute{"VKR_settings_receive_failed", "VKR", instrument::cmd::kSettings, "analysers_vk::CVKRDetail",
                 "Přijmi", Lost::FromButton, "QMessageBox", "neodpovídá"},
        // A page's own "Přijmi".
        BoxRoute{"VK_settings_page_receive_failed", "VK", instrument::cmd::kSettings, "analysers_vk::CVKDetail",
                 "Přijmi", Lost::FromButton, "QMessageBox", "neodpovídá"},
        BoxRoute{"VKT_settings_page_receive_failed", "VKT", instrument::cmd::kSettings, "analysers_vkt::CVKTDetail",
                 "Přijmi", Lost::FromButton, "QMessageBox", "neodpovídá"},
        // The colour dialog of a swatch in the archive's displayed quantities.
        BoxRoute{"VK_quantities_colour", "VK", CGraphWnd::kCmdShownQuantities, "analysers_vk::CVKZobrazeneVelicinyDlg",
                 "U1", Lost::None, "QColorDialog", nullptr, Opened::Archive},
        // The folder dialog of the file choice by instrument.
        BoxRoute{"VK_open_by_instrument_folder", "VK", instrument::cmd::kOpenByVKInstrument, "COpenArchiveDlg", "...",
                 Lost::None, "QFileDialog"},
        // Checks of what the user typed or ticked, refused with a box.
        BoxRoute{"VK_quantities_none_shown", "VK", CGraphWnd::kCmdShownQuantities,
                 "analysers_vk::CVKZobrazeneVelicinyDlg", nullptr, Lost::None, "QMessageBox", "minimálně",
                 Opened::Archive, NoQuantityShown},
        BoxRoute{"Qorin_quantities_none_shown", "Qorin", CGraphWnd::kCmdShownQuantities,
                 "controllers::CDisplayedQuantitiesDlg", nullptr, Lost::None, "QMessageBox", "minimálně",
                 Opened::Archive, LastQuantityShown},
        BoxRoute{"VKT_settings_ip_address_refused", "VKT", instrument::cmd::kSettings, "analysers_vkt::CVKTDetail",
                 nullptr, Lost::None, "QMessageBox", "IP adresu", Opened::LiveWindow, IpAddressMistyped,
                 kEthernetVKT},
        BoxRoute{"Qorin_settings_thd_limit_refused", "Qorin", instrument::cmd::kSettings,
                 "controllers::CPristrojDetail", nullptr, Lost::None, "QMessageBox", "Zadejte", Opened::LiveWindow,
                 ThdLimitOutOfRange},
        BoxRoute{"Qorin_settings_thd_limit_refused_leaving_page", "Qorin", instrument::cmd::kSettings,
                 "controllers::CPristrojDetail", nullptr, Lost::None, "QMessageBox", "Zadejte", Opened::LiveWindow,
                 ThdLimitOutOfRangeLeavingPage},
        BoxRoute{"Qorin_settings_power_factor_refused_as_focus_leaves", "Qorin", instrument::cmd::kSettings,
                 "controllers::CPristrojDetail", nullptr, Lost::None, "QMessageBox", "účiník", Opened::LiveWindow,
                 PowerFactorOutOfRange},
        BoxRoute{"VK_download_no_folder", "VK", 0, nullptr, nullptr, Lost::None, "QMessageBox", "neexistuje",
                 Opened::Download, FileInNoFolder}),
    RouteName());

// The value list's export, from the list of an archive window's bar: the
// session ends while its dialog, or the file dialog of its "...", is up.
struct ExportRoute {
    const char* name;
    const char* family;
    bool fileDialog;
};

class WindowClosedUnderTheExport : public LiveWindowTest<ExportRoute> {};

TEST_P(WindowClosedUnderTheExport, TakesItsDialogsAlong)
{
    const ExportRoute& route = GetParam();
    CWalkedProgram& program = *m_program;
    CMainFrame* frame = &program.Frame();
    const QPointer<ui::CView> archive(OpenWindow(program, Opened::Archive));
    ASSERT_TRUE(archive && archive != m_live);
    auto* bar = archive->findChild<CGraphRangeBar*>();
    ASSERT_NE(bar, nullptr);
    auto* tabs = qobject_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab));
    ASSERT_TRUE(tabs && tabs->count() > 1);
    // "Hodnoty"
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    CRouteWalker::Settle();
    QWidget* exportButton = bar->Control(CGraphRangeBar::kExport);
    ASSERT_TRUE(exportButton && exportButton->isVisible() && exportButton->isEnabled());

    std::vector<QPointer<QWidget>> dialogs;
    bool closed = false;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, frame, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || std::find(dialogs.begin(), dialogs.end(), modal) != dialogs.end())
            return;
        dialogs.emplace_back(modal);
        if (route.fileDialog && modal->inherits("charts::CExportDlg")) {
            auto* browse = modal->findChild<QPushButton*>(QStringLiteral("1133"));
            if (browse)
                QTimer::singleShot(0, browse, [browse] { QTest::mouseClick(browse, Qt::LeftButton); });
            return;
        }
        if (!modal->inherits(route.fileDialog ? "QFileDialog" : "charts::CExportDlg"))
            return;
        hand.stop();
        closed = EndSession(*frame);
    });
    hand.start(20);
    EXPECT_EQ(program.RunUntilQuit([exportButton] { QTest::mouseClick(exportButton, Qt::LeftButton); }), 0);

    ASSERT_EQ(dialogs.size(), route.fileDialog ? 2u : 1u) << "the dialogs did not come";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(archive.isNull());
    for (const QPointer<QWidget>& dialog : dialogs)
        EXPECT_TRUE(dialog.isNull());
}

INSTANTIATE_TEST_SUITE_P(Exports, WindowClosedUnderTheExport,
                         ::testing::Values(ExportRoute{"VK", "VK", false}, ExportRoute{"VK_file", "VK", true},
                                           ExportRoute{"Duskar", "Duskar", false},
                                           ExportRoute{"Qorin_file", "Qorin", true}),
                         RouteName());

} // namespace
