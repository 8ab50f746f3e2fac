/*
 * Tests the instrument list dialog against FakeApp, a host that keeps open panels as a set of
 * pointers and records each receive call and task removal. Fill saves three instruments to the
 * store and builds a dialog over that list. The tests then drive the dialog through check-column
 * messages, its buttons and scripted message boxes, and inspect the instruments, the panels, the
 * store and the rows. SetUp must give the host its list and register it with `env` before Fill
 * runs, and the dialog is destroyed before the list it points to is cleared.
 */
#include "DialogTestSupport.h"

#include "platform/WindowMessage.h"
#include "shell/DeviceListCtrl.h"
#include "shell/PristrojeDlg.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <set>

using namespace shelltest;

namespace {

// The application around the dialog: panels, the instrument list for the
// entry's collision checks, and what the dialog hands on.
class FakeApp : public BoxHost, public IPristrojeDlgHost {
public:
    // Returns raw pointers into the fixture's list. `list` must be set before the dialog asks for
    // instruments.
    std::vector<CPristroj*> Instruments() override
    {
        std::vector<CPristroj*> all;
        for (auto& e : *list)
            all.push_back(e.get());
        return all;
    }
    // A panel counts as open exactly while its entry is in the set, which lets tests see what the
    // dialog opened or closed.
    bool IsPanelOpen(CPristroj& entry) override { return panels.count(&entry) != 0; }
    void ClosePanel(CPristroj& entry) override { panels.erase(&entry); }
    void OpenPanel(CPristroj& entry) override { panels.insert(&entry); }
    // Adding always fails, so the list never grows through the host.
    bool AddInstrument(QWidget*) override { return false; }
    // Only the copy is renamed. The properties test proves the dialog carries the copy's changes
    // over to the original entry.
    bool EditInstrument(QWidget*, CPristroj& copy, CPristroj&) override
    {
        copy.m_nazev = QStringLiteral("Renamed");
        return true;
    }
    void OpenSettings(QWidget*, CPristroj&, QPointer<QDialog>&) override {}
    void ReceiveData(CPristroj& entry) override { received.push_back(entry.m_nazev); }
    // The receive button is enabled per row from the program families' download capability for the
    // row's type.
    bool CanReceiveData(const CPristroj& entry) const override { return families.CanDownload(entry.GetType()); }
    CFamilyList families{ProgramFamilies()};
    void RemoveInstrumentTasks(const QString& name) override { removedTasks.push_back(name); }

    CDeviceRegistry::InstrumentList* list = nullptr;
    std::set<CPristroj*> panels;
    QStringList received;
    QStringList removedTasks;
};

class PristrojeDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The host's list and registration must be in place before Fill builds the dialog, which
        // queries the host.
        app.list = &instruments;
        env->SetPristrojHost(&app);
        Fill();
    }
    // The three instruments, stored, and a dialog on them.
    void Fill()
    {
        // The dialog is reset first because it holds a pointer to the list that is about to be
        // cleared.
        dlg.reset();
        instruments.clear();
        const struct {
            const char* name;
            const char* port;
            short address;
            int type;
            BOOL measure;
        } rows[] = {
            {"Meter", "COM3", 7, CPristroj::kQorin, 1},
            {"Analyser", "COM1", 2, CPristroj::kVK, 0},
            {"Thermal", "COM1", 3, CPristroj::kVKT, 1},
        };
        for (const auto& r : rows) {
            auto e = std::make_unique<CPristroj>(QString::fromLatin1(r.port), 1, DataFolder(), TRUE, r.type, env);
            e->m_nazev = QString::fromLatin1(r.name);
            e->m_adresa = r.address;
            e->m_merit = r.measure;
            e->m_zaznamenavat = 0;
            // Each entry is saved so it has a section under "pristroje", which the removal test
            // checks.
            CDeviceRegistry::SaveDeviceSettings(store, *e);
            instruments.push_back(std::move(e));
        }
        dlg = std::make_unique<CPristrojeDlg>(app, store);
        dlg->SetList(&instruments);
    }
    void TearDown() override
    {
        dlg.reset();
        DialogTest::TearDown();
    }
    void Click(int row, int column)
    {
        // Sends the row as the first argument and the column as the second, the same message a
        // click in the list's check columns produces.
        platform::SendMessageTo(dlg.get(), platform::WM_DEVICE_LIST_CHECK, static_cast<std::uintptr_t>(row), column);
    }
    // Row numbers index the instrument list directly, which holds only while the rows keep the
    // list's order.
    CPristroj& At(int row) { return *instruments[static_cast<std::size_t>(row)]; }

    FakeApp app;
    CDeviceRegistry::InstrumentList instruments;
    std::unique_ptr<CPristrojeDlg> dlg;
};

} // namespace

