// An archive window's own context menu over a file that the recorder went on
// writing and that can no longer be read: the command chosen in the menu
// reads the file again, says once that viewing ends, and the window closes.
// The menu the command came from, and the handler of its click, must not be
// freed with the window.
#include "RouteWalker.h"
#include "WalkedProgram.h"
#include "WindowClicks.h"

#include "archive/store/ArchivFileList.h"
#include "charts/GraphWnd.h"
#include "link/Pristroj.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using walk::CRouteWalker;
using walk::CWalkedProgram;

struct UnreadableFileRoute {
    const char* family;
    // The dialog "Zobrazené veličiny ..." brings up.
    const char* dialogClass;
};

void PrintTo(const UnreadableFileRoute& route, std::ostream* os)
{
    *os << route.family;
}

// The family's walked program with its recording kept under way.
std::unique_ptr<CWalkedProgram> RecordingProgram(const std::string& familyName)
{
    for (const walk::FamilyRoutes& each : walk::WalkedFamilies()) {
        if (each.name == familyName) {
            CWalkedProgram::Changes changes;
            changes.keepRecording = true;
            return std::make_unique<CWalkedProgram>(each, changes);
        }
    }
    return nullptr;
}

// The program started and the file being recorded opened in an archive
// window: that window's view.
QPointer<ui::CView> OpenRecordedFile(CWalkedProgram& program)
{
    QString why;
    if (!program.Started(why)) {
        ADD_FAILURE() << why.toStdString();
        return nullptr;
    }
    if (!program.app->OpenArchiveFile(program.Recorded()))
        return nullptr;
    CRouteWalker::Settle();
    auto* child = qobject_cast<ui::CChildFrame*>(program.Frame().MdiArea()->currentSubWindow());
    return child ? child->GetActiveView() : nullptr;
}

// The recorder went on, and the file's header can no longer be read.
void SpoilRecordedFile(CWalkedProgram& program)
{
    program.RecordBlock();
    const auto entry = CArchivFileList::Instance().Find(program.Recorded());
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->GetStorage()->Destroy("hlavicka"), archive::StorageStatus::Ok);
}

class ArchiveMenuOverAnUnreadableFile : public ::testing::TestWithParam<UnreadableFileRoute> {};

TEST_P(ArchiveMenuOverAnUnreadableFile, TheWindowClosesWithOneMessage)
{
    const std::unique_ptr<CWalkedProgram> program = RecordingProgram(GetParam().family);
    ASSERT_TRUE(program);
    const QPointer<ui::CView> view = OpenRecordedFile(*program);
    ASSERT_TRUE(view);
    CMainFrame* frame = &program->Frame();
    const QPoint spot = walk::BareSpot(*view);
    ASSERT_FALSE(spot.isNull()) << "the panes cover the whole window";
    ASSERT_NO_FATAL_FAILURE(SpoilRecordedFile(*program));

    bool chosen = false;
    bool accepted = false;
    QStringList boxes;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, frame, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* item = walk::ItemWithCommand(*menu, CGraphWnd::kCmdShownQuantities);
            if (chosen || !item)
                return;
            chosen = true;
            walk::ClickLater(*menu, *item);
            return;
        }
        if (!view && !boxes.isEmpty()) {
            QCoreApplication::exit(0);
            return;
        }
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        } else if (modal && modal->inherits(GetParam().dialogClass) && !accepted) {
            accepted = true;
            QTimer::singleShot(0, modal, [modal] { modal->accept(); });
        }
    });
    hand.start(20);
    EXPECT_EQ(program->RunUntilQuit([&] { walk::RightClickOn(*view, spot); }), 0);
    hand.stop();

    EXPECT_TRUE(chosen) << "no \"Zobrazené veličiny ...\" in the window's menu";
    EXPECT_TRUE(accepted) << "the quantities dialog did not come";
    EXPECT_EQ(boxes, QStringList{platform::LoadString(platform::IDS_ARCHIVE_SYSTEM_ERROR)});
    EXPECT_TRUE(view.isNull()) << "the window stayed";
    CPristroj* instrument = program->Instrument(CWalkedProgram::kFirst);
    EXPECT_TRUE(instrument && program->app->LiveView(*instrument)) << "the live window went too";
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveMenuOverAnUnreadableFile,
                         ::testing::Values(UnreadableFileRoute{"VK", "analysers_vk::CVKZobrazeneVelicinyDlg"},
                                           UnreadableFileRoute{"Qorin", "controllers::CDisplayedQuantitiesDlg"}),
                         [](const auto& info) { return std::string(info.param.family); });

// The patch command on the main window's "Archiv" menu over such a file:
// once the program has said that viewing ends and the window has gone, the
// patch goes no further, neither its dialog nor its messages.
class ArchivePatchOverAnUnreadableFile : public ::testing::TestWithParam<const char*> {};

TEST_P(ArchivePatchOverAnUnreadableFile, TheWindowClosesWithOneMessageAndNoPatch)
{
    const std::unique_ptr<CWalkedProgram> program = RecordingProgram(GetParam());
    ASSERT_TRUE(program);
    const QPointer<ui::CView> view = OpenRecordedFile(*program);
    ASSERT_TRUE(view);
    CMainFrame* frame = &program->Frame();
    ASSERT_NO_FATAL_FAILURE(SpoilRecordedFile(*program));

    bool chosen = false;
    int idle = 0;
    QStringList boxes;
    QStringList dialogs;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, frame, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* item = walk::ItemWithCommand(*menu, 32223);
            if (!chosen && item) {
                chosen = true;
                walk::ClickLater(*menu, *item);
            }
            return;
        }
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            idle = 0;
            boxes << box->text();
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        } else if (modal) {
            idle = 0;
            dialogs << modal->windowTitle();
            QTimer::singleShot(0, modal, [modal] { modal->reject(); });
        } else if (chosen && ++idle > 10) {
            // The command has run out: nothing came up for a while.
            QCoreApplication::exit(0);
        }
    });
    hand.start(20);
    EXPECT_EQ(program->RunUntilQuit([&] {
        ASSERT_NE(CRouteWalker::OpenFromMenuBar(*frame->menuBar(), QStringLiteral("&Archiv")), nullptr);
    }),
              0);
    hand.stop();

    EXPECT_TRUE(chosen) << "no \"Záplatovat archiv...\" in the menu";
    EXPECT_EQ(boxes, QStringList{platform::LoadString(platform::IDS_ARCHIVE_SYSTEM_ERROR)});
    EXPECT_EQ(dialogs, QStringList{});
    EXPECT_TRUE(view.isNull()) << "the window stayed";
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchivePatchOverAnUnreadableFile, ::testing::Values("VK", "VKT"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
