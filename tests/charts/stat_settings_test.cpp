// The statistics settings dialogs: loading and storing the settings
// records, the figures derived while the user types, the window widths and
// the required power factor's positions.
#include "charts/StatQorinSettingsDlg.h"
#include "charts/StatSettingsDlg.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using namespace statsettings;

// Exercises the statistics settings dialogs through widgets found by their numeric object names,
// typing into line edits key by key so that each keystroke reaches the dialog while it is active.
// The free functions are checked directly: rounding a stored record into the dialog's fields,
// mapping window widths to combo indexes, and mapping power factors to slider positions. The
// dialog tests type values, click the radio choices and read the derived fields, the message boxes
// and the stored record. ScriptedMessageBoxes captures every message a dialog raises, so a test
// can count the refusals.
template <class T>
T* Find(QWidget& dialog, int id)
{
    T* widget = dialog.findChild<T*>(QString::number(id));
    EXPECT_TRUE(widget) << id;
    return widget;
}

void Type(QWidget& dialog, int id, const char* text)
{
    QLineEdit* edit = Find<QLineEdit>(dialog, id);
    // Focusing the field and selecting all of it makes the typed text replace what the field held
    // rather than add to it.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

void ShowActive(QWidget& dialog)
{
    dialog.show();
    dialog.activateWindow();
    // An assertion here returns only from this helper, which is why the table-driven test wraps
    // the call in ASSERT_NO_FATAL_FAILURE; the focus-leaving checks need the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

QString Text(QWidget& dialog, int id)
{
    return Find<QLineEdit>(dialog, id)->text();
}

TEST(StatSettings, RecordDefaultsLoadAsTheirRoundedFields)
{
    const CVKStatSettings record;
    EXPECT_EQ(record.window1, 60);
    EXPECT_EQ(record.window2, 60);
    EXPECT_FLOAT_EQ(record.nominalVoltage, 230.0f);
    EXPECT_FLOAT_EQ(record.nominalVoltageLine, 398.37167f);
    EXPECT_FLOAT_EQ(record.nominalCurrent, 5.0f);
    EXPECT_FLOAT_EQ(record.nominalPowerPhase, 1150.0f);
    EXPECT_FLOAT_EQ(record.nominalPower, 3450.0f);
    // Powers load in kilo units, and the line voltage is rounded to one decimal: 1150 W shows as
    // 1.15, and 230·√3 = 398.37167 shows as 398.4.
    const CFields f = Load(record);
    EXPECT_EQ(f.window1, 0);
    EXPECT_FLOAT_EQ(f.current, 5.0f);
    EXPECT_FLOAT_EQ(f.powerPhase, 1.15f);
    EXPECT_FLOAT_EQ(f.power3, 3.45f);
    EXPECT_FLOAT_EQ(f.voltageLine, 398.4f);
    EXPECT_FLOAT_EQ(f.voltageNeutral, 230.0f);

    // A record without power opens with the dialog's own defaults.
    CVKStatSettings empty;
    empty.nominalPower = 0;
    const CFields d = Load(empty);
    EXPECT_FLOAT_EQ(d.current, 5.0f);
    EXPECT_FLOAT_EQ(d.powerPhase, 1.1f);
    EXPECT_FLOAT_EQ(d.power3, 3.3f);
    // The dialog's defaults use 220 V, and the line voltage is derived as 220·√3 = 381.05.
    EXPECT_FLOAT_EQ(d.voltageLine, 381.05118f);
    EXPECT_FLOAT_EQ(d.voltageNeutral, 220.0f);
}

TEST(StatSettings, WindowWidthsAndPowerFactorPositions)
{
    const int widths[] = {60, 180, 600, 900, 3600, 7200};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(WindowIndexOf(widths[i]), i);
        EXPECT_EQ(WindowWidthAt(i), widths[i]);
    }
    // A width that is not in the table falls back to index 0.
    EXPECT_EQ(WindowIndexOf(120), 0);
    EXPECT_EQ(WindowNames().at(4), QStringLiteral("1 hod"));

    struct Position {
        int p;
        const char* text;
    };
    // Positions 0 to 9 run from -0.90 to -0.99, position 10 is 1.00, and positions 11 to 30 run
    // down from 0.99 to 0.80.
    for (const Position& c : {Position{10, "1.00"}, Position{11, "0.99"}, Position{9, "-0.99"}, Position{0, "-0.90"},
                              Position{30, "0.80"}, Position{12, "0.98"}})
        EXPECT_EQ(PowerFactorText(c.p), QString::fromLatin1(c.text)) << c.p;
    // Every position survives a round trip through its factor and back.
    for (int p = 0; p <= 30; ++p)
        EXPECT_EQ(PositionOf(PowerFactorAt(p)), p) << p;
    // Any factor outside the table, a NaN included, takes position 12, which is 0.98.
    EXPECT_EQ(PositionOf(0.5f), 12);
    EXPECT_EQ(PositionOf(-0.5f), 12);
    // A stored factor may be anything at all.
    for (float stored : {3e38f, -3e38f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(PositionOf(stored), 12) << stored;

    struct Typed {
        const char* text;
        int position;
        bool refused;
    };
    // Text outside 0.80 to 1.00, or outside -0.99 to -0.90, is refused and yields position 12;
    // surrounding spaces are trimmed, so " -0.95 " lands on position 5.
    for (const Typed& c : {Typed{"0.79", 12, true}, Typed{"1.01", 12, true}, Typed{" -0.95 ", 5, false},
                           Typed{"1", 10, false}, Typed{"0.8", 30, false}, Typed{"abc", 12, true}}) {
        bool refused = false;
        EXPECT_EQ(ParsePowerFactor(QString::fromLatin1(c.text), refused), c.position) << c.text;
        EXPECT_EQ(refused, c.refused) << c.text;
    }
}

TEST(StatSettings, TypingDerivesTheOtherVoltageThePowersAndTheCurrent)
{
    ui::ScriptedMessageBoxes boxes;
    CStatSettingsDlg dialog;
    CVKStatSettings record;
    dialog.Load(record);
    ShowActive(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nastavení statistiky"));
    EXPECT_FALSE(Find<QComboBox>(dialog, 1399)->isEnabled());

    // 1.15 kVA a phase and 230 V line to neutral: 4.99 A (truncated).
    Find<QRadioButton>(dialog, 1396)->click();
    // Choice 1396 makes the per-phase power editable and locks the three-phase power; choice 1394
    // at 534 does the same for the line voltage against the neutral voltage.
    EXPECT_TRUE(Find<QLineEdit>(dialog, 32089)->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(dialog, 1398)->isEnabled());
    Type(dialog, 32089, "1.15");
    Type(dialog, 1397, "230");
    EXPECT_EQ(Text(dialog, 32084), QStringLiteral("398.37"));
    EXPECT_EQ(Text(dialog, 32081), QStringLiteral("4.99"));

    Find<QRadioButton>(dialog, 1394)->click();
    EXPECT_TRUE(Find<QLineEdit>(dialog, 32084)->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(dialog, 1397)->isEnabled());
    Type(dialog, 32084, "400");
    // Typing into the line voltage derives the neutral voltage back from it: 400/√3 = 230.94.
    EXPECT_EQ(Text(dialog, 1397), QStringLiteral("230.94"));

    Find<QRadioButton>(dialog, 1395)->click();
    Type(dialog, 1398, "1.1");
    // A three-phase power of 1.1 is split into 1.1/3 = 0.367 per phase.
    EXPECT_EQ(Text(dialog, 32089), QStringLiteral("0.367"));
    // A half-typed number changes nothing.
    Type(dialog, 1398, "0.");
    EXPECT_EQ(Text(dialog, 32089), QStringLiteral("0.367"));

    EXPECT_TRUE(boxes.Requests().empty());

    // The tops of the ranges, far beyond an int once scaled, derive whole;
    // the half-typed power left is refused when the choice is clicked.
    Find<QRadioButton>(dialog, 1393)->click();
    // Clicking the choice reads the fields, so the "0." still left in the three-phase power is
    // reported as a single message.
    EXPECT_EQ(boxes.Requests().size(), 1u);
    Type(dialog, 1397, "1e12");
    // 10^12·√3 is displayed in exponent form, and 10^15/3 gives 3.33333e+14.
    EXPECT_EQ(Text(dialog, 32084), QStringLiteral("1.73205e+12"));
    Type(dialog, 1398, "1e15");
    EXPECT_EQ(Text(dialog, 32089), QStringLiteral("3.33333e+14"));
    // 3.33333e14 kVA a phase over 10^12 V.
    EXPECT_EQ(Text(dialog, 32081), QStringLiteral("333333"));
}

TEST(StatSettings, OkStoresTheRecordAndAnOutOfRangeNumberKeepsTheDialogOpen)
{
    ui::ScriptedMessageBoxes boxes;
    CStatSettingsDlg2 dialog;
    CVKRStatSettings record;
    dialog.Load(record);
    ShowActive(dialog);
    Find<QRadioButton>(dialog, 1396)->click();
    Type(dialog, 32089, "2");
    // Combo indexes map through the width table: 2 gives 600 and 5 gives 7200.
    Find<QComboBox>(dialog, 32077)->setCurrentIndex(2);
    Find<QComboBox>(dialog, 32078)->setCurrentIndex(5);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Requests().empty());
    dialog.Store(record);
    EXPECT_EQ(record.window1, 600);
    EXPECT_EQ(record.window2, 7200);
    // The per-phase field is typed in kilo units, so 2 is stored as 2000 W, and the three-phase
    // power and the current are derived from it.
    EXPECT_FLOAT_EQ(record.nominalPowerPhase, 2000.0f);
    EXPECT_EQ(record.nominalPower, record.nominalPowerPhase * 3.0f);
    EXPECT_FLOAT_EQ(record.nominalCurrent, record.nominalPowerPhase / record.nominalVoltage);

    CStatSettingsDlg second;
    second.Load(record);
    ShowActive(second);
    // The result is preset to Rejected, so it stays Rejected only if accept() refuses the 0.001 V
    // and leaves the dialog open.
    second.setResult(QDialog::Rejected);
    Type(second, 1397, "0.001");
    second.accept();
    EXPECT_EQ(second.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_TRUE(boxes.Requests()[0].text.startsWith(QStringLiteral("Zadejte číslo od")));
}

// A dialog holding a new settings record, as the period dialog makes it.
template <class Dialog, class Record>
std::unique_ptr<QDialog> Loaded()
{
    // The concrete dialog converts to a QDialog pointer, which lets one function-pointer type in
    // the case table below build all three kinds of dialog.
    auto dialog = std::make_unique<Dialog>();
    dialog->Load(Record());
    return dialog;
}

// A choice clicked reads the fields as OK does: a refused number is told,
// and the choice is made all the same.
TEST(StatSettings, AChoiceClickedWithARefusedNumberTellsItAndStillEnables)
{
    struct Case {
        const char* name;
        std::unique_ptr<QDialog> (*make)();
        int typedInto;
        int clicked;
        int enabledAfter;
    };
    const Case cases[] = {
        {"VK voltage", &Loaded<CStatSettingsDlg, CVKStatSettings>, 1397, 1394, 32084},
        {"VKR phase", &Loaded<CStatSettingsDlg2, CVKRStatSettings>, 1398, 1396, 32089},
        {"Qorin factor", &Loaded<CQorinStatSettingsDlg, CQorinStatSettings>, 1397, 1396, 32083},
    };
    // In each case, 0.00001 in the typed field is accepted silently while typing; it is refused,
    // exactly once, only when the choice is clicked, and the field that the choice unlocks is
    // enabled regardless.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScriptedMessageBoxes boxes;
        std::unique_ptr<QDialog> dialog = c.make();
        ASSERT_NO_FATAL_FAILURE(ShowActive(*dialog));
        Type(*dialog, c.typedInto, "0.00001");
        EXPECT_TRUE(boxes.Requests().empty()) << "told while typing";
        Find<QRadioButton>(*dialog, c.clicked)->click();
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_TRUE(boxes.Requests()[0].text.startsWith(QStringLiteral("Zadejte číslo od")));
        EXPECT_TRUE(Find<QWidget>(*dialog, c.enabledAfter)->isEnabled());
    }
}

TEST(QorinStatSettings, OwnPowerFactorTypedOrSteppedAndStored)
{
    CQorinStatSettingsDlg dialog;
    CQorinStatSettings record;
    // With fromInstrument at 0, the factor comes from the dialog's own field, so that field is
    // enabled.
    record.fromInstrument = 0;
    record.requiredPowerFactor = 0.95f;
    dialog.Load(record);
    ShowActive(dialog);
    EXPECT_EQ(Text(dialog, 32083), QStringLiteral("0.95"));
    EXPECT_TRUE(dialog.PowerFactorEdit()->isEnabled());

    struct Case {
        const char* typed;
        const char* shown;
    };
    // A refused entry is not restored to the previous value; once focus leaves the field, it shows
    // position 12 (0.98).
    for (const Case& c : {Case{"0.79", "0.98"}, Case{"1.01", "0.98"}, Case{"-0.95", "-0.95"}, Case{"1", "1.00"}}) {
        Type(dialog, 32083, c.typed);
        Find<QComboBox>(dialog, 32077)->setFocus(); // leaves the field
        EXPECT_EQ(Text(dialog, 32083), QString::fromLatin1(c.shown)) << c.typed;
    }
    // Stepping up from 1.00 (position 10) goes to position 11, which is 0.99.
    dialog.PowerFactorSteps()->stepUp();
    EXPECT_EQ(Text(dialog, 32083), QStringLiteral("0.99"));

    // The current follows the three-phase power over the line voltage.
    Type(dialog, 1398, "3.44");
    Type(dialog, 1397, "230");
    EXPECT_EQ(Text(dialog, 32081), QStringLiteral("4.98"));

    Find<QRadioButton>(dialog, 1395)->click();
    // Choice 1395 takes the factor from the instrument, which locks the field; the value of 0.99
    // typed earlier is stored all the same.
    EXPECT_FALSE(dialog.PowerFactorEdit()->isEnabled());
    dialog.accept();
    dialog.Store(record);
    EXPECT_EQ(record.fromInstrument, 1);
    EXPECT_FLOAT_EQ(record.requiredPowerFactor, 0.99f);
    EXPECT_FLOAT_EQ(record.nominalPower, 3440.0f);
}

} // namespace
