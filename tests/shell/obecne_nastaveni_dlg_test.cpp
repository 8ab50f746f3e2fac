/*
 * Drives the general settings sheet through its controls, then checks what it writes to the
 * settings store and the in-memory settings and instruments. The fixture stores an old data folder
 * before each test. Open builds a sheet over a port list, the general settings, the store and the
 * instrument list, then loads it and shows it on its common page. PressOk clicks OK, checks that
 * the dialog was accepted and calls Apply, and only after that do the tests read results back.
 * Controls are reached by id on the common page through C.
 */
#include "DialogTestSupport.h"

#include "shell/GeneralSettings.h"
#include "shell/ObecneNastaveni.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

using namespace shelltest;

namespace {

class ObecneNastaveniTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The sheet loads this as its current folder, so the data folder test starts from a known
        // old value that its rows are built around.
        store.WriteProfileString(CGeneralSettings::Section(), QStringLiteral("adresar"), OldFolder());
    }
    QString OldFolder() const { return dir.filePath(QStringLiteral("Old")); }

    // The families whose pages the sheet shows.
    CFamilyList pageFamilies;

    // The sheet loaded and shown on its common page.
    std::unique_ptr<CObecneNastaveni> Open(CPortList& list)
    {
        // pageFamilies is passed by pointer, so a test that wants its own family pages must fill
        // it before calling Open.
        auto sheet = std::make_unique<CObecneNastaveni>(
            QStringLiteral("Obecná nastavení"), CONSpolecne::Context{general, list, store, instruments}, nullptr, 0,
            &pageFamilies);
        // Load comes before open so the controls already hold the stored values when the sheet
        // appears.
        sheet->Load();
        sheet->open();
        return sheet;
    }
    void PressOk(CObecneNastaveni& sheet)
    {
        sheet.Button(ui::CPropertySheet::IdOk)->click();
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
        // The tests' checks on the store and on `general` rely on Apply running after the accepted
        // close.
        sheet.Apply();
    }
    template <class T>
    static T* C(CObecneNastaveni& sheet, int id)
    {
        // A missing control is recorded as a failure tagged with its id, and the test goes on.
        T* control = sheet.Spolecne().Control<T>(id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QStringList PortValues() const
    {
        // Port values are general-section entries whose names start with "COM", plus every entry
        // under "modemy". An empty result shows that no port was written.
        QStringList names;
        for (const QString& name : store.Entries(CGeneralSettings::Section()))
            if (name.startsWith(QStringLiteral("COM")))
                names << name;
        return names + store.Entries(QStringLiteral("modemy"));
    }

    CGeneralSettings general{QStringLiteral("/opt/qorin")};
    CDeviceRegistry::InstrumentList instruments;
};

} // namespace

TEST_F(ObecneNastaveniTest, StartUpChoiceAloneWritesTheGeneralValuesAndNoPortValue)
{
    auto sheet = Open(ports);
    auto* tabs = C<QTabBar>(*sheet, 1261);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Modem A"));
    // Index 0 of combo 1262 must end up as 0 both in the store and in m_spustitPriStartu.
    C<QComboBox>(*sheet, 1262)->setCurrentIndex(0);
    PressOk(*sheet);

    EXPECT_EQ(store.GetProfileInt(CGeneralSettings::Section(), QStringLiteral("spustit pri startu"), -1), 0);
    // These general values are written even though only the start-up choice changed, unlike the
    // port values.
    for (const char* name : {"pouzivat podadresare", "prehrat", "restartovat", "archiv interval"})
        EXPECT_TRUE(store.Contains(CGeneralSettings::Section(), QString::fromLatin1(name))) << name;
    EXPECT_EQ(general.m_spustitPriStartu, 0);
    EXPECT_TRUE(PortValues().isEmpty()) << PortValues().join(QLatin1Char(',')).toStdString();
}

