/*
 * Checks that the stage and output extractors turn archived controller records into one list per
 * stage or output. Each list holds times in seconds from the context's origin, and kStageOn marks
 * the times the stage is on. Each test builds records from full, changed, outage and marker
 * entries, then calls an extractor with a context of origin, previous lists and a flag, and
 * compares the lists. In every expected list, the last entry restates the state at the newest
 * record's time, so a change at that time appears twice.
 */
#include "archive/store/ArchivStageExtract.h"
#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"

#include "controller_records.h"
#include "vkt_archiv_support.h"

#include <gtest/gtest.h>

using archive::kStageOn;

namespace {

// The origin of every context below; list entries count seconds after it.
constexpr std::uint32_t kStageT0 = 1700000000;

// Sets the kStageOn flag on a time, marking an entry where the stage is on.
std::uint32_t On(std::uint32_t s)
{
    return kStageOn | s;
}


// Full with stages 1 and 3 on, a change to stages 2 and 3, an outage, and a
// record that changes only the cos: the outage breaks the stages that were on
// and the next record states them again.
template <class Traits>
CArchivRecordList StageRecords()
{
    typename Traits::Values v0 = Traits::NoValues();
    v0.stageMask = 0b101;
    typename Traits::Values v1 = v0;
    v1.stageMask = 0b110;
    typename Traits::Values v2 = v1;
    // The last record changes only cos, yet the expectations below still give every stage an entry
    // at 180.
    v2.cosPhi = 90;
    return {
        {kStageT0 - 5, kRecordFull, {}}, // before the origin: not walked
        storetest::ControllerFull<Traits>(kStageT0, v0),
        storetest::ControllerChanged<Traits>(kStageT0 + 60, v1, v0),
        {kStageT0 + 120, kRecordError, {}},
        storetest::ControllerChanged<Traits>(kStageT0 + 180, v2, v1),
    };
}

void ExpectStages(const archive::CStageLists& lists)
{
    // The first three rows are stages 1 to 3, and the fourth row is shared by every stage from 4
    // up. Stage 2 is on at 60, is broken to 120 by the error record, is restated on at 180 and is
    // then closed on at 180. Stage 1 was already off at 120, so the outage gives it no entry.
    const std::vector<std::uint32_t> expected[] = {
        {On(0), 60, 180},
        {0, On(60), 120, On(180), On(180)},
        {On(0), 120, On(180), On(180)},
        {0, 180},
    };
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(lists[std::size_t(k)], expected[k]) << "stage " << k + 1;
    for (int k = 3; k < archive::kStageCount; ++k)
        EXPECT_EQ(lists[std::size_t(k)], expected[3]) << "stage " << k + 1;
}

TEST(StageExtract, QorinChangesOutageAndRestatement)
{
    archive::CStageLists lists;
    // A stale entry, so a passing test also shows that each list is cleared before it is filled.
    lists[0] = {123}; // emptied first
    // The context is origin kStageT0, no previous lists and a false flag.
    archive::ExtractQorinStages(StageRecords<QorinArchivTraits>(), lists, {platform::CTime(kStageT0), {}, false});
    ExpectStages(lists);
}

TEST(StageExtract, DuskarReadsStageWordFromSecondMask)
{
    archive::CStageLists lists;
    archive::ExtractDuskarStages(StageRecords<DuskarArchivTraits>(), lists, {platform::CTime(kStageT0), {}, false});
    ExpectStages(lists);
}

TEST(StageExtract, OutageFirstContinuesPreviousChannel)
{
    archive::CStageLists previous;
    previous[0] = {On(10), On(50)};
    CQorinAktData v = QorinArchivTraits::NoValues();
    v.stageMask = 1;
    const CArchivRecordList records = {{kStageT0 + 100, kRecordBlockMarker, {}}, storetest::ControllerFull<QorinArchivTraits>(kStageT0 + 160, v)};
    archive::CStageLists lists;
    archive::ExtractQorinStages(records, lists, {platform::CTime(kStageT0), previous, false});
    // The previous lists left stage 1 on at 50, so the leading marker breaks it at 51, one past
    // that entry. Stage 2 has no previous entry, so it starts off at the marker's 100.
    EXPECT_EQ(lists[0], (std::vector<std::uint32_t>{51, On(160), On(160)}));
    EXPECT_EQ(lists[1], (std::vector<std::uint32_t>{100, 160, 160}));
}

TEST(StageExtract, EmptyOrUnstartedListAddsNothing)
{
    archive::CStageLists lists;
    archive::ExtractQorinStages({}, lists, {platform::CTime(kStageT0), {}, false});
    CQorinAktData a = QorinArchivTraits::NoValues();
    CQorinAktData b = a;
    b.stageMask = 3;
    // With the context flag true, even a record that turns stages 1 and 2 on adds nothing.
    archive::ExtractQorinStages({storetest::ControllerChanged<QorinArchivTraits>(kStageT0, b, a)}, lists, {platform::CTime(kStageT0), {}, true});
    for (const auto& list : lists)
        EXPECT_TRUE(list.empty());
}

// Outputs: the relay enters list 9 by its bit 0 alone; an outage breaks the
// overloads that were on and the next record states them again.
TEST(StageExtract, VKTOutputsFollowStatusAAndRelayBitZero)
{
    CAktData v0 = storetest::vkt::MakeValues(0x0017);
    v0.SetRelayState(0x18);
    v0.SetStatusA(0x01);
    CAktData v1 = v0;
    v1.SetRelayState(0x08); // bit 4 only: no output changes
    CAktData v2 = v1;
    v2.SetStatusA(0x03);
    CAktData v3 = v2;
    v3.SetTemperatureWord(2300); // neither relay nor status A
    CAktData v4 = v3;
    v4.SetRelayState(0x09);
    const CArchivRecordList records = {
        {kStageT0, kRecordFull, v0.PackFull()},
        {kStageT0 + 60, kRecordChanged, v1.PackDifference(v0)},
        {kStageT0 + 120, kRecordChanged, v2.PackDifference(v1)},
        {kStageT0 + 180, kRecordError, {}},
        {kStageT0 + 240, kRecordChanged, v3.PackDifference(v2)},
        {kStageT0 + 300, kRecordChanged, v4.PackDifference(v3)},
    };
    archive::COutputLists lists;
    archive::ExtractVKTOutputs(records, lists, {platform::CTime(kStageT0), {}, false});
    // Output 1 is on from the start, broken by the outage at 180, restated at 240 and closed at
    // 300. Output 2 turns on at 120, when status A goes from 0x01 to 0x03.
    EXPECT_EQ(lists[0], (std::vector<std::uint32_t>{On(0), 180, On(240), On(300)}));
    EXPECT_EQ(lists[1], (std::vector<std::uint32_t>{0, On(120), 180, On(240), On(300)}));
    EXPECT_EQ(lists[2], (std::vector<std::uint32_t>{0, 300}));
    // List 9 turns on at 300, when the relay word goes from 0x08 to 0x09 and sets bit 0; the drop
    // of bit 3 at 60 leaves it alone.
    EXPECT_EQ(lists[8], (std::vector<std::uint32_t>{0, On(300), On(300)}));
}

} // namespace
