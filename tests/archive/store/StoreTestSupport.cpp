/*
 * Test doubles and a fixture for the archive store. ScriptedHost answers yes/no questions from a
 * queued script and records every report. FaultyProvider wraps the real compound-file storage so a
 * test predicate can fail chosen operations on files, storages and streams. FaultyProvider wraps
 * each storage it opens in FaultyStorage, which wraps each non-null stream in FaultyStream, and
 * all three ask the same ShouldFail, so a predicate set with FailWhen also affects objects already
 * open. StoreTest installs the provider in the process-wide CArchivFileList during SetUp and
 * restores the previous one in TearDown; its helpers push one word block through EndBlock and
 * Flush and read it back with a fresh CArchivData.
 */
#include "StoreTestSupport.h"

#include <QFile>

namespace storetest {

using archive::StorageStatus;

// ---- ScriptedHost ------------------------------------------------------------

bool ScriptedHost::AskYesNo(int textId)
{
    {
        // The lock covers only this block and is released before whileAsking runs, so the callback
        // can call back into this host (Answer, Asked, reports) without deadlocking on the
        // non-recursive mutex.
        std::lock_guard lock(m_mutex);
        m_asked.push_back(textId);
    }
    // The box's event loop: whatever the program does before the answer.
    if (whileAsking)
        whileAsking();
    std::lock_guard lock(m_mutex);
    // An exhausted script answers No; each answer is used once, in the order given to Answer.
    if (m_answers.empty())
        return false;
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

void ScriptedHost::ReportFileError(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_fileErrors.push_back(path);
}

// Only the count of these reports is kept; the path and the queued block count are discarded.
void ScriptedHost::ReportBlockNotWritten(const QString&, int)
{
    std::lock_guard lock(m_mutex);
    ++m_notWritten;
}

void ScriptedHost::ReportBlocksLost(const archive::LostBlocks& lost)
{
    std::lock_guard lock(m_mutex);
    m_losses.push_back(lost);
}

void ScriptedHost::Notify(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_notices.push_back(text);
}

// Accessors return copies taken under the lock, so a test thread can read while store threads keep
// reporting.
std::vector<QString> ScriptedHost::Notices() const
{
    std::lock_guard lock(m_mutex);
    return m_notices;
}

void ScriptedHost::Answer(bool yes)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(yes);
}

std::vector<int> ScriptedHost::Asked() const
{
    std::lock_guard lock(m_mutex);
    return m_asked;
}

std::vector<QString> ScriptedHost::FileErrors() const
{
    std::lock_guard lock(m_mutex);
    return m_fileErrors;
}

int ScriptedHost::NotWrittenReports() const
{
    std::lock_guard lock(m_mutex);
    return m_notWritten;
}

int ScriptedHost::LostBlocks() const
{
    std::lock_guard lock(m_mutex);
    // Sums blocks over every reported loss; e.g. two reports of 3 and 2 blocks give 5.
    int blocks = 0;
    for (const archive::LostBlocks& lost : m_losses)
        blocks += lost.blocks;
    return blocks;
}

std::vector<archive::LostBlocks> ScriptedHost::Losses() const
{
    std::lock_guard lock(m_mutex);
    return m_losses;
}

// ---- FaultyProvider ----------------------------------------------------------

namespace {

// Forwards to the real stream, except that ReadAt returns -1 and WriteAt returns false when the
// predicate matches the op and this stream's name; Size and SetSize are never failed.
class FaultyStream final : public archive::StorageStream {
public:
    FaultyStream(std::unique_ptr<archive::StorageStream> real, const FaultyProvider& faults, std::string name)
        : m_real(std::move(real)), m_faults(faults), m_name(std::move(name))
    {
    }
    std::int64_t Size() override { return m_real->Size(); }
    std::int64_t ReadAt(std::uint64_t offset, void* data, std::int64_t size) override
    {
        return m_faults.ShouldFail("readat", m_name) ? -1 : m_real->ReadAt(offset, data, size);
    }
    bool WriteAt(std::uint64_t offset, const void* data, std::int64_t size) override
    {
        // The predicate is asked first, so a failed write never reaches the real stream.
        return !m_faults.ShouldFail("writeat", m_name) && m_real->WriteAt(offset, data, size);
    }
    bool SetSize(std::uint64_t size) override { return m_real->SetSize(size); }

private:
    std::unique_ptr<archive::StorageStream> m_real;
    // Held by reference: the FaultyProvider must outlive every storage and stream it wrapped.
    const FaultyProvider& m_faults;
    std::string m_name;
};

class FaultyStorage final : public archive::Storage {
public:
    FaultyStorage(std::shared_ptr<archive::Storage> real, const FaultyProvider& faults)
        : m_real(std::move(real)), m_faults(faults)
    {
    }
    std::unique_ptr<archive::StorageStream> OpenStream(const std::string& name, StorageStatus* status) override
    {
        // A failed open sets Failed through status when one is given and returns null without
        // touching the real storage, just as a real failure would.
        if (m_faults.ShouldFail("open", name)) {
            if (status)
                *status = StorageStatus::Failed;
            return nullptr;
        }
        return Wrap(m_real->OpenStream(name, status), name);
    }
    std::unique_ptr<archive::StorageStream> CreateStream(const std::string& name, StorageStatus* status) override
    {
        if (m_faults.ShouldFail("create", name)) {
            if (status)
                *status = StorageStatus::Failed;
            return nullptr;
        }
        return Wrap(m_real->CreateStream(name, status), name);
    }
    StorageStatus ReadStream(const std::string& name, QByteArray& data) override
    {
        // ReadStream and ReadStreamIn share the op name "read", so one predicate fails both.
        return m_faults.ShouldFail("read", name) ? StorageStatus::Failed : m_real->ReadStream(name, data);
    }
    StorageStatus ReadStreamIn(const std::string& name, QByteArray& data, archive::CReadArena& arena) override
    {
        return m_faults.ShouldFail("read", name) ? StorageStatus::Failed : m_real->ReadStreamIn(name, data, arena);
    }
    StorageStatus WriteStream(const std::string& name, const QByteArray& data) override
    {
        return m_faults.ShouldFail("write", name) ? StorageStatus::Failed : m_real->WriteStream(name, data);
    }
    // Destroy, Exists, StreamNames, Close and IsSettled are passed through and never failed.
    StorageStatus Destroy(const std::string& name) override { return m_real->Destroy(name); }
    bool Exists(const std::string& name) override { return m_real->Exists(name); }
    std::vector<std::string> StreamNames() override { return m_real->StreamNames(); }
    StorageStatus Flush() override
    {
        // Flush is checked with an empty name, so a predicate that selects by name must accept ""
        // to fail flushes.
        return m_faults.ShouldFail("flush", "") ? StorageStatus::Failed : m_real->Flush();
    }
    void Close() override { m_real->Close(); }
    bool IsSettled() override { return m_real->IsSettled(); }

private:
    std::unique_ptr<archive::StorageStream> Wrap(std::unique_ptr<archive::StorageStream> real,
                                                 const std::string& name)
    {
        // A null real stream stays null, so the caller sees the real failure and the status it
        // set.
        return real ? std::make_unique<FaultyStream>(std::move(real), m_faults, name) : nullptr;
    }

