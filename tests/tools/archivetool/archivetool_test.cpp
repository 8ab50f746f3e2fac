#include "tools/archivetool/ArchiveTool.h"

#include "archive/store/VKArchivData.h"
#include "charts_data/ArchiveCsvExport.h"
#include "model/VKAktData.h"
#include "model/VKConfig.h"
#include "archive/store/ArchivHeader.h"
#include "platform/Cp1250.h"
#include "platform/cfb/cfb.h"
#include "support/DamagedFile.h"
#include "support/ShortWrites.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include "archive/store/ArchivFileList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using platform::CTime;

// 10.3.2024 10:00 local time.
const CTime kStart(2024, 3, 10, 10, 0, 0);

CVKAktData Values(int step)
{
    CVKAktData v;
    v.SetFrequencyCode(BYTE(128 + step % 3));
    v.SetTemperatureCode(104);
    for (int k = 0; k < 3; ++k) {
        v.SetU(k, WORD(2300 + step + k));
        v.SetULine(k, WORD(3990 + k));
        v.SetI(k, std::int16_t(3200 + 10 * step));
        v.SetPF(k, 95);
        v.SetCos(k, 96);
        v.SetP(k, 7200000 + step);
        v.SetQ(k, -1800000);
        v.SetS(k, 7500000);
    }
    return v;
}

// A VK archive of 25 one-minute measurements in three blocks (10, 10, 5),
// one settings record and one event text, written by the store.
class ArchiveToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = Write(QStringLiteral("hala"), 25);
        ASSERT_FALSE(m_path.isEmpty());
    }

    QString Write(const QString& base, int count, int perBlock = 10)
    {
        auto now = std::make_shared<std::atomic<std::uint32_t>>(kStart.GetTime());
        CVKArchivData writer;
        writer.SetTimeSource([now] { return CTime(now->load()); });
        if (writer.Create(86400, 10, 60, m_dir.filePath(base), QStringLiteral(".vk"), TRUE, TRUE,
                          QStringLiteral("Hala")) != 1)
            return {};
        CVKConfig config;
        config.SetVtPrimary(400);
        config.SetVoltageWord(100);
        config.SetCtRatioDword(100);
        config.SetConnection(CVKConfig::Star);
        writer.AddConfigRecord(config);
        writer.AddRecord(QStringLiteral("Výpadek komunikace"), kRecordError);
        for (int i = 0; i < count; ++i) {
            now->fetch_add(60);
            writer.AddMeasurementRecord(Values(i));
            if ((i + 1) % perBlock == 0 || i + 1 == count) {
                now->fetch_add(1);
                const int mode = writer.EndBlock(FALSE, TRUE, 60);
                if (writer.Flush(FALSE, mode, QStringLiteral("Hala")) != 1)
                    return {};
            }
        }
        writer.Close();
        return m_dir.filePath(base + QStringLiteral(".vk"));
    }

    int Run(const QStringList& args)
    {
        m_out.clear();
        m_err.clear();
        QTextStream out(&m_out);
        QTextStream err(&m_err);
        return archivetool::Run(args, out, err);
    }

    // The CSV's table rows (behind the preamble and the caption line, before
    // the three empty lines).
    static QStringList TableRows(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = platform::FromCp1250(file.readAll()).split(QStringLiteral("\r\n"));
        QStringList rows;
        for (int i = 5; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1Char('"')))
                rows << lines[i];
        return rows;
    }

    // The files of the folder: what an export leaves there.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    static std::string Listed(const QStringList& files) { return files.join(QLatin1Char(' ')).toStdString(); }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_out;
    QString m_err;
};

// Files made from now on whose name holds `marker` (an export's copy of the
// archive) fail or throw when a stream is read for the `nth` time; every
// other file is opened as usual. Until the end of the scope.
class CopyReadFault final : public archive::StorageProvider {
public:
    enum class Fault { Fail, Throw };