TEST_F(PristrojeDlgTest, RowsAndButtonsFollowTheListAndTheSelection)
{
    CDeviceListCtrl& list = *dlg->List();
    ASSERT_EQ(list.rowCount(), 3);
    // Rows show the name followed by "(port,address)".
    EXPECT_EQ(list.item(0, 0)->text(), QStringLiteral("Meter (COM3,7)"));
    EXPECT_EQ(list.horizontalHeaderItem(4)->text(), QStringLiteral("Pl.okno"));
    // Meter is measuring, so its flags combine kMeasure with kShow.
    EXPECT_EQ(list.Flags(0), CDeviceListCtrl::kMeasure | CDeviceListCtrl::kShow);

    // With no row selected yet, every selection-dependent button starts disabled.
    for (int id : {CPristrojeDlg::IdProperties, CPristrojeDlg::IdRemove, CPristrojeDlg::IdSettings,
                   CPristrojeDlg::IdReceive})
        EXPECT_FALSE(dlg->Button(id)->isEnabled()) << id;
    // Meter's family cannot download, while the other two rows can.
    const bool receives[] = {false, true, true};
    for (int row = 0; row < 3; ++row) {
        list.selectRow(row);
        EXPECT_TRUE(dlg->Button(CPristrojeDlg::IdProperties)->isEnabled());
        EXPECT_EQ(dlg->Button(CPristrojeDlg::IdReceive)->isEnabled(), receives[row]) << row;
    }
}

// The name column and the four check columns are all in sight at once,
// without a horizontal scroll bar, also when the dialog is made wider; each
// check column shows its header whole ("Zobrazení", not "obrazer").
TEST_F(PristrojeDlgTest, NameAndCheckColumnsFitTheList)
{
    dlg->show();
    for (const int extra : {0, 300}) {
        dlg->resize(dlg->sizeHint().width() + extra, dlg->sizeHint().height());
        // Events are processed so the resized layout settles before the columns are measured.
        QCoreApplication::processEvents();
        CDeviceListCtrl& list = *dlg->List();
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible()) << extra;
        EXPECT_LE(list.columnViewportPosition(4) + list.columnWidth(4), list.viewport()->width()) << extra;
        // The name column may shrink by at most 40 px below kNameWidth.
        EXPECT_GE(list.columnWidth(0), CDeviceListCtrl::kNameWidth - 40) << extra;
        const QHeaderView* header = list.horizontalHeader();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 1; column < 5; ++column) {
            const QString text = list.horizontalHeaderItem(column)->text();
            EXPECT_GE(list.columnWidth(column), CDeviceListCtrl::kCheckWidth) << extra;
            // Each header needs its text width plus a style margin on both sides.
            EXPECT_GE(list.columnWidth(column), header->fontMetrics().horizontalAdvance(text) + 2 * margin)
                << extra << " " << text.toStdString();
        }
    }
}

TEST_F(PristrojeDlgTest, ChecksOfAnInstrumentThatIsNotMeasuringChangeNothingButActivity)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    // Analyser is not measuring, so these columns do nothing and no question is asked even though
    // Yes is scripted.
    for (int column : {2, 3, 4, 5, 0})
        Click(1, column);
    // Row 7 does not exist and is ignored.
    Click(7, 1);
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_EQ(dlg->List()->Flags(1), CDeviceListCtrl::kShow);
    EXPECT_TRUE(app.panels.empty());
}

TEST_F(PristrojeDlgTest, ActivityOffClosesThePanelAndPanelColumnToggles)
{
    At(0).m_onp = 1;
    app.panels.insert(&At(0));
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    // Turning activity off clears m_merit and closes the open panel without the host being asked.
    Click(0, 1);
    EXPECT_FALSE(At(0).m_merit);
    EXPECT_TRUE(app.panels.empty());
    EXPECT_EQ(dlg->List()->Flags(0) & CDeviceListCtrl::kMeasure, 0);

    // Column 4 toggles both the panel and m_onp, and a second click undoes the first.
    Click(2, 4);
    EXPECT_TRUE(app.panels.count(&At(2)));
    EXPECT_TRUE(At(2).m_onp);
    Click(2, 4);
    EXPECT_FALSE(app.panels.count(&At(2)));
    EXPECT_FALSE(At(2).m_onp);
}

