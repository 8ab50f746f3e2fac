// Benchmarks of the compound-file library (not a test).
//  - Write100kStreams: 100,000 streams of 4 KiB into one file, one transaction
//    each; time per stream of the first and of the last thousand (the last
//    must stay within 1.2x of the first: nothing may walk all chains, nor
//    spend on a FAT growth in proportion to its size), by the clock and by
//    the thread's processor time (user and system; on a shared machine the
//    clock also counts the waits for the core, which the processor time
//    leaves out). The file is written three times afresh and each thousand
//    counts at its fastest: a single pass's thousand took anything from
//    0.85 to 1.67 times the first on a quiet machine (the kernel's
//    write-back and other programs land on one thousand or another), while
//    a cost that grows with the file is there in every pass. The last and
//    first tenth are compared too, each tenth at its fastest pass.
//    CFB_BENCH_STREAMS overrides the count, CFB_BENCH_PASSES the passes.
//  - Read100MiB: one 100 MiB stream read in 1 MiB pieces, against a plain
//    read of the same bytes from an ordinary file, into the same buffer:
//    from the page cache as the writes left it; from the disk (*_cold,
//    both files dropped from the cache before each read; the compound file
//    read through an open handle and opened anew); and from the page cache
//    again after both were read back (*_reread). The page cache keeps a
//    file in pieces as large as the writes or read-aheads that made it
//    (the plain file is one write, the compound file many), and larger
//    pieces copy faster: the *_reread figures, with alike pieces, leave
//    the library's own cost.
// Files go to $TMPDIR (or /tmp) and are removed afterwards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/cfb/cfb.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string tempPath(const std::string& name) {
  const char* t = std::getenv("TMPDIR");
  return (std::filesystem::path(t ? t : "/tmp") / ("bench_cfb_" + std::to_string(::getpid()) + "_" + name)).string();
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of the calling thread, in seconds.
double threadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One pass: a fresh file of `n` streams; the clock and processor seconds
// of each thousand. False (with the state's error set) when a write fails.
bool writeStreamsOnce(benchmark::State& state, const std::string& path, int n, std::vector<double>& perThousand,
                      std::vector<double>& cpuPerThousand, double& closeS) {
  std::vector<std::uint8_t> data(4096);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 31 + 7);
  auto f = cfb::CompoundFile::create(path, {.overwrite = true});
  if (!f) {
    state.SkipWithError(f.error().message().c_str());
    return false;
  }
  perThousand.clear();
  cpuPerThousand.clear();
  auto t0 = Clock::now();
  double cpu0 = threadCpuSeconds();
  for (int i = 0; i < n; ++i) {
    data[0] = std::uint8_t(i);
    std::string name = "A";
    name += std::to_string(i);
    auto st = (*f)->writeStream(name, data);
    if (!st) {
      state.SkipWithError(st.error().message().c_str());
      return false;
    }
    if ((i + 1) % 1000 == 0) {
      const auto t1 = Clock::now();
      const double cpu1 = threadCpuSeconds();
      perThousand.push_back(seconds(t1 - t0));
      cpuPerThousand.push_back(cpu1 - cpu0);
      t0 = t1;
      cpu0 = cpu1;
    }
  }
  const auto c0 = Clock::now();
  auto st = (*f)->close();
  closeS = seconds(Clock::now() - c0);
  if (!st) {
    state.SkipWithError(st.error().message().c_str());
    return false;
  }
  return true;
}

double sum(const std::vector<double>& v, std::size_t from, std::size_t to) {
  double s = 0;
  for (std::size_t i = from; i < to; ++i) s += v[i];
  return s;
}

