// Every route through the program's windows, walked for each family against
// simulated instruments: every item of every menu and tool bar of the live
// window, of the floating panel, of an archive window of a recorded file and
// of the windows those open, with every button of every dialog they bring
// up pressed; windows closed child first and parent first; the second
// instrument switched off and removed while its windows are open; and at
// the end "Soubor > Konec" with everything open. The output names every
// route; a fault names the route it was met on.
#include "RouteWalker.h"
#include "WalkedProgram.h"

#include "archive_docs/ArchivDocBase.h"
#include "charts/GraphWnd.h"
#include "charts/ReportPrinter.h"
#include "controllers/settings/SettingsReport.h"
#include "link/Pristroj.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "platform/ui/PanelFrame.h"
#include "shell/DeviceListCtrl.h"
#include "shell/MainFrame.h"
#include "shell/PristrojeDlg.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <set>

namespace {

using walk::CRouteWalker;
using walk::CWalkedProgram;
using walk::FamilyRoutes;

QString Plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.section(QLatin1Char('\t'), 0, 0).trimmed();
}

bool IsCommand(const QAction* action, int id)
{
    return action->data().typeId() == QMetaType::Int && action->data().toInt() == id;
}

// Commands that end the window they come from: walked after the others.
const std::set<int> kEndsTheWindow = {32137};
// The main window's own commands, walked once with the live window in front
// ("Konec" ends the walk, "Otevřít archiv" opens the window walked next).
const std::set<int> kFrameOwn = {CMainFrame::kAppExit, CMainFrame::kOpenArchive};

class RouteWalk : public ::testing::TestWithParam<FamilyRoutes> {
protected:
    void SetUp() override
    {
        // The machine's own file and colour dialogs (a desktop portal) are
        // not what the walk is about, and may answer only after a timeout.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        program = std::make_unique<CWalkedProgram>(GetParam(), ProgramChanges());
        QString why;
        ASSERT_TRUE(program->Started(why)) << why.toStdString() << "; boxes: "
                                           << walker.Boxes().join(QStringLiteral(" | ")).toStdString();
        frame = &program->Frame();
        // The second instrument goes on a route of its own.
        walker.HoldBack({QStringLiteral("Odstranit přístroj")});
        // Printing goes to a file, the settings files are not chosen.
        previousPrinter = charts::SetPrinterChooser([this](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setResolution(72);
            printer.setOutputFileName(program->Folder() + QStringLiteral("/tisk.pdf"));
            return true;
        });
        previousChooser = controllers::SetSettingsFileChooser(
            [](QWidget*, bool, const QString&, const QString&, const QString&, const controllers::FileKind&) {
                return QString();
            });
    }
    void TearDown() override
    {
        charts::SetPrinterChooser(previousPrinter);
        controllers::SetSettingsFileChooser(std::move(previousChooser));
        program.reset();
        std::printf("routes walked: %d\n", int(walker.Walked().size()));
    }

    virtual CWalkedProgram::Changes ProgramChanges() const { return {}; }

