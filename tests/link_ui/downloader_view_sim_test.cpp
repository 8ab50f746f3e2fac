// The download window with its real worker and import against a simulated
// VK analyser: what the user sees when the instrument's status cannot be
// right, and what stays on disk when an import stores nothing.
#include "link/DownloadTestSupport.h"
#include "support/EventPass.h"

#include "archive/store/VKArchivImport.h"
#include "link_ui/DownloaderDoc.h"
#include "link_ui/DownloaderView.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "support/NoRoomDisk.h"
#include "support/SmallDisk.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace downloadtest;

namespace {

class DownloaderViewSimTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        AddDownloaderTemplates(manager);
        StartAnalyser(sim::Family::VK);
        SetVKRecording();
        Fill(50, 12, 80);
        entry->m_soubor = QDir::toNativeSeparators(dir.filePath(QStringLiteral("hala")));
    }
    void TearDown() override
    {
        if (document)
            document->OnCloseDocument();
        while (document)
            testsupport::EventPass();
        DownloadTest::TearDown();
    }
    // The window as the instrument list's "Přijmout data" opens it.
    CDownloaderView& Open()
    {
        ui::CDocTemplate* found =
            manager.FindTemplate(ui::CDocTemplate::regFileTypeName, QStringLiteral("Downloader"));
        auto* doc = dynamic_cast<CDownloaderDoc*>(found->OpenDocumentFile(QString(), false));
        document = doc;
        doc->StartDownload(*entry);
        return *dynamic_cast<CDownloaderView*>(doc->FirstView());
    }
    template <class F>
    static bool Until(F done)
    {
        const QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired())
            testsupport::EventPass();
        return done();
    }
    QStringList TempFiles() const { return QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files); }

    // The data records of the VK archive at `path`; none where there is no
    // archive to read.
    static int DataRecordsIn(const QString& path)
    {
        CVKDownloadArchivData reader;
        int count = 0;
        if (reader.OpenByPath(path) && reader.OpenFirstBlock()) {
            do {
                for (const CArchivRecord& record : reader.CurrentBlock())
                    count += record.IsData() ? 1 : 0;
            } while (reader.ReadNextBlock());
        }
        return count;
    }

    ui::CDocManager manager;
    QPointer<ui::CDocument> document;
};

// An instrument that holds records but whose status has no valid time of
// the newest one: the download says so (not "Příjem dat úspěšně ukončen"),
// offers a retry, and nothing is left behind.
TEST_F(DownloaderViewSimTest, InvalidNewestTimeIsReportedNotTakenAsAnEmptyMemory)
{
    line.WithInstrument(1, [](sim::Instrument& i) { std::fill_n(i.blocks[0x14].begin() + 28, 6, 0); });
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Cancel);
    CDownloaderView& view = Open();
    ASSERT_TRUE(Until([&] { return !boxes.Requests().empty() || view.IsFinished(); }));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, DownloadErrorText(kDownloadInvalidStatus));
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(entry->m_soubor + QStringLiteral("-Off1.vk")));
}

// The settings and the status came but the memory's blocks do not: the
// user is told that the data could not be read, not the settings.
TEST_F(DownloaderViewSimTest, UnreadableBlocksAreReportedAsData)
{
    line.WithInstrument(1, [](sim::Instrument& i) {
        i.SetCommand(0x16, [](sim::Instrument&, const sim::Frame&) { return sim::Response::Data({1}); });
    });
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Cancel);
    CDownloaderView& view = Open();
    ASSERT_TRUE(Until([&] { return !boxes.Requests().empty() || view.IsFinished(); }));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Nepadařilo se přečíst všechna data.\nData nemohou být přijata."));
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    EXPECT_TRUE(TempFiles().isEmpty());
}

// The simulator's archive as it comes: OK takes the proposed new file, the
// records land in it and the window closes without a box.
TEST_F(DownloaderViewSimTest, DownloadIntoANewFileStoresTheRecords)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    CDownloaderView& view = Open();
    static_cast<QPushButton*>(view.Control(CDownloaderView::IdOk))->click();
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
    EXPECT_EQ(DataRecordsIn(entry->m_soubor + QStringLiteral("-Off1.vk")), 50);
    EXPECT_TRUE(TempFiles().isEmpty());
}

