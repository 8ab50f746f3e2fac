#include "AppTestSupport.h"
#include "ShellTestSupport.h"
#include "support/EventPass.h"

#include "link/Mereni.h"
#include "link/Pristroj.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "shell/DeviceRegistry.h"
#include "shell/GeneralSettings.h"
#include "shell/MainFrame.h"
#include "shell/MavexApp.h"
#include "support/FileWrites.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

class AppTest : public shelltest::StoreTest {
protected:
    static CMavexApp::Environment Quiet() { return shelltest::QuietEnvironment(); }
    void AddInstrument(const QString& name, int measure)
    {
        const platform::SettingsSection key = CDeviceRegistry::Key(name);
        store.WriteProfileInt(key, QStringLiteral("kat"), CPristroj::kVK);
        store.WriteProfileInt(key, QStringLiteral("merit"), measure);
        store.WriteProfileString(key, QStringLiteral("com"), QStringLiteral("/nonexistent/tty"));
    }
    int Value(const platform::SettingsSection& section, const char* name)
    {
        return store.GetProfileInt(section, QString::fromLatin1(name), -1);
    }
    ui::ScriptedMessageBoxes boxes;
};

// What the exit writes: the counter as read at start-up, the general values
// and every instrument with what changed while the program ran.
TEST_F(AppTest, ExitSavesGeneralValuesAndEveryInstrument)
{
    const auto& general = CGeneralSettings::Section();
    store.WriteProfileInt(general, QStringLiteral("pocet pristroju"), 7);
    store.WriteProfileInt(general, QStringLiteral("spustit pri startu"), 0);
    AddInstrument(QStringLiteral("Hala"), 0);
    AddInstrument(QStringLiteral("Kotelna"), 0);
    {
        CMavexApp app(Quiet());
        ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_EQ(app.GetDeviceCounter(), 2);
        ASSERT_EQ(app.GetDeviceList().size(), 2u);
        EXPECT_FALSE(app.HasDownloadThread());
        app.GetDeviceList()[0]->m_adresa = 17;
        app.GeneralSettings().m_adresar = dir.filePath(QStringLiteral("data"));
        app.ExitInstance();
    }
    EXPECT_EQ(Value(general, "pocet pristroju"), 2);
    EXPECT_EQ(store.GetProfileString(general, QStringLiteral("adresar")), dir.filePath(QStringLiteral("data")));
    EXPECT_EQ(Value(general, "pouzivat podadresare"), 1);
    const QString first = store.SubSections(platform::SettingsSection(QStringLiteral("pristroje"))).value(0);
    EXPECT_EQ(Value(CDeviceRegistry::Key(first), "adresa"), 17);
}

// An instrument whose key holds no archive path records into the data
// folder the program shows and keeps: the stored one, else the current
// folder's "mereni" (wherever the program itself lies).
TEST_F(AppTest, AnInstrumentWithoutAnArchivePathRecordsInTheDataFolder)
{
    const QString sep = QDir::separator();
    const QString current = QDir::toNativeSeparators(dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(QDir().mkpath(current));
    const struct Back {
        QString folder = QDir::currentPath();
        ~Back() { QDir::setCurrent(folder); }
    } back;
    ASSERT_TRUE(QDir::setCurrent(current));
    const struct {
        const char* name;
        QString stored; // "adresar", none when empty
        QString folder;
    } cases[] = {
        {"default", QString(), current + sep + QStringLiteral("mereni")},
        {"stored", dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("data"))},
    };
    for (const auto& c : cases) {
        store.DeleteSection(CGeneralSettings::Section());
        store.DeleteSection(platform::SettingsSection(QStringLiteral("pristroje")));
        if (!c.stored.isEmpty())
            store.WriteProfileString(CGeneralSettings::Section(), QStringLiteral("adresar"), c.stored);
        store.WriteProfileInt(CDeviceRegistry::Key(QStringLiteral("Hala")), QStringLiteral("kat"), CPristroj::kVK);
        const QString expected = c.folder + sep + QStringLiteral("Hala") + sep + QStringLiteral("Hala");
        {
            CMavexApp app(Quiet());
            ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
            EXPECT_EQ(app.GeneralSettings().m_adresar, c.folder) << c.name;
            ASSERT_EQ(app.GetDeviceList().size(), 1u);
            EXPECT_EQ(app.GetDeviceList()[0]->m_soubor, expected) << c.name;
            app.ExitInstance();
        }
        EXPECT_EQ(store.GetProfileString(CDeviceRegistry::Key(QStringLiteral("Hala")), QStringLiteral("soubor")),
                  expected)
            << c.name;
    }
}

