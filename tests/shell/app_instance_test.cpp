/*
 * Checks that a start holding a name lets a second start with the same name either hand an
 * existing file to the holder at once or wait and then give up. Each test takes a fresh name, and
 * the pauses between tries are recorded by a callback rather than slept. The handed path reaches
 * the holder through FileRequested only while events are processed.
 */
#include "shell/SingleInstance.h"
#include "support/EventPass.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// A random UUID keeps each test's name apart from every other run and test.
QString UniqueName()
{
    return QStringLiteral("MavexRunTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

struct Pauses {
    std::vector<int> waits;
    // The returned pause stores each requested wait in milliseconds; it captures this, so the
    // Pauses must outlive the Acquire that uses it.
    CSingleInstance::Pause Record()
    {
        return [this](int ms) { waits.push_back(ms); };
    }
};

TEST(AppSingleInstance, SecondStartHandsItsFileToTheFirstAndEnds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hala.vk"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    const QString name = UniqueName();
    Pauses pauses;
    CSingleInstance first(name);
    ASSERT_TRUE(first.Acquire(QString(), pauses.Record()));
    QStringList received;
    QObject::connect(&first, &CSingleInstance::FileRequested, [&](const QString& path) { received << path; });

    CSingleInstance second(name);
    EXPECT_FALSE(second.Acquire(file, pauses.Record()));
    EXPECT_TRUE(pauses.waits.empty()); // handed over at once

    // The path arrives through events, so they are processed in 50 ms passes for up to ten
    // seconds.
    const QDeadlineTimer deadline(10000);
    while (received.isEmpty() && !deadline.hasExpired())
        testsupport::EventPass(50);
    EXPECT_EQ(received, QStringList{file});
}

// Without a file to hand over (or with one that does not exist) the second
// start waits for the first to end, three times, and then gives up.
TEST(AppSingleInstance, SecondStartWithoutAnExistingFileWaitsAndGivesUp)
{
    const QString name = UniqueName();
    CSingleInstance first(name);
    ASSERT_TRUE(first.Acquire(QString(), [](int) {}));
    for (const QString& file : {QString(), QStringLiteral("/nonexistent/hala.vk")}) {
        Pauses pauses;
        CSingleInstance second(name);
        EXPECT_FALSE(second.Acquire(file, pauses.Record())) << file.toStdString();
        EXPECT_EQ(pauses.waits, CSingleInstance::RetryWaitsMs());
    }
}

TEST(AppSingleInstance, StartFollowsWhenTheFirstHasEnded)
{
    const QString name = UniqueName();
    auto first = std::make_unique<CSingleInstance>(name);
    ASSERT_TRUE(first->Acquire(QString(), [](int) {}));
    Pauses pauses;
    CSingleInstance second(name);
    // The first ends during the first wait.
    EXPECT_TRUE(second.Acquire(QString(), [&](int ms) {
        pauses.waits.push_back(ms);
        // Ending the first inside the pause frees the name, so the try after this one 2000 ms wait
        // succeeds and no more waits are recorded.
        first.reset();
    }));
    EXPECT_EQ(pauses.waits, std::vector<int>{2000});
}

} // namespace
