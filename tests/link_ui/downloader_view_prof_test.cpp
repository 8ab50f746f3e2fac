// The profile download window with a scripted worker.
#include "link/DownloadFile.h"
#include "link_ui/DownloaderDoc.h"
#include "link_ui/DownloaderViewProf.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/EventPass.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Writes part of the profile through the download file, as the real worker
// does, then waits until the test lets it end with a result; a cancelled job
// ends as the real worker does, and only a finished one puts its file in place.
struct FakeProfileWorker {
    // Guards release, result, hadStatus and paths, which both the worker body and the test's
    // Release and checks touch.
    std::mutex lock;
    std::condition_variable cv;
    // A one-shot flag: the worker clears it after waking, so each Release ends one job only, and a
    // retried job waits for a Release of its own.
    bool release = false;
    int result = kDownloadOk;
    std::vector<BOOL> hadStatus;
    std::vector<QString> paths;

    // The returned worker captures this, so the fixture's FakeProfileWorker must outlive every
    // job; TearDown waits for the document to go for that reason.
    CDownloaderViewProf::Worker Make()
    {
        return [this](CProfileDownloadJob& job) {
            CDownloadFile file;
            // The file is created at the job's temp path and only finished below for a kDownloadOk
            // result, so a cancelled or failed job leaves no profile file behind.
            if (file.Create(job.m_tempPath))
                file.Store(QByteArray("profile"));
            job.SetIdentText(QStringLiteral("PJW 3"));
            job.SetIdentReady(TRUE);
            job.SetProgress(QStringLiteral("Stahuji 3 záznam z 60."), 20);
            std::unique_lock guard(lock);
            // One entry per job, so hadStatus.size() counts the tries.
            hadStatus.push_back(job.m_hasStatus);
            paths.push_back(job.m_tempPath);
            // The 10 ms bound lets a cancel, which makes IsRunning false without notifying, end
            // the wait too.
            while (!release && job.IsRunning())
                cv.wait_for(guard, std::chrono::milliseconds(10));
            release = false;
            // A job no longer running ends as kDownloadCancelled whatever result Release gave.
            job.m_result = job.IsRunning() ? result : kDownloadCancelled;
            if (job.m_result == kDownloadOk)
                file.Finish();
        };
    }
    void Release(int withResult)
    {
        std::lock_guard guard(lock);
        result = withResult;
        release = true;
        cv.notify_all();
    }
};

class DownloaderViewProfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AddDownloaderTemplates(manager);
        instrument.m_nazev = QStringLiteral("Hala");
        instrument.SetType(CPristroj::kVK, FALSE);
        file = dir.filePath(QStringLiteral("hala_MP_Y09D0305.pro"));
    }
    // Releasing with kDownloadCancelled ends a worker still waiting, and events are run until the
    // document is destroyed, so no job outlives the fixture's members.
    void TearDown() override
    {
        worker.Release(kDownloadCancelled);
        while (document)
            testsupport::EventPass();
    }
    // The worker and opener are set before StartProfileDownload, so the started download uses the
    // scripted worker and opening a finished profile only records its path.
    CDownloaderViewProf& Open(const CProfileStatus* status)
    {
        ui::CDocTemplate* found =
            manager.FindTemplate(ui::CDocTemplate::regFileTypeName, QStringLiteral("Profile Downloader"));
        EXPECT_NE(found, nullptr);
        auto* doc = dynamic_cast<CDownloaderDoc*>(found->OpenDocumentFile(QString(), false));
        document = doc;
        auto* view = dynamic_cast<CDownloaderViewProf*>(doc->FirstView());
        view->SetWorker(worker.Make());
        view->SetOpener([this](const QString& path) { opened.push_back(path); });
        doc->StartProfileDownload(instrument, file, 1, platform::CTime(2009, 3, 5, 0, 0, 0), status);
        return *view;
    }
    // Runs events for at most 20 seconds and returns the condition's last value.
    template <class F>
    static bool Until(F done)
    {
        const QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            testsupport::EventPass();
        return done();
    }

    QTemporaryDir dir;
    ui::CDocManager manager;
    CPristroj instrument;
    QString file;
    FakeProfileWorker worker;
    // A QPointer becomes null when the document is destroyed, which is how the tests see the
    // window close.
    QPointer<ui::CDocument> document;
    std::vector<QString> opened;
};

