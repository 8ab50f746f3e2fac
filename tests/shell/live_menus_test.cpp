// The live window of every family, opened in the running program: its own
// menu in the menu bar and the "Vybraný přístroj" bar's buttons, item by
// item (text, id, key, enabling, separators, order), as the user finds
// them. The instrument commands of the four families come from one place;
// a command that drifts in text, id, key, enabling or place fails here.
#include "RunningProgramTest.h"

#include "archive_docs/InstrumentCommands.h"
#include "link/Pristroj.h"
#include "platform/ThreadMessages.h"
#include "shell/MainFrame.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QToolBar>

#include <algorithm>
#include <memory>

namespace {

// One line an item: "id text [key] (off) (checked)", "-" for a separator.
QString Describe(const QList<QAction*>& actions)
{
    QStringList lines;
    for (const QAction* action : actions) {
        if (action->isSeparator()) {
            lines << QStringLiteral("-");
            continue;
        }
        // An item without data shows id 0, as the zoom entries "0 Vertikální lupa" in the expected
        // menus do; a tab in the text becomes the two characters backslash and t, so the text and
        // its shortcut hint stay on the item's one line, as in "&Nezobrazovat\tCtrl+Z".
        QString line = QStringLiteral("%1 %2")
                           .arg(action->data().isValid() ? action->data().toInt() : 0)
                           .arg(action->text().replace(QLatin1Char('\t'), QStringLiteral("\\t")));
        // The key in brackets comes only when a shortcut is set, after whatever hint the text
        // itself carries: "\tCtrl+Z [Ctrl+Z]".
        if (!action->shortcut().isEmpty())
            line += QStringLiteral(" [%1]").arg(action->shortcut().toString());
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        // "(checked)" is written only for checkable actions that are checked, so an enabled plain
        // item adds no mark at all.
        if (action->isCheckable() && action->isChecked())
            line += QStringLiteral(" (checked)");
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

class LiveMenusTest : public shelltest::RunningProgramTest {
protected:
    // The store comes first, then the program is started once; every family's window in the test
    // is opened in this same program.
    void SetUp() override
    {
        StoreTest::SetUp();
        Start(false);
    }

    // The live window of a new instrument of `type`, active in the frame.
    ui::CView* OpenLive(CPristroj::Type type)
    {
        // One past the count of listed instruments, so each instrument opened gets its own address
        // and name: with two listed, the next gets 3 and "Hala 3".
        const int address = int(app->GetDeviceList().size()) + 1;
        auto entry = std::make_unique<CPristroj>(QStringLiteral("/nonexistent/tty"), address, dir.path(), FALSE, type,
                                                 app->LinkEnvironment());
        entry->m_nazev = QStringLiteral("Hala %1").arg(address);
        // Measurement off, as the Aktivita column switched off in the list, so the program does
        // not poll the path that does not exist.
        entry->m_merit = 0;
        if (!app->AdoptInstrument(nullptr, std::move(entry)))
            return nullptr;
        // The instrument just adopted is read as the list's last one.
        CPristroj* added = app->GetDeviceList().back().get();
        // The open-document message is posted to the program's thread, then posted events are sent
        // and handled, so the live window exists before LiveView is asked for it.
        if (!platform::PostThreadMessage(app->Handle(), platform::WM_APP_OPEN_DEVICE_DOC,
                                         reinterpret_cast<std::uintptr_t>(added), 0))
            return nullptr;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ui::CView* view = app->LiveView(*added);
        // Shown reads the frame's first window menu, so a window that came up but whose document
        // is not the frame's active one is treated as not opened.
        if (view && frame->GetActiveDocument() != view->GetDocument())
            return nullptr;
        return view;
    }

    // The window's own menu as the menu bar shows it, then the bar.
    QString Shown()
    {
        // Without a window menu the comparison fails on this text instead of calling front() on an
        // empty list.
        if (frame->WindowMenus().empty())
            return QStringLiteral("no window menu");
        QMenu* own = frame->WindowMenus().front();
        // Announcing the menu and updating the command UI sets text, enabling and checks as the
        // user finds them on opening it, so the "(off)" and "(checked)" marks are current.
        emit own->aboutToShow();
        frame->UpdateCommandUI();
        QList<QAction*> bar;
        // Only visible buttons count, so the bar part lists what this family's window shows.
        for (QAction* action : frame->MeasurementBar()->actions())
            if (action->isVisible())
                bar << action;
        return own->title() + QLatin1Char('\n') + Describe(own->actions()) + QStringLiteral("\n== bar\n")
               + Describe(bar);
    }
};

// A family to open: `family` is the bit matched against each command's families in the table,
// `shown` the expected output of Shown.
struct FamilyCase {
    CPristroj::Type type;
    instrument::Family family;
    const char* shown;
};

// Qorin and Duskar share the controllers' live window.
constexpr const char* kControllerShown = R"(&Okno
32138 Panel &přístroje
32139 Panel &aktuálních dat (checked)
32140 Panel &grafu (checked)
32179 Panel a&larmů a událostí (checked)
-
0 Vertikální lupa
0 Časová lupa
32180 Celý graf
32235 Rastr
32181 Zobrazené veličiny ...
-
32141 Plovoucí okno...
32136 Nastavení &přístroje...
32211 Statistika s&pínání...
32212 Speciální &funkce...
32232 Otevřít aktuální soubor (off)
32236 Otevřít předchozí soubor
32227 Otevři soubor dle přístroje ...
40029 Informace o přístroji
32137 &Nezobrazovat\tCtrl+Z [Ctrl+Z]
== bar
32136 Nastavení &přístroje...
40029 Informace o přístroji
32232 Otevřít aktuální soubor (off)
32236 Otevřít předchozí soubor
32227 Otevři soubor dle přístroje ...)";

TEST_F(LiveMenusTest, EachFamilysLiveMenuAndBarAreAsTheUserKnowsThem)
{
    // Qorin and Duskar must read the same; VK, VKR and VKT each differ, for example in panel order
    // and VKT's "&Skrýt" on Ctrl+S.
    const FamilyCase cases[] = {
        {CPristroj::kQorin, instrument::kController, kControllerShown},
        {CPristroj::kDuskar, instrument::kController, kControllerShown},
        {CPristroj::kVK, instrument::kVK, R"(&Okno
32140 Panel &grafu (checked)
32139 Panel &aktuálních dat (checked)
32138 Panel &přístroje
32179 Panel a&larmů a událostí (checked)
-
0 Vertikální lupa
0 Časová lupa
32180 Vypnout lupy
32235 Rastr
32181 Zobrazené veličiny ...
-
32141 Plovoucí okno...\tCtrl+N [Ctrl+N]
32145 Vypnout plovoucí okno (off)
32136 Nastavení &přístroje...
40027 Nastavení času ...
40029 Informace o přístroji
32215 &Elektroměr ... (off)
40005 &Profily ...
32232 Otevřít aktuální soubor (off)
32236 Otevřít předchozí soubor
32231 Otevři soubor dle přístroje ...
40030 Přijmout &data
32137 &Nezobrazovat\tCtrl+Z [Ctrl+Z]
== bar
32136 Nastavení &přístroje...
40029 Informace o přístroji
32232 Otevřít aktuální soubor (off)
32236 Otevřít předchozí soubor
32231 Otevři soubor dle přístroje ...
40030 Přijmout &data)"},
        {CPristroj::kVKR, instrument::kVKR, R"(&Okno
32140 Panel &grafu (checked)
32139 Panel &aktuálních dat (checked)
32138 Panel &přístroje
32179 Panel a&larmů a událostí (checked)
-
0 Vertikální lupa
0 Časová lupa
32180 Vypnout lupy
32235 Rastr
32181 Zobrazené veličiny ...
-
32141 Plovoucí okno...\tCtrl+N [Ctrl+N]
32145 Vypnout plovoucí okno (off)
32136 Nastavení &přístroje...
40029 Informace o přístroji
32232 Otevřít aktuální soubor (off)
32236 Otevřít předchozí soubor
32230 Otevři soubor dle přístroje ...
32137 &Nezobrazovat\tCtrl+Z [Ctrl+Z]
== bar
32136 Nastavení &přístroje...
40029 Informace o přístroji
32232 Otevřít aktuální soubor (off)
32236 Otevřít předchozí soubor
32230 Otevři soubor dle přístroje ...)"},
        {CPristroj::kVKT, instrument::kVKT, R"(&Okno
32140 Panel &grafu (checked)
32139 Panel &aktuálních dat (checked)
32138 Panel &přístroje
32179 Panel a&larmů a událostí (checked)
-
0 Vertikální lupa
0 Časová lupa
32180 Vypnout lupy
32235 Rastr
32181 Zobrazené veličiny ...
40002 Přijímané veličiny ...
40004 &Vlny ...
40005 &Profily ...
-
32141 Plovoucí okno...\tCtrl+N [Ctrl+N]
32145 Vypnout plovoucí okno (off)
-
40006 Otevři soubor dle přístroje ...
32232 Otevřít aktuální soubor (off)
32236 Otevřít předchozí soubor
40030 Přijmout &data
32136 Nastavení &přístroje...
32215 &Elektroměr ...
40027 Nastavení času ...
40029 Informace o přístroji
32137 &Skrýt\tCtrl+S [Ctrl+S]
== bar
32136 Nastavení &přístroje...
40029 Informace o přístroji
32232 Otevřít aktuální soubor (off)
32236 Otevřít předchozí soubor
40006 Otevři soubor dle přístroje ...
40030 Přijmout &data)"},
    };
    // Every box is answered with OK and kept; a box raised while opening a window fails the case
    // with its text.
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    // Each case adopts one more instrument into the same program, so earlier windows stay open and
    // the newest must be the active one.
    for (const FamilyCase& c : cases) {
        ui::CView* view = OpenLive(c.type);
        ASSERT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text.toStdString();
        ASSERT_NE(view, nullptr) << c.type;
        EXPECT_EQ(Shown().toStdString(), std::string(c.shown)) << c.type;
        // Every command the table gives the family is in its menu as the table has it.
        const QList<QAction*> items = frame->WindowMenus().front()->actions();
        for (const instrument::Command& command : instrument::kCommands) {
            // A command whose families share no bit with this case's family belongs to another
            // family's menu and is not looked for.
            if ((command.families & c.family) == 0)
                continue;
            const auto found = std::find_if(items.begin(), items.end(), [&command](const QAction* action) {
                // Separators and items without data never match, since the id is compared only
                // when data is set.
                return action->data().isValid() && action->data().toInt() == command.id;
            });
            ASSERT_NE(found, items.end()) << c.type << " " << command.id;
            // The text is checked against the table's menu text as well as the literal above, so
            // the table and the menu cannot drift apart.
            EXPECT_EQ((*found)->text(), instrument::MenuText(command)) << c.type;
        }
    }
}

} // namespace
