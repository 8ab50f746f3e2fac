#pragma once

#include "archive/store/ArchivHost.h"

#include <QPointer>
#include <QStringList>

#include <mutex>

class CMainFrame;

// The archive store's questions and reports in the running program: the
// questions as boxes over the main window, whichever thread asks (it waits
// for the answer), a file that can no longer be
// written stops the recording of its instrument on the main thread.
class CAppArchivHost : public IArchivHost {
public:
    explicit CAppArchivHost(CMainFrame* frame) : m_frame(frame) {}

    bool AskYesNo(int textId) override;
    void ReportFileError(const QString& path) override;
    // Posted: recording goes on while the box is open.
    void Notify(const QString& text) override;
    // A block that waits for its file is written with the next block: no
    // box (the user is told when the writes begin to fail).
    void ReportBlockNotWritten(const QString&, int) override {}
    // The log keeps every loss; the user is told of one nobody explained
    // to them, in a posted box, or once the program has ended.
    void ReportBlocksLost(const archive::LostBlocks& lost) override;
    // The program is ending: losses reported from now on are kept for
    // ShowLossesAtExit.
    void SetExiting();
    // GUI thread, once every instrument has stopped: one box with the
    // losses kept since SetExiting.
    void ShowLossesAtExit();

private:
    QPointer<CMainFrame> m_frame;
    std::mutex m_exitLock;
    bool m_exiting = false;   // m_exitLock
    QStringList m_lostAtExit; // m_exitLock
};
