// A rename in the running program while the instrument's thread is busy (a
// modem line takes long to answer): the thread gives the entry its new name
// only when it takes the new settings, but whatever saves the entry
// meanwhile keeps it under the new name, and the next start finds it once.
#include "AppTestSupport.h"
#include "ModalDriver.h"
#include "ShellTestSupport.h"

#include "app/Families.h"
#include "link/Pristroj.h"
#include "platform/StringTable.h"
#include "platform/ThreadMessages.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "shell/DeviceRegistry.h"
#include "shell/GeneralSettings.h"
#include "shell/MainFrame.h"
#include "shell/ObecneNastaveni.h"
#include "shell/PristrojeDlg.h"
#include "shell/DeviceListCtrl.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A measurement thread that takes new settings only once released, as the
// family threads take them: the copy becomes the entry's settings.
class BusyMereni : public CPristrojThread {
public:
    BusyMereni(platform::Event& release, std::atomic<int>& taken) : m_release(release), m_taken(taken) {}
    ~BusyMereni() override { Stop(platform::Event::kInfinite); }

protected:
    void OnMessage(const platform::ThreadMessage& m) override
    {
        switch (m.id) {
        case platform::WM_DEVICE_ACTIVATE:
        case platform::WM_DEVICE_ACTIVATE_RECORD:
        case platform::WM_DEVICE_ACTIVATE_RECORD_SYNC:
            m_entry = reinterpret_cast<CPristroj*>(m.wParam);
            reinterpret_cast<platform::Event*>(m.lParam)->Set();
            break;
        case platform::WM_DEVICE_SETTINGS: {
            m_release.Wait();
            const std::unique_ptr<CPristroj> copy(reinterpret_cast<CPristroj*>(m.lParam));
            if (m_entry)
                *m_entry = *copy;
            ++m_taken;
            reinterpret_cast<platform::Event*>(m.wParam)->Set();
            break;
        }
        case platform::WM_DEVICE_DEACTIVATED:
        case platform::WM_DEVICE_FILE_ERROR:
            reinterpret_cast<platform::Event*>(m.wParam)->Set();
            break;
        default:
            break;
        }
    }
    void OnDiscardedMessage(const platform::ThreadMessage& m) override
    {
        if (m.id == platform::WM_DEVICE_SETTINGS)
            delete reinterpret_cast<CPristroj*>(m.lParam);
    }

private:
    platform::Event& m_release;
    std::atomic<int>& m_taken;
    CPristroj* m_entry = nullptr;
};

enum class SaveInWindow { Exit, CommonPageOk };

struct RenameCase {
    const char* name;
    SaveInWindow save;
};

// The program with the instrument "Hala", measured on a port that is not
// there, whose measurement thread stays busy with new settings until
// `release` is set.
class BusyThreadTest : public shelltest::StoreTest {
protected:
    void TearDown() override
    {
        release.Set();
        if (app)
            app->ExitInstance();
        app.reset();
        StoreTest::TearDown();
    }

    // "Hala" stored as of `type`, in a live window when `shown`.
    platform::SettingsSection StoreHala(int type, bool shown)
    {
        const platform::SettingsSection key = CDeviceRegistry::Key(QStringLiteral("Hala"));
        store.WriteProfileInt(key, QStringLiteral("kat"), type);
        store.WriteProfileInt(key, QStringLiteral("merit"), 1);
        store.WriteProfileInt(key, QStringLiteral("zaznamenavat"), 0);
        store.WriteProfileInt(key, QStringLiteral("zobrazovat"), shown ? 1 : 0);
        store.WriteProfileString(key, QStringLiteral("com"), QStringLiteral("/nonexistent/tty"));
        return key;
    }

