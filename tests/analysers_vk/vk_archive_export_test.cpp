// The value list's export as the user makes it (the list's tab, the bar's
// export button, the dialog's path and decimal separator), read against
// the list it came from, onto a real full disk, and from an archive whose
// own disk is full; and the list printed to a file on a full disk.
#include "analysers_vk/ArchivViewFixture.h"
#include "analysers_vk/VKArchivView.h"
#include "archive_docs/ArchivDocHooks.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "archive/store/VKArchivTestSupport.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ArchivValueLists.h"
#include "charts/ExportDlg.h"
#include "charts/PdfCheck.h"
#include "platform/Cp1250.h"
#include "platform/ui/MessageBox.h"
#include "support/FullDisk.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/SmallDisk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace analysers_vk;
using platform::CTime;

namespace {

class VKArchivExportTest : public archivviewtest::TArchivViewFixture<CVKArchivData, CVKArchivDoc, CVKArchivView> {
protected:
    void SetUp() override
    {
        CreateArchive(AddVKArchivTemplate, CTime(1233478800), QStringLiteral("hala"), QStringLiteral(".vk"),
                      QStringLiteral("Linka")); // 2009-02-01 10:00 local
    }

    void WriteBlocks(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            WriteBlock(vktest::VKConfig(400, 100), [](int record) { return vktest::VKValues(record + 1); });
    }

    CVKArchivView* OpenView()
    {
        return OpenArchive(QStringLiteral("VKArchiv.Document"), QStringLiteral("hala.vk"), QSize(900, 700));
    }

