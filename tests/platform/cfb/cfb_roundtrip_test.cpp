// Round trips through the compound-file library: sizes around the sector and
// mini-stream limits, many streams, growing and shrinking across the cutoff,
// rename, destroy and reuse, storages, copies, locks and misuse.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <random>

#include "cfb_test_util.h"

using cfb::CompoundFile;
using cfb::Errc;
using cfb::OpenMode;
using cfbtest::pattern;
using cfbtest::Raw;
using cfbtest::TempDir;

namespace {

// Creates a fresh file of the given format version, replacing any existing one. On failure it
// records a non-fatal error with the library's message and returns null, so each caller must
// assert the pointer before using it.
std::unique_ptr<CompoundFile> mustCreate(const std::string& path, int version = 3) {
  auto f = CompoundFile::create(path, {.overwrite = true, .version = version});
  EXPECT_TRUE(f.ok()) << (f.ok() ? "" : f.error().message());
  return f.ok() ? std::move(*f) : nullptr;
}

// Works like mustCreate for an existing file: a failure is reported but not fatal, and null is
// returned.
std::unique_ptr<CompoundFile> mustOpen(const std::string& path, OpenMode mode) {
  auto f = CompoundFile::open(path, mode);
  EXPECT_TRUE(f.ok()) << (f.ok() ? "" : f.error().message());
  return f.ok() ? std::move(*f) : nullptr;
}

// Reads a whole stream from the root. A failed read is reported and yields an empty vector, so the
// caller's comparison fails visibly instead of dereferencing an error.
std::vector<std::uint8_t> contentOf(CompoundFile& f, const std::string& name) {
  auto r = f.readStream(name);
  EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : std::vector<std::uint8_t>{};
}

// Sizes on each side of 64 (the mini sector), 512 (a version 3 sector) and 4096 (the mini-stream
// cutoff and a version 4 sector), plus an empty stream and one of 1 MiB.
const std::size_t kSizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 1 << 20};

}  // namespace

TEST(CfbRoundTrip, SizesAroundTheLimits) {
  // Versions 3 and 4 differ in sector size, so each version runs in its own temporary directory.
  for (int version : {3, 4}) {
    TempDir dir;
    const auto path = dir.file("sizes.cfb");
    {
      auto f = mustCreate(path, version);
      ASSERT_TRUE(f);
      for (std::size_t n : kSizes) ASSERT_OK(f->writeStream("s" + std::to_string(n), pattern(n, std::uint32_t(n))));
      // Consistency is checked while the writer is open, and checked again below after reopening
      // read-only.
      EXPECT_OK(f->checkConsistency());
      // read back before closing
      for (std::size_t n : kSizes) EXPECT_EQ(contentOf(*f, "s" + std::to_string(n)), pattern(n, std::uint32_t(n)));
      ASSERT_OK(f->close());
    }
    auto f = mustOpen(path, OpenMode::ReadOnly);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->version(), version);
    EXPECT_OK(f->checkConsistency());
    auto items = f->list();
    ASSERT_OK(items);
    // There is one entry per size: twelve streams at the root and nothing else.
    EXPECT_EQ(items->size(), std::size(kSizes));
    for (std::size_t n : kSizes) {
      auto st = f->stat(f->root(), "s" + std::to_string(n));
      ASSERT_OK(st);
      // stat must report the exact byte length that was written.
      EXPECT_EQ(st->size, n);
      EXPECT_EQ(contentOf(*f, "s" + std::to_string(n)), pattern(n, std::uint32_t(n))) << n;
    }
  }
}

TEST(CfbRoundTrip, ThousandStreamsA0ToA999) {
  TempDir dir;
  const auto path = dir.file("many.cfb");
  {
    auto f = mustCreate(path);
    ASSERT_TRUE(f);
    for (int i = 0; i < 1000; ++i) {
      // (i * 37) % 9000 mixes sizes below and above 4096. For example, i = 110 gives 4070, a mini
      // stream, and i = 111 gives 4107, a regular one.
      const std::size_t n = std::size_t((i * 37) % 9000);
      ASSERT_OK(f->writeStream("A" + std::to_string(i), pattern(n, std::uint32_t(i))));
    }
    // 264 + 4000 = 4264 bytes, just over the 4096 cutoff.
    ASSERT_OK(f->writeStream("hlavicka", pattern(264 + 4000, 7)));
    EXPECT_OK(f->checkConsistency());
    ASSERT_OK(f->close());
  }
  auto f = mustOpen(path, OpenMode::ReadOnly);
  ASSERT_TRUE(f);
  EXPECT_OK(f->checkConsistency());
  auto items = f->list();
  ASSERT_OK(items);
  ASSERT_EQ(items->size(), 1001u);
  // the format's order: shorter names first
  EXPECT_EQ((*items)[0].name, "A0");
  EXPECT_EQ((*items)[10].name, "A10");
  EXPECT_EQ((*items)[1000].name, "hlavicka");
  for (int i = 0; i < 1000; ++i) {
    const std::size_t n = std::size_t((i * 37) % 9000);
    // ASSERT rather than EXPECT stops at the first wrong stream instead of printing up to a
    // thousand failures.
    ASSERT_EQ(contentOf(*f, "A" + std::to_string(i)), pattern(n, std::uint32_t(i))) << i;
  }
}

