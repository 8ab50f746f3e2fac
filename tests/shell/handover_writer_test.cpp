// The write path of handed-over archive blocks, without any window: blocks
// go out on a later turn of the loop in the order they were handed over, a
// write that fails keeps its blocks and warns once per run of failures, and
// an instrument whose write is under way waits its turn.
#include "ShellTestSupport.h"

#include "archive/store/ArchivRecord.h"
#include "archive/store/VKArchivData.h"
#include "link/Pristroj.h"
#include "shell/HandOverWriter.h"
#include "support/FullDisk.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <utility>
#include <vector>

namespace {

using platform::CTime;

class HandOverWriterTest : public shelltest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        for (const char* name : {"Linka", "Kotelna"}) {
            auto entry = std::make_unique<CPristroj>(QStringLiteral("COM1"), int(devices.size()) + 1, dir.path(),
                                                     FALSE, CPristroj::kVK);
            entry->m_nazev = QString::fromLatin1(name);
            entry->m_prepisovat = 1;
            auto* archive = static_cast<CVKArchivData*>(entry->GetArchivData());
            ASSERT_NE(archive, nullptr);
            archive->SetTimeSource([] { return CTime(2024, 3, 10, 10, 0, 0); });
            ASSERT_EQ(archive->Create(20 * 600, 10, 60, dir.filePath(entry->m_nazev.toLower()),
                                      QStringLiteral(".vk"), TRUE, TRUE, entry->m_nazev),
                      1);
            devices.push_back(std::move(entry));
        }
    }
    void TearDown() override
    {
        for (const auto& device : devices)
            Archive(*device).Close();
        StoreTest::TearDown();
    }

    static CVKArchivData& Archive(CPristroj& device) { return *static_cast<CVKArchivData*>(device.GetArchivData()); }
    static std::uintptr_t Key(const CPristroj* device) { return reinterpret_cast<std::uintptr_t>(device); }

    // A finished block of `device` waiting in its archive, as its thread
    // leaves it before the hand-over; its block action.
    int QueueBlock(CPristroj& device)
    {
        Archive(device).AddConfigRecord(CVKConfig());
        Archive(device).AddRecord(QStringLiteral("Začátek záznamu dat."), 7);
        return Archive(device).EndBlock(FALSE, TRUE, 60);
    }
    static int BlocksOnDisk(CPristroj& device)
    {
        CVKArchivData reader;
        if (reader.Open(Archive(device).GetFilePath()) != 1 || reader.ReadHeader() != 1)
            return 0;
        int blocks = 0;
        for (CArchivRecordList block; reader.ReadBlock(blocks, block) == 1 && !block.empty(); block.clear())
            ++blocks;
        reader.Close();
        return blocks;
    }
    // The archive's file gives way to a folder of its name: every write fails.
    static void BreakFile(CPristroj& device)
    {
        const QString path = Archive(device).GetFilePath();
        Archive(device).Close();
        QFile::remove(path);
        QDir(QFileInfo(path).path()).mkpath(QFileInfo(path).fileName());
    }
    bool AllWritten(const CHandOverWriter& writer)
    {
        return testsupport::WaitUntil([&] {
            QCoreApplication::processEvents();
            return !writer.HasBlocksToWrite();
        });
    }

    CHandOverWriter MakeWriter()
    {
        return CHandOverWriter(
            [this](std::uintptr_t key) -> CPristroj* {
                asked.push_back(key);
                for (const auto& device : devices)
                    if (Key(device.get()) == key)
                        return device.get();
                return nullptr;
            },
            [this](const QString& text) {
                warnings.push_back(text);
                if (onWarning)
                    onWarning();
            });
    }

    std::vector<std::unique_ptr<CPristroj>> devices;
    std::vector<std::uintptr_t> asked; // the instruments written, in order
    QStringList warnings;
    std::function<void()> onWarning;
};

// Blocks are written after the hand-over returns, oldest hand-over first,
// a second hand-over of a waiting instrument joining its first; an
// instrument no longer listed is passed over.
TEST_F(HandOverWriterTest, BlocksAreWrittenLaterInTheOrderHandedOver)
{
    CHandOverWriter writer = MakeWriter();
    CPristroj& linka = *devices[0];
    CPristroj& kotelna = *devices[1];
    const CPristroj gone(QStringLiteral("COM9"), 9, dir.path(), FALSE, CPristroj::kVK);
    writer.HandOver(Key(&kotelna), QueueBlock(kotelna));
    writer.HandOver(Key(&gone), 0);
    writer.HandOver(Key(&linka), QueueBlock(linka));
    writer.HandOver(Key(&kotelna), QueueBlock(kotelna));
    EXPECT_TRUE(writer.HasBlocksToWrite());
    EXPECT_EQ(BlocksOnDisk(kotelna), 0) << "written while the thread waited";

    ASSERT_TRUE(AllWritten(writer));
    EXPECT_EQ(asked, (std::vector<std::uintptr_t>{Key(&kotelna), Key(&gone), Key(&linka)}));
    EXPECT_EQ(BlocksOnDisk(kotelna), 2);
    EXPECT_EQ(BlocksOnDisk(linka), 1);
    EXPECT_EQ(Archive(kotelna).GetQueuedBlockCount(), 0);
    EXPECT_TRUE(warnings.isEmpty());
}

