// The VKT live window's meter, clock and received-quantities dialogs against
// a simulated analyser: each dialog is opened from the window's menu (the
// program opens the link), and what the analyser or the entry then holds is
// what the dialog showed, with only what the user changed moved.
#include "shell/InstrumentClock.h"
#include "shell/MenuLifeWatch.h"
#include "analysers_vk/LiveRoutes.h"

#include "analysers_vkt/VKTAktMer.h"
#include "analysers_vkt/VKTElektromerDlg.h"
#include "archive/store/ArchivData.h"
#include "archive_docs/ArchivDocHooks.h"
#include "charts/BexorArchivView.h"
#include "charts/BexorDisplayDlg.h"
#include "charts/ExportDlg.h"
#include "model/VKTEnergy.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/WaitUntil.h"
#include "shell/ModalDriver.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace analysers_vkt;
using routetest::ProgramWithInstrument;

constexpr int kTariff = 0x32;
constexpr int kClock = 0x11;

const QString kOtherInterval = QStringLiteral(
    "Pozor, v přístroji je nastaven jiný interval záznamu elektroměru než v programu. Záznam elektroměru nemusí být "
    "funkční. Pro opravení intervalu záznamu vyšlete nastavení elektroměru.");

// Tariff 1 at night, 2 by day, 3 at the evening peak; recorded every
// quarter of an hour.
CVKTETarif SampleTariff()
{
    CVKTETarif t;
    for (int h = 0; h < CVKTETarif::kHours; ++h)
        t.SetCode(h, BYTE(h < 6 || h >= 22 ? 0 : (h >= 17 && h < 20 ? 2 : 1)));
    t.SetInterval(1);
    return t;
}

QSpinBox* Hour(QDialog& dialog, int hour)
{
    auto* spin = dialog.findChild<QSpinBox*>(QString::number(hour < 15 ? 1017 + hour : 1036 + hour - 15));
    EXPECT_NE(spin, nullptr) << hour;
    return spin;
}

