/*
 * Keeps two storage streams of the current entry. "nastaveni" holds a length-prefixed instrument
 * name, two DWORD lengths A and B, then A bytes of section 0 and B bytes of section 1. A write
 * runs OpenSettingsSection, which repairs the frame and positions the stream, then the caller's
 * bytes, then CloseSettingsSection, which rewrites the lengths. For section 0 the old section 1 is
 * held in saved and appended again. WriteSettingsSection runs that sequence unless the stored
 * bytes already match, and OpenBexor opens or creates "bexor" and checks it with the caller's
 * index reader.
 */
#include "archive/store/ArchivData.h"

#include "platform/StringTable.h"

namespace {

const std::string kSettingsStream = "nastaveni";
const std::string kBexorStream = "bexor";

// The framing fields of "nastaveni": the instrument name string of L bytes
// (after its 4-byte length), then the lengths A and B of the two sections.
struct SettingsFrame {
    DWORD nameLength = 0;
    DWORD sectionA = 0;
    DWORD sectionB = 0;

    // With a 10-byte name the lengths sit at 14 and the sections start at 22; section 1 starts at
    // 22 + A.
    std::int64_t LengthsAt() const { return 4 + std::int64_t(nameLength); }
    std::int64_t SectionsAt() const { return LengthsAt() + 8; }
};

bool IsNegative(DWORD value)
{
    // A length with its top bit set is treated as damaged.
    return std::int32_t(value) < 0;
}

// The initial content: the name 32437 and two empty sections.
bool WriteInitialContent(CArchivStream& stream)
{
    return WriteStringToStream(platform::LoadString(platform::IDS_UNKNOWN_NAME), stream)
           && WriteDwordToStream(0, stream) && WriteDwordToStream(0, stream);
}

} // namespace

int CArchivData::EnsureSettingsStream(const QString& instrument)
{
    auto entry = CurrentEntry();
    auto storage = entry ? entry->GetStorage() : nullptr;
    if (!storage)
        return 0;
    archive::StorageStatus status = archive::StorageStatus::Ok;
    // Only a NotFound status leads to creation; an open stream or any other status returns 1 and
    // changes nothing.
    if (storage->OpenStream(kSettingsStream, &status) || status != archive::StorageStatus::NotFound)
        return 1;
    bool written = false;
    if (auto created = storage->CreateStream(kSettingsStream)) {
        CArchivStream stream(std::move(created));
        // Only the name is written; OpenSettingsSection later adds the zero lengths when it cannot
        // read them.
        written = WriteStringToStream(instrument, stream) != 0;
    }
    // Success needs both the write and a nonzero ReportFileError.
    const bool onDisk = ReportFileError(QString()) != 0;
    return written && onDisk ? 1 : 0;
}

QString CArchivData::GetInstrumentName()
{
    auto entry = CurrentEntry();
    auto storage = entry ? entry->GetStorage() : nullptr;
    auto raw = storage ? storage->OpenStream(kSettingsStream) : nullptr;
    if (!raw)
        return QString();
    CArchivStream stream(std::move(raw));
    QString name;
    return ReadStringFromStream(name, stream) ? name : QString();
}

std::unique_ptr<CArchivStream> CArchivData::OpenSettingsStream(int section, QString& instrument, DWORD& length)
{
    instrument.clear();
    auto entry = CurrentEntry();
    auto storage = entry ? entry->GetStorage() : nullptr;
    auto raw = storage ? storage->OpenStream(kSettingsStream) : nullptr;
    if (!raw)
        return nullptr;
    auto stream = std::make_unique<CArchivStream>(std::move(raw));
    DWORD a = 0;
    DWORD b = 0;
    // After the frame is read, the stream sits at the start of section 0.
    if (!ReadStringFromStream(instrument, *stream) || !ReadDwordFromStream(a, *stream)
        || !ReadDwordFromStream(b, *stream))
        return nullptr;
    if (section == 1) {
        // Section 1 is reached by skipping A bytes; length is left unset on every failing path.
        if (stream->Seek(std::int64_t(a), CArchivStream::FromCurrent) < 0)
            return nullptr;
        length = b;
    } else {
        length = a;
    }
    return stream;
}

