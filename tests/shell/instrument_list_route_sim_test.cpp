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

// "Přístroje" from the main frame, where `hand` clicks; then "Konec". Every
// write of the settings file meanwhile counts in `writes`. False when the
// list did not come.
bool InTheListCountingWrites(CMavexApp& app, std::atomic<int>& writes, const std::function<void(CPristrojeDlg&)>& hand)
{
    // A write handed over before is not the list's.
    platform::Settings::Flush();
    platform::Settings::SetWriteHookForTesting([&writes](const QString&) { ++writes; });
    const bool came = shelltest::WithModal<CPristrojeDlg>(
        [&app] { app.MainFrame()->Action(CMainFrame::kInstrumentList)->trigger(); },
        [&hand](CPristrojeDlg& list) {
            hand(list);
            QTest::mouseClick(list.Button(CPristrojeDlg::IdEnd), Qt::LeftButton);
        });
    platform::Settings::Flush();
    platform::Settings::SetWriteHookForTesting({});
    return came;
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
    const bool came = InTheListCountingWrites(app, writes, [&](CPristrojeDlg& list) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            platform::Settings::Flush();
            writes = 0;
            ClickCell(list, 0, step.column);
            EXPECT_TRUE(RunUntil(step.holds));
            EXPECT_EQ(list.List()->Flags(0), step.rowFlags);
            platform::Settings::Flush();
            if (step.column != 4) {
                EXPECT_EQ(writes.load(), 1);
            }
        }
    });
    ASSERT_TRUE(came);
    for (const auto& request : boxes.Requests())
        EXPECT_NE(request.caption, QStringLiteral("CHYBA")) << request.text.toStdString();
}

// The live window of an instrument of each family, shown from the list for
// the first time (the window then binds the instrument's own values) and
// hidden again: each click writes the settings file, which holds every
// instrument, once.
TEST(InstrumentListRouteTest, LiveWindowShownAndHiddenWritesOnce)
{
    struct Family {
        const char* name;
        sim::Family simulated;
        int type;
    };
    const Family families[] = {
        {"VK", sim::Family::VK, CPristroj::kVK},         {"VKR", sim::Family::VKR, CPristroj::kVKR},
        {"VKT", sim::Family::VKT, CPristroj::kVKT},      {"Qorin", sim::Family::Qorin, CPristroj::kQorin},
        {"Duskar", sim::Family::Duskar, CPristroj::kDuskar},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        sim::Instrument instrument(family.simulated, 1);
        if (family.simulated == sim::Family::VK)
            instrument.SetVersion(130);
        routetest::ProgramWithInstrument program(instrument, family.type, true,
                                                 [](CPristroj& e) { e.m_zobrazovat = 0; });
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
        CPristroj* entry = program.entry;
        CMavexApp& app = *program.app;
        ASSERT_TRUE(RunUntil([&] { return program.line.ReplyCount() > 3; }));
        ASSERT_EQ(app.LiveView(*entry), nullptr);

        std::atomic<int> writes{0};
        const bool came = InTheListCountingWrites(app, writes, [&](CPristrojeDlg& list) {
            for (const bool shown : {true, false}) {
                SCOPED_TRACE(shown ? "Zobrazení on" : "Zobrazení off");
                platform::Settings::Flush();
                writes = 0;
                ClickCell(list, 0, 2);
                EXPECT_TRUE(RunUntil([&] { return (app.LiveView(*entry) != nullptr) == shown && writes > 0; }));
                // Whatever the click still had to keep comes while the
                // instrument is polled on.
                const int mark = program.line.ReplyCount();
                EXPECT_TRUE(RunUntil([&] { return program.line.ReplyCount() > mark + 1; }));
                platform::Settings::Flush();
                EXPECT_EQ(writes.load(), 1);
            }
        });
        ASSERT_TRUE(came);
        for (const auto& request : boxes.Requests())
            EXPECT_NE(request.caption, QStringLiteral("CHYBA")) << request.text.toStdString();
    }
}

} // namespace