// A program killed with downloads under way or waiting, a merge or a value
// list's copy under way, leaves their files beside the archives: the next
// start removes them, in the folders of its instruments, and no file of any
// other name (nor anything elsewhere).
TEST_F(AppTest, StartRemovesTheDownloadFilesAKilledProgramLeft)
{
    const QDir data(dir.filePath(QStringLiteral("data")));
    const QDir other(dir.filePath(QStringLiteral("other")));
    ASSERT_TRUE(QDir().mkpath(data.path()) && QDir().mkpath(other.path()));
    AddInstrument(QStringLiteral("Hala"), 0);
    store.WriteProfileString(CDeviceRegistry::Key(QStringLiteral("Hala")), QStringLiteral("soubor"),
                             data.filePath(QStringLiteral("hala")));
    const QStringList left = {
        QStringLiteral("temp101500.tmp"),                   // a download window's
        QStringLiteral("temp101500_2.tmp"),                 // one started in the same second
        QStringLiteral("temp101500.tmp.vk"),                // its import into an archive
        QStringLiteral("temp101500.tmp.Ab12Cd"),            // its write cut short
        QStringLiteral("halatmp20240115101500.tmp"),        // a scheduled download's
        QStringLiteral("halatmp202401151015001.tmp.vkt"),   // the second of that second, imported
        QStringLiteral("hala.vktemp.vk"),                   // a merge into the archive
        QStringLiteral("hala_Y24D0115H00.vkttemp.vkt"),     // into a day's file
        QStringLiteral("HALA.VKtemp.vk"),                   // into a file named in capitals
        QStringLiteral("hala.vk101500temp.vk"),             // a value list's copy of the archive
        QStringLiteral("hala-Off1.qor101500temp.qor"),      // of another archive there
    };
    const QStringList kept = {
        QStringLiteral("hala.vk"),
        QStringLiteral("hala-Prijato1.dat"),                // a download kept for the user
        QStringLiteral("temp.tmp"),
        QStringLiteral("temp10150.tmp"),
        QStringLiteral("temp1015000.tmp"),
        QStringLiteral("Temp101500.tmp"),
        QStringLiteral("mytemp101500.tmp"),
        QStringLiteral("temp101500.tmp.bak"),
        QStringLiteral("temp101500.tmp.vk.old"),
        QStringLiteral("kotelnatmp20240115101500.tmp"),     // no instrument of that name
        QStringLiteral("halatmp2024.tmp"),
        QStringLiteral("temp.vk"),
        QStringLiteral("hala_temp.vk"),
        QStringLiteral("hala.vktemp.vkt"),                  // the endings differ
        QStringLiteral("hala.vk10150temp.vk"),
        QStringLiteral("hala.vktemp.vk.old"),
        QStringLiteral("hala.txttemp.txt"),                 // no archive's ending
    };
    for (const QString& name : left + kept) {
        QFile file(data.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    // A folder of that name, and a file of that name where no instrument records.
    ASSERT_TRUE(data.mkdir(QStringLiteral("temp101501.tmp")));
    {
        QFile elsewhere(other.filePath(QStringLiteral("temp101500.tmp")));
        ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    }
    {
        CMavexApp app(Quiet());
        ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
        app.ExitInstance();
    }
    QStringList expected = kept;
    expected << QStringLiteral("temp101501.tmp");
    expected.sort();
    QStringList found = data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found.join(u' ').toStdString(), expected.join(u' ').toStdString());
    EXPECT_TRUE(QFile::exists(other.filePath(QStringLiteral("temp101500.tmp"))));
}

// With "spustit pri startu" = 0 nothing starts and every instrument is
// written back as not measuring.
TEST_F(AppTest, NoStartAtStartUpClearsEveryMeasureFlag)
{
    store.WriteProfileInt(CGeneralSettings::Section(), QStringLiteral("spustit pri startu"), 0);
    AddInstrument(QStringLiteral("Hala"), 1);
    {
        CMavexApp app(Quiet());
        ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
        ASSERT_EQ(app.GetDeviceList().size(), 1u);
        EXPECT_EQ(app.GetDeviceList()[0]->m_merit, 0);
        EXPECT_EQ(app.GetDeviceList()[0]->GetThread(), nullptr);
    }
    EXPECT_EQ(Value(CDeviceRegistry::Key(QStringLiteral("Hala")), "merit"), 0);
    EXPECT_TRUE(boxes.Requests().empty());
}

// A name that is taken adds nothing; the link of a measuring instrument
// makes the newcomer not measuring (and starts no thread for it).
TEST_F(AppTest, AddedInstrumentsAreCheckedAgainstTheList)
{
    CMavexApp app(Quiet());
    ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
    auto make = [&](const char* name, BOOL measure) {
        auto entry = std::make_unique<CPristroj>(QStringLiteral("/nonexistent/tty"), 1, dir.path(), FALSE,
                                                 CPristroj::kVK);
        entry->m_nazev = QString::fromUtf8(name);
        entry->m_merit = measure;
        return entry;
    };
    ASSERT_TRUE(app.AdoptInstrument(nullptr, make("Hala", FALSE)));
    app.GetDeviceList()[0]->m_merit = 1; // measuring, as far as the check sees

    EXPECT_TRUE(app.AdoptInstrument(nullptr, make("Kotelna", TRUE)));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Kolize adresy, přístroj nelze aktivovat"));
    ASSERT_EQ(app.GetDeviceList().size(), 2u);
    EXPECT_EQ(app.GetDeviceList()[1]->m_merit, 0);
    EXPECT_EQ(app.GetDeviceList()[1]->GetThread(), nullptr);

    EXPECT_FALSE(app.AdoptInstrument(nullptr, make("Hala", FALSE)));
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[1].text, QStringLiteral("Kolize názvu přístroje, nelze zařadit do seznamu."));
    EXPECT_EQ(app.GetDeviceList().size(), 2u);
    EXPECT_EQ(app.GetDeviceCounter(), 2);
    EXPECT_EQ(store.GetProfileString(CDeviceRegistry::Key(QStringLiteral("Kotelna")), QStringLiteral("com")),
              QStringLiteral("/nonexistent/tty"));
    app.GetDeviceList()[0]->m_merit = 0;
}