std::unique_ptr<CArchivStream> CArchivData::OpenSettingsSection(int section, std::optional<QByteArray>& saved)
{
    saved.reset();
    // The file is made writable first because every path below may rewrite or truncate the stream.
    MakeWritable();
    auto entry = CurrentEntry();
    auto storage = entry ? entry->GetStorage() : nullptr;
    if (!storage)
        return nullptr;
    archive::StorageStatus status = archive::StorageStatus::Ok;
    auto raw = storage->OpenStream(kSettingsStream, &status);
    // A missing stream is created empty and rebuilt below; any other open failure ends here.
    if (!raw && status == archive::StorageStatus::NotFound)
        raw = storage->CreateStream(kSettingsStream);
    if (!raw)
        return nullptr;
    auto stream = std::make_unique<CArchivStream>(std::move(raw));
    // Releases the stream, drops saved and reports the error against HeaderName.
    auto fail = [this, &stream, &saved]() -> std::unique_ptr<CArchivStream> {
        stream.reset();
        saved.reset();
        ReportFileError(HeaderName());
        return nullptr;
    };

    SettingsFrame frame;
    const std::int64_t size = stream->GetSize();
    if (size < 0)
        return fail();
    // An unreadable name length means an empty or too short stream, which gets the initial
    // content.
    if (!ReadDwordFromStream(frame.nameLength, *stream)) {
        if (!stream->SeekTo(0) || !WriteInitialContent(*stream))
            return fail();
    } else if (frame.LengthsAt() > size) {
        // The name runs past the end: the stream is rebuilt from scratch.
        if (!stream->SetSize(0) || !stream->SeekTo(0) || !WriteInitialContent(*stream))
            return fail();
    } else {
        stream->SeekTo(frame.LengthsAt());
        // Unreadable or negative lengths are reset to zero, and everything after the name is cut.
        if (!ReadDwordFromStream(frame.sectionA, *stream) || !ReadDwordFromStream(frame.sectionB, *stream)
            || IsNegative(frame.sectionA) || IsNegative(frame.sectionB)) {
            frame.sectionA = frame.sectionB = 0;
            if (!stream->SetSize(frame.LengthsAt()) || !stream->SeekTo(frame.LengthsAt())
                || !WriteDwordToStream(0, *stream) || !WriteDwordToStream(0, *stream))
                return fail();
        }
    }
    // The name length is read again because a rebuild above may have written a different name and
    // so moved the lengths.
    if (!stream->SeekTo(0) || !ReadDwordFromStream(frame.nameLength, *stream))
        return fail();

    if (section == 1) {
        // Section 1 is positioned at its own start, so the new bytes replace it and
        // CloseSettingsSection cuts any tail.
        if (!stream->SeekTo(frame.SectionsAt() + std::int64_t(frame.sectionA)))
            return fail();
        return stream;
    }
    if (frame.sectionB > 0) {
        QByteArray keep(qsizetype(frame.sectionB), '\0');
        stream->SeekTo(frame.SectionsAt() + std::int64_t(frame.sectionA));
        // If section 1 cannot be read in full, saved stays empty and CloseSettingsSection sets B
        // to 0.
        if (stream->Read(keep.data(), keep.size()) == keep.size())
            saved = std::move(keep);
    }
    // Section 0 is rewritten from scratch: the stream is cut at the section start, dropping the
    // old sections 0 and 1.
    if (!stream->SetSize(frame.SectionsAt()) || !stream->SeekTo(frame.SectionsAt()))
        return fail();
    return stream;
}