    CopyReadFault(QString marker, std::string stream, int nth, Fault fault)
        : m_usual(CArchivFileList::Instance().GetProvider()), m_marker(std::move(marker)),
          m_stream(std::move(stream)), m_nth(nth), m_fault(fault)
    {
    }
    static std::shared_ptr<CopyReadFault> Install(QString marker, std::string stream, int nth, Fault fault)
    {
        auto provider = std::make_shared<CopyReadFault>(std::move(marker), std::move(stream), nth, fault);
        CArchivFileList::Instance().SetProvider(provider);
        return provider;
    }
    void Remove() { CArchivFileList::Instance().SetProvider(m_usual); }

    std::shared_ptr<archive::Storage> Open(const QString& path, archive::StorageStatus* status) override
    {
        return Wrap(path, m_usual->Open(path, status));
    }
    std::shared_ptr<archive::Storage> OpenReadOnly(const QString& path, archive::StorageStatus* status) override
    {
        return Wrap(path, m_usual->OpenReadOnly(path, status));
    }
    std::shared_ptr<archive::Storage> Create(const QString& path, bool overwrite,
                                             archive::StorageStatus* status) override
    {
        return Wrap(path, m_usual->Create(path, overwrite, status));
    }

private:
    class Faulty final : public archive::Storage {
    public:
        Faulty(std::shared_ptr<archive::Storage> real, CopyReadFault& owner) : m_real(std::move(real)), m_owner(owner)
        {
        }
        std::unique_ptr<archive::StorageStream> OpenStream(const std::string& name,
                                                           archive::StorageStatus* status) override
        {
            return m_real->OpenStream(name, status);
        }
        std::unique_ptr<archive::StorageStream> CreateStream(const std::string& name,
                                                             archive::StorageStatus* status) override
        {
            return m_real->CreateStream(name, status);
        }
        archive::StorageStatus ReadStream(const std::string& name, QByteArray& data) override
        {
            if (name == m_owner.m_stream && ++m_reads == m_owner.m_nth) {
                if (m_owner.m_fault == Fault::Throw)
                    throw std::runtime_error("read fault");
                return archive::StorageStatus::Failed;
            }
            return m_real->ReadStream(name, data);
        }
        archive::StorageStatus WriteStream(const std::string& name, const QByteArray& data) override
        {
            return m_real->WriteStream(name, data);
        }
        archive::StorageStatus Destroy(const std::string& name) override { return m_real->Destroy(name); }
        bool Exists(const std::string& name) override { return m_real->Exists(name); }
        std::vector<std::string> StreamNames() override { return m_real->StreamNames(); }
        archive::StorageStatus Flush() override { return m_real->Flush(); }
        void Close() override { m_real->Close(); }
        bool IsSettled() override { return m_real->IsSettled(); }

    private:
        std::shared_ptr<archive::Storage> m_real;
        CopyReadFault& m_owner;
        int m_reads = 0;
    };

    std::shared_ptr<archive::Storage> Wrap(const QString& path, std::shared_ptr<archive::Storage> real)
    {
        if (!real || !path.contains(m_marker))
            return real;
        return std::make_shared<Faulty>(std::move(real), *this);
    }

    const std::shared_ptr<archive::StorageProvider> m_usual;
    const QString m_marker;
    const std::string m_stream;
    const int m_nth;
    const Fault m_fault;
};

TEST_F(ArchiveToolTest, InfoTellsFamilyInstrumentBlocksAndRange)
{
    ASSERT_EQ(Run({QStringLiteral("info"), m_path}), archivetool::kExitOk) << m_err.toStdString();
    EXPECT_TRUE(m_out.contains(QStringLiteral("family: VK\n")));
    EXPECT_TRUE(m_out.contains(QStringLiteral("instrument: Hala\n")));
    EXPECT_TRUE(m_out.contains(QStringLiteral("blocks: 3\n")));
    EXPECT_TRUE(m_out.contains(QStringLiteral("measurements: 25\n")));
    EXPECT_TRUE(m_out.contains(QStringLiteral("first: 2024-03-10 10:00:00\n"))) << m_out.toStdString();
    EXPECT_TRUE(m_out.contains(QStringLiteral("last: 2024-03-10 10:25:0"))) << m_out.toStdString();
    EXPECT_TRUE(m_err.isEmpty());
}

