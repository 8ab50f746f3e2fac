/*
 * Drives the program's menus, popup menus and toolbar buttons from a test, and answers each modal
 * window those commands raise by pressing its buttons in turn, so every kind of dialog gets its
 * buttons exercised. Command is the core: it starts a 10 ms timer and runs the command, and Tick,
 * firing even inside nested modal loops, hands the active modal widget to Handle, which records
 * its first appearance and on later ticks calls PressNext. Presses are tracked per window kind
 * (class name plus title) in m_pressed, so they carry over between routes, while per-window state
 * lives in m_visits and is dropped once the window is gone. Message boxes go to a replacement
 * handler that logs their text under the current route and gives a positive answer; the destructor
 * puts the previous handler back. Enter or Again names the route, which prefixes every fault and
 * logged box.
 */
#include "RouteWalker.h"

#include "shell/MenuLifeWatch.h"

#include "platform/ui/WaitDlg.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractPrintDialog>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>

namespace walk {

namespace {

// However loaded the machine, a window the hand works on ends well within
// this; one still up has no way out the hand could find.
constexpr qint64 kModalLimitMs = 90000;
// Handle checks this before counting the move, so a visit faults on the tick after its 81st press,
// tab click or close.
constexpr int kMovesPerVisit = 80;

// A mnemonic marker is dropped ("&OK" becomes "OK"), and an icon-only button falls back to its
// tool tip, then its object name, so it still has something to match and log.
QString ButtonText(const QAbstractButton& button)
{
    QString text = button.text();
    text.remove(QLatin1Char('&'));
    if (text.isEmpty())
        text = button.toolTip();
    if (text.isEmpty())
        text = button.objectName();
    return text;
}

// Two buttons of one text (the meter's two "Nuluj hodnoty") are two
// buttons to press: their ids tell them apart.
QString ButtonKey(const QAbstractButton& button)
{
    // The id is appended only when it is set and differs from the text: "OK" with id "1" gives
    // "OK#1", with no id just "OK".
    const QString text = ButtonText(button);
    return button.objectName().isEmpty() || button.objectName() == text ? text
                                                                        : text + QLatin1Char('#') + button.objectName();
}

// The buttons that end a dialog: the classic ids of OK and Cancel, the
// roles of a button box, the texts the program gives them.
bool Ends(const QAbstractButton& button, bool* cancels = nullptr)
{
    // Whatever decides it, a cancelling button is also an ending one, so the caller may treat the
    // two as nested sets.
    bool cancel = button.objectName() == QLatin1String("2");
    bool end = cancel || button.objectName() == QLatin1String("1");
    if (auto* box = qobject_cast<QDialogButtonBox*>(button.parentWidget())) {
        const QDialogButtonBox::ButtonRole role = box->buttonRole(const_cast<QAbstractButton*>(&button));
        // In a button box a button with no role is taken as cancelling, so it is left to the
        // fallback rather than pressed as an ordinary action.
        cancel = cancel || role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::NoRole;
        end = end || cancel || role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole
              || role == QDialogButtonBox::DestructiveRole;
    }
    // Matched exactly and case-sensitively against the text after the '&' is dropped, hence both
    // "OK" and "Ok".
    static const QStringList kCancels{QStringLiteral("Storno"), QStringLiteral("Konec"), QStringLiteral("Zavřít"),
                                      QStringLiteral("Cancel"), QStringLiteral("Close"), QStringLiteral("Ne")};
    static const QStringList kEnds{QStringLiteral("OK"), QStringLiteral("Ok"), QStringLiteral("Ano"),
                                   QStringLiteral("Budiž")};
    const QString text = ButtonText(button);
    cancel = cancel || kCancels.contains(text);
    end = end || cancel || kEnds.contains(text);
    if (cancels)
        *cancels = cancel;
    return end;
}

// Windows of Qt's own that stand for the machine's (files, printers,
// colours): the user cancels them here.
bool Foreign(const QWidget& window)
{
    return qobject_cast<const QFileDialog*>(&window) || qobject_cast<const QAbstractPrintDialog*>(&window)
           || qobject_cast<const QPrintPreviewDialog*>(&window) || qobject_cast<const QColorDialog*>(&window)
           || qobject_cast<const QFontDialog*>(&window);
}

// Choosing Yes lets the command go on along its main path; anything without Yes or Retry gets Ok.
ui::MsgAnswer Positive(ui::MsgButtons buttons)
{
    switch (buttons) {
    case ui::MsgButtons::YesNo:
    case ui::MsgButtons::YesNoCancel: return ui::MsgAnswer::Yes;
    // A retry would ask again for ever.
    case ui::MsgButtons::RetryCancel: return ui::MsgAnswer::Cancel;
    default: return ui::MsgAnswer::Ok;
    }
}

// Seconds since the walk began, on each route said: where the time goes.
double Seconds()
{
    // The clock starts on the first call, which is the first route printed, so times are relative
    // to that.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.elapsed()) / 1000.0;
}

} // namespace

// State of one modal widget while it is up. window turns null when the widget is destroyed, and
// Tick then drops the entry; queued is set while a press is scheduled but not yet delivered; taken
// means the route hand claimed the window for the whole visit; tabsSeen holds the tab indices
// shown in this visit only.
struct CRouteWalker::Visit {
    QPointer<QWidget> window;
    QString key;
    QElapsedTimer since;
    int moves = 0;
    bool queued = false;
    bool taken = false;
    std::set<int> tabsSeen;
};

// The timer is only created here; Command starts and stops it around each command.
CRouteWalker::CRouteWalker() : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(10);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Tick(); });
    // Installed for the walker's whole life; the returned handler is kept so the destructor can
    // restore it.
    m_previousBoxes = ui::SetMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
        m_boxes << m_route + QStringLiteral(": ") + request.text;
        return Positive(request.buttons);
    });
}