TEST(CfbRoundTrip, GrowAndShrinkAcrossTheCutoff) {
  TempDir dir;
  const auto path = dir.file("grow.cfb");
  auto f = mustCreate(path);
  ASSERT_TRUE(f);
  auto s = f->createStream(f->root(), "nastaveni");
  ASSERT_OK(s);
  std::vector<std::uint8_t> model;
  std::mt19937 rng(42);
  // An ASSERT inside the lambda leaves only the lambda. The loops go on after a mismatch, with the
  // failure already recorded.
  auto check = [&] {
    auto all = s->readAll();
    ASSERT_OK(all);
    ASSERT_EQ(*all, model);
  };
  // append in pieces through the cutoff and far beyond
  for (int i = 0; i < 60; ++i) {
    // Each piece is up to 699 bytes, so sixty pieces average about 21000 bytes, well past 4096.
    auto piece = pattern(std::size_t(rng() % 700), std::uint32_t(i));
    ASSERT_OK(s->writeAt(model.size(), piece));
    model.insert(model.end(), piece.begin(), piece.end());
    check();
  }
  // set size: shrink below the cutoff, grow above, shrink to zero, grow again
  for (std::uint64_t n : {5000ull, 4096ull, 4095ull, 100ull, 4096ull, 20000ull, 3000ull, 0ull, 64ull, 9000ull}) {
    ASSERT_OK(s->setSize(n));
    // The model zero-fills on growth, so the stream must read back zeros over the bytes that
    // setSize adds.
    model.resize(std::size_t(n), 0);
    check();
    EXPECT_OK(f->checkConsistency());
  }
  // overwrite in the middle, across sector borders, and past the end with a gap
  for (int i = 0; i < 40; ++i) {
    // The model holds 9000 bytes from the last setSize. An offset up to 1999 bytes past the end
    // leaves a gap that must read back as zeros.
    const std::size_t off = rng() % (model.size() + 2000);
    auto piece = pattern(1 + rng() % 3000, std::uint32_t(100 + i));
    ASSERT_OK(s->writeAt(off, piece));
    // Growing the model before copying keeps the copy from running past its end.
    if (model.size() < off + piece.size()) model.resize(off + piece.size(), 0);
    std::copy(piece.begin(), piece.end(), model.begin() + std::ptrdiff_t(off));
    check();
  }
  EXPECT_OK(f->checkConsistency());
  ASSERT_OK(f->close());
  auto g = mustOpen(path, OpenMode::ReadOnly);
  ASSERT_TRUE(g);
  EXPECT_EQ(contentOf(*g, "nastaveni"), model);
}

TEST(CfbRoundTrip, SequentialAccessAndSeek) {
  TempDir dir;
  auto f = mustCreate(dir.file("seq.cfb"));
  ASSERT_TRUE(f);
  auto s = f->createStream(f->root(), "bexor");
  ASSERT_OK(s);
  auto a = pattern(3000, 1), b = pattern(3000, 2);
  ASSERT_OK(s->write(a));
  ASSERT_OK(s->write(b));
  EXPECT_EQ(s->position(), 6000u);
  // The stream holds 6000 bytes, so -3000 relative to the end lands on 3000, the start of b.
  ASSERT_OK(s->seek(-3000, cfb::Whence::End));
  std::vector<std::uint8_t> got(4000);
  auto n = s->read(got);
  ASSERT_OK(n);
  // A 4000-byte read at 3000 returns only the 3000 bytes that are left.
  EXPECT_EQ(*n, 3000u);
  got.resize(3000);
  EXPECT_EQ(got, b);
  // A negative absolute position is refused, and the position stays at the end, which the read
  // below relies on.
  EXPECT_EQ(s->seek(-1, cfb::Whence::Begin).code(), Errc::invalid_argument);
  auto n0 = s->read(got);  // at the end
  ASSERT_OK(n0);
  // At the end, a read succeeds with zero bytes rather than failing.
  EXPECT_EQ(*n0, 0u);
}

TEST(CfbRoundTrip, RenameKeepsContentAndHandles) {
  TempDir dir;
  const auto path = dir.file("rename.cfb");
  auto f = mustCreate(path);
  ASSERT_TRUE(f);
  for (int i = 0; i < 8; ++i) ASSERT_OK(f->writeStream("A" + std::to_string(i), pattern(1000 + 600 * i, i)));
  // h stays open across the renames, to show that a handle follows its entry rather than its name.
  auto h = f->openStream(f->root(), "A4");
  ASSERT_OK(h);
  // the ring growth of the archive: A4 -> A7 after A7 -> A9 etc.
  ASSERT_OK(f->rename(f->root(), "A7", "A10"));
  ASSERT_OK(f->rename(f->root(), "A4", "A7"));
  EXPECT_EQ(f->rename(f->root(), "A3", "A5").code(), Errc::already_exists);
  // Name comparison ignores case, so a5 collides with the existing A5.
  EXPECT_EQ(f->rename(f->root(), "A3", "a5").code(), Errc::already_exists);  // names ignore case
  EXPECT_EQ(f->rename(f->root(), "A99", "B").code(), Errc::not_found);
  // 32 characters is one too many; 31 is the longest name accepted, as
  // CreateStreamOverwriteAndNames also checks.
  EXPECT_EQ(f->rename(f->root(), "A3", std::string(32, 'x')).code(), Errc::invalid_name);
  EXPECT_EQ(f->rename(f->root(), "A3", "a/b").code(), Errc::invalid_name);
  // A rename that only changes case is allowed, even though the two names compare equal.
  ASSERT_OK(f->rename(f->root(), "A3", "a3"));  // case only
  auto name = h->name();
  ASSERT_OK(name);
  // The handle opened as A4 now reports A7.
  EXPECT_EQ(*name, "A7");
  EXPECT_OK(f->checkConsistency());
  ASSERT_OK(f->close());
  auto g = mustOpen(path, OpenMode::ReadOnly);
  ASSERT_TRUE(g);
  EXPECT_EQ(contentOf(*g, "A7"), pattern(1000 + 600 * 4, 4));
  EXPECT_EQ(contentOf(*g, "A10"), pattern(1000 + 600 * 7, 7));
  EXPECT_EQ(contentOf(*g, "A3"), pattern(1000 + 600 * 3, 3));  // lookup ignores case
  EXPECT_FALSE(g->exists(g->root(), "A4"));
  auto st = g->stat(g->root(), "a3");
  ASSERT_OK(st);
  // stat returns the stored spelling a3, although the lookup ignored case.
  EXPECT_EQ(st->name, "a3");
}

