/*
 * Drives the Qorin settings pages (CDetailUdaj, CDetailAlarm, CKompenzacniStupne and
 * CKompenzacniStupneN) against copies of the sample Qorin record. Each test hands the page a
 * CConfig by pointer through AttachConfig, which fills the controls from it. The test then edits
 * controls by id through Type, clicks or slider actions. StoreConfig writes the controls back into
 * that same record, which the test reads directly. ScriptedMessageBoxes captures the message boxes
 * a page raises, and BeepCount shows when a stepper hits an end, so refusals can be counted
 * without a user.
 */
#include "ControllerTestSupport.h"

#include "controllers/settings/DetailAlarm.h"
#include "controllers/settings/DetailUdaj.h"
#include "controllers/settings/KompenzacniStupne.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace controllers;
using namespace controllers::test;

// A typed power factor goes into the tariff byte t0 as hundredths; reading it back as signed char
// shows that "-0.95" lands as -95, not 161.
TEST(QorinDataPage, PowerFactorsStoreAsTypedHundredths)
{
    const struct {
        const char* typed;
        int code;
    } cases[] = {{"0.95", 95}, {"-0.95", -95}, {"1.00", 100}, {"0.80", 80}, {"-0.90", -90}, {"0.99", 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh record and page for each case, so one case's stored value cannot leak into the
        // next.
        CConfig config = SampleQorinConfig();
        CDetailUdaj page;
        page.AttachConfig(&config, FALSE);
        // Ids 1032 and 1019 feed tarif1.t0 and tarif2.t0 respectively, as the two checks below
        // show.
        Type(page, 1032, QString::fromLatin1(c.typed));
        Type(page, 1019, QString::fromLatin1(c.typed));
        ASSERT_TRUE(page.StoreConfig());
        EXPECT_EQ(static_cast<signed char>(config.tarif1.t0), c.code);
        EXPECT_EQ(static_cast<signed char>(config.tarif2.t0), c.code);
    }
}

// A power factor outside 0.80 ... 1.00 and -0.99 ... -0.90 is told when
// the edit is left and again when the page is stored; the typed text stays
// for the mend and the record keeps what it had.
TEST(QorinDataPage, APowerFactorTheControllerCannotHoldIsRefused)
{
    // The exact refusal text is compared, so any wording change in the page must be mirrored here.
    const QString message =
        QString::fromUtf8("Zadejte účiník od 0.80 do 1.00 (induktivní) nebo od -0.99 do -0.90 (kapacitní).");
    const struct {
        int id;
        const char* typed;
    } cases[] = {{1032, "1.5"}, {1032, "0.79"}, {1032, "-1"}, {1019, "-0.89"}, {1019, "x"}, {1033, "1.01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CConfig config = SampleQorinConfig();
        // A valid choke limit is set first so that its survival after the refused store can be
        // checked.
        config.reactorLimit = 95;
        const CConfig held = config;
        CDetailUdaj page;
        page.AttachConfig(&config, FALSE);
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
        Type(page, c.id, QString::fromLatin1(c.typed));
        // Leaving the edit raises exactly one box; the text remains for correction.
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, message);
        EXPECT_EQ(page.ControlText(c.id), QString::fromLatin1(c.typed));
        EXPECT_FALSE(page.StoreConfig());
        // The failed StoreConfig raises the second box, and the record fields below must equal the
        // copy taken before editing.
        EXPECT_EQ(boxes.Requests().size(), 2u);
        EXPECT_EQ(config.tarif1.t0, held.tarif1.t0);
        EXPECT_EQ(config.tarif2.t0, held.tarif2.t0);
        EXPECT_EQ(config.reactorLimit, held.reactorLimit);
    }
}

// An out-of-range stored t0 of 50 is shown as "1.00", while -92 shows as "-0.92" for both the
// second tariff and the choke limit.
TEST(QorinDataPage, StoredValuesShowAndOutOfRangeBecomesOne)
{
    CConfig config = SampleQorinConfig();
    config.tarif1.t0 = BYTE(50);
    // The value 14 lies past the last entry of the CT primary list, so the shown CT falls back to
    // 5 / 5 as checked below.
    config.tarif1.t1 = 14; // beyond the list
    config.reactorLimit = -92;
    CDetailUdaj page;
    page.AttachConfig(&config, FALSE);
    EXPECT_EQ(page.ControlText(1032), QStringLiteral("1.00"));
    EXPECT_EQ(page.ControlText(1019), QStringLiteral("-0.92"));
    EXPECT_EQ(page.ControlText(1033), QStringLiteral("-0.92"));
    // Choke limit -92 means the limit is on, so its checkbox starts ticked.
    EXPECT_TRUE(page.IsChecked(1026));
    EXPECT_EQ(page.ControlText(1023), QStringLiteral("5"));
    EXPECT_EQ(page.ControlText(1027), QStringLiteral("500"));
    EXPECT_EQ(page.ControlText(1028), QStringLiteral("5"));
    EXPECT_EQ(page.ControlText(1031), QStringLiteral("SD L2-L3"));

    // Choke limit typed, then switched off.
    Type(page, 1033, QStringLiteral("0.95"));
    ASSERT_TRUE(page.StoreConfig());
    // "0.95" typed into the limit is stored as hundredths, 95.
    EXPECT_EQ(config.reactorLimit, 95);
    page.Ctl<QCheckBox>(1026)->click();
    ASSERT_TRUE(page.StoreConfig());
    // Unticking stores 127 regardless of what the edit holds.
    EXPECT_EQ(config.reactorLimit, 127);

    // A CT primary beyond the list shows 5 / 5.
    config.SetCtRatio(49000, 1);
    // Reattaching refreshes the controls from the changed CT ratio; 49000 is not in the list, so
    // the fallback again gives 5 / 5.
    page.AttachConfig(&config, FALSE);
    EXPECT_EQ(page.ControlText(1027), QStringLiteral("5"));
    EXPECT_EQ(page.ControlText(1028), QStringLiteral("5"));
}

TEST(QorinDataPage, ScrollStepsAlongTheScaleAndBeepsAtItsEnds)
{
    CConfig config = SampleQorinConfig();
    config.tarif1.t0 = BYTE(100);
    CDetailUdaj page;
    page.AttachConfig(&config, FALSE);
    auto* bar = page.Ctl<CStepBar>(1018);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(page.ControlText(1032), QStringLiteral("-0.99"));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(page.ControlText(1032), QStringLiteral("1.00"));

    Type(page, 1032, QStringLiteral("0.80"));
    // The beep count is taken as a baseline because earlier steps may already have beeped.
    int beeps = BeepCount();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(page.ControlText(1032), QStringLiteral("0.80"));
    EXPECT_EQ(BeepCount(), beeps + 1);
    Type(page, 1032, QStringLiteral("-0.90"));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(page.ControlText(1032), QStringLiteral("-0.90"));
    EXPECT_EQ(BeepCount(), beeps + 2);

    // The CT secondary keeps only 1 or 5.
    Type(page, 1028, QStringLiteral("3"));
    // A typed 3 is not a valid secondary: it snaps to 5 and beeps, and the 1029 stepper then moves
    // it down to 1.
    EXPECT_EQ(page.ControlText(1028), QStringLiteral("5"));
    EXPECT_EQ(BeepCount(), beeps + 3);
    page.Ctl<CStepBar>(1029)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(page.ControlText(1028), QStringLiteral("1"));
}

// Linear regulation (box 1016, flag 1034) is only usable on firmware above 32. When it is, ticking
// 1034 sets bit 0x80 in both t2 and t1, while the low seven bits of t2 keep their value 3.
TEST(QorinDataPage, LinearRegulationOnlyAboveVersion32AndSecondTariffByModel)
{
    for (WORD version : {WORD(32), WORD(33)}) {
        SCOPED_TRACE(version);
        CConfig config = SampleQorinConfig();
        CDetailUdaj page;
        // m_version must be set before AttachConfig and OnSetActive, since those decide the
        // enabled state.
        page.m_version = version;
        page.AttachConfig(&config, FALSE);
        page.OnSetActive();
        EXPECT_EQ(page.IsEnabledCtl(1016), version > 32);
        page.Ctl<QCheckBox>(1034)->setChecked(true);
        ASSERT_TRUE(page.StoreConfig());
        EXPECT_EQ((config.tarif1.t2 & 0x80) != 0, version > 32);
        EXPECT_EQ((config.tarif1.t1 & 0x80) != 0, version > 32);
        EXPECT_EQ(config.tarif1.t2 & 0x7F, 3);
    }
    CConfig config = SampleQorinConfig();
    CDetailUdaj single;
    // TRUE marks a single-tariff model: the second-tariff box is forced on and locked, and the
    // second-tariff controls are disabled.
    single.AttachConfig(&config, TRUE);
    EXPECT_TRUE(single.IsChecked(1025));
    EXPECT_FALSE(single.IsEnabledCtl(1025));
    EXPECT_FALSE(single.IsEnabledCtl(1019));
    EXPECT_FALSE(single.IsEnabledCtl(1024));
}

// Limits are shown rounded down to their step and stored scaled. 1234 shows as 1230 and is stored
// as 123, and 7.8 shows as 7.5 and is stored as 15.
TEST(QorinAlarmPage, LimitsRoundDownAndStore)
{
    CConfig config = SampleQorinConfig();
    CDetailAlarm page;
    page.AttachConfig(&config);
    EXPECT_EQ(page.ControlText(1040), QStringLiteral("7.5"));
    EXPECT_EQ(page.ControlText(1042), QStringLiteral("150"));
    EXPECT_TRUE(page.IsChecked(1170));
    EXPECT_FALSE(page.IsChecked(1176));

    Type(page, 1042, QStringLiteral("1234"));
    EXPECT_EQ(page.ControlText(1042), QStringLiteral("1230"));
    Type(page, 1040, QStringLiteral("7.8"));
    EXPECT_EQ(page.ControlText(1040), QStringLiteral("7.5"));
    // Each click flips one bit in the alarm words; the expected masks below hold the sample's bits
    // plus these two.
    page.Ctl<QCheckBox>(1171)->click();
    page.Ctl<QCheckBox>(1165)->click();
    ASSERT_TRUE(page.StoreConfig());
    EXPECT_EQ(config.switchCountLimit, 123);
    EXPECT_EQ(config.thdLimit, 15);
    EXPECT_EQ(config.alarmSignal, 0x0042);
    EXPECT_EQ(config.alarmAction, 0x0026 | 0x0100);

    // The stepper stops at the ends.
    Type(page, 1042, QStringLiteral("10"));
    // With 10 typed, one step up leaves 10 and beeps, so 10 is the stepper's end in that
    // direction.
    const int beeps = BeepCount();
    page.Ctl<CStepBar>(1041)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(page.ControlText(1042), QStringLiteral("10"));
    EXPECT_EQ(BeepCount(), beeps + 1);

    // Out of range: refused with a message.
    ui::ScriptedMessageBoxes boxes;
    page.Ctl<QLineEdit>(1042)->setText(QStringLiteral("5"));
    EXPECT_FALSE(page.StoreConfig());
    EXPECT_EQ(boxes.Requests().size(), 1u);
}

// With C/k 10 and program 1:1:2:4:8, sizes double up to 80 and then repeat the largest. On a CT of
// 25/5 every size is capped at the 40 A bound, so 80 becomes 40.
TEST(QorinStagePage, ProgramFillsSizesWithinTheBound)
{
    const struct {
        int primary;
        std::vector<QString> sizes;
    } cases[] = {
        {500, {"10", "10", "20", "40", "80", "80", "80"}},
        {25, {"10", "10", "20", "40", "40", "40", "40"}}, // CT 25/5: bound 40 A
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.primary);
        CConfig config = SampleQorinConfig();
        config.SetCtRatio(c.primary, 5);
        // The page reads the CT ratio through this pointer, so it must outlive the page's use of
        // it.
        float ratio = float(c.primary) / 5.0f;
        CKompenzacniStupne page;
        page.AttachConfig(&config, &ratio, FALSE);
        page.Ctl<QLineEdit>(1033)->setText(QStringLiteral("10"));
        page.Ctl<QComboBox>(1059)->setCurrentIndex(5); // 1:1:2:4:8
        page.Ctl<QComboBox>(1034)->setCurrentIndex(6); // 7 capacitors
        // Called directly because setting the combos in code does not by itself refill the sizes
        // here.
        page.OnProgramChanged();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(page.ControlText(1140 + i), c.sizes[std::size_t(i)]) << i;
        for (int i = 7; i < 14; ++i)
            EXPECT_EQ(page.ControlText(1140 + i), QStringLiteral("--")) << i;
        ASSERT_TRUE(page.StoreConfig());
        // Combo index 5 is stored as program 6, and stages past the seventh are stored as not set.
        EXPECT_EQ(config.switchingProgram, 6);
        EXPECT_EQ(config.GetCapacitorCount(), 7);
        EXPECT_EQ(config.stageCurrents[13], CConfig::kStageNotSet);
    }
}

