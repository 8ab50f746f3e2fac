/*
 * Tests MDI child frames: which bars activation sets for each document class, how the downloader
 * frame handles closing, the normal geometry kept while maximised or minimised, cascade placement,
 * keeping the user's window when an open fails, and saving and restoring a live window's state
 * through settings, plus dialog-unit conversion. The fixture registers two document templates over
 * fake documents, views and a fake main frame. Open chooses the class name the next FakeDoc
 * reports through a static before opening through one of the templates. Leave and ComeBack pair a
 * CLiveViewState save with a restore onto a freshly opened frame. SetUp and TearDown reset the
 * fakes' statics so one test's settings do not reach the next.
 */
#include "FakeFrames.h"

#include "platform/ui/ChildFrame.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/LiveViewState.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

class ChildFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Documents open successfully by default; one test turns this off only around a single
        // call.
        FakeDoc::nextOpens = true;
        // Order matters: Open indexes Templates(), so index 0 makes CChildFrame windows and index
        // 1 makes CDownloaderChildFrame windows.
        manager.AddTemplate(ui::MakeDocTemplate<FakeDoc, ui::CChildFrame, FakeView>(162, QStringLiteral("\n\n\n\n\nDoc\nDoc")));
        manager.AddTemplate(
            ui::MakeDocTemplate<FakeDoc, ui::CDownloaderChildFrame, FakeView>(191, QStringLiteral("\n\n\n\n\nDownloader\nDownloader")));
        main.show();
    }
    void TearDown() override
    {
        // Deletes every frame left open and flushes deferred deletes, so no window outlives the
        // test; the statics then return to their defaults.
        for (auto* frame : main.MdiArea()->subWindowList())
            delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FakeDoc::nextClassName = QStringLiteral("CFakeDoc");
        FakeView::nextHint = QSize();
    }

    FakeDoc* Open(const char* className, int templateIndex = 0)
    {
        // The next FakeDoc reports this class name, and that name decides what the frame does on
        // activation; the open uses an empty path.
        FakeDoc::nextClassName = QString::fromLatin1(className);
        return static_cast<FakeDoc*>(manager.Templates()[static_cast<size_t>(templateIndex)]->OpenDocumentFile(QString()));
    }

    // The live window's state kept under `name` as `frame` leaves it; the
    // frame goes.
    static void Leave(ui::CChildFrame* frame, const QString& name, const platform::SettingsSection& common,
                      const ui::CLiveViewState::Panes& panes)
    {
        // Restoring panes under name first ties the state to that name before the frame is
        // captured and saved. Save must succeed, and because this helper asserts, callers wrap it
        // in ASSERT_NO_FATAL_FAILURE.
        ui::CLiveViewState leaving;
        leaving.RestorePanes(name, common, panes);
        leaving.RememberFrame(frame);
        ASSERT_TRUE(leaving.Save(true, panes));
        // The frame is gone, and its deferred deletes flushed, before any restore, so only the
        // saved settings carry its state.
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A new live window given the state kept under `name`.
    ui::CChildFrame* ComeBack(const QString& name, const platform::SettingsSection& common,
                              const ui::CLiveViewState::Panes& panes)
    {
        // Opens a new live CVK01Doc window and applies the saved state to it; RestorePanes must
        // find that state. Pending events run before the caller checks the result.
        FakeDoc* doc = Open("CVK01Doc");
        ui::CChildFrame* again = doc->FirstView()->GetParentFrame();
        ui::CLiveViewState coming;
        EXPECT_TRUE(coming.RestorePanes(name, common, panes));
        coming.RestoreFrame(again, doc);
        QCoreApplication::processEvents();
        return again;
    }

    FakeMainFrame main;
    // Declared after main, so main is built first and destroyed last.
    ui::CDocManager manager{&main};
};