    std::shared_ptr<archive::Storage> m_real;
    const FaultyProvider& m_faults;
};

} // namespace

// Every storage behind the seam comes from the real compound-file provider.
FaultyProvider::FaultyProvider() : m_real(archive::CreateCfbStorageProvider()) {}

void FaultyProvider::FailWhen(Predicate predicate)
{
    std::lock_guard lock(m_mutex);
    m_predicate = std::move(predicate);
}

// Shares the mutex with FailWhen, so a test may swap the predicate while store threads query it;
// with no predicate set, nothing fails.
bool FaultyProvider::ShouldFail(const std::string& op, const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    return m_predicate && m_predicate(op, name);
}

namespace {

// The real storage behind the faults, unless `op` is to fail.
std::shared_ptr<archive::Storage> Wrap(const FaultyProvider& faults, const char* op, const QString& path,
                                       StorageStatus* status,
                                       const std::function<std::shared_ptr<archive::Storage>()>& real)
{
    // The predicate gets the file path as its name; on failure the real provider is never called,
    // so no file is opened or created.
    if (faults.ShouldFail(op, path.toStdString())) {
        if (status)
            *status = StorageStatus::Failed;
        return nullptr;
    }
    auto opened = real();
    // Null from the real provider is passed through, along with the status it set.
    return opened ? std::make_shared<FaultyStorage>(std::move(opened), faults) : nullptr;
}

} // namespace

std::shared_ptr<archive::Storage> FaultyProvider::Open(const QString& path, StorageStatus* status)
{
    // Open and OpenReadOnly share the op "open-file", so one predicate fails both.
    return Wrap(*this, "open-file", path, status, [&] { return m_real->Open(path, status); });
}

std::shared_ptr<archive::Storage> FaultyProvider::OpenReadOnly(const QString& path, StorageStatus* status)
{
    return Wrap(*this, "open-file", path, status, [&] { return m_real->OpenReadOnly(path, status); });
}

std::shared_ptr<archive::Storage> FaultyProvider::Create(const QString& path, bool overwrite, StorageStatus* status)
{
    return Wrap(*this, "create-file", path, status, [&] { return m_real->Create(path, overwrite, status); });
}

// ---- TestArchivData ----------------------------------------------------------

int TestArchivData::WriteSlot() const
{
    // Header and writeSlot are read under ringLock, currentList under queueLock and lists under
    // listLock, the same locks the store uses.
    std::lock_guard ring(ringLock);
    return writeSlot;
}

int TestArchivData::SlotCount() const
{
    std::lock_guard ring(ringLock);
    // Without a header these report zero, an empty table or an empty name instead of failing.
    return header ? header->SlotCount() : 0;
}

std::vector<std::uint32_t> TestArchivData::Table() const
{
    std::lock_guard ring(ringLock);
    return header ? header->slotTable : std::vector<std::uint32_t>();
}

QString TestArchivData::Name() const
{
    std::lock_guard ring(ringLock);
    return header ? header->name : QString();
}

int TestArchivData::ShrinkState() const
{
    std::lock_guard ring(ringLock);
    return shrinkState;
}

int TestArchivData::CurrentListIndex() const
{
    std::lock_guard queue(queueLock);
    return currentList;
}

CArchivRecordList TestArchivData::List(int index) const
{
    std::lock_guard list(listLock);
    // Not bounds-checked: index must name an existing list.
    return lists[std::size_t(index)];
}

void TestArchivData::AddDataRecord(CTime time)
{
    // queueLock is taken before listLock, the same order as Reader::Queued. needFullRecord picks
    // the full type for this record only and is then cleared, so later records are "changed" until
    // it is set again.
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    CurrentListLocked().push_back({time.GetTime(), std::uint8_t(needFullRecord ? kRecordFull : kRecordChanged), {}});
    needFullRecord = 0;
    ++blockRecordCount;
    lastMeasurementTime = time;
}

void TestArchivData::InitHeader(int slotTotal, const QString& name, BOOL overwrite)
{
    // With overwrite the name is just base plus extension; otherwise the current time, formatted
    // with the period pattern, goes before the extension, giving one file name per period.
    SetNewHeader(slotTotal, overwrite ? name + Extension() : name + Now().Format("_Y%yD%m%dH%H") + Extension());
}

void TestArchivData::RollFileName()
{
    std::lock_guard ring(ringLock);
    if (!header)
        return;
    // A "_Y" after position 0 marks an existing time suffix, which is stripped from there; without
    // one, everything from the last dot is dropped. The new suffix is then built from startTime.
    const qsizetype p = header->name.lastIndexOf(QLatin1String("_Y"));
    const QString base = p > 0 ? header->name.left(p) : header->name.left(header->name.lastIndexOf('.'));
    header->name = base + startTime.Format("_Y%yD%m%dH%H") + Extension();
    // The rolled file starts with every slot table entry zero, which Reader::WrittenSlots treats
    // as unwritten.
    std::fill(header->slotTable.begin(), header->slotTable.end(), 0);
}

// ---- StoreTest ---------------------------------------------------------------

void StoreTest::SetUp()
{
    // The test fails in SetUp if the temporary folder could not be created.
    ASSERT_TRUE(m_dir.isValid());
    m_clock.Set(CTime(2024, 3, 10, 10, 25, 30));
    m_provider = std::make_shared<FaultyProvider>();
    // The previous provider is saved for TearDown, because the file list is process-wide and would
    // otherwise keep the faulty provider for later tests.
    m_savedProvider = CArchivFileList::Instance().GetProvider();
    CArchivFileList::Instance().SetProvider(m_provider);
}

void StoreTest::TearDown()
{
    CArchivFileList::Instance().SetProvider(m_savedProvider);
}

void StoreTest::Prepare(CArchivData& data)
{
    // Writers and readers share the fake clock and the scripted host, so their times and reports
    // line up.
    data.SetTimeSource(m_clock.Source());
    data.SetHost(&m_host);
}

void StoreTest::StartRing(TestArchivData& data, int slotTotal, const QString& name)
{
    Prepare(data);
    // N = total / (records per block x interval) + 2
    ASSERT_EQ(data.Create((slotTotal - 2) * 60, 1, 60, Path(name), TestArchivData::Extension(), TRUE, TRUE,
                          QStringLiteral("Linka")),
              1);
    // E.g. slotTotal 5 asks for (5 - 2) x 60 = 180 s at one record per block and a 60 s interval:
    // 180 / 60 + 2 = 5 slots, which this checks.
    ASSERT_EQ(data.SlotCount(), slotTotal);
}

int StoreTest::WriteWordBlock(TestArchivData& data, DWORD value, bool newFilePerPeriod)
{
    data.AddWordRecord(value);
    // The clock moves one 60 s interval between the record and EndBlock, the same interval passed
    // to EndBlock.
    m_clock.Advance(60);
    const int mode = data.EndBlock(newFilePerPeriod, TRUE, 60);
    // EndBlock's result is passed on to Flush as its mode.
    return data.Flush(newFilePerPeriod, mode, QStringLiteral("Linka"));
}

std::vector<DWORD> StoreTest::ReadWords(const QString& path, int slot)
{
    CArchivData reader;
    Prepare(reader);
    CArchivRecordList records;
    // A failure at any step (open, header or block read) yields an empty list, which looks the
    // same as a slot with no word records.
    if (!reader.Open(path) || !reader.ReadHeader() || !reader.ReadBlock(slot, records))
        return {};
    return WordsOf(records);
}

std::vector<DWORD> WordsOf(const CArchivRecordList& records)
{
    std::vector<DWORD> words;
    for (const CArchivRecord& r : records) {
        // Only word records with exactly four data bytes count; all other records are skipped.
        if (r.type == kRecordWord && r.data.size() == 4)
            words.push_back(archive::ReadU32(r.data.constData()));
    }
    return words;
}

} // namespace storetest
