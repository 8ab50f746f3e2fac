/*
 * Copies event records into event items, each tagged with how many data records came before it,
 * and builds the separator entry that ends such lists.
 */
#include "archive/store/ArchivEvents.h"

namespace archive {

void AppendEvents(std::span<const CArchivRecord> records, CArchivEventList& out, int& count)
{
    for (const CArchivRecord& r : records) {
        // Count carries over between calls, so indices keep running across successive blocks;
        // records that are neither events nor data are skipped.
        if (r.IsEvent())
            out.push_back({r.time, r.type, DeepCopy(r.data), count});
        else if (r.IsData())
            ++count;
    }
}

CArchivEventItem SeparatorItem(std::uint32_t time, int count)
{
    return {time, kRecordSeparator, QByteArray(1, '\0'), count};
}

} // namespace archive
