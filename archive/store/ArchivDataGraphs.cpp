/*
 * Connects the archive's three record lists and its ring file to the graph component held in
 * m_graphs. GraphOwner gives that component callbacks: one reads the live lists under listLock,
 * one follows a time window, and one fetches series start scales. The Publish, Refresh, Reset and
 * Clear methods only forward to m_graphs. LoadWindowGraphs feeds it a range of ring blocks, read
 * with ReadBlock unless the caller supplies a reader.
 */
#include "archive/store/ArchivData.h"

CArchivGraphCache::Owner CArchivData::GraphOwner()
{
    CArchivGraphCache::Owner owner;
    // listLock is held for the whole call of read, so the list pointers it receives are guarded
    // only while read runs.
    owner.readLists = [this](const std::function<void(const CArchivGraphFeed::LiveLists&)>& read) {
        std::lock_guard lock(listLock);
        read(LiveListsLocked());
    };
    owner.followWindow = [this](platform::CTime origin, int span) { SetGraphWindow(origin, span); };
    owner.startScales = [this]() { return SeriesStartScales(); };
    return owner;
}

// The caller must hold listLock; each entry points at a member list, and nothing is copied.
CArchivGraphFeed::LiveLists CArchivData::LiveListsLocked() const
{
    CArchivGraphFeed::LiveLists live;
    for (std::size_t i = 0; i < lists.size(); ++i)
        live.lists[i] = &lists[i];
    live.current = currentList;
    live.now = Now();
    return live;
}

void CArchivData::PublishToGraphs()
{
    m_graphs.PublishToGraphs();
}

void CArchivData::PublishOneList()
{
    m_graphs.PublishOneList();
}

void CArchivData::RefreshGraphs()
{
    m_graphs.RefreshGraphs();
}

void CArchivData::ResetGraphTimeBase(int span)
{
    m_graphs.ResetGraphTimeBase(span);
}

int CArchivData::LoadWindowGraphs(int firstBlock, int blockCount, CArchivEventList* events,
                                  const std::function<void(int)>& progress, platform::CTime windowStart,
                                  int windowSpan, const CArchivGraphFeed::BlockReader& source)
{
    int slotCount = 0;
    {
        std::lock_guard ring(ringLock);
        // Without a header the slot count is 0, which empties the request below.
        slotCount = header ? int(header->slotTable.size()) : 0;
    }
    // An empty request still reaches LoadWindow, with blockCount 0.
    if (slotCount == 0 || firstBlock < 0)
        blockCount = 0;
    if (events)
        events->clear();
    CArchivGraphFeed::LoadObserver observer;
    observer.progress = progress;
    if (events)
        observer.block = [this, events](const CArchivRecordList& block, bool first) {
            CollectBlockEvents(block, *events, first ? TRUE : FALSE);
        };
    const CArchivGraphFeed::BlockReader fromFile = [this](int slot, CArchivRecordList& out) {
        return ReadBlock(slot, out) != 0;
    };
    const bool ok =
        m_graphs.LoadWindow(source ? source : fromFile, firstBlock, blockCount, slotCount, observer, windowStart,
                            windowSpan);
    return ok ? 1 : 0;
}

void CArchivData::ClearGraphData()
{
    m_graphs.Clear();
}
