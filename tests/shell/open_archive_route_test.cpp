// "Otevři soubor dle přístroje ..." from the main window's menu, with no
// live window open: the dialog lists an instrument's archive files with the
// times of their first and newest records, browses to another folder, opens
// the chosen file and, the next time it is opened, offers the instrument
// whose file was opened.
#include "RunningProgramTest.h"

#include "archive_docs/ArchivDocBase.h"
#include "archive_docs/OpenArchiveDlg.h"
#include "archive/store/ArchivData.h"
#include "link/Pristroj.h"
#include "platform/ui/ChildFrame.h"
#include "shell/MainFrame.h"
#include "support/ScriptedFolderChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

class OpenArchiveRouteTest : public shelltest::RunningProgramTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Start(false);
        // "Linka" comes first in the list and has no files; "Hala" records
        // into the test's "hala.vk".
        for (const char* name : {"Linka", "Hala"}) {
            auto entry = std::make_unique<CPristroj>(QStringLiteral("/nonexistent/tty"), 1, dir.path(), FALSE,
                                                     CPristroj::kVK, app->LinkEnvironment());
            entry->m_nazev = QString::fromLatin1(name);
            entry->m_soubor = dir.filePath(QString::fromLatin1(name).toLower());
            entry->m_merit = 0;
            ASSERT_TRUE(app->AdoptInstrument(nullptr, std::move(entry)));
        }
    }

    // The main window's menu item; `hand` works the dialog it shows and
    // closes it with "Konec". False when no dialog came.
    bool FromMenu(const std::function<void(COpenArchiveDlg&)>& hand)
    {
        QAction* item = shelltest::FindInMenuBar(frame, CMainFrame::kOpenByInstrument);
        if (!item || !item->isEnabled()) {
            ADD_FAILURE() << "no usable menu item";
            return false;
        }
        bool shown = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<COpenArchiveDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            hand(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->reject();
            }
        });
        timer.start(0);
        item->trigger();
        Activate();
        return shown;
    }

    static QPushButton* Button(COpenArchiveDlg& dialog, const QString& text)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    static void Press(COpenArchiveDlg& dialog, const QString& text)
    {
        if (QPushButton* button = Button(dialog, text))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // The user picks `name` in the dialog's instrument list with the arrow
    // keys (the list's field can be typed into: a click there opens no list).
    static bool PickInstrument(COpenArchiveDlg& dialog, const QString& name)
    {
        QComboBox* combo = dialog.NameCombo();
        const int row = combo->findText(name);
        if (row < 0)
            return false;
        combo->setFocus();
        while (combo->currentIndex() != row) {
            const int before = combo->currentIndex();
            QTest::keyClick(combo, before < row ? Qt::Key_Down : Qt::Key_Up);
            if (combo->currentIndex() == before)
                return false;
        }
        return true;
    }
    static QTreeWidgetItem* Row(COpenArchiveDlg& dialog, const QString& file)
    {
        const QList<QTreeWidgetItem*> found =
            dialog.FileList()->findItems(file, Qt::MatchExactly, COpenArchiveDlg::kFileColumn);
        return found.size() == 1 ? found.front() : nullptr;
    }
};

// "záznam do" is the time of the file's newest record, not the start of
// its newest block; "záznam od" the start of its oldest block.
TEST_F(OpenArchiveRouteTest, ListsAFileFromItsFirstBlockToItsNewestRecord)
{
    QString from;
    QString to;
    ASSERT_TRUE(FromMenu([&](COpenArchiveDlg& dialog) {
        ASSERT_TRUE(PickInstrument(dialog, QStringLiteral("Hala")));
        if (QTreeWidgetItem* row = Row(dialog, QStringLiteral("hala.vk"))) {
            from = row->text(COpenArchiveDlg::kFirstColumn);
            to = row->text(COpenArchiveDlg::kLastColumn);
            // every column, the file name on the right too, in sight as
            // the dialog opens, whatever the fonts
            QTreeWidget* list = dialog.FileList();
            EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(row)))
                << "the row spans " << list->visualItemRect(row).width() << " px of a view "
                << list->viewport()->width() << " px wide";
        }
        Press(dialog, QStringLiteral("Konec"));
    }));
    // Three blocks of ten one-minute measurements from 10:00 (the fixture's
    // writer): the newest block starts at 10:20:02, its last measurement
    // is at 10:30:02.
    EXPECT_EQ(from, QStringLiteral("10.03.24 10:00:00"));
    EXPECT_EQ(to, QStringLiteral("10.03.24 10:30:02"));
}