TEST_F(ObecneNastaveniTest, PortTabsShowAndWriteOnlyChangedPorts)
{
    auto sheet = Open(ports);
    auto* tabs = C<QTabBar>(*sheet, 1261);
    auto* rate = C<QComboBox>(*sheet, 1003);
    auto* character = C<QComboBox>(*sheet, 1004);
    EXPECT_EQ(rate->currentText(), QStringLiteral("9600 Bd"));
    // The character combo is disabled on the first tab and enabled on the modem tab.
    EXPECT_FALSE(character->isEnabled());
    EXPECT_EQ(C<QLineEdit>(*sheet, 1017)->text(), QStringLiteral("USB"));

    tabs->setCurrentIndex(1); // the analyser's port, never configured
    EXPECT_EQ(rate->currentText(), QStringLiteral("115200 Bd"));
    // Changing the rate on the second tab is what makes that port, COM3, get written, as the plain
    // number 19200 without " Bd".
    rate->setCurrentText(QStringLiteral("19200 Bd"));

    tabs->setCurrentIndex(2);
    EXPECT_TRUE(character->isEnabled());
    // A line never configured does not dial again after a lost call, and
    // its page says so rather than what a save would then write.
    EXPECT_FALSE(C<QCheckBox>(*sheet, 1026)->isChecked());
    EXPECT_EQ(character->count(), 5);
    character->setCurrentIndex(2);
    PressOk(*sheet);

    EXPECT_EQ(store.GetProfileInt(CGeneralSettings::Section(), QStringLiteral("COM3"), 0), 19200);
    // COM1 was left unchanged, so no key is written for it.
    EXPECT_FALSE(store.Contains(CGeneralSettings::Section(), QStringLiteral("COM1")));
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("modemy"), QStringLiteral("Modem A_r"), 0), 9600);
    // Index 2 of the character combo is stored as 2 under "Modem A_ks".
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("modemy"), QStringLiteral("Modem A_ks"), 0), 2);
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("modemy"), QStringLiteral("Modem A_nav"), -1), 0);
    // The line's totals are the modem code's: a line never dialled gets none.
    QStringList modemKeys = store.Entries(QStringLiteral("modemy"));
    // The entries are sorted so the check does not depend on the order the store returns them in.
    modemKeys.sort();
    EXPECT_EQ(modemKeys, (QStringList{QStringLiteral("Modem A_ks"), QStringLiteral("Modem A_nav"), QStringLiteral("Modem A_r")}));
}

TEST_F(ObecneNastaveniTest, SinglePortShowsAndWritesNoPortValues)
{
    // The single port is given an identity value mapping. Build must run before the list is handed
    // to Open.
    CPortList single([] {
        std::vector<CSerialPortInfo> list(1);
        list[0].portName = list[0].devicePath = QStringLiteral("COM1");
        return list;
    }, [](const QString&, int value) { return value; });
    single.Build();
    auto sheet = Open(single);
    // With one port there is no tab bar page to choose from and the rate combo is hidden.
    EXPECT_EQ(C<QTabBar>(*sheet, 1261)->count(), 0);
    EXPECT_FALSE(C<QComboBox>(*sheet, 1003)->isVisible());
    PressOk(*sheet);
    EXPECT_TRUE(sheet->Spolecne().Ports().empty());
    EXPECT_TRUE(PortValues().isEmpty());
}

