/*
 * Drives the download window, opened through the "Downloader" template, with a scripted worker and
 * importer in place of a real instrument and archive. FakeWorker's closure runs on the job's
 * thread, reports progress, then blocks until the test calls Release or the job is cancelled,
 * writes to the job's temporary file and sets the result. The importer records every target it is
 * given and returns importResult. Each test opens the window, clicks its controls, and pumps
 * events with Until until the QPointer `document` goes null, which marks the window as closed;
 * ScriptedMessageBoxes captures and answers every box shown meanwhile.
 */
#include "link_ui/DownloaderDoc.h"
#include "link_ui/DownloaderView.h"
#include "platform/ui/ChildFrame.h"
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
#include <QTime>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A worker that reports progress, then waits until the test lets it end
// with the result it was given.
struct FakeWorker {
    // Guards release and result, which the test thread sets and the worker thread reads.
    std::mutex lock;
    std::condition_variable cv;
    // A one-shot flag: it is reset once a run has seen it, so the run that a retry starts waits
    // for a new Release.
    bool release = false;
    int result = kDownloadOk;
    // Counts the worker's starts; the retry test waits for the second one.
    int runs = 0;

    // The closure captures this, so the FakeWorker must outlive every job that runs it; as a
    // fixture member it does.
    CDownloaderView::Worker Make()
    {
        return [this](CDownloadJob& job) {
            // Progress is set before anything waits, so the status field shows "Čtu data." while
            // the worker is still held.
            job.SetProgress(QStringLiteral("Čtu data."), 40);
            std::unique_lock guard(lock);
            ++runs;
            // A cancel comes without a notification: the worker looks now and then.
            while (!release && job.IsRunning())
                cv.wait_for(guard, std::chrono::milliseconds(10));
            // Without this reset a retried run would skip its wait and finish at once with the old
            // result.
            release = false;
            // A cancel wins over a release that came at the same time: the job ends as cancelled
            // and writes no file.
            if (!job.IsRunning()) {
                job.m_result = kDownloadCancelled;
                return;
            }
            // The file gives the tests something to find on disk, kept or deleted, once the window
            // has closed.
            QFile file(job.m_tempPath);
            if (file.open(QIODevice::WriteOnly))
                file.write("records");
            // The result is set last, after the file is complete.
            job.m_result = result;
        };
    }
    // A Release that comes before the worker waits is not lost: the flag stays set and the next
    // run returns at once.
    void Release(int withResult = kDownloadOk)
    {
        std::lock_guard guard(lock);
        result = withResult;
        release = true;
        cv.notify_all();
    }
};

class DownloaderViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AddDownloaderTemplates(manager);
        instrument.m_nazev = QStringLiteral("Hala");
        // The archive base has no extension; the view derives names such as "hala-Off1.vk" from
        // it.
        instrument.m_soubor = QDir::toNativeSeparators(dir.filePath(QStringLiteral("hala")));
        instrument.SetType(CPristroj::kVK, FALSE);
    }
    void TearDown() override
    {
        // Ends a worker that is still held, then pumps events until the window's document is
        // destroyed.
        worker.Release(kDownloadCancelled);
        while (document)
            testsupport::EventPass();
    }
    // A download window whose worker and import are the test's.
    CDownloaderView& Open()
    {
        ui::CDocTemplate* found =
            manager.FindTemplate(ui::CDocTemplate::regFileTypeName, QStringLiteral("Downloader"));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_NE(found, nullptr);
        auto* doc = dynamic_cast<CDownloaderDoc*>(found->OpenDocumentFile(QString(), false));
        document = doc;
        auto* view = dynamic_cast<CDownloaderView*>(doc->FirstView());
        // The worker and the importer are replaced before StartDownload, so the real ones never
        // run.
        view->SetWorker(worker.Make());
        // The target is recorded before the result is checked, so imports that fail are counted
        // too. The temporary file is removed only on kImportDone, which is what a stored import
        // does.
        view->SetImporter([this](const CDownloadJob& job, const CDownloadTarget& target) -> int {
            imports.push_back(target);
            if (importResult != kImportDone)
                return importResult;
            QFile::remove(job.m_tempPath);
            return kImportDone;
        });
        doc->StartDownload(instrument);
        return *view;
    }
    template <class F>
    static bool Until(F done)
    {
        // Waits up to 20 s; done() is checked once more, so a condition that came true at the
        // deadline still passes.
        const QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            testsupport::EventPass();
        return done();
    }

    QTemporaryDir dir;
    ui::CDocManager manager;
    CPristroj instrument;
    FakeWorker worker;
    // Goes null when the document is deleted, which the tests take as the window having closed.
    QPointer<ui::CDocument> document;
    std::vector<CDownloadTarget> imports;
    // Tests change this before OK to make the import fail.
    int importResult = kImportDone;
};

} // namespace

