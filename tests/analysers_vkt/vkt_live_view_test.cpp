// The VKT live window: document, panes, new data, the per-instrument
// layout, the graph of current values and the displayed-quantities dialog.
#include "VKTTestValues.h"
#include "analysers_vk/LivePanesKept.h"
#include "charts/LiveGraphPrint.h"

#include "analysers_vkt/VKT01Doc.h"
#include "analysers_vkt/VKTAktMer.h"
#include "analysers_vkt/VKTGrafAktual.h"
#include "analysers_vkt/VKTHodnotyDlg.h"
#include "analysers_vkt/VKTPristrojPlochaFrm.h"
#include "analysers_vkt/VKTQuantityGrid.h"
#include "analysers_vkt/VKTZobrazeneVelicinyDlg.h"
#include "archive/store/VKTArchivData.h"
#include "controls/common/PanelControl.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace analysers_vkt;

constexpr WORD kAllParts = 0xFF;

class VKTLiveView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Settings are pointed at a file inside the temporary directory, so keys stored by one
        // test never reach the next; TearDown only resets this after the floating panel is closed.
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
        AddVKTLiveTemplate(manager);
        // The entry's folder is the temporary directory, so the archive the entry keeps and the
        // junk file of the previous-file test share the one folder.
        entry = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, dir.path(), FALSE, CPristroj::kVKT);
        // This name becomes the document's title and the section under "pristroje" that Stored
        // reads.
        entry->m_nazev = QStringLiteral("Trafostanice");
        entry->m_merit = 0;
    }
    void TearDown() override
    {
        // Closing the floating panel writes its keys (ONPisQorin, ONPnavrch), so it has to run
        // while settings still point at the test's file.
        CloseVKTPanel(*entry);
        platform::Settings::SetFileForTesting(QString());
    }

    // Returns null when the opened view is not a CVKTAktMer, since qobject_cast gives null on a
    // type mismatch; every caller asserts on the result. The fixed size keeps the size-dependent
    // layouts the same in every run.
    CVKTAktMer* Open()
    {
        auto* view = qobject_cast<CVKTAktMer*>(OpenVKTLive(manager, *entry));
        if (view)
            view->resize(1000, 760);
        return view;
    }
    // Null when the entry's archive data is not a CVKTArchivData; Measure asserts this before
    // adding a record.
    CVKTArchivData* Data() { return dynamic_cast<CVKTArchivData*>(entry->GetArchivData()); }
    // Appends one record from vkttest::MakeValues: seed 0 shows 230.0 in field 1015 and 50.00 in
    // field 1023, and seed 3 shows 50.03 in field 1023.
    void Measure(int seed = 0)
    {
        ASSERT_NE(Data(), nullptr);
        Data()->AddMeasurementRecord(vkttest::MakeValues(kAllParts, seed));
    }
    // Closes through the document, not the view, then flushes DeferredDelete events so objects
    // queued with deleteLater while closing are destroyed before the next Open or TearDown.
    static void Close(CVKTAktMer* view)
    {
        view->GetDocument()->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns -5 when the key is absent from the instrument's section; the tests use -5 to mean
    // nothing was stored.
    int Stored(const char* key)
    {
        const platform::SettingsSection section({QStringLiteral("pristroje"), entry->m_nazev});
        return platform::Settings().GetProfileInt(section, QString::fromLatin1(key), -5);
    }

    QTemporaryDir dir;
    ui::CDocManager manager;
    std::unique_ptr<CPristroj> entry;
};

TEST_F(VKTLiveView, NewDataFillsValuesAndPanelAndKeepsTheLayout)
{
    CVKTAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Trafostanice"));
    // 7 is bits 1, 2 and 4.
    EXPECT_EQ(view->PaneMask(), 7); // the VKT defaults without a stored key
    Measure();
    // The view only takes records on WM_NEW_DATA; an added record is not displayed until this
    // message arrives.
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    EXPECT_EQ(view->Values()->FieldText(1015), QStringLiteral("230.0"));
    EXPECT_EQ(view->Values()->FieldText(1023), QStringLiteral("50.00"));
    EXPECT_TRUE(view->Graph()->HasSource()); // bound on the first data
    if (controls::CPanelControl* panel = view->PanelControl()) {
        EXPECT_EQ(panel->Invoke(2).toInt(), 0);
    }

    // A different seed changes field 1023 from 50.00 to 50.03, which shows the second message
    // refreshes the values.
    Measure(3);
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    EXPECT_EQ(view->Values()->FieldText(1023), QStringLiteral("50.03"));

    // The shared helper closes the view with Close and reopens it through the lambda, checking
    // that the alarms pane stays off on reopening.
    ExpectTheAlarmsPaneStaysOffWhenOpenedAgain(view, entry->m_nazev, [this] { return Open(); }, &Close);
    // The reopening above left a tab1 key in the instrument's section.
    EXPECT_NE(Stored("tab1"), -5);
}

