#include "link_ui/ModemDialDlg.h"

#include "platform/ThreadMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StackingOwner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

CModemDialDlg::CModemDialDlg(QWidget* parent)
    : QDialog(parent), m_status(new QLabel), m_button(new QPushButton(QStringLiteral("Storno"))), m_timer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Spojení s modemem"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    const QStyle::StandardPixmap icons[2] = {QStyle::SP_DriveNetIcon, QStyle::SP_ComputerIcon};
    for (int i = 0; i < 2; ++i) {
        m_pictures[i] = new QLabel;
        m_pictures[i]->setObjectName(QString::number(i == 0 ? IdPicture1 : IdPicture2));
        m_pictures[i]->setPixmap(style()->standardIcon(icons[i]).pixmap(32, 32));
        row->addWidget(m_pictures[i]);
    }
    m_status->setObjectName(QString::number(IdStatus));
    m_status->setMinimumWidth(280);
    m_status->setWordWrap(true);
    row->addWidget(m_status, 1);
    top->addLayout(row);
    m_button->setObjectName(QString::number(IdButton));
    top->addWidget(m_button, 0, Qt::AlignHCenter);
    m_pictures[1]->hide();

    connect(m_button, &QPushButton::clicked, this, &CModemDialDlg::OnButton);
    connect(m_timer, &QTimer::timeout, this, &CModemDialDlg::Blink);
    m_timer->start(kBlinkMs);

    SetMessageHandler(platform::WM_DIAL_STATUS, [this](std::uintptr_t w, std::intptr_t) -> std::intptr_t {
        if (w)
            ShowStatus(*reinterpret_cast<const QString*>(w));
        return 0;
    });
    SetMessageHandler(platform::WM_DIAL_CAPTION, [this](std::uintptr_t w, std::intptr_t) -> std::intptr_t {
        if (w)
            setWindowTitle(*reinterpret_cast<const QString*>(w));
        return 0;
    });
    SetMessageHandler(platform::WM_DIAL_QUERY_CANCEL,
                      [this](std::uintptr_t, std::intptr_t) -> std::intptr_t { return m_cancelled ? 1 : 0; });
    SetMessageHandler(platform::WM_DIAL_DONE, [this](std::uintptr_t w, std::intptr_t) -> std::intptr_t {
        ShowStage(int(w));
        return 0;
    });
}

void CModemDialDlg::ShowStatus(const QString& text)
{
    m_status->setText(text);
}

void CModemDialDlg::ShowStage(int stage)
{
    if (stage == IModemDialog::kHangingUp)
        m_button->setEnabled(false);
    if (stage == IModemDialog::kFinished) {
        m_finished = true;
        m_button->setEnabled(true);
        m_button->setText(QStringLiteral("OK"));
        m_timer->stop();
    }
}

void CModemDialDlg::Cancel()
{
    m_cancelled = true;
    if (m_cancelFlag)
        m_cancelFlag->store(true);
}

QString CModemDialDlg::StatusText() const
{
    return m_status->text();
}

QString CModemDialDlg::ButtonText() const
{
    return m_button->text();
}

void CModemDialDlg::Blink()
{
    m_pictures[m_picture]->hide();
    m_picture = 1 - m_picture;
    m_pictures[m_picture]->show();
}

void CModemDialDlg::OnButton()
{
    if (m_finished) {
        accept();
        return;
    }
    Cancel();
}

void CModemDialDlg::reject()
{
    if (m_finished || m_closeAllowed)
        QDialog::reject();
    else
        Cancel();
}

void CModemDialDlg::closeEvent(QCloseEvent* event)
{
    if (m_finished || m_closeAllowed) {
        QDialog::closeEvent(event);
        return;
    }
    Cancel();
    event->ignore();
}

bool CModemDialDlg::event(QEvent* event)
{
    return DispatchMessageEvent(event) || QDialog::event(event);
}