TEST_F(ArchiveToolTest, RecordsListEveryRecordWithItsEventText)
{
    ASSERT_EQ(Run({QStringLiteral("records"), m_path}), archivetool::kExitOk) << m_err.toStdString();
    const QStringList lines = m_out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QStringLiteral("\tmeasurement")).size(), 25);
    EXPECT_EQ(lines.filter(QStringLiteral("1 settings\t")).size(), 1);
    const QStringList events = lines.filter(QStringLiteral("4 error\t"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].endsWith(QStringLiteral("\"Výpadek komunikace\""))) << events[0].toStdString();
    // In time order.
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_LE(lines[i - 1].left(19), lines[i].left(19)) << i;
}

// The file is the value list's export: the same bytes as the program's
// export of the same window, every measurement a row, a time range cutting
// the rows.
TEST_F(ArchiveToolTest, CsvIsTheValueListExportOfTheWindow)
{
    const QString out = m_dir.filePath(QStringLiteral("all.csv"));
    ASSERT_EQ(Run({QStringLiteral("csv"), m_path, out}), archivetool::kExitOk) << m_err.toStdString();
    const QStringList rows = TableRows(out);
    ASSERT_EQ(rows.size(), 26) << rows.join(u'\n').toStdString(); // the event's row too
    // The event first, with no values; the measurements scaled by the
    // settings in force (a voltage ratio of 4).
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("\"10.03 10:00:00\";\"0\";\"--\";"))) << rows.first().toStdString();
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("\"10.03 10:25:02\";\"1502\";\"929,6\";"))) << rows.last().toStdString();

    // The program's export of the same window (the whole file: its first
    // record to a second past its last) from a document's archive, scaled and
    // walked as its value list leaves it.
    const QString expected = m_dir.filePath(QStringLiteral("expected.csv"));
    {
        CVKArchivData bound;
        ASSERT_EQ(bound.Open(m_path), 1);
        ASSERT_EQ(bound.ReadHeader(), 1);
        charts::CsvWindow window;
        window.start = kStart;
        window.span = 25 * 60 + 2 + 1;
        window.blocks = {0, 1, 2};
        charts::csvfamily::LoadWindow(bound, window);
        charts::csvfamily::ScaleAndWalkLikeTheList(bound);
        charts::CVKCsvExport exporter;
        exporter.Prepare(bound, window);
        charts::VKCsvColumns columns;
        columns.flags.fill(1);
        QString error;
        ASSERT_EQ(exporter.Write(expected, charts::kCsvDecimalComma, columns, error), 1) << error.toStdString();
        bound.Close();
    }
    QFile a(out), b(expected);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    const QString part = m_dir.filePath(QStringLiteral("part.csv"));
    ASSERT_EQ(Run({QStringLiteral("csv"), m_path, part, QStringLiteral("--from"), QStringLiteral("2024-03-10 10:05"),
                   QStringLiteral("--to"), QStringLiteral("2024-03-10T10:12:00")}),
              archivetool::kExitOk)
        << m_err.toStdString();
    const QStringList some = TableRows(part);
    ASSERT_EQ(some.size(), 7) << some.join(u'\n').toStdString(); // 10:05 to 10:11, the end excluded
    EXPECT_TRUE(some.first().startsWith(QStringLiteral("\"10.03 10:05:00\";\"0\";"))) << some.first().toStdString();
    EXPECT_TRUE(some.last().startsWith(QStringLiteral("\"10.03 10:11:01\";"))) << some.last().toStdString();
}

TEST_F(ArchiveToolTest, BadCommandLinesAreUsageErrors)
{
    const QStringList bad[] = {
        {},
        {QStringLiteral("info")},
        {QStringLiteral("dump"), m_path},
        {QStringLiteral("csv"), m_path},
        {QStringLiteral("csv"), m_path, QStringLiteral("x.csv"), QStringLiteral("--from")},
        {QStringLiteral("csv"), m_path, QStringLiteral("x.csv"), QStringLiteral("--from"), QStringLiteral("včera")},
        {QStringLiteral("info"), m_path, QStringLiteral("navíc")},
    };
    for (const QStringList& args : bad) {
        EXPECT_EQ(Run(args), archivetool::kExitUsage) << args.join(u' ').toStdString();
        EXPECT_FALSE(m_err.isEmpty());
    }
}

