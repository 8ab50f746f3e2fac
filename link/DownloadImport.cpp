#include "link/DownloadImport.h"

#include "archive/store/VKArchivImport.h"
#include "archive/store/VKTArchivImport.h"
#include "model/Iden.h"
#include "model/UniTyp.h"
#include "model/VKNoteBook.h"
#include "model/VKTConfig.h"
#include "model/VKTNoteBook.h"
#include "platform/Archive.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

CImportRawBlock RawBlock(const CUniTyp& block)
{
    return {int(block.GetCount()), int(block.GetItemSize()), block.GetData()};
}

struct VKFamily {
    using NoteBook = CVKNoteBook;
    using Config = CVKConfig;
    using Status = CVKStatus;
    using Archive = CVKDownloadArchivData;
    static constexpr char kSuffix[] = ".vk";

    VKFamily(const Status& status, const Config& config)
        : layout(CVKRecordLayout::From(status, config)), period(status.GetRecordPeriodSeconds())
    {
    }
    static CTime Oldest(const Status& status) { return status.GetOldestRecordTime(); }
    // The first block opens the off-line section; the cursor runs on by the period.
    int Import(Archive& archive, bool first, CTime& t, const CUniTyp& block, const Status& status,
               const Config& config, const CIden& iden, const CDownloadTarget& target)
    {
        const CImportRawBlock raw = RawBlock(block);
        if (target.HasRange())
            return first ? archive.ImportDownloadedRangeWithEvents(t, raw, layout, period, status, config, iden,
                                                                   target.rangeFrom, target.rangeTo)
                         : archive.ImportDownloadedRange(t, raw, layout, period, status, config, iden,
                                                         target.rangeFrom, target.rangeTo);
        return first ? archive.ImportDownloadedBlockWithEvents(t, raw, layout, period, status, config, iden)
                     : archive.ImportDownloadedBlock(t, raw, layout, period, status, config, iden);
    }
    CTime EndTime(CTime t) const { return CTime(CTime::time_type(std::int64_t(t.GetTime()) - period)); }
    // The start of a range over the whole download from the time base `t`:
    // the records follow it at the period.
    static CTime RangeStart(CTime t) { return t; }

    CVKRecordLayout layout;
    int period;
};

struct VKTFamily {
    using NoteBook = CVKTNoteBook;
    using Config = CVKTConfig;
    using Status = CVKTStatus;
    using Archive = CVKTDownloadArchivData;
    static constexpr char kSuffix[] = ".vkt";

    VKTFamily(const Status&, const Config&) {}
    static CTime Oldest(const Status& status) { return status.GetOldestTime(); }
    int Import(Archive& archive, bool first, CTime& t, const CUniTyp& block, const Status& status,
               const Config& config, const CIden& iden, const CDownloadTarget& target)
    {
        const CImportRawBlock raw = RawBlock(block);
        if (target.HasRange())
            return first ? archive.ImportDownloadedRangeWithEvents(t, raw, status, config, iden, target.rangeFrom,
                                                                   target.rangeTo)
                         : archive.ImportDownloadedRange(t, raw, status, config, iden, target.rangeFrom,
                                                         target.rangeTo);
        return first ? archive.ImportDownloadedBlockWithEvents(t, raw, status, config, iden)
                     : archive.ImportDownloadedBlock(t, raw, status, config, iden);
    }
    static CTime EndTime(CTime t) { return t; }
    // Each record carries its own time, which may lie before the time base.
    static CTime RangeStart(CTime) { return CTime(CTime::time_type(0)); }
};

// The recording of the instrument that records into a file to be merged
// into is held while the merge runs and goes on when this goes, whatever
// became of the merge; what it measured meanwhile follows the merged
// records. Declared before the file's archive object, which then closes
// first: the recording opens its file again, and one still held here would
// not be its file to resume.
class RecordingPause {
public:
    RecordingPause(IDownloadImportHost& host, const QString& file) : m_file(file)
    {
        CPristroj* live = host.FindDevice(file);
        // The name may have been typed otherwise: the import goes by the
        // recording's own, so that one open file serves the import, the
        // recording and the window opened on it.
        if (const CArchivData* archive = live ? live->GetArchivData() : nullptr) {
            if (const QString recorded = archive->GetFilePath(); !recorded.isEmpty())
                m_file = recorded;
        }
        if (!live || !live->m_merit || !live->m_zaznamenavat)
            return;
        m_live = live;
        // Taken before the hold: every measurement the recording holds from
        // then on is stamped later.
        if (const CArchivData* recording = live->GetArchivData())
            m_until = recording->Now();
        m_held = live->HoldRecordingForMerge(true);
    }
    ~RecordingPause()
    {
        // A hold the thread has not taken yet is let go all the same: the
        // thread takes the two in order.
        if (m_live)
            m_live->HoldRecordingForMerge(false);
    }
    RecordingPause(const RecordingPause&) = delete;
    RecordingPause& operator=(const RecordingPause&) = delete;