CRouteWalker::~CRouteWalker()
{
    ui::SetMessageBoxHandler(std::move(m_previousBoxes));
}

void CRouteWalker::Enter(const QString& route)
{
    m_route = route;
    m_walked << route;
    std::printf("route: %s  [%.1f s]\n", qPrintable(route), Seconds());
    std::fflush(stdout);
    if (m_beforeRoute)
        m_beforeRoute();
}

// Same as Enter, but the route is marked as walked again both in m_walked and in the log.
void CRouteWalker::Again(const QString& route)
{
    m_route = route;
    m_walked << m_route + QStringLiteral(" (znovu)");
    std::printf("route: %s (znovu)  [%.1f s]\n", qPrintable(m_route), Seconds());
    std::fflush(stdout);
    if (m_beforeRoute)
        m_beforeRoute();
}

void CRouteWalker::Fault(const QString& what)
{
    // A non-fatal failure: the test goes on with the next route.
    ADD_FAILURE() << m_route.toStdString() << ": " << what.toStdString();
}

QStringList CRouteWalker::Command(const std::function<void()>& command, const std::vector<QObject*>& from)
{
    // Cleared so the returned titles and LeftUnpressed cover only windows raised by this command.
    m_came.clear();
    shelltest::MenuLifeWatch watch;
    for (QObject* object : from)
        if (object)
            watch.Watch(*object);
    // Started before the command so modal loops the command opens are served by Tick.
    m_timer->start();
    command();
    const QStringList gone = watch.Stop();
    // What the command posted (a floating panel's requests) runs with the
    // hand still there.
    Settle();
    m_timer->stop();
    // A route hand applies to one command only.
    m_routeHand = nullptr;
    if (!gone.isEmpty())
        Fault(QStringLiteral("gone while its command ran: ") + gone.join(QStringLiteral(", ")));
    QStringList titles;
    // The part after '|' in a kind key is the window title.
    for (const QString& key : m_came)
        titles << key.section(QLatin1Char('|'), 1);
    return titles;
}