TEST(CfbRoundTrip, DestroyFreesSectorsForReuse) {
  TempDir dir;
  const auto path = dir.file("destroy.cfb");
  auto f = mustCreate(path);
  ASSERT_TRUE(f);
  for (int i = 0; i < 50; ++i) ASSERT_OK(f->writeStream("A" + std::to_string(i), pattern(20000 + i, i)));
  ASSERT_OK(f->writeStream("small", pattern(3000, 99)));
  ASSERT_OK(f->close());
  // The size with every stream present is the bound for the rewrite below.
  const auto fullSize = std::filesystem::file_size(path);

  f = mustOpen(path, OpenMode::ReadWrite);
  ASSERT_TRUE(f);
  // Destroys the 25 even-numbered large streams and the small one, freeing both regular and mini
  // sectors.
  for (int i = 0; i < 50; i += 2) ASSERT_OK(f->destroy(f->root(), "A" + std::to_string(i)));
  ASSERT_OK(f->destroy(f->root(), "small"));
  // A second destroy of the same name reports not_found.
  EXPECT_EQ(f->destroy(f->root(), "small").code(), Errc::not_found);
  // the same amount again fits in the freed sectors
  for (int i = 0; i < 50; i += 2) ASSERT_OK(f->writeStream("B" + std::to_string(i), pattern(20000 + i, 1000 + i)));
  ASSERT_OK(f->writeStream("small2", pattern(3000, 98)));
  EXPECT_OK(f->checkConsistency());
  ASSERT_OK(f->close());
  // 4096 bytes of slack are allowed; without reuse, the 25 streams of about 20000 bytes would add
  // about 500 KB.
  EXPECT_LE(std::filesystem::file_size(path), fullSize + 4096);

  auto g = mustOpen(path, OpenMode::ReadOnly);
  ASSERT_TRUE(g);
  EXPECT_OK(g->checkConsistency());
  for (int i = 0; i < 50; ++i) {
    if (i % 2) {
      EXPECT_EQ(contentOf(*g, "A" + std::to_string(i)), pattern(20000 + i, i));
    } else {
      EXPECT_FALSE(g->exists(g->root(), "A" + std::to_string(i)));
      EXPECT_EQ(contentOf(*g, "B" + std::to_string(i)), pattern(20000 + i, 1000 + i));
    }
  }
  EXPECT_EQ(contentOf(*g, "small2"), pattern(3000, 98));
}

// A file that a writer's close would change beyond what it wrote (an unused
// tail after its last sector) is not settled; asking changes nothing.
TEST(CfbRoundTrip, SettledUnlessAWritersCloseWouldGiveSpaceBack) {
  TempDir dir;
  const auto path = dir.file("settled.cfb");
  auto f = mustCreate(path);
  ASSERT_TRUE(f);
  for (int i = 0; i < 4; ++i) ASSERT_OK(f->writeStream("A" + std::to_string(i), pattern(20000, i)));
  ASSERT_OK(f->close());
  const auto closedSize = std::filesystem::file_size(path);
  // A file just closed by a writer counts as settled in either mode.
  EXPECT_TRUE(mustOpen(path, OpenMode::ReadOnly)->isSettled());
  EXPECT_TRUE(mustOpen(path, OpenMode::ReadWrite)->isSettled());

  // Two spare 512-byte sectors past the last used one make an unused tail.
  std::filesystem::resize_file(path, closedSize + 1024);
  EXPECT_FALSE(mustOpen(path, OpenMode::ReadOnly)->isSettled());
  // Asking isSettled through a read-only open leaves the tail in place.
  EXPECT_EQ(std::filesystem::file_size(path), closedSize + 1024);
}

TEST(CfbRoundTrip, StaleHandlesAfterDestroy) {
  TempDir dir;
  auto f = mustCreate(dir.file("stale.cfb"));
  ASSERT_TRUE(f);
  auto s = f->createStream(f->root(), "x");
  ASSERT_OK(s);
  ASSERT_OK(f->destroy(f->root(), "x"));
  // y may take the directory slot that x left, so the old handle must report stale_handle rather
  // than act on y.
  ASSERT_OK(f->createStream(f->root(), "y"));  // may reuse the slot
  EXPECT_EQ(s->size().code(), Errc::stale_handle);
  EXPECT_EQ(s->writeAt(0, pattern(10, 1)).code(), Errc::stale_handle);
}

TEST(CfbRoundTrip, RandomOperationsKeepTheTreeValid) {
  TempDir dir;
  const auto path = dir.file("random.cfb");
  auto f = mustCreate(path);
  ASSERT_TRUE(f);
  std::map<std::string, std::vector<std::uint8_t>> model;
  std::mt19937 rng(7);
  for (int step = 0; step < 1500; ++step) {
    // With only 300 names, writes, destroys and renames often hit the same name.
    const std::string name = "N" + std::to_string(rng() % 300);
    // Operations 0 to 4 write (half of all steps), 5 to 7 destroy, and 8 to 9 rename.
    const int op = int(rng() % 10);
    if (op < 5) {
      auto data = pattern(rng() % 6000, std::uint32_t(step));
      ASSERT_OK(f->writeStream(name, data));
      model[name] = data;
    } else if (op < 8) {
      auto st = f->destroy(f->root(), name);
      // A destroy succeeds exactly when the model held the name.
      EXPECT_EQ(st.ok(), model.erase(name) == 1);
    } else {
      // Rename targets use the R prefix, which writes never produce, so any R name exists only
      // through an earlier rename.
      const std::string to = "R" + std::to_string(rng() % 300);
      auto st = f->rename(f->root(), name, to);
      // A rename must fail when the source is missing or the target already exists.
      if (model.count(name) && !model.count(to)) {
        ASSERT_OK(st);
        model[to] = model[name];
        model.erase(name);
      } else {
        EXPECT_FALSE(st.ok());
      }
    }
    // Consistency is checked on steps 0, 100 and so on up to 1400: fifteen checks rather than one
    // on every step.
    if (step % 100 == 0) ASSERT_OK(f->checkConsistency());
  }
  ASSERT_OK(f->close());
  auto g = mustOpen(path, OpenMode::ReadOnly);
  ASSERT_TRUE(g);
  ASSERT_OK(g->checkConsistency());
  auto items = g->list();
  ASSERT_OK(items);
  // The reopened root lists exactly the streams the model holds.
  ASSERT_EQ(items->size(), model.size());
  for (auto& [name, data] : model) EXPECT_EQ(contentOf(*g, name), data) << name;
}