TEST_F(ObecneNastaveniTest, NewDataFolderIsTrimmedAndReplacesTheOldOneInArchivePaths)
{
    const QString sep = QDir::separator();
    const QString newFolder = dir.filePath(QStringLiteral("New"));
    const struct {
        const char* name;
        QString file;
        QString expected;
    } rows[] = {
        {"A", OldFolder() + sep + QStringLiteral("A"), newFolder + sep + QStringLiteral("A")},
        {"B", OldFolder().toUpper() + sep + QStringLiteral("B"), newFolder + sep + QStringLiteral("B")},
        {"C", OldFolder() + QStringLiteral("2") + sep + QStringLiteral("C"), OldFolder() + QStringLiteral("2") + sep + QStringLiteral("C")},
    };
    for (const auto& r : rows) {
        // Every instrument starts out recording into the old folder.
        auto e = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, OldFolder(), FALSE, CPristroj::kVK, env);
        e->m_nazev = QString::fromLatin1(r.name);
        e->m_soubor = r.file;
        instruments.push_back(std::move(e));
    }

    auto sheet = Open(ports);
    auto* replace = C<QCheckBox>(*sheet, 1016);
    auto* folder = C<QLineEdit>(*sheet, 1132);
    // The replace check is only enabled once the folder text differs from the loaded one.
    EXPECT_FALSE(replace->isEnabled());
    // Leading spaces, a trailing backslash and a trailing space are all expected to be trimmed
    // away.
    folder->setText(QStringLiteral("  ") + newFolder + QStringLiteral("\\ "));
    EXPECT_TRUE(replace->isEnabled());
    replace->setChecked(true);
    // The scripted Yes answers the question about creating the missing new folder.
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes); // create the new folder
    PressOk(*sheet);

    EXPECT_EQ(store.GetProfileString(CGeneralSettings::Section(), QStringLiteral("adresar")), newFolder);
    EXPECT_EQ(general.m_adresar, newFolder);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(instruments[i]->m_soubor, rows[i].expected) << rows[i].name;
        // A "soubor" value lands in an instrument's registry section only when its path changed,
        // so row C writes none.
        EXPECT_EQ(store.Contains(CDeviceRegistry::Key(QString::fromLatin1(rows[i].name)), QStringLiteral("soubor")),
                  rows[i].expected != rows[i].file)
            << rows[i].name;
    }
    EXPECT_TRUE(QDir(newFolder).exists());
}

TEST_F(ObecneNastaveniTest, FamilyPagesFollowTheTabAndSaveOrder)
{
    QStringList calls;
    class Page : public CGeneralSettingsFamilyPage {
    public:
        Page(const QString& name, QStringList& calls) : CGeneralSettingsFamilyPage(name), m_calls(calls) {}
        void Load(platform::Settings&) override { m_calls << QStringLiteral("load ") + Caption(); }
        void Save(platform::Settings&) override { m_calls << QStringLiteral("save ") + Caption(); }

    private:
        QStringList& m_calls;
    };
    std::vector<CFamilyDescriptor> withPages = ProgramFamilies();
    // Three families with pages of the test, the others with none, whatever
    // pages the program's families bring.
    for (CFamilyDescriptor& family : withPages) {
        // Every family's page is cleared first, so only the three families chosen here bring a
        // page.
        family.generalSettingsPage = nullptr;
        if (family.type == CPristroj::kQorin || family.type == CPristroj::kVK || family.type == CPristroj::kVKR)
            family.generalSettingsPage = [type = family.type, &calls] {
                // Each page's caption is its family type as a number, which is what the load and
                // save records carry.
                return std::make_unique<Page>(QString::number(type), calls);
            };
    }
    pageFamilies = CFamilyList(withPages);
    {
        auto sheet = Open(ports);
        // Four pages means the common page plus the three family pages, placed in ascending
        // caption order.
        ASSERT_EQ(sheet->GetPageCount(), 4);
        EXPECT_EQ(sheet->GetPage(0)->Caption(), QStringLiteral("Společná nastavení"));
        EXPECT_EQ(sheet->GetPage(1)->Caption(), QStringLiteral("1"));
        EXPECT_EQ(sheet->GetPage(3)->Caption(), QStringLiteral("3"));
        PressOk(*sheet);
    }
    // All loads come before all saves, and both run from the last page back to the first, the
    // reverse of the tab order.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("load 3"), QStringLiteral("load 2"), QStringLiteral("load 1"),
                                  QStringLiteral("save 3"), QStringLiteral("save 2"), QStringLiteral("save 1")}));
}