void CRouteWalker::Settle()
{
    // The walk runs outside the program's event loop, where the objects
    // that went with deleteLater would wait for ever: they go here, as
    // they go in the program once its loop has the command behind it.
    QCoreApplication::sendPostedEvents();
    // The plain call does not deliver DeferredDelete events; they have to be asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Reruns the command, at most passes times, while some kind of window it raised still has a seen
// button never pressed; titles from every pass are collected, repeats included, and passes of zero
// runs nothing.
QStringList CRouteWalker::CommandUntilPressed(const std::function<void()>& command, int passes)
{
    QStringList all;
    for (int pass = 0; pass < passes; ++pass) {
        all << Command(command);
        if (!LeftUnpressed())
            break;
    }
    return all;
}

void CRouteWalker::Tick()
{
    // A synchronous click inside Handle can spin a nested loop that fires the timer again; the
    // inner tick returns at once instead of acting on the same window twice.
    if (m_inTick)
        return;
    m_inTick = true;
    // Dead entries go before Handle runs, so a new window at a freed address never inherits an old
    // visit.
    for (auto it = m_visits.begin(); it != m_visits.end();)
        it = it->second->window ? std::next(it) : m_visits.erase(it);
    QWidget* modal = QApplication::activeModalWidget();
    // Wait dialogs are left to end by themselves.
    if (modal && modal->isVisible() && !qobject_cast<ui::CWaitDlg*>(modal))
        Handle(*modal);
    m_inTick = false;
}

QString CRouteWalker::Key(const QWidget& window)
{
    // For example class "QDialog" with title "Print" gives "QDialog|Print".
    return QString::fromLatin1(window.metaObject()->className()) + QLatin1Char('|') + window.windowTitle();
}

// On a window's first tick only records it, offers it to the route hand and picks first rows,
// pressing nothing; later ticks act once per tick unless a press is pending or the hand took it.
// Returns whether anything was done; Tick ignores the result.
bool CRouteWalker::Handle(QWidget& modal)
{
    std::unique_ptr<Visit>& slot = m_visits[&modal];
    if (!slot) {
        slot = std::make_unique<Visit>();
        slot->window = &modal;
        // A kind of window has its buttons pressed once, whichever route
        // brings it up; later visits only end it.
        slot->key = Key(modal);
        slot->since.start();
        m_came.push_back(slot->key);
        std::printf("route: %s > \"%s\"  [%.1f s]\n", qPrintable(m_route), qPrintable(modal.windowTitle()), Seconds());
        std::fflush(stdout);
        // A route hand that returns true keeps the walker's hands off this window until it goes.
        slot->taken = m_routeHand && m_routeHand(modal);
        if (!slot->taken)
            ChooseFirstRows(modal);
        return true;
    }
    Visit& visit = *slot;
    if (visit.queued || visit.taken)
        return false;
    auto* dialog = qobject_cast<QDialog*>(&modal);
    // File, print, colour and font dialogs are rejected on their second tick, before any of their
    // buttons count as seen.
    if (Foreign(modal)) {
        if (dialog)
            dialog->reject();
        else
            modal.close();
        return true;
    }
    if (visit.since.elapsed() > kModalLimitMs || visit.moves > kMovesPerVisit) {
        Fault(QStringLiteral("no way out of \"%1\"").arg(modal.windowTitle()));
        if (dialog)
            dialog->reject();
        else
            modal.close();
        return true;
    }
    ++visit.moves;
    return PressNext(modal, visit);
}

void CRouteWalker::ChooseFirstRows(QWidget& modal)
{
    // Buttons that act on the chosen row (the instrument list's) wait for
    // one, as the user's hand would choose it first.
    for (QAbstractItemView* view : modal.findChildren<QAbstractItemView*>()) {
        // Only views belonging to this window itself, with rows and no selection yet; a cell (0,0)
        // with an empty rect gets no click.
        if (!view->isVisible() || view->window() != &modal || !view->model() || view->model()->rowCount() == 0)
            continue;
        if (view->selectionModel() && view->selectionModel()->hasSelection())
            continue;
        const QRect first = view->visualRect(view->model()->index(0, 0));
        if (!first.isEmpty())
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    }
}

bool CRouteWalker::HeldBack(const QString& text) const
{
    return m_heldBack.contains(text);
}

// Does one thing per call: an unpressed non-ending button, else one unseen tab page, else an
// unpressed ending button, else the first cancelling button again, else reject or close. With
// "Add", "OK" and "Cancel", the first visit presses Add then OK; the next visit of that kind goes
// straight to Cancel, which CommandUntilPressed relies on.
bool CRouteWalker::PressNext(QWidget& modal, Visit& visit)
{
    // Keyed by kind, so what was pressed carries over to any later window of the same class and
    // title.
    Pressed& kind = m_pressed[visit.key];
    std::vector<QAbstractButton*> open;
    std::vector<QAbstractButton*> ends;
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* button : modal.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !button->isEnabled() || button->window() != &modal)
            continue;
        // Check boxes, radio buttons and buttons inside a tab bar are not pressed and never
        // counted as seen.
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)
            || qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        const QString text = ButtonText(*button);
        if (HeldBack(text))
            continue;
        // Ending buttons are counted too, so LeftUnpressed sees when one was never used.
        kind.seen.insert(ButtonKey(*button));
        bool cancels = false;
        if (Ends(*button, &cancels)) {
            ends.push_back(button);
            if (cancels && !cancel)
                cancel = button;
        } else {
            open.push_back(button);
        }
    }
    // The key counts as pressed as soon as the click is scheduled, and queued stops Handle acting
    // on this window until it is delivered.
    auto press = [&](QAbstractButton* button) {
        kind.pressed.insert(ButtonKey(*button));
        if (qEnvironmentVariableIsSet("WALKER_VERBOSE"))
            std::printf("  press: %s  [%.1f s]\n", qPrintable(ButtonText(*button)), Seconds());
        visit.queued = true;
        const QPointer<QWidget> window = &modal;
        // Out of this tick: what the button opens runs its own loop, where
        // the hand must be free.
        QTimer::singleShot(0, button, [this, button, window] {
            // Cleared before the click because the click may run a nested loop in which this
            // window must be served again.
            if (window)
                if (auto it = m_visits.find(window.data()); it != m_visits.end())
                    it->second->queued = false;
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
        return true;
    };
    for (QAbstractButton* button : open)
        if (!kind.pressed.count(ButtonKey(*button)))
            return press(button);
    // The pages of the window's tabs, each once a visit.
    for (QTabWidget* tabs : modal.findChildren<QTabWidget*>()) {
        if (!tabs->isVisible() || tabs->window() != &modal)
            continue;
        // The page already shown counts as seen and is not clicked.
        visit.tabsSeen.insert(tabs->currentIndex());
        for (int i = 0; i < tabs->count(); ++i) {
            if (visit.tabsSeen.count(i) || !tabs->isTabEnabled(i))
                continue;
            visit.tabsSeen.insert(i);
            if (qEnvironmentVariableIsSet("WALKER_VERBOSE"))
                std::printf("  tab: %s  [%.1f s]\n", qPrintable(tabs->tabText(i)), Seconds());
            QTabBar* bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return true;
        }
    }
    for (QAbstractButton* button : ends)
        if (!kind.pressed.count(ButtonKey(*button)))
            return press(button);
    // Once every button of this kind has been pressed, each later visit leaves by the first
    // cancelling button found.
    if (cancel)
        return press(cancel);
    if (auto* dialog = qobject_cast<QDialog*>(&modal))
        dialog->reject();
    else
        modal.close();
    return true;
}

// Flattens the menu into paths of action texts, '&' kept; a submenu contributes its items' paths,
// not itself, and disabled items are listed. A submenu "A" holding "B" gives {"A", "B"}.
std::vector<CRouteWalker::ItemPath> CRouteWalker::Items(QMenu& menu)
{
    std::vector<ItemPath> items;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        if (QMenu* sub = action->menu()) {
            for (ItemPath path : Items(*sub)) {
                path.prepend(action->text());
                items.push_back(path);
            }
            continue;
        }
        items.push_back({action->text()});
    }
    return items;
}

