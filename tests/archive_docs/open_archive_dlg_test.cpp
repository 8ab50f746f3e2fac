/*
 * Tests the dialog that lists archive files of one folder by type and base name and opens the
 * selected ones. The fixture writes real archives of several families into a temporary folder on a
 * fake clock, adds one junk file, and gives the dialog two instruments and a host whose callbacks
 * record every opened path and attached document. Each test calls Open, which sets host and
 * instruments before InitDialog, then drives the dialog's handlers directly and reads back list
 * rows, status text and the stored setting. Settings go to an ini file in the temporary folder and
 * are cleared again in TearDown.
 */
#include "archive_docs/OpenArchiveDlg.h"

#include "DocTestSupport.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "platform/Settings.h"
#include "support/ScriptedFolderChooser.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace {

using doctest::CTime;

// Archive files of several families and base names in one folder, written
// by the VK family writer on a fake clock.
class OpenArchiveDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later step writes into this folder, so the test stops here if it could not be
        // created.
        ASSERT_TRUE(m_dir.isValid());
        // The instrument remembered on open is written to this file, not to the user's settings.
        platform::Settings::SetFileForTesting(m_dir.filePath(QStringLiteral("qorin01.ini")));
        // Two .vk files share the base name "hala", one with a suffix; the .vkt file shares the
        // base but not the extension, and halaB.qor only starts with "hala", so prefix and
        // extension filtering can be told apart.
        Write("hala", ".vk", "Linka", 1710061200);
        Write("hala_Y24D0311H00", ".vk", "Linka", 1710147600);
        Write("hala", ".vkt", "Linka T", 1710061200);
        Write("halaB", ".qor", "Hala B", 1710061200);
        Write("sklad", ".dsk", "Sklad", 1710061200);
        // The file has an archive-like extension but no archive content; the cases whose filter
        // reaches it expect the skipped-damaged-files status text.
        QFile junk(m_dir.filePath(QStringLiteral("hala_rozbity.vkr")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not an archive");
        junk.close();

        // The dialog takes its base name, type index and folder from the selected entry; for
        // "hala" that gives type 2 and the temporary folder as the folder.
        m_instruments = {{QStringLiteral("hala"), 2, m_dir.filePath(QStringLiteral("hala"))},
                         {QStringLiteral("sklad"), 5, m_dir.filePath(QStringLiteral("sklad"))}};
        // Records the template id and file name of each open, plus its folder; m_failOpen makes it
        // return null so the dialog's failure path can be checked.
        m_host.openDocument = [this](const QString& id, const QString& path) -> CArchivDocBase* {
            m_opened.push_back(id + QLatin1Char(' ') + QFileInfo(path).fileName());
            m_openedFolders.push_back(QFileInfo(path).absolutePath());
            return m_failOpen ? nullptr : &m_doc;
        };
        // The open test expects one entry here after two files are opened.
        m_host.attachToolBar = [this](CArchivDocBase& doc) { m_attached.push_back(&doc); };
    }
    void TearDown() override { platform::Settings::SetFileForTesting(QString()); }

    // Writes one block: a config record, then five measurement records one minute apart. For start
    // 1710147600 the list shows the first time as 10:00:00 and the last as 10:05:00.
    void Write(const char* name, const char* extension, const char* instrument, CTime::time_type start)
    {
        storetest::FakeClock clock;
        clock.Set(CTime(start));
        CVKArchivData writer;
        writer.SetTimeSource(clock.Source());
        ASSERT_EQ(writer.Create(600, 10, 60, m_dir.filePath(QString::fromLatin1(name)),
                                QString::fromLatin1(extension), TRUE, TRUE, QString::fromUtf8(instrument)),
                  1);
        writer.AddConfigRecord(vktest::VKConfig(400, 100));
        for (int i = 0; i < 5; ++i) {
            clock.Advance(60);
            writer.AddMeasurementRecord(vktest::VKValues(i));
        }
        // One extra second puts the block's end after the fifth record.
        clock.Advance(1);
        const int mode = writer.EndBlock(FALSE, TRUE, 60);
        // The mode returned by EndBlock must be passed on to Flush, together with the instrument
        // name stored in the file.
        ASSERT_EQ(writer.Flush(FALSE, mode, QString::fromUtf8(instrument)), 1);
        writer.Close();
    }

    // Host and instruments must be set before InitDialog, which fills the combos and the file list
    // from them; an out-of-range index falls back to the first instrument.
    void Open(int selected = 0)
    {
        m_dlg.SetHost(m_host);
        m_dlg.SetInstruments(&m_instruments, selected);
        m_dlg.InitDialog();
    }

    // Rows are read in list order, which the tests do not rely on, so most of them compare sorted
    // lists.
    QStringList Files(int column = COpenArchiveDlg::kFileColumn) const
    {
        QStringList names;
        for (int row = 0; row < m_dlg.FileList()->topLevelItemCount(); ++row)
            names << m_dlg.FileList()->topLevelItem(row)->text(column);
        return names;
    }
    static QStringList Sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    QTemporaryDir m_dir;
    std::vector<COpenArchiveInstrument> m_instruments;
    COpenArchiveHost m_host;
    COpenArchiveDlg m_dlg;
    QStringList m_opened;
    QStringList m_openedFolders;
    std::vector<CArchivDocBase*> m_attached;
    bool m_failOpen = false;
    CVKArchivDoc m_doc;
    ui::ScriptedFolderChooser m_browser;
};

