// Recording, downloads merged into the recorded file or written over it,
// and restarts of the program, driven together in the orders and timings a
// few seeds choose (InterleavingRun.h says what is checked after each
// step). bench/shell/interleaving_run runs many more seeds.
#include "InterleavingRun.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Seeds whose plans between them take each kind of file, a merge with OK
// pressed at once and after the download, a download written over the
// recorded file and restarts both short and across a period's end.
constexpr std::uint64_t kSuiteSeeds[] = {11, 26};
constexpr int kSuiteSteps = 5;

TEST(InterleavingSimTest, RecordingDownloadsAndRestartsTogetherKeepEveryRecord)
{
    for (const std::uint64_t seed : kSuiteSeeds) {
        const std::string report = interleaving::RunSeed(seed, kSuiteSteps);
        EXPECT_TRUE(report.empty()) << report;
    }
}

// Seed 3 takes the recording up after a merge in the hour's last seconds:
// the blocks held meanwhile are ended at once, the one past the hour while
// the clock still shows the old hour, and its new file must be the next
// hour's, not the recording's own file asked about as one in the way.
TEST(InterleavingSimTest, ARestartRightAfterAMergeAtAnHoursStartTakesItsOwnFile)
{
    EXPECT_EQ(interleaving::RunSeed(3, kSuiteSteps), "");
}

} // namespace
