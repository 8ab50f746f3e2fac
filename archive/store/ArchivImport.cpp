/*
 * Supplies the fixed event and error texts an import writes, converts record payloads between
 * QString and Cp1250 bytes, and writes queued records as one archive block. CImportBlockWriter
 * needs Attach before WriteBlock can write, and each successful write adds one slot and empties
 * the queue.
 */
#include "archive/store/ArchivImport.h"

#include "platform/Cp1250.h"

#include <algorithm>

namespace archive {

QString OfflineStartText()
{
    return QStringLiteral("Začátek Off-line dat. ");
}

QString OfflineEndText()
{
    return QStringLiteral("Konec Off-line dat. ");
}

QString ClockMismatchStartText()
{
    return QStringLiteral("Čas přístroje neodpovídá času PC  (Začátek).  ");
}

QString ClockMismatchEndText()
{
    return QStringLiteral("Čas přístroje neodpovídá času PC  (Konec).  ");
}

QString InstrumentOutageText()
{
    return QStringLiteral("Výpadek přístroje.");
}

QString DataUnavailableText()
{
    return QStringLiteral("Data nejsou k dispozici.");
}

QString TempFileOpenErrorText()
{
    return QStringLiteral("Nepodařilo se otevřít dočasný soubor.");
}

QString TempFileProcessErrorText()
{
    return QStringLiteral("Chyba při zpracovávání dočasného souboru.");
}

// Stores the time as its raw seconds and the text Cp1250-encoded; RecordText reverses the
// encoding.
CArchivRecord TextRecord(platform::CTime time, std::uint8_t type, const QString& text)
{
    return {time.GetTime(), type, platform::ToCp1250(text)};
}

QString RecordText(const CArchivRecord& record)
{
    return platform::FromCp1250(record.data);
}

void CImportBlockWriter::Attach(std::shared_ptr<CArchivFileEntry> entry, CArchivHeader* header)
{
    m_entry = std::move(entry);
    m_header = header;
}

void CImportBlockWriter::Add(CArchivRecord record)
{
    // Keeps m_counted equal to the counted records in m_records; Recount rebuilds it from scratch.
    if (IsCountedRecord(record))
        ++m_counted;
    m_records.push_back(std::move(record));
}

void CImportBlockWriter::Recount()
{
    m_counted = 0;
    for (const CArchivRecord& r : m_records)
        m_counted += IsCountedRecord(r) ? 1 : 0;
}

bool CImportBlockWriter::WriteBlock()
{
    // Unattached gives false; attached with nothing queued gives true without touching the file.
    if (!IsAttached() || m_records.empty())
        return IsAttached();
    auto storage = m_entry->GetStorage();
    if (!storage || m_header->SlotCount() >= kMaxSlotCount)
        return false;
    if (m_beforeWrite)
        m_beforeWrite();
    // The new block takes the next slot, numbered by the table's current length.
    const int slot = m_header->SlotCount();
    // Readers that take the blocks by their start times must meet them in
    // the order written: a recorded block opens with the start of its time
    // grid, which may lie before the start of the block before it (the gap
    // block of a resumed recording).
    const std::uint32_t previous = m_header->slotTable.empty() ? 0 : m_header->slotTable.back();
    // Example: previous start 1000, first record at 990, the table gets 1000.
    m_header->slotTable.push_back(std::max(m_records.front().time, previous));
    const bool written = storage->WriteStream(SlotStreamName(slot), EncodeBlock(m_records)) == StorageStatus::Ok
                         && m_entry->WriteHeaderImage(EncodeHeader(*m_header, {}))
                         && storage->Flush() == StorageStatus::Ok;
    // Removes the start again, so the in-memory table no longer names the slot and a retry reuses
    // its number.
    if (!written) {
        m_header->slotTable.pop_back();
        return false;
    }
    m_records.clear();
    m_counted = 0;
    m_needFull = true;
    return true;
}

} // namespace archive
