// Each library folder includes only its own headers and those of the
// library folders before it, in the order the build adds them: a header of
// a later library is no build error (every library sees the whole tree), so
// only this check keeps the order.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The folder of `folders` that holds `path` (relative, with '/'): the
// longest that begins it, so that platform/ui is not taken for platform;
// -1 for none.
qsizetype FolderOf(const QString& path, const QStringList& folders)
{
    qsizetype found = -1;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (path.startsWith(folders[i] + u'/') && (found < 0 || folders[i].size() > folders[found].size()))
            found = i;
    }
    return found;
}

struct Scan {
    int files = 0;
    QStringList upward; // "file:line: includes "header" (its folder comes after the file's)"
};

// Every include, in the sources of the library folders under `root`, of a
// header that lies in a library folder after the including file's.
Scan UpwardIncludes(const QString& root, const QStringList& folders)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^">]+)[">])"));
    const QDir base(root);
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator it(base.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.inc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << base.relativeFilePath(it.next());
    }
    files.removeDuplicates();
    files.sort();
    Scan scan;
    for (const QString& file : files) {
        const qsizetype own = FolderOf(file, folders);
        QFile source(base.filePath(file));
        if (!source.open(QIODevice::ReadOnly)) {
            scan.upward << file + QStringLiteral(": cannot be read");
            continue;
        }
        ++scan.files;
        int line = 0;
        while (!source.atEnd()) {
            ++line;
            const QRegularExpressionMatch match = include.match(QString::fromUtf8(source.readLine()));
            if (!match.hasMatch())
                continue;
            const QString header = match.captured(1);
            const qsizetype theirs = FolderOf(header, folders);
            if (theirs > own)
                scan.upward << QStringLiteral("%1:%2: includes \"%3\" (%4 comes after %5)")
                                   .arg(file)
                                   .arg(line)
                                   .arg(header, folders[theirs], folders[own]);
        }
    }
    return scan;
}

QString SourceDir()
{
    const char* dir = std::getenv("QORIN_SOURCE_DIR");
    return QString::fromLocal8Bit(dir && *dir ? dir : QORIN_SOURCE_DIR_FALLBACK);
}

TEST(LayerIncludes, NoLibraryIncludesALibraryAfterIt)
{
    const QStringList folders = QStringLiteral(QORIN_LIBRARY_FOLDERS).split(u',');
    ASSERT_GT(folders.size(), 10);
    for (const QString& folder : folders)
        EXPECT_TRUE(QDir(SourceDir()).exists(folder)) << folder.toStdString() << " is not in " << SourceDir().toStdString();
    const Scan scan = UpwardIncludes(SourceDir(), folders);
    EXPECT_GT(scan.files, 500);
    EXPECT_TRUE(scan.upward.isEmpty()) << "includes that run up the library order:\n"
                                       << scan.upward.join(u'\n').toStdString();
}

// The check on a small tree: what it must name, with the file and the line,
// and what it must let be (the file's own folder, folders before it, a
// folder nested in an earlier one that comes later, headers of no library).
TEST(LayerIncludes, TheCheckNamesEachIncludeThatRunsUpAndNoOther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList folders{QStringLiteral("low"), QStringLiteral("high"), QStringLiteral("low/top")};
    const struct {
        const char* file;
        const char* text;
    } files[] = {
        {"low/Low.h", "#pragma once\n#include \"high/High.h\"\n#include <vector>\n  #  include \"low/top/Top.h\"\n"},
        {"low/Low.cpp", "#include \"low/Low.h\"\n#include \"Local.h\"\n#include <QString>\n// #include \"high/High.h\"\n"},
        {"high/High.h", "#include \"low/Low.h\"\n#include \"high/Other.h\"\n#include \"tests/Tool.h\"\n"},
        {"low/top/Top.h", "#include \"high/High.h\"\n#include \"low/Low.h\"\n"},
        {"low/top/Top.inc", "#include <high/High.h>\n"},
    };
    for (const auto& f : files) {
        const QString path = dir.filePath(QString::fromUtf8(f.file));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.text);
    }

    const Scan scan = UpwardIncludes(dir.path(), folders);
    EXPECT_EQ(scan.files, 5);
    EXPECT_EQ(scan.upward, (QStringList{
                               QStringLiteral("low/Low.h:2: includes \"high/High.h\" (high comes after low)"),
                               QStringLiteral("low/Low.h:4: includes \"low/top/Top.h\" (low/top comes after low)"),
                           }))
        << scan.upward.join(u'\n').toStdString();
}

} // namespace
