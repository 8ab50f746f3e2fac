/*
 * Writes a controller graph's settings block and reads it back. The field order is import/export,
 * the stage flag, each curve's shown/colour pair in the order shownFirst picks, then type,
 * category count, auto flag, a byte length with the floats, and the grid pair. Read stops at the
 * first short field and returns what it has. curvesRead, complete and hasGrid tell how far it got.
 */
#include "controllers/graph/GraphBlock.h"

#include "platform/RecordBytes.h"

namespace controllers {

using namespace platform::recordbytes;

QByteArray CControllerGraphBlock::Write(bool shownFirst) const
{
    QByteArray out;
    PutInt(out, std::uint32_t(importExport));
    PutInt(out, std::uint32_t(showStages));
    for (const Curve& c : curves) {
        PutInt(out, shownFirst ? std::uint32_t(c.shown) : c.colour);
        PutInt(out, shownFirst ? c.colour : std::uint32_t(c.shown));
    }
    PutInt(out, std::uint32_t(type));
    PutInt(out, std::uint32_t(categories.size()));
    PutInt(out, std::uint32_t(autoFlag));
    if (!categories.empty()) {
        // The length is in bytes, at 4 per float: 3 categories give 12.
        PutInt(out, std::uint32_t(categories.size() * 4));
        for (float f : categories)
            PutFloat(out, f);
    }
    PutInt(out, std::uint32_t(gridQuantity));
    PutInt(out, std::uint32_t(grid));
    return out;
}

CControllerGraphBlock CControllerGraphBlock::Read(const QByteArray& block, int curveCount, bool shownFirst)
{
    CControllerGraphBlock b;
    Reader r(block);
    if (!r.Int(b.importExport) || !r.Int(b.showStages))
        return b;
    for (int i = 0; i < curveCount; ++i) {
        Curve c;
        const bool ok = shownFirst ? (r.Int(c.shown) && r.Int(c.colour)) : (r.Int(c.colour) && r.Int(c.shown));
        if (!ok)
            return b;
        b.curves.push_back(c);
        b.curvesRead = i + 1;
    }
    int count = 0;
    int autoFlag = 1;
    if (!r.Int(b.type) || !r.Int(count) || !r.Int(autoFlag))
        return b;
    if (count < 0 || count > 64)
        return b; // no family has that many categories: not a block of ours
    std::vector<float> values;
    if (count > 0) {
        int length = 0;
        // The length must match the count, so 3 categories need exactly 12, or the block is left
        // incomplete.
        if (!r.Int(length) || length != count * 4)
            return b;
        values.resize(std::size_t(count));
        for (float& f : values)
            if (!r.Float(f))
                return b;
    }
    // The auto flag and categories are committed only after every float is read, so a truncated
    // list leaves the block's defaults.
    b.autoFlag = autoFlag;
    b.categories = std::move(values);
    b.complete = true;
    int gridQuantity = 0, grid = 0;
    if (r.Int(gridQuantity) && r.Int(grid)) {
        b.gridQuantity = gridQuantity;
        b.grid = grid;
        b.hasGrid = true;
    }
    return b;
}

} // namespace controllers