TEST_F(ChildFrameTest, ActivationSetsTheBarsOfTheDocumentClass)
{
    struct Case {
        const char* className;
        // mode and withGraph are what the single bars call must carry; takesDataBar means the
        // document was handed main.dataBar once; refreshesOnFocus means one frameUi call with the
        // pair checked below.
        int mode;  // -1: bars left as they are
        bool withGraph;
        bool takesDataBar;
        bool refreshesOnFocus;
    };
    // For example, CDuskarArchivDoc takes mode 1 and the data bar but no focus refresh,
    // CProfileDoc takes mode 2 with the graph, and an unknown class changes no bars and records
    // nothing.
    const Case cases[] = {
        {"CArchivDoc", 1, true, true, true},        {"CVKArchivDoc", 1, true, true, true},
        {"CVKRArchivDoc", 1, true, true, true},     {"CVKTArchivDoc", 1, true, true, true},
        {"CDuskarArchivDoc", 1, true, true, false}, {"CQorin01Doc", 0, true, false, false},
        {"CVK01Doc", 0, true, false, false},        {"CVKR01Doc", 0, true, false, false},
        {"CVKT01Doc", 0, true, false, false},       {"CDuskarDoc", 0, true, false, false},
        {"CDownloaderDoc", 2, false, false, false}, {"CBexorArchivDoc", 2, false, false, false},
        {"CVKTBexorArchivDoc", 2, false, false, false}, {"CProfileDoc", 2, true, false, false},
        {"CSomethingElse", -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Cleared for each case so the counts cover only this case's open.
        main.bars.clear();
        main.frameUi.clear();
        FakeDoc* doc = Open(c.className);
        ASSERT_NE(doc, nullptr);
        if (c.mode < 0) {
            EXPECT_TRUE(main.bars.empty());
        } else {
            ASSERT_EQ(main.bars.size(), 1u);
            EXPECT_EQ(main.bars[0].mode, c.mode);
            EXPECT_EQ(main.bars[0].withGraph, c.withGraph);
        }
        EXPECT_EQ(doc->dataBars.size(), c.takesDataBar ? 1u : 0u);
        if (c.takesDataBar) {
            EXPECT_EQ(doc->dataBars[0], &main.dataBar);
        }
        ASSERT_EQ(main.frameUi.size(), c.refreshesOnFocus ? 1u : 0u);
        if (c.refreshesOnFocus) {
            EXPECT_EQ(main.frameUi[0], (std::pair<std::uintptr_t, std::intptr_t>{0xFFFF, 0xFFFF}));
        }
    }
}

TEST_F(ChildFrameTest, ReactivatingAFrameSetsItsBarsAgain)
{
    FakeDoc* archive = Open("CVKArchivDoc");
    FakeDoc* live = Open("CVK01Doc");
    ASSERT_TRUE(archive && live);
    main.bars.clear();
    // Activating the archive frame again sets its bars once more and hands it the data bar a
    // second time, hence two entries.
    main.MdiArea()->setActiveSubWindow(archive->FirstView()->GetParentFrame());
    ASSERT_EQ(main.bars.size(), 1u);
    EXPECT_EQ(main.bars[0].mode, 1);
    EXPECT_EQ(archive->dataBars.size(), 2u);
}

TEST_F(ChildFrameTest, DownloaderFrameLetsItsViewDecideOnClose)
{
    FakeDoc* doc = Open("CDownloaderDoc", 1);
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<FakeView*>(doc->FirstView());
    QPointer<ui::CChildFrame> frame = view->GetParentFrame();
    // The downloader frame opens at 230 x 130 dialog units, converted with the frame's own font.
    EXPECT_EQ(frame->size(), ui::DluToPixels(QSize(230, 130), frame->font()));

    // The frame refuses to close and passes the request to its view as one refresh request; it
    // survives the deferred-delete flush, so the QPointer stays set.
    EXPECT_FALSE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frame);
    EXPECT_EQ(view->refreshRequests, 1);

    // The view decides to close: the window goes with the document.
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame);
}

