#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "support/FileWrites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using platform::Settings;
using platform::SettingsSection;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The test's writes end before its folder goes: a write left for later
    // would fail there, and be told to the next test.
    void TearDown() override { Settings::Flush(); }

    QString File(const char* name = "qorin01.ini") const { return m_dir.filePath(QString::fromUtf8(name)); }

    // The value as another program reading the file now finds it, once
    // the writes handed over so far are made: parsed from a copy, apart
    // from whatever this process holds of the file.
    static QVariant OnDisk(const QString& file, const QString& key)
    {
        Settings::Flush();
        QTemporaryDir copyDir;
        const QString copy = copyDir.filePath(QStringLiteral("copy.ini"));
        if (!QFile::copy(file, copy))
            return {};
        return QSettings(copy, QSettings::IniFormat).value(key);
    }

    // Saves the file as another program does: a finished copy with the
    // changes, renamed over it, a second later than the file's time.
    static void SaveFromOutside(const QString& file, const std::vector<std::pair<QString, QVariant>>& changes)
    {
        Settings::Flush();
        SaveMeanwhile(file, changes);
    }
    // The same, whatever this process is writing meanwhile.
    static void SaveMeanwhile(const QString& file, const std::vector<std::pair<QString, QVariant>>& changes)
    {
        const QString copy = file + QStringLiteral(".jiny");
        ASSERT_TRUE(QFile::copy(file, copy));
        {
            QSettings other(copy, QSettings::IniFormat);
            for (const auto& [key, value] : changes)
                other.setValue(key, value);
        }
        QFile saved(copy);
        ASSERT_TRUE(saved.open(QIODevice::ReadWrite));
        ASSERT_TRUE(saved.setFileTime(QFileInfo(file).lastModified().addSecs(1), QFileDevice::FileModificationTime));
        saved.close();
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::rename(copy, file));
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile)
{
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.append(char(b));
    const QString strings[] = {
        QString(),
        QStringLiteral("Měření – přístroj č. 1"),
        QStringLiteral("  a, b ; c = d  "),
        QStringLiteral("@ByteArray(x)"),
        QStringLiteral("\"quoted\"\nsecond line\t"),
        QStringLiteral("C:\\data\\hall.vk"),
    };
    const int ints[] = {0, 1, -1, INT_MIN, INT_MAX, 604800};
    const QByteArray blobs[] = {QByteArray(), allBytes, QByteArray(64, '\0')};
    const SettingsSection general = "Obecne nastaveni";
    {
        Settings store(File());
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(store.WriteProfileString(general, QStringLiteral("text %1").arg(i), strings[i]));
            ASSERT_TRUE(store.WriteProfileInt(general, QStringLiteral("pocet pristroju %1").arg(i), ints[i]));
        }
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(store.WriteProfileBinary({"Obecne nastaveni"}, QStringLiteral("blob %1").arg(i), blobs[i]));
    }
    const Settings store(File());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store.GetProfileString(general, QStringLiteral("text %1").arg(i), QStringLiteral("default")),
                  strings[i].isNull() ? QString(u""_qs) : strings[i]);
        EXPECT_EQ(store.GetProfileInt(general, QStringLiteral("pocet pristroju %1").arg(i), 12345), ints[i]);
    }
    for (int i = 0; i < 3; ++i) {
        QByteArray read("untouched");
        EXPECT_TRUE(store.GetProfileBinary(general, QStringLiteral("blob %1").arg(i), read));
        EXPECT_EQ(read, blobs[i]);
    }
}

TEST_F(SettingsTest, MissingOrMistypedValuesYieldTheDefault)
{
    Settings store(File());
    ASSERT_TRUE(store.WriteProfileString("modemy", "text", "abc"));
    ASSERT_TRUE(store.WriteProfileInt("modemy", "number", 5));

    EXPECT_EQ(store.GetProfileInt("modemy", "missing", 9600), 9600);
    EXPECT_EQ(store.GetProfileInt("nowhere", "number", 7), 7);
    EXPECT_EQ(store.GetProfileInt("modemy", "text", 3), 3);
    EXPECT_EQ(store.GetProfileString("modemy", "missing", "COM1"), "COM1");
    EXPECT_EQ(store.GetProfileString("modemy", "number", "x"), "5");

    QByteArray blob("keep");
    EXPECT_FALSE(store.GetProfileBinary("modemy", "text", blob)) << "a string is not a byte block";
    EXPECT_FALSE(store.GetProfileBinary("modemy", "missing", blob));
    EXPECT_EQ(blob, "keep");
    EXPECT_EQ(store.GetProfileBinary("modemy", "missing", QByteArray("def")), "def");

    // Empty names cannot be stored: refused, never written under another name.
    EXPECT_FALSE(store.WriteProfileInt("modemy", "", 1));
    EXPECT_FALSE(store.WriteProfileInt({"pristroje", ""}, "merit", 1));
    EXPECT_EQ(store.GetProfileInt({"pristroje", ""}, "merit", -1), -1);
    EXPECT_TRUE(store.SubSections("pristroje").isEmpty());
}

