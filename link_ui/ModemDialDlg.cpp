#include "link_ui/ModemDialDlg.h"

#include "platform/ThreadMessages.h"
#include "platform/ui/InstrumentTask.h"
#include "platform/ui/WaitDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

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

// The window the user can reach while the dialog is up: the modal dialog
// in front (whose modality would shut out any other), else the active one.
// A wait dialog in front lasts only as long as its wait, which the dial may
// outlast: the dialog stands on the window that waits. Nor does it stand on
// another line's dial dialog, which ends with its own dial: each follows
// the window it was opened over.
QWidget* DialogOwner()
{
    QWidget* owner = QApplication::activeModalWidget();
    if (qobject_cast<ui::CWaitDlg*>(owner))
        owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    else if (!owner)
        owner = QApplication::activeWindow();
    while (qobject_cast<CModemDialDlg*>(owner))
        owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    return owner;
}

// Set on the dialog of a line a window waits for: only the dialog may take
// the user's input meanwhile, so that nothing starts a second exchange from
// under the one waiting. A dial the program's threads work on their own
// (the start, the polls) holds no window: the user goes on working while
// it dials; nor does a dial once the window's wait is over.
constexpr char kWindowsWait[] = "windowsWait";

// Shown over the windows the user can reach now, in front and active;
// modal when the windows wait for its line.
void ShowInReach(CModemDialDlg* dialog)
{
    dialog->setWindowModality(dialog->property(kWindowsWait).toBool() ? Qt::ApplicationModal : Qt::NonModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// The dialog the dial's dialog stands on may end while the line still works
// (a wait with no window behind it, a dialog closed by the program): the
// dial's dialog moves onto the window that dialog was opened from, else the
// active one, and comes up there again, in front.
void FollowOwner(CModemDialDlg* dialog)
{
    auto* owner = qobject_cast<QDialog*>(dialog->parentWidget());
    if (!owner)
        return;
    QObject::connect(
        owner, &QDialog::finished, dialog,
        [dialog, owner] {
            // Moved onto a window opened after the owner meanwhile.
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

// Whether the user can reach the dialog: no modal window shuts it out.
bool InReach(const CModemDialDlg* dialog)
{
    const QWidget* modal = QApplication::activeModalWidget();
    for (const QWidget* w = dialog; modal && w; w = w->parentWidget())
        if (w == modal)
            return true;
    return !modal;
}

// A modal window opened after the dialog (the instrument list during a
// dial that the start began, a message box) would shut it out while the
// line works on, Storno and all, or while it tells how the dial ended: the
// dialog moves onto that window, as if it had been opened over it, and is
// not modal there, so that the window it now stands on takes the user's
// input as before. A dialog whose windows wait holds them again once that
// window is gone (FollowOwner). The window manager may stack the window
// the dialog moved onto over it as it activates that window: the dialog is
// raised again whenever the window it stands on becomes active.
//
// A dialog that came up over a window's wait box holds the windows only as
// long as that wait: once it is over, the window no longer waits for the
// line (the instrument's thread dials on, or tells how the dial ended), and
// the dialog lets the windows go.
class ReachKeeper final : public QObject {
public:
    ReachKeeper(CModemDialDlg* dialog, QWidget* wait) : QObject(dialog), m_dialog(dialog), m_wait(wait)
    {
        qApp->installEventFilter(this);
        if (wait)
            connect(wait, &QObject::destroyed, this, &ReachKeeper::WaitOver);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog)
            return false;
        if (event->type() == QEvent::Hide && m_wait && watched == m_wait) {
            QMetaObject::invokeMethod(this, &ReachKeeper::WaitOver, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Show) {
            const auto* window = qobject_cast<QWidget*>(watched);
            // Once the window's modality has taken effect.
            if (window && window->isWindow() && window->windowModality() != Qt::NonModal)
                QMetaObject::invokeMethod(this, &ReachKeeper::Follow, Qt::QueuedConnection);
        } else if (event->type() == QEvent::WindowActivate && watched == m_dialog->parentWidget()
                   && m_dialog->isVisible()) {
            m_dialog->raise();
        }
        return false;
    }

private:
    void WaitOver()
    {
        CModemDialDlg* dialog = m_dialog;
        if (!dialog->property(kWindowsWait).toBool())
            return;
        dialog->setProperty(kWindowsWait, false);
        // The modality of a shown window changes when it is shown again.
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal) {
            dialog->hide();
            ShowInReach(dialog);
        }
    }

    void Follow()
    {
        CModemDialDlg* dialog = m_dialog;
        if (!dialog->isVisible() || InReach(dialog))
            return;
        const bool holds = dialog->property(kWindowsWait).toBool();
        // A wait over the window it stands on lasts only as long as its
        // wait: a dialog whose windows do not wait stays where it is.
        QWidget* owner = holds ? QApplication::activeModalWidget() : DialogOwner();
        if (!owner || owner == dialog->parentWidget())
            return;
        // Never onto a window that stands on the dialog itself.
        for (const QWidget* w = owner; w; w = w->parentWidget())
            if (w == dialog)
                return;
        dialog->setParent(owner, dialog->windowFlags());
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        dialog->raise();
        FollowOwner(dialog);
    }

    CModemDialDlg* m_dialog;
    QPointer<QWidget> m_wait;
};

void ShowDialDialog(DialShared& shared, bool lineOnGuiThread)
{
    auto* dialog = new CModemDialDlg(DialogOwner());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetCancelFlag(shared.cancelled);
    // A window that waits for an instrument's thread under its wait box
    // waits for the line as much as one that works it, until its wait is
    // over.
    QWidget* wait = qobject_cast<ui::CWaitDlg*>(QApplication::activeModalWidget());
    dialog->setProperty(kWindowsWait, lineOnGuiThread || wait);
    shared.dialog = dialog;
    ShowInReach(dialog);
    FollowOwner(dialog);
    new ReachKeeper(dialog, wait);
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
        // A window that waits for a worker's exchange is as much held by the
        // line as one that works it itself.
        const bool lineOnGuiThread = OnGuiThread() || ui::WindowWaitsForThisThread();
        ToGuiThread([shared, lineOnGuiThread] { ShowDialDialog(*shared, lineOnGuiThread); });
        return std::make_unique<QueuedDialDialog>(shared);
    };
}