// A general value stored as no number: the program starts on its default
// and says so once, and the exit leaves the text in the file.
TEST_F(AppTest, AnUnreadableGeneralValueIsToldOfAndLeftInTheFile)
{
    store.WriteProfileString(CGeneralSettings::Section(), QStringLiteral("pouzivat podadresare"), QStringLiteral("ano"));
    {
        CMavexApp app(Quiet());
        ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
        QCoreApplication::processEvents();
        EXPECT_EQ(app.GeneralSettings().m_pouzivatPodadresare, 1);
        const QStringList told = shelltest::BoxesSaying(boxes, QStringLiteral("pouzivat podadresare"));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QString::fromUtf8("„ano“"))) << told[0].toStdString();
        app.ExitInstance();
    }
    EXPECT_EQ(store.GetProfileString(CGeneralSettings::Section(), QStringLiteral("pouzivat podadresare")),
              QStringLiteral("ano"));
}

// A settings file of random bytes (a damaged disk, another program's file):
// each start keeps it beside it under a name of its own, byte for byte, and
// tells the user with both names; the program runs on the defaults and
// writes a new file, never over a kept one.
TEST_F(AppTest, AnUnreadableSettingsFileIsKeptAndToldOfNeverWrittenOver)
{
    const auto randomFile = [this](quint32 seed) {
        QRandomGenerator generator(seed);
        QByteArray bytes(64 * 1024, '\0');
        for (char& b : bytes)
            b = char(generator.bounded(256));
        QFile out(file());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return bytes;
    };
    const auto read = [](const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const auto kept = [this] {
        return QDir(dir.path()).entryList({QStringLiteral("store.ini.necitelny-*")}, QDir::Files, QDir::Name);
    };
    std::vector<QByteArray> damaged;
    for (quint32 start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        damaged.push_back(randomFile(start));
        const std::size_t boxesBefore = boxes.Requests().size();
        {
            CMavexApp app(Quiet());
            ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
            QCoreApplication::processEvents();
            EXPECT_TRUE(app.GetDeviceList().empty());
            ASSERT_EQ(boxes.Requests().size(), boxesBefore + 1);
            const QString text = boxes.Requests().back().text;
            ASSERT_EQ(kept().size(), qsizetype(start));
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(file()))) << text.toStdString();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(dir.filePath(kept().back())))) << text.toStdString();
            EXPECT_EQ(boxes.Requests().back().caption, QStringLiteral("CHYBA"));
            app.ExitInstance();
        }
        const QStringList copies = kept();
        ASSERT_EQ(copies.size(), qsizetype(start));
        // Within one second the second copy is numbered; either way each
        // copy holds the file it was made of.
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            const bool found = std::any_of(copies.begin(), copies.end(),
                                           [&](const QString& c) { return read(dir.filePath(c)) == damaged[i]; });
            EXPECT_TRUE(found) << "copy of start " << i + 1;
        }
        EXPECT_EQ(Value(CGeneralSettings::Section(), "pocet pristroju"), 0);
    }
}