// Whatever the file holds, every command ends with a message and status 2
// (or reads what is sound); none crashes.
TEST_F(ArchiveToolTest, DamagedFilesGiveStatusTwoAndAMessage)
{
    QFile original(m_path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    auto make = [&](const QString& name, const QByteArray& content) {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return f.fileName();
    };
    const struct {
        QString path;
        bool mustFail;
    } files[] = {
        {m_dir.filePath(QStringLiteral("chybi.vk")), true},
        {make(QStringLiteral("prazdny.vk"), {}), true},
        {make(QStringLiteral("text.vk"), "toto neni archiv\n"), true},
        {make(QStringLiteral("pulka.vk"), bytes.left(bytes.size() / 2)), true},
        {make(QStringLiteral("archiv.txt"), bytes), true},
    };
    const QString csv = m_dir.filePath(QStringLiteral("damaged.csv"));
    for (const auto& f : files) {
        for (const QStringList& args : {QStringList{QStringLiteral("info"), f.path},
                                        QStringList{QStringLiteral("records"), f.path},
                                        QStringList{QStringLiteral("csv"), f.path, csv}}) {
            EXPECT_EQ(Run(args), archivetool::kExitBadFile) << args.join(u' ').toStdString();
            EXPECT_TRUE(m_err.contains(f.path)) << m_err.toStdString();
        }
    }

    // Bytes overwritten all over the file, one place at a time.
    for (qsizetype at = 0; at < bytes.size(); at += 509) {
        QByteArray broken = bytes;
        for (qsizetype i = at; i < std::min(at + 64, broken.size()); ++i)
            broken[i] = char(0xA5 ^ i);
        const QString path = make(QStringLiteral("poskozeny.vk"), broken);
        for (const QStringList& args : {QStringList{QStringLiteral("info"), path},
                                        QStringList{QStringLiteral("records"), path},
                                        QStringList{QStringLiteral("csv"), path, csv}}) {
            const int rc = Run(args);
            EXPECT_TRUE(rc == archivetool::kExitOk || rc == archivetool::kExitBadFile)
                << args.join(u' ').toStdString() << " at " << at << ": " << rc;
            if (rc == archivetool::kExitBadFile) {
                EXPECT_FALSE(m_err.isEmpty());
            }
        }
    }
}

// The file is only read: a reader's shared hold on it leaves the tool
// reading, the program's hold while it records makes the tool say the file is
// in use (not damaged), and not one byte of it changes either way.
TEST_F(ArchiveToolTest, ReadingNeverWritesTheFileAndAFileBeingRecordedIsInUse)
{
    QFile original(m_path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    const int held = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const QString csv = m_dir.filePath(QStringLiteral("drzeny.csv"));
    const QList<QStringList> commands{{QStringLiteral("info"), m_path},
                                      {QStringLiteral("records"), m_path},
                                      {QStringLiteral("csv"), m_path, csv}};

    ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
    for (const QStringList& args : commands)
        EXPECT_EQ(Run(args), archivetool::kExitOk) << args.join(u' ').toStdString() << ": " << m_err.toStdString();

    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    for (const QStringList& args : commands) {
        EXPECT_EQ(Run(args), archivetool::kExitBadFile) << args.join(u' ').toStdString();
        EXPECT_TRUE(m_err.contains(QString::fromUtf8("používá jiný program"))) << m_err.toStdString();
        EXPECT_FALSE(m_err.contains(QString::fromUtf8("poškoz"))) << m_err.toStdString();
    }
    ::close(held);

    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), bytes);
}