TEST(CfbRoundTrip, StoragesAndCopy) {
  TempDir dir;
  const auto src = dir.file("src.cfb");
  const auto dst = dir.file("dst.cfb");
  auto f = mustCreate(src);
  ASSERT_TRUE(f);
  ASSERT_OK(f->writeStream("hlavicka", pattern(700, 1)));
  ASSERT_OK(f->writeStream("A0", pattern(70000, 2)));
  auto sub = f->createStorage(f->root(), "sub");
  ASSERT_OK(sub);
  auto inner = f->createStream(*sub, "inner");
  ASSERT_OK(inner);
  ASSERT_OK(inner->writeAt(0, pattern(5000, 3)));
  // A second storage with the same name is refused.
  EXPECT_EQ(f->createStorage(f->root(), "sub").code(), Errc::already_exists);
  // Opening an element as the wrong kind gives wrong_type, not not_found.
  EXPECT_EQ(f->openStream(f->root(), "sub").code(), Errc::wrong_type);
  EXPECT_EQ(f->openStorage(f->root(), "A0").code(), Errc::wrong_type);

  auto d = mustCreate(dst);
  ASSERT_TRUE(d);
  // copyTo writes into an existing file: this A0 is replaced by the source's A0, and other, which
  // the source lacks, stays.
  ASSERT_OK(d->writeStream("A0", pattern(10, 9)));  // replaced by the copy
  ASSERT_OK(d->writeStream("other", pattern(10, 9)));
  ASSERT_OK(f->copyTo(*d));
  // Copying a file into itself is refused.
  EXPECT_EQ(f->copyTo(*f).code(), Errc::invalid_argument);
  ASSERT_OK(d->close());

  // destroying a storage frees everything under it
  ASSERT_OK(f->destroy(f->root(), "sub"));
  // Destroying the storage also invalidates the handle of the stream beneath it.
  EXPECT_EQ(inner->size().code(), Errc::stale_handle);
  EXPECT_OK(f->checkConsistency());
  ASSERT_OK(f->close());

  auto g = mustOpen(dst, OpenMode::ReadOnly);
  ASSERT_TRUE(g);
  EXPECT_OK(g->checkConsistency());
  EXPECT_EQ(contentOf(*g, "hlavicka"), pattern(700, 1));
  EXPECT_EQ(contentOf(*g, "A0"), pattern(70000, 2));
  EXPECT_EQ(contentOf(*g, "other"), pattern(10, 9));
  auto gs = g->openStorage(g->root(), "sub");
  ASSERT_OK(gs);
  auto gi = g->openStream(*gs, "inner");
  ASSERT_OK(gi);
  auto all = gi->readAll();
  ASSERT_OK(all);
  EXPECT_EQ(*all, pattern(5000, 3));
}

TEST(CfbRoundTrip, LargeFileWithDifatSectors) {
  // More than 109 FAT sectors (about 7 MB) needs DIFAT sectors.
  TempDir dir;
  const auto path = dir.file("large.cfb");
  auto f = mustCreate(path);
  ASSERT_TRUE(f);
  // 9 MiB is 18432 sectors of 512 bytes. Each FAT sector maps 128 of them, so 144 FAT sectors are
  // needed, 35 more than the header's 109 slots.
  auto big = pattern(9u << 20, 5);
  ASSERT_OK(f->writeStream("big", big));
  ASSERT_OK(f->writeStream("after", pattern(100, 6)));
  // appending in pieces to a stream in the DIFAT region
  auto s = f->openStream(f->root(), "big");
  ASSERT_OK(s);
  auto tail = pattern(300000, 7);
  // Ten appends of 30000 bytes add about 586 sectors at the end of a stream whose FAT already
  // extends through the DIFAT.
  for (std::size_t off = 0; off < tail.size(); off += 30000)
    ASSERT_OK(s->writeAt(big.size() + off, std::span(tail).subspan(off, 30000)));
  big.insert(big.end(), tail.begin(), tail.end());
  EXPECT_OK(f->checkConsistency());
  ASSERT_OK(f->close());
  auto g = mustOpen(path, OpenMode::ReadWrite);
  ASSERT_TRUE(g);
  EXPECT_OK(g->checkConsistency());
  EXPECT_EQ(contentOf(*g, "big"), big);
  EXPECT_EQ(contentOf(*g, "after"), pattern(100, 6));
}

TEST(CfbRoundTrip, LocksAndModes) {
  TempDir dir;
  const auto path = dir.file("lock.cfb");
  auto f = mustCreate(path);
  ASSERT_TRUE(f);
  ASSERT_OK(f->writeStream("a", pattern(10, 1)));
  // While a writer holds the file, any other open is refused as locked.
  EXPECT_EQ(CompoundFile::open(path, OpenMode::ReadOnly).code(), Errc::locked);
  EXPECT_EQ(CompoundFile::open(path, OpenMode::ReadWrite).code(), Errc::locked);
  // Without overwrite, an existing file is refused as file_exists whatever its lock; with
  // overwrite, the lock decides.
  EXPECT_EQ(CompoundFile::create(path).code(), Errc::file_exists);
  EXPECT_EQ(CompoundFile::create(path, {.overwrite = true}).code(), Errc::locked);
  ASSERT_OK(f->flush());
  ASSERT_OK(f->close());
  // After close, every call reports closed, a second close included.
  EXPECT_EQ(f->list().code(), Errc::closed);
  EXPECT_EQ(f->close().code(), Errc::closed);

  auto r1 = mustOpen(path, OpenMode::ReadOnly);
  // Two readers may share the file, but a writer is kept out while either of them is open.
  auto r2 = mustOpen(path, OpenMode::ReadOnly);  // readers share
  ASSERT_TRUE(r1 && r2);
  EXPECT_EQ(CompoundFile::open(path, OpenMode::ReadWrite).code(), Errc::locked);
  // A read-only object refuses writes and creations with read_only.
  EXPECT_EQ(r1->writeStream("b", pattern(1, 1)).code(), Errc::read_only);
  EXPECT_EQ(r1->createStream(r1->root(), "b").code(), Errc::read_only);
  // Destroying both readers releases their hold, so a writer may open the file again.
  r1.reset();
  r2.reset();
  EXPECT_TRUE(CompoundFile::open(path, OpenMode::ReadWrite).ok());
  // A path with no file gives not_found.
  EXPECT_EQ(CompoundFile::open(dir.file("missing.cfb"), OpenMode::ReadOnly).code(), Errc::not_found);
}