    static std::vector<QWidget*> Panels()
    {
        std::vector<QWidget*> panels;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<ui::CPanelFrame*>(window) && window->isVisible())
                panels.push_back(window);
        return panels;
    }

    QMdiSubWindow* LiveWindow(const char* name) const
    {
        CPristroj* entry = program->Instrument(name);
        ui::CView* view = entry ? program->app->LiveView(*entry) : nullptr;
        QMdiSubWindow* window = view ? view->GetParentFrame() : nullptr;
        return window && window->isVisible() ? window : nullptr;
    }

    // The main window in front with `window` its active one; false when
    // the window is gone.
    bool Front(QMdiSubWindow* window)
    {
        // The offscreen platform has no window manager: a dialog that
        // closed leaves no window active until the main window is again.
        QApplication::setActiveWindow(frame);
        CRouteWalker::Settle();
        if (!window)
            return true;
        if (!frame->MdiArea()->subWindowList().contains(window) || !window->isVisible())
            return false;
        frame->MdiArea()->setActiveSubWindow(window);
        CRouteWalker::Settle();
        return frame->MdiArea()->currentSubWindow() == window;
    }

    std::function<QMenu*()> FromMenuBar(const QString& title)
    {
        return [this, title] { return CRouteWalker::OpenFromMenuBar(*frame->menuBar(), title); };
    }

    // The items of the menu bar's menu `title`, as it shows them now.
    std::vector<CRouteWalker::ItemPath> ItemsOf(const QString& title, const std::function<bool(QAction&)>& take)
    {
        std::vector<CRouteWalker::ItemPath> items;
        QMenu* menu = FromMenuBar(title)();
        if (!menu)
            return items;
        for (const CRouteWalker::ItemPath& path : CRouteWalker::Items(*menu)) {
            QAction* found = nullptr;
            QMenu* at = menu;
            for (const QString& text : path) {
                found = nullptr;
                for (QAction* action : at->actions())
                    if (action->text() == text)
                        found = action;
                if (!found)
                    break;
                at = found->menu() ? found->menu() : at;
            }
            if (found && take(*found))
                items.push_back(path);
        }
        menu->close();
        return items;
    }

    // What a command opened besides `kept`, each window gone through as its
    // kind wants it, then closed; so is what those open in turn.
    void WalkAndCloseNew(const std::set<QWidget*>& kept, const QString& route)
    {
        std::set<QWidget*> done;
        for (int round = 0; round < 8; ++round) {
            QMdiSubWindow* found = nullptr;
            for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
                if (!kept.count(window) && !done.count(window) && window->isVisible())
                    found = window;
            if (!found)
                break;
            done.insert(found);
            const QPointer<QMdiSubWindow> window = found;
            const QString named = route + QStringLiteral(" > ") + window->windowTitle();
            if (DocumentOf(*window) == QLatin1String("CDownloaderDoc"))
                Download(*window, named);
            else
                WalkOwnControls(*window, named);
            if (window)
                Close(window.data(), named);
        }
        for (QWidget* panel : Panels())
            if (!kept.count(panel))
                Close(panel, route + QStringLiteral(" > ") + panel->windowTitle());
        walker.CheckReach(*frame);
    }

    static QString DocumentOf(QMdiSubWindow& window)
    {
        auto* child = qobject_cast<ui::CChildFrame*>(&window);
        ui::CDocument* document = child ? child->GetActiveDocument() : nullptr;
        return document ? document->RuntimeClassName() : QString();
    }

    // Closed as the user closes it; a window that waits for its work ends it
    // by its "Storno" first.
    void Close(const QPointer<QWidget>& window, const QString& route)
    {
        walker.Enter(route + QStringLiteral(" > zavřít"));
        walker.Command([this, window] {
            if (window)
                window->close();
            if (window && window->isVisible())
                if (QPushButton* cancel = Button(*window, QStringLiteral("Storno")))
                    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
            testsupport::WaitUntil(
                [window] {
                    CRouteWalker::Settle();
                    return !window || !window->isVisible();
                },
                60000);
        });
        if (window && window->isVisible())
            walker.Fault(QStringLiteral("\"%1\" cannot be closed").arg(window->windowTitle()));
    }

    static QPushButton* Button(QWidget& window, const QString& text)
    {
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (Plain(button->text()) == text && button->isVisible() && button->isEnabled())
                return button;
        return nullptr;
    }

    // The download window: "OK" takes the instrument's records into the
    // archive once they are down; the window goes when they are in.
    void Download(QMdiSubWindow& window, const QString& route)
    {
        const QPointer<QMdiSubWindow> guard(&window);
        // A download of an interval takes its records in by itself.
        const QPointer<QPushButton> ok = Button(window, QStringLiteral("OK"));
        walker.Enter(route + (ok ? QStringLiteral(" > OK") : QString()));
        walker.Command([ok, guard] {
            if (ok)
                QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
            testsupport::WaitUntil(
                [guard] {
                    CRouteWalker::Settle();
                    return !guard || !guard->isVisible();
                },
                90000);
        });
        if (guard && guard->isVisible())
            walker.Fault(QStringLiteral("the download did not end"));
    }

    // A window without menus of its own (a meter's history): its tabs
    // chosen and its buttons pressed.
    void WalkOwnControls(QWidget& window, const QString& route)
    {
        const QPointer<QWidget> guard(&window);
        for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
            if (!tabs->isVisible() || qobject_cast<QMdiArea*>(tabs->parentWidget()))
                continue;
            for (int i = 0; i < tabs->count() && guard; ++i) {
                walker.Enter(route + QStringLiteral(" > záložka ") + tabs->tabText(i));
                walker.Command([tabs, i] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center()); });
            }
        }
        if (!guard)
            return;
        std::vector<QPointer<QPushButton>> buttons;
        for (QPushButton* button : window.findChildren<QPushButton*>())
            buttons.emplace_back(button);
        for (const QPointer<QPushButton>& button : buttons) {
            if (!guard || !button || !button->isVisible() || !button->isEnabled())
                continue;
            const QString text = button->text().isEmpty() ? button->toolTip() : button->text();
            walker.Enter(route + QStringLiteral(" > ") + Plain(text));
            walker.CommandUntilPressed([button] {
                if (button)
                    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            });
        }
    }

    // Every item of the window's menus in the menu bar and every button of
    // the tool bars while `window` is the active one; `name` begins each
    // route. With `frameOwn`, the main window's own commands instead.
    void WalkWindow(const QString& name, const QPointer<QMdiSubWindow>& window, bool frameOwn)
    {
        ASSERT_TRUE(Front(window)) << name.toStdString();
        std::set<QWidget*> kept;
        for (QMdiSubWindow* open : frame->MdiArea()->subWindowList())
            kept.insert(open);
        for (QWidget* panel : Panels())
            kept.insert(panel);
        std::set<QString> windowMenus;
        for (QMenu* menu : frame->WindowMenus())
            windowMenus.insert(menu->title());
        struct Item {
            QString menu;
            CRouteWalker::ItemPath path;
        };
        std::vector<Item> items;
        std::vector<Item> last;
        for (QAction* top : frame->menuBar()->actions()) {
            if (!top->menu() || !top->isVisible())
                continue;
            const QString title = top->text();
            const bool own = windowMenus.count(title) != 0;
            for (const CRouteWalker::ItemPath& path : ItemsOf(title, [&](QAction& action) {
                     const bool command = action.data().typeId() == QMetaType::Int;
                     if (command && kFrameOwn.count(action.data().toInt()))
                         return false;
                     // The recent files and the main window's commands are
                     // the main window's, the rest the window's.
                     const bool frames = !own && (!command || frame->Action(action.data().toInt()));
                     return frames == frameOwn;
                 })) {
                bool ends = false;
                QMenu* menu = FromMenuBar(title)();
                if (menu) {
                    for (QAction* action : menu->actions())
                        ends = ends || (action->text() == path.back() && action->data().typeId() == QMetaType::Int
                                        && kEndsTheWindow.count(action->data().toInt()));
                    menu->close();
                }
                (ends ? last : items).push_back({title, path});
            }
        }
        // The tool bars before the commands that end the window.
        auto walk = [&](const std::vector<Item>& list) {
            for (const Item& item : list) {
                QStringList route;
                for (const QString& text : item.path)
                    route << Plain(text);
                const QString named = name + QStringLiteral(" > ") + Plain(item.menu) + QStringLiteral(" > ")
                                      + route.join(QStringLiteral(" > "));
                if (!Front(window)) {
                    walker.Enter(named);
                    walker.Fault(QStringLiteral("the window went before this route (%1)").arg(Windows()));
                    return false;
                }
                for (int pass = 0; pass < 3; ++pass) {
                    if (pass)
                        walker.Again(named);
                    else
                        walker.Enter(named);
                    if (!walker.Choose(FromMenuBar(item.menu), item.path))
                        break;
                    const bool again = walker.LeftUnpressed();
                    WalkAndCloseNew(kept, named);
                    if (!again || !Front(window))
                        break;
                }
            }
            return true;
        };
        if (!walk(items))
            return;
        WalkBars(name, window, kept, frameOwn);
        walk(last);
    }

    // The windows in the main window's work area, the active one marked.
    QString Windows() const
    {
        QStringList titles;
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
            titles << (window == frame->MdiArea()->currentSubWindow() ? QStringLiteral("*") : QString())
                          + window->windowTitle() + (window->isVisible() ? QString() : QStringLiteral(" (skryté)"));
        return titles.join(QStringLiteral(", "));
    }

    void WalkBars(const QString& name, const QPointer<QMdiSubWindow>& window, const std::set<QWidget*>& kept,
                  bool frameOwn)
    {
        for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
            if (!Front(window))
                return;
            std::vector<QPointer<QAction>> actions;
            for (QAction* action : bar->actions())
                actions.emplace_back(action);
            for (const QPointer<QAction>& action : actions) {
                if (!action || !Front(window) || !bar->widgetForAction(action))
                    continue;
                const bool command = action->data().typeId() == QMetaType::Int;
                if (command && kFrameOwn.count(action->data().toInt()))
                    continue;
                if ((command && frame->Action(action->data().toInt()) == action) != frameOwn)
                    continue;
                if (!qobject_cast<QAbstractButton*>(bar->widgetForAction(action)))
                    continue;
                const QString named = name + QStringLiteral(" > lišta ") + bar->windowTitle() + QStringLiteral(" > ")
                                      + Plain(action->text());
                walker.Enter(named);
                if (walker.Press(*bar, *action))
                    WalkAndCloseNew(kept, named);
            }
        }
    }

    // The floating panel's menu, item `path`, from a right click on the
    // panel's values (the instrument side asks for the menu itself).
    bool ChooseOnPanel(ui::CPanelFrame& panel, const CRouteWalker::ItemPath& path)
    {
        const QPointer<ui::CPanelFrame> guard(&panel);
        return walker.ChooseInPopup(
            [guard] {
                if (guard)
                    guard->ShowMenu(guard->mapToGlobal(guard->rect().center()));
            },
            path);
    }

    // "Přístroje > Seznam přístrojů": `act` on the dialog, then "Konec".
    void FromInstrumentList(const std::function<void(CPristrojeDlg&)>& act)
    {
        bool came = false;
        walker.SetRouteHand([&](QWidget& modal) {
            auto* list = qobject_cast<CPristrojeDlg*>(&modal);
            if (!list)
                return false;
            came = true;
            // Out of the hand's turn: what the list does may run loops of its own.
            QTimer::singleShot(0, list, [list, &act] {
                act(*list);
                QTest::mouseClick(list->Button(CPristrojeDlg::IdEnd), Qt::LeftButton);
            });
            return true;
        });
        QString item;
        for (const CRouteWalker::ItemPath& path :
             ItemsOf(QStringLiteral("&Přístroje"), [](QAction& action) { return IsCommand(&action, CMainFrame::kInstrumentList); }))
            item = path.front();
        if (item.isEmpty() || !walker.Choose(FromMenuBar(QStringLiteral("&Přístroje")), {item}) || !came)
            walker.Fault(QStringLiteral("no instrument list"));
    }

    // "Soubor > Otevřít archiv...", the recorded file chosen: its window.
    QPointer<QMdiSubWindow> OpenArchive(const QString& name)
    {
        Front(nullptr);
        const QList<QMdiSubWindow*> before = frame->MdiArea()->subWindowList();
        QString item;
        for (const CRouteWalker::ItemPath& path : ItemsOf(QStringLiteral("&Soubor"), [](QAction& action) {
                 return IsCommand(&action, CMainFrame::kOpenArchive);
             }))
            item = path.front();
        walker.Enter(name + QStringLiteral(" > Soubor > Otevřít archiv"));
        if (item.isEmpty() || !walker.Choose(FromMenuBar(QStringLiteral("&Soubor")), {item}))
            return nullptr;
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
            if (!before.contains(window))
                return window;
        walker.Fault(QStringLiteral("no archive window"));
        return nullptr;
    }

    // The command `id` of the active window's menus, chosen as `route`;
    // false (with a fault when `needed`) when the menus do not offer it.
    bool ChooseWindowCommand(const QString& route, int id, bool needed = true)
    {
        QString title;
        QString text;
        for (QMenu* menu : frame->WindowMenus()) {
            emit menu->aboutToShow();
            for (QAction* action : menu->actions())
                if (IsCommand(action, id)) {
                    title = menu->title();
                    text = action->text();
                }
        }
        walker.Enter(route);
        if (text.isEmpty()) {
            if (needed)
                walker.Fault(QStringLiteral("no command %1").arg(id));
            return false;
        }
        return walker.Choose(FromMenuBar(title), {text});
    }

    // The same, and the window the command opened; null when none did.
    QPointer<QWidget> ChooseOpening(const QString& route, int id)
    {
        const QList<QMdiSubWindow*> before = frame->MdiArea()->subWindowList();
        if (!ChooseWindowCommand(route, id))
            return nullptr;
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
            if (!before.contains(window))
                return window;
        return nullptr;
    }

    // `parent` and the `child` window it opens, closed child first and then,
    // opened again, parent first.
    void CloseBothWays(const QString& parentName, const std::function<QPointer<QWidget>()>& parent,
                       const QString& childName, const std::function<QPointer<QWidget>()>& child)
    {
        for (bool childFirst : {true, false}) {
            const QPointer<QWidget> p = parent();
            const QPointer<QWidget> c = p ? child() : nullptr;
            if (!p || !c) {
                walker.Enter(parentName + QStringLiteral(" > ") + childName);
                walker.Fault(QStringLiteral("a window to close did not open"));
                return;
            }
            for (const QPointer<QWidget>& window : childFirst ? std::vector{c, p} : std::vector{p, c}) {
                Close(window, parentName + QStringLiteral(" > ") + childName + QStringLiteral(" > ")
                                  + (window == c ? childName : parentName)
                                  + (childFirst ? QStringLiteral(" (dítě první)") : QStringLiteral(" (rodič první)")));
                walker.CheckReach(*frame);
            }
        }
        ShowLiveAgain(parentName, CWalkedProgram::kFirst, 0);
    }

    // A live window hidden or closed, shown again by the "zobrazit" box of
    // the instrument list (cleared first where it stayed ticked).
    QPointer<QMdiSubWindow> ShowLiveAgain(const QString& route, const char* name, int row)
    {
        if (LiveWindow(name))
            return LiveWindow(name);
        walker.Enter(route + QStringLiteral(" > Seznam přístrojů > zobrazit"));
        FromInstrumentList([row](CPristrojeDlg& list) {
            if (list.List()->Flags(row) & CDeviceListCtrl::kShow)
                ClickCell(list, row, 2);
            ClickCell(list, row, 2);
        });
        testsupport::WaitUntil(
            [this, name] {
                CRouteWalker::Settle();
                return LiveWindow(name) != nullptr;
            },
            20000);
        return LiveWindow(name);
    }

    // The second instrument with its live window, floating panel and
    // download window open: measuring switched off and on again from the
    // instrument list, then the instrument removed.
    void SecondInstrumentGoes(const QString& name)
    {
        const QString second = name + QStringLiteral(" druhý přístroj");
        auto openWindows = [&] {
            for (const auto& [id, what] : {std::pair{32141, "Plovoucí okno"}, std::pair{40030, "Přijmout data"}}) {
                QMdiSubWindow* window = LiveWindow(CWalkedProgram::kSecond);
                if (!window || !Front(window))
                    return;
                ChooseWindowCommand(second + QStringLiteral(" > ") + QString::fromUtf8(what), id, false);
            }
        };
        std::set<QWidget*> kept;
        for (QMdiSubWindow* open : frame->MdiArea()->subWindowList())
            kept.insert(open);
        for (QWidget* panel : Panels())
            kept.insert(panel);
        openWindows();
        walker.Enter(second + QStringLiteral(" > Seznam přístrojů > měřit vypnout (") + Windows() + QLatin1Char(')'));
        FromInstrumentList([](CPristrojeDlg& list) { ClickCell(list, 1, 1); });
        walker.CheckReach(*frame);
        walker.Enter(second + QStringLiteral(" > Seznam přístrojů > měřit zapnout"));
        FromInstrumentList([](CPristrojeDlg& list) { ClickCell(list, 1, 1); });
        testsupport::WaitUntil(
            [this] {
                CRouteWalker::Settle();
                return LiveWindow(CWalkedProgram::kSecond) != nullptr;
            },
            30000);
        openWindows();
        walker.Enter(second + QStringLiteral(" > Seznam přístrojů > Odstranit přístroj (") + Windows() + QLatin1Char(')'));
        FromInstrumentList([](CPristrojeDlg& list) {
            ClickCell(list, 1, 0);
            QTest::mouseClick(list.Button(CPristrojeDlg::IdRemove), Qt::LeftButton);
        });
        EXPECT_EQ(program->Instrument(CWalkedProgram::kSecond), nullptr) << "the second instrument stayed";
        // What of its windows is left is worked and closed as any other.
        WalkAndCloseNew(kept, second + QStringLiteral(" > po odstranění"));
    }

    static void ClickCell(CPristrojeDlg& list, int row, int column)
    {
        CDeviceListCtrl* rows = list.List();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(row, column)).center());
    }

    // The graph of `window` on the screen (its pane shown), or null.
    static CGraphWnd* GraphOf(QWidget& window)
    {
        for (CGraphWnd* graph : window.findChildren<CGraphWnd*>())
            if (graph->isVisible() && graph->width() > 50 && graph->height() > 50)
                return graph;
        return nullptr;
    }

    // A right click on the middle of the graph's plot, through the main
    // window as the platform delivers it.
    void RightClick(CGraphWnd& graph)
    {
        graph.RenderImage(); // lays the plot out
        const QPoint centre = graph.PlotRect().ToQRect().center();
        QTest::mouseClick(frame->windowHandle(), Qt::RightButton, {}, graph.mapTo(frame, centre));
    }

    // Every item of the graph's own context menu of `window`, chosen from a
    // right click on the graph, each with the window in front.
    void WalkGraphMenu(const QString& name, const QPointer<QMdiSubWindow>& window)
    {
        std::vector<CRouteWalker::ItemPath> items;
        if (Front(window))
            if (CGraphWnd* graph = GraphOf(*window)) {
                RightClick(*graph);
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    items = CRouteWalker::Items(*menu);
                    menu->close();
                }
            }
        walker.Enter(name + QStringLiteral(" > graf"));
        if (items.empty()) {
            walker.Fault(QStringLiteral("the graph gave no menu"));
            return;
        }
        for (const CRouteWalker::ItemPath& path : items) {
            QStringList route;
            for (const QString& text : path)
                route << Plain(text);
            walker.Enter(name + QStringLiteral(" > graf > ") + route.join(QStringLiteral(" > ")));
            CGraphWnd* graph = Front(window) ? GraphOf(*window) : nullptr;
            if (!graph) {
                walker.Fault(QStringLiteral("no graph to click (%1)").arg(Windows()));
                return;
            }
            const QPointer<CGraphWnd> guard(graph);
            walker.ChooseInPopup(
                [this, guard] {
                    if (guard)
                        RightClick(*guard);
                },
                path);
        }
    }

    std::unique_ptr<CWalkedProgram> program;
    CMainFrame* frame = nullptr;
    CRouteWalker walker;
    charts::PrinterChooser previousPrinter;
    controllers::SettingsFileChooser previousChooser;
};

