#include "archive/store/ArchivData.h"

#include "archive/store/ArchivHost.h"
#include "archive/store/ArchivTitles.h"
#include "platform/Cp1250.h"
#include "platform/StringTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using platform::CTime;

namespace {

CArchivFileList& Files()
{
    return CArchivFileList::Instance();
}

// Asks through the archive's host; an answer given after the recording was
// stopped (and perhaps started again) while the user was being asked counts
// as No: it no longer governs the file the recording now writes to.
class CStopAwareHost final : public IArchivHost {
public:
    // `asking` is told when a question to the user opens and when it closes.
    CStopAwareHost(IArchivHost& host, std::function<bool()> stopped, std::function<void(bool)> asking)
        : m_host(host), m_stopped(std::move(stopped)), m_asking(std::move(asking))
    {
    }
    bool AskYesNo(int textId) override
    {
        m_asking(true);
        const bool yes = m_host.AskYesNo(textId);
        m_asking(false);
        m_declined = m_declined || !yes;
        return yes && !m_stopped();
    }
    // The user answered No to a question.
    bool Declined() const { return m_declined; }
    void ReportFileError(const QString& path) override { m_host.ReportFileError(path); }
    void ReportBlockNotWritten(const QString& path, int queuedBlocks) override
    {
        m_host.ReportBlockNotWritten(path, queuedBlocks);
    }
    void Notify(const QString& text) override { m_host.Notify(text); }
    void NotifyNotWritten(const QString& text) override { m_host.NotifyNotWritten(text); }
    void ReportBlocksLost(const archive::LostBlocks& lost) override { m_host.ReportBlocksLost(lost); }
    void ReportMeterReadingsLost(const QString& instrument, const QString& path, int readings) override
    {
        m_host.ReportMeterReadingsLost(instrument, path, readings);
    }

private:
    IArchivHost& m_host;
    std::function<bool()> m_stopped;
    std::function<void(bool)> m_asking;
    bool m_declined = false;
};

} // namespace

std::shared_ptr<CArchivFileEntry> CArchivData::CurrentEntry() const
{
    std::lock_guard file(m_fileLock);
    return fileEntry;
}

QString CArchivData::GetFilePath() const
{
    auto entry = CurrentEntry();
    return entry ? archive::DeepCopy(entry->GetPath()) : QString();
}

int CArchivData::CurrentGeneration() const
{
    std::lock_guard ring(ringLock);
    return m_generation;
}

QString CArchivData::HeaderName() const
{
    std::lock_guard ring(ringLock);
    return header ? archive::DeepCopy(header->name) : QString();
}

bool CArchivData::MakeWritable()
{
    return Files().MakeWritable(CurrentEntry(), false);
}

void CArchivData::InstallEntry(std::shared_ptr<CArchivFileEntry> entry, int generation)
{
    std::shared_ptr<CArchivFileEntry> previous;
    {
        std::lock_guard file(m_fileLock);
        previous = std::exchange(fileEntry, std::move(entry));
        m_openGeneration = generation;
    }
    m_readDamage = false;
    Files().Release(previous);
}

void CArchivData::Close()
{
    std::shared_ptr<CArchivFileEntry> previous;
    {
        std::lock_guard file(m_fileLock);
        previous = std::exchange(fileEntry, nullptr);
    }
    Files().Release(previous);
}

int CArchivData::Open(const QString& path)
{
    Close();
    auto entry = Files().Open(path, false, false, Host());
    if (!entry) {
        SetErrorText(platform::LoadString(platform::IDS_FILE_DAMAGED));
        return 0;
    }
    InstallEntry(std::move(entry), CurrentGeneration());
    return 1;
}

int CArchivData::OpenForAppend(const QString& path, const QString& instrument)
{
    const bool existed = QFileInfo::exists(path);
    Close();
    auto entry = Files().Open(path, true, true, Host());
    if (!entry) {
        SetErrorText(platform::LoadString(platform::IDS_FILE_DAMAGED));
        return 0;
    }
    InstallEntry(std::move(entry), CurrentGeneration());
    if (!existed)
        EnsureSettingsStream(instrument);
    return 1;
}

