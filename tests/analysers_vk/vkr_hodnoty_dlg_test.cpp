// The VKR values dialog: its six arrangements by size, the fields each
// connection type leaves enabled, the tab choice and the value texts.
#include "analysers_vk/VKRHodnotyDlg.h"
#include "platform/ui/DialogUnits.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using analysers_vk::CVKRHodnotyDlg;

// ChooseState works in dialog units, and a plain conversion to pixels can round to one unit off,
// so the size is searched for instead.
void ResizeDlu(CVKRHodnotyDlg& dlg, int w, int h)
{
    // The pixel sizes that convert back to exactly these units.
    auto pixels = [](int dlu, int (*to)(int, const QFont&), int (*back)(int, const QFont&), const QFont& font) {
        // Starting four pixels below the forward estimate, clamped at zero, leaves room for
        // rounding up in DluToPixels.
        int p = std::max(0, to(dlu, font) - 4);
        // Stepping up one pixel at a time yields the smallest pixel count whose back-conversion
        // reaches `dlu`.
        while (back(p, font) < dlu)
            ++p;
        return p;
    };
    dlg.resize(pixels(w, ui::DluToPixelsX, ui::PixelsToDluX, dlg.font()),
               pixels(h, ui::DluToPixelsY, ui::PixelsToDluY, dlg.font()));
}

