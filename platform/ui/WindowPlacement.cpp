#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

int Placed(int wanted, int low, int high, int length)
{
    // A window longer than the room keeps its start in the room: its title
    // bar and first controls are what the user needs first.
    return std::max(low, std::min(wanted, high - length));
}

QScreen* ScreenFor(const QWidget* window, const QRect& wanted)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(wanted);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best && window)
        best = window->screen();
    return best ? best : QGuiApplication::primaryScreen();
}

QSize Least(const QWidget* window)
{
    return window->minimumSize().expandedTo(window->minimumSizeHint());
}

// A top-level window's frame is known only once the window is on the
// screen: then the window is brought in once more, frame and all.
class FitFrameWhenShown : public QObject {
public:
    explicit FitFrameWhenShown(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            // The window system frames the window after the show event.
            QTimer::singleShot(0, watched, [window = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                if (!window || !window->isVisible() || window->isMaximized() || window->isMinimized() ||
                    window->isFullScreen())
                    return;
                const QRect inside = window->geometry();
                const QRect fitted = FitInto(inside, RoomFor(window, inside), Least(window));
                if (fitted != inside)
                    window->setGeometry(fitted);
            });
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

QRect FitInto(const QRect& wanted, const QRect& room, QSize least)
{
    if (!room.isValid())
        return wanted;
    const QSize size = wanted.size().boundedTo(room.size()).expandedTo(least);
    const int x = Placed(wanted.x(), room.left(), room.left() + room.width(), size.width());
    const int y = Placed(wanted.y(), room.top(), room.top() + room.height(), size.height());
    return QRect(QPoint(x, y), size);
}

QRect RoomFor(const QWidget* window, const QRect& wanted)
{
    if (const auto* child = qobject_cast<const QMdiSubWindow*>(window)) {
        if (const QMdiArea* area = child->mdiArea(); area && area->isVisible())
            return area->viewport()->rect();
        // An area not laid out yet has no size of its own: the screen's is
        // the most it will have.
        const QScreen* screen = ScreenFor(window, QRect());
        return screen ? QRect(QPoint(0, 0), screen->availableSize()) : QRect();
    }
    const QScreen* screen = ScreenFor(window, wanted);
    if (!screen)
        return QRect();
    QRect room = screen->availableGeometry();
    // The window manager's frame is known once the window was shown; the
    // inside is what the geometry gives, so the frame's share comes off.
    if (window && window->isVisible()) {
        const QRect inside = window->geometry();
        const QRect outside = window->frameGeometry();
        room = room.marginsRemoved(QMargins(inside.left() - outside.left(), inside.top() - outside.top(),
                                            outside.right() - inside.right(), outside.bottom() - inside.bottom()));
    }
    return room;
}

void SetRestoredGeometry(QWidget* window, const QRect& saved)
{
    if (!window || !saved.isValid())
        return;
    window->setGeometry(FitInto(saved, RoomFor(window, saved), Least(window)));
    BringInWhenShown(window);
}

void BringInWhenShown(QWidget* window)
{
    if (window && window->isWindow() && !window->isVisible())
        new FitFrameWhenShown(window);
}

} // namespace ui