    // False while the recording may still write into the file.
    bool Safe() const { return !m_live || m_held; }
    const QString& File() const { return m_file; }
    // The time the held recording goes on from; invalid when nothing
    // records into the file. Downloaded records stamped later (by an
    // instrument whose clock runs ahead of the computer's) would stand
    // before the recording's next measurements: the file would go back in
    // time. That time is the recording's to cover.
    CTime Until() const { return m_until; }

private:
    QString m_file;
    CTime m_until{CTime::kInvalid};
    CPristroj* m_live = nullptr;
    bool m_held = false;
};

template <class Family>
class Importer {
public:
    Importer(const CDownloadJob& job, const CDownloadTarget& target, IDownloadImportHost& host)
        : m_job(job), m_target(target), m_host(host)
    {
    }

    int Run()
    {
        QFile file(m_job.m_tempPath);
        if (!file.open(QIODevice::ReadOnly))
            return Fail(QString::fromUtf8(download_texts::kTempOpenFailed));
        int result = kImportFailed;
        try {
            m_bytes = file.readAll();
            file.close();
            platform::SerialArchive ar(m_bytes);
            ReadHead(ar);
            result = Convert(ar);
        } catch (const std::exception&) {
            // The temporary file stays for another target.
            return Fail(QString::fromUtf8(download_texts::kTempOpenFailed));
        }
        // A range is one of several read from the same file.
        if (result == kImportDone && !m_target.HasRange())
            QFile::remove(m_job.m_tempPath);
        return result;
    }

private:
    enum class Stored { Records, Nothing, Failed };

    // The records before the blocks.
    void ReadHead(platform::SerialArchive& ar)
    {
        m_iden.Serialize(ar);
        m_notebook.Serialize(ar);
        m_config.Serialize(ar);
        m_status.Serialize(ar);
    }

    // The blocks are converted once into a file of the download's own, to
    // learn whether anything is stored at all; only then is the target
    // made. Made first, it would be an archive the user agreed to have
    // replaced by the download (or the file an instrument records into),
    // emptied and gone while the user is told that nothing was stored.
    Stored TryBlocks(Family& family, CTime t, CTime until, QString& why)
    {
        platform::SerialArchive ar(m_bytes);
        ReadHead(ar);
        typename Family::Archive trial;
        m_host.PrepareArchive(trial);
        trial.SetClockAgreement(m_job.m_clockSynchronised);
        if (!trial.NewHeader(m_job.m_tempPath + QString::fromLatin1(Family::kSuffix), m_job.m_pristroj.m_nazev)) {
            why = OpenFailedText(trial);
            return Stored::Failed;
        }
        const Stored stored = ImportBlocks(ar, family, trial, t, until);
        if (stored == Stored::Failed)
            why = trial.GetErrorText();
        trial.DeleteFile();
        return stored;
    }

    int Convert(platform::SerialArchive& ar)
    {
        Family family(m_status, m_config);
        const auto* interval = dynamic_cast<const CDownloadIntervalJob*>(&m_job);
        CTime t = m_target.intervalMode && interval ? interval->m_from : Family::Oldest(m_status);
        // Without a time base no record can be placed: the download is
        // kept rather than thrown away as if the instrument had been empty.
        if (!t.IsValid())
            return NothingStored();
        typename Family::Archive download;
        m_host.PrepareArchive(download);
        download.SetClockAgreement(m_job.m_clockSynchronised);
        const QString name = m_job.m_pristroj.m_nazev;
        Stored stored = Stored::Records;
        QString why;
        if (m_target.mode == 0) {
            QString file;
            {
                // Written over, the file an instrument records into is held
                // as for a merge: the recording must not write into the
                // file being made, nor the import into the recording's. It
                // then goes on in the new file, after the downloaded blocks.
                const RecordingPause pause(m_host, m_target.newFile);
                file = pause.File();
                // Let go before the recording takes the file up again, also
                // when a damaged download ends the import midway.
                const auto letGo = qScopeGuard([&download] { download.Close(); });
                if (!pause.Safe()) {
                    stored = Stored::Failed;
                    why = OpenFailedText(download);
                } else if (QFileInfo::exists(file)
                           && (stored = TryBlocks(family, t, pause.Until(), why)) != Stored::Records) {
                    // The target is as it was; one not there yet has nothing
                    // to lose and is not tried first.
                } else if (!download.NewHeader(file, name)) {
                    stored = Stored::Failed;
                    why = OpenFailedText(download);
                } else if (stored = ImportBlocks(ar, family, download, t, pause.Until()); stored != Stored::Records) {
                    why = Discard(download);
                }
            }
            if (stored != Stored::Records)
                return Tell(stored, why);
            m_host.OpenArchiveFile(file);
            return kImportDone;
        }
        {
            const RecordingPause pause(m_host, m_target.existingFile);
            typename Family::Archive existing;
            m_host.PrepareArchive(existing);
            // A recording that has not stopped may still write into the file.
            if (!pause.Safe() || !existing.OpenByPath(pause.File())
                || !download.NewHeader(m_job.m_tempPath + QString::fromLatin1(Family::kSuffix), name)) {
                stored = Stored::Failed;
                why = OpenFailedText(download);
            } else if (stored = ImportBlocks(ar, family, download, t, pause.Until()); stored != Stored::Records) {
                why = Discard(download);
            } else {
                if (!existing.ImportTempFile(download)) {
                    stored = Stored::Failed;
                    why = existing.GetErrorText();
                }
                download.DeleteFile();
            }
        }
        // Told only once the recording goes on: a box may wait long for the user.
        return stored == Stored::Records ? kImportDone : Tell(stored, why);
    }