    // The list's tab, then the bar's export button; the dialog gets `path`
    // typed in and the separator chosen.
    void Export(CVKArchivView* view, const QString& path, int decimal)
    {
        auto* tab = view->Modes().RangeBar()->findChild<QTabBar*>();
        ASSERT_TRUE(tab);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->tabRect(1).center());
        ASSERT_EQ(view->Mode(), 1);
        auto* button = view->Modes().RangeBar()->findChild<QToolButton*>(QString::number(CGraphRangeBar::kExport));
        ASSERT_TRUE(button);
        CArchivDocHooks::Instance().runDialog = [&](QDialog& dialog) {
            auto* exportDlg = qobject_cast<charts::CExportDlg*>(&dialog);
            if (!exportDlg)
                return int(QDialog::Rejected);
            exportDlg->DecimalBox()->setCurrentIndex(decimal);
            exportDlg->PathEdit()->clear();
            QTest::keyClicks(exportDlg->PathEdit(), path);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
};

// The fields of a line: each in quotes and followed by the separator.
QStringList Fields(const QByteArray& line, const QByteArray& sep, bool& wellFormed)
{
    const QString text = platform::FromCp1250(line);
    const QString s = QString::fromLatin1(sep);
    wellFormed = text.startsWith(u'"') && text.endsWith(QStringLiteral("\"") + s);
    if (!wellFormed)
        return {};
    return text.mid(1, text.size() - 2 - s.size()).split(QStringLiteral("\"") + s + QStringLiteral("\""));
}

// Every line of the export against the list on screen: the preamble with
// the instrument and the window, the header with the list's captions, one
// row per record with its time, the seconds from the window's start and the
// texts the list shows (points as commas with "čárka"), and the closing
// lines, with both separators.
TEST_F(VKArchivExportTest, TheExportHoldsWhatTheListShows)
{
    WriteBlocks(3);
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    const CTime from = ShowWindow(view, 300, 1500);
    const struct {
        const char* what;
        int decimal;
        QByteArray sep;
    } cases[] = {{"čárka", charts::kCsvDecimalComma, ";"}, {"tečka", charts::kCsvDecimalPoint, ","}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = m_dir.filePath(QStringLiteral("vystup"));
        QFile::remove(out + QStringLiteral(".csv"));
        ui::ScriptedMessageBoxes boxes;
        Export(view, out, c.decimal);
        EXPECT_TRUE(boxes.Requests().empty());
        const QList<QByteArray> lines = Read(out + QStringLiteral(".csv")).split('\n');
        charts::CArchiveValueModel& model = view->List()->Model();
        const int rows = model.rowCount();
        const int columns = model.columnCount();
        ASSERT_GT(rows, 10);
        ASSERT_EQ(lines.size(), 5 + rows + 3 + 1);
        EXPECT_TRUE(lines.back().isEmpty());
        for (int i = 0; i + 1 < lines.size(); ++i)
            ASSERT_TRUE(lines[i].endsWith('\r')) << i;
        const auto line = [&](int i) { return lines[i].chopped(1); };
        const QString format = QStringLiteral("%d.%m.%y %H:%M:%S");
        const CTime to(from.GetTime() + 1200);
        const QByteArray pad = c.sep.repeated(columns - 1);
        EXPECT_EQ(line(0), platform::ToCp1250(QString::fromUtf8("\"přístroj:\"")) + c.sep + "\"hala\"" + c.sep + pad);
        EXPECT_EQ(line(1), "\"od:\"" + c.sep + "\"" + from.Format(format).toLatin1() + "\"" + c.sep + pad);
        EXPECT_EQ(line(2), "\"do:\"" + c.sep + "\"" + to.Format(format).toLatin1() + "\"" + c.sep + pad);
        EXPECT_EQ(line(3), QByteArray());
        bool formed = false;
        const QStringList header = Fields(line(4), c.sep, formed);
        ASSERT_TRUE(formed);
        ASSERT_EQ(header.size(), columns + 1);
        EXPECT_EQ(header[0], QString::fromUtf8("Čas1"));
        EXPECT_EQ(header[1], QString::fromUtf8("Čas2 [s]"));
        for (int col = 1; col < columns; ++col)
            EXPECT_EQ(header[col + 1], model.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString()) << col;
        for (int r = 0; r < rows; ++r) {
            const QStringList fields = Fields(line(5 + r), c.sep, formed);
            ASSERT_TRUE(formed) << r;
            ASSERT_EQ(fields.size(), columns + 1) << r;
            const QString time = model.data(model.index(r, 0), Qt::DisplayRole).toString();
            EXPECT_EQ(fields[0], time) << r;
            const QDateTime shown = QDateTime::fromString(QString::number(from.GetYear()) + u' ' + time,
                                                         QStringLiteral("yyyy dd.MM HH:mm:ss"));
            EXPECT_EQ(fields[1].toLongLong(), shown.toSecsSinceEpoch() - std::int64_t(from.GetTime())) << r;
            for (int col = 1; col < columns; ++col) {
                QString shownText = model.data(model.index(r, col), Qt::DisplayRole).toString();
                if (c.decimal == charts::kCsvDecimalComma)
                    shownText.replace(u'.', u',');
                EXPECT_EQ(fields[col + 1], shownText) << r << ' ' << col;
            }
        }
        for (int i = 5 + rows; i < 8 + rows; ++i)
            EXPECT_EQ(line(i), c.sep.repeated(columns)) << i;
    }
}

// The export onto a real disk that is full, or has room for part of the
// file only, small (one the save file's buffer would hold whole) or large:
// one box names the file and says the disk is full, the earlier export of
// that name stays byte for byte, and nothing else is left on the disk. With
// room enough it lands whole, as it does elsewhere.
TEST_F(VKArchivExportTest, AnExportOntoAFullDiskIsToldAndKeepsTheEarlierFile)
{
    WriteBlocks(60);
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    const struct {
        const char* what;
        int windowTo; // seconds after the file's start; 0: the whole file
    } sizes[] = {{"large", 0}, {"small", 1500}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.what);
        if (size.windowTo > 0)
            ShowWindow(view, 300, size.windowTo);
        const QString whole = m_dir.filePath(QStringLiteral("cela.csv"));
        QFile::remove(whole);
        Export(view, whole, charts::kCsvDecimalComma);
        const QByteArray expected = Read(whole);
        if (size.windowTo > 0)
            ASSERT_LT(expected.size(), 16 * 1024);
        else
            ASSERT_GT(expected.size(), 16 * 1024);
        ASSERT_GT(expected.count('\n'), 10);

        const struct {
            const char* what;
            qint64 room;
            bool lands;
        } cases[] = {
            {"no room", 0, false},
            {"room for a small part", 3000, false},
            {"room for a page", 4096, false},
            {"room for half", expected.size() / 2, false},
            {"room enough", 2 * expected.size() + 65536, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            testsupport::SmallDisk disk;
            std::string why;
            const QString folder = disk.Prepare(m_dir.path(), why);
            if (folder.isEmpty())
                GTEST_SKIP() << why;
            const QString out = QDir(folder).filePath(QStringLiteral("vystup.csv"));
            const QByteArray earlier = "\"p\xF8\xEDstroj:\";\"hala\";\r\n";
            {
                QFile file(out);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(earlier);
            }
            disk.FillLeaving(c.room);
            ui::ScriptedMessageBoxes boxes;
            Export(view, out, charts::kCsvDecimalComma);
            // A small export may fit in a few pages' room.
            constexpr qint64 kPage = 4096;
            if (c.lands || c.room >= (expected.size() + kPage - 1) / kPage * kPage) {
                EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
                EXPECT_EQ(Read(out), expected);
            } else {
                ASSERT_EQ(boxes.Requests().size(), 1u);
                const QString told = boxes.Requests()[0].text;
                EXPECT_TRUE(told.contains(QDir::toNativeSeparators(out))) << told.toStdString();
                EXPECT_TRUE(told.contains(QString::fromUtf8("na disku není volné místo"))) << told.toStdString();
                EXPECT_TRUE(told.contains(QString::fromUtf8("Dřívější soubor zůstal beze změny.")))
                    << told.toStdString();
                EXPECT_EQ(Read(out), earlier);
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      (QStringList{QStringLiteral("filler"), QStringLiteral("vystup.csv")}));
        }
    }
}

// The list printed to a file (the print dialog's PDF printer) on a real
// disk that is full, has room for part of the printout, or enough: one box
// names the file and says it was not written whole, the earlier file stays
// byte for byte and nothing else is left on the disk; with room the
// printout lands whole, page for page as one printed elsewhere.
TEST_F(VKArchivExportTest, APrintoutToAFullDiskIsToldAndKeepsTheEarlierFile)
{
    PDFCHECK_REQUIRE_TOOLS();
    WriteBlocks(60);
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    auto* tab = view->Modes().RangeBar()->findChild<QTabBar*>();
    ASSERT_TRUE(tab);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->tabRect(1).center());
    ASSERT_EQ(view->Mode(), 1);
    auto* print = view->Modes().RangeBar()->findChild<QToolButton*>(QString::number(CGraphRangeBar::kPrint));
    ASSERT_TRUE(print);
    CArchivDocHooks::Instance().runDialog = [](QDialog&) { return int(QDialog::Accepted); };
    pdfcheck::PdfJobs jobs;
    {
        ui::ScriptedMessageBoxes boxes;
        QTest::mouseClick(print, Qt::LeftButton);
        ASSERT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
    }
    const int pages = pdfcheck::PageCount(jobs.Path());
    const qint64 size = QFileInfo(jobs.Path()).size();
    ASSERT_GE(pages, 1);