TEST(CfbRoundTrip, CreateStreamOverwriteAndNames) {
  TempDir dir;
  auto f = mustCreate(dir.file("names.cfb"));
  ASSERT_TRUE(f);
  ASSERT_OK(f->writeStream("hlavicka", pattern(5000, 1)));
  // Name comparison ignores case, so HLAVICKA collides with hlavicka.
  EXPECT_EQ(f->createStream(f->root(), "HLAVICKA").code(), Errc::already_exists);
  // The third argument replaces the existing stream with an empty one.
  auto s = f->createStream(f->root(), "hlavicka", true);
  ASSERT_OK(s);
  EXPECT_EQ(*s->size(), 0u);
  EXPECT_EQ(f->createStream(f->root(), "").code(), Errc::invalid_name);
  EXPECT_EQ(f->createStream(f->root(), std::string(31, 'x')).ok(), true);
  EXPECT_EQ(f->createStream(f->root(), std::string(32, 'x')).code(), Errc::invalid_name);
  // 31 UTF-16 units of non-ASCII letters
  std::string czech;
  // Each letter is two UTF-8 bytes but one UTF-16 unit, so the 62-byte name still fits the 31-unit
  // limit.
  for (int i = 0; i < 31; ++i) czech += "\xC5\x99";  // U+0159
  ASSERT_OK(f->writeStream(czech, pattern(3, 3)));
  auto st = f->stat(f->root(), czech);
  ASSERT_OK(st);
  // name16 holds the UTF-16 form of the name, 31 units here.
  EXPECT_EQ(st->name16.size(), 31u);
  EXPECT_OK(f->checkConsistency());
}

TEST(CfbRoundTrip, MemoryImage) {
  TempDir dir;
  const auto path = dir.file("mem.cfb");
  {
    auto f = mustCreate(path);
    ASSERT_TRUE(f);
    ASSERT_OK(f->writeStream("x", pattern(5000, 1)));
    ASSERT_OK(f->close());
  }
  auto bytes = cfbtest::readFile(path);
  auto m = CompoundFile::openMemory(bytes);
  ASSERT_OK(m);
  auto r = (*m)->readStream("x");
  ASSERT_OK(r);
  EXPECT_EQ(*r, pattern(5000, 1));
  EXPECT_TRUE((*m)->isReadOnly());
}

TEST(CfbRoundTrip, ErrorCodesHaveTexts) {
  // Errc converts implicitly to std::error_code, in the library's category named cfb.
  const std::error_code ec = Errc::chain_loop;
  EXPECT_EQ(ec.category().name(), std::string("cfb"));
  EXPECT_EQ(ec.message(), "loop in a sector chain");
  // An Error with a detail appends that detail to the code's text after a colon.
  EXPECT_EQ(cfb::Error(Errc::not_found, "A5").message(), "element not found: A5");
}

// Reads at any offset and length give the stream's bytes, also where its
// sectors are scattered (two streams grown in turns) and in the mini stream.
TEST(CfbRoundTrip, ReadsAtOffsetsAcrossScatteredSectors) {
  TempDir dir;
  auto f = mustCreate(dir.file("scattered.cfb"));
  ASSERT_NE(f, nullptr);
  auto a = f->createStream(f->root(), "a");
  auto b = f->createStream(f->root(), "b");
  auto small = f->createStream(f->root(), "small");
  ASSERT_TRUE(a.ok() && b.ok() && small.ok());
  const std::vector<std::uint8_t> wholeA = pattern(40000, 3), wholeB = pattern(40000, 4);
  // Writing 1000 bytes to a and b by turns interleaves their sectors, so neither stream's chain is
  // contiguous.
  for (std::size_t off = 0; off < wholeA.size(); off += 1000) {
    ASSERT_OK(a->writeAt(off, std::span(wholeA).subspan(off, 1000)));
    ASSERT_OK(b->writeAt(off, std::span(wholeB).subspan(off, 1000)));
  }
  const std::vector<std::uint8_t> wholeSmall = pattern(3000, 5);
  // At 3000 bytes, below the 4096 cutoff, small is held in the mini stream.
  ASSERT_OK(small->writeAt(0, wholeSmall));

  struct Piece {
    std::uint64_t off;
    std::size_t len;
  };
  // Pieces sit at the start, on and across the 512-byte border, in the middle, and near and at the
  // end of the 40000-byte streams. For the 3000-byte small stream, several of them start or reach
  // past its end.
  const Piece pieces[] = {{0, 1}, {0, 512}, {511, 2}, {700, 5000}, {1, 39999}, {39990, 100}, {40000, 10}};
  for (const auto& [stream, whole] : {std::pair{*a, wholeA}, std::pair{*b, wholeB}, std::pair{*small, wholeSmall}}) {
    for (const Piece& p : pieces) {
      std::vector<std::uint8_t> buf(p.len, 0xEE);
      auto n = stream.readAt(p.off, buf);
      ASSERT_TRUE(n.ok()) << p.off;
      // No bytes are expected at or past the end; otherwise the shorter of the request and the
      // rest. For example, small at 700 for 5000 gives min(5000, 2300) = 2300.
      const std::size_t expected = p.off >= whole.size() ? 0 : std::min<std::size_t>(p.len, whole.size() - p.off);
      ASSERT_EQ(*n, expected) << whole.size() << " at " << p.off;
      // The start in whole is clamped to its size, so the iterator stays valid when nothing is
      // expected.
      const auto from = whole.begin() + std::ptrdiff_t(std::min<std::uint64_t>(p.off, whole.size()));
      EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + std::ptrdiff_t(expected), from))
          << whole.size() << " at " << p.off << " + " << p.len;
    }
  }
}

