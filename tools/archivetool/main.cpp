#include "tools/archivetool/ArchiveTool.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = archivetool::Run(QCoreApplication::arguments().mid(1), out, err);
    // What went to the standard output (a file on a disk that filled)
    // must have landed whole for the run to count as done.
    out.flush();
    if (out.status() != QTextStream::Ok) {
        err << "archivetool: " << QString::fromUtf8("standardní výstup se nepodařilo celý zapsat (disk může být plný).")
            << '\n';
        err.flush();
        return status == archivetool::kExitOk ? archivetool::kExitUsage : status;
    }
    return status;
}
