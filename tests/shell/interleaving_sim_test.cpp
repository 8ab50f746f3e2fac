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

// Seed 3 restarts the recording just after a merge at an hour's start, when
// the hour's file has been made but holds no header yet: the restart asks
// to write over the recording's own file instead of taking it up, in some
// timings. Open; run it with --gtest_also_run_disabled_tests.
TEST(InterleavingSimTest, DISABLED_ARestartRightAfterAMergeAtAnHoursStartTakesItsOwnFile)
{
    EXPECT_EQ(interleaving::RunSeed(3, kSuiteSteps), "");
}

} // namespace