// What a hand-edited or damaged file may hold where a number belongs: told
// apart from a missing value, with the text as stored, so that the caller
// can refuse it by name instead of taking the default in silence.
TEST_F(SettingsTest, IntegersThatReadAsNoNumberAreToldApartFromMissingOnes)
{
    using State = platform::StoredInt::State;
    {
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[pristroje]\n"
                   "Hala\\intervalZapisovani=1e99\n"
                   "Hala\\prepisovat=ano\n"
                   "Hala\\maska=-7\n"
                   "Hala\\adresa=12\n"
                   "Hala\\kat=1, 2\n"
                   "Hala\\ONP=\n"
                   "Hala\\intervalMereni=99999999999\n");
    }
    const Settings store(File());
    const SettingsSection key{"pristroje", "Hala"};
    struct Case {
        const char* entry;
        State state;
        int value;
        const char* text;
    } const cases[] = {
        {"intervalZapisovani", State::Unreadable, 0, "1e99"},
        {"prepisovat", State::Unreadable, 0, "ano"},
        {"maska", State::Number, -7, ""},
        {"adresa", State::Number, 12, ""},
        {"kat", State::Unreadable, 0, "1,2"},
        {"ONP", State::Missing, 0, ""},
        {"intervalMereni", State::Unreadable, 0, "99999999999"},
        {"synchronizovat", State::Missing, 0, ""},
    };
    // The whole section read at once reads every value alike.
    const platform::SectionValues section = store.ReadSection(key);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString entry = QString::fromLatin1(c.entry);
        for (const platform::StoredInt& stored : {store.ReadProfileInt(key, entry), section.ReadInt(entry)}) {
            EXPECT_EQ(stored.state, c.state);
            if (c.state == State::Number) {
                EXPECT_EQ(stored.value, c.value);
            }
            EXPECT_EQ(stored.text, QString::fromLatin1(c.text));
        }
        EXPECT_EQ(store.GetProfileInt(key, entry, 42), c.state == State::Number ? c.value : 42);
        EXPECT_EQ(section.GetString(entry, "x"), store.GetProfileString(key, entry, "x"));
    }
}

TEST_F(SettingsTest, InstrumentNamesWithSeparatorsEnumerateUnchanged)
{
    Settings store(File());
    const QStringList names = {
        QStringLiteral("Rozvodna 1"), QStringLiteral("hala/sever"), QStringLiteral("A\\B"),
        QStringLiteral("100%2F"), QStringLiteral("Příkon ČEZ"),
    };
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(store.WriteProfileInt({"pristroje", names[i]}, "kat", i + 1));
        ASSERT_TRUE(store.WriteProfileString({"pristroje", names[i]}, "com", "/dev/pts/" + QString::number(i)));
    }
    // A port named by its device path is a value name with separators too.
    ASSERT_TRUE(store.WriteProfileInt("Obecne nastaveni", "/dev/pts/3_ks", 2));

    QStringList listed = store.SubSections("pristroje");
    listed.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(listed, expected);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(store.GetProfileInt(SettingsSection("pristroje").Child(names[i]), "kat", 0), i + 1);
        EXPECT_EQ(store.Entries({"pristroje", names[i]}), (QStringList{"com", "kat"}));
        const platform::SectionValues section = store.ReadSection({"pristroje", names[i]});
        EXPECT_EQ(section.ReadInt("kat").value, i + 1);
        EXPECT_EQ(section.GetString("com"), "/dev/pts/" + QString::number(i));
        EXPECT_EQ(section.GetString("missing", "COM1"), "COM1");
    }
    EXPECT_EQ(store.Entries("Obecne nastaveni"), QStringList{"/dev/pts/3_ks"});
    EXPECT_EQ(store.GetProfileInt("Obecne nastaveni", "/dev/pts/3_ks", 0), 2);
    EXPECT_EQ(store.ReadSection("Obecne nastaveni").ReadInt("/dev/pts/3_ks").value, 2);
    // A section's values, not its sub-sections'.
    EXPECT_EQ(store.ReadSection("pristroje").ReadInt("Rozvodna 1/kat").state, platform::StoredInt::State::Missing);
    // The string form of a path separates fixed names.
    EXPECT_EQ(store.GetProfileInt("pristroje/Rozvodna 1", "kat", 0), 1);
}