TEST_F(OpenArchiveDlgTest, TakesTheInstrumentAndListsItsFilesWithTimes)
{
    Open(7); // out of range: the first instrument
    EXPECT_EQ(m_dlg.TypeIndex(), 2);
    EXPECT_EQ(m_dlg.BaseName(), QStringLiteral("hala"));
    EXPECT_EQ(QDir(m_dlg.Folder()), QDir(m_dir.path()));
    EXPECT_EQ(m_dlg.NameCombo()->currentText(), QStringLiteral("hala"));
    EXPECT_EQ(m_dlg.TypeCombo()->currentText(), QStringLiteral("PJW,PJX"));

    // "*.vk" must not reach the .vkt and .vkr files
    EXPECT_EQ(Sorted(Files()), (QStringList{"hala.vk", "hala_Y24D0311H00.vk"}));
    // No damaged file matches "*.vk", so no status text is shown.
    EXPECT_TRUE(m_dlg.StatusText().isEmpty());

    const QTreeWidget* list = m_dlg.FileList();
    // The row is looked up by name because the row order is not fixed.
    const int row = Files().indexOf(QStringLiteral("hala_Y24D0311H00.vk"));
    const QTreeWidgetItem* item = list->topLevelItem(row);
    EXPECT_EQ(item->text(COpenArchiveDlg::kInstrumentColumn), QStringLiteral("Linka"));
    // from the start of its one block to its last record, the fifth minute
    EXPECT_EQ(item->text(COpenArchiveDlg::kFirstColumn), QStringLiteral("11.03.24 10:00:00"));
    EXPECT_EQ(item->text(COpenArchiveDlg::kLastColumn), QStringLiteral("11.03.24 10:05:00"));

    // columns made in file, instrument, last, first order and shown reversed
    const QStringList headers = {"Název souboru", "Název přístroje", "záznam do", "záznam od"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list->headerItem()->text(column), headers[column]);
        // Column 0 ends up rightmost and column 3, "záznam od", leftmost.
        EXPECT_EQ(list->header()->visualIndex(column), 3 - column);
    }
    EXPECT_EQ(list->columnWidth(0), 255);
}

// Each case sets the type and then the base name; both calls refresh the list. Type 0 with an
// empty base lists all five archives, while an unknown base lists nothing and shows no status.
TEST_F(OpenArchiveDlgTest, TypeAndBaseNameChooseTheFiles)
{
    Open();
    const QString skipped = QStringLiteral(
        "Při výběru byl vynechán jeden, nebo více prázdných (poškozených) souborů splňující kriteria.");
    struct Case {
        int type;
        const char* base;
        QStringList files;
        bool damaged;
    } cases[] = {
        {0, "hala", {"hala.vk", "hala_Y24D0311H00.vk", "hala.vkt", "halaB.qor"}, true},
        {4, "hala", {"hala.vkt"}, false},
        {3, "hala", {}, true},
        {0, "", {"hala.vk", "hala_Y24D0311H00.vk", "hala.vkt", "halaB.qor", "sklad.dsk"}, true},
        {5, "", {"sklad.dsk"}, false},
        {1, "nikdo", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.base);
        m_dlg.OnTypeSelected(c.type);
        m_dlg.OnNameEdited(QString::fromUtf8(c.base));
        EXPECT_EQ(Sorted(Files()), Sorted(c.files));
        EXPECT_EQ(m_dlg.StatusText(), c.damaged ? skipped : QString());
    }
}

