/*
 * Document commands of the VKT instrument: its settings sheet, the electricity meter dialog, and
 * opening the archive file recorded just before the current one. Each command returns quietly when
 * the document has no instrument entry.
 */
#include "analysers_vkt/VKT01Doc.h"

#include "analysers_vkt/VKTDetail.h"
#include "analysers_vkt/VKTElektromerDlg.h"
#include "archive_docs/ArchivDocHooks.h"
#include "archive/store/VKTArchivData.h"
#include "link/Pristroj.h"
#include "link/PristrojLinkBracket.h"
#include "platform/ui/MessageBox.h"
#include "shell/MavexApp.h"

#include <QDir>
#include <QFileInfo>

namespace analysers_vkt {

QString CVKT01Doc::DocString()
{
    return QStringLiteral("\nVKT\nVKT\n\n\nVKT01.Document\nVKT Document");
}

void CVKT01Doc::OnInstrumentSettings(QWidget* parent)
{
    CPristroj* entry = GetPristroj();
    if (!entry)
        return;
    OpenVKTSettings(parent, *entry, SheetSlot());
}

void CVKT01Doc::OnElectricityMeter(QWidget* parent)
{
    CPristroj* entry = GetPristroj();
    if (!entry)
        return;
    // The bracket lives across the whole dialog call.
    CPristrojLinkBracket link(*entry);
    OpenVKTElektromer(parent, *entry);
}

// Among the .vkt files in the folder, picks the one whose first record is the latest before
// `reference`. For example, with reference 1000 and files starting at 400, 900 and 1000, the file
// starting at 900 wins; 1000 is not earlier. Files that cannot be opened or have no time range are
// passed over. Because files are listed by name and only a strictly later start replaces the best,
// a tie keeps the first name.
QString CVKT01Doc::FindPreviousVKTArchive(const QString& folder, const QString& current, std::int64_t reference)
{
    QString best;
    std::int64_t bestStart = 0;
    const QString currentPath = current.isEmpty() ? QString() : QFileInfo(current).absoluteFilePath();
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.vkt")}, QDir::Files, QDir::Name)) {
        // The open file itself is skipped by comparing absolute paths.
        if (file.absoluteFilePath() == currentPath)
            continue;
        CVKTArchivData candidate;
        if (!candidate.Open(file.absoluteFilePath()))
            continue;
        platform::CTime first, last;
        const bool ranged = candidate.GetFileTimeRange(first, last);
        candidate.Close();
        if (!ranged)
            continue;
        const std::int64_t start = first.GetTime();
        if (start < reference && (best.isEmpty() || start > bestStart)) {
            best = file.absoluteFilePath();
            bestStart = start;
        }
    }
    return best;
}

void CVKT01Doc::OnOpenPreviousVKTFile(QWidget* parent)
{
    CPristroj* entry = GetPristroj();
    if (!entry)
        return;
    CArchivData* data = entry->GetArchivData();
    const QString current = data ? data->GetFilePath() : QString();
    platform::CTime first, last;
    const bool ranged = data && !current.isEmpty() && data->GetFileTimeRange(first, last);
    // The current file's first record is the reference; with no file or no range, the present time
    // is used instead.
    const std::int64_t reference = ranged ? std::int64_t(first.GetTime()) : platform::CTime::GetCurrentTime().GetTime();
    // Without a current file, the instrument entry's own folder is searched.
    const QString folder = current.isEmpty() ? entry->m_soubor : QFileInfo(current).absolutePath();
    const QString previous = FindPreviousVKTArchive(folder, current, reference);
    if (previous.isEmpty()) {
        ui::ErrorBox(parent, QStringLiteral("Požadovaný soubor nenalezen."), ui::MsgButtons::Ok, ui::MsgIcon::Error);
        return;
    }
    // If no handler for opening archives is installed, nothing opens.
    if (auto& hooks = CArchivDocHooks::Instance(); hooks.openArchiveFile)
        hooks.openArchiveFile(previous);
}

} // namespace analysers_vkt
