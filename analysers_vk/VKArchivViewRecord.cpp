/*
 * Writes and parses the VK archive view's settings record. Write appends the parts in one fixed
 * order, and Read walks the same order with a single Reader. Each part is read into a copy and is
 * committed only when every read in it succeeds, so a block cut short leaves the later fields at
 * their defaults. ReadLayout and TakeInts fill the shared start, and Read adds the statistics
 * before handing the reader on to the nominals.
 */
#include "analysers_vk/VKArchivViewRecord.h"

#include <vector>

namespace analysers_vk {

using namespace platform::recordbytes;

namespace {

// Reads the values in order; a part cut short leaves every field as it was.
bool TakeInts(Reader& reader, const std::vector<int*>& fields)
{
    std::vector<int> values(fields.size());
    for (int& value : values) {
        if (!reader.Int(value))
            return false;
    }
    // Reached only after all reads succeeded; the pointers are filled in the order given, which is
    // the read order.
    for (std::size_t i = 0; i < fields.size(); ++i)
        *fields[i] = values[i];
    return true;
}

} // namespace

void CVKArchivViewNominals::Write(QByteArray& out) const
{
    PutBlob(out, voltageLine);
    PutBlob(out, powerPhase);
    PutBlob(out, power);
}

void CVKArchivViewNominals::Read(Reader& reader)
{
    // Reading into a fresh copy keeps a failed second or third blob from leaving the first value
    // set; `read` is true only on the copy that gets committed.
    CVKArchivViewNominals taken;
    if (reader.Blob(taken.voltageLine) && reader.Blob(taken.powerPhase) && reader.Blob(taken.power)) {
        taken.read = true;
        *this = taken;
    }
}

void CVKArchivViewLayout::WriteLayout(QByteArray& out) const
{
    for (int value : {isAlarm, isData, isGraf, prickaX, prickaY, x, y, cx, cy, showCommand})
        PutInt(out, value);
}

bool CVKArchivViewLayout::ReadLayout(Reader& reader, qsizetype size, std::initializer_list<int*> tabs)
{
    hasLayout = TakeInts(reader, {&isAlarm, &isData, &isGraf, &prickaX, &prickaY});
    // A block of 20 bytes or fewer holds only the layout, so false here tells Read to stop before
    // the placement.
    if (!hasLayout || size <= kLayoutEnd)
        return false;
    std::vector<int*> placement{&x, &y, &cx, &cy, &showCommand};
    // The tabs join the five placement fields in one all-or-nothing read: for the VK record that
    // is 8 integers, 32 bytes, taking the offset from 20 to kPlacementEnd (52).
    placement.insert(placement.end(), tabs.begin(), tabs.end());
    hasPlacement = TakeInts(reader, placement);
    return hasPlacement;
}

QByteArray CVKArchivViewRecord::Write() const
{
    QByteArray out;
    // The order here must match Read exactly, since the reader has no field markers.
    WriteLayout(out);
    for (int value : {tab1, tab2, tab3})
        PutInt(out, value);
    PutBlob(out, nominalVoltage);
    PutBlob(out, nominalCurrent);
    for (int value : {window1, window2, voltageMultiplier, currentMultiplier})
        PutInt(out, value);
    nominals.Write(out);
    return out;
}

CVKArchivViewRecord CVKArchivViewRecord::Read(const QByteArray& block)
{
    CVKArchivViewRecord record;
    Reader r(block);
    if (!record.ReadLayout(r, block.size(), {&record.tab1, &record.tab2, &record.tab3}) ||
        block.size() <= kPlacementEnd)
        return record;
    // Works on a copy so that statistics cut short leave the record with only the layout and
    // placement.
    CVKArchivViewRecord read = record;
    if (r.Blob(read.nominalVoltage) && r.Blob(read.nominalCurrent) && r.Int(read.window1) && r.Int(read.window2) &&
        r.Int(read.voltageMultiplier) && r.Int(read.currentMultiplier)) {
        read.hasStatistics = true;
        // The nominals commit separately: if they are cut short, the statistics still stand and
        // nominals.read stays false.
        read.nominals.Read(r);
        record = read;
    }
    return record;
}

} // namespace analysers_vk