// Stored sizes are in 0.00025 A secondary units scaled by the CT ratio. With ratio 100, 400 shows
// as 10 and 0x7FFF shows "--". Typing 12.5 gives 12.5 / 100 / 0.00025 = 500.
TEST(QorinStagePage, SizesConvertAndFollowTheTransformer)
{
    CConfig config = SampleQorinConfig();
    float ratio = 100.0f;
    CKompenzacniStupne page;
    page.AttachConfig(&config, &ratio, FALSE);
    EXPECT_EQ(page.ControlText(1140), QStringLiteral("10"));
    EXPECT_EQ(page.ControlText(1144), QStringLiteral("-10"));
    EXPECT_EQ(page.ControlText(1146), QStringLiteral("--")); // 0x7FFF, 8.19175 A
    EXPECT_EQ(page.GetStageState(0), 2);
    EXPECT_EQ(page.GetStageState(4), 1);
    EXPECT_EQ(page.GetStageState(5), 3);
    EXPECT_EQ(page.GetStageState(6), 4);
    EXPECT_EQ(page.ButtonIcon(4), 159);

    // Typing a size clears the program; the value goes to the record.
    page.Ctl<QLineEdit>(1141)->setText(QStringLiteral("12.5"));
    // OnStageValueChanged must follow setText here, because setText alone does not make the page
    // check and apply the typed size.
    page.OnStageValueChanged(1);
    // A hand-typed size drops the program to -1 and disables the C/k edit, because the sizes no
    // longer follow a program.
    EXPECT_EQ(page.m_program, -1);
    EXPECT_FALSE(page.IsEnabledCtl(1033));
    ASSERT_TRUE(page.StoreConfig());
    EXPECT_EQ(config.stageCurrents[1], 500);
    // Stage 7, shown as "--", is written back as kStageNotSet rather than its old 0x7FFF.
    EXPECT_EQ(config.stageCurrents[6], CConfig::kStageNotSet);

    // Out of range: message, no stage.
    {
        ui::ScriptedMessageBoxes boxes;
        page.Ctl<QLineEdit>(1142)->setText(QStringLiteral("900"));
        page.OnStageValueChanged(2);
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Hodnota mimo povolený rozsah"));
        // The refused size is cleared to "--" rather than kept.
        EXPECT_EQ(page.ControlText(1142), QStringLiteral("--"));
    }

    // A doubled CT doubles the shown sizes and C/k.
    page.SetCtRatio(200.0f);
    EXPECT_EQ(page.ControlText(1140), QStringLiteral("20"));
    EXPECT_EQ(page.ControlText(1033), QStringLiteral("20"));

    // Stage button cycle: on -> off -> regulated -> on.
    auto* button = page.Ctl<QPushButton>(1106);
    // Each click advances the stage state by one; three clicks bring it back to the start, as the
    // icon ids show.
    button->click();
    EXPECT_EQ(page.ButtonIcon(6), 158);
    button->click();
    EXPECT_EQ(page.ButtonIcon(6), 176);
    button->click();
    EXPECT_EQ(page.ButtonIcon(6), 157);
}