    // The program started with `families`; `beforeInstruments` runs once
    // the families have given their threads, before the instruments start.
    // Returns once they have started.
    void StartApp(std::vector<CFamilyDescriptor> families, const std::function<void()>& beforeInstruments = {})
    {
        app = std::make_unique<CMavexApp>(shelltest::QuietEnvironment());
        app->SetFamilies(CFamilyList(std::move(families)));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        if (beforeInstruments)
            beforeInstruments();
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            QCoreApplication::processEvents();
            return !app->IsStartingInstruments();
        }));
    }

    // `hala` renamed "Hala 2", as a dialog's OK applies it, while its
    // thread is busy.
    void RenameWhileItsThreadIsBusy(CPristroj& hala)
    {
        CPristroj edited(hala);
        edited.m_nazev = QStringLiteral("Hala 2");
        ASSERT_TRUE(hala.ApplyChanges(nullptr, edited));
        ASSERT_EQ(taken.load(), 0) << "the thread was to be busy";
    }

    std::unique_ptr<CPristrojThread> BusyThread() { return std::make_unique<BusyMereni>(release, taken); }

    platform::Event release{true, false};
    std::atomic<int> taken{0};
    std::unique_ptr<CMavexApp> app;
    ui::ScriptedMessageBoxes boxes{ui::MsgAnswer::Yes};
};

// "Hala", a VK, on a thread that stays busy.
class BusyVKHala : public BusyThreadTest {
protected:
    void SetUp() override
    {
        BusyThreadTest::SetUp();
        store.WriteProfileString(CGeneralSettings::Section(), QStringLiteral("adresar"), Folder("old"));
        store.WriteProfileString(StoreHala(CPristroj::kVK, false), QStringLiteral("soubor"),
                                 Folder("old") + QStringLiteral("/hala"));

        CFamilyDescriptor family;
        family.type = CPristroj::kVK;
        family.typeText = QStringLiteral("VK");
        family.archiveEnding = QStringLiteral(".vk");
        family.threadFactory = [this](std::shared_ptr<CLinkEnvironment>) { return BusyThread(); };
        // Called at the exit after everything is saved: the thread may go on.
        family.closePanel = [this](CPristroj&) { release.Set(); };
        StartApp({family});
    }
    QString Folder(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

class RenameWhileBusy : public BusyVKHala, public ::testing::WithParamInterface<RenameCase> {};

// Until its thread takes the new name, the renamed instrument goes by that
// name in the list: a new instrument of that name is refused, and removing
// it leaves no key of either name.
TEST_F(BusyVKHala, TheNewNameHoldsInTheListBeforeTheThreadTakesIt)
{
    CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
    ASSERT_NE(hala, nullptr);
    ASSERT_NO_FATAL_FAILURE(RenameWhileItsThreadIsBusy(*hala));

    auto another = std::make_unique<CPristroj>(app->LinkEnvironment());
    another->m_nazev = QStringLiteral("Hala 2");
    another->m_com = QStringLiteral("/nonexistent/tty2");
    another->m_adresa = 77;
    EXPECT_FALSE(app->AdoptInstrument(nullptr, std::move(another)));
    ASSERT_EQ(app->GetDeviceList().size(), 1u);
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_EQ(boxes.Requests().back().text, platform::LoadString(platform::IDS_NAME_COLLISION));

    QString row;
    ui::ScriptedMessageBoxes confirm{ui::MsgAnswer::Ok};
    shelltest::HandModals([this] { app->MainFrame()->Action(CMainFrame::kInstrumentList)->trigger(); },
                          [&](QWidget& window) {
                              auto* list = qobject_cast<CPristrojeDlg*>(&window);
                              if (!list) {
                                  if (auto* other = qobject_cast<QDialog*>(&window))
                                      other->reject();
                                  return;
                              }
                              QTimer::singleShot(0, list, [&, list] {
                                  CDeviceListCtrl* rows = list->List();
                                  ASSERT_EQ(rows->rowCount(), 1);
                                  row = rows->item(0, 0)->text();
                                  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                                                    rows->visualItemRect(rows->item(0, 0)).center());
                                  QTest::mouseClick(list->Button(CPristrojeDlg::IdRemove), Qt::LeftButton);
                                  QTest::mouseClick(list->Button(CPristrojeDlg::IdEnd), Qt::LeftButton);
                              });
                          });
    EXPECT_TRUE(row.startsWith(QStringLiteral("Hala 2 ("))) << row.toStdString();
    EXPECT_TRUE(app->GetDeviceList().empty());
    EXPECT_EQ(store.SubSections(QStringLiteral("pristroje")), QStringList());
    release.Set();
    app->ExitInstance();
    app.reset();
    platform::Settings saved(file());
    EXPECT_EQ(saved.SubSections(QStringLiteral("pristroje")), QStringList());
}

TEST_P(RenameWhileBusy, TheOldNameNeverGetsItsKeyBack)
{
    CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
    ASSERT_NE(hala, nullptr);
    ASSERT_NE(hala->GetThread(), nullptr);

    ASSERT_NO_FATAL_FAILURE(RenameWhileItsThreadIsBusy(*hala));
    EXPECT_EQ(store.SubSections(QStringLiteral("pristroje")), QStringList{QStringLiteral("Hala 2")});

    if (GetParam().save == SaveInWindow::Exit) {
        app->ExitInstance();
        app.reset();
    } else {
        // A new data folder replacing the old in every archive path, the
        // instruments restarted with it. The thread stays busy until the
        // sheet is done: what the page hands it is a copy of the entry then.
        const QString newPath = Folder("new") + QStringLiteral("/hala");
        const bool came = shelltest::WithModal<CObecneNastaveni>(
            [&] { app->MainFrame()->Action(CMainFrame::kGeneralSettings)->trigger(); },
            [&](CObecneNastaveni& sheet) {
                auto* folder = sheet.Spolecne().Control<QLineEdit>(1132);
                folder->selectAll();
                QTest::keyClicks(folder, Folder("new"));
                sheet.Spolecne().Control<QCheckBox>(1016)->setChecked(true);
                sheet.Spolecne().Control<QCheckBox>(1025)->setChecked(true);
                QTest::mouseClick(sheet.Button(ui::CPropertySheet::IdOk), Qt::LeftButton);
            });
        ASSERT_TRUE(came);
        EXPECT_EQ(store.SubSections(QStringLiteral("pristroje")), QStringList{QStringLiteral("Hala 2")});
        // Both settings taken, in turn: the second keeps the new name.
        release.Set();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return taken.load() == 2; }));
        EXPECT_EQ(hala->m_nazev, QStringLiteral("Hala 2"));
        EXPECT_EQ(hala->m_soubor, newPath);
        app->ExitInstance();
        app.reset();
    }
    platform::Settings saved(file());
    EXPECT_EQ(saved.SubSections(QStringLiteral("pristroje")), QStringList{QStringLiteral("Hala 2")});
    EXPECT_EQ(saved.GetProfileString(CDeviceRegistry::Key(QStringLiteral("Hala 2")), QStringLiteral("com")),
              QStringLiteral("/nonexistent/tty"));
}