// The exit's write cut short by the disk (here a file size limit): the file
// stays as it was last written whole, so the next start finds every
// instrument, with no notice of damage. A user at the program is told,
// naming the file; a program ended by a signal, with nobody to close a box,
// only logs it and ends.
TEST_F(AppTest, AnExitWriteCutShortIsToldAndLeavesTheFileWhole)
{
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "ended by a signal" : "Konec");
        // A file of its own: the store keeps what it could not write for
        // the rest of the process.
        const QString settingsFile = dir.filePath(bySignal ? QStringLiteral("signal.ini") : QStringLiteral("konec.ini"));
        platform::Settings::SetFileForTesting(settingsFile);
        platform::Settings caseStore(settingsFile);
        for (const QString& name : {QStringLiteral("Hala"), QStringLiteral("Kotelna")}) {
            caseStore.WriteProfileInt(CDeviceRegistry::Key(name), QStringLiteral("kat"), CPristroj::kVK);
            caseStore.WriteProfileString(CDeviceRegistry::Key(name), QStringLiteral("com"),
                                         QStringLiteral("/nonexistent/tty"));
        }
        const auto read = [&] {
            platform::Settings::Flush();
            QFile in(settingsFile);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        };
        QByteArray beforeExit;
        {
            CMavexApp app(Quiet());
            ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
            QCoreApplication::processEvents();
            ASSERT_EQ(app.GetDeviceList().size(), 2u);
            app.GetDeviceList()[0]->m_adresa = 17;
            beforeExit = read();
            ASSERT_FALSE(beforeExit.isEmpty());
            const std::size_t boxesBefore = boxes.Requests().size();
            {
                testsupport::FileSizeLimit limit(beforeExit.size());
                ASSERT_TRUE(limit.Valid());
                if (bySignal)
                    app.ExitWithoutUser();
                app.ExitInstance();
            }
            ASSERT_EQ(boxes.Requests().size(), boxesBefore + (bySignal ? 0 : 1));
            if (!bySignal) {
                const QString text = boxes.Requests().back().text;
                EXPECT_TRUE(text.contains(QDir::toNativeSeparators(settingsFile))) << text.toStdString();
                EXPECT_TRUE(text.contains(QString::fromUtf8("nepodařilo uložit"))) << text.toStdString();
            }
        }
        EXPECT_EQ(read(), beforeExit);
        const std::size_t boxesBefore = boxes.Requests().size();
        {
            CMavexApp app(Quiet());
            ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
            QCoreApplication::processEvents();
            EXPECT_EQ(app.GetDeviceList().size(), 2u);
            EXPECT_EQ(boxes.Requests().size(), boxesBefore);
            app.ExitInstance();
        }
    }
}