TEST_F(VKTLiveView, WithoutAKeyThePanesComeFromTheVKTSectionAndNothingIsStoredBeforeData)
{
    // These general keys set the panes only while the instrument's own section holds no key;
    // isGraf is read from the VK section, not the VKT one.
    platform::Settings().WriteProfileInt("Obecne nastaveni vkt", QStringLiteral("isAlarm"), 0);
    platform::Settings().WriteProfileInt("Obecne nastaveni vkt", QStringLiteral("isNahled"), 1);
    platform::Settings().WriteProfileInt("Obecne nastaveni vk", QStringLiteral("isGraf"), 0);
    CVKTAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    // 1|2|8 = 11, which differs from the default 7 by bit 4 cleared and bit 8 set.
    EXPECT_EQ(view->PaneMask(), 1 | 2 | 8);
    Close(view);
    // Closing before any data stores nothing in the instrument's section, so Stored still gives
    // -5.
    EXPECT_EQ(Stored("isAlarm"), -5);
}

TEST_F(VKTLiveView, GraphFirstBindingShowsVoltagesAndCurrents)
{
    CVKTAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    Measure();
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    // The graph holds 46 quantities; after the first data only indices 0 to 7 are shown.
    std::array<int, 46> shown{};
    std::array<std::uint32_t, 46> colours{};
    view->Graph()->GetAllQuantities(shown, colours);
    for (int i = 0; i < 46; ++i)
        EXPECT_EQ(shown[std::size_t(i)], i < 8 ? 1 : 0) << i;
    // The values dialog got the graph's colours.
    EXPECT_EQ(view->Values()->Colours()[0], CVKTGrafAktual::QuantityAt(0).colour);
    EXPECT_EQ(view->Values()->Shown()[4], 1);
    Close(view);
}

TEST(VKTGrafAktual, ChannelBandOnlyAboveEighteenLines)
{
    // 9 pt at 96 dpi: 96 * 9 / 72 = 12 px per line.
    const int f = 96 * 9 / 72; // 12 px
    // The band needs more than 18 lines: a height of 18 * 12 + 2 = 218 gets none, while 219 gets
    // one.
    EXPECT_FALSE(CVKTGrafAktual::ComputeLayout(QRect(0, 0, 400, 18 * f + 2), 96, true).band);
    const CVKTGrafAktual::Layout with = CVKTGrafAktual::ComputeLayout(QRect(0, 0, 400, 18 * f + 3), 96, true);
    EXPECT_TRUE(with.band);
    // With the band, the title ends at 18 * 12 + 1 - 8 * 12 = 121.
    EXPECT_EQ(with.title.bottom(), 18 * f + 1 - 8 * f);
    // With the last argument false there is no band, even at 600 px.
    EXPECT_FALSE(CVKTGrafAktual::ComputeLayout(QRect(0, 0, 400, 600), 96, false).band);
    // "_u2" has an axis of its own.
    EXPECT_EQ(CVKTGrafAktual::QuantityAt(22).group, 7);
    EXPECT_EQ(CVKTGrafAktual::NameAt(22), QStringLiteral("_u2"));
}

