#include "StoreTestSupport.h"

#include "archive/store/ArchivSettingsCheck.h"

#include <QDir>
#include <QFile>

namespace storetest {
namespace {

// Each bad value: the message names the instrument and the value, and the
// store refuses to start, without touching a file. A folder that takes no
// file refuses only the recording, without a message of the store's own:
// the instrument measures on, and its thread tells the user so; the error
// text gives the reason.
TEST_F(StoreTest, SettingsThatCannotRunAreRefusedWithTheirValue)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("jen-cteni"));
    QFile::setPermissions(Path("jen-cteni"), QFile::ReadOwner | QFile::ExeOwner);
    const bool readOnlyHolds = !QFile(Path("jen-cteni/x")).open(QIODevice::WriteOnly); // not as root
    struct Case {
        const char* what;
        int interval, perBlock, total;
        QString name;
        const char* expected; // in the message; null: accepted
        bool notice = true;   // the store tells it itself
    } cases[] = {
        {"measuring interval 0", 0, 30, 3600, Path("a"), "\"intervalMereni\" má neplatnou hodnotu 0"},
        {"measuring interval below 0", -5, 30, 3600, Path("a"), "\"intervalMereni\" má neplatnou hodnotu -5"},
        {"recording interval 0", 10, 0, 3600, Path("a"), "\"intervalZapisovani\" má neplatnou hodnotu 0"},
        {"recording interval huge", 10, 1000000, 3600, Path("a"), "hodnotu 1000000"},
        {"overwrite period below 0", 10, 30, -1, Path("a"), "\"intervalPrepisovani\" má neplatnou hodnotu -1"},
        {"folder missing", 10, 30, 3600, Path("chybi/a"), "nelze zaznamenávat: složka archivu neexistuje", false},
        {"folder read-only", 10, 30, 3600, Path("jen-cteni/a"),
         readOnlyHolds ? "nelze zaznamenávat: do složky archivu nelze zapisovat" : nullptr, false},
        {"usual values", 10, 30, 604800, Path("a"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestArchivData data;
        Prepare(data);
        const std::size_t before = m_host.Notices().size();
        const int created =
            data.Create(c.total, c.perBlock, c.interval, c.name, TestArchivData::Extension(), TRUE, TRUE, "Kotelna");
        if (!c.expected) {
            EXPECT_EQ(created, 1);
            continue;
        }
        EXPECT_EQ(created, 0);
        const QString told = data.GetErrorText();
        EXPECT_TRUE(told.startsWith(QString::fromUtf8("Přístroj Kotelna:"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.expected))) << told.toStdString();
        ASSERT_EQ(m_host.Notices().size(), before + (c.notice ? 1 : 0));
        if (c.notice) {
            EXPECT_EQ(m_host.Notices().back(), told);
        }
        EXPECT_FALSE(QFile::exists(c.name + TestArchivData::Extension()));
    }
    QFile::setPermissions(Path("jen-cteni"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
} // namespace storetest