TEST_F(SettingsTest, DeletionRemovesOnlyWhatItNames)
{
    Settings store(File());
    ASSERT_TRUE(store.WriteProfileInt("tasks", "t1", 1)); // a value beside the section of the same name
    ASSERT_TRUE(store.WriteProfileInt({"tasks", "t1"}, "interval", 3));
    ASSERT_TRUE(store.WriteProfileInt({"tasks", "t1", "deeper"}, "x", 4));
    ASSERT_TRUE(store.WriteProfileInt({"tasks", "t2"}, "interval", 5));
    ASSERT_TRUE(store.WriteProfileInt({"tasks", "t2"}, "last", 6));

    EXPECT_TRUE(store.DeleteEntry({"tasks", "t2"}, "last"));
    EXPECT_TRUE(store.DeleteEntry({"tasks", "t2"}, "never written"));
    EXPECT_EQ(store.Entries({"tasks", "t2"}), QStringList{"interval"});

    EXPECT_TRUE(store.DeleteSection({"tasks", "t1"}));
    EXPECT_EQ(store.SubSections("tasks"), QStringList{"t2"});
    EXPECT_EQ(store.GetProfileInt({"tasks", "t1", "deeper"}, "x", -1), -1);
    EXPECT_EQ(store.GetProfileInt("tasks", "t1", -1), 1);

    ASSERT_TRUE(store.WriteProfileInt({"tasks", "t2", "t2"}, "x", 8));
    EXPECT_TRUE(store.DeleteEntry("tasks", "t1"));
    EXPECT_TRUE(store.DeleteEntry("tasks", "t2")) << "no value t2; the section t2 must survive";
    EXPECT_EQ(store.GetProfileInt({"tasks", "t2"}, "interval", -1), 5);
    EXPECT_EQ(store.GetProfileInt({"tasks", "t2", "t2"}, "x", -1), 8);
    EXPECT_FALSE(store.Contains("tasks", "t1"));

    EXPECT_FALSE(store.DeleteSection("")) << "never the whole store";
    EXPECT_EQ(store.SubSections(""), QStringList{"tasks"});
}

// A renamed instrument's key: every value and sub-section goes to the new
// name, whatever the new name held before is gone, the old key is gone, and
// a value of the old name beside the sections stays.
TEST_F(SettingsTest, MovingASectionTakesEverythingAndLeavesNothingBehind)
{
    Settings store(File());
    const QByteArray bytes("\x00\x01\xFF", 3);
    ASSERT_TRUE(store.WriteProfileInt({"pristroje", "Trafo/1"}, "adresa", 4));
    ASSERT_TRUE(store.WriteProfileString({"pristroje", "Trafo/1"}, "soubor", "C:\\data\\trafo"));
    ASSERT_TRUE(store.WriteProfileBinary({"pristroje", "Trafo/1"}, "ketegorie", bytes));
    ASSERT_TRUE(store.WriteProfileInt({"pristroje", "Trafo/1", "okno"}, "cx", 640));
    ASSERT_TRUE(store.WriteProfileInt({"pristroje", "Trafo T1"}, "stale", 1));
    ASSERT_TRUE(store.WriteProfileInt("pristroje", "Trafo/1", 7));

    EXPECT_TRUE(store.MoveSection({"pristroje", "Trafo/1"}, {"pristroje", "Trafo T1"}));

    Settings reread(File());
    EXPECT_EQ(reread.SubSections("pristroje"), QStringList{"Trafo T1"});
    const SettingsSection moved({"pristroje", "Trafo T1"});
    EXPECT_EQ(reread.GetProfileInt(moved, "adresa", -1), 4);
    EXPECT_EQ(reread.GetProfileString(moved, "soubor"), QStringLiteral("C:\\data\\trafo"));
    EXPECT_EQ(reread.GetProfileBinary(moved, "ketegorie"), bytes);
    EXPECT_EQ(reread.GetProfileInt(moved.Child("okno"), "cx", -1), 640);
    EXPECT_FALSE(reread.Contains(moved, "stale"));
    EXPECT_EQ(reread.GetProfileInt("pristroje", "Trafo/1", -1), 7);

    EXPECT_TRUE(reread.MoveSection(moved, moved));
    EXPECT_EQ(reread.GetProfileInt(moved, "adresa", -1), 4);
    EXPECT_FALSE(reread.MoveSection(moved, moved.Child("dovnitr")));
    EXPECT_FALSE(reread.MoveSection("", moved));
    EXPECT_EQ(reread.GetProfileInt(moved, "adresa", -1), 4);
}

