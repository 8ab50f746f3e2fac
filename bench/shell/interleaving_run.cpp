// The interleaving of recording, downloads and restarts (tests/shell's
// interleaving test) over many seeds: a range of seeds, or as many as fit
// in a number of minutes. Each failed seed is printed with its steps, so it
// can be run again alone; at the end the number of orders tried.
//
//   interleaving_run [--seeds FIRST-LAST] [--minutes M] [--steps N] [--dump] [--real-pace]
//
// --dump lists what each file held when a check failed. --real-pace runs
// the program's clock at the real pace, not on the test clock that moves
// when the polls wait: much slower, but a seed that fails on one clock and
// not on the other points at the test clock rather than the program.
// Without --seeds the seeds count up from 1000 until the minutes (60
// unless given) are over. Exit status 1 when any seed failed.
#include "platform/ui/ProgramFonts.h"
#include "shell/InterleavingRun.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::UseProgramFonts();
    std::uint64_t first = 1000;
    std::uint64_t last = 0; // 0: until the time is over
    double minutes = 60;
    int steps = 8;
    bool dump = false;
    interleaving::Pace pace = interleaving::Pace::Waits;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seeds" && hasValue) {
            const std::string range = argv[++i];
            const std::size_t dash = range.find('-');
            first = std::strtoull(range.c_str(), nullptr, 10);
            last = dash == std::string::npos ? first : std::strtoull(range.c_str() + dash + 1, nullptr, 10);
            minutes = 0;
        } else if (arg == "--minutes" && hasValue) {
            minutes = std::strtod(argv[++i], nullptr);
        } else if (arg == "--dump") {
            dump = true;
        } else if (arg == "--real-pace") {
            pace = interleaving::Pace::Real;
        } else if (arg == "--steps" && hasValue) {
            steps = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: interleaving_run [--seeds FIRST-LAST] [--minutes M] [--steps N] [--dump] "
                                 "[--real-pace]\n");
            return 2;
        }
    }
    QElapsedTimer clock;
    clock.start();
    int tried = 0;
    int failed = 0;
    long long replies = 0;
    for (std::uint64_t seed = first;; ++seed) {
        if (last != 0 && seed > last)
            break;
        if (minutes > 0 && clock.elapsed() >= std::int64_t(minutes * 60000))
            break;
        int served = 0;
        const std::int64_t began = clock.elapsed();
        const std::string report = interleaving::RunSeed(seed, steps, &served, dump, pace);
        const double seconds = double(clock.elapsed() - began) / 1000.0;
        ++tried;
        replies += served;
        if (!report.empty()) {
            ++failed;
            std::printf("FAILED (%.1f s) %s\n", seconds, report.c_str());
        } else {
            std::printf("ok seed %llu (%d replies, %.1f s)\n", static_cast<unsigned long long>(seed), served, seconds);
        }
        std::fflush(stdout);
    }
    std::printf("orders tried: %d (%d steps each), failed: %d, replies served: %lld, %.1f min\n", tried, steps,
                failed, replies, double(clock.elapsed()) / 60000.0);
    return failed == 0 ? 0 : 1;
}
