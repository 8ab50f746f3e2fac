// The program ended by a signal while its disk is full: the blocks it holds
// cannot be written and nobody may be there to read a box about them (a
// log-out, a shut-down), so it says so in its log and ends.
#include "e2e/RecordingRun.h"

#include "link/Pristroj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using e2e::FamilyTraits;
using e2e::RecordingRun;

const FamilyTraits kVK{"VK", sim::Family::VK, CPristroj::kVK, ".vk", 0x3A, 130};

// The program in a user and mount namespace of its own, its data folder a
// small tmpfs that a file in the control folder fills to the last byte. The
// program takes the wrapper's process, so a signal meant for it reaches it,
// and the filler ends with it.
const char* kWrapper = R"(#!/bin/sh
exec unshare --user --map-root-user --mount /bin/sh -c '
  mount -t tmpfs -o size=2m small "$DISK_DATA" || exit 97
  mkdir -p "$DISK_DATA/$DISK_NAME"
  (
    while kill -0 $$ 2>/dev/null; do
      if [ -f "$DISK_CTL/fill" ]; then rm -f "$DISK_CTL/fill"
        dd if=/dev/zero of="$DISK_DATA/filler" bs=65536 2>/dev/null
        dd if=/dev/zero of="$DISK_DATA/filler2" bs=4096 2>/dev/null
        dd if=/dev/zero of="$DISK_DATA/filler3" bs=1 2>/dev/null
        touch "$DISK_CTL/filled"; fi
      sleep 0.2
    done
  ) &
  exec "$DISK_PROGRAM"
'
)";

bool CanMountASmallDisk()
{
    QTemporaryDir dir;
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                            QStringLiteral("--mount"), QStringLiteral("mount"), QStringLiteral("-t"),
                                            QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=2m"),
                                            QStringLiteral("small"), dir.path()});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

TEST(FullDiskExitTest, ASignalWithTheDiskStillFullEndsTheProgramAndLogsWhatWasLost)
{
    if (!CanMountASmallDisk())
        GTEST_SKIP() << "no user and mount namespace for a small disk here";
    RecordingRun run;
    ASSERT_TRUE(run.Valid());
    QTemporaryDir control;
    ASSERT_TRUE(control.isValid());
    const QString name = QStringLiteral("Analyzator");
    e2e::ServedValues& served = run.AddInstrument(kVK, name, 1);
    run.SetInstrumentValue(name, QStringLiteral("intervalMereni"), 1);
    run.SetInstrumentValue(name, QStringLiteral("intervalZapisovani"), 5);
    const QString data = QFileInfo(QFileInfo(run.ArchivePath(name)).path()).path();
    const QString wrapper = control.filePath(QStringLiteral("wrap.sh"));
    {
        QFile file(wrapper);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kWrapper);
    }
    QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString error;
    ASSERT_TRUE(run.Start(error, wrapper,
                          {QStringLiteral("DISK_DATA=") + data, QStringLiteral("DISK_CTL=") + control.path(),
                           QStringLiteral("DISK_NAME=") + name,
                           QStringLiteral("DISK_PROGRAM=") + QStringLiteral(QORIN01_PATH)}))
        << error.toStdString();
    ASSERT_TRUE(run.WaitFor([&] { return served.Count() >= 8; }, 180s)) << run.Output().toStdString();

    QFile fill(control.filePath(QStringLiteral("fill")));
    ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
    fill.close();
    ASSERT_TRUE(run.WaitFor([&] { return QFile::exists(control.filePath(QStringLiteral("filled"))); }, 60s))
        << run.Output().toStdString();
    // Long enough for blocks to be refused and held.
    const int before = served.Count();
    ASSERT_TRUE(run.WaitFor([&] { return served.Count() >= before + 12; }, 120s)) << run.Output().toStdString();

    EXPECT_EQ(run.Terminate(), 0) << "the program did not end after the signal:\n" << run.Output().toStdString();
    EXPECT_TRUE(run.Output().contains(QStringLiteral("given up"))) << run.Output().toStdString();
}

} // namespace