TEST_F(SettingsTest, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 6;
    constexpr int kEach = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t] {
            Settings store(File());
            for (int i = 0; i < kEach; ++i)
                store.WriteProfileInt({"pristroje", QStringLiteral("p%1").arg(t)}, QStringLiteral("v%1").arg(i),
                                      t * 1000 + i);
        });
    }
    for (auto& w : writers)
        w.join();
    const Settings store(File());
    EXPECT_EQ(store.SubSections("pristroje").size(), kThreads);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(store.GetProfileInt({"pristroje", QStringLiteral("p%1").arg(t)}, QStringLiteral("v%1").arg(i),
                                          -1),
                      t * 1000 + i);
}

TEST_F(SettingsTest, TestFileRedirectsTheProgramStore)
{
    Settings::SetFileForTesting(File("redirected.ini"));
    Settings program;
    EXPECT_TRUE(program.WriteProfileInt("Obecne nastaveni", "maximize", 0));
    EXPECT_EQ(Settings(File("redirected.ini")).GetProfileInt("Obecne nastaveni", "maximize", 1), 0);
    Settings::SetFileForTesting(QString());
}

TEST_F(SettingsTest, RewritingAStoredValueLeavesTheFileAlone)
{
    const SettingsSection key{"pristroje", "Hala 1"};
    Settings store(File());
    ASSERT_TRUE(store.WriteProfileInt(key, "intervalMereni", 60));
    ASSERT_TRUE(store.WriteProfileString(key, "soubor", QStringLiteral("data/hala")));
    ASSERT_TRUE(store.WriteProfileBinary(key, "okno", QByteArray("\0\1\2", 3)));
    ASSERT_TRUE(Settings::Flush());
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    const auto age = [&] {
        Settings::Flush();
        QFile file(File());
        return file.fileTime(QFileDevice::FileModificationTime);
    };
    {
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QDateTime before = age();
    // The same values again, a number as text among them: as read back.
    EXPECT_TRUE(store.WriteProfileInt(key, "intervalMereni", 60));
    EXPECT_TRUE(store.WriteProfileString(key, "intervalMereni", QStringLiteral("60")));
    EXPECT_TRUE(store.WriteProfileString(key, "soubor", QStringLiteral("data/hala")));
    EXPECT_TRUE(store.WriteProfileBinary(key, "okno", QByteArray("\0\1\2", 3)));
    EXPECT_EQ(age(), before);
    // Bytes that read as the same text are still bytes to write.
    EXPECT_TRUE(store.WriteProfileBinary(key, "soubor", QByteArray("data/hala")));
    EXPECT_NE(age(), before);
    EXPECT_EQ(store.GetProfileBinary(key, "soubor", QByteArray()), QByteArray("data/hala"));
    EXPECT_TRUE(store.WriteProfileInt(key, "intervalMereni", 61));
    EXPECT_EQ(store.GetProfileInt(key, "intervalMereni", 0), 61);
}

TEST_F(SettingsTest, AnUnwritableStoreReportsFailure)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("a directory"));
    Settings store(File("a directory"));
    EXPECT_TRUE(store.WriteProfileInt("modemy", "x", 1)) << "the store took it";
    EXPECT_FALSE(Settings::Flush());
    EXPECT_TRUE(Settings::Flush()) << "a failure is told once";
}