TEST_F(PristrojeDlgTest, ButtonsWithoutSelectionSayNothingIsSelected)
{
    ui::ScriptedMessageBoxes boxes;
    dlg->OnRemove();
    dlg->OnProperties();
    dlg->OnSettings();
    dlg->OnReceiveData();
    // Each of the four handlers shows the same error box once when nothing is selected.
    ASSERT_EQ(boxes.Requests().size(), 4u);
    for (const auto& request : boxes.Requests()) {
        EXPECT_EQ(request.text, QStringLiteral("V seznamu není označena žádná položka"));
        EXPECT_EQ(request.caption, QStringLiteral("CHYBA"));
    }
    EXPECT_EQ(instruments.size(), 3u);
}

TEST_F(PristrojeDlgTest, RemoveAsksThenDropsEntryTasksAndKey)
{
    dlg->List()->selectRow(0);
    app.panels.insert(&At(0));
    {
        // Cancelling the confirmation leaves all three entries in place.
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Cancel);
        dlg->OnRemove();
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Opravdu odstranit vybraný přístroj ze seznamu?"));
        EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("INFO"));
    }
    EXPECT_EQ(instruments.size(), 3u);

    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    dlg->OnRemove();
    // A confirmed removal closes the entry's panel, drops its tasks by name, deletes its store
    // section and removes its row.
    ASSERT_EQ(instruments.size(), 2u);
    EXPECT_EQ(instruments[0]->m_nazev, QStringLiteral("Analyser"));
    EXPECT_TRUE(app.panels.empty());
    EXPECT_EQ(app.removedTasks, QStringList{QStringLiteral("Meter")});
    EXPECT_EQ(store.SubSections("pristroje"), (QStringList{QStringLiteral("Analyser"), QStringLiteral("Thermal")}));
    EXPECT_EQ(dlg->List()->rowCount(), 2);
}

// After a removal the row in the removed one's place stays selected, the
// one before it when the last went, so the buttons stay at hand.
TEST_F(PristrojeDlgTest, RemoveKeepsTheSelectionOnTheNeighbouringRow)
{
    const struct {
        int removed;
        int selected;
        const char* name;
    } cases[] = {{0, 0, "Analyser"}, {1, 1, "Thermal"}, {2, 1, "Analyser"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        // Fill rebuilds the list and dialog so that each case starts from three rows.
        Fill();
        dlg->show();
        CDeviceListCtrl& list = *dlg->List();
        // A real mouse click needs the dialog shown, which is why show comes first.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(c.removed, 0)).center());
        ASSERT_EQ(list.SelectedRow(), c.removed);
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
        QTest::mouseClick(dlg->Button(CPristrojeDlg::IdRemove), Qt::LeftButton);
        ASSERT_EQ(list.rowCount(), 2);
        ASSERT_EQ(list.SelectedRow(), c.selected);
        // The trailing space keeps the name from matching a longer name that merely starts with
        // it.
        EXPECT_TRUE(list.item(c.selected, 0)->text().startsWith(QString::fromLatin1(c.name) + QLatin1Char(' ')));
        EXPECT_TRUE(dlg->Button(CPristrojeDlg::IdRemove)->isEnabled());
    }
}

TEST_F(PristrojeDlgTest, PropertiesApplyTheEditedCopyAndReceiveAsksFirst)
{
    dlg->List()->selectRow(1);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    dlg->OnProperties();
    EXPECT_EQ(At(1).m_nazev, QStringLiteral("Renamed"));
    // The row text is rebuilt from the edited name.
    EXPECT_EQ(dlg->List()->item(1, 0)->text(), QStringLiteral("Renamed (COM1,2)"));

    boxes.Answer(ui::MsgAnswer::Cancel);
    // Receiving asks first, and a Cancel answer leaves the host uncalled.
    dlg->OnReceiveData();
    EXPECT_TRUE(app.received.isEmpty());
    boxes.Answer(ui::MsgAnswer::Ok);
    dlg->OnReceiveData();
    // After Ok the host receives under the renamed entry's name.
    EXPECT_EQ(app.received, QStringList{QStringLiteral("Renamed")});
    EXPECT_EQ(boxes.Requests().back().caption, QStringLiteral("INFO"));
}