    // Nothing: no block held a record to open the off-line section at (or,
    // for a range, to store).
    Stored ImportBlocks(platform::SerialArchive& ar, Family& family, typename Family::Archive& download, CTime& t,
                        CTime until)
    {
        CDownloadTarget target = m_target;
        if (until.IsValid()) {
            if (!target.HasRange())
                target.rangeFrom = Family::RangeStart(t);
            if (!target.rangeTo.IsValid() || until < target.rangeTo)
                target.rangeTo = until;
        }
        for (;;) {
            CUniTyp block;
            block.Serialize(ar);
            if (block.GetCount() == 0)
                break;
            // A VKT block may hold no record to open the section at: the
            // next one is offered as the first then.
            const bool first = !download.SectionOpened();
            const int result = family.Import(download, first, t, block, m_status, m_config, m_iden, target);
            if (download.WriteFailed())
                return Stored::Failed;
            // A range ends with the call that met a record beyond it; a 0
            // before the section opened only says that it could not open.
            if (target.HasRange() && result == 0 && download.SectionOpened())
                break;
        }
        // A period without a downloaded record gets no file of its own and
        // nothing merged into its file.
        if (!download.SectionOpened() || (target.HasRange() && !download.RecordsStored()))
            return Stored::Nothing;
        CTime end = family.EndTime(t);
        if (target.HasRange() && target.rangeTo < end)
            end = target.rangeTo;
        return download.AddDownloadEvent(end) ? Stored::Records : Stored::Failed;
    }

    // A file the import could not make: a full disk is named as such.
    static QString OpenFailedText(const typename Family::Archive& download)
    {
        return download.NoSpace() ? download.GetErrorText() : QString::fromUtf8(download_texts::kDataOpenFailed);
    }

    // The file the records were going into goes: it holds a part of them at
    // most, and the downloaded file keeps them all.
    static QString Discard(typename Family::Archive& download)
    {
        const QString why = download.GetErrorText();
        download.DeleteFile();
        return why;
    }

    int Tell(Stored stored, const QString& why) { return stored == Stored::Nothing ? NothingStored() : Fail(why); }

    int Fail(const QString& text)
    {
        m_host.ShowError(text, QString::fromUtf8(download_texts::kErrorCaption));
        return kImportFailed;
    }

    int NothingStored()
    {
        // A period of several is read from the same file again.
        const QString kept = m_target.HasRange() ? m_job.m_tempPath : m_host.KeepDownload(m_job.m_tempPath);
        m_host.ShowError(QString::fromUtf8(download_texts::kNothingStored).arg(kept),
                         QString::fromUtf8(download_texts::kErrorCaption));
        return kImportNothingStored;
    }

    const CDownloadJob& m_job;
    const CDownloadTarget& m_target;
    IDownloadImportHost& m_host;
    QByteArray m_bytes;
    CIden m_iden;
    typename Family::NoteBook m_notebook;
    typename Family::Config m_config;
    typename Family::Status m_status;
};

} // namespace

int ImportVKArchive(const CDownloadJob& job, const CDownloadTarget& target, IDownloadImportHost& host)
{
    return Importer<VKFamily>(job, target, host).Run();
}

int ImportVKTArchive(const CDownloadJob& job, const CDownloadTarget& target, IDownloadImportHost& host)
{
    return Importer<VKTFamily>(job, target, host).Run();
}
