// What the user changes in the instrument list, the add/edit dialog and the
// general settings sheet reaches the settings file in one write per change,
// however many instruments are configured: the file is written whole each
// time, and a write per value (the order a value per instrument) held the
// program for seconds with a hundred instruments.
#include "AppTestSupport.h"
#include "ModalDriver.h"
#include "SheetSteps.h"
#include "ShellTestSupport.h"

#include "app/Families.h"
#include "link/Pristroj.h"
#include "link/SerialPortInfo.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "shell/AddInstrumentDlg.h"
#include "shell/DeviceListCtrl.h"
#include "shell/DeviceRegistry.h"
#include "shell/MainFrame.h"
#include "shell/MavexApp.h"
#include "shell/ObecneNastaveni.h"
#include "shell/PristrojeDlg.h"
#include "support/FileWrites.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kConfigured = 40;

QString InstrumentName(int i)
{
    return QStringLiteral("Rozvaděč %1").arg(i, 2, 10, QLatin1Char('0'));
}

// The program with kConfigured analysers in its list, none measuring nor
// shown, each on a port of its own that is not there; two ports are offered to
// newcomers.
class SettingsWritesTest : public shelltest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Data(QString())));
        {
            platform::SettingsBatch configured;
            store.WriteProfileString(CGeneralSettings::Section(), QStringLiteral("adresar"), Data(QString()));
            for (int i = 0; i < kConfigured; ++i) {
                const platform::SettingsSection key = CDeviceRegistry::Key(InstrumentName(i));
                store.WriteProfileInt(key, QStringLiteral("kat"), CPristroj::kVK);
                store.WriteProfileInt(key, QStringLiteral("merit"), 0);
                store.WriteProfileInt(key, QStringLiteral("zobrazovat"), 0);
                store.WriteProfileInt(key, QStringLiteral("adresa"), 1);
                store.WriteProfileString(key, QStringLiteral("com"), Data(QStringLiteral("chybi/tty%1").arg(i)));
                store.WriteProfileString(key, QStringLiteral("soubor"), Data(QStringLiteral("r%1").arg(i)));
                store.WriteProfileInt(key, QStringLiteral("poradi"), i);
            }
            ASSERT_TRUE(configured.Commit());
        }
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        env.enumeratePorts = [] {
            std::vector<CSerialPortInfo> ports(2);
            ports[0].portName = QStringLiteral("ttyQORINTEST");
            ports[0].devicePath = QStringLiteral("/dev/ttyQORINTEST");
            ports[1].portName = QStringLiteral("ttyQORINDRUHY");
            ports[1].devicePath = QStringLiteral("/dev/ttyQORINDRUHY");
            return ports;
        };
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        ASSERT_EQ(app->GetDeviceList().size(), std::size_t(kConfigured));
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        StoreTest::TearDown();
    }
    QString Data(const QString& relative) const { return dir.filePath(QStringLiteral("data/") + relative); }

    // The file as a later start reads it, once the writes handed over so
    // far are made: parsed from a copy, apart from what this process holds.
    QVariant OnDisk(const QString& instrument, const char* value) const
    {
        platform::Settings::Flush();
        QTemporaryDir copyDir;
        const QString copy = copyDir.filePath(QStringLiteral("copy.ini"));
        if (!QFile::copy(file(), copy))
            return {};
        return QSettings(copy, QSettings::IniFormat)
            .value(QStringLiteral("pristroje/%1/%2").arg(instrument, QString::fromLatin1(value)));
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    static void ClickRow(CPristrojeDlg& list, int row, int column = 0)
    {
        CDeviceListCtrl* rows = list.List();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(row, column)).center());
    }

    ui::ScriptedMessageBoxes boxes{ui::MsgAnswer::Yes};
    std::unique_ptr<CMavexApp> app;
};