// A child window has no normal geometry of its own: the frame keeps the
// place it had before it was maximised or minimised, and follows it after.
TEST_F(ChildFrameTest, NormalGeometryOutlivesMaximisedAndMinimised)
{
    main.resize(900, 700);
    FakeDoc* doc = Open("CVK01Doc");
    ASSERT_NE(doc, nullptr);
    ui::CChildFrame* frame = doc->FirstView()->GetParentFrame();
    const QRect placed(30, 20, 400, 300);
    frame->setGeometry(placed);
    EXPECT_EQ(frame->NormalGeometry(), placed);

    // While the frame is maximised or minimised, its actual geometry differs from placed but
    // NormalGeometry does not.
    frame->showMaximized();
    ASSERT_NE(frame->geometry(), placed);
    EXPECT_EQ(frame->NormalGeometry(), placed);
    frame->showMinimized();
    ASSERT_LT(frame->height(), placed.height());
    EXPECT_EQ(frame->NormalGeometry(), placed);
    // Back to normal, NormalGeometry and the actual geometry agree again.
    frame->showNormal();
    EXPECT_EQ(frame->NormalGeometry(), frame->geometry());

    // In the normal state a move shows up in NormalGeometry at once.
    frame->setGeometry(placed.translated(50, 40));
    EXPECT_EQ(frame->NormalGeometry(), placed.translated(50, 40));
}

