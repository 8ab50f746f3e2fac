#include "archive/store/ArchivWindowEvents.h"

#include "archive/store/ArchivData.h"
#include "archive/store/ArchivWindow.h"

namespace archive {

void CollectWindowEvents(CArchivData& data, const CArchivWindow& window, CArchivEventList& out)
{
    out.clear();
    // The window's first block mostly begins before the window does, and its
    // last may run past its end: what they hold outside the window (the last
    // alarms before a gap in the recording) belongs to no period shown. The
    // count of measurements starts at the window, so that an alarm already
    // lasting at its start reads as lasting, not as beginning.
    int count = 0;
    for (const CArchivRecord& record : window.records)
        if (window.InWindow(record.time))
            AppendEvents(std::span<const CArchivRecord>(&record, 1), out, count);
    out.push_back(SeparatorItem(data.Now().GetTime(), count));
}

} // namespace archive
