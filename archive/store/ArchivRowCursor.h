#pragma once

#include "archive/store/ArchivData.h"
#include "archive/store/ArchivWindow.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace archive {

// Rows of a value-list page, and the rows before the asked one that it
// starts with, so that the list keeps some context.
inline constexpr int kRowsPerPage = 10;
inline constexpr int kRowsBeforeAsked = 3;

// What one record is to the rows: passed over (it may change the values or
// settings), a row, or the end of the rows (nothing after it is read).
enum class RowRecord { Pass, Row, Stop };

struct RowPage {
    std::vector<QStringList> rows;
    std::vector<int> offsets; // each row's seconds from the window start
    int first = -1;           // row number of the first row, -1 without rows
};

// The value-list rows of a loaded window, read block by block in one pass.
// The list, its printout and its export ask for page after page, each from
// a few rows before the first row they still need. The cursor keeps the
// places its last walks passed (the window block, its records, the next
// record, the row number and the family's values and settings there), so
// that a page goes on from the nearest of them in its own block or the one
// before. Only a page elsewhere starts again, from the block that holds its
// first row, and reads only the blocks its rows take.
//
// State: the family's values and settings a row is shown with (copyable).
// Seed: what a walk from scratch starts from besides the window (the
// object's own ratios...); another seed, or another load of the window,
// makes the cursor forget.
template <class State, class Seed>
class TArchivRowCursor {
public:
    struct Rules {
        // The state of a walk that begins at window block `block`.
        std::function<State(std::size_t block)> begin;
        // One record onto the state; for a row, whether it has values.
        std::function<RowRecord(State&, const CArchivRecord&, bool& hasValues)> take;
        std::function<QStringList(const State&, platform::CTime time, bool hasValues)> format;
        // false: a walk ends with the block it began in.
        bool acrossBlocks = true;
    };

    void Forget()
    {
        m_places.clear();
        m_seed.reset();
    }

    // Up to kRowsPerPage rows from row `from` on. A walk from scratch begins
    // at window block `block`, after the `rowsBefore` rows of the blocks
    // before it.
    RowPage Read(CArchivData& data, const CArchivWindow& window, const Seed& seed, int from, std::size_t block,
                 int rowsBefore, const Rules& rules)
    {
        if (!m_seed || !(*m_seed == seed) || m_load != window.loadCount || m_start != window.start.GetTime()
            || m_span != window.span || m_blocks != window.ringSlots.size()) {
            Forget();
            m_seed = seed;
            m_load = window.loadCount;
            m_start = window.start.GetTime();
            m_span = window.span;
            m_blocks = window.ringSlots.size();
        }
        std::optional<Place> resumed = GoOnFrom(from, block, rules.acrossBlocks);
        Place at = resumed ? std::move(*resumed)
                           : Place{BlockRecords(data, window, block), block, 0, rowsBefore, rules.begin(block)};
        Keep(at);
        RowPage page;
        while (int(page.rows.size()) < kRowsPerPage) {
            if (at.next >= at.records->size()) {
                if (!rules.acrossBlocks || at.block + 1 >= window.ringSlots.size())
                    break;
                ++at.block;
                at.records = BlockRecords(data, window, at.block);
                at.next = 0;
                continue;
            }
            const CArchivRecord& r = (*at.records)[at.next];
            bool hasValues = false;
            const RowRecord kind = rules.take(at.state, r, hasValues);
            if (kind == RowRecord::Stop)
                break; // left unread: the next walk from here stops there too
            ++at.next;
            if (kind != RowRecord::Row)
                continue;
            if (at.row >= from) {
                if (page.first < 0)
                    page.first = at.row;
                page.rows.push_back(rules.format(at.state, platform::CTime(r.time), hasValues));
                page.offsets.push_back(int(std::int64_t(r.time) - std::int64_t(window.start.GetTime())));
            }
            ++at.row;
            Keep(at);
        }
        Keep(at);
        return page;
    }

private:
    struct Place {
        std::shared_ptr<const CArchivRecordList> records; // of window block `block`
        std::size_t block = 0;
        std::size_t next = 0; // the next record of `records` to take
        int row = 0;          // the number of the next row
        State state;
    };

    // The latest kept place at or before row `from` in the block a walk from
    // scratch would begin in, or (where walks go on over blocks) in the
    // block before it: it reaches `from` without reading what lies before.
    std::optional<Place> GoOnFrom(int from, std::size_t block, bool acrossBlocks) const
    {
        const Place* best = nullptr;
        for (const Place& p : m_places) {
            const bool near = p.block == block || (acrossBlocks && p.block + 1 == block);
            if (near && p.row <= from && (!best || p.row >= best->row))
                best = &p;
        }
        return best ? std::optional<Place>(*best) : std::nullopt;
    }

    std::shared_ptr<const CArchivRecordList> BlockRecords(CArchivData& data, const CArchivWindow& window,
                                                          std::size_t block) const
    {
        for (const Place& p : m_places)
            if (p.block == block)
                return p.records;
        auto records = std::make_shared<CArchivRecordList>();
        if (window.fileUnchanging && block < window.blockFirstRecord.size()) {
            const std::size_t end =
                block + 1 < window.blockFirstRecord.size() ? window.blockFirstRecord[block + 1] : window.records.size();
            records->assign(window.records.begin() + std::ptrdiff_t(window.blockFirstRecord[block]),
                            window.records.begin() + std::ptrdiff_t(end));
        } else if (block < window.ringSlots.size()) {
            data.ReadBlock(window.ringSlots[block], *records); // a damaged block gives what it holds and says so
        }
        return records;
    }

    // The places of the last two walks, row by row, and where each stopped:
    // a page goes on from a few rows back, or from the last rows of a block
    // after a page asked past the block's end.
    void Keep(const Place& at)
    {
        if (!m_places.empty() && m_places.back().block == at.block && m_places.back().next == at.next
            && m_places.back().row == at.row)
            return;
        m_places.push_back(at);
        if (m_places.size() > std::size_t(2 * (kRowsPerPage + 2)))
            m_places.pop_front();
    }

    std::deque<Place> m_places; // in the order passed
    std::optional<Seed> m_seed;
    std::uint64_t m_load = 0;
    std::uint32_t m_start = 0;
    int m_span = 0;
    std::size_t m_blocks = 0;
};

} // namespace archive
