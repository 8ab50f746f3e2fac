// A file saved whole or not at all: a write the disk cuts short, whether a
// call tells it or not, leaves the earlier file byte for byte, nothing else
// beside it, and a reason for the user.
#include "platform/SaveFile.h"
#include "support/FileWrites.h"
#include "support/ShortWrites.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

using platform::SaveFile;

namespace {

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool Put(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QStringList Files(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // An export of 9,269 bytes in lines, as the one the disk cut short.
    static QByteArray Export()
    {
        QByteArray bytes;
        for (int row = 0; bytes.size() < 9269; ++row)
            bytes += QByteArray("\"01.02.09 10:00:00\";\"") + QByteArray::number(row) + "\";\"231.5\";\r\n";
        return bytes.left(9269);
    }

    QTemporaryDir m_dir;
};

} // namespace

// The disk refuses part of the bytes: a file size limit cuts the very write
// that QSaveFile buffers last (its commit reported success and renamed the
// cut file over the earlier one), and the seam cuts the file silently after
// every call has gone through (what commit() cannot tell at all).
TEST_F(SaveFileTest, AWriteThatDidNotLandWholeKeepsTheEarlierFileAndIsTold)
{
    const QByteArray bytes = Export();
    struct Case {
        const char* what;
        std::optional<QByteArray> earlier;
        bool silent; // the seam, else a real limit of 4096 bytes
    } const cases[] = {
        {"cut by the disk, over an earlier file", QByteArray("\"přístroj:\";\"Hala\";\r\n"), false},
        {"cut by the disk, no earlier file", std::nullopt, false},
        {"cut unseen, over an earlier file", QByteArray("\"přístroj:\";\"Hala\";\r\n"), true},
        {"cut unseen, no earlier file", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = m_dir.filePath(QString::fromLatin1(c.what));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/data.csv");
        if (c.earlier) {
            ASSERT_TRUE(Put(path, *c.earlier));
        }
        const QStringList before = Files(folder);

        bool saved = true;
        QString reason;
        if (c.silent) {
            const testsupport::ShortWrites cut(QStringLiteral("data.csv"), bytes.size() - 1077, true);
            saved = platform::SaveWholeFile(path, bytes, reason);
        } else {
            testsupport::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.Valid());
            saved = platform::SaveWholeFile(path, bytes, reason);
        }

        EXPECT_FALSE(saved);
        EXPECT_EQ(Files(folder), before);
        if (c.earlier) {
            EXPECT_EQ(Read(path), *c.earlier);
            EXPECT_TRUE(reason.endsWith(QString::fromUtf8("Dřívější soubor zůstal beze změny."))) << reason.toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(path));
        }
        EXPECT_FALSE(reason.isEmpty());
    }
}

// The same bytes with room for them replace the earlier file, and only the
// file is left.
TEST_F(SaveFileTest, AWholeWriteReplacesTheEarlierFile)
{
    const QString path = m_dir.filePath(QStringLiteral("data.csv"));
    ASSERT_TRUE(Put(path, "starý"));
    QString reason = QStringLiteral("?");
    EXPECT_TRUE(platform::SaveWholeFile(path, Export(), reason));
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_EQ(Read(path), Export());
    EXPECT_EQ(Files(m_dir.path()), QStringList{QStringLiteral("data.csv")});
}

// A disk with no room left, injected and real (a small tmpfs of its own,
// left out where no mount can be had): the reason says that the disk is
// full, and the earlier file stays.
TEST_F(SaveFileTest, AFullDiskIsNamedAsSuch)
{
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "a full tmpfs" : "injected");
        testsupport::SmallDisk disk;
        std::optional<testsupport::ShortWrites> injected;
        QString folder = m_dir.path();
        if (real) {
            std::string why;
            folder = disk.Prepare(m_dir.path(), why);
            if (folder.isEmpty()) {
                std::cout << "the real disk is left out: " << why << '\n';
                continue;
            }
        } else {
            injected.emplace(QStringLiteral("data.csv"), 100, false);
        }
        const QString path = QDir(folder).filePath(QStringLiteral("data.csv"));
        ASSERT_TRUE(Put(path, "starý"));
        if (real)
            disk.Fill();
        SaveFile file(path);
        const bool saved = file.Open() && file.Write(Export()) && file.Commit();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(file.NoSpace());
        EXPECT_EQ(file.Reason(), QString::fromUtf8("na disku není volné místo. Dřívější soubor zůstal beze změny."));
        EXPECT_EQ(Read(path), "starý");
        if (real)
            disk.Free();
        QFile::remove(path);
    }
}
