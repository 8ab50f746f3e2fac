#include "charts/PrintToFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <cstdio>

namespace charts {

namespace {

// A PDF ends with its trailer's end mark; a file the disk cut short lacks
// it (the engine writes it last).
bool WholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    if (!file.seek(std::max<qint64>(0, file.size() - 64)))
        return false;
    const QByteArray tail = file.readAll();
    if (file.error() != QFileDevice::NoError || !tail.trimmed().endsWith("%%EOF"))
        return false;
#ifdef Q_OS_UNIX
    // The bytes on disk, not only in the cache: a share that keeps them
    // until the sync tells only here that it has no room.
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

} // namespace

CPrintToFile::CPrintToFile(QPrinter& printer) : m_printer(printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return;
    QTemporaryFile beside(printer.outputFileName() + QStringLiteral(".XXXXXX"));
    beside.setAutoRemove(false);
    // Where no file can be made beside it, the printout goes to the file
    // itself, as before.
    if (!beside.open())
        return;
    m_target = printer.outputFileName();
    m_beside = beside.fileName();
    beside.close();
    printer.setOutputFileName(m_beside);
}

CPrintToFile::~CPrintToFile()
{
    if (m_beside.isEmpty())
        return;
    QFile::remove(m_beside);
    m_printer.setOutputFileName(m_target);
}

bool CPrintToFile::Finish(QString& why)
{
    if (m_beside.isEmpty())
        return true;
    const bool whole = WholePdf(m_beside);
    if (whole
        && std::rename(QFile::encodeName(m_beside).constData(), QFile::encodeName(m_target).constData()) == 0) {
        m_printer.setOutputFileName(m_target);
        m_beside.clear();
        return true;
    }
    why = FailedText(whole ? QString::fromUtf8("soubor nelze uložit.")
                           : QString::fromUtf8("soubor se nepodařilo celý zapsat (disk je nejspíš plný)."));
    return false;
}

QString CPrintToFile::StoppedText() const
{
    // The engine stops a job at the next page once its file refused a
    // write; the file beside was not written whole.
    return FailedText(QString::fromUtf8("soubor se nepodařilo celý zapsat (disk je nejspíš plný)."));
}

QString CPrintToFile::FailedText(const QString& reason) const
{
    QString text =
        QString::fromUtf8("Tisk do souboru „%1“ se nezdařil: %2").arg(QDir::toNativeSeparators(m_target), reason);
    if (QFileInfo::exists(m_target))
        text += QString::fromUtf8(" Dřívější soubor zůstal beze změny.");
    return text;
}

} // namespace charts