// A six-stage model disables the controls of the stages it lacks and clears stage 9 on store. The
// transistor-section variant labels outputs "T" and "R", refuses a choke on a transistor output,
// and accepts one on a relay output.
TEST(QorinStagePage, SixStageModelsAndTheTransistorSection)
{
    CConfig config = SampleQorinConfig();
    config.stageCurrents[8] = 400;
    float ratio = 100.0f;
    CKompenzacniStupne six;
    six.AttachConfig(&config, &ratio, TRUE);
    EXPECT_FALSE(six.IsEnabledCtl(1108));
    EXPECT_FALSE(six.IsEnabledCtl(1146));
    ASSERT_TRUE(six.StoreConfig());
    EXPECT_EQ(config.stageCurrents[8], CConfig::kStageNotSet);

    config = SampleQorinConfig();
    config.SetTransistorStageCount(4);
    CKompenzacniStupneN two;
    two.AttachConfig(&config, &ratio);
    EXPECT_EQ(two.ControlText(1407), QStringLiteral("T 1"));
    EXPECT_EQ(two.ControlText(1413), QStringLiteral("R 1"));
    EXPECT_EQ(two.ControlText(1060), QStringLiteral("4"));
    ui::ScriptedMessageBoxes boxes;
    two.Ctl<QLineEdit>(1141)->setText(QStringLiteral("-5"));
    // Stage 2 lies in the four-output transistor section, so -5 is refused with the message.
    two.OnStageValueChanged(1);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("K výstupům tranzistorové sekce nelze připojit tlumivky."));
    two.Ctl<QLineEdit>(1141)->setText(QStringLiteral("5"));
    two.Ctl<QLineEdit>(1148)->setText(QStringLiteral("-5"));
    // Stage 9 is a relay output, so no new box appears; it is stored as -5 / 100 / 0.00025 = -200.
    two.OnStageValueChanged(8);
    EXPECT_EQ(boxes.Requests().size(), 1u);
    ASSERT_TRUE(two.StoreConfig());
    EXPECT_EQ(config.stageCurrents[8], -200);
    EXPECT_EQ(config.GetTransistorStageCount(), 4);
}
