// A window's own context menu: it shows the window's items as the window
// made them, and the item chosen runs once the menu and the click that
// brought it are over, from the event loop, and only while the window lives.
#include "platform/ui/ContextMenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class MenuWindow : public QWidget {
public:
    std::function<void(QMenu&)> fill;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        ui::ExecContextMenu(*this, event->globalPos(), fill);
    }
};

class ContextMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MenuWindow>();
        window->resize(200, 150);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A right click on the window, as the platform gives it to the window,
    // handled; `hand` gets the menu once it is up.
    void RightClick(const std::function<void(QMenu&)>& hand)
    {
        bool came = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (came || !menu)
                return;
            came = true;
            hand(*menu);
        });
        timer.start(5);
        const QPoint at(100, 75);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->mapToGlobal(at));
        QApplication::sendEvent(window.get(), &event);
        EXPECT_TRUE(came) << "no menu";
    }

    // `text`'s item of `menu`, clicked in the menu's own window.
    static void Click(QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions())
            if (action->text() == text) {
                QTest::mouseClick(menu.windowHandle(), Qt::LeftButton, {}, menu.actionGeometry(action).center());
                return;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
    }

    std::unique_ptr<MenuWindow> window;
};

TEST_F(ContextMenu, ShowsTheWindowsItemsAndRunsTheChosenOneOnceTheMenuIsGone)
{
    int ran = 0;
    QObject elsewhere; // an item whose receiver is not the window
    window->fill = [&](QMenu& menu) {
        menu.addAction(QStringLiteral("Obnovit"), &elsewhere, [&] { ++ran; });
        QAction* grid = menu.addAction(QStringLiteral("Rastr"));
        grid->setCheckable(true);
        grid->setChecked(true);
        grid->setData(32235);
        menu.addAction(QStringLiteral("Tisk"))->setEnabled(false);
        menu.addSeparator();
        menu.addMenu(QStringLiteral("Lupa"))->addAction(QStringLiteral("200%"));
    };
    RightClick([&](QMenu& menu) {
        // It looks as the window's own items in a menu of the window would.
        QMenu direct(window.get());
        window->fill(direct);
        EXPECT_EQ(menu.font(), direct.font());
        EXPECT_EQ(menu.sizeHint(), direct.sizeHint());
        const QList<QAction*> items = menu.actions();
        ASSERT_EQ(items.size(), 5);
        EXPECT_EQ(items[0]->text(), QStringLiteral("Obnovit"));
        EXPECT_TRUE(items[1]->isCheckable() && items[1]->isChecked());
        EXPECT_EQ(items[1]->data().toInt(), 32235);
        EXPECT_FALSE(items[2]->isEnabled());
        EXPECT_TRUE(items[3]->isSeparator());
        ASSERT_NE(items[4]->menu(), nullptr);
        EXPECT_EQ(items[4]->menu()->title(), QStringLiteral("Lupa"));
        ASSERT_EQ(items[4]->menu()->actions().size(), 1);
        EXPECT_EQ(items[4]->menu()->actions()[0]->text(), QStringLiteral("200%"));
        Click(menu, QStringLiteral("Obnovit"));
        EXPECT_EQ(ran, 0) << "ran inside the menu";
    });
    EXPECT_EQ(ran, 0) << "ran inside the right click's handler";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->findChildren<QMenu*>().isEmpty()) << "a menu stayed";
}

TEST_F(ContextMenu, AnItemChosenInAWindowThatWentDoesNotRun)
{
    int ran = 0;
    QObject elsewhere;
    window->fill = [&](QMenu& menu) { menu.addAction(QStringLiteral("Obnovit"), &elsewhere, [&] { ++ran; }); };
    RightClick([](QMenu& menu) { Click(menu, QStringLiteral("Obnovit")); });
    window.reset(); // closed before the event loop came round
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, 0);
}

// The window freed while its menu is up (the session's end closes every
// window) takes the menu along; the menu's loop returns and nothing runs.
TEST_F(ContextMenu, AWindowFreedUnderItsMenuTakesTheMenuAlong)
{
    int ran = 0;
    QObject elsewhere;
    window->fill = [&](QMenu& menu) { menu.addAction(QStringLiteral("Obnovit"), &elsewhere, [&] { ++ran; }); };
    QPointer<QMenu> shown;
    RightClick([&](QMenu& menu) {
        shown = &menu;
        window.reset();
    });
    EXPECT_TRUE(shown.isNull());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, 0);
}

} // namespace