int CArchivData::OpenForWritingNamed(const QString& name, const QString& instrument, int generation, bool recording,
                                     bool askLater)
{
    int stops = 0;
    int openBefore = 0;
    {
        std::lock_guard file(m_fileLock);
        stops = m_stopCount;
        openBefore = m_openGeneration;
    }
    const auto stopped = [this, stops] {
        std::lock_guard file(m_fileLock);
        return m_stopCount != stops;
    };
    Close();
    auto entry = recording ? ClearPathForNewFile(name, instrument) : nullptr;
    const bool unfinished = entry != nullptr;
    if (!entry && askLater && !name.isEmpty() && (Files().Find(name) || QFileInfo::exists(name))) {
        // Only the user may let the new file replace the one in the way.
        // The question goes with the first write, on the thread that writes
        // the blocks; the recording measures on into memory meanwhile.
        std::lock_guard file(m_fileLock);
        std::lock_guard ring(ringLock);
        m_generation = std::max(m_generation, m_openGeneration) + 1;
        m_dueGeneration = m_generation;
        m_dueName = name;
        m_failedGeneration = -1;
        m_failedName.clear();
        return 1;
    }
    bool declined = false;
    archive::StorageStatus status = archive::StorageStatus::Ok;
    if (!entry && !name.isEmpty()) {
        CStopAwareHost host(Host(), stopped, [this](bool asking) {
            std::lock_guard file(m_fileLock);
            m_openerAsking = asking;
            m_openingDone.notify_all();
        });
        entry = Files().Open(name, true, false, host, &status);
        declined = host.Declined();
    }
    if (entry && stopped()) {
        // Whatever file the recording uses since its restart stays its own.
        // One made here holds nothing yet, not even its settings stream: left
        // behind it would read as another program's file, and the recording
        // taken up again would set it aside as damaged instead of making it.
        Files().Release(entry);
        if (!unfinished && !Files().Find(name))
            QFile::remove(name);
        return 0;
    }
    if (!entry) {
        // A file that was made but could not be written (a full disk) is
        // not refused: the next write makes it again. A path that cannot
        // be made (no folder, no right to write there) or a No is final.
        const bool noRoom = !declined && status == archive::StorageStatus::Failed;
        std::lock_guard file(m_fileLock);
        if (m_stopCount == stops && !noRoom) {
            m_failedGeneration = generation;
            m_failedName = name;
            m_failedDeclined = declined;
        }
        return 0;
    }
    InstallEntry(std::move(entry), generation);
    if (unfinished) {
        CompleteCreation(instrument);
    } else if (!EnsureSettingsStream(instrument)) {
        // Without its settings stream the new file would be taken for a
        // damaged one when it is next opened; it holds nothing else yet, so
        // it goes, and the next write makes it again.
        std::shared_ptr<CArchivFileEntry> made;
        {
            std::lock_guard file(m_fileLock);
            made = std::exchange(fileEntry, nullptr);
            m_openGeneration = openBefore;
        }
        Files().Release(made);
        if (!Files().Find(name))
            QFile::remove(name);
        return 0;
    }
    return 1;
}

int CArchivData::OpenForWriting(const QString& instrument)
{
    return OpenForWritingNamed(HeaderName(), instrument, CurrentGeneration(), false);
}

int CArchivData::CreateForImport(const QString& instrument)
{
    const QString name = HeaderName();
    Close();
    auto entry = name.isEmpty() ? nullptr : Files().CreateNew(name);
    if (!entry)
        return 0;
    InstallEntry(std::move(entry), CurrentGeneration());
    EnsureSettingsStream(instrument);
    return 1;
}

int CArchivData::ReportFileErrorLocked(const QString& name)
{
    if (!fileEntry)
        return 0;
    if (Files().Reopen(fileEntry, name, Host()))
        return 1;
    if (fileEntry->IsDead())
        fileEntry.reset(); // out of the list; else opened again for the next write
    return 0;
}

int CArchivData::ReportFileError(const QString& name)
{
    std::lock_guard file(m_fileLock);
    return ReportFileErrorLocked(name);
}

int CArchivData::ReadHeader()
{
    std::lock_guard file(m_fileLock);
    stamp.Read(fileEntry.get());
    auto storage = fileEntry ? fileEntry->GetStorage() : nullptr;
    QByteArray bytes;
    if (!storage || storage->ReadStream("hlavicka", bytes) != archive::StorageStatus::Ok)
        return 0;
    auto read = std::make_unique<CArchivHeader>();
    switch (archive::DecodeHeader(bytes, *read)) {
    case archive::HeaderDecode::Ok:
        break;
    case archive::HeaderDecode::Rejected:
        m_readDamage = true;
        return 0;
    case archive::HeaderDecode::Short:
        m_readDamage = true;
        ReportFileErrorLocked(QString());
        return 0;
    }
    fileEntry->NoteHeaderImage(bytes);
    std::lock_guard ring(ringLock);
    header = std::move(read);
    return 1;
}

int CArchivData::ReadBlock(int slot, CArchivRecordList& out, archive::CReadArena* arena)
{
    std::uint32_t slotStart = 0;
    {
        std::lock_guard ring(ringLock);
        if (!header || slot < 0 || slot >= header->SlotCount())
            return 0;
        slotStart = header->slotTable[std::size_t(slot)];
    }
    const std::size_t before = out.size();
    bool complete = false;
    const auto entry = CurrentEntry();
    if (auto storage = entry ? entry->GetStorage() : nullptr) {
        QByteArray bytes;
        const std::string name = archive::SlotStreamName(slot);
        complete = (arena ? storage->ReadStreamIn(name, bytes, *arena) : storage->ReadStream(name, bytes)) ==
                       archive::StorageStatus::Ok &&
                   archive::DecodeBlock(bytes, out);
    }
    if (complete)
        return 1;
    m_readDamage = true;
    const std::uint32_t last = out.size() > before ? out.back().time : slotStart;
    out.push_back({last + 2, kRecordError, platform::ToCp1250(platform::LoadString(platform::IDS_NOT_ALL_DATA_READ))});
    return 0;
}

