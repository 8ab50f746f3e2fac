#pragma once

#include "archive/store/ArchivRowCursor.h"
#include "archive/store/ArchivWindow.h"

#include <QStringList>

#include <algorithm>
#include <vector>

// The value-list rows of the controllers' archives, read from a loaded
// window.
namespace archive::controller {

// Nothing but the window starts the rows' values.
struct NoSeed {
    bool operator==(const NoSeed&) const = default;
};
template <class Values>
using RowCursor = TArchivRowCursor<Values, NoSeed>;

// At most 10 rows from three rows before `index` (where the window has
// them), going on from where the cursor's last page ended or else from the
// block that holds the first row, its values `noValues`. Apply: a
// measurement record onto the values (false: damaged); Format: one row
// (without values for an error record). `count` gets the number of rows,
// `first` the index of the first (-1 without rows), `offsets` (when given)
// each row's seconds from the window start.
template <class Values, class Apply, class Format>
std::vector<QStringList> ReadRows(CArchivData& store, const CArchivWindow& window, RowCursor<Values>& cursor,
                                  int index, const Values& noValues, Apply apply, Format format, int& count,
                                  int& first, std::vector<int>* offsets)
{
    count = 0;
    first = -1;
    if (offsets)
        offsets->clear();
    const int from = std::max(index - kRowsBeforeAsked, 0);
    std::size_t block = 0;
    int rowsBefore = 0;
    if (!window.FindRowBlock(from, block, rowsBefore))
        return {};
    typename RowCursor<Values>::Rules rules;
    rules.begin = [&noValues](std::size_t) { return noValues; };
    rules.take = [&window, &apply](Values& values, const CArchivRecord& r, bool& hasValues) {
        if (!CArchivWindow::IsRow(r))
            return RowRecord::Pass;
        // Changed-fields records build on every record before them, in the
        // window or not.
        hasValues = r.type != kRecordError && apply(values, r);
        return window.InWindow(r.time) ? RowRecord::Row : RowRecord::Pass;
    };
    rules.format = [&format](const Values& values, platform::CTime time, bool hasValues) {
        return format(hasValues ? &values : nullptr, time);
    };
    RowPage page = cursor.Read(store, window, NoSeed(), from, block, rowsBefore, rules);
    count = int(page.rows.size());
    first = page.first;
    if (offsets)
        *offsets = std::move(page.offsets);
    return std::move(page.rows);
}

// "L" for a value of 0 or more (inductive), "C" for a negative one.
inline QString ReactivePrefix(double value)
{
    return value < 0 ? QStringLiteral("C") : QStringLiteral("L");
}

} // namespace archive::controller
