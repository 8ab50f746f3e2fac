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
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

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

class ArchiveMenuOverAnUnreadableFile : public ::testing::TestWithParam<UnreadableFileRoute> {};

TEST_P(ArchiveMenuOverAnUnreadableFile, TheWindowClosesWithOneMessage)
{
    const walk::FamilyRoutes* family = nullptr;
    for (const walk::FamilyRoutes& each : walk::WalkedFamilies())
        if (std::string(each.name) == GetParam().family)
            family = &each;
    ASSERT_NE(family, nullptr);
    CWalkedProgram::Changes changes;
    changes.keepRecording = true;
    CWalkedProgram program(*family, changes);
    QString why;
    ASSERT_TRUE(program.Started(why)) << why.toStdString();
    CMainFrame* frame = &program.Frame();
    ASSERT_TRUE(program.app->OpenArchiveFile(program.Recorded()));
    CRouteWalker::Settle();
    auto* child = qobject_cast<ui::CChildFrame*>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(child, nullptr);
    const QPointer<ui::CView> view = child->GetActiveView();
    ASSERT_TRUE(view);
    const QPoint spot = walk::BareSpot(*view);
    ASSERT_FALSE(spot.isNull()) << "the panes cover the whole window";

    // The recorder went on, and the file's header can no longer be read.
    program.RecordBlock();
    const auto entry = CArchivFileList::Instance().Find(program.Recorded());
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->GetStorage()->Destroy("hlavicka"), archive::StorageStatus::Ok);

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
    EXPECT_EQ(program.RunUntilQuit([&] { walk::RightClickOn(*view, spot); }), 0);
    hand.stop();

    EXPECT_TRUE(chosen) << "no \"Zobrazené veličiny ...\" in the window's menu";
    EXPECT_TRUE(accepted) << "the quantities dialog did not come";
    EXPECT_EQ(boxes, QStringList{platform::LoadString(platform::IDS_ARCHIVE_SYSTEM_ERROR)});
    EXPECT_TRUE(view.isNull()) << "the window stayed";
    CPristroj* instrument = program.Instrument(CWalkedProgram::kFirst);
    EXPECT_TRUE(instrument && program.app->LiveView(*instrument)) << "the live window went too";
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveMenuOverAnUnreadableFile,
                         ::testing::Values(UnreadableFileRoute{"VK", "analysers_vk::CVKZobrazeneVelicinyDlg"},
                                           UnreadableFileRoute{"Qorin", "controllers::CDisplayedQuantitiesDlg"}),
                         [](const auto& info) { return std::string(info.param.family); });

} // namespace