// The window's download onto a disk without room: for the downloaded file,
// for the new archive the user chose, for the merge into an existing one.
// The box says that the disk is full and which file; nothing half-written
// is left, and an existing archive keeps its records.
TEST_F(DownloaderViewSimTest, ADiskWithoutRoomIsToldWithTheFile)
{
    const QString archive = entry->m_soubor + QStringLiteral("-Off1.vk");
    using testsupport::NoRoomFor;
    for (const testsupport::NoRoomCase& c : testsupport::NoRoomCases(dir.filePath(QStringLiteral("temp")), archive)) {
        SCOPED_TRACE(c.what);
        QFile::remove(archive);
        if (c.where == NoRoomFor::Merge) {
            ui::ScriptedMessageBoxes made(ui::MsgAnswer::Ok);
            CDownloaderView& first = Open();
            static_cast<QPushButton*>(first.Control(CDownloaderView::IdOk))->click();
            ASSERT_TRUE(Until([&] { return document.isNull(); }));
            ASSERT_EQ(DataRecordsIn(archive), 50);
        }
        const testsupport::NoRoomDisk disk(c.where, archive);

        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Cancel);
        CDownloaderView& view = Open();
        if (c.where != NoRoomFor::Download) {
            ASSERT_TRUE(Until([&] { return view.IsFinished(); }));
            auto* mode = view.Control(c.where == NoRoomFor::Merge ? CDownloaderView::IdExistingMode : CDownloaderView::IdNewMode);
            QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(4, mode->height() / 2));
            QTest::mouseClick(static_cast<QPushButton*>(view.Control(CDownloaderView::IdOk)), Qt::LeftButton);
        }
        ASSERT_TRUE(Until([&] { return !boxes.Requests().empty(); }));
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_TRUE(boxes.Requests()[0].text.startsWith(c.told)) << boxes.Requests()[0].text.toStdString();
        EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
        if (document)
            QTest::mouseClick(static_cast<QPushButton*>(view.Control(CDownloaderView::IdCancel)), Qt::LeftButton);
        ASSERT_TRUE(Until([&] { return document.isNull(); }));
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
        EXPECT_EQ(DataRecordsIn(archive), c.where == NoRoomFor::Merge ? 50 : 0);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.vk")}, QDir::Files),
                  c.where == NoRoomFor::Merge ? QStringList{QFileInfo(archive).fileName()} : QStringList{});
    }
}

// The window's merge into an existing archive on a real disk with little
// room, from none to more than the download needs: either the records land
// as with room, or one box says that the disk is full and names the file,
// and the archive stays byte for byte as it was. Either way no downloaded or
// merge file is left on the disk.
TEST_F(DownloaderViewSimTest, AMergeOntoADiskWithLittleRoomLandsOrIsToldAndKeepsTheArchive)
{
    testsupport::SmallDisk disk;
    std::string why;
    const QString folder = disk.Prepare(dir.path(), why);
    if (folder.isEmpty())
        GTEST_SKIP() << why;
    entry->m_soubor = QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("hala")));
    const QString archive = entry->m_soubor + QStringLiteral("-Off1.vk");
    const auto read = [&] {
        QFile file(archive);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    for (const qint64 room : {0, 4096, 8192, 16384, 32768, 49152, 81920}) {
        SCOPED_TRACE(room);
        QFile::remove(archive);
        {
            ui::ScriptedMessageBoxes made(ui::MsgAnswer::Ok);
            CDownloaderView& first = Open();
            static_cast<QPushButton*>(first.Control(CDownloaderView::IdOk))->click();
            ASSERT_TRUE(Until([&] { return document.isNull(); }));
            ASSERT_EQ(DataRecordsIn(archive), 50);
        }
        const QByteArray before = read();
        disk.Fill();
        if (room > 0) {
            QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
            ASSERT_TRUE(filler.resize(filler.size() - room));
        }

        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Cancel);
        CDownloaderView& view = Open();
        ASSERT_TRUE(Until([&] { return !boxes.Requests().empty() || view.IsFinished(); }));
        if (boxes.Requests().empty()) {
            auto* mode = view.Control(CDownloaderView::IdExistingMode);
            QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(4, mode->height() / 2));
            QTest::mouseClick(static_cast<QPushButton*>(view.Control(CDownloaderView::IdOk)), Qt::LeftButton);
            ASSERT_TRUE(Until([&] { return !boxes.Requests().empty() || document.isNull(); }));
        }
        if (boxes.Requests().empty()) {
            EXPECT_EQ(DataRecordsIn(archive), 50);
        } else {
            EXPECT_EQ(boxes.Requests().size(), 1u);
            EXPECT_TRUE(boxes.Requests()[0].text.startsWith(QString::fromUtf8("Na disku není volné místo pro soubor „")
                                                           + QDir::toNativeSeparators(folder)))
                << boxes.Requests()[0].text.toStdString();
            if (document)
                QTest::mouseClick(static_cast<QPushButton*>(view.Control(CDownloaderView::IdCancel)), Qt::LeftButton);
            ASSERT_TRUE(Until([&] { return document.isNull(); }));
            EXPECT_TRUE(read() == before);
        }
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(left, QStringList{QFileInfo(archive).fileName()});
        disk.Free();
    }
}

} // namespace