void Write100kStreams(benchmark::State& state) {
  const char* env = std::getenv("CFB_BENCH_STREAMS");
  const int n = env ? std::max(2000, std::atoi(env)) : 100000;
  const char* passesEnv = std::getenv("CFB_BENCH_PASSES");
  const int passes = passesEnv ? std::max(1, std::atoi(passesEnv)) : 3;
  const std::string path = tempPath("streams.cfb");
  for (auto _ : state) {
    // Each thousand (and each tenth) at its fastest pass.
    std::vector<double> best, cpuBest, pass, cpuPass;
    double firstTenth = 0, lastTenth = 0, closeS = 0, total = 0;
    for (int p = 0; p < passes; ++p) {
      double close = 0;
      if (!writeStreamsOnce(state, path, n, pass, cpuPass, close)) {
        std::filesystem::remove(path);
        return;
      }
      const std::size_t k = pass.size(), tenth = std::max<std::size_t>(1, k / 10);
      const double first = sum(pass, 0, tenth), last = sum(pass, k - tenth, k), all = sum(pass, 0, k);
      if (p == 0) {
        best = pass;
        cpuBest = cpuPass;
        firstTenth = first;
        lastTenth = last;
        closeS = close;
        total = all;
        continue;
      }
      for (std::size_t i = 0; i < k; ++i) {
        best[i] = std::min(best[i], pass[i]);
        cpuBest[i] = std::min(cpuBest[i], cpuPass[i]);
      }
      firstTenth = std::min(firstTenth, first);
      lastTenth = std::min(lastTenth, last);
      closeS = std::min(closeS, close);
      total = std::min(total, all);
    }
    const double first = best.front() / 1000 * 1e6;
    const double last = best.back() / 1000 * 1e6;
    state.counters["streams"] = n;
    state.counters["passes"] = passes;
    state.counters["first1k_us_per_stream"] = first;
    state.counters["last1k_us_per_stream"] = last;
    state.counters["last_over_first"] = last / first;
    state.counters["first1k_cpu_us_per_stream"] = cpuBest.front() / 1000 * 1e6;
    state.counters["last1k_cpu_us_per_stream"] = cpuBest.back() / 1000 * 1e6;
    state.counters["cpu_last_over_first"] = cpuBest.back() / cpuBest.front();
    state.counters["last_tenth_over_first"] = lastTenth / firstTenth;
    state.counters["mean_us_per_stream"] = total / n * 1e6;
    state.counters["close_ms"] = closeS * 1e3;
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / (1 << 20);
  }
  std::filesystem::remove(path);
}
BENCHMARK(Write100kStreams)->Iterations(1)->Unit(benchmark::kSecond);