// Every change the instrument list offers, each made as the user makes it;
// the settings file is written once for each.
TEST_F(SettingsWritesTest, EachChangeInTheInstrumentListIsOneWrite)
{
    struct Step {
        const char* what;
        std::function<void(CPristrojeDlg&)> click;  // in the list
        std::function<void(CAddInstrumentDlg&)> fill; // the add/edit dialog it brings up, if any
        std::function<bool()> done;
    };
    const auto entry = [this](int row) { return app->GetDeviceList()[std::size_t(row)].get(); };
    const QString removed = InstrumentName(4);
    const Step steps[] = {
        {"Přidat přístroj", [](CPristrojeDlg& list) { QTest::mouseClick(list.Button(CPristrojeDlg::IdAdd), Qt::LeftButton); },
         [this](CAddInstrumentDlg& dialog) {
             Retype(dialog.Control<QLineEdit>(CAddInstrumentDlg::IdName), QStringLiteral("Novy"));
             Retype(dialog.Control<QLineEdit>(CAddInstrumentDlg::IdArchiveFile), Data(QStringLiteral("novy")));
             // Not measured: its live window would open on its own later.
             if (auto* measure = dialog.Control<QCheckBox>(CAddInstrumentDlg::IdMeasure); measure->isChecked())
                 QTest::keyClick(measure, Qt::Key_Space);
         },
         [this] { return shelltest::InstrumentNamed(*app, QStringLiteral("Novy")) != nullptr; }},
        {"Vlastnosti: adresa",
         [](CPristrojeDlg& list) {
             ClickRow(list, 1);
             QTest::mouseClick(list.Button(CPristrojeDlg::IdProperties), Qt::LeftButton);
         },
         [](CAddInstrumentDlg& dialog) { Retype(dialog.Control<QLineEdit>(CAddInstrumentDlg::IdAddress), QStringLiteral("7")); },
         [&] { return entry(1)->m_adresa == 7; }},
        {"Vlastnosti: název",
         [](CPristrojeDlg& list) {
             ClickRow(list, 2);
             QTest::mouseClick(list.Button(CPristrojeDlg::IdProperties), Qt::LeftButton);
         },
         [](CAddInstrumentDlg& dialog) { Retype(dialog.Control<QLineEdit>(CAddInstrumentDlg::IdName), QStringLiteral("Prejmenovany")); },
         [&] { return entry(2)->SettingsName() == QStringLiteral("Prejmenovany"); }},
        {"Aktivita zapnuta", [](CPristrojeDlg& list) { ClickRow(list, 3, 1); }, {}, [&] { return entry(3)->m_merit != 0; }},
        {"Aktivita vypnuta", [](CPristrojeDlg& list) { ClickRow(list, 3, 1); }, {}, [&] { return entry(3)->m_merit == 0; }},
        {"Odstranit přístroj",
         [this](CPristrojeDlg& list) {
             ClickRow(list, 4);
             boxes.Answer(ui::MsgAnswer::Ok);
             QTest::mouseClick(list.Button(CPristrojeDlg::IdRemove), Qt::LeftButton);
         },
         {}, [&] { return shelltest::InstrumentNamed(*app, removed) == nullptr; }},
    };

    std::map<std::string, int> writes;
    const Step* current = nullptr;
    const int handed = shelltest::HandModals(
        [this] { app->MainFrame()->Action(CMainFrame::kInstrumentList)->trigger(); },
        [&](QWidget& window) {
            if (auto* list = qobject_cast<CPristrojeDlg*>(&window)) {
                // Out of the hand, so that the dialogs the steps bring up are
                // handed too.
                QTimer::singleShot(0, list, [&, list] {
                    for (const Step& step : steps) {
                        current = &step;
                        testsupport::FileWrites saves(file());
                        ASSERT_TRUE(saves.Valid());
                        step.click(*list);
                        EXPECT_TRUE(step.done()) << step.what;
                        platform::Settings::Flush();
                        writes[step.what] = saves.Count();
                    }
                    QTest::mouseClick(list->Button(CPristrojeDlg::IdEnd), Qt::LeftButton);
                });
            } else if (auto* dialog = qobject_cast<CAddInstrumentDlg*>(&window)) {
                if (current && current->fill)
                    current->fill(*dialog);
                else
                    ADD_FAILURE() << "unexpected add/edit dialog";
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                if (dialog->isVisible()) {
                    ADD_FAILURE() << "the dialog stayed up";
                    dialog->reject();
                }
            } else if (auto* other = qobject_cast<QDialog*>(&window)) {
                ADD_FAILURE() << "unexpected " << window.windowTitle().toStdString();
                other->reject();
            }
        });
    EXPECT_EQ(handed, 4);
    for (const Step& step : steps)
        EXPECT_EQ(writes[step.what], 1) << step.what;

    // What was written is what the next start reads.
    EXPECT_EQ(OnDisk(InstrumentName(1), "adresa").toInt(), 7);
    EXPECT_EQ(OnDisk(QStringLiteral("Prejmenovany"), "adresa").toInt(), 1);
    EXPECT_FALSE(OnDisk(InstrumentName(2), "adresa").isValid());
    EXPECT_FALSE(OnDisk(removed, "adresa").isValid());
    EXPECT_EQ(OnDisk(QStringLiteral("Novy"), "poradi").toInt(), kConfigured - 1);
    EXPECT_EQ(OnDisk(InstrumentName(5), "poradi").toInt(), 4);
    EXPECT_EQ(OnDisk(InstrumentName(3), "merit").toInt(), 0);
}