// OK before the download ends takes the target and imports as soon as the
// worker is done; the progress shows meanwhile; the window then closes.
TEST_F(DownloaderViewTest, OkBeforeTheEndImportsIntoTheProposedNewFile)
{
    CDownloaderView& view = Open();
    const QString proposed = instrument.m_soubor + QStringLiteral("-Off1.vk");
    EXPECT_EQ(view.NewFile(), proposed);
    EXPECT_TRUE(view.ExistingFile().isEmpty());
    EXPECT_EQ(document->GetTitle(), QStringLiteral("Hala"));
    ASSERT_TRUE(Until([&] { return static_cast<QLineEdit*>(view.Control(CDownloaderView::IdStatus))->text() ==
                                   QStringLiteral("Čtu data."); }));

    // OK while the worker is still held only takes the target: nothing is imported yet and OK is
    // disabled.
    static_cast<QPushButton*>(view.Control(CDownloaderView::IdOk))->click();
    EXPECT_TRUE(imports.empty());
    EXPECT_FALSE(view.Control(CDownloaderView::IdOk)->isEnabled());
    worker.Release();
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    ASSERT_EQ(imports.size(), 1u);
    // Mode 0 is the new-file target.
    EXPECT_EQ(imports[0].mode, 0);
    EXPECT_EQ(imports[0].newFile, proposed);
}

// The file proposed for appending is the newest off-line download in the
// archive's folder whatever order the disk lists them in, and the new file
// takes the first free number.
TEST_F(DownloaderViewTest, TheNewestOffLineFileIsProposedForAppending)
{
    struct Case {
        std::vector<const char*> files;
        const char* existing; // "" for none
        const char* proposed;
    };
    // Numbers sort as numbers, so Off10 is newer than Off9. The new file takes the lowest free
    // number, 3 here, even though 10 exists. Files with other extensions are ignored, which leaves
    // hala.vk as the only archive.
    const Case cases[] = {
        {{}, "", "hala-Off1.vk"},
        {{"hala.vk"}, "hala.vk", "hala-Off1.vk"},
        {{"hala.vk", "hala-Off1.vk", "hala-Off2.vk"}, "hala-Off2.vk", "hala-Off3.vk"},
        {{"hala-Off10.vk", "hala-Off9.vk", "hala.vk", "hala-Off2.vk", "hala-Off1.vk"}, "hala-Off10.vk", "hala-Off3.vk"},
        {{"hala.vk", "hala-Off1.vkt", "hala-Off1.dat"}, "hala.vk", "hala-Off1.vk"},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so files from one case cannot affect the next.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const char* name : c.files) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            // Empty files are enough: only their names are looked at.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        instrument.m_soubor = QDir::toNativeSeparators(folder.filePath(QStringLiteral("hala")));
        const QString expected = *c.existing
                                     ? QDir::toNativeSeparators(folder.filePath(QString::fromUtf8(c.existing)))
                                     : QString();
        CDownloaderView& view = Open();
        EXPECT_EQ(static_cast<QLineEdit*>(view.Control(CDownloaderView::IdExistingFile))->text(), expected)
            << c.files.size();
        EXPECT_EQ(static_cast<QLineEdit*>(view.Control(CDownloaderView::IdNewFile))->text(),
                  QDir::toNativeSeparators(folder.filePath(QString::fromUtf8(c.proposed))))
            << c.files.size();
        // Cancels while the worker is still held; the worker sees the job stopped and ends as
        // cancelled.
        view.OnCancel();
        ASSERT_TRUE(Until([&] { return document.isNull(); }));
    }
}