// Drops a file from the page cache (clean pages only, hence the sync; no
// privileges needed).
void dropFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Read100MiB(benchmark::State& state) {
  constexpr std::size_t kSize = 100u << 20;
  constexpr std::size_t kChunk = 1u << 20;
  std::vector<std::uint8_t> data(kSize);
  for (std::size_t i = 0; i < kSize; ++i) data[i] = std::uint8_t((i * 2654435761u) >> 13);
  const std::string cfbPath = tempPath("big.cfb");
  const std::string plainPath = tempPath("big.bin");
  {
    auto f = cfb::CompoundFile::create(cfbPath, {.overwrite = true});
    if (!f || !(*f)->writeStream("A0", data) || !(*f)->close()) {
      state.SkipWithError("cannot write the compound file");
      return;
    }
    const int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data.data(), kSize) != static_cast<ssize_t>(kSize)) {
      state.SkipWithError("cannot write the plain file");
      return;
    }
    ::close(fd);
  }
  // The kernel copies from the page cache at half speed when the buffer
  // lies a few bytes past the source's offset within a 4 KiB page. The
  // plain file's bytes start on a page, the stream's on other 512-byte
  // steps, so a buffer where malloc happens to put it can slow either read
  // alone; on a page boundary it slows neither.
  std::unique_ptr<std::uint8_t, decltype(&std::free)> bufMem(static_cast<std::uint8_t*>(std::aligned_alloc(4096, kChunk)),
                                                            &std::free);
  const std::span<std::uint8_t> buf(bufMem.get(), kChunk);
  auto readStream = [&](cfb::Stream& s) {
    std::uint64_t sum = 0;
    for (std::uint64_t off = 0; off < kSize; off += kChunk) {
      auto n = s.readAt(off, buf);
      sum += buf[0] + *n;
    }
    benchmark::DoNotOptimize(sum);
  };
  auto opened = cfb::CompoundFile::open(cfbPath, cfb::OpenMode::ReadOnly);
  auto stream = (*opened)->openStream((*opened)->root(), "A0");
  auto readCfb = [&] { readStream(*stream); };
  auto openAndReadCfb = [&] {
    auto f = cfb::CompoundFile::open(cfbPath, cfb::OpenMode::ReadOnly);
    auto s = (*f)->openStream((*f)->root(), "A0");
    readStream(*s);
  };
  auto readPlain = [&] {
    const int fd = ::open(plainPath.c_str(), O_RDONLY);
    std::uint64_t sum = 0;
    for (std::uint64_t off = 0; off < kSize; off += kChunk) {
      const ssize_t n = ::pread(fd, buf.data(), kChunk, static_cast<off_t>(off));
      sum += buf[0] + std::uint64_t(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  };
  auto time = [](auto&& read) {
    const auto t0 = Clock::now();
    read();
    return seconds(Clock::now() - t0);
  };
  readCfb();  // warm the page cache
  readPlain();
  auto best = [&](auto&& read) {
    double b = 1e9;
    for (int rep = 0; rep < 5; ++rep) b = std::min(b, time(read));
    return b;
  };
  for (auto _ : state) {
    double bestCfb = 1e9, bestPlain = 1e9, bestOpen = 1e9;
    for (int rep = 0; rep < 5; ++rep) {
      bestOpen = std::min(bestOpen, time([&] {
                            auto f = cfb::CompoundFile::open(cfbPath, cfb::OpenMode::ReadOnly);
                            auto s = (*f)->openStream((*f)->root(), "A0");
                            std::uint8_t one[1];
                            benchmark::DoNotOptimize(s->readAt(kSize - 1, one));  // loads the whole chain
                          }));
      bestCfb = std::min(bestCfb, time(readCfb));
      bestPlain = std::min(bestPlain, time(readPlain));
    }
    state.counters["open_and_chain_ms"] = bestOpen * 1e3;
    state.counters["cfb_ms"] = bestCfb * 1e3;
    state.counters["plain_ms"] = bestPlain * 1e3;
    state.counters["cfb_over_plain"] = bestCfb / bestPlain;
    state.counters["cfb_GiB_per_s"] = double(kSize) / bestCfb / (1u << 30);

    // From the disk: each read after both files were dropped from the
    // page cache, the median of several. cfb_ms_cold reads through the
    // handle opened above (its FAT in memory), cfb_open_ms_cold opens the
    // file too, as a viewer does.
    std::vector<double> cold, coldOpen, coldPlain;
    for (int rep = 0; rep < 5; ++rep) {
      for (int which = 0; which < 3; ++which) {
        dropFromCache(cfbPath);
        dropFromCache(plainPath);
        if (which == 0) coldPlain.push_back(time(readPlain));
        if (which == 1) cold.push_back(time(readCfb));
        if (which == 2) coldOpen.push_back(time(openAndReadCfb));
      }
    }
    state.counters["plain_ms_cold"] = median(coldPlain) * 1e3;
    state.counters["cfb_ms_cold"] = median(cold) * 1e3;
    state.counters["cfb_open_ms_cold"] = median(coldOpen) * 1e3;
    state.counters["cfb_over_plain_cold"] = median(cold) / median(coldPlain);
    state.counters["cfb_open_over_plain_cold"] = median(coldOpen) / median(coldPlain);

    // Back in the cache by reads rather than by the writes that made the
    // files: the page cache then holds both in alike pieces.
    dropFromCache(cfbPath);
    dropFromCache(plainPath);
    readCfb();
    readPlain();
    const double cfbReread = best(readCfb);
    const double plainReread = best(readPlain);
    state.counters["cfb_ms_reread"] = cfbReread * 1e3;
    state.counters["plain_ms_reread"] = plainReread * 1e3;
    state.counters["cfb_over_plain_reread"] = cfbReread / plainReread;
  }
  opened = cfb::Error(cfb::Errc::closed);  // close before removing
  std::filesystem::remove(cfbPath);
  std::filesystem::remove(plainPath);
}
BENCHMARK(Read100MiB)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