INSTANTIATE_TEST_SUITE_P(Saves, RenameWhileBusy,
                         ::testing::Values(RenameCase{"Exit", SaveInWindow::Exit},
                                           RenameCase{"CommonPageOk", SaveInWindow::CommonPageOk}),
                         [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// The live window open during the rename keeps its panes and graph under
// the instrument's key when the user closes it, before the thread has
// taken the new name: that key is the new one.
class RenameWhileBusyWithLiveWindow : public BusyThreadTest, public ::testing::WithParamInterface<int> {};

TEST_P(RenameWhileBusyWithLiveWindow, ClosingItLeavesNoKeyOfTheOldName)
{
    StoreHala(GetParam(), true);
    ASSERT_NO_FATAL_FAILURE(StartApp(ProgramFamilies(), [this] {
        app->LinkEnvironment()->RegisterThreadFactory(
            GetParam(), [this](std::shared_ptr<CLinkEnvironment>) { return BusyThread(); });
    }));
    CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
    ASSERT_NE(hala, nullptr);
    ASSERT_NE(app->LiveView(*hala), nullptr);

    ASSERT_NO_FATAL_FAILURE(RenameWhileItsThreadIsBusy(*hala));
    ui::CView* view = app->LiveView(*hala);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store.SubSections(QStringLiteral("pristroje")), QStringList{QStringLiteral("Hala 2")});

    release.Set();
    app->ExitInstance();
    app.reset();
    platform::Settings saved(file());
    EXPECT_EQ(saved.SubSections(QStringLiteral("pristroje")), QStringList{QStringLiteral("Hala 2")});
}

INSTANTIATE_TEST_SUITE_P(Families, RenameWhileBusyWithLiveWindow,
                         ::testing::Values(int(CPristroj::kQorin), int(CPristroj::kDuskar), int(CPristroj::kVK),
                                           int(CPristroj::kVKT)));

} // namespace
