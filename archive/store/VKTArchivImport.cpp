/*
 * Writes raw downloaded instrument records into the attached archive writer: measurement records
 * become packed value records, and outage records become error text records. Four entry points
 * choose whether header records and start events come first and whether a time range filters the
 * records. All four defer to Import, which moves the caller's cursor to the time of each record it
 * writes. ImportTempFile merges a temporary download through a codec that also rebuilds change
 * records as full ones.
 */
#include "archive/store/VKTArchivImport.h"

#include "model/VKTPackedTime.h"

using platform::CTime;

// Returns 1 when every record was handled. Returns 0 when a write fails, when some record lies
// after the range's end or, with events, when no record is left after stale ones are skipped.
int CVKTDownloadArchivData::Import(CTime& cursor, const CImportRawBlock& block, const CVKTStatus& status,
                                   const CVKTConfig& config, const CIden& iden, bool withEvents, const Range* range)
{
    // With no writer, or with records shorter than their head, nothing is written; the result is
    // then 0 with events and 1 without.
    if (!Writer().IsAttached() || block.stride < kRecordHead)
        return withEvents ? 0 : 1;
    const QByteArray statusImage = archive::RawImage(CVKTStatus::kImageSize, [&](BYTE* p) { status.ToRaw(p); });
    const QByteArray configImage = archive::RawImage(CVKTConfig::kImageSize, [&](BYTE* p) { config.ToRaw(p); });
    const QByteArray idenImage = archive::RawImage(CIden::kImageSize, [&](BYTE* p) { iden.ToRaw(p); });
    // A time the record is too short to hold reads as the record's own.
    const auto timeOf = [&block](int i, int offset) {
        // A time takes five bytes. With a stride of 12, offset 6 fits (6 + 5 = 11) but offset 11
        // does not (16), so that record's end reads as its own time at offset 1.
        return UnpackRecordTime(block.Record(i) + (offset + 5 <= block.stride ? offset : 1));
    };

    int first = 0;
    if (withEvents) {
        // The recording began at its start time: records dated before it
        // are left from an earlier recording. A start "at once" (or bytes
        // that form no time) tells nothing of the sort.
        CTime start;
        const bool hasStart = TryUnpackRecordTime(status.GetArch().GetStartBytes().data(), false, start);
        // Only leading records are skipped; a stale record after a newer one stays.
        while (hasStart && first < block.count && timeOf(first, 1) < start)
            ++first;
        if (first == block.count)
            return 0;
        // A nonzero first byte marks an outage record. A recording that opens in an outage is
        // dated from its known start rather than from the record.
        const bool outage = block.Record(first)[0] != 0;
        CTime opening = outage && hasStart ? start : timeOf(first, 1);
        // A period file after the download's first opens with its period:
        // its first block must not start in an earlier period's span.
        if (range && opening < range->from)
            opening = range->from;
        AddHeaderRecords(opening, statusImage, configImage, idenImage);
        AddStartEvents(opening);
    }

    // Times after this one count as an outage's real beginning.
    const CTime kAfterOrigin(VKTTimeOrigin().GetTime() + 1);
    int result = 1;
    bool described = false;
    CAktData values;
    const auto addError = [&](CTime t) {
        if (!StartRecord(t, statusImage, configImage, idenImage))
            return false;
        AddText(t, kRecordError, archive::InstrumentOutageText());
        return true;
    };
    for (int i = first; i < block.count; ++i) {
        const BYTE* record = block.Record(i);
        const CTime t = timeOf(i, 1);
        if (range && t < range->from)
            continue;
        // Records after the end are not written but make the result 0. The loop goes on, so a
        // later record back inside the range is still written.
        if (range && range->to < t) {
            result = 0;
            continue;
        }
        if (record[0] == 0) {
            if (!described) {
                values.SetArchiveLayout(status);
                described = true;
            }
            if (!StartRecord(t, statusImage, configImage, idenImage))
                return 0;
            // A payload that fails to parse is written as an outage text at the same time instead
            // of values.
            if (values.FromRaw(record + kRecordHead, block.stride - kRecordHead))
                Writer().Add({t.GetTime(), kRecordVKT, values.Pack()});
            else
                AddText(t, kRecordError, archive::InstrumentOutageText());
            cursor = t;
            continue;
        }
        // Besides its own time at offset 1, an outage record holds its begin at offset 6 and its
        // end at offset 11.
        const CTime began = timeOf(i, 6);
        const CTime ended = timeOf(i, 11);
        bool ok = true;
        // Without events, an outage gives one error at its begin (only when later than
        // kAfterOrigin) and one at its record time. With events, the first kept outage gives its
        // record time and end; later ones give their begin and end.
        if (!withEvents) {
            if (kAfterOrigin < began)
                ok = addError(began);
            ok = ok && addError(t);
        } else if (i == first) {
            // A first outage that ended before its record time writes nothing and leaves the
            // cursor unmoved.
            if (ended < t)
                continue;
            ok = addError(t) && addError(ended);
        } else {
            ok = addError(began) && addError(ended);
        }
        if (!ok)
            return 0;
        cursor = t;
    }
    return result;
}