// Many active instruments that cannot record, started one after another
// (their archives on a drive that is not there): the notices that come while
// a box is open wait for it to close and go together into the next one,
// never into a box inside the open one's loop.
TEST_F(AppTest, NoticesOfManyInstrumentsAtStartComeTogetherNotBoxInsideBox)
{
    constexpr int kInstruments = 12;
    const QString blocker = dir.filePath(QStringLiteral("nepripojeny_disk"));
    {
        QFile out(blocker);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    for (int i = 1; i <= kInstruments; ++i) {
        const QString name = QStringLiteral("Rozvadec %1").arg(i);
        AddInstrument(name, 1);
        store.WriteProfileInt(CDeviceRegistry::Key(name), QStringLiteral("zaznamenavat"), 1);
        store.WriteProfileString(CDeviceRegistry::Key(name), QStringLiteral("soubor"),
                                 blocker + QStringLiteral("/R%1/R%1").arg(i));
    }
    int open = 0;
    int deepest = 0;
    QStringList shown;
    const ui::MessageBoxHandler scripted = ui::SetMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
        shown << request.text;
        deepest = std::max(deepest, ++open);
        // A real box runs its own loop while it is open.
        const QDeadlineTimer closes(300);
        while (!closes.hasExpired())
            testsupport::EventPass();
        --open;
        return ui::MsgAnswer::Ok;
    });
    {
        CMavexApp app(Quiet());
        ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
        const auto started = [&] {
            const auto& list = app.GetDeviceList();
            return std::none_of(list.cbegin(), list.cend(), [](const auto& d) { return d->m_merit != 0; });
        };
        const QDeadlineTimer deadline(60000);
        while ((!started() || open > 0 || shown.isEmpty()) && !deadline.hasExpired())
            testsupport::EventPass();
        // Every instrument was refused, each one told, and no box was
        // opened inside another.
        EXPECT_TRUE(started());
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.front().contains(QString::fromUtf8("Data z přístroje nelze dále zpracovávat")))
            << shown.front().toStdString();
        EXPECT_EQ(deepest, 1);
        EXPECT_LT(shown.size(), kInstruments);
        app.ExitInstance();
    }
    ui::SetMessageBoxHandler(scripted);
}