template <class Widget>
Widget* Control(QDialog& dialog, int id)
{
    auto* widget = dialog.findChild<Widget*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// The program with a VKT and its live window.
struct VKTRoute {
    explicit VKTRoute(const CVKTETarif& tariff) : program(Analyser(tariff), CPristroj::kVKT)
    {
        view = OpenVKTLive(program.app->DocManager(), *program.entry);
        EXPECT_NE(view, nullptr);
    }
    ~VKTRoute()
    {
        if (view)
            view->GetDocument()->OnCloseDocument();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static sim::Instrument Analyser(const CVKTETarif& tariff)
    {
        sim::Instrument instrument(sim::Family::VKT, 1);
        instrument.blocks[kTariff] = routetest::ImageOf(tariff);
        return instrument;
    }

    bool Open(const char* item, const ProgramWithInstrument::DialogHand& hand)
    {
        return view && ProgramWithInstrument::FromLiveMenu(*view, QString::fromUtf8(item), hand);
    }

    int Instrument(const std::function<int(sim::Instrument&)>& get)
    {
        int value = 0;
        program.line.WithInstrument(1, [&](sim::Instrument& i) { value = get(i); });
        return value;
    }

    ProgramWithInstrument program;
    ui::CView* view = nullptr;
};

struct MeterRow {
    const char* name;
    std::function<void(CVKTETarif&)> load; // the analyser's record, from the sample
    int code;                              // the program's meter-archive interval code
    std::function<void(QDialog&)> edit;
    std::function<void(CVKTETarif&)> sent;
    int codeAfter;
    bool warned = false; // the other-interval warning on opening
};

// By its name: gtest would otherwise print the row's bytes, padding
// included, which memcheck rightly reports as uninitialised.
void PrintTo(const MeterRow& row, std::ostream* os)
{
    *os << row.name;
}

void Same(CVKTETarif&) {}
void Untouched(QDialog&) {}

const MeterRow kMeterRows[] = {
    {"NothingTouched", Same, 0, Untouched, Same, 0},
    {"HourUpByItsArrow", Same, 0,
     [](QDialog& d) {
         Hour(d, 2)->setFocus();
         QTest::keyClick(Hour(d, 2), Qt::Key_Up);
     },
     [](CVKTETarif& t) { t.SetCode(2, 1); }, 0},
    {"LastHourTyped", Same, 0,
     [](QDialog& d) {
         QSpinBox* spin = Hour(d, 23);
         spin->setFocus();
         spin->selectAll();
         QTest::keyClicks(spin, QStringLiteral("2"));
         QTest::keyClick(spin, Qt::Key_Tab);
     },
     [](CVKTETarif& t) { t.SetCode(23, 1); }, 0},
    {"IntervalChosen", Same, 0, [](QDialog& d) { ProgramWithInstrument::Choose(Control<QComboBox>(d, 1376), 3); },
     [](CVKTETarif& t) { t.SetInterval(96); }, 3},
    {"NotArchivedAnyMore", Same, 0, [](QDialog& d) { Control<QCheckBox>(d, 1016)->click(); }, Same, ~0},
    {"NotArchivedKeepsItsComplement", [](CVKTETarif& t) { t.SetInterval(32); }, ~2,
     [](QDialog& d) {
         EXPECT_FALSE(Control<QCheckBox>(d, 1016)->isChecked());
         EXPECT_EQ(Control<QComboBox>(d, 1376)->currentText(), QStringLiteral("8 hod"));
     },
     Same, ~2},
    // The instrument records hourly while the program expects quarter
    // hours: the user is warned, and sending gives the instrument the
    // program's interval.
    {"OtherIntervalInTheInstrument", [](CVKTETarif& t) { t.SetInterval(4); }, 0, Untouched,
     [](CVKTETarif& t) { t.SetInterval(1); }, 0, true},
};

class VKTMeterRoute : public ::testing::TestWithParam<MeterRow> {};

TEST_P(VKTMeterRoute, TheScheduleAndIntervalSentAreTheOnesShown)
{
    const MeterRow& row = GetParam();
    CVKTETarif loaded = SampleTariff();
    row.load(loaded);
    VKTRoute route(loaded);
    route.program.entry->SetBexorInterval(row.code, FALSE);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    EXPECT_TRUE(route.Open("&Elektroměr ...", [&](QDialog& dialog) {
        for (int h = 0; h < CVKTETarif::kHours; ++h)
            EXPECT_EQ(Hour(dialog, h)->value(), loaded.GetCode(h) + 1) << h;
        row.edit(dialog);
        Control<QPushButton>(dialog, 1326)->click();
    }));
    CVKTETarif wanted = loaded;
    row.sent(wanted);
    routetest::ExpectSameBytes(route.program.Block(1, kTariff), routetest::ImageOf(wanted));
    EXPECT_EQ(route.program.entry->GetBexorInterval(), row.codeAfter);
    EXPECT_TRUE(routetest::Said(boxes, QStringLiteral("Opravdu změnit nastavení elektroměru?")));
    EXPECT_EQ(routetest::Said(boxes, kOtherInterval), row.warned);
    for (const auto& request : boxes.Requests()) {
        if (request.text != kOtherInterval) {
            EXPECT_NE(request.caption, QStringLiteral("CHYBA")) << request.text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, VKTMeterRoute, ::testing::ValuesIn(kMeterRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The simulated analyser's reading as the dialog shows it. Register k of
// the analyser's image holds 1000 + 37k + 0.25 (phase groups first, then
// the tariff groups and the total), exports and capacitive energy held
// negated; every maximum is 2000 W. An entry that is not recorded has no
// transformer ratios: the energies are the analyser's own.
TEST(VKTMeterRouteValues, TheDialogShowsTheAnalysersReading)
{
    VKTRoute route(SampleTariff());
    const struct {
        int id;
        const char* text;
    } shown[] = {
        // tariffs 1..3: import, export, inductive, capacitive, PF
        {1299, "1444.2500"}, {1303, "-1592.2500"}, {1307, "1740.2500"}, {1311, "-1888.2500"}, {1032, "-0.707"},
        {1300, "1481.2500"}, {1304, "-1629.2500"}, {1308, "1777.2500"}, {1312, "-1925.2500"}, {1033, "-0.707"},
        {1301, "1518.2500"}, {1305, "-1666.2500"}, {1309, "1814.2500"}, {1313, "-1962.2500"}, {1034, "-0.707"},
        // their sums
        {1302, "4443.7500"}, {1306, "-4887.7500"}, {1310, "5331.7500"}, {1314, "-5775.7500"}, {1035, "-0.707"},
        // phases L1..L3
        {1353, "1000.2500"}, {1356, "-1111.2500"}, {1359, "1222.2500"}, {1362, "-1333.2500"}, {1045, "-0.707"},
        {1354, "1037.2500"}, {1357, "-1148.2500"}, {1360, "1259.2500"}, {1363, "-1370.2500"}, {1046, "-0.707"},
        {1355, "1074.2500"}, {1358, "-1185.2500"}, {1361, "1296.2500"}, {1364, "-1407.2500"}, {1047, "-0.707"},
        // the resets, the maxima and when they came
        {1315, "01.01.24 00:00:00"}, {1316, "08.01.24 00:00:00"},
        {1317, "2.0000"}, {1318, "2.0000"}, {1319, "2.0000"}, {1320, "2.0000"},
        {1321, "10.01.24 08:15:00"}, {1322, "11.01.24 08:15:00"}, {1323, "12.01.24 08:15:00"},
        {1324, "13.01.24 08:15:00"},
    };
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    EXPECT_TRUE(route.Open("&Elektroměr ...", [&](QDialog& dialog) {
        auto& meter = static_cast<CVKTElektromerDlg&>(dialog);
        for (const auto& s : shown)
            EXPECT_EQ(meter.ValueText(s.id).toStdString(), s.text) << s.id;
        Control<QPushButton>(dialog, 2)->click();
    }));
    routetest::ExpectNoError(boxes);
}

// A float of the reading that holds no value (all bits set) is shown as no
// number, not as "nan": a register whose fraction has none, the sums over
// it, its power factor, and a maximum.
TEST(VKTMeterRouteValues, FloatsWithoutValueAreNoNumbers)
{
    VKTRoute route(SampleTariff());
    route.Instrument([](sim::Instrument& i) {
        // Dword 12 is the fraction of tariff 1's import, bytes 232-235 the
        // first maximum.
        for (int at : {12 * 4, 232})
            for (int b = 0; b < 4; ++b)
                i.blocks[0x34][std::size_t(at + b)] = 0xFF;
        return 0;
    });
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    EXPECT_TRUE(route.Open("&Elektroměr ...", [&](QDialog& dialog) {
        auto& meter = static_cast<CVKTElektromerDlg&>(dialog);
        for (int id : {1299, 1032, 1302, 1035, 1317})
            EXPECT_EQ(meter.ValueText(id), QStringLiteral("--")) << id;
        // The rest of the reading stands.
        EXPECT_EQ(meter.ValueText(1300), QStringLiteral("1481.2500"));
        EXPECT_EQ(meter.ValueText(1318), QStringLiteral("2.0000"));
        Control<QPushButton>(dialog, 2)->click();
    }));
    routetest::ExpectNoError(boxes);
}

// The meter window of the live window that the program measures and
// records, opened from the live window's menu in the main window's menu
// bar, as the user opens it: the menu's item chosen from the keyboard.
class VKTMeterArchiveRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = program.app->MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // The program opens the live window once the analyser answered, and
        // the recording makes its file.
        ASSERT_TRUE(testsupport::WaitUntil(
            [this] {
                QCoreApplication::processEvents();
                const CArchivData* archive = program.entry->GetArchivData();
                return program.app->LiveView(*program.entry) && archive
                       && QFileInfo::exists(archive->GetFilePath());
            },
            60000));
        live = program.app->LiveView(*program.entry)->GetParentFrame();
        frame->MdiArea()->setActiveSubWindow(live);
        QApplication::setActiveWindow(frame);
        QCoreApplication::processEvents();
    }

    // The menu of the menu bar whose item runs command `id`, open.
    QMenu* OpenMenuOf(int id)
    {
        for (QAction* top : frame->menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu || !top->isVisible())
                continue;
            QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {}, frame->menuBar()->actionGeometry(top).center());
            if (!menu->isVisible())
                continue;
            for (QAction* item : menu->actions())
                if (item->data().typeId() == QMetaType::Int && item->data().toInt() == id)
                    return menu;
            menu->close();
        }
        return nullptr;
    }

    // The meter window in the main window, null while there is none.
    QMdiSubWindow* MeterWindow() const
    {
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
            if (window->windowTitle().startsWith(QStringLiteral("Archivní soubor elektroměru")))
                return window;
        return nullptr;
    }

    routetest::ProgramWithInstrument program{VKTRoute::Analyser(SampleTariff()), CPristroj::kVKT, true};
    CMainFrame* frame = nullptr;
    QPointer<ui::CChildFrame> live;
};

// "Archivní hodnoty" opens the meter window behind the dialog, and the
// window becomes the active one and stays so once the main window is active
// again: the main window shows its commands from then on. The menu the dialog was chosen from still runs the command
// below the dialog; it and its items stay until "Konec" has ended the
// command. The meter window then answers as any other: its settings and
// its export.
TEST_F(VKTMeterArchiveRoute, TheMenuOutlivesTheCommandWhoseDialogOpenedTheArchive)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    QMenu* menu = OpenMenuOf(32215);
    ASSERT_NE(menu, nullptr);
    for (int step = 0; step < 60 && !(menu->activeAction() && menu->activeAction()->data() == QVariant(32215)); ++step)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_TRUE(menu->activeAction() && menu->activeAction()->data() == QVariant(32215));

    // "Obnov hodnoty", "Archivní hodnoty" and, once the meter window is
    // there, "Konec", each on a turn of the dialog's event loop of its own.
    QStringList pressed;
    bool busy = false;
    QElapsedTimer since;
    since.start();
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CVKTElektromerDlg*>(QApplication::activeModalWidget());
        if (busy || !dialog || !dialog->isVisible())
            return;
        const QScopedValueRollback<bool> inHand(busy, true);
        const int step = int(pressed.size());
        if (step == 2 && !MeterWindow() && since.elapsed() < 30000)
            return;
        const int id = step == 0 ? 1325 : step == 1 ? 1351 : 2;
        auto* button = dialog->findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        pressed << button->text();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    hand.start(20);
    shelltest::MenuLifeWatch watch;
    watch.Watch(*menu);
    QTest::keyClick(menu, Qt::Key_Return);
    const QStringList gone = watch.Stop();
    hand.stop();
    EXPECT_TRUE(gone.isEmpty()) << "gone while the command ran: " << gone.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(pressed, (QStringList{QStringLiteral("Obnov hodnoty"), QStringLiteral("Archivní hodnoty"),
                                    QStringLiteral("Konec")}));
    routetest::ExpectNoError(boxes);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The dialog gone, a window manager activates the main window again,
    // which hands the focus to where it last was: the meter window, still
    // the active one.
    QApplication::setActiveWindow(frame);
    QCoreApplication::processEvents();
    QMdiSubWindow* meter = MeterWindow();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(frame->MdiArea()->currentSubWindow(), meter);
    EXPECT_TRUE(meter->isAncestorOf(QApplication::focusWidget()));
    auto* view = meter->findChild<CMeterArchivView*>();
    ASSERT_NE(view, nullptr);
    // The window's settings: the readings themselves instead of their
    // increments.
    bool set = shelltest::WithModal<CBexorDisplayDlg>(
        [&] { QTest::mouseClick(view->Control(CMeterArchivView::IdSettings), Qt::LeftButton); },
        [](CBexorDisplayDlg& dialog) {
            routetest::ProgramWithInstrument::Choose(dialog.ValueMode(), 0);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    EXPECT_TRUE(set);
    EXPECT_EQ(view->Display().increments, 0);
    EXPECT_EQ(view->Tabs()->count() > 1, view->Tabs()->isVisible());
    // Its tabs, each chosen by the mouse.
    for (int i = view->Tabs()->isVisible() ? 0 : view->Tabs()->count(); i < view->Tabs()->count(); ++i) {
        QTest::mouseClick(view->Tabs(), Qt::LeftButton, {}, view->Tabs()->tabRect(i).center());
        EXPECT_EQ(view->Tabs()->currentIndex(), i);
    }
    // Its export: the readings it lists, into the file chosen (a meter
    // archive without readings yet has nothing to write).
    auto* table = qobject_cast<QAbstractItemView*>(view->Control(CMeterArchivView::IdTable));
    ASSERT_NE(table, nullptr);
    const int rows = table->model() ? table->model()->rowCount() : 0;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("elektromer"));
    auto& hooks = CArchivDocHooks::Instance();
    const auto previous = hooks.runDialog;
    hooks.runDialog = [&](QDialog& dialog) {
        static_cast<charts::CExportDlg&>(dialog).SetPath(path);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(static_cast<QPushButton*>(view->Control(CMeterArchivView::IdExport)), Qt::LeftButton);
    hooks.runDialog = previous;
    QFile csv(path + QStringLiteral(".csv"));
    EXPECT_EQ(csv.exists(), rows > 0) << rows;
    if (rows > 0) {
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        EXPECT_GT(csv.readAll().count('\n'), rows);
    }
    routetest::ExpectNoError(boxes);
}

TEST(VKTMeterRouteReset, EachButtonSendsItsCodeAndNoSendsNothing)
{
    VKTRoute route(SampleTariff());
    const sim::Bytes tariff = route.program.Block(1, kTariff);
    const struct {
        int button;
        ui::MsgAnswer answer;
        int code; // the data byte of the reset the instrument got
    } presses[] = {{1352, ui::MsgAnswer::No, -1}, {1352, ui::MsgAnswer::Yes, 1}, {1365, ui::MsgAnswer::Yes, 2}};
    for (const auto& press : presses) {
        ui::ScriptedMessageBoxes boxes(press.answer);
        EXPECT_TRUE(route.Open("&Elektroměr ...",
                               [&](QDialog& dialog) { Control<QPushButton>(dialog, press.button)->click(); }));
        EXPECT_EQ(route.Instrument([](sim::Instrument& i) { return i.lastEnergyReset; }), press.code) << press.button;
        EXPECT_TRUE(routetest::Said(boxes, QStringLiteral("Opravdu vynulovat elektroměr?")));
        routetest::ExpectNoError(boxes);
    }
    routetest::ExpectSameBytes(route.program.Block(1, kTariff), tariff);
}

// The instrument clock as it holds it: second, minute, hour, weekday, day,
// month, year in BCD.
QDateTime ClockOf(const sim::Bytes& b)
{
    return routetest::ClockOf(b, {6, 5, 4, 2, 1, 0});
}

TEST(VKTTimeRoute, SettingGivesTheInstrumentTheComputerTime)
{
    VKTRoute route(SampleTariff());
    ui::ScriptedMessageBoxes yes(ui::MsgAnswer::Yes);
    QDateTime before;
    QDateTime after;
    EXPECT_TRUE(route.Open("Nastavení času ...", [&](QDialog& dialog) {
        before = routetest::StandardTimeNow(-1);
        for (auto* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Nastavení"))
                b->click();
        after = routetest::StandardTimeNow(1);
    }));
    const sim::Bytes clock = route.program.Block(1, kClock);
    const QDateTime set = ClockOf(clock);
    EXPECT_TRUE(set >= before && set <= after) << set.toString().toStdString();
    ASSERT_EQ(clock.size(), 7u);
    EXPECT_EQ(int(clock[3]), set.date().dayOfWeek() % 7 + 1) << "weekday";
    routetest::ExpectNoError(yes);
}

TEST(VKTSilentRoute, ClockAndMeterTellTheFailedReadAndOpenNoDialog)
{
    VKTRoute route(SampleTariff());
    routetest::ExpectSilentClockAndMeterSayWhy(route.program, *route.view);
}

// The analyser falls silent while the meter dialog is up: "Obnov hodnoty"
// says so and the dialog keeps the reading it showed.
TEST(VKTSilentRoute, RefreshingASilentMeterSaysSoAndKeepsTheReading)
{
    VKTRoute route(SampleTariff());
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    const int fields[] = {1299, 1302, 1315, 1317, 1035, 1353};
    EXPECT_TRUE(route.Open("&Elektroměr ...", [&](QDialog& dialog) {
        auto& meter = static_cast<CVKTElektromerDlg&>(dialog);
        QStringList before;
        for (int id : fields)
            before << meter.ValueText(id);
        route.program.line.SetFaults(sim::Faults{.silence = true}, 1 << 20);
        Control<QPushButton>(dialog, 1325)->click();
        route.program.line.ClearFaults();
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Přístroj neodpovídá !"));
        EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
        QStringList after;
        for (int id : fields)
            after << meter.ValueText(id);
        EXPECT_EQ(after, before);
        EXPECT_EQ(before[1], QStringLiteral("4443.7500"));
        Control<QPushButton>(dialog, 2)->click();
    }));
}

struct ChoiceRow {
    const char* name;
    const char* box; // the check box the user clicks, none: OK untouched
    DWORD stored;
};

const ChoiceRow kChoiceRows[] = {
    {"NothingTouched", nullptr, 0x1234},
    {"PhaseAdded", "L2", 0x1236},
    {"PhaseRemoved", "L3", 0x1230},
    {"EvenHarmonicsAdded", "Včetně sudých", 0x12B4},
};

class VKTReceivedRoute : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(VKTReceivedRoute, OnlyTheClickedBitMovesAndTheHighByteStays)
{
    const ChoiceRow& row = GetParam();
    VKTRoute route(SampleTariff());
    route.program.entry->SetValueMask(0x1234);
    EXPECT_TRUE(route.Open("Přijímané veličiny ...", [&](QDialog& dialog) {
        if (row.box) {
            bool clicked = false;
            for (auto* box : dialog.findChildren<QCheckBox*>())
                if (box->text() == QString::fromUtf8(row.box)) {
                    box->click();
                    clicked = true;
                }
            EXPECT_TRUE(clicked) << row.box;
        }
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }));
    EXPECT_EQ(route.program.entry->GetValueMask(), row.stored);

    // Cancel leaves the word as it is, whatever was clicked.
    EXPECT_TRUE(route.Open("Přijímané veličiny ...", [&](QDialog& dialog) {
        for (auto* box : dialog.findChildren<QCheckBox*>())
            box->click();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    }));
    EXPECT_EQ(route.program.entry->GetValueMask(), row.stored);
}

INSTANTIATE_TEST_SUITE_P(Boxes, VKTReceivedRoute, ::testing::ValuesIn(kChoiceRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