// A removal the disk cuts short is told once the program goes on (the file
// stays as it was last written whole); the program keeps the change and
// writes it with the next.
TEST_F(SettingsWritesTest, AChangeTheFileDidNotTakeIsToldAndWrittenWithTheNext)
{
    const QString removed = InstrumentName(4);
    const QString notSaved = QString::fromUtf8("Nastavení programu se nepodařilo uložit");
    QFile before(file());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray whole = before.readAll();
    before.close();
    shelltest::HandModals([this] { app->MainFrame()->Action(CMainFrame::kInstrumentList)->trigger(); },
                          [&](QWidget& window) {
                              auto* list = qobject_cast<CPristrojeDlg*>(&window);
                              ASSERT_NE(list, nullptr);
                              {
                                  testsupport::FileSizeLimit limit(whole.size() / 2);
                                  ASSERT_TRUE(limit.Valid());
                                  ClickRow(*list, 4);
                                  boxes.Answer(ui::MsgAnswer::Ok);
                                  QTest::mouseClick(list->Button(CPristrojeDlg::IdRemove), Qt::LeftButton);
                                  EXPECT_FALSE(platform::Settings::Flush());
                              }
                              QTest::mouseClick(list->Button(CPristrojeDlg::IdEnd), Qt::LeftButton);
                          });
    QCoreApplication::processEvents();
    EXPECT_EQ(shelltest::InstrumentNamed(*app, removed), nullptr);
    EXPECT_EQ(shelltest::BoxesSaying(boxes, notSaved).size(), 1);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), whole);
    before.close();

    ASSERT_TRUE(OnDisk(removed, "adresa").isValid());
    app->ExitInstance();
    app.reset();
    EXPECT_FALSE(OnDisk(removed, "adresa").isValid());
    EXPECT_EQ(OnDisk(InstrumentName(5), "poradi").toInt(), 4);
}