// A measurement thread's error box that comes while a posted notice is on
// screen waits for it to close: every posted box of the program goes through
// one queue, and none opens inside another's loop. The thread learns that
// its box closed only once it has.
TEST_F(AppTest, AThreadsErrorBoxWaitsForTheNoticeOnScreen)
{
    CMavexApp app(Quiet());
    QWidget window;
    CMereniWindowHost host(&window, {}, app);
    const QString caption = platform::LoadString(platform::IDS_CAPTION_ERROR);
    const QString notice = QStringLiteral("Data přístroje Rozvadec 1 se nepodařilo zapsat do archivu /data/R1.vk.\n"
                                          "Zůstávají v paměti a zapíší se při dalším pokusu.");
    const QString threadError = QString::fromUtf8(mereni_texts::kHandOverFailed).arg(3);
    int open = 0;
    int deepest = 0;
    QStringList shown;
    std::atomic<bool> threadBoxClosed{false};
    bool closedBeforeShown = false;
    const ui::MessageBoxHandler scripted = ui::SetMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
        shown << request.text;
        closedBeforeShown = closedBeforeShown || threadBoxClosed;
        deepest = std::max(deepest, ++open);
        if (shown.size() == 1) {
            // While the notice is on screen, a measurement thread's box.
            std::thread measurement([&] {
                EXPECT_TRUE(host.PostMessageBox(caption, threadError, false, [&] { threadBoxClosed = true; }));
            });
            measurement.join();
        }
        // A real box runs an event loop of its own while it is open.
        QEventLoop box;
        QTimer::singleShot(300, &box, &QEventLoop::quit);
        box.exec();
        --open;
        return ui::MsgAnswer::Ok;
    });
    ui::PostMessageBox({&window, notice, caption, ui::MsgButtons::Ok, ui::MsgIcon::Warning});
    const QDeadlineTimer deadline(30000);
    while ((shown.size() < 2 || open > 0) && !deadline.hasExpired())
        testsupport::EventPass();
    EXPECT_EQ(shown, (QStringList{notice, threadError}));
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(threadBoxClosed);
    EXPECT_FALSE(closedBeforeShown);
    ui::SetMessageBoxHandler(scripted);
}

// A folder the file cannot be read from or written to (here a file has the
// folder's name): the user is told that changes cannot be saved; the
// program runs, and nothing is made on disk.
TEST_F(AppTest, ASettingsFolderThatCannotBeUsedIsToldOf)
{
    const QString blocker = dir.filePath(QStringLiteral("ZRT Systems"));
    {
        QFile out(blocker);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    platform::Settings::SetFileForTesting(blocker + QStringLiteral("/qorin01.ini"));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        CMavexApp app(Quiet());
        ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_TRUE(boxes.Requests()[0].text.contains(QString::fromUtf8("uložit je nelze")))
            << boxes.Requests()[0].text.toStdString();
        app.ExitInstance();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(QFileInfo(blocker).size(), 0);
}

// The port list and the modem lines of a start come from one asking of the
// machine (it takes longer than the rest of the start before the window); a
// refresh asks again. A port that cannot be opened stays out of the list
// and still carries its modem line.
TEST_F(AppTest, TheStartAsksTheMachineForItsPortsOnce)
{
    CMavexApp::Environment env = Quiet();
    env.enumeratePorts = {};
    env.modemLines = {};
    std::atomic<int> asked{0};
    env.portSources = [&asked] {
        ++asked;
        SerialPortSource port;
        port.portName = QStringLiteral("ttyS7");
        port.devicePath = QStringLiteral("/nonexistent/ttyS7");
        port.description = QStringLiteral("USB modem");
        return std::vector<SerialPortSource>{port};
    };
    CMavexApp app(env);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("qorin01")}));
    EXPECT_EQ(asked.load(), 1);
    EXPECT_TRUE(app.HasModemPort());
    EXPECT_FALSE(app.HasPort(QStringLiteral("ttyS7")));
    app.RefreshPortList();
    EXPECT_EQ(asked.load(), 2);
    app.ExitInstance();
}

TEST_F(AppTest, SecondApplicationOfTheSameUserEnds)
{
    CMavexApp::Environment env = Quiet();
    CMavexApp first(env);
    ASSERT_TRUE(first.InitInstance({QStringLiteral("qorin01")}));
    CMavexApp second(env);
    EXPECT_FALSE(second.InitInstance({QStringLiteral("qorin01")}));
    EXPECT_EQ(second.MainFrame(), nullptr);
}

} // namespace