QMenu* CRouteWalker::OpenFromMenuBar(QMenuBar& bar, const QString& title)
{
    for (QAction* top : bar.actions()) {
        if (!top->isVisible() || top->text() != title || !top->menu())
            continue;
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(top).center());
        // Null when the click did not leave the menu showing.
        return top->menu()->isVisible() ? top->menu() : nullptr;
    }
    return nullptr;
}

// Clicks through the submenus of the path and returns the last item unclicked, with every opened
// menu in chain for the caller to close. A step matches the last action with that text whose
// having a submenu agrees with the step's place; a disabled item returns null without a fault.
QAction* CRouteWalker::Reach(QMenu* menu, const ItemPath& path, std::vector<QMenu*>& chain)
{
    chain = {menu};
    for (int step = 0; step < path.size(); ++step) {
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == path[step] && bool(action->menu()) == (step + 1 < path.size()))
                item = action;
        if (!item) {
            Fault(QStringLiteral("no item \"%1\"").arg(path[step]));
            return nullptr;
        }
        if (!item->isEnabled())
            return nullptr;
        if (step + 1 == path.size())
            return item;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        menu = item->menu();
        // A popped-up menu opens its submenu a moment after the click.
        QMenu* sub = menu;
        (void)QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000);
        if (!menu->isVisible()) {
            Fault(QStringLiteral("the submenu \"%1\" did not open").arg(path[step]));
            return nullptr;
        }
        chain.push_back(menu);
    }
    // Reached only with an empty path.
    return nullptr;
}

bool CRouteWalker::Choose(const std::function<QMenu*()>& open, const ItemPath& path)
{
    // Popups still up from an earlier route are closed so open() starts from nothing.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QMenu* menu = open();
    if (!menu) {
        Fault(QStringLiteral("the menu did not open"));
        return false;
    }
    std::vector<QMenu*> chain;
    QAction* item = Reach(menu, path, chain);
    if (!item) {
        // Deepest menu first, the order popups close.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            (*it)->close();
        return false;
    }
    QMenu* last = chain.back();
    // Every menu on the way and the item are watched, so one deleted while the command runs is a
    // fault.
    std::vector<QObject*> from(chain.begin(), chain.end());
    from.push_back(item);
    Command([last, item] { QTest::mouseClick(last, Qt::LeftButton, {}, last->actionGeometry(item).center()); },
            from);
    return true;
}