// A write that fails, on a broken file or a full disk, keeps its blocks
// and warns once until a write succeeds; the next failure warns again.
TEST_F(HandOverWriterTest, AFailedWriteKeepsItsBlocksAndWarnsOncePerRunOfFailures)
{
    CPristroj& linka = *devices[0];
    {
        SCOPED_TRACE("full disk");
        testsupport::FullDisk disk;
        const QString path = Archive(linka).GetFilePath();
        Archive(linka).Close();
        ASSERT_EQ(Archive(linka).OpenForAppend(path, linka.m_nazev), 1);
        const QString text = QStringLiteral("Data přístroje Linka se nepodařilo zapsat do archivu %1.\n"
                                            "Zůstávají v paměti a zapíší se při dalším pokusu.")
                                 .arg(QDir::toNativeSeparators(path));
        CHandOverWriter writer = MakeWriter();
        disk.full = true;
        for (int handOver = 0; handOver < 2; ++handOver) {
            writer.HandOver(Key(&linka), QueueBlock(linka));
            ASSERT_TRUE(AllWritten(writer));
        }
        EXPECT_EQ(Archive(linka).GetQueuedBlockCount(), 2);
        EXPECT_EQ(warnings, QStringList{text});

        disk.full = false;
        writer.HandOver(Key(&linka), QueueBlock(linka));
        ASSERT_TRUE(AllWritten(writer));
        EXPECT_EQ(Archive(linka).GetQueuedBlockCount(), 0);
        EXPECT_EQ(warnings.size(), 1);

        disk.full = true;
        writer.HandOver(Key(&linka), QueueBlock(linka));
        ASSERT_TRUE(AllWritten(writer));
        EXPECT_EQ(warnings.size(), 2) << "a new run of failures";
        disk.full = false;
        writer.HandOver(Key(&linka), QueueBlock(linka));
        ASSERT_TRUE(AllWritten(writer));
        EXPECT_EQ(Archive(linka).GetQueuedBlockCount(), 0);
        EXPECT_EQ(warnings.size(), 2);
    }
    {
        SCOPED_TRACE("a folder in the file's place");
        warnings.clear();
        CPristroj& kotelna = *devices[1];
        CHandOverWriter writer = MakeWriter();
        const int mode = QueueBlock(kotelna);
        BreakFile(kotelna);
        writer.HandOver(Key(&kotelna), mode);
        ASSERT_TRUE(AllWritten(writer));
        EXPECT_GT(Archive(kotelna).GetQueuedBlockCount(), 0);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Data přístroje Kotelna se nepodařilo zapsat")));
    }
}

// While an instrument's write is under way and runs the event loop (its
// warning or question open), others' blocks go out; its own new blocks wait
// until that write has returned and are written after it.
TEST_F(HandOverWriterTest, AnInstrumentBeingWrittenWaitsWhileOthersGoOut)
{
    CPristroj& linka = *devices[0];
    CPristroj& kotelna = *devices[1];
    CHandOverWriter writer = MakeWriter();
    const int mode = QueueBlock(linka);
    BreakFile(linka);
    bool othersWritten = false;
    bool ownWaited = false;
    bool entered = false;
    onWarning = [&] {
        if (std::exchange(entered, true))
            return;
        writer.HandOver(Key(&linka), mode);
        writer.HandOver(Key(&kotelna), QueueBlock(kotelna));
        othersWritten = testsupport::WaitUntil([&] {
            QCoreApplication::processEvents();
            return BlocksOnDisk(kotelna) == 1;
        });
        ownWaited = writer.HasBlocksToWrite();
    };
    writer.HandOver(Key(&linka), mode);
    ASSERT_TRUE(AllWritten(writer));
    EXPECT_TRUE(othersWritten);
    EXPECT_TRUE(ownWaited);
    EXPECT_EQ(asked, (std::vector<std::uintptr_t>{Key(&linka), Key(&kotelna), Key(&linka)}));
    EXPECT_EQ(warnings.size(), 1);
}

} // namespace