TEST_F(VKTLiveView, DisplayedQuantitiesExchangePhaseFourAndTheOffLineChoice)
{
    CVKTAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    CVKTZobrazeneVelicinyDlg unbound;
    // A dialog loaded before the graph has a source refuses, so the first WM_NEW_DATA is needed
    // before loading.
    EXPECT_FALSE(unbound.LoadFromGraph(*view->Graph())); // no data bound yet
    Measure();
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);

    CVKTZobrazeneVelicinyDlg dialog;
    ASSERT_TRUE(dialog.LoadFromGraph(*view->Graph()));
    EXPECT_TRUE(dialog.Grid()->Box(CVKTQuantityGrid::kTemperature)->isEnabled());
    // Phase 4 of PF, P, Q and S are 12, 27, 32, 37; the totals 11, 26, 31, 36.
    const CVKTQuantityGrid::Row& pf = CVKTQuantityGrid::RowAt(2);
    EXPECT_EQ(pf.phases[3], 12);
    EXPECT_EQ(pf.total, 11);
    EXPECT_EQ(CVKTQuantityGrid::RowAt(6).phases[3], 27);
    EXPECT_EQ(CVKTQuantityGrid::RowAt(7).phases[3], 32);
    EXPECT_EQ(CVKTQuantityGrid::RowAt(8).phases[3], 37);
    // 27 is phase 4 of P; its total 26 is left off, and the reads below confirm both states
    // survive StoreToGraph.
    dialog.Grid()->Box(27)->click();
    dialog.Grid()->Box(CVKTQuantityGrid::kTemperature)->click();
    // Index 1 of the off-line combo reaches the graph as OffLineZob 1.
    dialog.OffLine()->setCurrentIndex(1);
    dialog.StoreToGraph(*view->Graph());
    int shown = 0;
    std::uint32_t colour = 0;
    view->Graph()->GetQuantity(27, shown, colour);
    EXPECT_EQ(shown, 1);
    view->Graph()->GetQuantity(26, shown, colour);
    EXPECT_EQ(shown, 0);
    view->Graph()->GetQuantity(CVKTQuantityGrid::kTemperature, shown, colour);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view->Graph()->OffLineZob(), 1);
    Close(view);
}

TEST(VKTQuantityGrid, HeadersFollowTheFourPhaseRule)
{
    // Rows with a total: mode 1 when it is set, else 0; other rows 2.
    EXPECT_EQ(CVKTQuantityGrid::RowState({true, true, true, true}, 2), 1);
    // The same four set phases give row state 1 when the total argument is 2 but 2 when it is 0.
    EXPECT_EQ(CVKTQuantityGrid::RowState({true, true, true, true}, 0), 2); // total clear
    EXPECT_EQ(CVKTQuantityGrid::RowState({false, false, false, false}, 1), 2);
    EXPECT_EQ(CVKTQuantityGrid::RowState({false, false, false, false}, 0), 0);
    EXPECT_EQ(CVKTQuantityGrid::RowState({true, false, false, false}, 2), 2);

    CVKTQuantityGrid grid;
    // Every row's phase-4 box is set, then S's is cleared, so header 3 (the phase-4 column, titled
    // "4") is partly checked until S is set again.
    for (int r = 0; r < CVKTQuantityGrid::kRows; ++r)
        grid.SetShown(CVKTQuantityGrid::RowAt(r).phases[3], true);
    grid.SetShown(CVKTQuantityGrid::RowAt(8).phases[3], false);
    grid.UpdateHeaders();
    EXPECT_EQ(grid.ColumnHeader(3)->checkState(), Qt::PartiallyChecked);
    grid.SetShown(CVKTQuantityGrid::RowAt(8).phases[3], true);
    grid.UpdateHeaders();
    EXPECT_EQ(grid.ColumnHeader(3)->checkState(), Qt::Checked);
    // A click on the "3F" header sets the four totals.
    grid.ColumnHeader(4)->click();
    for (int total : {11, 26, 31, 36})
        EXPECT_TRUE(grid.Shown(total)) << total;
    // A click on a partly or wholly chosen header clears its members; only a
    // clear one chooses them.
    grid.SetShown(CVKTQuantityGrid::RowAt(0).phases[0], false);
    grid.UpdateHeaders();
    ASSERT_EQ(grid.RowHeader(0)->checkState(), Qt::PartiallyChecked);
    grid.RowHeader(0)->click();
    for (int index : CVKTQuantityGrid::RowAt(0).phases)
        EXPECT_FALSE(grid.Shown(index)) << index;
    EXPECT_EQ(grid.RowHeader(0)->checkState(), Qt::Unchecked);
    grid.RowHeader(0)->click();
    for (int index : CVKTQuantityGrid::RowAt(0).phases)
        EXPECT_TRUE(grid.Shown(index)) << index;
    // A fully checked 3F header clears all four totals on a click.
    ASSERT_EQ(grid.ColumnHeader(4)->checkState(), Qt::Checked);
    grid.ColumnHeader(4)->click();
    for (int total : {11, 26, 31, 36})
        EXPECT_FALSE(grid.Shown(total)) << total;
}