// A save of many values writes the file once, at the batch's end: until then
// the file on disk is as it was (so no write went through), while every read,
// through any store object, sees the new values.
TEST_F(SettingsTest, ABatchWritesTheFileOnceAtItsEnd)
{
    Settings store(File());
    ASSERT_TRUE(store.WriteProfileInt("Obecne nastaveni", "pocet pristroju", 1));
    const auto onDisk = [&] {
        Settings::Flush();
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = onDisk();
    {
        platform::SettingsBatch batch;
        for (int i = 0; i < 40; ++i) {
            const SettingsSection key{"pristroje", QStringLiteral("Hala %1").arg(i)};
            EXPECT_TRUE(store.WriteProfileInt(key, "adresa", i + 1));
            EXPECT_TRUE(store.WriteProfileString(key, "soubor", QStringLiteral("data/hala%1").arg(i)));
        }
        {
            platform::SettingsBatch inner;
            EXPECT_TRUE(Settings(File()).WriteProfileInt("Obecne nastaveni", "pocet pristroju", 40));
            EXPECT_TRUE(inner.Commit());
        }
        std::thread other([&] { EXPECT_TRUE(Settings(File()).WriteProfileInt("modemy", "pocet", 2)); });
        other.join();
        EXPECT_TRUE(store.DeleteEntry("Obecne nastaveni", "nic"));
        EXPECT_EQ(onDisk(), before);
        EXPECT_EQ(Settings(File()).GetProfileInt({"pristroje", "Hala 39"}, "adresa", 0), 40);
        EXPECT_EQ(Settings(File()).SubSections("pristroje").size(), 40);
        EXPECT_TRUE(batch.Commit());
    }
    const QByteArray after = onDisk();
    EXPECT_NE(after, before);
    // What a later start reads: a store object of its own on the file.
    QSettings reread(File(), QSettings::IniFormat);
    EXPECT_EQ(reread.value("pristroje/Hala 7/adresa").toInt(), 8);
    EXPECT_EQ(reread.value("pristroje/Hala 7/soubor").toString(), QStringLiteral("data/hala7"));
    EXPECT_EQ(reread.value("Obecne nastaveni/pocet pristroju").toInt(), 40);
    EXPECT_EQ(reread.value("modemy/pocet").toInt(), 2);
    // After the batch every write goes through at once again.
    EXPECT_TRUE(store.WriteProfileInt("modemy", "pocet", 3));
    EXPECT_NE(onDisk(), after);
}

// A batch whose file cannot be written when it ends: the writes it took and
// its end reported only that the store took them, the wait for the file
// tells.
TEST_F(SettingsTest, ABatchThatCannotWriteReportsFailure)
{
    const QString folder = m_dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Settings store(folder + QStringLiteral("/qorin01.ini"));
    platform::SettingsBatch batch;
    EXPECT_TRUE(store.WriteProfileInt("modemy", "x", 1));
    // The folder is gone and a file has its name: nothing can be written.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(batch.Commit());
    EXPECT_FALSE(Settings::Flush());
}

// What a start with many instruments reads: the list, then the values of
// each instrument and of its windows, each through a store object of its
// own and outside any batch, as the windows read them. The file, too large
// for QSettings to keep between objects, is read from disk once.
TEST_F(SettingsTest, ManyReadsTakeTheFileFromOneReading)
{
    constexpr int kInstruments = 200;
    constexpr int kValues = 16;
    {
        Settings writer(File("written.ini"));
        platform::SettingsBatch batch;
        for (int i = 0; i < kInstruments; ++i) {
            const SettingsSection key{"pristroje", QStringLiteral("Rozvaděč %1").arg(i)};
            for (int v = 0; v < kValues; ++v)
                writer.WriteProfileInt(key, QStringLiteral("v%1").arg(v), i * 100 + v);
        }
        ASSERT_TRUE(batch.Commit());
        ASSERT_TRUE(Settings::Flush());
    }
    // A file this process never held, as the program finds it at its start.
    ASSERT_TRUE(QFile::copy(File("written.ini"), File()));
    testsupport::FileOpens opens(File());
    ASSERT_TRUE(opens.Valid());

    const QStringList names = Settings(File()).SubSections("pristroje");
    ASSERT_EQ(names.size(), kInstruments);
    int wrong = 0;
    for (const QString& name : names) {
        const int i = name.section(u' ', 1).toInt();
        for (int v = 0; v < kValues; ++v) {
            const int read = Settings(File()).GetProfileInt({"pristroje", name}, QStringLiteral("v%1").arg(v), -1);
            wrong += read != i * 100 + v;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(opens.Count(), 1);
}

// Writes from the window's thread and from instrument threads at once: each
// is in the file once the writes handed over when its call returned are
// made, as another program reads it, and none takes another's away.
TEST_F(SettingsTest, WritesFromEveryThreadReachTheFileAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 20;
    std::atomic<int> missing{0};
    const auto writeAll = [this, &missing](const QString& name) {
        for (int i = 0; i < kEach; ++i) {
            const QString entry = QStringLiteral("v%1").arg(i);
            if (!Settings(File()).WriteProfileInt({"pristroje", name}, entry, i + 1)
                || OnDisk(File(), QStringLiteral("pristroje/%1/%2").arg(name, entry)).toInt() != i + 1)
                ++missing;
        }
    };
    std::vector<std::thread> instruments;
    for (int t = 0; t < kThreads; ++t)
        instruments.emplace_back(writeAll, QStringLiteral("p%1").arg(t));
    writeAll(QStringLiteral("okno"));
    for (auto& thread : instruments)
        thread.join();
    EXPECT_EQ(missing.load(), 0);
    for (const QString& name : {QStringLiteral("okno"), QStringLiteral("p0"), QStringLiteral("p3")})
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/%1/v%2").arg(name).arg(i)).toInt(), i + 1)
                << name.toStdString();
}

// A write held in the middle, its new file whole beside the old one: the
// file on disk is still the one last written whole (a program killed now
// loses nothing), and another thread reads every value, the one being
// written among them, without waiting for the write to end.
TEST_F(SettingsTest, AWriteHeldInTheMiddleKeepsTheFileWholeAndHoldsUpNoOtherThread)
{
    Settings store(File());
    const SettingsSection key{"pristroje", "Hala"};
    ASSERT_TRUE(store.WriteProfileInt(key, "kat", 2));
    const auto onDisk = [this] {
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_TRUE(Settings::Flush());
    const QByteArray before = onDisk();

    std::mutex lock;
    std::condition_variable changed;
    bool read = false;
    bool readWhileHeld = false;
    int kat = -1;
    int merit = -1;
    QStringList names;
    QByteArray duringWrite;
    std::thread other;
    Settings::SetWriteHookForTesting([&](const QString& file) {
        EXPECT_EQ(file, File());
        duringWrite = onDisk();
        other = std::thread([&] {
            const Settings reading(File());
            const int readKat = reading.GetProfileInt(key, "kat", -1);
            const int readMerit = reading.GetProfileInt(key, "merit", -1);
            const QStringList readNames = reading.SubSections("pristroje");
            std::lock_guard<std::mutex> done(lock);
            kat = readKat;
            merit = readMerit;
            names = readNames;
            read = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> waiting(lock);
        readWhileHeld = changed.wait_for(waiting, std::chrono::seconds(60), [&] { return read; });
    });
    EXPECT_TRUE(store.WriteProfileInt(key, "merit", 1));
    EXPECT_TRUE(Settings::Flush());
    Settings::SetWriteHookForTesting({});
    ASSERT_TRUE(other.joinable());
    other.join();

    EXPECT_TRUE(readWhileHeld);
    EXPECT_EQ(kat, 2);
    EXPECT_EQ(merit, 1);
    EXPECT_EQ(names, QStringList{"Hala"});
    EXPECT_EQ(duringWrite, before);
    EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Hala/merit")).toInt(), 1);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"qorin01.ini"});
}

// A thousand instruments make a file that takes long to write: the call
// that changed a value returns while the file is still being written, with
// the change read back at once, and the changes made meanwhile go into the
// file in one write after it, with the newest values.
TEST_F(SettingsTest, AChangeReturnsWhileTheFileIsWrittenAndTheChangesMadeMeanwhileGoInOneWrite)
{
    Settings store(File());
    const SettingsSection key{"pristroje", "Hala"};
    ASSERT_TRUE(store.WriteProfileInt(key, "kat", 2));
    ASSERT_TRUE(Settings::Flush());

    enum class Hook { NotYet, Holding, Done };
    std::mutex lock;
    std::condition_variable changed;
    Hook hook = Hook::NotYet;
    bool release = false;
    int writes = 0;
    Settings::SetWriteHookForTesting([&](const QString&) {
        std::unique_lock<std::mutex> held(lock);
        if (++writes > 1)
            return;
        hook = Hook::Holding;
        changed.notify_all();
        // Bounded: a write made on the calling thread would wait here for
        // a release that comes only after the call returned.
        changed.wait_for(held, std::chrono::seconds(30), [&] { return release; });
        hook = Hook::Done;
    });
    EXPECT_TRUE(store.WriteProfileInt(key, "merit", 1));
    Hook afterCall = Hook::NotYet;
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait_for(held, std::chrono::seconds(60), [&] { return hook != Hook::NotYet; });
        afterCall = hook;
    }
    EXPECT_EQ(afterCall, Hook::Holding) << "the call waited for the file";
    for (int merit = 2; merit <= 6; ++merit)
        EXPECT_TRUE(Settings(File()).WriteProfileInt(key, "merit", merit));
    {
        platform::SettingsBatch batch;
        EXPECT_TRUE(store.WriteProfileString(key, "com", "/dev/ttyUSB1"));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(store.GetProfileInt(key, "merit", -1), 6);
    {
        std::lock_guard<std::mutex> held(lock);
        release = true;
        changed.notify_all();
    }
    EXPECT_TRUE(Settings::Flush());
    Settings::SetWriteHookForTesting({});
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Hala/merit")).toInt(), 6);
    EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Hala/com")).toString(), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Hala/kat")).toInt(), 2);
}

// A write that failed after its call went on is told on the application's
// thread, once for the failures that came before the telling, and to
// nobody once the handler is gone.
TEST_F(SettingsTest, AFailedWriteIsToldOnTheApplicationsThreadOnce)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("a directory"));
    Settings store(File("a directory"));
    std::atomic<int> told{0};
    std::atomic<bool> elsewhere{false};
    Settings::SetWriteFailureHandler([&] {
        ++told;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            elsewhere = true;
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(store.WriteProfileInt("modemy", "x", i));
    EXPECT_FALSE(Settings::Flush());
    EXPECT_EQ(told.load(), 0) << "told before the application's thread runs its events";
    QCoreApplication::processEvents();
    EXPECT_EQ(told.load(), 1);
    EXPECT_FALSE(elsewhere.load());

    EXPECT_TRUE(store.WriteProfileInt("modemy", "x", 5));
    Settings::SetWriteFailureHandler({});
    EXPECT_FALSE(Settings::Flush());
    QCoreApplication::processEvents();
    EXPECT_EQ(told.load(), 1);
}

// Another instance or an editor saves the file while the program holds it:
// the next read outside a batch sees what it saved (a value of the same
// length too), and the next write, in a batch or not, keeps it.
TEST_F(SettingsTest, WhatAnotherProgramSavesIsSeenAndKept)
{
    Settings store(File());
    ASSERT_TRUE(store.WriteProfileInt("modemy", "pocet", 1));
    ASSERT_TRUE(store.WriteProfileString("modemy", "linka", "COM1"));
    EXPECT_EQ(store.GetProfileInt("modemy", "pocet", -1), 1);

    SaveFromOutside(File(), {{QStringLiteral("modemy/linka"), QStringLiteral("COM2")},
                             {QStringLiteral("modemy/druha"), QStringLiteral("ano")}});
    EXPECT_EQ(store.GetProfileString("modemy", "linka"), QStringLiteral("COM2"));
    EXPECT_EQ(store.GetProfileString("modemy", "druha"), QStringLiteral("ano"));
    SaveFromOutside(File(), {{QStringLiteral("modemy/linka"), QStringLiteral("COM3")}});
    EXPECT_EQ(store.GetProfileString("modemy", "linka"), QStringLiteral("COM3"));

    ASSERT_TRUE(store.WriteProfileInt("modemy", "pocet", 2));
    EXPECT_EQ(OnDisk(File(), QStringLiteral("modemy/linka")).toString(), QStringLiteral("COM3"));
    EXPECT_EQ(OnDisk(File(), QStringLiteral("modemy/pocet")).toInt(), 2);
    {
        platform::SettingsBatch batch;
        EXPECT_EQ(store.GetProfileInt("modemy", "pocet", -1), 2);
        SaveFromOutside(File(), {{QStringLiteral("modemy/treti"), 3}});
        EXPECT_TRUE(store.WriteProfileInt("modemy", "pocet", 4));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(OnDisk(File(), QStringLiteral("modemy/treti")).toInt(), 3);
    EXPECT_EQ(OnDisk(File(), QStringLiteral("modemy/pocet")).toInt(), 4);
    EXPECT_EQ(OnDisk(File(), QStringLiteral("modemy/druha")).toString(), QStringLiteral("ano"));
    EXPECT_EQ(store.GetProfileInt("modemy", "treti", -1), 3);

    // A save while the program writes the file (a thousand instruments take
    // half a second) is not written over either.
    bool savedMeanwhile = false;
    Settings::SetWriteHookForTesting([&](const QString&) {
        if (std::exchange(savedMeanwhile, true))
            return;
        SaveMeanwhile(File(), {{QStringLiteral("modemy/ctvrty"), 4}});
    });
    ASSERT_TRUE(store.WriteProfileInt("modemy", "pocet", 5));
    ASSERT_TRUE(Settings::Flush());
    Settings::SetWriteHookForTesting({});
    ASSERT_TRUE(savedMeanwhile);
    EXPECT_EQ(OnDisk(File(), QStringLiteral("modemy/ctvrty")).toInt(), 4);
    EXPECT_EQ(OnDisk(File(), QStringLiteral("modemy/pocet")).toInt(), 5);
    EXPECT_EQ(store.GetProfileInt("modemy", "ctvrty", -1), 4);
}

// A write that fails is reported by the wait for the file, and what it held
// stays for the session;
// once the file can be written again, the next write succeeds and takes it
// along, the same value written again included.
TEST_F(SettingsTest, AfterAFailedWriteTheNextOneWritesAgain)
{
    const QString folder = m_dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/qorin01.ini");
    Settings store(file);
    ASSERT_TRUE(store.WriteProfileInt("modemy", "x", 1));
    ASSERT_TRUE(Settings::Flush());
    // The folder is gone and a file has its name: nothing can be written.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(store.WriteProfileInt("modemy", "y", 2));
        EXPECT_FALSE(Settings::Flush());
    }
    EXPECT_EQ(store.GetProfileInt("modemy", "y", -1), 2);

    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_TRUE(store.WriteProfileInt("modemy", "y", 2));
    EXPECT_TRUE(Settings::Flush());
    EXPECT_EQ(OnDisk(file, QStringLiteral("modemy/y")).toInt(), 2);
    EXPECT_TRUE(store.WriteProfileInt("modemy", "z", 3));
    EXPECT_EQ(OnDisk(file, QStringLiteral("modemy/z")).toInt(), 3);
}

// A write the disk cuts short (here a file size limit; a full disk cuts it
// the same way) is a failed write, in or out of a batch: the file stays as
// it was last written whole, nothing beside it is left behind, and the store
// keeps what it took. The next write that fits puts all of it in, a moved
// section without its old name; a store whose first write was cut leaves no
// cut file for the next start to read.
TEST_F(SettingsTest, AWriteCutShortLeavesTheFileAsItWasLastWrittenWhole)
{
    Settings store(File());
    {
        platform::SettingsBatch batch;
        for (int i = 0; i < 40; ++i) {
            const SettingsSection key{"pristroje", QStringLiteral("Hala %1").arg(i)};
            store.WriteProfileInt(key, "kat", 2);
            store.WriteProfileString(key, "com", QStringLiteral("/dev/ttyUSB%1").arg(i));
        }
        ASSERT_TRUE(batch.Commit());
    }
    const auto onDisk = [&] {
        Settings::Flush();
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray whole = onDisk();
    const auto folder = [&] { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList files = folder();

    struct Case {
        const char* what;
        bool batch;
    } const cases[] = {{"one value", false}, {"a batch that moves a section", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::FileSizeLimit limit(whole.size() / 2);
        ASSERT_TRUE(limit.Valid());
        if (c.batch) {
            platform::SettingsBatch batch;
            EXPECT_TRUE(store.MoveSection({"pristroje", "Hala 3"}, {"pristroje", "Trafo T1"}));
            EXPECT_TRUE(store.WriteProfileInt({"pristroje", "Trafo T1"}, "adresa", 7));
            EXPECT_TRUE(batch.Commit());
        } else {
            EXPECT_TRUE(store.WriteProfileString({"pristroje", "Hala 0"}, "com", "/dev/ttyS0"));
        }
        EXPECT_FALSE(Settings::Flush());
        EXPECT_EQ(onDisk(), whole);
        EXPECT_EQ(folder(), files);
    }
    EXPECT_EQ(store.GetProfileString({"pristroje", "Hala 0"}, "com"), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(store.GetProfileInt({"pristroje", "Trafo T1"}, "adresa", 0), 7);

    EXPECT_TRUE(store.WriteProfileInt("Obecne nastaveni", "maximize", 1));
    EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Hala 0/com")).toString(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Trafo T1/adresa")).toInt(), 7);
    EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Trafo T1/com")).toString(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_FALSE(OnDisk(File(), QStringLiteral("pristroje/Hala 3/kat")).isValid());
    EXPECT_EQ(folder(), files);

    Settings first(File("prvni.ini"));
    {
        testsupport::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Valid());
        EXPECT_TRUE(first.WriteProfileString("modemy", "linka", QString(200, u'x')));
        EXPECT_FALSE(Settings::Flush());
    }
    EXPECT_FALSE(QFileInfo::exists(File("prvni.ini")));
    EXPECT_TRUE(first.WriteProfileInt("modemy", "pocet", 1));
    EXPECT_EQ(OnDisk(File("prvni.ini"), QStringLiteral("modemy/linka")).toString(), QString(200, u'x'));
}

// Another program leaves the file damaged while this one holds it: the
// damaged file is kept beside, byte for byte, and the store's values take
// its place at once, so nothing of either is lost.
TEST_F(SettingsTest, AFileDamagedFromOutsideIsKeptAndNeverWrittenOver)
{
    Settings store(File());
    ASSERT_TRUE(store.WriteProfileInt({"pristroje", "Hala"}, "kat", 2));
    ASSERT_TRUE(store.WriteProfileString({"pristroje", "Hala"}, "com", "/dev/ttyUSB0"));
    struct Case {
        const char* what;
        QByteArray bytes;
    } const cases[] = {
        {"binary bytes", QByteArray("\x01\x02garbage\x00\xff\n", 13)},
        {"a copy broken off mid-line", QByteArray("[pristroje]\nHala\\kat=1\nHala\\com=/dev")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Settings::Flush());
        const QDateTime before = QFileInfo(File()).lastModified();
        {
            QFile out(File());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(c.bytes), c.bytes.size());
            out.close();
            ASSERT_TRUE(out.open(QIODevice::ReadWrite));
            ASSERT_TRUE(out.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(store.GetProfileString({"pristroje", "Hala"}, "com"), QStringLiteral("/dev/ttyUSB0"));
        EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Hala/com")).toString(), QStringLiteral("/dev/ttyUSB0"));
        EXPECT_EQ(OnDisk(File(), QStringLiteral("pristroje/Hala/kat")).toInt(), 2);
        const QStringList kept = QDir(m_dir.path()).entryList({QStringLiteral("qorin01.ini.necitelny-*")}, QDir::Files);
        const bool found = std::any_of(kept.cbegin(), kept.cend(), [&](const QString& name) {
            QFile in(m_dir.filePath(name));
            return in.open(QIODevice::ReadOnly) && in.readAll() == c.bytes;
        });
        EXPECT_TRUE(found) << kept.join(u' ').toStdString();
    }
}