TEST_P(RouteWalk, EveryRouteHolds)
{
    const FamilyRoutes& family = GetParam();
    const QString name = QString::fromLatin1(family.name);
    const QString live = name + QStringLiteral(" živé okno");

    // The bars the user may show, all shown.
    for (const CRouteWalker::ItemPath& path : ItemsOf(QStringLiteral("&Zobrazit"), [](QAction& action) {
             return action.isCheckable() && !action.isChecked();
         })) {
        walker.Enter(name + QStringLiteral(" > Zobrazit > ") + Plain(path.join(QString())));
        walker.Choose(FromMenuBar(QStringLiteral("&Zobrazit")), path);
    }

    // The live window's commands.
    ASSERT_NO_FATAL_FAILURE(WalkWindow(live, LiveWindow(CWalkedProgram::kFirst), false));

    // The floating panel's menu.
    // "Skrýt" hid the live window.
    QPointer<QMdiSubWindow> first = ShowLiveAgain(live, CWalkedProgram::kFirst, 0);
    ASSERT_TRUE(first) << "no live window to go on from";
    ASSERT_TRUE(Front(first)) << Windows().toStdString();
    auto openPanel = [&] { ChooseWindowCommand(live + QStringLiteral(" > Plovoucí okno"), 32141); };
    openPanel();
    if (!Panels().empty()) {
        QPointer<ui::CPanelFrame> panel = qobject_cast<ui::CPanelFrame*>(Panels().front());
        QMenu probe;
        panel->FillMenu(probe);
        for (const CRouteWalker::ItemPath& path : CRouteWalker::Items(probe)) {
            if (!panel) {
                openPanel();
                if (Panels().empty())
                    break;
                panel = qobject_cast<ui::CPanelFrame*>(Panels().front());
            }
            walker.Enter(name + QStringLiteral(" plovoucí okno > ") + Plain(path.join(QStringLiteral(" > "))));
            ChooseOnPanel(*panel, path);
            walker.CheckReach(*frame);
        }
    }

    // An archive window of the recorded file, and what its commands open.
    QPointer<QMdiSubWindow> archive = OpenArchive(name);
    ASSERT_TRUE(archive) << "the recorded file did not open";
    ASSERT_NO_FATAL_FAILURE(WalkWindow(name + QStringLiteral(" archiv"), archive, false));

    // The main window's own commands (with the recorded file among the
    // recent ones), the live window in front.
    ShowLiveAgain(live, CWalkedProgram::kFirst, 0);
    ASSERT_NO_FATAL_FAILURE(WalkWindow(name + QStringLiteral(" hlavní okno"), LiveWindow(CWalkedProgram::kFirst), true));

    // Windows closed child first, and parent first.
    const auto liveWindow = [&] { return QPointer<QWidget>(ShowLiveAgain(live, CWalkedProgram::kFirst, 0)); };
    const auto panelOfLive = [&]() -> QPointer<QWidget> {
        if (!Front(LiveWindow(CWalkedProgram::kFirst))) {
            walker.Fault(QStringLiteral("no live window in front (%1)").arg(Windows()));
            return nullptr;
        }
        openPanel();
        return Panels().empty() ? nullptr : Panels().front();
    };
    CloseBothWays(live, liveWindow, QStringLiteral("plovoucí okno"), panelOfLive);
    if (family.meterWindow) {
        const auto archiveWindow = [&] { return QPointer<QWidget>(OpenArchive(name)); };
        CloseBothWays(name + QStringLiteral(" archiv"), archiveWindow, QStringLiteral("elektroměr"), [&] {
            return ChooseOpening(name + QStringLiteral(" archiv > Elektroměr"), 32225);
        });
    }

    // The second instrument switched off, on again and removed, with its
    // live window and floating panel open.
    SecondInstrumentGoes(name);

    // The end with everything open.
    const QPointer<QMdiSubWindow> last = LiveWindow(CWalkedProgram::kFirst);
    ASSERT_TRUE(last) << "no live window for the end";
    ASSERT_TRUE(Front(last));
    if (Panels().empty())
        openPanel();
    QPointer<QMdiSubWindow> ending = OpenArchive(name);
    if (family.meterWindow && ending)
        ChooseOpening(name + QStringLiteral(" archiv > Elektroměr"), 32225);
    walker.Enter(name + QStringLiteral(" > Soubor > Konec"));
    QString exit;
    for (const CRouteWalker::ItemPath& path :
         ItemsOf(QStringLiteral("&Soubor"), [](QAction& action) { return IsCommand(&action, CMainFrame::kAppExit); }))
        exit = path.front();
    ASSERT_FALSE(exit.isEmpty());
    EXPECT_EQ(program->RunUntilQuit([&] { walker.Choose(FromMenuBar(QStringLiteral("&Soubor")), {exit}); }), 0);
    walker.CheckReach(*frame);
}

