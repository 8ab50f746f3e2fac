// The check columns of the instrument list, clicked as the user clicks them,
// on an analyser the program measures on a simulated line: what each click
// switches in the running program (its panel, its live window, its polls),
// what the row then shows, and what is kept for the next start.
#include "ModalDriver.h"
#include "SettingsRouteSupport.h"
#include "support/EventPass.h"

#include "platform/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/DeviceRegistry.h"
#include "support/ScriptedMessageBoxes.h"

#include <QDeadlineTimer>

#include <atomic>

namespace {

// Runs the program's events until `done` holds; false when it still does
// not after `limitMs`.
bool RunUntil(const std::function<bool()>& done, int limitMs = 30000)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        testsupport::EventPass();
    return done();
}

void ClickCell(CPristrojeDlg& list, int row, int column)
{
    CDeviceListCtrl* rows = list.List();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(row, column)).center());
}

TEST(InstrumentListRouteTest, CheckColumnsSwitchTheMeasuredInstrument)
{
    sim::Instrument instrument(sim::Family::VK, 1);
    instrument.SetVersion(130);
    routetest::ProgramWithInstrument program(instrument, CPristroj::kVK, true,
                                             [](CPristroj& e) { e.m_zaznamenavat = 1; });
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    CPristroj* entry = program.entry;
    CMavexApp& app = *program.app;
    ASSERT_TRUE(RunUntil([&] { return app.LiveView(*entry) != nullptr && program.line.ReplyCount() > 3; }));

    const auto polled = [&program] {
        // Polls go on when the line answers again within a few seconds.
        const int mark = program.line.ReplyCount();
        return RunUntil([&] { return program.line.ReplyCount() > mark; }, 8000);
    };
    const auto stored = [entry](const char* value) {
        return platform::Settings().GetProfileInt(CDeviceRegistry::Key(entry->SettingsName()),
                                                  QString::fromLatin1(value), -1);
    };
    struct Step {
        const char* what;
        int column;
        int rowFlags; // the flag bits the row shows after the click
        std::function<bool()> holds;
    };
    const int measure = CDeviceListCtrl::kMeasure, show = CDeviceListCtrl::kShow, record = CDeviceListCtrl::kRecord,
              panel = CDeviceListCtrl::kPanel;
    const Step steps[] = {
        {"Pl.okno on", 4, measure | show | record | panel,
         [&] { return app.IsPanelOpen(*entry) && entry->m_onp; }},
        {"Pl.okno off", 4, measure | show | record, [&] { return !app.IsPanelOpen(*entry) && !entry->m_onp; }},
        {"Záznam off", 3, measure | show, [&] { return !entry->m_zaznamenavat && stored("zaznamenavat") == 0; }},
        {"Záznam on", 3, measure | show | record,
         [&] { return entry->m_zaznamenavat && stored("zaznamenavat") == 1; }},
        {"Zobrazení off", 2, measure | record,
         [&] { return app.LiveView(*entry) == nullptr && stored("zobrazovat") == 0; }},
        {"Zobrazení on", 2, measure | show | record,
         [&] { return app.LiveView(*entry) != nullptr && stored("zobrazovat") == 1; }},
        {"Aktivita off", 1, show | record,
         [&] { return !entry->m_merit && stored("merit") == 0 && !polled(); }},
        {"Aktivita on", 1, measure | show | record,
         [&] { return entry->m_merit && stored("merit") == 1 && polled() && app.LiveView(*entry) != nullptr; }},
    };
    // A click that changes what is kept writes the settings file once, also
    // when it closes the live window, whose state goes with it: each write
    // is the whole file, of every instrument configured.
    std::atomic<int> writes{0};
    platform::Settings::SetWriteHookForTesting([&writes](const QString&) { ++writes; });
    const bool came = shelltest::WithModal<CPristrojeDlg>(
        [&app] { app.MainFrame()->Action(CMainFrame::kInstrumentList)->trigger(); },
        [&](CPristrojeDlg& list) {
            for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                writes = 0;
                ClickCell(list, 0, step.column);
                EXPECT_TRUE(RunUntil(step.holds));
                EXPECT_EQ(list.List()->Flags(0), step.rowFlags);
                if (step.column != 4) {
                    EXPECT_EQ(writes.load(), 1);
                }
            }
            QTest::mouseClick(list.Button(CPristrojeDlg::IdEnd), Qt::LeftButton);
        });
    platform::Settings::SetWriteHookForTesting({});
    ASSERT_TRUE(came);
    for (const auto& request : boxes.Requests())
        EXPECT_NE(request.caption, QStringLiteral("CHYBA")) << request.text.toStdString();
}

} // namespace
