/*
 * Writes the VKR archive view record as bytes in a fixed order and reads it back in that same
 * order.
 */
#include "analysers_vk/VKRArchivViewRecord.h"

namespace analysers_vk {

using namespace platform::recordbytes;

QByteArray CVKRArchivViewRecord::Write() const
{
    QByteArray out;
    WriteLayout(out);
    PutInt(out, tab1);
    PutBlob(out, statA);
    PutBlob(out, statB);
    PutInt(out, statSecond);
    PutInt(out, statFirst);
    nominals.Write(out);
    return out;
}

CVKRArchivViewRecord CVKRArchivViewRecord::Read(const QByteArray& block)
{
    CVKRArchivViewRecord record;
    Reader r(block);
    // A block of 44 bytes or fewer stops after the layout and the tab.
    if (!record.ReadLayout(r, block.size(), {&record.tab1}) || block.size() <= kPlacementEnd)
        return record;
    // The statistics are read into a copy, so a block cut short inside them leaves the returned
    // record with only the layout and the tab.
    CVKRArchivViewRecord read = record;
    if (r.Blob(read.statA) && r.Blob(read.statB) && r.Int(read.statSecond) && r.Int(read.statFirst)) {
        read.hasStatistics = true;
        read.nominals.Read(r);
        record = read;
    }
    return record;
}

} // namespace analysers_vk