// The VK table with a fourth phase: rows U to S from the top, columns 1, 2,
// 3, 3F and 4 from the left, headers with their text on the left, cells
// without text beside their swatches, each in its header's row and column.
TEST(VKTQuantityGrid, StandsAsTheVKTableWithAFourthPhase)
{
    CVKTQuantityGrid grid;
    grid.resize(600, 500);
    // Shown so the layout assigns the geometry that the position checks read.
    grid.show();
    const char* const rows[] = {"U", "I", "PF", "cos", "THDU", "THDI", "P", "Q", "S"};
    for (int r = 0; r < CVKTQuantityGrid::kRows; ++r) {
        QCheckBox* header = grid.RowHeader(r);
        EXPECT_EQ(header->text(), QString::fromLatin1(rows[r]));
        // Right-to-left places each header's box after its text, next to the cells.
        EXPECT_EQ(header->layoutDirection(), Qt::RightToLeft);
        if (r > 0) {
            EXPECT_GT(header->y(), grid.RowHeader(r - 1)->y()) << rows[r];
            // The boxes of the headers stand in one column beside the cells,
            // however wide each header's text is.
            EXPECT_EQ(header->geometry().right(), grid.RowHeader(0)->geometry().right()) << rows[r];
        }
    }
    const int order[] = {0, 1, 2, 4, 3}; // by data column: phases 1-3, 3F, phase 4
    const char* const titles[] = {"1", "2", "3", "3F", "4"};
    for (int k = 0; k < 5; ++k) {
        QCheckBox* header = grid.ColumnHeader(order[k]);
        EXPECT_EQ(header->text(), QString::fromLatin1(titles[k]));
        EXPECT_EQ(header->layoutDirection(), Qt::RightToLeft);
        if (k > 0) {
            EXPECT_GT(header->x(), grid.ColumnHeader(order[k - 1])->x()) << titles[k];
        }
    }
    // Centres are mapped into the grid's coordinates so that boxes and headers in different parent
    // widgets can be compared.
    auto centre = [&grid](QWidget* w) { return w->mapTo(&grid, w->rect().center()); };
    for (int r = 0; r < CVKTQuantityGrid::kRows; ++r) {
        const CVKTQuantityGrid::Row& row = CVKTQuantityGrid::RowAt(r);
        for (int c = 0; c < 5; ++c) {
            const int index = c < 4 ? row.phases[std::size_t(c)] : row.total;
            // Rows without a total have no cell in the 3F column.
            if (index == CVKTQuantityGrid::kNoTotal)
                continue;
            QCheckBox* box = grid.Box(index);
            EXPECT_TRUE(box->text().isEmpty()) << index;
            EXPECT_NEAR(centre(box).y(), centre(grid.RowHeader(r)).y(), 3) << index;
            // The column's cells start under its header.
            EXPECT_NEAR(box->mapTo(&grid, QPoint(0, 0)).x(), grid.ColumnHeader(c)->x(), 2) << index;
            // Each swatch starts to the right of its box.
            EXPECT_GT(grid.Swatch(index)->mapTo(&grid, QPoint(0, 0)).x(), box->mapTo(&grid, QPoint(0, 0)).x());
        }
    }
}

TEST_F(VKTLiveView, NoQuantityChosenIsRefusedAndU1Set)
{
    CVKTZobrazeneVelicinyDlg dialog;
    // kCount is the dialog's number of quantities; each box is cleared before accepting.
    for (int i = 0; i < CVKTZobrazeneVelicinyDlg::kCount; ++i)
        dialog.Grid()->SetShown(i, false);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    // accept refuses an empty choice: one message box answered with Ok, the result stays 0, and
    // box 0 (U1) is set again.
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.Grid()->Shown(0));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Graf musí obsahovat minimálně jednu veličinu."));
}