TEST_F(DownloaderViewTest, TargetChecksKeepTheFormOpen)
{
    CDownloaderView& view = Open();
    worker.Release();
    ASSERT_TRUE(Until([&] { return view.IsFinished(); }));

    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    static_cast<QRadioButton*>(view.Control(CDownloaderView::IdExistingMode))->click();
    // A name without an extension; as checked below, the view adds ".vk".
    static_cast<QLineEdit*>(view.Control(CDownloaderView::IdExistingFile))->setText(dir.filePath(QStringLiteral("none")));
    view.OnOK();
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Zadaný soubor pro připojení záznamů neexistuje."));
    EXPECT_EQ(view.ExistingFile(), dir.filePath(QStringLiteral("none")) + QStringLiteral(".vk"));

    static_cast<QRadioButton*>(view.Control(CDownloaderView::IdNewMode))->click();
    // A path whose folder does not exist.
    static_cast<QLineEdit*>(view.Control(CDownloaderView::IdNewFile))->setText(QStringLiteral("/nonexistent/x/a"));
    view.OnOK();
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[1].text, QStringLiteral("Cesta k souboru neexistuje."));
    EXPECT_TRUE(imports.empty());
    // Neither failed check imports anything or closes the window.
    EXPECT_FALSE(document.isNull());

    // Closing a finished download without OK throws its file away.
    const QString temp = view.Job()->m_tempPath;
    ASSERT_TRUE(QFile::exists(temp));
    view.OnCancel();
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(DownloaderViewTest, FailureOffersARetryAndCancelDuringTheDownloadClosesQuietly)
{
    CDownloaderView& view = Open();
    {
        // Answering Retry starts the worker a second time; its release flag was reset, so that run
        // waits again.
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Retry);
        worker.Release(kDownloadReadFailed);
        ASSERT_TRUE(Until([&] { return worker.runs == 2; }));
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
    }
    EXPECT_TRUE(view.IsWorkerRunning());
    // Any box during the cancel would be captured here; none is expected.
    ui::ScriptedMessageBoxes none(ui::MsgAnswer::Cancel);
    view.OnCancel(); // only cancels; the window goes when the worker has stopped
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    EXPECT_TRUE(none.Requests().empty());
    EXPECT_TRUE(imports.empty());
}

// An import that stored nothing keeps the window open for another target,
// and closing it then leaves the downloaded file where it is.
TEST_F(DownloaderViewTest, ImportThatStoresNothingKeepsTheDownloadOnClose)
{
    CDownloaderView& view = Open();
    // Set before OK, so the first import reports that it stored nothing.
    importResult = kImportNothingStored;
    worker.Release();
    ASSERT_TRUE(Until([&] { return view.IsFinished(); }));
    const QString temp = view.Job()->m_tempPath;
    static_cast<QPushButton*>(view.Control(CDownloaderView::IdOk))->click();
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_FALSE(document.isNull());
    // OK is enabled again so the user can pick another target.
    EXPECT_TRUE(view.Control(CDownloaderView::IdOk)->isEnabled());
    static_cast<QPushButton*>(view.Control(CDownloaderView::IdCancel))->click();
    ASSERT_TRUE(Until([&] { return document.isNull(); }));
    // The fake importer did not delete the file and the window kept it on close.
    EXPECT_TRUE(QFile::exists(temp));
}

// The program knows which instrument records into which file.
class RecordingHost : public IDownloadImportHost {
public:
    void ShowError(const QString&, const QString&) override {}
    void OpenArchiveFile(const QString&) override {}
    CPristroj* FindDevice(const QString& archivePath) override
    {
        // Only the path set in `recorded` belongs to an instrument.
        return archivePath == recorded ? &recorder : nullptr;
    }
    QString recorded;
    CPristroj recorder;
};

