/*
 * Checks how a Qorin archive measurement record becomes value-window texts and a four-cell
 * front-panel image. Each case starts from the Values() record and changes only a few fields, so
 * every expectation traces back to a known input. The data-state argument decides whether
 * measurements are shown at all. The panel selector decides which quantity fills the cells. The
 * last test runs the same formatting through CQorinArchivData, once while it is empty and once
 * after a record is added.
 */
#include "ControllerTestSupport.h"

#include "archive/store/QorinArchivData.h"

namespace storetest {
namespace {

using Cells = std::array<std::uint32_t, 4>;
// Cell codes that the panel cases use for an unlit cell and for a dash.
constexpr std::uint32_t B = CControllerPanelImage::kBlank;
constexpr std::uint32_t D = CControllerPanelImage::kDash;

// Baseline record shared by every test; each case copies it and then alters only the fields it
// checks.
CQorinAktData Values()
{
    CQorinAktData v;
    v.model = 4;
    v.ctWord = 0x8001;
    v.current = 4000; // 1 A
    // Against current 4000 this is shown as "0.90", the ratio 3600/4000 applied to the 1 A
    // reading.
    v.activeCurrent = 3600;
    // A negative value is shown with the "C" prefix, here as "C0.03".
    v.reactiveCurrent = -120;
    v.cosPhi = 95;
    v.thdCode = 40; // 20 %
    for (int i = 0; i < 6; ++i)
        v.harmonicCode[i] = BYTE(10 + i); // 1.0 .. 1.5 %
    v.state = 3;
    v.flags = 0;
    // Sets bits 0, 2 and 13, so stages[0] and stages[13] are on, stages[1] is off, and the panel
    // lamps include 0x2005.
    v.stageMask = 0x2005;
    // Shows up as progress 60.
    v.byte34 = 60;
    return v;
}

TEST(QorinArchivDisplay, ValuesWindowTexts)
{
    using archive::controller::FormatQorinValues;
    // Each of these data states hides every measurement, whatever the record holds: power factor
    // and reactive current show "--", the first harmonic bar reads 101.0 and no stage is on.
    const struct {
        int state;
        const char* mode;
    } missing[] = {{0, "Výpadek dat"}, {0x11, "Test"}, {0x12, "AP"}, {0x14, "AC"}, {0x18, "Výpadek dat"}};
    for (const auto& c : missing) {
        const CQorinValueTexts t = FormatQorinValues(Values(), c.state);
        EXPECT_EQ(t.mode, QString::fromUtf8(c.mode)) << c.state;
        EXPECT_EQ(t.cosPhi, "--");
        EXPECT_EQ(t.reactiveCurrent, "--");
        EXPECT_EQ(t.harmonicBars[0], 101.0);
        EXPECT_EQ(t.stages[0], FALSE);
    }

    // With data state 1, the record's own state byte alone picks the mode text, and some values
    // give an empty mode text.
    const struct {
        BYTE state;
        const char* mode;
    } modes[] = {{0x0F, "Ručně"}, {0x46, ""}, {0xC3, "U=0"}, {0x83, "I=0"}, {0x33, "P=0"}, {0x23, "C=0"}, {0x03, ""}};
    for (const auto& c : modes) {
        CQorinAktData v = Values();
        v.state = c.state;
        EXPECT_EQ(FormatQorinValues(v, 1).mode, QString::fromUtf8(c.mode)) << int(c.state);
    }

    CQorinAktData v = Values();
    // A harmonic code beyond the bar range is shown as 101.0, the same value used for hidden bars.
    v.harmonicCode[5] = 200; // 60 %: beyond the bars
    CQorinValueTexts t = FormatQorinValues(v, 1);
    EXPECT_EQ(t.cosPhi, "0.95");
    EXPECT_EQ(t.thd, "20.0");
    EXPECT_EQ(t.current, "1.00");
    EXPECT_EQ(t.activeCurrent, "0.90");
    EXPECT_EQ(t.reactiveCurrent, "C0.03");
    const double bars[6] = {1.0, 1.1, 1.2, 1.3, 1.4, 101.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(t.harmonicBars[std::size_t(i)], bars[i]) << i;
    EXPECT_EQ(t.stages[0], TRUE);
    EXPECT_EQ(t.stages[1], FALSE);
    EXPECT_EQ(t.stages[13], TRUE);
    EXPECT_EQ(t.progress, 60);
    EXPECT_EQ(t.modelIndex, 4);
    EXPECT_EQ(t.layoutModel3Or5, FALSE);

    // The low bits of ctWord scale the currents a hundredfold here: "1.00" becomes "100", "0.90"
    // becomes "90.0" and "C0.03" becomes "C3.00".
    v.ctWord = 0x8000 | 100;
    v.model = 5;
    t = FormatQorinValues(v, 1);
    EXPECT_EQ(t.current, "100");
    EXPECT_EQ(t.activeCurrent, "90.0");
    EXPECT_EQ(t.reactiveCurrent, "C3.00");
    EXPECT_EQ(t.layoutModel3Or5, TRUE);

    // A current this small hides THD and the harmonic bars, while the other edits make active
    // current and power factor show "--".
    v.current = 999; // below 0.25 A
    v.activeCurrent = 32767;
    v.cosPhi = 127;
    t = FormatQorinValues(v, 1);
    EXPECT_EQ(t.thd, "--");
    EXPECT_EQ(t.harmonicBars[0], 101.0);
    EXPECT_EQ(t.activeCurrent, "--");
    EXPECT_EQ(t.cosPhi, "--");
}

TEST(QorinArchivDisplay, FrontPanelImage)
{
    struct Case {
        const char* what;
        std::function<void(CQorinAktData&)> set;
        int state;
        int selector;
        Cells cells;
        int point; // the cell the decimal point follows, 3 none
        // The expected lamps are this value ORed with 0x2005, except in cases with data state 0.
        std::uint32_t lamps; // besides the stage lamps of 0x2005
        std::uint32_t result;
    };
    const Case cases[] = {
        {"no data yet", [](CQorinAktData&) {}, 0, 1, {B, D, D, D}, 3, 0, 1},
        {"power factor", [](CQorinAktData&) {}, 1, 1, {B, 0, 9, 5}, 1, 1u << 14, 0},
        {"negative power factor", [](CQorinAktData& v) { v.cosPhi = -45; }, 1, 1, {D, 0, 4, 5}, 1, 1u << 14, 0},
        {"power factor one", [](CQorinAktData& v) { v.cosPhi = 100; }, 1, 1, {B, 1, 0, 0}, 1, 1u << 14, 0},
        {"power factor none", [](CQorinAktData& v) { v.cosPhi = 127; }, 1, 1, {B, D, D, D}, 3, 1u << 14, 0},
        {"U=0 stays on the power factor", [](CQorinAktData& v) { v.state = 0x43; }, 1, 1, {B, 21, 15, 0}, 3,
         1u << 14, 1},
        {"P=0", [](CQorinAktData& v) { v.state = 0x13; }, 1, 1, {B, 22, 15, 0}, 3, 1u << 14, 1},
        {"automatic mode word", [](CQorinAktData& v) { v.state = 0; }, 1, 1, {10, 11, 12, 13}, 3, 0, 1},
        {"AP", [](CQorinAktData& v) { v.state = 2; }, 1, 2, {B, B, 10, 22}, 3, 0, 1},
        {"AC from the data state", [](CQorinAktData&) {}, 0x14, 2, {B, B, 10, 16}, 3, 0, 1},
        {"manual mode lamp", [](CQorinAktData& v) { v.state = 0x0F; }, 1, 2, {B, 1, 0, 0}, 1,
         (1u << 15) | (1u << 20), 0},
        {"current in hundredths", [](CQorinAktData& v) { v.current = 200; }, 1, 2, {B, 0, 0, 5}, 1, 1u << 15, 0},
        {"current in whole amperes", [](CQorinAktData& v) { v.ctWord = 0x8000 | 100; }, 1, 2, {B, 1, 0, 0}, 3,
         1u << 15, 0},
        {"current beyond the cells", [](CQorinAktData& v) { v.ctWord = 0x8000 | 2000; }, 1, 2, {B, D, D, D}, 3,
         1u << 15, 0},
        {"THD", [](CQorinAktData&) {}, 1, 3, {B, B, 2, 0}, 3, 1u << 16, 0},
        {"THD of a small current", [](CQorinAktData& v) { v.current = 999; }, 1, 3, {B, D, D, D}, 3, 1u << 16, 0},
        {"negative active current", [](CQorinAktData& v) { v.activeCurrent = -400; }, 1, 21, {20, 0, 1, 0}, 1,
         (1u << 15) | (1u << 21), 0},
        {"capacitive reactive current", [](CQorinAktData&) {}, 1, 22, {16, 0, 0, 3}, 1, 1u << 15, 0},
        {"inductive reactive current", [](CQorinAktData& v) { v.reactiveCurrent = 400; }, 1, 22, {19, 0, 1, 0}, 1,
         1u << 15, 0},
        {"harmonic 5", [](CQorinAktData&) {}, 1, 36, {B, 1, 5, B}, 1, 1u << 16, 0},
        {"harmonic beyond the cells", [](CQorinAktData& v) { v.harmonicCode[0] = 200; }, 1, 31, {B, D, D, D}, 3,
         1u << 16, 0},
        {"flag lamps", [](CQorinAktData& v) { v.flags = 0x3F; }, 1, 0, {B, B, B, B}, 3,
         (1u << 17) | (1u << 18) | (1u << 21) | (1u << 22), 6},
    };
    // A fresh copy of Values() per case keeps one case's edits from leaking into the next.
    for (const Case& c : cases) {
        CQorinAktData v = Values();
        c.set(v);
        const CControllerPanelImage image = archive::controller::FormatQorinPanel(v, c.state, c.selector);
        EXPECT_EQ(image.cells, c.cells) << c.what;
        EXPECT_EQ(image.point, c.point) << c.what;
        // Stage lamps stay dark while the data state is 0, as in the "no data yet" case.
        const std::uint32_t stages = c.state == 0 ? 0 : 0x2005;
        EXPECT_EQ(image.lamps, c.lamps | stages) << c.what;
        EXPECT_EQ(image.result, c.result) << c.what;
    }

    // Models 1 and 2 number their upper stages the other way round.
    CQorinAktData v = Values();
    v.model = 1;
    // Sets mask bits 0 and 6; bit 6 must light lamp 13, not lamp 6.
    v.stageMask = 0x0041;
    EXPECT_EQ(archive::controller::FormatQorinPanel(v, 1, 0).lamps, (1u << 0) | (1u << 13));
}

TEST(QorinArchivDisplay, StoreShowsItsNewestValues)
{
    CQorinArchivData store;
    // An empty store formats like data state 0: the missing-data mode text and dash cells.
    EXPECT_EQ(store.FormatValues().mode, "Výpadek dat");
    EXPECT_EQ(store.FormatStatusTexts(1).cells, (Cells{B, D, D, D}));
    store.AddMeasurementRecord(Values());
    EXPECT_EQ(store.FormatValues().cosPhi, "0.95");
    // After one record, selector 1 shows the power factor 0.95 in the same cells the panel test
    // expects.
    EXPECT_EQ(store.FormatStatusTexts(1).cells, (Cells{B, 0, 9, 5}));
}

} // namespace
} // namespace storetest
