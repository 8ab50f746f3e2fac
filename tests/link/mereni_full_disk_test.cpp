// The disk under a recording fills up and gets room again: the measurement
// thread goes on handing its blocks over, those that cannot be written wait
// in memory, and every one of them reaches the archive once there is room,
// in order and once, the last ones when the recording stops.
#include "LinkTestSupport.h"
#include "MereniTestSupport.h"

#include "archive/store/ArchivHeader.h"
#include "archive/store/ArchivRecord.h"
#include "archive/store/CfbArchivStorage.h"
#include "platform/cfb/cfb.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <filesystem>

using namespace mereni_test;
using sim::Family;
using sim::Instrument;
using testsupport::Disk;
using testsupport::SmallDisk;

namespace {

// The file layer refuses, while "full", what a full disk refuses: every
// write and truncation that needs room beyond what a file held when the
// disk filled up. Bytes it already has may be written over, and a sync goes
// through.
class InjectedDisk final : public Disk {
public:
    ~InjectedDisk() override
    {
        if (m_saved)
            CArchivFileList::Instance().SetProvider(m_saved);
    }
    QString Prepare(const QString& scratch, std::string&) override
    {
        m_saved = CArchivFileList::Instance().GetProvider();
        CArchivFileList::Instance().SetProvider(archive::CreateCfbStorageProvider([this](cfb::CompoundFile& file) {
            file.setFileFaultForTesting([this, room = std::uint64_t(0), path = file.path()](
                                            cfb::CompoundFile::FileCall call, std::uint64_t offset,
                                            std::uint64_t size) mutable {
                if (!m_full) {
                    room = 0;
                    return 0;
                }
                if (room == 0) {
                    std::error_code error;
                    room = std::filesystem::file_size(path, error);
                }
                return call != cfb::CompoundFile::FileCall::Sync && offset + size > room ? ENOSPC : 0;
            });
        }));
        return scratch;
    }
    void Fill() override { m_full = true; }
    void Free() override { m_full = false; }

private:
    std::shared_ptr<archive::StorageProvider> m_saved;
    std::atomic<bool> m_full{false};
};

// The data records' times of an archive, block by block from the oldest, as
// a reader that shares nothing with the recorder finds them on disk.
std::vector<std::uint32_t> StoredDataTimes(const QString& path)
{
    std::vector<StoredBlock> blocks = StoredBlocks(path);
    std::sort(blocks.begin(), blocks.end(), [](const StoredBlock& a, const StoredBlock& b) {
        return std::pair(a.start, a.slot) < std::pair(b.start, b.slot);
    });
    std::vector<std::uint32_t> times;
    for (const StoredBlock& block : blocks)
        for (const CArchivRecord& record : block.records)
            if (record.IsData())
                times.push_back(record.time);
    return times;
}

struct FullDiskCase {
    const char* name;
    Family family;
    int type;
    bool realFilesystem;
};

void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullDiskTest : public MereniTest,
                     public linktest::SimLine,
                     public ::testing::WithParamInterface<FullDiskCase> {
protected:
    void SetUp() override
    {
        MereniTest::SetUp();
        env->SetLinkManager(&manager);
        CMereni::RegisterFactories(*env);
    }
    ~FullDiskTest() override { env->SetLinkManager(nullptr); }
};

TEST_P(FullDiskTest, HeldBlocksReachTheArchiveWhenThereIsRoomAgain)
{
    const FullDiskCase c = GetParam();
    std::unique_ptr<Disk> disk;
    if (c.realFilesystem)
        disk = std::make_unique<SmallDisk>();
    else
        disk = std::make_unique<InjectedDisk>();
    std::string why;
    const QString folder = disk->Prepare(dir.path(), why);
    if (folder.isEmpty())
        GTEST_SKIP() << "no small filesystem to fill up: " << why;

    Instrument instrument(c.family, 1);
    if (c.family == Family::VK)
        instrument.SetVersion(130);
    else
        instrument.blocks[0x30][32] = 6; // regulating: its values are stored
    StartLine({instrument}, 0);
    mhost.autoAdvance = true;
    std::unique_ptr<CPristroj> entry = MakeEntry(c.type, port);
    entry->m_soubor = QDir(folder).filePath(entry->m_nazev);
    ASSERT_TRUE(entry->StartThread(platform::WM_DEVICE_ACTIVATE_RECORD));
    ASSERT_EQ(entry->m_merit, 1) << entry->GetErrorText().toStdString();
    CArchivData& archiv = *entry->GetArchivData();
    const QString path = archiv.GetFilePath();
    ASSERT_TRUE(path.startsWith(folder)) << path.toStdString();
    ASSERT_TRUE(WaitFor([&] { return archiv.GetNewestDataTime().GetTime() > 0 && mhost.Sends(platform::WM_DATA_READY).size() >= 2; }));

    // Full while blocks go on ending: they wait in memory.
    disk->Fill();
    ASSERT_TRUE(WaitFor([&] { return archiv.GetQueuedBlockCount() >= 3; }, 60000));
    // Room again: the next hand-over takes them all to the file.
    disk->Free();
    ASSERT_TRUE(WaitFor([&] { return archiv.GetQueuedBlockCount() == 0; }, 60000));
    const std::size_t handed = mhost.Sends(platform::WM_DATA_READY).size();
    ASSERT_TRUE(WaitFor([&] { return mhost.Sends(platform::WM_DATA_READY).size() >= handed + 2; }, 60000));

    // Full again, and the clock stands at a hand-over that cannot be
    // written; room comes back only when the recording stops.
    disk->Fill();
    ASSERT_TRUE(WaitFor([&] { return archiv.GetQueuedBlockCount() >= 2; }, 60000));
    mhost.standAtHandOver = true;
    ASSERT_TRUE(WaitFor([&] { return !mhost.autoAdvance; }));
    ASSERT_TRUE(entry->PostSettings(1, true));
    EXPECT_GE(archiv.GetQueuedBlockCount(), 2);
    const std::uint32_t newest = archiv.GetNewestDataTime().GetTime();
    EXPECT_EQ(archiv.GetFilePath(), path) << "the recording lost its file";
    disk->Free();
    entry.reset();

    const std::vector<std::uint32_t> times = StoredDataTimes(path);
    ASSERT_GE(times.size(), 10u);
    EXPECT_EQ(times.back(), newest) << "the blocks held at the stop are missing";
    // In order, each once, and no block missing in between.
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i], times[i - 1]) << i;
        EXPECT_LT(times[i] - times[i - 1], std::uint32_t(2 * 10)) << "a gap after " << times[i - 1];
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest,
                         ::testing::Values(FullDiskCase{"VKInjected", Family::VK, CPristroj::kVK, false},
                                           FullDiskCase{"QorinInjected", Family::Qorin, CPristroj::kQorin, false},
                                           FullDiskCase{"VKSmallFilesystem", Family::VK, CPristroj::kVK, true},
                                           FullDiskCase{"QorinSmallFilesystem", Family::Qorin, CPristroj::kQorin,
                                                        true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