INSTANTIATE_TEST_SUITE_P(Families, RouteWalk, ::testing::ValuesIn(walk::WalkedFamilies()),
                         [](const auto& info) { return std::string(info.param.name); });

// The archive window of a file whose recording goes on: the recorder writes
// a block into it before every route, so that each command of the window's
// menus, bars and graph meets a file that changed since the window last read
// it, and reads it again as it runs.
class RecordedArchiveWalk : public RouteWalk {
protected:
    CWalkedProgram::Changes ProgramChanges() const override
    {
        CWalkedProgram::Changes changes;
        changes.keepRecording = true;
        return changes;
    }
};

TEST_P(RecordedArchiveWalk, EveryArchiveRouteHoldsOverAFileBeingRecorded)
{
    const QString name = QString::fromLatin1(GetParam().name) + QStringLiteral(" archiv při záznamu");
    QPointer<QMdiSubWindow> archive = OpenArchive(name);
    ASSERT_TRUE(archive) << "the recorded file did not open";
    auto* child = qobject_cast<ui::CChildFrame*>(archive.data());
    const QPointer<CArchivDocBase> document =
        child ? qobject_cast<CArchivDocBase*>(child->GetActiveDocument()) : nullptr;
    ASSERT_TRUE(document);
    const auto newest = [&document] {
        platform::CTime start;
        platform::CTime end;
        if (document)
            document->Navigator().GetFileRange(start, end);
        return end.GetTime();
    };
    const auto opened = newest();
    walker.BeforeEachRoute([this] { program->RecordBlock(); });
    // The graph's own menu first: the window's menus end with commands that
    // close it.
    WalkGraphMenu(name, archive);
    // Its commands read the grown file again.
    EXPECT_GT(newest(), opened);
    ASSERT_NO_FATAL_FAILURE(WalkWindow(name, archive, false));
    walker.BeforeEachRoute({});
}

INSTANTIATE_TEST_SUITE_P(Families, RecordedArchiveWalk, ::testing::ValuesIn(walk::WalkedFamilies()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
