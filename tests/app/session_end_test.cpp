// The end of the session closes the main window whatever is open, modal
// dialogs included: a dialog a live window opened goes with its window, and
// the program ends cleanly instead of freeing the dialog twice. Each
// family's settings, the analysers' clock and the shared instrument
// information, from the live window's menu.
#include "RouteWalker.h"
#include "WalkedProgram.h"

#include "archive_docs/InstrumentCommands.h"
#include "link/Pristroj.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using walk::CRouteWalker;
using walk::CWalkedProgram;

const walk::FamilyRoutes& Family(const char* name)
{
    for (const walk::FamilyRoutes& family : walk::WalkedFamilies())
        if (std::string(family.name) == name)
            return family;
    return walk::WalkedFamilies().front();
}

struct DialogCommand {
    const char* family;
    int command;
    const char* dialogClass;
};

void PrintTo(const DialogCommand& c, std::ostream* os)
{
    *os << c.family << " " << c.command;
}

class SessionEnd : public ::testing::TestWithParam<DialogCommand> {};

TEST_P(SessionEnd, TakesTheLiveWindowsDialogAlong)
{
    CWalkedProgram program(Family(GetParam().family));
    QString why;
    ASSERT_TRUE(program.Started(why)) << why.toStdString();
    CMainFrame* frame = &program.Frame();
    CPristroj* entry = program.Instrument(CWalkedProgram::kFirst);
    ASSERT_NE(entry, nullptr);
    QMdiSubWindow* live = program.app->LiveView(*entry)->GetParentFrame();
    frame->MdiArea()->setActiveSubWindow(live);
    CRouteWalker::Settle();

    // The command from the window's menu in the menu bar.
    QAction* command = nullptr;
    for (QMenu* menu : frame->WindowMenus()) {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->data().typeId() == QMetaType::Int && action->data().toInt() == GetParam().command)
                command = action;
    }
    ASSERT_TRUE(command && command->isEnabled());

    QPointer<QWidget> dialog;
    bool closed = false;
    // The dialog is up once the instrument has answered (a wait window may
    // come first).
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, frame, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(GetParam().dialogClass))
            return;
        hand.stop();
        dialog = modal;
        QCloseEvent close;
        QApplication::sendEvent(frame, &close);
        closed = close.isAccepted();
        // A dialog that stayed would hold the test: it is answered.
        if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            left->reject();
    });
    hand.start(50);
    // The program runs its event loop, as it does for the user, until the
    // closed main window ends it.
    EXPECT_EQ(program.RunUntilQuit([command] { command->trigger(); }), 0);

    ASSERT_FALSE(dialog.isNull() && !closed) << "the dialog did not open, or the window refused to close";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialog.isNull());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SessionEnd,
                         ::testing::Values(DialogCommand{"VKR", instrument::cmd::kSettings, "analysers_vk::CVKRDetail"},
                                           DialogCommand{"VKR", instrument::cmd::kInfo, "CPristrojInfoDlg"},
                                           DialogCommand{"VK", instrument::cmd::kSettings, "analysers_vk::CVKDetail"},
                                           DialogCommand{"VK", instrument::cmd::kTime, "analysers_vk::CTimeSyncDlg"},
                                           DialogCommand{"VKT", instrument::cmd::kSettings, "analysers_vkt::CVKTDetail"},
                                           DialogCommand{"VKT", instrument::cmd::kTime, "analysers_vk::CTimeSyncDlg"},
                                           DialogCommand{"Qorin", instrument::cmd::kSettings,
                                                         "controllers::CPristrojDetail"},
                                           DialogCommand{"Duskar", instrument::cmd::kSettings,
                                                         "controllers::CDuskarDetail"}),
                         [](const ::testing::TestParamInfo<DialogCommand>& info) {
                             return std::string(info.param.family) + "_" + std::to_string(info.param.command);
                         });

} // namespace