// A damaged block hides nothing after it: every reader passes over it, names
// it, and reads the blocks before and after; the export takes the readable
// blocks. The block may hold garbage, or the container may give its stream
// a size far beyond what the file holds, so that it cannot be read at all.
TEST_F(ArchiveToolTest, ADamagedBlockInTheMiddleIsNamedAndTheRestIsRead)
{
    QFile original(m_path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray sound = original.readAll();
    original.close();
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"garbage in the block",
         [&] {
             auto file = cfb::CompoundFile::open(QFile::encodeName(m_path).toStdString(), cfb::OpenMode::ReadWrite);
             ASSERT_TRUE(file);
             auto written = (*file)->readStream(archive::SlotStreamName(1));
             ASSERT_TRUE(written);
             std::vector<std::uint8_t> garbage(written->size(), 0xA5);
             ASSERT_TRUE((*file)->writeStream(archive::SlotStreamName(1), garbage));
         }},
        {"stream size too large",
         [&] { ASSERT_TRUE(testsupport::SetStreamSizeField(m_path, QStringLiteral("A1"), 50000000)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(sound);
        file.close();
        c.damage();

        ASSERT_EQ(Run({QStringLiteral("info"), m_path}), archivetool::kExitBadFile);
        EXPECT_TRUE(m_out.contains(QStringLiteral("measurements: 15\n"))) << m_out.toStdString();
        EXPECT_TRUE(m_out.contains(QStringLiteral("last: 2024-03-10 10:25:0"))) << m_out.toStdString();
        const QString named = QString::fromUtf8("Blok 1 je poškozený; ostatní bloky jsou přečteny.");
        EXPECT_TRUE(m_err.contains(named)) << m_err.toStdString();

        ASSERT_EQ(Run({QStringLiteral("records"), m_path}), archivetool::kExitBadFile);
        EXPECT_TRUE(m_out.contains(QStringLiteral("2024-03-10 10:25:"))) << m_out.toStdString();
        EXPECT_TRUE(m_err.contains(named));

        const QString csv = m_dir.filePath(QStringLiteral("bez-bloku.csv"));
        QFile::remove(csv);
        ASSERT_EQ(Run({QStringLiteral("csv"), m_path, csv}), archivetool::kExitBadFile) << m_err.toStdString();
        EXPECT_EQ(m_err.trimmed().toStdString(),
                  (QStringLiteral("archivetool: ") + m_path + QStringLiteral(": ") + named).toStdString());
        const QStringList rows = TableRows(csv);
        ASSERT_EQ(rows.size(), 16) << rows.join(u'\n').toStdString(); // the first and last blocks, the event too
        EXPECT_TRUE(rows.last().startsWith(QStringLiteral("\"10.03 10:25:02\";"))) << rows.last().toStdString();
    }
}

// A block cut short keeps the records before the cut: every reader lists
// them, as many as it counts, and names the block.
TEST_F(ArchiveToolTest, TheRecordsOfADamagedBlockBeforeTheDamageAreRead)
{
    {
        auto file = cfb::CompoundFile::open(QFile::encodeName(m_path).toStdString(), cfb::OpenMode::ReadWrite);
        ASSERT_TRUE(file);
        auto written = (*file)->readStream(archive::SlotStreamName(1));
        ASSERT_TRUE(written);
        std::vector<std::uint8_t> head(written->begin(), written->begin() + std::ptrdiff_t(written->size() / 2));
        ASSERT_TRUE((*file)->writeStream(archive::SlotStreamName(1), head));
    }
    ASSERT_EQ(Run({QStringLiteral("records"), m_path}), archivetool::kExitBadFile);
    EXPECT_TRUE(m_err.contains(QString::fromUtf8("Blok 1 je poškozený"))) << m_err.toStdString();
    const QStringList lines = m_out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype listed = lines.filter(QStringLiteral("\tmeasurement")).size();
    EXPECT_GT(listed, 15) << m_out.toStdString();
    EXPECT_LT(listed, 25) << m_out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("2024-03-10 10:11:01\t")).size(), 1) << m_out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("2024-03-10 10:25:02\t")).size(), 1) << m_out.toStdString();

    ASSERT_EQ(Run({QStringLiteral("info"), m_path}), archivetool::kExitBadFile);
    EXPECT_TRUE(m_out.contains(QStringLiteral("measurements: %1\n").arg(listed))) << m_out.toStdString();
}