namespace {

// What a dialling thread and its dialog share.
struct DialShared {
    QPointer<CModemDialDlg> dialog; // user-interface thread only; null until up, and once gone
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs `work` on the user-interface thread, at once when called there,
// else queued behind what was queued before; never waits for it.
template <class F>
void ToGuiThread(F work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (OnGuiThread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// The window the dialog is opened over: the main window under the window
// in front. The dialog stands on the modal windows in front only as far as
// the user's input goes (KeepInReach): the list, a wait box or another
// line's dial dialog may end while the line works on, and one the dialog
// stood on would take it along, or move it, hidden and shown again.
QWidget* DialogOwner()
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    // No window active: the main window just shown, which the window manager
    // has yet to make active (the start dials at once), or the user in
    // another program. A dialog standing on no window would go under the
    // main window at its first click.
    if (!owner)
        owner = ui::ShownMainWindow();
    while (owner && owner->parentWidget())
        owner = owner->parentWidget()->window();
    return qobject_cast<CModemDialDlg*>(owner) ? nullptr : owner;
}

// Set on the dialog of a line the user-interface thread works itself: the
// window waits for the line, and only the dialog may take the user's input
// meanwhile, so that nothing starts a second exchange from under the one
// waiting. A window that waits for an instrument's thread holds the windows
// with its own wait box; a dial the program's threads work on their own
// (the start, the polls) holds no window: the user goes on working while it
// dials.
constexpr char kWindowsWait[] = "windowsWait";

// Whether `window`, or a window it stands on, is `other`.
bool StandsOn(const QWindow* window, const QWindow* other)
{
    for (const QWindow* w = window; w; w = w->parent() ? w->parent() : w->transientParent())
        if (w == other)
            return true;
    return false;
}

// A modal window opened after the dialog (a wait box, a message box, the
// instrument list during a dial the start began) would shut it out while
// the line works on, Storno and all, or while it tells how the dial ended.
// The dialog's window stands on the modal window in front as far as the
// user's input goes, and on the window it was opened over once that one is
// gone: never hidden and shown again for it, so that it keeps the keyboard
// it has and is never a moment off the screen. The window manager keeps it
// in front of that window as of every window of the program (ShowInReach).
void KeepInReach(CModemDialDlg* dialog)
{
    QWindow* own = dialog->windowHandle();
    if (!own || !dialog->isVisible())
        return;
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QWindow* home = owner ? owner->windowHandle() : nullptr;
    QWindow* over = home;
    QWindow* modal = QGuiApplication::modalWindow();
    // Not onto a window that stands on the dialog itself: the chain of
    // windows would never end.
    if (modal && modal != own && !StandsOn(home, modal) && !StandsOn(modal, own))
        over = modal;
    if (own->transientParent() != over)
        own->setTransientParent(over);
}

// Shown over the windows the user can reach now, active, and in front of
// every window of the program for as long as it is up; modal when the
// windows wait for its line.
void ShowInReach(CModemDialDlg* dialog)
{
    dialog->setWindowModality(dialog->property(kWindowsWait).toBool() ? Qt::ApplicationModal : Qt::NonModal);
    dialog->show();
    KeepInReach(dialog);
    ui::StandOnTheProgram(dialog->windowHandle());
    dialog->activateWindow();
}

// The window the dial's dialog was opened over may be a dialog of its own
// (no main window behind it), which may end while the line still works:
// the dial's dialog moves onto the window that dialog was opened from, else
// the active one, and comes up there again, in front.
void FollowOwner(CModemDialDlg* dialog)
{
    auto* owner = qobject_cast<QDialog*>(dialog->parentWidget());
    if (!owner)
        return;
    QObject::connect(
        owner, &QDialog::finished, dialog,
        [dialog, owner] {
            if (dialog->parentWidget() != owner)
                return;
            // A dialog already closed (its deletion pending) only leaves
            // the owner, which would take it along.
            const bool shown = dialog->isVisible();
            QWidget* next = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
            if (!next) {
                QWidget* active = QApplication::activeWindow();
                next = active != owner && active != dialog ? active : nullptr;
            }
            dialog->setParent(next, dialog->windowFlags());
            if (shown)
                ShowInReach(dialog);
            FollowOwner(dialog);
        },
        Qt::SingleShotConnection);
}

// Keeps the dialog within reach as modal windows come and go, and in front
// of the windows it stands on: the window manager stacks a window over it
// as it shows or activates that window, so the dialog is raised again once
// that window is on the screen and whenever it becomes active.
class ReachKeeper final : public QObject {
public:
    explicit ReachKeeper(CModemDialDlg* dialog) : QObject(dialog), m_dialog(dialog) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog || !m_dialog->isVisible())
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            if (const auto* window = qobject_cast<QWidget*>(watched);
                window && window->isWindow() && window->windowModality() != Qt::NonModal) {
                // The window manager stacks a modal window over the dialog
                // as it puts it on the screen, which may be after the
                // dialog was raised for it, or for a window shown after it.
                if (event->type() == QEvent::Show && window->windowHandle()) {
                    m_exposing.removeAll(nullptr);
                    m_exposing.append(window->windowHandle());
                }
                // Once Qt has taken the window into its modal windows or out.
                QMetaObject::invokeMethod(this, &ReachKeeper::Update, Qt::QueuedConnection);
            }
            break;
        case QEvent::Expose:
            if (const auto* window = qobject_cast<QWindow*>(watched);
                window && window->isExposed() && m_exposing.removeAll(window) > 0) {
                ui::Raise(m_dialog->windowHandle());
            }
            break;
        case QEvent::WindowActivate:
            if (const auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
                const QWindow* handle = window->windowHandle();
                const QWindow* own = m_dialog->windowHandle();
                if (handle && own && (handle == own->transientParent() || window == m_dialog->parentWidget()))
                    ui::Raise(m_dialog->windowHandle());
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Update()
    {
        QWindow* own = m_dialog->windowHandle();
        if (!own || !m_dialog->isVisible())
            return;
        QWindow* before = own->transientParent();
        KeepInReach(m_dialog);
        QWindow* now = own->transientParent();
        if (now == before)
            return;
        // A window gone without being hidden (deleted while shown) leaves
        // Qt's modal windows all the same.
        if (now)
            connect(now, &QObject::destroyed, this, &ReachKeeper::Update,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        ui::Raise(m_dialog->windowHandle());
    }

    CModemDialDlg* m_dialog;
    // Shown, and not yet put on the screen by the window manager.
    QList<QPointer<QWindow>> m_exposing;
};

void ShowDialDialog(DialShared& shared, bool lineOnGuiThread)
{
    auto* dialog = new CModemDialDlg(DialogOwner());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetCancelFlag(shared.cancelled);
    dialog->setProperty(kWindowsWait, lineOnGuiThread);
    shared.dialog = dialog;
    ShowInReach(dialog);
    FollowOwner(dialog);
    new ReachKeeper(dialog);
}

class QueuedDialDialog final : public IModemDialog {
public:
    explicit QueuedDialDialog(std::shared_ptr<DialShared> shared) : m_shared(std::move(shared)) {}
    ~QueuedDialDialog() override
    {
        // The line is done with it: whatever it shows, the user may close it.
        Queue([](CModemDialDlg& dialog) { dialog.AllowClose(); });
    }
    QueuedDialDialog(const QueuedDialDialog&) = delete;
    QueuedDialDialog& operator=(const QueuedDialDialog&) = delete;

    void SetCaption(const QString& caption) override
    {
        Queue([caption](CModemDialDlg& dialog) { dialog.setWindowTitle(caption); });
    }
    void SetStatus(const QString& text) override
    {
        Queue([text](CModemDialDlg& dialog) { dialog.ShowStatus(text); });
    }
    bool QueryCancel() override { return m_shared->cancelled->load(); }
    void Done(int stage) override
    {
        Queue([stage](CModemDialDlg& dialog) { dialog.ShowStage(stage); });
    }
    // A dialog that shows a failure stays up until the user closes it; the
    // others go at once.
    void Close() override
    {
        Queue([](CModemDialDlg& dialog) {
            if (!dialog.IsFinished()) {
                dialog.AllowClose();
                dialog.close();
            }
        });
    }

private:
    template <class F>
    void Queue(F change)
    {
        ToGuiThread([shared = m_shared, change] {
            if (shared->dialog)
                change(*shared->dialog);
        });
    }

    std::shared_ptr<DialShared> m_shared;
};

} // namespace

ModemDialogStarter MakeModemDialogStarter()
{
    return []() -> std::unique_ptr<IModemDialog> {
        if (!QCoreApplication::instance())
            return nullptr;
        auto shared = std::make_shared<DialShared>();
        const bool lineOnGuiThread = OnGuiThread();
        ToGuiThread([shared, lineOnGuiThread] { ShowDialDialog(*shared, lineOnGuiThread); });
        return std::make_unique<QueuedDialDialog>(shared);
    };
}