// Small streams grown piece by piece beside each other and beside a large
// one: their mini sectors lie in runs scattered over the file, near and far,
// in and out of file order. Every read gives the stream's bytes exactly and
// leaves the buffer past them alone, through a file and a memory image.
TEST(CfbRoundTrip, SmallStreamsReadExactlyAcrossScatteredMiniSectors) {
  TempDir dir;
  const auto path = dir.file("mini.cfb");
  std::vector<std::uint8_t> one, two;
  {
    auto f = mustCreate(path);
    ASSERT_NE(f, nullptr);
    auto s1 = f->createStream(f->root(), "s1");
    auto s2 = f->createStream(f->root(), "s2");
    auto big = f->createStream(f->root(), "big");
    ASSERT_TRUE(s1.ok() && s2.ok() && big.ok());
    std::uint64_t bigSize = 0;
    for (std::uint32_t i = 0; i < 30; ++i) {
      // Over 30 rounds, s1 grows to 3690 bytes and s2 to 2040, both below 4096.
      const auto p1 = pattern(97 + 13 * (i % 5), 300 + i), p2 = pattern(61 + 7 * (i % 3), 400 + i);
      ASSERT_OK(s1->writeAt(one.size(), p1));
      one.insert(one.end(), p1.begin(), p1.end());
      ASSERT_OK(s2->writeAt(two.size(), p2));
      two.insert(two.end(), p2.begin(), p2.end());
      // Now and then the large stream takes the sectors in between.
      const std::size_t grow = i % 4 == 0 ? 20000 : i % 4 == 2 ? 512 : 0;
      ASSERT_OK(big->writeAt(bigSize, pattern(grow, 500 + i)));
      bigSize += grow;
    }
    // These guard the fixture: a stream of 4096 bytes or more would no longer be a small stream.
    ASSERT_LT(one.size(), 4096u);
    ASSERT_LT(two.size(), 4096u);
    ASSERT_OK(f->close());
  }
  const auto bytes = cfbtest::readFile(path);
  auto fromFile = mustOpen(path, OpenMode::ReadOnly);
  auto fromMemory = CompoundFile::openMemory(bytes);
  ASSERT_NE(fromFile, nullptr);
  ASSERT_TRUE(fromMemory.ok());
  // The same reads run through a file and through a memory image.
  for (CompoundFile* f : {fromFile.get(), fromMemory->get()}) {
    for (const auto& [name, whole] : {std::pair{"s1", one}, std::pair{"s2", two}}) {
      auto stream = f->openStream(f->root(), name);
      ASSERT_TRUE(stream.ok());
      // Offsets fall on both sides of the 64-byte mini-sector border and near the end of s2.
      // Lengths range from one byte to more than either stream holds.
      for (std::uint64_t off : {0u, 1u, 63u, 64u, 500u, 1999u}) {
        for (std::size_t len : {1u, 64u, 700u, 5000u}) {
          // Eight bytes of 0xEE past the span handed to readAt show whether it writes beyond its
          // length.
          std::vector<std::uint8_t> buf(len + 8, 0xEE);
          auto n = stream->readAt(off, std::span(buf).first(len));
          ASSERT_TRUE(n.ok());
          // For example, s2 at 1999 for 700 gives 2040 - 1999 = 41 bytes.
          const std::size_t expected = off >= whole.size() ? 0 : std::min<std::size_t>(len, whole.size() - off);
          ASSERT_EQ(*n, expected) << name << " at " << off;
          EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + std::ptrdiff_t(expected),
                                 whole.begin() + std::ptrdiff_t(std::min<std::uint64_t>(off, whole.size()))))
              << name << " at " << off << " + " << len;
          // Everything past the returned count, inside the span or beyond it, must still be 0xEE.
          EXPECT_TRUE(std::all_of(buf.begin() + std::ptrdiff_t(expected), buf.end(),
                                  [](std::uint8_t b) { return b == 0xEE; }))
              << name << " at " << off << " + " << len;
        }
      }
    }
  }
}

namespace {

// A stream whose chain steps over other streams' sectors by every kind of
// distance: a sector, a few, 32 and 33, far ahead, and back into sectors a
// destroyed stream left free.
struct Interleaved {
  std::vector<std::uint8_t> a;
  std::vector<std::uint8_t> bytes;  // the closed file
};

// Returns the bytes written to a and the closed file's bytes. If creating a stream fails, a stays
// empty, which the callers assert against.
Interleaved writeInterleaved(const std::string& path) {
  Interleaved out;
  auto f = mustCreate(path);
  if (!f) return out;
  // A 64 KiB stream of 128 sectors near the start; it is destroyed halfway through to free room
  // ahead of a's later sectors.
  EXPECT_OK(f->writeStream("early", pattern(64 << 10, 90)));
  auto a = f->createStream(f->root(), "a");
  auto b = f->createStream(f->root(), "b");
  EXPECT_TRUE(a.ok() && b.ok());
  if (!a.ok() || !b.ok()) return out;
  // These are the bytes b takes between pieces of a: 512 is one sector, 2048 is four, 16384 and
  // 16896 are 32 and 33, 100000 is about 196, and 0 is none.
  const std::size_t gaps[] = {512, 2048, 16384, 16896, 100000, 1536, 16384, 512, 40000, 0, 3000};
  std::uint64_t bSize = 0;
  for (std::size_t i = 0; i < 40; ++i) {
    // From piece 20 on, early's 128 freed sectors lie before a's earlier sectors, so the chain can
    // step back.
    if (i == 20) EXPECT_OK(f->destroy(f->root(), "early"));  // later pieces go back to the start
    // Pieces run from 3000 to 6102 bytes, cycling every seven.
    const auto piece = pattern(3000 + 517 * (i % 7), std::uint32_t(100 + i));
    EXPECT_OK(a->writeAt(out.a.size(), piece));
    out.a.insert(out.a.end(), piece.begin(), piece.end());
    const std::size_t gap = gaps[i % std::size(gaps)];
    EXPECT_OK(b->writeAt(bSize, pattern(gap, std::uint32_t(200 + i))));
    bSize += gap;
  }
  EXPECT_OK(f->close());
  out.bytes = cfbtest::readFile(path);
  return out;
}

}  // namespace