TEST_F(DownloaderViewProfTest, AFinishedProfileOpensAndTheWindowCloses)
{
    const CProfileStatus status;
    CDownloaderViewProf& view = Open(&status);
    EXPECT_EQ(view.Text(CDownloaderViewProf::IdKind), QStringLiteral("Maximální profil"));
    EXPECT_EQ(view.Text(CDownloaderViewProf::IdDate), QStringLiteral("05.03.09 00:00:00"));
    EXPECT_EQ(document->GetTitle(), QStringLiteral("Hala"));
    // The ident and status are set by the worker, so the test waits for them to reach the window.
    ASSERT_TRUE(Until([&] { return view.Text(CDownloaderViewProf::IdIdent) == QStringLiteral("PJW 3"); }));
    ASSERT_TRUE(Until([&] { return view.Text(CDownloaderViewProf::IdStatus).startsWith(QStringLiteral("Stahuji")); }));
    worker.Release(kDownloadOk);
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    EXPECT_EQ(opened, std::vector<QString>{file});
    EXPECT_TRUE(QFile::exists(file));
    // TRUE because a status was passed to Open.
    EXPECT_EQ(worker.hadStatus, std::vector<BOOL>{TRUE});
}

// A download that is cancelled, or fails and is not tried again, leaves no
// profile file, and a profile of that day downloaded earlier (the user chose
// to replace it) stays as it was.
TEST_F(DownloaderViewProfTest, ADownloadThatDoesNotFinishLeavesTheEarlierProfileAsItWas)
{
    struct Case {
        const char* what;
        bool earlier;
        bool cancel; // else a failed link, not retried
    } const cases[] = {
        {"cancelled, no earlier profile", false, true},
        {"cancelled over an earlier profile", true, true},
        {"failed over an earlier profile", true, false},
    };
    // Each case starts without a profile file, then writes the earlier one only when the case has
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        if (c.earlier) {
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier profile");
        }
        // Every message box is answered Cancel, so the failed case is not tried again.
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Cancel);
        CDownloaderViewProf& view = Open(nullptr);
        ASSERT_TRUE(Until([&] { return view.Text(CDownloaderViewProf::IdStatus).startsWith(QStringLiteral("Stahuji")); }));
        if (c.cancel)
            static_cast<QPushButton*>(view.Control(CDownloaderViewProf::IdCancel))->click();
        else
            worker.Release(kDownloadLinkFailed);
        ASSERT_TRUE(Until([&] { return document.isNull(); }));
        if (c.earlier) {
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "earlier profile");
        } else {
            EXPECT_FALSE(QFile::exists(file));
        }
        EXPECT_TRUE(opened.empty());
        // The folder holds only the earlier profile or nothing, so no partial download is left
        // beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), c.earlier ? QStringList{QFileInfo(file).fileName()} : QStringList{});
    }
}

TEST_F(DownloaderViewProfTest, ARetryReadsTheStatusFromTheInstrument)
{
    const CProfileStatus status;
    Open(&status);
    // Answers in order: the first failure's box gets Retry, the second's Cancel, which ends the
    // download.
    ui::ScriptedMessageBoxes boxes;
    boxes.Answer(ui::MsgAnswer::Retry);
    boxes.Answer(ui::MsgAnswer::Cancel);
    worker.Release(kDownloadLinkFailed);
    // The retry has started once a second job has recorded its status flag.
    ASSERT_TRUE(Until([&] { return worker.hadStatus.size() == 2; }));
    worker.Release(kDownloadLinkFailed);
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    // FALSE on the second try: the retry does not reuse the status given to Open and reads it from
    // the instrument.
    EXPECT_EQ(worker.hadStatus, (std::vector<BOOL>{TRUE, FALSE}));
    // The retry fetches into the same file as the first try.
    EXPECT_EQ(worker.paths, (std::vector<QString>{file, file}));
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(DownloaderViewProfTest, AProgramWithoutTheProfileWindowStartsNothing)
{
    ui::CDocManager empty;
    // A manager with no templates has no Profile Downloader, so nothing opens and null comes back.
    EXPECT_EQ(OpenProfileDownloader(empty, instrument, file, 0, platform::CTime(), nullptr), nullptr);
}

} // namespace