// Windows opened one after another in the shown main window, with no
// place of their own: each stands a step down the cascade from the one
// before, as large as its view asks within the area, but neither covering
// the whole area (the next would open right over it) nor a bare title bar.
TEST_F(ChildFrameTest, NewWindowsCascadeWithinTheShownArea)
{
    main.resize(900, 700);
    // Waits until the main window is exposed, so the viewport has its real size before frames are
    // placed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const struct {
        const char* what;
        QSize hint;
    } cases[] = {{"view larger than the area", {3000, 2000}}, {"small view", {320, 200}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The view made by the next open asks for this size: first far beyond the area, then
        // smaller than it.
        FakeView::nextHint = c.hint;
        ui::CChildFrame* first = Open("CVK01Doc")->FirstView()->GetParentFrame();
        ui::CChildFrame* second = Open("CVK01Doc")->FirstView()->GetParentFrame();
        QCoreApplication::processEvents();
        const QRect area = main.MdiArea()->viewport()->rect();
        for (ui::CChildFrame* frame : {first, second}) {
            ASSERT_TRUE(frame->isVisible());
            EXPECT_TRUE(area.contains(frame->geometry())) << frame->x() << "," << frame->y();
            EXPECT_LT(frame->width(), area.width());
            EXPECT_LT(frame->height(), area.height());
            const QSize view = frame->widget()->size();
            // The view gets at least its hint, or half the area if that is smaller; with a
            // 3000-pixel-wide hint and a viewport W wide, the view must be at least W / 2 wide.
            EXPECT_GE(view.width(), std::min(c.hint.width(), area.width() / 2));
            EXPECT_GE(view.height(), std::min(c.hint.height(), area.height() / 2));
        }
        EXPECT_EQ(first->pos(), QPoint(0, 0));
        const QPoint step = second->pos() - first->pos();
        EXPECT_GT(step.x(), 0);
        EXPECT_EQ(step.x(), step.y());
        // The step is equal and positive on both axes, and no larger than the first frame's height
        // minus its view's height, so the second frame starts within the first frame's title and
        // border height.
        EXPECT_LE(step.y(), first->height() - first->widget()->height());
        // Both are deleted so the next case starts from an empty area, with its first frame again
        // at 0,0.
        delete second;
        delete first;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A file that cannot be opened takes nothing from the window the user was
// in: it stays the active one, in front of the others, whichever of them
// came first.
TEST_F(ChildFrameTest, AFileThatCannotBeOpenedLeavesTheWindowTheUserWasIn)
{
    main.resize(900, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QMdiArea* area = main.MdiArea();
    ui::CChildFrame* first = Open("CVK01Doc")->FirstView()->GetParentFrame();
    ui::CChildFrame* second = Open("CVKArchivDoc")->FirstView()->GetParentFrame();
    ui::CChildFrame* third = Open("CBexorArchivDoc")->FirstView()->GetParentFrame();
    QCoreApplication::processEvents();
    // Each frame is made active in turn, in the order second, first, third, so the active frame is
    // neither always the first opened nor always the last.
    for (ui::CChildFrame* was : {second, first, third}) {
        area->setActiveSubWindow(was);
        QCoreApplication::processEvents();
        ASSERT_EQ(area->activeSubWindow(), was);
        FakeDoc::nextOpens = false;
        // Opening through template 0 with nextOpens false returns null; the flag is restored right
        // after.
        EXPECT_EQ(manager.Templates()[0]->OpenDocumentFile(QStringLiteral("/data/broken.pro")), nullptr);
        FakeDoc::nextOpens = true;
        QCoreApplication::processEvents();
        // No frame is kept for the failed open, the active frame is unchanged, and it is still
        // last in stacking order, that is, in front.
        EXPECT_EQ(area->subWindowList().size(), 3);
        EXPECT_EQ(area->activeSubWindow(), was) << was->windowTitle().toStdString();
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), was);
    }
}

// A live window comes back as the user left it, minimised included, at the
// place it had before; an instrument's section holding only what the
// instrument list keeps of it is not a window's state, and the family's
// default panes apply.
TEST_F(ChildFrameTest, LiveWindowStateComesBackAsLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Settings go to a file in a temporary directory for this test only; the empty path at the end
    // undoes this.
    platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
    main.resize(1000, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const platform::SettingsSection common(QStringLiteral("Obecne nastaveni"));
    int graph = 0, values = 0, alarms = 0, panel = 0, ratioX = 500, ratioY = 500;
    // RestorePanes writes through panes into these locals, which is how the checks read the panes
    // it chose.
    const ui::CLiveViewState::Panes panes{graph, values, alarms, panel, ratioX, ratioY};
    {
        platform::Settings settings;
        // The common section's values and an entry section for Nova holding only kat.
        settings.WriteProfileInt(common, QStringLiteral("isGraf"), 0);
        settings.WriteProfileInt(common, QStringLiteral("isNahled"), 1);
        settings.WriteProfileInt(ui::CLiveViewState::EntrySection(QStringLiteral("Nova")), QStringLiteral("kat"), 1);
    }
    ui::CLiveViewState fresh;
    // Nova's section is not taken as a window's state, so RestorePanes returns false, and the
    // panes come out as 0, 1, 1, 1.
    EXPECT_FALSE(fresh.RestorePanes(QStringLiteral("Nova"), common, panes));
    EXPECT_EQ((std::array{graph, values, alarms, panel}), (std::array{0, 1, 1, 1}));

    enum class Left { Normal, Maximised, Minimised };
    const struct {
        const char* what;
        Left left;
    } cases[] = {{"normal", Left::Normal}, {"maximised", Left::Maximised}, {"minimised", Left::Minimised}};
    const QRect placed(40, 30, 420, 320);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case saves under its own name, so the cases do not overwrite each other's state.
        const QString name = QStringLiteral("Okno-") + QString::fromLatin1(c.what);
        ui::CChildFrame* frame = Open("CVK01Doc")->FirstView()->GetParentFrame();
        // The geometry is set before maximising or minimising, so placed is what must come back as
        // the normal geometry.
        frame->setGeometry(placed);
        if (c.left == Left::Maximised)
            frame->showMaximized();
        else if (c.left == Left::Minimised)
            frame->showMinimized();
        ASSERT_NO_FATAL_FAILURE(Leave(frame, name, common, panes));

        ui::CChildFrame* again = ComeBack(name, common, panes);
        EXPECT_EQ(again->isMinimized(), c.left == Left::Minimised);
        EXPECT_EQ(again->isMaximized(), c.left == Left::Maximised);
        // Even when the window comes back maximised or minimised, its normal place is the one it
        // was left with.
        EXPECT_EQ(again->NormalGeometry(), placed);
        again->showNormal();
        EXPECT_EQ(again->geometry(), placed);
        delete again;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    platform::Settings::SetFileForTesting(QString());
}

// A live window left where a larger main window had room for it comes back
// wholly within the smaller area it opens in: moved in as far as it must,
// and no larger than the area.
TEST_F(ChildFrameTest, ALiveWindowLeftInALargerMainWindowComesBackWithinTheArea)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
    const platform::SettingsSection common(QStringLiteral("Obecne nastaveni"));
    int graph = 1, values = 1, alarms = 1, panel = 0, ratioX = 500, ratioY = 500;
    const ui::CLiveViewState::Panes panes{graph, values, alarms, panel, ratioX, ratioY};
    const struct {
        const char* what;
        QRect left;
    } cases[] = {{"beyond the corner", {900, 600, 400, 300}}, {"larger than the area", {100, 80, 1500, 1100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Okno-") + QString::fromLatin1(c.what);
        // Made large again in each case, since the case before shrank it.
        main.resize(1600, 1200);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ui::CChildFrame* frame = Open("CVK01Doc")->FirstView()->GetParentFrame();
        frame->setGeometry(c.left);
        ASSERT_NO_FATAL_FAILURE(Leave(frame, name, common, panes));

        // Shrunk between leaving and coming back, so the saved rectangle no longer fits.
        main.resize(700, 520);
        QCoreApplication::processEvents();
        ui::CChildFrame* again = ComeBack(name, common, panes);
        const QRect area = main.MdiArea()->viewport()->rect();
        // The saved rectangle must not fit the new area, or the check after it would show nothing.
        ASSERT_FALSE(area.contains(c.left));
        EXPECT_TRUE(area.contains(again->geometry())) << again->x() << "," << again->y() << " " << again->width()
                                                       << "x" << again->height();
        // A window that fits keeps its size.
        if (area.width() >= c.left.width() && area.height() >= c.left.height()) {
            EXPECT_EQ(again->size(), c.left.size());
        }
        delete again;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    platform::Settings::SetFileForTesting(QString());
}

TEST(DialogUnits, FollowTheFontAndRoundTrip)
{
    QFont small;
    small.setPixelSize(10);
    QFont large;
    large.setPixelSize(20);
    EXPECT_GT(ui::DluToPixelsX(100, large), ui::DluToPixelsX(100, small));
    for (const QFont& font : {small, large}) {
        const ui::DialogBaseUnits base = ui::BaseUnitsOf(font);
        // 4 horizontal and 8 vertical dialog units equal the font's base units, and 400 units
        // survive a round trip on each axis.
        EXPECT_EQ(ui::DluToPixelsX(4, font), base.x);
        EXPECT_EQ(ui::DluToPixelsY(8, font), base.y);
        EXPECT_EQ(ui::PixelsToDluX(ui::DluToPixelsX(400, font), font), 400);
        EXPECT_EQ(ui::PixelsToDluY(ui::DluToPixelsY(400, font), font), 400);
        // The far edges are converted as points: 7 + 50 gives 57 and 7 + 14 gives 21, so right() +
        // 1 and bottom() + 1 equal those converted positions.
        const QRect r = ui::DluToPixels(QRect(7, 7, 50, 14), font);
        EXPECT_EQ(r.right() + 1, ui::DluToPixelsX(57, font));
        EXPECT_EQ(r.bottom() + 1, ui::DluToPixelsY(21, font));
    }
}

} // namespace