int CArchivData::CloseSettingsSection(std::unique_ptr<CArchivStream> stream, int section,
                                      std::optional<QByteArray>& saved)
{
    if (!stream) {
        saved.reset();
        return 0;
    }
    auto fail = [this, &stream, &saved]() {
        stream.reset();
        saved.reset();
        ReportFileError(HeaderName());
        return 0;
    };
    // The caller's write position marks the end of the section just written.
    const std::int64_t end = stream->GetPosition();
    SettingsFrame frame;
    if (!stream->SeekTo(0) || !ReadDwordFromStream(frame.nameLength, *stream) || !stream->SeekTo(frame.LengthsAt())
        || !ReadDwordFromStream(frame.sectionA, *stream) || !ReadDwordFromStream(frame.sectionB, *stream))
        return fail();
    if (section == 0) {
        // Sections at 22 and 30 bytes written give end 52 and A = 30; a saved 8-byte section 1
        // then fills 52..60, with B kept as read.
        frame.sectionA = DWORD(end - frame.SectionsAt());
        if (!saved)
            frame.sectionB = 0;
    } else {
        // With A = 30 and end 70, B = 70 - 22 - 30 = 18.
        frame.sectionB = DWORD(end - frame.SectionsAt() - std::int64_t(frame.sectionA));
    }
    if (!stream->SeekTo(frame.LengthsAt()) || !WriteDwordToStream(frame.sectionA, *stream)
        || !WriteDwordToStream(frame.sectionB, *stream))
        return fail();
    if (section == 0 && saved) {
        if (!stream->SeekTo(end) || stream->Write(saved->constData(), saved->size()) != saved->size())
            return fail();
    } else if (section == 1) {
        stream->SetSize(end); // no stale tail after a shorter section
    }
    // The stream is consumed on every path; 1 means the lengths and any saved bytes were written.
    stream.reset();
    saved.reset();
    return 1;
}

bool CArchivData::WriteSettingsSection(int section, const QByteArray& bytes)
{
    {
        QString instrument;
        DWORD length = 0;
        // Unchanged bytes return true without opening for writing, so a read-only file is left as
        // it is.
        if (auto stored = OpenSettingsStream(section, instrument, length); stored && length == DWORD(bytes.size())) {
            QByteArray held(bytes.size(), '\0');
            if (stored->Read(held.data(), held.size()) == held.size() && held == bytes)
                return true;
        }
    }
    // Viewing alone changes nothing in a file that a write would rewrite.
    if (auto entry = CurrentEntry(); entry && entry->IsReadOnly()
        && (m_readDamage || !CArchivFileList::Instance().MakeWritable(entry, true)))
        return false;
    std::optional<QByteArray> saved;
    std::unique_ptr<CArchivStream> stream = OpenSettingsSection(section, saved);
    if (!stream)
        return false;
    // A short write reports the error and leaves the lengths as they were.
    if (stream->Write(bytes.constData(), bytes.size()) != bytes.size()) {
        ReleaseAndReportError(stream);
        return false;
    }
    return CloseSettingsSection(std::move(stream), section, saved) == 1;
}

int CArchivData::ReleaseAndReportError(std::unique_ptr<CArchivStream>& stream)
{
    stream.reset();
    ReportFileError(HeaderName());
    // Always returns 1, whatever ReportFileError reports.
    return 1;
}

int CArchivData::ReleaseStream(std::unique_ptr<CArchivStream>& stream)
{
    stream.reset();
    return 1;
}

int CArchivData::OpenBexor(std::unique_ptr<CArchivStream>& stream, bool create,
                           const std::function<bool(CArchivStream&)>& readIndex)
{
    // The caller's stream is released first and stays empty on every failing return.
    stream.reset();
    if (create)
        MakeWritable();
    auto entry = CurrentEntry();
    auto storage = entry ? entry->GetStorage() : nullptr;
    if (!storage)
        return 0;
    archive::StorageStatus status = archive::StorageStatus::Ok;
    auto raw = storage->OpenStream(kBexorStream, &status);
    if (!raw) {
        // A missing stream is created only when create is set and the status is NotFound; the new
        // stream is handed back without calling readIndex.
        if (!create || status != archive::StorageStatus::NotFound)
            return 0;
        raw = storage->CreateStream(kBexorStream);
        if (!raw)
            return 0;
        stream = std::make_unique<CArchivStream>(std::move(raw));
        return 1;
    }
    auto opened = std::make_unique<CArchivStream>(std::move(raw));
    const std::int64_t size = opened->GetSize();
    if (size == 0) // a stream made earlier that holds no block yet
        return create ? (stream = std::move(opened), 1) : 0;
    if (size < 0 || !readIndex(*opened)) {
        // Meter data that cannot be indexed are kept for rescue, never
        // replaced by an empty stream.
        SetErrorText(platform::LoadString(platform::IDS_FILE_DAMAGED));
        // The damaged-file text is stored for GetErrorText, and the caller's stream stays empty.
        return 0;
    }
    stream = std::move(opened);
    return 1;
}
