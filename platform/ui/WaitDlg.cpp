/*
 * Builds the wait dialog as a label above a progress bar of 0 to 100, and lets its owner hold it
 * open. HoldOpen adds or removes one filter object, owned by the dialog, that catches the close
 * request and Esc before the dialog sees them.
 */
#include "platform/ui/WaitDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

class KeepOpen final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Ignoring the close and filtering it out means closeEvent never runs, so WA_DeleteOnClose
        // does not delete the dialog either.
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        // Caught here, Esc never reaches QDialog, whose own handling would reject and close it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

CWaitDlg::CWaitDlg(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_progress(new QProgressBar(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
}

void CWaitDlg::SetText(const QString& text)
{
    m_text->setText(text);
    // repaint paints at once, where update would wait for an event loop the caller does not turn.
    if (isVisible())
        m_text->repaint();
}

void CWaitDlg::SetProgress(int percent)
{
    m_progress->setValue(std::clamp(percent, 0, 100));
}

QString CWaitDlg::Text() const
{
    return m_text->text();
}

int CWaitDlg::Progress() const
{
    return m_progress->value();
}

void CWaitDlg::HoldOpen(bool hold)
{
    // Holding twice installs one filter only, and releasing deletes it, so the next hold starts
    // afresh.
    if (hold && !m_holdOpen) {
        m_holdOpen = new KeepOpen(this);
        installEventFilter(m_holdOpen);
    } else if (!hold && m_holdOpen) {
        removeEventFilter(m_holdOpen);
        delete m_holdOpen;
        m_holdOpen = nullptr;
    }
}

} // namespace ui