// An export that goes wrong after its copy of the archive was made (the
// file cannot be made, a block of the copy cannot be read when its rows are,
// the reading throws) leaves the folder as it found it, but for a file that
// was written.
TEST_F(ArchiveToolTest, AnExportThatFailsPartWayLeavesNoTemporaryFile)
{
    const struct {
        const char* name;
        QString out;
        std::optional<CopyReadFault::Fault> fault;
        int slot; // the copy's block that fails when first read
        int status;
        bool written;
    } cases[] = {
        {"the file cannot be made", m_dir.filePath(QStringLiteral("chybi/x.csv")), std::nullopt, 0,
         archivetool::kExitUsage, false},
        // The rows come from the blocks the tool has read from the archive
        // itself: the copy is not read for them.
        {"a block of the copy cannot be read", m_dir.filePath(QStringLiteral("a.csv")), CopyReadFault::Fault::Fail,
         1, archivetool::kExitOk, true},
        // The copy's first block is read when the copy is opened.
        {"reading the copy throws", m_dir.filePath(QStringLiteral("b.csv")), CopyReadFault::Fault::Throw, 0,
         archivetool::kExitBadFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = Files();
        std::shared_ptr<CopyReadFault> fault;
        if (c.fault)
            fault = CopyReadFault::Install(QStringLiteral("temp."), archive::SlotStreamName(c.slot), 1, *c.fault);
        const int status = Run({QStringLiteral("csv"), m_path, c.out});
        if (fault)
            fault->Remove();
        EXPECT_EQ(status, c.status) << m_err.toStdString();
        QStringList expected = before;
        if (c.written)
            expected << QFileInfo(c.out).fileName();
        expected.sort();
        EXPECT_EQ(Listed(Files()), Listed(expected));
        if (c.written) {
            EXPECT_EQ(TableRows(c.out).size(), 26);
            QFile::remove(c.out);
        }
    }
}

// An export onto a disk that takes only part of it, whether the disk
// refuses the rest or loses it unseen: the tool ends with a failure status
// and names the file, and an earlier export of that name stays as it was.
TEST_F(ArchiveToolTest, AnExportTheDiskTakesOnlyPartOfFailsAndKeepsTheEarlierFile)
{
    const QString out = m_dir.filePath(QStringLiteral("vystup.csv"));
    const QByteArray earlier = "\"p\xF8\xEDstroj:\";\"Hala\";\r\n";
    const struct {
        const char* what;
        bool unseen;
        const char* told;
    } cases[] = {
        {"the disk refuses the rest", false, "na disku není volné místo."},
        {"the rest is lost unseen", true, "soubor se nepodařilo celý zapsat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        const QStringList before = Files();
        int status = archivetool::kExitOk;
        {
            const testsupport::ShortWrites cut(QStringLiteral("vystup.csv"), 700, c.unseen);
            status = Run({QStringLiteral("csv"), m_path, out});
        }
        EXPECT_NE(status, archivetool::kExitOk);
        EXPECT_TRUE(m_err.contains(out)) << m_err.toStdString();
        EXPECT_TRUE(m_err.contains(QString::fromUtf8(c.told))) << m_err.toStdString();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), earlier);
        EXPECT_EQ(Listed(Files()), Listed(before));
    }
}