// show() may run the popup's own loop and not return until it closes; the 10 ms picker reaches the
// menu from inside that loop. came limits it to one attempt, and the result says whether the item
// was clicked.
bool CRouteWalker::ChooseInPopup(const std::function<void()>& show, const ItemPath& path)
{
    bool came = false;
    bool chosen = false;
    const auto pick = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (came || !menu)
            return;
        came = true;
        std::vector<QMenu*> chain;
        QAction* item = Reach(menu, path, chain);
        if (!item) {
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                (*it)->close();
            return;
        }
        chosen = true;
        // The menu runs the command from its own loop, which the hand serves.
        QMenu* last = chain.back();
        shelltest::MenuLifeWatch watch;
        for (QMenu* open : chain)
            watch.Watch(*open);
        watch.Watch(*item);
        // The walker's own timer, already running under Command, serves modal windows the command
        // raises here.
        QTest::mouseClick(last, Qt::LeftButton, {}, last->actionGeometry(item).center());
        const QStringList gone = watch.Stop();
        if (!gone.isEmpty())
            Fault(QStringLiteral("gone while its command ran: ") + gone.join(QStringLiteral(", ")));
    };
    QTimer picker;
    picker.setInterval(10);
    QObject::connect(&picker, &QTimer::timeout, pick);
    Command([&] {
        picker.start();
        show();
        picker.stop();
        // A menu that pops up and returns (a graph's) is up now.
        pick();
    });
    if (!came)
        Fault(QStringLiteral("the menu did not come"));
    return chosen;
}

// Only kinds that came in the last command count; a kind with nothing recorded, such as one the
// route hand took, is skipped.
bool CRouteWalker::LeftUnpressed() const
{
    for (const QString& key : m_came) {
        const auto it = m_pressed.find(key);
        if (it == m_pressed.end())
            continue;
        for (const QString& button : it->second.seen)
            if (!it->second.pressed.count(button))
                return true;
    }
    return false;
}

bool CRouteWalker::Press(QToolBar& bar, QAction& action)
{
    // Null when the action is not on this bar; a disabled or hidden action also returns false,
    // without a fault.
    QWidget* button = bar.widgetForAction(&action);
    if (!button || !action.isEnabled() || !action.isVisible())
        return false;
    Command([button] { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }, {&action});
    return true;
}

// Faults on any visible top-level window, menus and tool tips aside, whose title strip (at most 20
// px tall) starts above the screen or shows less than min(40, its width) pixels on it, and on
// restored MDI subwindows placed that way inside their viewport. A 300 px window whose left edge
// is 30 px from the screen's right edge shows 30 px and faults.
void CRouteWalker::CheckReach(QWidget& mainWindow)
{
    const QRect screen = mainWindow.screen()->availableGeometry();
    // A title bar's height, and as much of its width as a hand needs to
    // take hold of it.
    const int grip = 40;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<QMenu*>(window) || window->windowType() == Qt::ToolTip)
            continue;
        const QRect frame = window->frameGeometry();
        const QRect title(frame.left(), frame.top(), frame.width(), std::min(frame.height(), 20));
        const QRect reached = title.intersected(screen);
        if (frame.top() < screen.top() || reached.width() < std::min(grip, frame.width()))
            Fault(QStringLiteral("\"%1\" out of reach at %2,%3 %4x%5 on a screen of %6x%7")
                      .arg(window->windowTitle())
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(screen.width())
                      .arg(screen.height()));
    }
    for (QMdiArea* area : mainWindow.findChildren<QMdiArea*>()) {
        const QRect inside = area->viewport()->rect();
        for (QMdiSubWindow* sub : area->subWindowList()) {
            // Minimized and maximized subwindows are placed by the area, not by the program.
            if (!sub->isVisible() || sub->isMinimized() || sub->isMaximized())
                continue;
            const QRect g = sub->geometry();
            const QRect title(g.left(), g.top(), g.width(), std::min(g.height(), 20));
            if (g.top() < inside.top() || title.intersected(inside).width() < std::min(grip, g.width()))
                Fault(QStringLiteral("window \"%1\" out of the work area's reach at %2,%3")
                          .arg(sub->windowTitle())
                          .arg(g.x())
                          .arg(g.y()));
        }
    }
}

} // namespace walk
