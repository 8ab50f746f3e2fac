/*
 * Deals with an archive file that is damaged or was never finished, when recording resumes into it
 * or a new file is due at its path. ProbeFile gives the verdict: a file no entry in this process
 * holds is inspected read-only first, and only then opened through the shared file list so its
 * storage can be inspected. OpenExistingForRecording and ClearPathForNewFile act on that verdict.
 * A usable file is installed, and an unfinished one gets its settings stream. A damaged one is
 * moved aside, or deleted if it is empty, and logged.
 */
#include "archive/store/ArchivData.h"

#include "archive/store/ArchivHost.h"
#include "archive/store/ArchivSetAside.h"
#include "platform/StringTable.h"

#include <QFile>
#include <QFileInfo>

using archive::StorageStatus;

namespace {

QString SetAsideText(const QString& instrument, const QString& path, const QString& aside)
{
    return QString::fromUtf8("Přístroj %1: archiv %2 je poškozený nebo nevěrohodný, byl odložen beze změny jako %3. "
                             "Záznam pokračuje do nového souboru.")
        .arg(instrument, QFileInfo(path).fileName(), QFileInfo(aside).fileName());
}

QString EmptyFileText(const QString& path)
{
    return QString::fromUtf8("Prázdný archiv %1 (jeho založení nebylo dokončeno) byl nahrazen novým.")
        .arg(QFileInfo(path).fileName());
}

} // namespace

bool CArchivData::SetAsideFile(const QString& path, const QString& instrument)
{
    // A zero-length file is deleted rather than moved, and only gets a record: the host is not
    // notified.
    if (QFileInfo(path).size() == 0) {
        if (!QFile::remove(path))
            return false;
        AddRecord(EmptyFileText(path), kRecordError);
        return true;
    }
    // The aside name comes from the path and the current time.
    const QString aside = archive::DamagedFileName(path, Now());
    if (!CArchivFileList::Instance().MoveAside(path, aside))
        return false;
    const QString text = SetAsideText(instrument, path, aside);
    AddRecord(text, kRecordError);
    Host().Notify(text);
    return true;
}

// A file nobody in this process holds is looked at read-only first, so that
// one set aside is the very file that was found.
archive::FoundArchive CArchivData::ProbeFile(const QString& path, std::shared_ptr<CArchivFileEntry>& entry,
                                             StorageStatus& status)
{
    // Reset first, because a file already held here skips the read-only inspection that would
    // otherwise set it.
    status = StorageStatus::Ok;
    if (!CArchivFileList::Instance().Find(path)) {
        const archive::FoundArchive found = archive::InspectArchiveFile(path, Now(), &status);
        // A failed look or a Damaged verdict returns before any open, so the file is left
        // untouched for SetAsideFile.
        if (status != StorageStatus::Ok || found == archive::FoundArchive::Damaged)
            return found;
    }
    entry = CArchivFileList::Instance().OpenExisting(path, &status);
    auto storage = entry ? entry->GetStorage() : nullptr;
    // No entry or no storage counts as Damaged.
    return storage ? archive::InspectArchive(*storage, Now()) : archive::FoundArchive::Damaged;
}

CArchivData::RecordingFile CArchivData::OpenExistingForRecording(const QString& path, const QString& instrument)
{
    // Closing first releases the current entry before the path is probed.
    Close();
    std::shared_ptr<CArchivFileEntry> entry;
    StorageStatus status = StorageStatus::Ok;
    const archive::FoundArchive found = ProbeFile(path, entry, status);
    // Gone tells the caller the path is free for a new file.
    if (status == StorageStatus::NotFound)
        return RecordingFile::Gone;
    if (entry && found != archive::FoundArchive::Damaged) {
        InstallEntry(std::move(entry), CurrentGeneration());
        if (found == archive::FoundArchive::Unfinished)
            CompleteCreation(instrument);
        else
            EnsureSettingsStream(instrument);
        return RecordingFile::Open;
    }
    CArchivFileList::Instance().Release(entry);
    // Held by another program: not damaged, and not ours to move.
    if (status != StorageStatus::Ok && status != StorageStatus::Failed) {
        SetErrorText(platform::LoadString(platform::IDS_FILE_DAMAGED));
        return RecordingFile::Failed;
    }
    if (!SetAsideFile(path, instrument)) {
        SetErrorText(platform::LoadString(platform::IDS_FILE_DAMAGED));
        return RecordingFile::Failed;
    }
    // The file was set aside, so the path is free again, as in the NotFound case.
    return RecordingFile::Gone;
}

void CArchivData::CompleteCreation(const QString& instrument)
{
    // A file that already yields an instrument name is complete.
    if (!GetInstrumentName().isEmpty())
        return;
    auto entry = CurrentEntry();
    auto storage = entry ? entry->GetStorage() : nullptr;
    if (auto created = storage ? storage->CreateStream("nastaveni") : nullptr) {
        CArchivStream stream(std::move(created));
        WriteStringToStream(instrument, stream);
    }
    // An empty name makes ReportFileError reopen the current entry through the file list.
    ReportFileError(QString());
}

std::shared_ptr<CArchivFileEntry> CArchivData::ClearPathForNewFile(const QString& path, const QString& instrument)
{
    // Only an existing path that no entry in this process holds is cleared; otherwise nothing is
    // returned.
    if (path.isEmpty() || CArchivFileList::Instance().Find(path) || !QFileInfo::exists(path))
        return nullptr;
    std::shared_ptr<CArchivFileEntry> entry;
    StorageStatus status = StorageStatus::Ok;
    const archive::FoundArchive found = ProbeFile(path, entry, status);
    // An unfinished file is handed back so the caller can complete it instead of replacing it.
    if (entry && found == archive::FoundArchive::Unfinished)
        return entry;
    CArchivFileList::Instance().Release(entry);
    // The result of SetAsideFile is not checked; the caller gets nullptr either way.
    if (found == archive::FoundArchive::Damaged && (status == StorageStatus::Ok || status == StorageStatus::Failed))
        SetAsideFile(path, instrument);
    return nullptr;
}