// A read over many runs of the stream's sectors gives exactly the stream's
// bytes and writes nothing past what it returns, through a file and through a
// memory image.
TEST(CfbRoundTrip, ReadsSteppingOverForeignSectorsAreByteExact) {
  TempDir dir;
  const auto path = dir.file("interleaved.cfb");
  const Interleaved fx = writeInterleaved(path);
  ASSERT_FALSE(fx.a.empty());
  {
    Raw raw{fx.bytes};
    const auto chain = raw.chain(raw.start("a"));
    // The chain has one sector per started 512 bytes, so a is held in regular sectors.
    ASSERT_EQ(chain.size(), (fx.a.size() + 511) / 512);
    std::size_t forwardSmall = 0, forwardLarge = 0, backward = 0;
    // Each link is classified: a lower sector is backward; a jump of more than 33, such as 10 to
    // 44, is large; any other non-adjacent step, such as 10 to 43, is small.
    for (std::size_t k = 1; k < chain.size(); ++k) {
      if (chain[k] < chain[k - 1]) ++backward;
      else if (chain[k] - chain[k - 1] > 1 + 32) ++forwardLarge;
      else if (chain[k] != chain[k - 1] + 1) ++forwardSmall;
    }
    // These floors show the fixture really produces every kind of step before the reads are
    // judged.
    ASSERT_GT(forwardSmall, 5u) << "the fixture no longer interleaves the stream";
    ASSERT_GT(forwardLarge, 2u);
    ASSERT_GT(backward, 0u);
  }
  struct Piece {
    std::uint64_t off;
    std::size_t len;
  };
  const std::uint64_t size = fx.a.size();
  // The whole stream; 1 MiB, which runs past the end; all but the first and last byte; reads
  // across sector borders; the last byte; and a read at the end itself.
  const Piece pieces[] = {{0, std::size_t(size)}, {0, 1u << 20},  {1, std::size_t(size) - 2}, {511, 70000},
                          {3000, 9000},           {size - 1, 10}, {size - 700, 5000},          {size, 10}};
  auto check = [&](CompoundFile& f, const char* how) {
    SCOPED_TRACE(how);
    auto s = f.openStream(f.root(), "a");
    ASSERT_OK(s);
    for (const Piece& p : pieces) {
      // 64 bytes of 0xEE beyond the span catch a read that writes past its length.
      std::vector<std::uint8_t> buf(p.len + 64, 0xEE);
      auto n = s->readAt(p.off, std::span(buf).first(p.len));
      ASSERT_OK(n);
      // size - min(off, size) is the number of bytes left, so at size - 1 with 10 requested, 1
      // byte comes back.
      const std::size_t expected = std::size_t(std::min<std::uint64_t>(p.len, size - std::min(p.off, size)));
      ASSERT_EQ(*n, expected) << "at " << p.off;
      EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + std::ptrdiff_t(expected), fx.a.begin() + std::ptrdiff_t(p.off)))
          << p.off << " + " << p.len;
      EXPECT_TRUE(std::all_of(buf.begin() + std::ptrdiff_t(expected), buf.end(), [](std::uint8_t c) { return c == 0xEE; }))
          << "bytes written past the " << expected << " read at " << p.off;
    }
    // the whole stream in pieces of every alignment
    for (std::size_t chunk : {std::size_t(512), std::size_t(4099), std::size_t(65536)}) {
      std::vector<std::uint8_t> all;
      std::vector<std::uint8_t> buf(chunk);
      // The last read is short, and only the bytes it returns are appended.
      for (std::uint64_t off = 0; off < size; off += chunk) {
        auto n = s->readAt(off, buf);
        ASSERT_OK(n);
        all.insert(all.end(), buf.begin(), buf.begin() + std::ptrdiff_t(*n));
      }
      EXPECT_EQ(all, fx.a) << "in pieces of " << chunk;
    }
  };
  auto ro = mustOpen(path, OpenMode::ReadOnly);
  ASSERT_NE(ro, nullptr);
  check(*ro, "read-only file");
  // The reader is dropped first, because a read-write open is refused while a reader holds the
  // file.
  ro.reset();
  auto rw = mustOpen(path, OpenMode::ReadWrite);
  ASSERT_NE(rw, nullptr);
  check(*rw, "writable file");
  rw.reset();
  auto mem = CompoundFile::openMemory(fx.bytes);
  ASSERT_OK(mem);
  check(**mem, "memory image");
}

