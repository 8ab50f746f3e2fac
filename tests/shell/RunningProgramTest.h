#pragma once

#include "AppTestSupport.h"
#include "ShellTestSupport.h"
#include "support/EventPass.h"

#include "app/Families.h"
#include "archive/store/VKArchivTestSupport.h"
#include "platform/Time32.h"
#include "shell/MainFrame.h"
#include "support/FakeClock.h"
#include "support/RealClick.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <memory>

namespace shelltest {

// Where a command can be found in the menus of the menu bar (with their
// submenus).
inline QAction* FindInMenu(QMenu* menu, int id)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindInMenu(sub, id))
                return found;
        } else if (action->data().isValid() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

inline QAction* FindInMenuBar(CMainFrame* frame, int id)
{
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            if (QAction* found = FindInMenu(top->menu(), id))
                return found;
    return nullptr;
}


// The running program with its main window active and a VK archive
// "hala.vk" of three blocks of ten one-minute measurements beside it.
class RunningProgramTest : public StoreTest {
protected:
    // `meterData`: each block starts with the identification of an analyser
    // that keeps meter data (bit 2 of its model word); `adjust` changes the
    // program's environment before it starts.
    void Start(bool meterData, const std::function<void(CMavexApp::Environment&)>& adjust = {})
    {
        clock.Set(platform::CTime(1710061200));
        CVKArchivData writer;
        writer.SetTimeSource(clock.Source());
        ASSERT_EQ(writer.Create(6 * 600, 10, 60, dir.filePath(QStringLiteral("hala")), QStringLiteral(".vk"), TRUE,
                                TRUE, QStringLiteral("Linka")),
                  1);
        int n = 0;
        for (int b = 0; b < 3; ++b) {
            if (meterData) {
                CIden iden;
                iden.number = 1234;
                iden.model = 0x04;
                writer.AddIdenRecord(iden);
            }
            writer.AddConfigRecord(vktest::VKConfig(400, 100));
            for (int i = 0; i < 10; ++i) {
                clock.Advance(60);
                writer.AddMeasurementRecord(vktest::VKValues(++n));
            }
            clock.Advance(1);
            const int mode = writer.EndBlock(FALSE, TRUE, 60);
            ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
        }
        writer.Close();

        CMavexApp::Environment environment = QuietEnvironment();
        if (adjust)
            adjust(environment);
        app = std::make_unique<CMavexApp>(std::move(environment));
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        frame = app->MainFrame();
        frame->show();
        Activate();
    }
    // The offscreen platform has no window manager: a closed dialog leaves
    // no window active until the main window is activated again.
    void Activate()
    {
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(RunUntil([this] { return frame->isActiveWindow(); }, 10000));
    }
    // Runs the program's event loop until `done` holds; false when it still
    // does not after `limitMs`.
    static bool RunUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        const QDeadlineTimer deadline(limitMs);
        while (!done() && !deadline.hasExpired())
            testsupport::EventPass();
        return done();
    }
    // The combo's list opened with a click on the box, as the user opens it.
    static bool OpenList(QComboBox* combo)
    {
        testsupport::RealClick(combo);
        QAbstractItemView* list = combo->view();
        if (!RunUntil([list] { return list->isVisible(); }, 30000))
            return false;
        // A release this soon after the list opened would be taken for the
        // end of the click that opened it; a loaded machine may show the
        // list late, so the wait is well beyond that interval.
        QTest::qWait(2 * QApplication::doubleClickInterval() + 50);
        return true;
    }
    // Row `row` of the opened list clicked.
    static bool Pick(QComboBox* combo, int row)
    {
        if (!OpenList(combo))
            return false;
        QAbstractItemView* list = combo->view();
        // A long list is scrolled to the row first, as the user scrolls it.
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        // The list takes a click on a row by closing before it carries the
        // row out, so a list still open took none: on a loaded machine a
        // click has been lost while the list was still settling (it stayed
        // open for minutes), and the user clicks again.
        for (int attempt = 0; attempt < 3 && list->isVisible(); ++attempt) {
            const QRect at = list->visualRect(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
            RunUntil([list] { return !list->isVisible(); }, 20000);
        }
        return !list->isVisible();
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        StoreTest::TearDown();
    }

    testsupport::FakeClock clock;
    std::unique_ptr<CMavexApp> app;
    CMainFrame* frame = nullptr;
};

} // namespace shelltest