    const struct {
        const char* what;
        qint64 room;
        bool lands;
    } cases[] = {
        {"no room", 0, false},
        {"room for a page", 4096, false},
        {"room for half", size / 2, false},
        {"room enough", 2 * size + 65536, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmallDisk disk;
        std::string why;
        const QString folder = disk.Prepare(m_dir.path(), why);
        if (folder.isEmpty())
            GTEST_SKIP() << why;
        jobs.outputPath = QDir(folder).filePath(QStringLiteral("tisk.pdf"));
        const QByteArray earlier = "%PDF-1.4 dříve\n%%EOF\n";
        {
            QFile file(jobs.outputPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        disk.FillLeaving(c.room);
        ui::ScriptedMessageBoxes boxes;
        QTest::mouseClick(print, Qt::LeftButton);
        if (c.lands) {
            EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
            EXPECT_EQ(pdfcheck::PageCount(jobs.outputPath), pages);
        } else {
            ASSERT_EQ(boxes.Requests().size(), 1u);
            const QString told = boxes.Requests()[0].text;
            const QString named = QString::fromUtf8("„%1“").arg(QDir::toNativeSeparators(jobs.outputPath));
            EXPECT_TRUE(told.contains(named)) << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromUtf8("disk je nejspíš plný"))) << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromUtf8("Dřívější soubor zůstal beze změny."))) << told.toStdString();
            EXPECT_EQ(Read(jobs.outputPath), earlier);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("filler"), QStringLiteral("tisk.pdf")}));
    }
}

// The archive's own disk is full (the recording filled it) while the export
// goes where there is room: the export's private copy of the archive is made
// in the temporary folder instead, and the file holds every row, as an
// export made with room does. With no room for a copy anywhere, one box says
// the values cannot be exported and no file is written.
TEST_F(VKArchivExportTest, AnArchiveOnAFullDiskIsExportedThroughACopyElsewhere)
{
    WriteBlocks(6);
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    ShowWindow(view, 300, 3000);
    const QString withRoom = m_dir.filePath(QStringLiteral("s-mistem.csv"));
    Export(view, withRoom, charts::kCsvDecimalComma);
    const QByteArray expected = Read(withRoom);
    ASSERT_GT(expected.count('\n'), 40);

    const QString archiveFolder = m_dir.path() + QLatin1Char('/');
    // A temporary folder of the test's own, so that what is left there is
    // this test's.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(elsewhere.path()));
    const auto restoreTemp = qScopeGuard([&] {
        if (savedTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    });
    const struct {
        const char* what;
        bool tempFolderFull;
    } cases[] = {{"room in the temporary folder", false}, {"no room anywhere", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::FullDisk disk([&](const std::string& path) {
            return c.tempFolderFull || QFile::decodeName(path.c_str()).startsWith(archiveFolder);
        });
        disk.full = true;
        const QString out = m_dir.filePath(QStringLiteral("vystup.csv"));
        QFile::remove(out);
        ui::ScriptedMessageBoxes boxes;
        Export(view, out, charts::kCsvDecimalComma);
        if (!c.tempFolderFull) {
            EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
            EXPECT_EQ(Read(out), expected);
        } else {
            ASSERT_EQ(boxes.Requests().size(), 1u);
            EXPECT_TRUE(boxes.Requests()[0].text.startsWith(
                QString::fromUtf8("Hodnoty nelze exportovat: dočasnou kopii archivu se nepodařilo vytvořit.")))
                << boxes.Requests()[0].text.toStdString();
            EXPECT_FALSE(QFile::exists(out));
        }
        // No copy is left behind, beside the archive or in the temporary folder.
        EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*temp.vk")}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
    }
}

} // namespace