// Reading such a stream checks its whole chain first: a damaged link after
// the first runs is refused, not read around.
TEST(CfbRoundTrip, ADamagedChainAmongForeignSectorsIsRefused) {
  TempDir dir;
  const Interleaved fx = writeInterleaved(dir.file("interleaved.cfb"));
  ASSERT_FALSE(fx.a.empty());
  // Each damage hits the link after the chain's middle sector, well past the first runs, yet a
  // read at offset 0 must still fail.
  const struct {
    const char* name;
    Errc expected;
    void (*damage)(Raw&, const std::vector<std::uint32_t>&);
  } cases[] = {
      {"loop back", Errc::chain_loop, [](Raw& r, const auto& c) { r.set32(r.fatOff(c[c.size() / 2]), c[3]); }},
      {"into a free sector", Errc::bad_fat,
       [](Raw& r, const auto& c) { r.set32(r.fatOff(c[c.size() / 2]), cfb::detail::kFreeSect); }},
      {"past the end of the file", Errc::sector_out_of_range,
       [](Raw& r, const auto& c) { r.set32(r.fatOff(c[c.size() / 2]), std::uint32_t(r.b.size() / 512 + 10)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw r{fx.bytes};
    c.damage(r, r.chain(r.start("a")));
    const auto path = dir.file("damaged.cfb");
    cfbtest::writeFile(path, r.b);
    auto fromFile = CompoundFile::open(path, OpenMode::ReadOnly);
    // Opening still succeeds; the damage shows only when the stream is read.
    ASSERT_OK(fromFile);
    auto fromMemory = CompoundFile::openMemory(r.b);
    ASSERT_OK(fromMemory);
    for (CompoundFile* f : {fromFile->get(), fromMemory->get()}) {
      auto s = f->openStream(f->root(), "a");
      ASSERT_OK(s);
      std::vector<std::uint8_t> buf(1000);
      auto n = s->readAt(0, buf);
      // readAt(0) must fail, even though its first 1000 bytes lie before the damaged link.
      ASSERT_FALSE(n.ok()) << "a damaged chain was read";
      EXPECT_EQ(n.code(), c.expected) << n.error().message();
    }
  }
}

namespace {

// Pages of the file in the page cache, or -1 when the system cannot tell.
long pagesInMemory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  // A file that cannot be opened counts as unknown.
  if (fd < 0) return -1;
  struct stat st {};
  ::fstat(fd, &st);
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t len = std::size_t(st.st_size);
  // The descriptor may be closed right after mmap, since the mapping stays valid until munmap.
  void* p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  // An empty file also ends here, because a mapping of zero length fails.
  if (p == MAP_FAILED) return -1;
  // mincore fills one byte per page, rounded up; for example, 20000 bytes with 4096-byte pages
  // gives 5 entries.
  std::vector<unsigned char> v((len + std::size_t(page) - 1) / std::size_t(page));
  const bool known = ::mincore(p, len, v.data()) == 0;
  ::munmap(p, len);
  if (!known) return -1;
  // The lowest bit of each byte tells whether that page is resident.
  return long(std::count_if(v.begin(), v.end(), [](unsigned char c) { return (c & 1) != 0; }));
}

// Asks the kernel to drop the file's cached pages; offset and length 0 cover the whole file. Only
// clean pages can go, hence the fdatasync before each call.
void dropFromMemory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

}  // namespace

// The FAT of a larger file lies among its streams' data. A reader that finds
// the file out of memory leaves it so after the open (pages left amid the
// data turn the system's read-ahead of the next stream read to single
// pages); a file in memory keeps its pages, and a small one, whose FAT is in
// one piece at the start, keeps what the open read for the reads to come.
TEST(CfbRoundTrip, AReaderLeavesAFileOutOfMemoryAsItFoundIt) {
  TempDir dir;
  // A 3 MiB stream puts the FAT among the data, while 20000 bytes keeps it in one piece at the
  // start.
  const struct {
    const char* name;
    std::size_t size;
    bool inMemory;
    bool expectPagesAfterOpen;
  } cases[] = {
      {"large, out of memory", 3u << 20, false, false},
      {"large, in memory", 3u << 20, true, true},
      {"small, out of memory", 20000, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.file("file.cfb");
    const auto data = pattern(c.size, 77);
    {
      auto f = mustCreate(path);
      ASSERT_NE(f, nullptr);
      ASSERT_OK(f->writeStream("early", pattern(5000, 78)));
      ASSERT_OK(f->writeStream("A0", data));
      ASSERT_OK(f->close());
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::fdatasync(fd);  // only clean pages leave memory
    ::close(fd);
    dropFromMemory(path);
    // Pages that remain after the drop mean the file system keeps files in memory, so the case
    // cannot be measured.
    if (pagesInMemory(path) != 0) {
      GTEST_SKIP() << "this file system keeps files in memory";
    }
    if (c.inMemory) {
      // Reading the whole file brings it into the page cache for the in-memory case.
      ASSERT_EQ(cfbtest::readFile(path).size(), std::filesystem::file_size(path));
    }
    const long before = pagesInMemory(path);
    auto f = mustOpen(path, OpenMode::ReadOnly);
    ASSERT_NE(f, nullptr);
    const long after = pagesInMemory(path);
    if (c.expectPagesAfterOpen) {
      // A file in memory may gain pages but must not lose any, and the small file must keep at
      // least one.
      EXPECT_GE(after, c.inMemory ? before : 1);
    } else {
      // A large file found out of memory must be left with no cached page after the open.
      EXPECT_EQ(after, 0);
    }
    // Reads still give the right bytes after the open has dropped the pages.
    EXPECT_EQ(contentOf(*f, "A0"), data);
    EXPECT_EQ(contentOf(*f, "early"), pattern(5000, 78));
  }
}

// A write the system refuses part-way (a full disk) fails the call and leaves
// the open object unusable, but the file on disk as it was: opened again, it
// reads as before the call and takes the same write. Every write and
// truncation of each operation is refused in turn.
TEST(CfbRoundTrip, ARefusedWriteLeavesTheFileAsItWasForTheNextOpen) {
  TempDir dir;
  const auto path = dir.file("full.cfb");
  // At 100000 bytes, writing one byte in the middle touches a single sector of a large stream.
  const auto table = pattern(100000, 1);
  struct Case {
    const char* name;
    std::function<cfb::Status(CompoundFile&)> op;
    std::map<std::string, std::vector<std::uint8_t>> after;  // streams the op changes
  };
  auto changedTable = table;
  // Flips the one byte that the last case writes.
  changedTable[40000] ^= 0xFF;
  const Case cases[] = {
      {"new small stream", [](CompoundFile& f) { return f.writeStream("A1", pattern(700, 2)); },
       {{"A1", pattern(700, 2)}}},
      {"new large stream", [](CompoundFile& f) { return f.writeStream("A1", pattern(9000, 3)); },
       {{"A1", pattern(9000, 3)}}},
      {"replaced stream", [](CompoundFile& f) { return f.writeStream("A0", pattern(5000, 4)); },
       {{"A0", pattern(5000, 4)}}},
      {"one entry of a table",
       [&](CompoundFile& f) -> cfb::Status {
         auto s = f.openStream(f.root(), "hlavicka");
         if (!s) return s.error();
         return s->writeAt(40000, {changedTable.data() + 40000, 1});
       },
       {{"hlavicka", changedTable}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool refused = true;
    // k is the index of the file call to refuse. It rises until the operation makes fewer than k
    // calls and so runs untouched.
    for (int k = 1; refused; ++k) {
      SCOPED_TRACE("call " + std::to_string(k));
      {
        // Each attempt starts from a freshly written file, so every k sees the same state.
        auto f = mustCreate(path);
        ASSERT_TRUE(f);
        ASSERT_OK(f->writeStream("A0", pattern(300, 5)));
        ASSERT_OK(f->writeStream("hlavicka", table));
        ASSERT_OK(f->close());
      }
      const std::map<std::string, std::vector<std::uint8_t>> before = {{"A0", pattern(300, 5)}, {"hlavicka", table}};
      auto f = mustOpen(path, OpenMode::ReadWrite);
      ASSERT_TRUE(f);
      int calls = 0;
      // Refuses only the k-th call that is not a Sync, with ENOSPC; because of the short-circuit,
      // Sync calls are never counted. For example, an operation of three counted calls fails at k
      // = 1, 2 and 3 and succeeds at k = 4.
      f->setFileFaultForTesting([&](CompoundFile::FileCall call, std::uint64_t, std::uint64_t) {
        return call != CompoundFile::FileCall::Sync && ++calls == k ? ENOSPC : 0;
      });
      const cfb::Status st = c.op(*f);
      // A count below k means the refusal was never reached.
      refused = calls >= k;
      if (!refused) {
        ASSERT_OK(st);  // every call of the operation was refused once
        break;
      }
      ASSERT_FALSE(st.ok());
      // After a refused call, the object refuses further work with broken.
      EXPECT_EQ(f->writeStream("other", pattern(10, 6)).code(), Errc::broken);
      (void)f->close();

      f = mustOpen(path, OpenMode::ReadWrite);
      ASSERT_TRUE(f);
      // Reopened, the file must be consistent and hold the streams as they were before the call.
      EXPECT_OK(f->checkConsistency());
      for (const auto& [name, bytes] : before) EXPECT_EQ(contentOf(*f, name), bytes) << name;
      if (!c.after.contains("A1")) {
        EXPECT_FALSE(f->exists(f->root(), "A1"));
      }
      // The same operation then succeeds on the reopened file, and its result survives a close and
      // a read-only reopen.
      ASSERT_OK(c.op(*f));
      ASSERT_OK(f->close());
      auto g = mustOpen(path, OpenMode::ReadOnly);
      ASSERT_TRUE(g);
      EXPECT_OK(g->checkConsistency());
      for (const auto& [name, bytes] : c.after) EXPECT_EQ(contentOf(*g, name), bytes) << name;
    }
  }
}