TEST(VKRHodnotyDlgTest, SizeChoosesTheArrangement)
{
    struct Case {
        int w, h;
        bool compact;
        int state;
    };
    // Pairs straddle each threshold: 348x165 gives 0 but 348x164 gives 3; 347x306 gives 2 but
    // 347x307 gives 1; 348x123 gives 3 but 122 gives 4; 200x113 gives 4 but 200x112 gives 5,
    // unless compact keeps it at 4.
    const Case cases[] = {
        {348, 165, false, 0}, {347, 306, false, 2}, {347, 307, false, 1}, {348, 164, false, 3},
        {348, 123, false, 3}, {348, 122, false, 4}, {347, 160, false, 4}, {200, 113, false, 4},
        {200, 112, false, 5}, {200, 112, true, 4},  {800, 600, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVKRHodnotyDlg::ChooseState(c.w, c.h, c.compact), c.state) << c.w << "x" << c.h;

    CVKRHodnotyDlg dlg;
    dlg.show();
    // State 0 shows all four groups with no strip.
    ResizeDlu(dlg, 348, 165);
    EXPECT_EQ(dlg.State(), 0);
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(dlg.Group(g)->isVisible()) << g;
    EXPECT_FALSE(dlg.Tab()->isVisible());
    // Two columns: the powers beside the voltages.
    EXPECT_GT(dlg.Group(2)->x(), dlg.Group(0)->x() + dlg.Group(0)->width() / 2);

    // State 2 keeps group 0 above a three-tab strip whose first tab shows group 1.
    ResizeDlu(dlg, 347, 306);
    EXPECT_EQ(dlg.State(), 2);
    EXPECT_TRUE(dlg.Group(0)->isVisible());
    ASSERT_TRUE(dlg.Tab()->isVisible());
    EXPECT_EQ(dlg.Tab()->count(), 3);
    EXPECT_EQ(dlg.Tab()->tabText(0), QStringLiteral("THD,..."));
    EXPECT_GT(dlg.Tab()->y(), dlg.Group(0)->y());
    EXPECT_TRUE(dlg.Group(1)->isVisible());
    EXPECT_FALSE(dlg.Group(2)->isVisible());

    // Choosing a tab shows its group alone.
    QTest::mouseClick(dlg.Tab(), Qt::LeftButton, {}, dlg.Tab()->tabRect(1).center());
    EXPECT_EQ(dlg.GetActiveTab(), 1);
    EXPECT_TRUE(dlg.Group(2)->isVisible());
    EXPECT_FALSE(dlg.Group(1)->isVisible());
    // A new arrangement with the same tab strip keeps the choice.
    dlg.ResetLayout();
    EXPECT_EQ(dlg.GetActiveTab(), 1);

    // State 5 hides the file fields and puts group 0 under a tab too, so the strip has four tabs.
    ResizeDlu(dlg, 200, 100);
    EXPECT_EQ(dlg.State(), 5);
    EXPECT_FALSE(dlg.FileFieldsShown());
    EXPECT_EQ(dlg.Tab()->count(), 4);
    dlg.SetActiveTab(3);
    EXPECT_TRUE(dlg.Group(3)->isVisible());
    EXPECT_FALSE(dlg.Group(0)->isVisible());
    dlg.SetActiveTab(7); // out of range: no change
    EXPECT_EQ(dlg.GetActiveTab(), 3);
    // With compact set, the same 200x100 size drops back to state 4 on the next layout, and the
    // file fields return.
    dlg.SetCompact(true);
    dlg.ResetLayout();
    EXPECT_EQ(dlg.State(), 4);
    EXPECT_TRUE(dlg.FileFieldsShown());
}

TEST(VKRHodnotyDlgTest, ConnectionEnablesWhatItMeasures)
{
    struct Case {
        int connection;
        std::vector<int> disabled;
    };
    const Case cases[] = {
        {0,
         {1022, 1023, 1039, 1040, 1025, 1026, 1042, 1043, 1028, 1029, 1033, 1034, 1035, 165, 166, 167, 1214, 1215,
          1216, 1218, 1219, 1220, 1222, 1223, 1224, 1226, 1227, 1228}},
        {1, {1023, 1040, 1026, 1043, 1029, 1034, 1035, 165, 166, 1215, 1219, 1223, 1227}},
        {2, {}},
        {3, {}},
        // Aron: no cos, no phase-2 current, per-phase powers gone, totals kept.
        {4,
         {1025, 1042, 1027, 1028, 1029, 1213, 1214, 1215, 1217, 1218, 1219, 1221, 1222, 1223, 1225, 1226, 1227}},
    };
    // Collects the 39 field ids checked for every connection: seven runs of three, 1213 to 1228,
    // then 1049 and 1048.
    std::vector<int> all;
    for (int first : {1021, 1024, 1027, 1033, 1038, 1041, 165})
        for (int j = 0; j < 3; ++j)
            all.push_back(first + j);
    for (int id = 1213; id <= 1228; ++id)
        all.push_back(id);
    all.push_back(1049);
    all.push_back(1048);

    CVKRHodnotyDlg dlg;
    for (const Case& c : cases) {
        // One dialog goes through all connections in turn, so each case also checks that fields
        // disabled by the previous connection come back enabled.
        dlg.UpdateLabels(c.connection);
        for (int id : all) {
            const bool expected = std::find(c.disabled.begin(), c.disabled.end(), id) == c.disabled.end();
            ASSERT_NE(dlg.Field(id), nullptr) << id;
            EXPECT_EQ(dlg.Field(id)->isEnabled(), expected) << "connection " << c.connection << " field " << id;
        }
        // Only connection 1 gives the phase caption "2f".
        EXPECT_EQ(dlg.FieldText(CVKRHodnotyDlg::IdPhaseCaption),
                  c.connection == 1 ? QStringLiteral("2f") : QStringLiteral("3f"));
    }
}

TEST(VKRHodnotyDlgTest, SameConnectionTwiceChangesNothing)
{
    CVKRHodnotyDlg dlg;
    dlg.UpdateLabels(4);
    // Someone else's change in between is left alone by a repeated call.
    dlg.Field(1027)->setEnabled(true);
    // Repeating the current connection leaves the fields as they are, so the manual enable
    // survives; a real change to 2 and back to 4 applies the enabling again.
    dlg.UpdateLabels(4);
    EXPECT_TRUE(dlg.Field(1027)->isEnabled());
    dlg.UpdateLabels(2);
    dlg.UpdateLabels(4);
    EXPECT_FALSE(dlg.Field(1027)->isEnabled());
}

TEST(VKRHodnotyDlgTest, ValuesGoToTheirFields)
{
    CVKRValueTexts t;
    t.hasValues = true;
    t.connectionType = 1;
    t.voltageMultiplier = 1000;
    t.powerMultiplier = 1000;
    t.u = {QStringLiteral("231.0"), QStringLiteral("229.5"), QStringLiteral("-N-")};
    t.thdULine = {QStringLiteral("-N-"), QStringLiteral("-N-"), QStringLiteral("2.1")};
    t.p3 = QStringLiteral("12.50");
    t.frequency = QStringLiteral("50.01");
    CVKRHodnotyDlg dlg;
    // SetValues also carries the connection type and the multipliers: with 1000 for voltage and
    // power, the captions read kV and kW while current stays in A.
    dlg.SetValues(t);
    EXPECT_EQ(dlg.FieldText(1022), QStringLiteral("229.5"));
    EXPECT_EQ(dlg.FieldText(167), QStringLiteral("2.1"));
    EXPECT_EQ(dlg.FieldText(1216), QStringLiteral("12.50"));
    EXPECT_EQ(dlg.FieldText(1049), QStringLiteral("50.01"));
    EXPECT_EQ(dlg.ConnectionType(), 1);
    EXPECT_EQ(dlg.FieldText(CVKRHodnotyDlg::IdPhaseCaption), QStringLiteral("2f"));
    EXPECT_EQ(dlg.FieldText(1301), QStringLiteral("P[kW]"));
    EXPECT_EQ(dlg.FieldText(1304), QStringLiteral("U L-N[kV]"));
    EXPECT_EQ(dlg.FieldText(1306), QStringLiteral("I[A]"));

    dlg.show();
    std::array<int, CVKRHodnotyDlg::kStatusBoxes> shown{};
    std::array<std::uint32_t, CVKRHodnotyDlg::kStatusBoxes> colours{};
    // Only quantity 2 of the line set is marked shown, so swatch 2 appears and swatch 0 stays
    // hidden.
    dlg.SetGraphQuantities(shown, colours, {0, 0, 1}, {0, 0, 0xC1C1C1});
    EXPECT_FALSE(dlg.Swatch(2)->isHidden());
    EXPECT_TRUE(dlg.Swatch(0)->isHidden());
}

} // namespace
