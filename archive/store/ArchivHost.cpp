/*
 * Defines the archive-write logging category, which shows only warnings and worse by default, and
 * a host that answers No and drops every report.
 */
#include "archive/store/ArchivHost.h"

Q_LOGGING_CATEGORY(lcArchivWrite, "qorin.archive.write", QtWarningMsg)

namespace {

class SilentHost final : public IArchivHost {
public:
    bool AskYesNo(int) override { return false; }
    void ReportFileError(const QString&) override {}
    void ReportBlockNotWritten(const QString&, int) override {}
    void ReportBlocksLost(const archive::LostBlocks&) override {}
};

} // namespace

IArchivHost& SilentArchivHost()
{
    // A function-local static: built on first use and shared by every caller.
    static SilentHost host;
    return host;
}