// The record header ("Záznam od:", "do:", "Soubor:", "Typ hodnot:") names
// an archive's record: a live window shows its values without it, whether
// it has room for every table, as a maximised one has, or pages them under
// a strip, whose "Ost." page then has no record to show.
TEST_F(VKTLiveView, ALiveWindowShowsNoRecordHeader)
{
    // The record is added before opening, so the first WM_NEW_DATA already has values to show.
    Measure();
    CVKTAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    // The size hint and 640 x 480 give two layouts: class 0 shows every table, while any other
    // class pages them under a tab strip.
    for (const QSize size : {view->sizeHint(), QSize(640, 480)}) {
        view->resize(size);
        platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
        CVKTHodnotyDlg* values = view->Values();
        SCOPED_TRACE(::testing::Message() << "layout " << values->Class());
        if (values->Class() == 0) {
            EXPECT_TRUE(values->Field(1075)->isVisibleTo(values));
        } else {
            QTabBar* strip = values->Tab(0);
            ASSERT_TRUE(strip->isVisibleTo(values));
            // The last tab is "Ost.", which is clicked so the page that would hold the record
            // fields is current when they are checked.
            const int other = strip->count() - 1;
            ASSERT_EQ(strip->tabText(other), QStringLiteral("Ost."));
            QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(other).center());
            ASSERT_EQ(strip->currentIndex(), other);
        }
        // The fields 1044, 1045, 1046 and 1062 stay hidden in both layouts.
        for (int id : {1044, 1045, 1046, 1062})
            EXPECT_FALSE(values->Field(id)->isVisibleTo(values)) << id;
        for (const QLabel* label : values->findChildren<QLabel*>())
            EXPECT_FALSE(label->text() == QStringLiteral("Záznam od:") && label->isVisibleTo(values));
    }
    Close(view);
}

TEST_F(VKTLiveView, FloatingPanelKeepsItsPlacementAndSwitch)
{
    Measure();
    OpenVKTPanel(*entry);
    CVKTPristrojPlochaFrm* frame = FindVKTPanel(*entry);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->ShowsInstrument());
    EXPECT_EQ(frame->Values()->FieldText(1015), QStringLiteral("230.0"));
    // The panel dialog keeps its 250 x 250 control even in a 200 x 180 frame.
    frame->resize(200, 180);
    EXPECT_EQ(frame->PanelDialog()->ControlSize(), QSize(250, 250));
    // Each toggle flips a state that the close below writes as ONPisQorin 0 and ONPnavrch 1, and
    // the reopened panel reads back.
    frame->ToggleData();
    frame->ToggleOnTop();
    CloseVKTPanel(*entry);
    EXPECT_EQ(Stored("ONPisQorin"), 0);
    EXPECT_EQ(Stored("ONPnavrch"), 1);
    OpenVKTPanel(*entry);
    frame = FindVKTPanel(*entry);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->ShowsInstrument());
    EXPECT_TRUE(frame->OnTop());
}

TEST_F(VKTLiveView, PreviousFileIgnoresTheCurrentAndUnreadableFiles)
{
    // The file ends in .vkt but holds no archive, so the search must step over it and find
    // nothing.
    QFile junk(dir.filePath(QStringLiteral("junk.vkt")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    EXPECT_TRUE(CVKT01Doc::FindPreviousVKTArchive(dir.path(), QString(), 2000000000).isEmpty());
}

TEST_F(VKTLiveView, MenuCarriesTheInstrumentCommands)
{
    CVKTAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    QMenu menu;
    view->FillMenu(menu);
    auto find = [&menu](const char* text) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return nullptr;
    };
    for (const char* text : {"Přijímané veličiny ...", "&Vlny ...", "&Profily ...", "Plovoucí okno...\tCtrl+N",
                             "Nastavení &přístroje...", "&Elektroměr ...", "Nastavení času ...",
                             "Informace o přístroji", "Otevřít předchozí soubor", "&Skrýt\tCtrl+S"})
        EXPECT_NE(find(text), nullptr) << text;
    ASSERT_NE(find("Vypnout plovoucí okno"), nullptr);
    // Disabled because no floating panel is open for this entry.
    EXPECT_FALSE(find("Vypnout plovoucí okno")->isEnabled()); // no floating panel open
    // Disabled because no record has been measured yet.
    EXPECT_FALSE(find("Otevřít aktuální soubor")->isEnabled()); // not measured
    EXPECT_TRUE(find("Přijímané veličiny ...")->isEnabled());

    // "Přijmout data" asks first; Cancel ends it.
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Cancel);
    // The command asks before it starts; with Cancel answered, exactly one box is shown and
    // nothing further runs.
    find("Přijmout &data")->trigger();
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_TRUE(boxes.Requests()[0].text.startsWith(QStringLiteral("Stisknutím tlačítka OK začne příjem dat")));
    Close(view);
}


