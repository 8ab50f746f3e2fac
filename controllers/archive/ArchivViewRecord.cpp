/*
 * Serializes the archive window's layout into one block. Write emits the pane flags and split,
 * then the frame placement (with the tab for Duskar), then the statistics settings. Read walks the
 * same order in three stages and keeps each stage only when all of its fields were read.
 */
#include "controllers/archive/ArchivViewRecord.h"

#include "platform/RecordBytes.h"

namespace controllers {

using namespace platform::recordbytes;

// The duskar flag adds the tab after the placement, so Read must be given the same flag the block
// was written with.
QByteArray CArchivViewRecord::Write(bool duskar) const
{
    QByteArray out;
    for (int value : {isAlarm, isData, isGraf, prickaX, prickaY, x, y, cx, cy, showCommand})
        PutInt(out, value);
    if (duskar)
        PutInt(out, tab);
    PutBlob(out, statU);
    PutBlob(out, statP);
    PutBlob(out, statQ);
    PutInt(out, statSecond);
    PutInt(out, statFirst);
    PutInt(out, statEighth);
    return out;
}

CArchivViewRecord CArchivViewRecord::Read(const QByteArray& block, bool duskar)
{
    CArchivViewRecord record;
    Reader r(block);
    // Fields go into a copy first, so a failing stage leaves the record as the previous stage left
    // it.
    CArchivViewRecord read = record;
    if (!r.Int(read.isAlarm) || !r.Int(read.isData) || !r.Int(read.isGraf) || !r.Int(read.prickaX) ||
        !r.Int(read.prickaY))
        return record; // a cut layout part leaves the defaults
    record = read;
    // A block of at most 20 bytes stops after the flags and split, with hasPlacement false.
    if (block.size() <= 20)
        return record;
    bool placement = r.Int(read.x) && r.Int(read.y) && r.Int(read.cx) && r.Int(read.cy) && r.Int(read.showCommand);
    if (duskar)
        placement = placement && r.Int(read.tab);
    if (!placement)
        return record;
    read.hasPlacement = true;
    record = read;
    // A Qorin block of at most 40 bytes carries no statistics, while a Duskar block always tries
    // them.
    if (block.size() <= 40 && !duskar)
        return record;
    if (r.Blob(read.statU) && r.Blob(read.statP) && r.Blob(read.statQ) && r.Int(read.statSecond) &&
        r.Int(read.statFirst) && r.Int(read.statEighth)) {
        read.hasStatistics = true;
        record = read;
    }
    return record;
}

} // namespace controllers