int CArchivData::IsFileChanged()
{
    std::lock_guard file(m_fileLock);
    return stamp.Matches(fileEntry.get()) ? 0 : 1;
}

bool CArchivData::GetFileTimeRange(CTime& first, CTime& last)
{
    if (!ReadHeader())
        return false;
    std::lock_guard ring(ringLock);
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    for (std::uint32_t t : header->slotTable) {
        if (t == 0)
            continue;
        lo = lo == 0 ? t : std::min(lo, t);
        hi = std::max(hi, t);
    }
    if (lo == 0)
        return false;
    first = CTime(lo);
    last = CTime(hi);
    return true;
}

bool CArchivData::GetRecordTimeRange(CTime& first, CTime& last)
{
    if (!GetFileTimeRange(first, last))
        return false;
    std::vector<std::pair<std::uint32_t, int>> blocks; // start, slot: oldest first
    {
        std::lock_guard ring(ringLock);
        for (std::size_t slot = 0; slot < header->slotTable.size(); ++slot)
            if (header->slotTable[slot] != 0)
                blocks.emplace_back(header->slotTable[slot], int(slot));
    }
    std::sort(blocks.begin(), blocks.end());
    // The time of the first (or last) data record of the blocks in the
    // order given.
    const auto find = [this](auto begin, auto end, bool newest, CTime& time) {
        for (auto block = begin; block != end; ++block) {
            CArchivRecordList records;
            ReadBlock(block->second, records);
            if (newest)
                std::reverse(records.begin(), records.end());
            const auto data = std::find_if(records.begin(), records.end(), [](const CArchivRecord& r) { return r.IsData(); });
            if (data != records.end()) {
                time = CTime(data->time);
                return;
            }
        }
    };
    find(blocks.begin(), blocks.end(), false, first);
    find(blocks.rbegin(), blocks.rend(), true, last);
    return true;
}

bool CArchivData::PeekFileTimeRange(const QString& path, CTime& first, CTime& last, QString* instrument)
{
    // Looked at read-only first: a damaged file is left exactly as it is
    // for whoever sets it aside.
    archive::StorageStatus status = archive::StorageStatus::Ok;
    if (!Files().Find(path) && archive::InspectArchiveFile(path, Now(), &status) == archive::FoundArchive::Damaged)
        return false;
    CArchivData candidate;
    candidate.SetHost(&Host());
    if (!candidate.Open(path) || !candidate.GetFileTimeRange(first, last))
        return false;
    if (instrument)
        *instrument = candidate.GetInstrumentName();
    return true;
}

void CArchivData::FindPeriodFile(const QString& name, const QString& extension, QString& found, CTime since,
                                 CTime until, const QString& instrument)
{
    const QFileInfo base(name);
    const QDir dir = base.absoluteDir();
    const QStringList matches = dir.entryList({base.fileName() + QLatin1String("_Y*") + extension}, QDir::Files);
    const std::int64_t periodStart = since.GetTime();
    for (const QString& fileName : matches) {
        const QString path = dir.filePath(fileName);
        // A file is named after the hour its recording began, and the
        // recording's blocks start then: a name a day before the period
        // holds none of it. The file's modification time tells nothing of
        // its records (a file restored with its old times, written after the
        // clock was set back).
        const std::optional<QDateTime> named = archive::PeriodHourOf(fileName, extension);
        if (named && named->toSecsSinceEpoch() + 86400 < periodStart)
            continue;
        CTime first;
        CTime last;
        QString holds;
        if (!PeekFileTimeRange(path, first, last, &holds))
            continue;
        // A download merged into the file, or written as a new file over
        // it, puts records of earlier periods before the recording's own
        // (or in place of them, until the recording writes its next block);
        // the file is still the one its name gives to this period, as long
        // as its newest records are of this period or it holds this
        // instrument's records (another recording's file that merely bears
        // this period's name is not).
        const bool ours = since <= last || (!instrument.isEmpty() && holds == instrument);
        if (named && first < since && ours && named->toSecsSinceEpoch() >= periodStart)
            first = CTime(CTime::time_type(named->toSecsSinceEpoch()));
        if (since <= first && (until.GetTime() == 0 || first < until)) {
            since = first;
            found = path;
        }
    }
}

bool CArchivData::IsOtherPeriodFileDue(const QString& name, const QString& extension, int period, int lead)
{
    const CTime end = GetPeriodBoundary(period, 0, lead);
    {
        std::lock_guard ring(ringLock);
        if (!header)
            return false;
        if (periodEnd && end < *periodEnd)
            return true;
        if (!periodChangePending)
            return false;
    }
    QString found;
    FindPeriodFile(name, extension, found, GetPeriodBoundary(period, 1, lead), end);
    return !found.isEmpty() && QFileInfo(found) != QFileInfo(GetFilePath());
}
