// The value list's CSV export of 1-minute VK archives written by the store
// (60 records a block, one hour, as the program records by default): the
// time per record must stay flat from a day to a month (month / day at most
// 1.5), and a year must export within a few seconds. The export is timed
// as the user meets it: the private copy of the archive, its window loaded,
// every row read and the file written.
//
// The archives are written into a temporary folder, or into the folder named
// by CSV_EXPORT_BENCH_DIR, where they stay (vk-1d.vk, vk-7d.vk, vk-30d.vk,
// vk-365d.vk) for timing `archivetool csv` on them; a file already there is
// used as it is.
#include "bench/support/VKMinuteArchive.h"
#include "charts_data/ArchiveCsvExport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>

namespace {

using platform::CTime;

QString Folder()
{
    static const QString folder = benchsupport::BenchFolder("CSV_EXPORT_BENCH_DIR");
    return folder;
}

QString ArchiveOf(int days)
{
    return benchsupport::MinuteArchive(Folder(), days);
}

// Seconds of one export of the whole file, as `archivetool csv` makes it;
// negative when it failed.
double ExportSeconds(const QString& path, int& rows)
{
    const auto begin = std::chrono::steady_clock::now();
    CVKArchivData bound;
    if (bound.Open(path) != 1 || bound.ReadHeader() != 1)
        return -1;
    std::vector<int> written;
    std::vector<CArchivRecordList> blocks;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    for (int slot = 0;; ++slot) {
        CArchivRecordList block;
        if (bound.ReadBlock(slot, block) != 1)
            break;
        written.push_back(slot);
        for (const CArchivRecord& r : block) {
            if (r.time != 0 && (first == 0 || r.time < first))
                first = r.time;
            last = std::max(last, r.time);
        }
        blocks.push_back(std::move(block));
    }
    charts::CsvWindow window;
    window.blocks = written;
    window.start = CTime(first);
    window.span = int(last + 1 - first);
    // The blocks of the first pass make the window, as the tool does.
    bound.Window().Load(
        [&blocks](int slot, CArchivRecordList& out) {
            CArchivRecordList& block = blocks[std::size_t(slot)];
            out.insert(out.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
            return 1;
        },
        window.blocks, window.start, window.span);
    charts::csvfamily::ScaleAndWalkLikeTheList(bound);
    charts::CVKCsvExport exporter;
    exporter.PrepareFromLoaded(bound, window);
    rows = charts::csvfamily::RowCount(exporter.Copy());
    charts::VKCsvColumns columns;
    columns.flags.fill(1);
    QString error;
    const int ok = exporter.Write(QDir(Folder()).filePath(QStringLiteral("export.csv")), charts::kCsvDecimalComma,
                                  columns, error);
    bound.Close();
    if (!ok)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

std::map<int, double>& PerRecord()
{
    static std::map<int, double> us;
    return us;
}

void BM_CsvExport(benchmark::State& state)
{
    const int days = int(state.range(0));
    const QString path = ArchiveOf(days);
    if (path.isEmpty()) {
        state.SkipWithError("the archive could not be written");
        return;
    }
    double seconds = 0;
    int rows = 0;
    for (auto _ : state) {
        const double s = ExportSeconds(path, rows);
        if (s < 0) {
            state.SkipWithError("the export failed");
            return;
        }
        seconds += s;
        state.SetIterationTime(s);
    }
    const double us = seconds / double(state.iterations()) / std::max(rows, 1) * 1e6;
    PerRecord()[days] = us;
    state.counters["records"] = rows;
    state.counters["us_per_record"] = us;
    if (days > 1 && PerRecord().count(1))
        state.counters["to_one_day"] = us / PerRecord()[1];
}

BENCHMARK(BM_CsvExport)->Arg(1)->Arg(7)->Arg(30)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CsvExport)->Name("BM_CsvExportYear")->Arg(365)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
