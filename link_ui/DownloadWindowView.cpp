/*
 * Provides the part shared by both download windows: the status, progress and ident controls, the
 * worker thread, a polling timer and closing. Launch starts the thread and the timer. Each tick
 * calls the subclass's OnWorkerDone, which uses WorkerEnded to refresh the progress and to learn
 * when the thread has been joined. Every close goes through CloseDocument, which stops the timer
 * and schedules the close only once.
 */
#include "link_ui/DownloadWindowView.h"

#include "link/DownloadJob.h"
#include "link_ui/DownloaderDoc.h"
#include "platform/ThreadMessages.h"
#include "platform/ui/MessageBox.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

namespace {

template <class T>
T* NamedWidget(T* widget, int id)
{
    // The id becomes the object name, which is how Control finds the widget again.
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CDownloadWindowView::CDownloadWindowView(QWidget* parent)
    : ui::CView(parent),
      m_status(NamedWidget(new QLineEdit, IdStatus)),
      m_progress(NamedWidget(new QProgressBar, IdProgress)),
      m_ident(NamedWidget(new QLineEdit, IdIdent)),
      m_timer(new QTimer(this))
{
    m_status->setReadOnly(true);
    m_ident->setReadOnly(true);
    m_progress->setRange(0, 100);
    // The timer is the only path by which the end of the worker is noticed; the subclass decides
    // what to do on each tick.
    connect(m_timer, &QTimer::timeout, this, [this] { OnWorkerDone(); });
    // The frame asks instead of closing: a running download is cancelled first.
    SetMessageHandler(platform::WM_VIEW_REFRESH, [this](std::uintptr_t, std::intptr_t) {
        OnCancel();
        return 0;
    });
}

CDownloadWindowView::~CDownloadWindowView()
{
    // The thread is joined here, before the members it uses are destroyed.
    StopWorker();
}

void CDownloadWindowView::StopWorker()
{
    if (m_job)
        m_job->Cancel();
    // Join follows Cancel so that the job outlives the code running it.
    m_thread.Join();
}

QWidget* CDownloadWindowView::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

CDownloaderDoc* CDownloadWindowView::Document() const
{
    return qobject_cast<CDownloaderDoc*>(GetDocument());
}

void CDownloadWindowView::Launch(std::function<void()> work)
{
    if (!m_thread.Start(std::move(work))) {
        // Without a thread the timer is never started, so nothing would ever end the window.
        CloseDocument();
        return;
    }
    m_timer->start(kTimerMs);
}

bool CDownloadWindowView::WorkerEnded()
{
    // Progress is shown before the join check, so the last tick still shows the job's final state.
    if (m_job)
        ShowDownloadProgress(*m_job, m_progress, m_status, m_ident);
    if (!m_thread.JoinIfEnded())
        return false;
    m_timer->stop();
    return true;
}

bool CDownloadWindowView::AskRetry(int result)
{
    // The job's own error text is used only when the result asked about is the job's result; any
    // other code gets the generic text.
    const QString text = m_job && m_job->m_result == result ? m_job->ErrorText() : DownloadErrorText(result);
    return ui::ShowMessageBox(this, text, QStringLiteral("CHYBA"), ui::MsgButtons::RetryCancel,
                              ui::MsgIcon::Warning) == ui::MsgAnswer::Retry;
}

void CDownloadWindowView::CancelWorkerOrClose()
{
    if (m_job && m_thread.IsRunning())
        m_job->Cancel();
    else
        CloseDocument();
}

void CDownloadWindowView::CloseDocument()
{
    // Cancel and the timer can both arrive at closing; the flag makes only the first call stop the
    // timer and schedule the close.
    if (m_closing)
        return;
    m_closing = true;
    m_timer->stop();
    CloseDocumentLater(*this);
}
