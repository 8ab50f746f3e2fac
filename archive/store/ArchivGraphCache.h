#pragma once

#include "archive/store/ArchivGraphFeed.h"
#include "archive/store/ArchivRecord.h"
#include "archive/store/ArchivSeriesExtract.h"
#include "archive/store/ArchivSeriesRegistry.h"
#include "archive/store/ArchivStageExtract.h"
#include "platform/Time32.h"

#include <functional>
#include <mutex>

// The graph series of one archive and the points they were given, live from
// the archive's write lists or from the blocks of an archive window.
//
// Its lock guards the feed alone. The write lists stay the archive's: the
// cache reads them only through `readLists`, which the archive answers under
// its list lock, and tells a moved graph window through `followWindow`, which
// the archive takes under its queue lock. Both run with the cache's lock
// held, as does a window load's block reader, so the archive must never call
// into the cache while it holds a lock of its own.
class CArchivGraphCache {
public:
    using LiveLists = CArchivGraphFeed::LiveLists;
    struct Owner {
        // Calls `read` with the write lists as they stand (under the list lock).
        std::function<void(const std::function<void(const LiveLists&)>& read)> readLists;
        // The live graph's window is now `span` seconds from `origin`.
        std::function<void(platform::CTime origin, int span)> followWindow;
        // The ratios a graph walk starts from (a family's ratios in force).
        std::function<archive::CSeriesScales()> startScales;
    };

    // `kind`: the family kind of the graphs (the instrument type less one, -1
    // for none).
    CArchivGraphCache(int kind, Owner owner);
    CArchivGraphCache(const CArchivGraphCache&) = delete;
    CArchivGraphCache& operator=(const CArchivGraphCache&) = delete;

    // The graph windows register their series here (main thread).
    CArchivSeriesRegistry& Registry() { return m_registry; }

    void PublishToGraphs();
    void PublishOneList();
    void RefreshGraphs();
    void ResetGraphTimeBase(int span);
    // See CArchivGraphFeed::LoadWindow; the window followed when blocks were
    // asked for and the axis has a width.
    bool LoadWindow(const CArchivGraphFeed::BlockReader& read, int firstBlock, int blockCount, int slotCount,
                    const CArchivGraphFeed::LoadObserver& observer, platform::CTime windowStart, int windowSpan);
    void Clear();

    const archive::CStageLists& StageLists(int channel) const { return m_feed.StageLists(channel); }

private:
    CArchivGraphFeed::Extractor Extractor(int kind);
    template <class Step>
    void Publish(Step step);

    Owner m_owner;
    std::mutex m_lock;
    CArchivSeriesRegistry m_registry;
    CArchivGraphFeed m_feed; // m_lock
};