// The instrument whose file was opened is offered first the next time the
// dialog is opened from the menu, in the same session.
TEST_F(OpenArchiveRouteTest, OffersTheInstrumentLastOpenedTheNextTime)
{
    QString offered;
    ASSERT_TRUE(FromMenu([&](COpenArchiveDlg& dialog) {
        offered = dialog.NameCombo()->currentText();
        ASSERT_TRUE(PickInstrument(dialog, QStringLiteral("Hala")));
        QTreeWidgetItem* row = Row(dialog, QStringLiteral("hala.vk"));
        ASSERT_NE(row, nullptr);
        QTreeWidget* list = dialog.FileList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        ASSERT_TRUE(row->isSelected());
        Press(dialog, QStringLiteral("Otevřít"));
        Press(dialog, QStringLiteral("Konec"));
    }));
    EXPECT_EQ(offered, QStringLiteral("Linka"));

    ASSERT_TRUE(FromMenu([&](COpenArchiveDlg& dialog) {
        offered = dialog.NameCombo()->currentText();
        Press(dialog, QStringLiteral("Konec"));
    }));
    EXPECT_EQ(offered, QStringLiteral("Hala"));
}

// "...": the folder browser opens at the chosen instrument's folder with its
// title; another folder chosen there shows every archive file of it, of
// every type, with the name cleared, and a file listed opens from there.
// A browser cancelled changes nothing.
TEST_F(OpenArchiveRouteTest, BrowsesToAnotherFolderAndOpensItsFiles)
{
    const QString elsewhere = QDir::toNativeSeparators(dir.filePath(QStringLiteral("jinde")));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("hala.vk")), QDir(elsewhere).filePath(QStringLiteral("sklad.vk"))));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("hala.vk")), QDir(elsewhere).filePath(QStringLiteral("sklad.qor"))));

    ui::ScriptedFolderChooser browser;
    browser.Answer(QString()); // cancelled
    browser.Answer(elsewhere);
    struct Shown {
        QString folder;
        QString name;
        QString type;
        QStringList files;
    };
    const auto shown = [](COpenArchiveDlg& dialog) {
        Shown seen{QString(), dialog.NameCombo()->currentText(), dialog.TypeCombo()->currentText(), {}};
        // the folder as the read-only field shows it
        for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
            if (edit->isReadOnly() && edit->hasFrame())
                seen.folder = edit->text();
        for (int row = 0; row < dialog.FileList()->topLevelItemCount(); ++row)
            seen.files << dialog.FileList()->topLevelItem(row)->text(COpenArchiveDlg::kFileColumn);
        seen.files.sort();
        return seen;
    };
    Shown cancelled;
    Shown browsed;
    ASSERT_TRUE(FromMenu([&](COpenArchiveDlg& dialog) {
        ASSERT_TRUE(PickInstrument(dialog, QStringLiteral("Hala")));
        Press(dialog, QStringLiteral("..."));
        cancelled = shown(dialog);
        Press(dialog, QStringLiteral("..."));
        browsed = shown(dialog);
        QTreeWidgetItem* row = Row(dialog, QStringLiteral("sklad.vk"));
        ASSERT_NE(row, nullptr);
        QTreeWidget* list = dialog.FileList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        Press(dialog, QStringLiteral("Otevřít"));
        Press(dialog, QStringLiteral("Konec"));
    }));

    ASSERT_EQ(browser.Requests().size(), 2u);
    for (const auto& request : browser.Requests()) {
        EXPECT_EQ(request.title, QStringLiteral("Vyber výchozí adresář pro ukládání souborů."));
        EXPECT_EQ(QDir(request.current), QDir(dir.path()));
    }
    EXPECT_EQ(QDir(cancelled.folder), QDir(dir.path()));
    EXPECT_EQ(cancelled.name, QStringLiteral("Hala"));
    EXPECT_EQ(cancelled.type, QStringLiteral("PJW,PJX"));
    EXPECT_EQ(cancelled.files, QStringList{QStringLiteral("hala.vk")});

    EXPECT_EQ(browsed.folder, elsewhere);
    EXPECT_EQ(browsed.name, QString());
    EXPECT_EQ(browsed.type, QStringLiteral("Vše"));
    EXPECT_EQ(browsed.files, (QStringList{QStringLiteral("sklad.qor"), QStringLiteral("sklad.vk")}));

    QStringList opened;
    for (ui::CChildFrame* child : frame->findChildren<ui::CChildFrame*>())
        if (auto* document = qobject_cast<CArchivDocBase*>(child->GetActiveDocument()))
            opened << QDir::toNativeSeparators(document->GetArchiv().GetFilePath());
    EXPECT_EQ(opened, QStringList{QDir(elsewhere).filePath(QStringLiteral("sklad.vk"))});
}

} // namespace