// A new file that exists is overwritten only when the user agrees; the
// question says that the file exists, and that it is in use only when an
// instrument records into it. Told No, the name stays for another try.
TEST_F(DownloaderViewTest, OverwriteQuestionSaysWhetherAnInstrumentRecordsIntoTheFile)
{
    const QString exists = QStringLiteral("Soubor se zadaným jménem již existuje, chcete ho přepsat ? ");
    const QString inUse = QStringLiteral("Soubor je v současné době používán, chcete ho opravdu\npřepsat?");
    const struct {
        const char* what;
        bool measured, recording, named; // the instrument whose archive the file is
        const QString& question;
    } cases[] = {
        {"no instrument's file", true, true, false, exists},
        {"the file an instrument records into", true, true, true, inUse},
        {"an instrument's file while it records nothing", true, false, true, exists},
        {"an instrument's file while it is not measured", false, true, true, exists},
    };
    const QString file = dir.filePath(QStringLiteral("stare.vk"));
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("records");
    existing.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        // In the unnamed case the recorder's archive is another file, so the question asked is the
        // plain one.
        host.recorded = c.named ? file : dir.filePath(QStringLiteral("jine.vk"));
        // Only the case with both fields set to 1 and the file named gets the in-use question.
        host.recorder.m_merit = c.measured ? 1 : 0;
        host.recorder.m_zaznamenavat = c.recording ? 1 : 0;
        CDownloaderView& view = Open();
        view.SetImportHost(&host);
        auto* edit = static_cast<QLineEdit*>(view.Control(CDownloaderView::IdNewFile));
        edit->setText(file);
        // No leaves the window open with OK enabled and the name selected in the edit, ready for
        // another try.
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::No);
        static_cast<QPushButton*>(view.Control(CDownloaderView::IdOk))->click();
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, c.question);
        EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("INFO"));
        EXPECT_TRUE(view.Control(CDownloaderView::IdOk)->isEnabled());
        EXPECT_EQ(edit->selectedText(), file);

        // The same window is asked again; Yes lets OK go through, and the released worker lets the
        // import run.
        boxes.Answer(ui::MsgAnswer::Yes);
        static_cast<QPushButton*>(view.Control(CDownloaderView::IdOk))->click();
        worker.Release();
        ASSERT_TRUE(Until([&] { return document.isNull(); }));
        ASSERT_EQ(imports.size(), 1u);
        EXPECT_EQ(imports[0].newFile, file);
        // Cleared so the next case's window starts with no imports.
        imports.clear();
    }
}

// Two downloads into one folder never share a temporary file, even when
// they start within the same second.
TEST_F(DownloaderViewTest, TemporaryNamesAreUnique)
{
    // 10:15:00 formats as "temp101500.tmp".
    const QTime now(10, 15, 0);
    const QString archive = QDir::toNativeSeparators(dir.filePath(QStringLiteral("hala")));
    const QString first = CDownloaderView::TempPath(archive, now);
    // A second call at the same time gets another name. Both files exist on disk, which keeps the
    // name from being handed out twice.
    const QString second = CDownloaderView::TempPath(archive, now);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("temp101500.tmp"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));

    CDownloaderView& view = Open();
    // The running job's name differs from both names reserved above.
    const QString running = view.Job()->m_tempPath;
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_NE(running, first);
    EXPECT_NE(running, second);
}

// The download window opens large enough to read its target choice: every
// control of the form at least at its own least size, the frame around them.
TEST_F(DownloaderViewTest, WindowOpensWithTheTargetChoiceReadable)
{
    CDownloaderView& view = Open();
    ui::CChildFrame* frame = view.GetParentFrame();
    ASSERT_NE(frame, nullptr);
    frame->show();
    // The frame is shown and events are processed, so the layout has given the controls their
    // sizes before they are measured.
    QCoreApplication::processEvents();
    EXPECT_GE(view.width(), view.minimumSizeHint().width());
    EXPECT_GE(view.height(), view.minimumSizeHint().height());
    for (const int id : {CDownloaderView::IdNewMode, CDownloaderView::IdExistingMode, CDownloaderView::IdNewFile,
                         CDownloaderView::IdExistingFile}) {
        const QWidget* control = view.Control(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << id;
        // The control's rectangle, mapped into the view's coordinates, must lie wholly inside the
        // view.
        EXPECT_TRUE(view.rect().contains(QRect(control->mapTo(&view, QPoint()), control->size()))) << id;
    }
}