// An export onto a real disk that is full or has room for part of it, small
// (one the save file's buffer would hold whole) or large: the tool ends with
// a failure status, names the file and says the disk is full, and an earlier
// export of that name stays as it was, with nothing else left on the disk.
// With room enough the export lands whole.
TEST_F(ArchiveToolTest, AnExportOntoARealFullDiskFailsAndKeepsTheEarlierFile)
{
    const struct {
        const char* what;
        QString archive;
    } sizes[] = {{"small", m_path}, {"large", Write(QStringLiteral("dlouhy"), 600, 60)}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.what);
        ASSERT_FALSE(size.archive.isEmpty());
        const QString whole = m_dir.filePath(QStringLiteral("cela.csv"));
        ASSERT_EQ(Run({QStringLiteral("csv"), size.archive, whole}), archivetool::kExitOk) << m_err.toStdString();
        QFile wholeFile(whole);
        ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
        const QByteArray expected = wholeFile.readAll();
        wholeFile.close();
        QFile::remove(whole);
        if (QLatin1String(size.what) == QLatin1String("small"))
            ASSERT_LT(expected.size(), 16 * 1024);
        else
            ASSERT_GT(expected.size(), 64 * 1024);
        const QStringList before = Files();

        const struct {
            const char* what;
            qint64 room;
            bool lands;
        } cases[] = {
            {"no room", 0, false},
            {"room for a page", 4096, false},
            {"room for two pages", 8192, false},
            {"room enough", 2 * expected.size() + 65536, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.room >= expected.size() && !c.lands)
                continue; // a small export fits in that room
            testsupport::SmallDisk disk;
            std::string why;
            const QString folder = disk.Prepare(m_dir.path(), why);
            if (folder.isEmpty())
                GTEST_SKIP() << why;
            const QString out = QDir(folder).filePath(QStringLiteral("vystup.csv"));
            const QByteArray earlier = "\"p\xF8\xEDstroj:\";\"Hala\";\r\n";
            {
                QFile file(out);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(earlier);
            }
            disk.FillLeaving(c.room);
            const int status = Run({QStringLiteral("csv"), size.archive, out});
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            if (c.lands) {
                EXPECT_EQ(status, archivetool::kExitOk) << m_err.toStdString();
                EXPECT_EQ(file.readAll(), expected);
            } else {
                EXPECT_NE(status, archivetool::kExitOk);
                EXPECT_TRUE(m_err.contains(out)) << m_err.toStdString();
                EXPECT_TRUE(m_err.contains(QString::fromUtf8("na disku není volné místo."))) << m_err.toStdString();
                EXPECT_EQ(file.readAll(), earlier);
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      (QStringList{QStringLiteral("filler"), QStringLiteral("vystup.csv")}));
            EXPECT_EQ(Listed(Files()), Listed(before)); // no copy of the archive left beside it
        }
    }
}

// The tool stopped by a signal (a user's Ctrl+C, a time limit) in the
// middle of an export ends by that signal and leaves neither its copy of the
// archive nor an unfinished file.
TEST_F(ArchiveToolTest, AnExportStoppedByASignalLeavesNothingBehind)
{
    const QString path = Write(QStringLiteral("dlouhy"), 20000, 60);
    ASSERT_FALSE(path.isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("dlouhy.csv"));
    const QStringList before = Files();
    const auto copyMade = [this] { return !Files().filter(QStringLiteral("temp.vk")).isEmpty(); };
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The signal goes once the copy is there; a tool that ended before
        // it was seen is started again.
        bool stopped = false;
        for (int attempt = 0; attempt < 3 && !stopped; ++attempt) {
            QProcess tool;
            tool.start(QStringLiteral(ARCHIVETOOL_PATH), {QStringLiteral("csv"), path, out});
            ASSERT_TRUE(tool.waitForStarted(60000));
            bool ended = false;
            QElapsedTimer waited;
            waited.start();
            while (!copyMade() && !(ended = tool.waitForFinished(1)))
                ASSERT_LT(waited.elapsed(), 120000) << "no copy was made";
            if (ended)
                continue;
            ASSERT_EQ(::kill(pid_t(tool.processId()), signal), 0);
            ASSERT_TRUE(tool.waitForFinished(120000));
            EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit) << tool.readAllStandardError().toStdString();
            EXPECT_EQ(Listed(Files()), Listed(before));
            stopped = true;
        }
        EXPECT_TRUE(stopped) << "every export ended before its copy was seen";
    }
}

// The program itself, on a file that is no archive.
TEST_F(ArchiveToolTest, ProgramEndsWithStatusTwoOnADamagedFile)
{
    QFile f(m_dir.filePath(QStringLiteral("rozbity.vk")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    QProcess tool;
    tool.start(QStringLiteral(ARCHIVETOOL_PATH), {QStringLiteral("info"), f.fileName()});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), archivetool::kExitBadFile);
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError()).contains(f.fileName()));
}

} // namespace