int CVKTDownloadArchivData::ImportDownloadedBlockWithEvents(CTime& cursor, const CImportRawBlock& block,
                                                            const CVKTStatus& status, const CVKTConfig& config,
                                                            const CIden& iden)
{
    return Import(cursor, block, status, config, iden, true, nullptr);
}

int CVKTDownloadArchivData::ImportDownloadedBlock(CTime& cursor, const CImportRawBlock& block,
                                                  const CVKTStatus& status, const CVKTConfig& config,
                                                  const CIden& iden)
{
    return Import(cursor, block, status, config, iden, false, nullptr);
}

int CVKTDownloadArchivData::ImportDownloadedRangeWithEvents(CTime& cursor, const CImportRawBlock& block,
                                                            const CVKTStatus& status, const CVKTConfig& config,
                                                            const CIden& iden, CTime from, CTime to)
{
    const Range range{from, to};
    return Import(cursor, block, status, config, iden, true, &range);
}

int CVKTDownloadArchivData::ImportDownloadedRange(CTime& cursor, const CImportRawBlock& block,
                                                  const CVKTStatus& status, const CVKTConfig& config,
                                                  const CIden& iden, CTime from, CTime to)
{
    const Range range{from, to};
    return Import(cursor, block, status, config, iden, false, &range);
}

namespace {

class VKTMergeCodec final : public archive::IMergeCodec {
public:
    bool IsDataRecord(const CArchivRecord& r) const override
    {
        return r.IsData() || r.type == kRecordError;
    }
    int StatusPeriod(const CArchivRecord& record) const override
    {
        if (record.data.size() < CVKTStatus::kImageSize)
            return -1;
        CVKTStatus status;
        status.FromRaw(reinterpret_cast<const BYTE*>(record.data.constData()));
        return status.GetArch().GetInterval();
    }
    // A described record (type 12) stands on its own; a change record is
    // written in full from the live records before it.
    std::optional<CArchivRecord> FullRecordAt(const CArchivRecordList& block, std::size_t position) const override
    {
        if (block[position].type != kRecordChanged)
            return block[position];
        CAktData values;
        bool have = false;
        // Replays the block from its start: each full record resets the values, and each change
        // applies on top. For full, change, change with position 2, both changes land on the full
        // record's values.
        for (std::size_t i = 0; i <= position; ++i) {
            const CArchivRecord& r = block[i];
            const auto* data = reinterpret_cast<const BYTE*>(r.data.constData());
            if (r.type == kRecordFull) {
                values = CAktData();
                have = values.Unpack(data, int(r.data.size()), true) > 0;
            } else if (r.type == kRecordChanged) {
                // A failed unpack leaves have false, and only a later full record can restore it;
                // a change before any full record yields no result.
                have = have && values.Unpack(data, int(r.data.size()), false) > 0;
            }
        }
        if (!have)
            return std::nullopt;
        // The rebuilt record keeps the change record's time but is typed and packed as full.
        return CArchivRecord{block[position].time, kRecordFull, values.PackFull()};
    }
};

} // namespace

int CVKTDownloadArchivData::ImportTempFile(CVKTDownloadArchivData& source)
{
    const VKTMergeCodec codec;
    return MergeDownload(source, codec, TempSuffix());
}
