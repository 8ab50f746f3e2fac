#include "shell/AppArchivHost.h"

#include "link/Pristroj.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ThreadQuestions.h"
#include "shell/MainFrame.h"

#include <QDir>
#include <QMetaObject>

bool CAppArchivHost::AskYesNo(int textId)
{
    // A measurement thread waits here for the user; the store holds none of
    // its locks meanwhile, so the other instruments go on. Yes replaces a
    // file: only a deliberate choice may give it, never Enter.
    const ui::MessageBoxRequest request{m_frame.data(), platform::LoadString(textId),
                                        platform::LoadString(platform::IDS_CAPTION_INFO), ui::MsgButtons::YesNo,
                                        ui::MsgIcon::Question};
    return ui::AskAndWait(request, true) == ui::MsgAnswer::Yes;
}

void CAppArchivHost::Notify(const QString& text)
{
    ui::PostMessageBox({nullptr, text, platform::LoadString(platform::IDS_CAPTION_INFO), ui::MsgButtons::Ok,
                        ui::MsgIcon::Information});
}

void CAppArchivHost::NotifyNotWritten(const QString& text)
{
    ui::PostMessageBox({nullptr, text, platform::LoadString(platform::IDS_CAPTION_ERROR), ui::MsgButtons::Ok,
                        ui::MsgIcon::Warning});
}

void CAppArchivHost::ReportFileError(const QString& path)
{
    // Posted: the store may hold its locks here.
    QPointer<CMainFrame> frame = m_frame;
    if (!frame)
        return;
    QMetaObject::invokeMethod(
        frame.data(),
        [frame, path] {
            if (frame)
                if (CPristroj* device = frame->FindByFailedArchive(path))
                    device->StopOnFileError();
        },
        Qt::QueuedConnection);
}

void CAppArchivHost::ReportBlocksLost(const archive::LostBlocks& lost)
{
    qWarning("%s: %d archive block(s) with %d measurement(s) of %s given up", qPrintable(lost.path), lost.blocks,
             lost.measurements, qPrintable(lost.instrument));
    if (lost.explained)
        return;
    const QString text = QString::fromUtf8("Přístroj %1: %2 měření (počet bloků: %3) se nepodařilo zapsat do "
                                           "archivu %4. Tato data jsou ztracena.")
                             .arg(lost.instrument, QString::number(lost.measurements), QString::number(lost.blocks),
                                  QDir::toNativeSeparators(lost.path));
    TellLoss(text);
}

void CAppArchivHost::ReportMeterReadingsLost(const QString& instrument, const QString& path, int readings)
{
    qWarning("%s: %d meter reading(s) of %s given up", qPrintable(path), readings, qPrintable(instrument));
    TellLoss(QString::fromUtf8("Přístroj %1: data elektroměru (počet odečtů: %2) se nepodařilo zapsat do "
                               "archivu %3. Tato data jsou ztracena.")
                 .arg(instrument, QString::number(readings), QDir::toNativeSeparators(path)));
}

void CAppArchivHost::TellLoss(const QString& text)
{
    {
        // A box posted now would never be shown: the event loop has run
        // for the last time.
        std::lock_guard lock(m_exitLock);
        if (m_exiting) {
            m_lostAtExit << text;
            return;
        }
    }
    // Posted: the store may hold its locks here, and the recording goes on
    // (or ends) while the box is open.
    NotifyNotWritten(text);
}

void CAppArchivHost::SetExiting()
{
    std::lock_guard lock(m_exitLock);
    m_exiting = true;
}

void CAppArchivHost::ShowLossesAtExit(bool userPresent)
{
    QStringList texts;
    {
        std::lock_guard lock(m_exitLock);
        texts.swap(m_lostAtExit);
    }
    if (!texts.isEmpty() && userPresent)
        ui::ShowMessageBox(nullptr, texts.join(QLatin1Char('\n')), platform::LoadString(platform::IDS_CAPTION_ERROR),
                           ui::MsgButtons::Ok, ui::MsgIcon::Warning);
}