// With a file that takes long to write (a thousand instruments, every
// live window's values), the list goes on while it is written: the
// removal's click returns and the list shows the change at once, and the
// file takes it once the write ends.
TEST_F(SettingsWritesTest, TheListGoesOnWhileTheFileIsWritten)
{
    const QString removed = InstrumentName(4);
    platform::Settings::Flush();
    enum class Hook { NotYet, Holding, Done };
    // Holds the first write in the middle until released (bounded: a write
    // on the window's thread would wait here for a release that comes only
    // after the click returned); lets it go and removes itself at the end.
    struct HeldWrite {
        std::mutex lock;
        std::condition_variable changed;
        Hook hook = Hook::NotYet;
        bool release = false;
        HeldWrite()
        {
            platform::Settings::SetWriteHookForTesting([this](const QString&) {
                std::unique_lock<std::mutex> held(lock);
                if (hook != Hook::NotYet)
                    return;
                hook = Hook::Holding;
                changed.notify_all();
                changed.wait_for(held, std::chrono::seconds(30), [this] { return release; });
                hook = Hook::Done;
            });
        }
        Hook Reached()
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait_for(held, std::chrono::seconds(60), [this] { return hook != Hook::NotYet; });
            return hook;
        }
        void Release()
        {
            {
                std::lock_guard<std::mutex> held(lock);
                release = true;
                changed.notify_all();
            }
            platform::Settings::Flush();
        }
        ~HeldWrite()
        {
            Release();
            platform::Settings::SetWriteHookForTesting({});
        }
    } write;
    Hook afterClick = Hook::NotYet;
    int rows = -1;
    shelltest::HandModals([this] { app->MainFrame()->Action(CMainFrame::kInstrumentList)->trigger(); },
                          [&](QWidget& window) {
                              auto* list = qobject_cast<CPristrojeDlg*>(&window);
                              ASSERT_NE(list, nullptr);
                              ClickRow(*list, 4);
                              boxes.Answer(ui::MsgAnswer::Ok);
                              QTest::mouseClick(list->Button(CPristrojeDlg::IdRemove), Qt::LeftButton);
                              afterClick = write.Reached();
                              rows = list->List()->rowCount();
                              QTest::mouseClick(list->Button(CPristrojeDlg::IdEnd), Qt::LeftButton);
                          });
    EXPECT_EQ(afterClick, Hook::Holding) << "the click waited for the file";
    EXPECT_EQ(rows, kConfigured - 1);
    EXPECT_EQ(shelltest::InstrumentNamed(*app, removed), nullptr);
    write.Release();
    EXPECT_FALSE(OnDisk(removed, "adresa").isValid());
    EXPECT_EQ(OnDisk(InstrumentName(5), "poradi").toInt(), 4);
}

// The general settings sheet with a changed page and a line's rate: OK
// stores every page in one write.
TEST_F(SettingsWritesTest, TheGeneralSettingsSheetIsOneWrite)
{
    testsupport::FileWrites saves(file());
    ASSERT_TRUE(saves.Valid());
    const bool came = shelltest::WithModal<CObecneNastaveni>(
        [this] { app->MainFrame()->Action(CMainFrame::kGeneralSettings)->trigger(); },
        [](CObecneNastaveni& sheet) {
            QTest::mouseClick(sheet.findChild<QCheckBox*>(QStringLiteral("1025")), Qt::LeftButton);
            auto* ports = sheet.findChild<QTabBar*>(QStringLiteral("1261"));
            for (int i = 0; i < ports->count(); ++i)
                if (ports->tabText(i) == QStringLiteral("ttyQORINTEST"))
                    QTest::mouseClick(ports, Qt::LeftButton, {}, ports->tabRect(i).center());
            auto* rate = sheet.findChild<QComboBox*>(QStringLiteral("1003"));
            QTest::keyClick(rate, rate->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
            shelltest::EndSheet(sheet, shelltest::Ending::Ok);
        });
    ASSERT_TRUE(came);
    platform::Settings::Flush();
    EXPECT_EQ(saves.Count(), 1);
    EXPECT_TRUE(store.Contains(CGeneralSettings::Section(), QStringLiteral("restartovat")));
    EXPECT_TRUE(store.Contains(CGeneralSettings::Section(), QStringLiteral("ttyQORINTEST")));
}

} // namespace