// Typed names list the files they begin, also when the typing ends on the
// selected instrument's own name.
TEST_F(OpenArchiveDlgTest, TypedNamesListTheirFiles)
{
    // "hal" is a prefix of "hala", so typing "hal" lists this file as well, while "hala" does not.
    Write("hal", ".vk", "Hal", 1710061200);
    Open();
    QLineEdit* edit = m_dlg.NameCombo()->lineEdit();
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* typed;
        QStringList files;
    } cases[] = {
        {"hal", {"hal.vk", "hala.vk", "hala_Y24D0311H00.vk"}},
        {"hala", {"hala.vk", "hala_Y24D0311H00.vk"}},
        {"hala_", {"hala_Y24D0311H00.vk"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The text is cleared and then typed key by key, so the dialog reacts to real edit signals
        // rather than a direct handler call.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(m_dlg.BaseName(), QString::fromLatin1(c.typed));
        EXPECT_EQ(Sorted(Files()), c.files);
    }
}

TEST_F(OpenArchiveDlgTest, NameSelectionTakesTheOtherInstrument)
{
    Open();
    // Choosing the second name takes over sklad's type index 5 and its base name, and the type
    // combo follows.
    m_dlg.OnNameSelected(1);
    EXPECT_EQ(m_dlg.TypeIndex(), 5);
    EXPECT_EQ(m_dlg.BaseName(), QStringLiteral("sklad"));
    EXPECT_EQ(m_dlg.TypeCombo()->currentIndex(), 5);
    EXPECT_EQ(Files(), QStringList{"sklad.dsk"});
    EXPECT_EQ(Files(COpenArchiveDlg::kInstrumentColumn), QStringList{"Sklad"});
}

TEST_F(OpenArchiveDlgTest, BrowsingElsewhereResetsTypeAndName)
{
    Open();
    // the same folder in another letter case keeps type and name
    m_browser.Answer(m_dlg.Folder().toUpper());
    m_dlg.OnBrowse();
    EXPECT_EQ(m_dlg.TypeIndex(), 2);
    EXPECT_EQ(m_dlg.BaseName(), QStringLiteral("hala"));

    // An empty folder elsewhere resets the type to 0, clears the name and leaves the list empty.
    QTemporaryDir other;
    m_browser.Answer(other.path());
    m_dlg.OnBrowse();
    EXPECT_EQ(m_dlg.TypeIndex(), 0);
    EXPECT_TRUE(m_dlg.BaseName().isEmpty());
    EXPECT_TRUE(m_dlg.NameCombo()->currentText().isEmpty());
    EXPECT_TRUE(Files().isEmpty());

    // cancelling the browser changes nothing
    m_dlg.OnBrowse();
    EXPECT_EQ(QDir(m_dlg.Folder()), QDir(other.path()));
}

TEST_F(OpenArchiveDlgTest, OpensTheSelectedFilesAndRemembersTheInstrument)
{
    Open();
    // Type 0 lists every family, so files of two different templates can be selected together.
    m_dlg.OnTypeSelected(0);
    m_dlg.OnOpen(); // nothing selected
    EXPECT_TRUE(m_opened.isEmpty());

    const QStringList rows = Files();
    for (const char* name : {"hala.vkt", "halaB.qor"})
        m_dlg.FileList()->topLevelItem(rows.indexOf(QString::fromLatin1(name)))->setSelected(true);
    m_dlg.OnOpen();
    // The expected opens follow the row order of the selected files, which is the order in which
    // the dialog opens them.
    QStringList expected;
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row] == "hala.vkt")
            expected << QStringLiteral("VKTArchiv.Document hala.vkt");
        else if (rows[row] == "halaB.qor")
            expected << QStringLiteral("Archiv.Document halaB.qor");
    EXPECT_EQ(m_opened, expected);
    EXPECT_EQ(m_openedFolders.value(0), QDir(m_dir.path()).absolutePath());
    ASSERT_EQ(m_attached.size(), 1u);
    EXPECT_EQ(m_attached[0], &m_doc);
    // After a successful open the selected instrument's base name is stored under this key.
    EXPECT_EQ(platform::Settings().GetProfileString(platform::SettingsSection("Obecne nastaveni"),
                                                    QStringLiteral("pristrojProTQRS")),
              QStringLiteral("hala"));

    // a last file that fails to open attaches nothing and keeps the setting
    m_failOpen = true;
    m_dlg.OnNameSelected(1);
    // With sklad selected the list holds only sklad.dsk, so row 0 is that file.
    m_dlg.FileList()->topLevelItem(0)->setSelected(true);
    m_dlg.OnOpen();
    EXPECT_EQ(m_opened.last(), QStringLiteral("DuskarArchiv.Document sklad.dsk"));
    EXPECT_EQ(m_attached.size(), 1u);
    EXPECT_EQ(platform::Settings().GetProfileString(platform::SettingsSection("Obecne nastaveni"),
                                                    QStringLiteral("pristrojProTQRS")),
              QStringLiteral("hala"));
}

// The template id depends only on the extension; an unknown extension gives an empty id.
TEST(OpenArchiveDlgNames, TemplateByExtension)
{
    const char* cases[][2] = {{"a.qor", "Archiv.Document"},      {"a.vk", "VKArchiv.Document"},
                              {"a.vkr", "VKRArchiv.Document"},   {"a.vkt", "VKTArchiv.Document"},
                              {"a.dsk", "DuskarArchiv.Document"}, {"a.txt", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(COpenArchiveDlg::FileTypeIdOf(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

} // namespace
