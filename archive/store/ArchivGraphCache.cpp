/*
 * Puts a graph feed and its series registry behind one mutex, so live publishing, window loads and
 * clearing never overlap. Each publish step reads the archive's write lists through the owner's
 * readLists, and when the feed's axis has a width, hands the feed's origin and span back through
 * followWindow. The extractor built here carries scale ratios from one call to the next and resets
 * them at the start of each walk.
 */
#include "archive/store/ArchivGraphCache.h"

#include <memory>
#include <utility>

CArchivGraphCache::CArchivGraphCache(int kind, Owner owner)
    : m_owner(std::move(owner)), m_feed(m_registry, kind, Extractor(kind))
{
}

CArchivGraphFeed::Extractor CArchivGraphCache::Extractor(int kind)
{
    // Blocks are walked oldest first, channel after channel: the ratios of a
    // settings record carry on into the blocks after it.
    auto carried = std::make_shared<archive::CSeriesScales>();
    return [this, kind, carried](const CArchivRecordList& records, int channel, int endIndex, int startIndex) {
        // Channel 0 from index 0 starts a walk, so the ratios restart from the owner's start
        // scales or the defaults.
        if (channel == 0 && startIndex == 0)
            *carried = m_owner.startScales ? m_owner.startScales() : archive::CSeriesScales{};
        const int next =
            archive::ExtractFamilySeries(kind, m_registry, records, channel, endIndex, startIndex, *carried);
        // Settings records are applied after this call's extraction, so their ratios take effect
        // from the next call on.
        for (const CArchivRecord& r : records)
            if (r.type == kRecordSettings)
                archive::FollowFamilySettings(kind, r, *carried);
        return next;
    };
}

// The cursor of the live graph is drawn on the axis the series were given.
template <class Step>
void CArchivGraphCache::Publish(Step step)
{
    std::lock_guard lock(m_lock);
    m_owner.readLists([&](const LiveLists& live) { step(live); });
    // A span of 0 means no axis yet, so the window is not moved.
    if (m_feed.Span() > 0)
        m_owner.followWindow(m_feed.Origin(), m_feed.Span());
}

void CArchivGraphCache::PublishToGraphs()
{
    Publish([this](const LiveLists& live) { m_feed.PublishToGraphs(live); });
}

void CArchivGraphCache::PublishOneList()
{
    Publish([this](const LiveLists& live) { m_feed.PublishOneList(live); });
}

void CArchivGraphCache::RefreshGraphs()
{
    Publish([this](const LiveLists& live) { m_feed.RefreshGraphs(live); });
}

void CArchivGraphCache::ResetGraphTimeBase(int span)
{
    std::lock_guard lock(m_lock);
    m_owner.readLists([&](const LiveLists& live) { m_feed.ResetGraphTimeBase(span, *live.lists[0], live.now); });
    // Followed without a check, since the span is given by the caller.
    m_owner.followWindow(m_feed.Origin(), span);
}

bool CArchivGraphCache::LoadWindow(const CArchivGraphFeed::BlockReader& read, int firstBlock, int blockCount,
                                   int slotCount, const CArchivGraphFeed::LoadObserver& observer,
                                   platform::CTime windowStart, int windowSpan)
{
    std::lock_guard lock(m_lock);
    const bool ok = m_feed.LoadWindow(read, firstBlock, blockCount, slotCount, observer, windowStart, windowSpan);
    // No window move when no blocks were asked for.
    if (blockCount > 0 && m_feed.Span() > 0)
        m_owner.followWindow(m_feed.Origin(), m_feed.Span());
    return ok;
}

void CArchivGraphCache::Clear()
{
    std::lock_guard lock(m_lock);
    // Only the feed is cleared; the owner is not told.
    m_feed.Clear();
}