// Before the instrument has answered, the store has no time window for the
// graph: printed then, the page shows no time and no date of the unset
// window, only the time of printing in its heading.
TEST_F(VKTLiveView, ThePrintedGraphBeforeAnyMeasurementNamesOnlyThePrintingTime)
{
    // Skips the test when the PDF tools are missing.
    PDFCHECK_REQUIRE_TOOLS();
    CVKTAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Data(), nullptr);
    // With no record added, the refresh leaves the store without a time window, yet the following
    // WM_NEW_DATA still binds the graph's source.
    Data()->RefreshGraphs();
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    ASSERT_TRUE(view->Graph()->HasSource());
    livegraphprint::ExpectPrintedWithoutWindow(*view);
    Close(view);
}

// Printed from the File menu, the live graph carries the outputs' band: its
// captioned rows stand between the time axis and the graph's frame.
TEST_F(VKTLiveView, ThePrintedGraphCarriesTheOutputsBandInsideItsFrame)
{
    PDFCHECK_REQUIRE_TOOLS();
    // Written before Open so the view is created with the outputs' band.
    platform::Settings().WriteProfileInt(platform::SettingsSection("Obecne nastaveni vkt"), QStringLiteral("isSpinac"),
                                         1);
    CVKTAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    // Every output and the relay switch on and off in pairs of records.
    for (int n = 0; n < 12; ++n) {
        CAktData values = vkttest::MakeValues(kAllParts, n);
        // n % 4 < 2 sets records 0 and 1 on and records 2 and 3 off, so the 12 records give three
        // on-off cycles of the outputs and the relay.
        values.SetStatusA(BYTE(n % 4 < 2 ? 0xFF : 0x00));
        values.SetRelayState(BYTE(n % 4 < 2 ? 1 : 0));
        ASSERT_NE(Data(), nullptr);
        Data()->AddMeasurementRecord(values);
        platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    }
    std::vector<ui::CommandItem> items;
    view->AppendCommands(items);
    ASSERT_TRUE(std::any_of(items.begin(), items.end(), [](const ui::CommandItem& item) {
        return item.id == ui::kCmdFilePrint && item.text == QStringLiteral("&Tisk...");
    }));
    pdfcheck::PdfJobs jobs(true, 1200);
    // Printing goes through the command, as the File menu does; the printer chooser must be asked
    // exactly once.
    EXPECT_TRUE(view->OnCommand(ui::kCmdFilePrint));
    ASSERT_EQ(jobs.chooserCalls, 1);
    constexpr int kPageDpi = 150;
    // Word coordinates are in points (72 per inch), so each is multiplied by 150 / 72 to compare
    // it with this 150 dpi page image.
    const QImage page = pdfcheck::PageImage(jobs.Path(), 1, kPageDpi).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());

    const int frameBottom = pdfcheck::GraphFrameBottom(page);
    ASSERT_GT(frameBottom, 0);

    // The time axis's labels and the band's row captions, in pixels.
    double axisBottom = -1;
    std::vector<pdfcheck::Word> captions;
    static const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d\\d"));
    // Captions U1>>, U4>>, I1>>, I4>> and Vstup; the extractor may give ">>" as the escaped
    // "&gt;&gt;", and the five expected words match the five alternatives.
    static const QRegularExpression caption(QStringLiteral("^((U1|U4|I1|I4)(>>|&gt;&gt;)|Vstup)$"));
    for (const pdfcheck::Word& word : pdfcheck::Words(jobs.Path())) {
        if (word.page != 0)
            continue;
        if (time.match(word.text).hasMatch())
            axisBottom = std::max(axisBottom, word.yMax * kPageDpi / 72.0);
        if (caption.match(word.text).hasMatch())
            captions.push_back(word);
    }
    ASSERT_GT(axisBottom, 0);
    ASSERT_EQ(captions.size(), 5u);
    for (const pdfcheck::Word& word : captions) {
        SCOPED_TRACE(word.text.toStdString());
        // Each caption must lie wholly below the lowest time label and above the graph frame's
        // bottom edge.
        EXPECT_GT(word.yMin * kPageDpi / 72.0, axisBottom);
        EXPECT_LT(word.yMax * kPageDpi / 72.0, frameBottom);
    }
    Close(view);
}

} // namespace
