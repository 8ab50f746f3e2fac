// The controller settings sheets send exactly what they show: a record is
// loaded into a simulated controller, the sheet is opened from the
// instrument list, one field is changed through its control and sent; the
// controller then holds the loaded record with only that field's bytes
// changed.
#include "ControllerTestSupport.h"
#include "shell/SettingsRouteSupport.h"

#include "controllers/settings/DuskarDetail.h"
#include "controllers/settings/PristrojDetail.h"
#include "controllers/settings/StagePageBase.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace controllers;
using namespace controllers::test;

namespace {

// One field of a sheet: how the controller's record differs from the
// family's sample, what the user does on the sheet opened from the
// instrument list before "Vyšli", how the sent record differs from the
// loaded one, a message the user must get on the way, the controller's
// model when it is not the family's usual one, and how many records "Vyšli"
// writes (none when the sheet refuses what an edit still shows).
template <class Sheet, class Record>
struct Row {
    // Used as the gtest parameter name through RowName, so each row's name must be unique within
    // its table and hold only letters, digits or underscores.
    const char* name;
    // Applied to a copy of the family's sample before it is loaded into the simulated controller;
    // Nothing leaves the sample as it is.
    std::function<void(Record&)> load;
    // Runs on the sheet opened from the instrument list, before EditAndSend presses "Vyšli"; gtest
    // assertions inside it only end this lambda, not the test.
    std::function<void(Sheet&)> edit;
    // Applied to a copy of the loaded record to give the bytes the controller must hold
    // afterwards; Nothing means the record must come back unchanged.
    std::function<void(Record&)> sent;
    // Null means no message is checked; otherwise the scripted boxes must have been asked to show
    // exactly this text at some point.
    const char* message = nullptr;
    // Zero selects FamilyOf<Sheet>::kModel in SendAndCompare; any other value is passed to the
    // simulator as the model, e.g. 1 for the two-section Qorin rows and 18 for the thyristor
    // Duskar rows.
    int model = 0;
    // Compared with the number of logged requests whose command is 0x17; rows whose edit is
    // refused set 0.
    int writes = 1;
};

// A no-op for the load or sent slot of a row, so the record stays as the family's sample.
template <class Record>
void Nothing(Record&)
{
}

// The family of a sheet: its simulated controller, entry type, model and
// sample record.
template <class Sheet>
struct FamilyOf;
// Qorin sheet: simulator family, instrument-list entry type, default model 4 and the sample record
// that the loaded and expected records start from.
template <>
struct FamilyOf<CPristrojDetail> {
    static constexpr sim::Family kSim = sim::Family::Qorin;
    static constexpr int kType = CPristroj::kQorin;
    static constexpr int kModel = 4;
    static CConfig Sample() { return SampleQorinConfig(); }
};
// Duskar sheet: the same four facts, with default model 20.
template <>
struct FamilyOf<CDuskarDetail> {
    static constexpr sim::Family kSim = sim::Family::Duskar;
    static constexpr int kType = CPristroj::kDuskar;
    static constexpr int kModel = 20;
    static CDuskarConfig Sample() { return SampleDuskarConfig(); }
};

// Builds the loaded and expected records from the row, runs the sheet through EditAndSend, then
// checks the controller's block, the message and the write count; the captured exchange log is
// printed only when something failed.
template <class Sheet, class Record>
void SendAndCompare(const Row<Sheet, Record>& row)
{
    using Family = FamilyOf<Sheet>;
    Record loaded = Family::Sample();
    row.load(loaded);
    // The expected record starts as a copy of the loaded one, so any byte the row's sent step does
    // not touch must come back exactly as loaded.
    Record expected = loaded;
    row.sent(expected);
    // The simulated controller starts from the loaded record's image, so the sheet reads that
    // record when it opens.
    routetest::ProgramWithInstrument program(
        SimController(Family::kSim, routetest::ImageOf(loaded), row.model ? row.model : Family::kModel),
        Family::kType);
    // Every request and reply on the line, shown when the row fails.
    std::mutex logLock;
    // Shared with the log callback through logLock; holds one line per request and one per reply.
    std::vector<std::string> exchanges;
    // Incremented inside the callback under logLock and read only after the log is cleared.
    int writes = 0;
    program.line.SetExchangeLog([&](const sim::Frame& request, const std::vector<sim::Bytes>& replies) {
        // Formats bytes as two-digit lowercase hex, each preceded by a space: head ">" with bytes
        // 0x17 and 0x0a gives "> 17 0a".
        const auto hex = [](const char* head, const sim::Bytes& bytes) {
            std::string line = head;
            for (std::uint8_t b : bytes)
                line += QStringLiteral(" %1").arg(b, 2, 16, QLatin1Char('0')).toStdString();
            return line;
        };
        // The callback and this function share exchanges and writes, so every callback takes the
        // lock first.
        std::lock_guard lock(logLock);
        // Only requests with command 0x17 are counted, matching the row's writes field.
        writes += request.command == 0x17 ? 1 : 0;
        // A request line shows its command after ">" and its data after " :"; each reply follows
        // on its own "<" line.
        exchanges.push_back(hex(">", sim::Bytes{request.command}) + hex(" :", request.data));
        for (const sim::Bytes& reply : replies)
            exchanges.push_back(hex("<", reply));
    });
    // Answers Yes to every message box and records each request, so Said and Requests can check
    // the texts afterwards.
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    program.EditAndSend<Sheet>(row.edit);
    // Detaching the log before reading the block back keeps that read out of the exchange list and
    // out of the write count.
    program.line.SetExchangeLog({});
    // Byte-for-byte comparison of the record the controller now holds with the expected image; any
    // extra changed byte fails the row.
    routetest::ExpectSameBytes(program.Block(1, 0x16), routetest::ImageOf(expected));
    if (row.message) {
        EXPECT_TRUE(routetest::Said(boxes, QString::fromUtf8(row.message)));
    }
    EXPECT_EQ(writes, row.writes);
    // The exchange log is printed only when an expectation of this row has failed, to keep passing
    // runs quiet.
    if (::testing::Test::HasFailure())
        for (const std::string& line : exchanges)
            std::printf("%s\n", line.c_str());
}

// Gives each parameterised instance the row's own name instead of an index.
template <class Param>
std::string RowName(const ::testing::TestParamInfo<Param>& info)
{
    return info.param.name;
}

// The user's hand on one control of the sheet's page `tab`: a typed value
// (the field is then left), a tick or a button pressed, a list item chosen.
template <class Sheet>
std::function<void(Sheet&)> Typed(int tab, CSettingsPage& (*page)(Sheet&), int id, const char* text)
{
    // The tab is selected first so the page holding the control is the current one before it is
    // typed into.
    return [=](Sheet& s) {
        s.Tabs()->setCurrentIndex(tab);
        Type(page(s), id, QString::fromUtf8(text));
    };
}

template <class Sheet>
std::function<void(Sheet&)> Clicked(int tab, CSettingsPage& (*page)(Sheet&), int id)
{
    return [=](Sheet& s) {
        s.Tabs()->setCurrentIndex(tab);
        // Control returns null for an unknown id, which the assertion reports with the id.
        QWidget* control = page(s).Control(id);
        ASSERT_NE(control, nullptr) << id;
        // Clicked six pixels in from the left edge and halfway down rather than at the default
        // centre, so the press lands near the left end of a wide control.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
    };
}

template <class Sheet>
std::function<void(Sheet&)> Chosen(int tab, CSettingsPage& (*page)(Sheet&), int id, int index)
{
    return [=](Sheet& s) {
        s.Tabs()->setCurrentIndex(tab);
        // Choose sets the combo box to the given item index; the stored code need not equal that
        // index, e.g. MainsFrequency item 2 stores 0.
        routetest::ProgramWithInstrument::Choose(page(s).template Ctl<QComboBox>(id), index);
    };
}

// Page accessors passed to Typed, Clicked and Chosen as function pointers, each tied to one tab
// index in the rows.
CSettingsPage& QorinData(CPristrojDetail& s)
{
    return s.m_data;
}
CSettingsPage& QorinStages(CPristrojDetail& s)
{
    // The stage page depends on the sheet's state; two-section rows with model 1 get their
    // transistor and relay controls from the page this returns.
    return s.StagePageInUse();
}
CSettingsPage& QorinAlarms(CPristrojDetail& s)
{
    return s.m_alarms;
}

using QorinRow = Row<CPristrojDetail, CConfig>;
// One test instance per row; each row changes a single field or expects a refusal.
const QorinRow kQorinRows[] = {
    {"NothingTouched", Nothing<CConfig>, [](CPristrojDetail&) {}, Nothing<CConfig>},
    {"TargetPowerFactor", Nothing<CConfig>,
     [](CPristrojDetail& s) { Type(s.m_data, 1032, QStringLiteral("0.97")); },
     [](CConfig& c) { c.tarif1.t0 = 97; }},
    {"CtPrimaryIsShownInTheRecordsSteps", Nothing<CConfig>,
     [](CPristrojDetail& s) {
         // 1234 is not a primary current the record can hold; the edit shows the held value 1230.
         Type(s.m_data, 1027, QStringLiteral("1234"));
         EXPECT_EQ(s.m_data.ControlText(1027), QStringLiteral("1230"));
         // The ratio follows the held primary: 1230 / 5 = 246.
         EXPECT_FLOAT_EQ(s.m_ctRatio, 246.0f);
     },
     [](CConfig& c) { c.SetCtRatio(1230, 5); }},
    {"CtPrimaryBelowTheRecordsSmallest", [](CConfig& c) { c.SetCtRatio(500, 1); },
     [](CPristrojDetail& s) {
         // Typed 3 is below the smallest primary the loaded 500/1 record allows; the edit shows 5.
         Type(s.m_data, 1027, QStringLiteral("3"));
         EXPECT_EQ(s.m_data.ControlText(1027), QStringLiteral("5"));
         // The secondary edit also shows 5, matching the sent SetCtRatio(5, 5).
         EXPECT_EQ(s.m_data.ControlText(1028), QStringLiteral("5"));
     },
     [](CConfig& c) { c.SetCtRatio(5, 5); }},
    {"CkBeyondWhatTheRecordHolds",
     [](CConfig& c) {
         // A 5/5 transformer with switching program 1 makes C/k 3 out of range, so the range
         // message appears and nothing changes.
         c.SetCtRatio(5, 5);
         c.switchingProgram = 1;
     },
     [](CPristrojDetail& s) {
         // Tab 1 is the stage page, where the C/k edit 1033 lives.
         s.Tabs()->setCurrentIndex(1);
         Type(s.StagePageInUse(), 1033, QStringLiteral("3"));
     },
     Nothing<CConfig>, "Hodnota mimo povolený rozsah"},
    {"CkIsHeldInTheRecordsSteps", [](CConfig& c) { c.switchingProgram = 2; },
     [](CPristrojDetail& s) {
         s.Tabs()->setCurrentIndex(1);
         // 123.4 is held as 123, which is both what the edit then shows and what goes into ck.
         Type(s.StagePageInUse(), 1033, QStringLiteral("123.4"));
         EXPECT_EQ(s.StagePageInUse().ControlText(1033), QStringLiteral("123"));
     },
     [](CConfig& c) {
         // "1:1:2:2:2" over seven stages from the held 1.23 A secondary.
         c.ck = 123;
         // 4920 is 1.23 × 4000 and 9840 is twice that, giving the 1:1:2:2:2 ratio over the first
         // two and the next five stages.
         for (int i = 0; i < 7; ++i)
             c.stageCurrents[i] = i < 2 ? 4920 : 9840;
     }},
    // The focus passes through a size edit and the user types nothing: its
    // rounded text is what the stage had, the switching program stays.
    {"StageEditLeftAsShownKeepsTheProgram", [](CConfig& c) { c.switchingProgram = 3; },
     [](CPristrojDetail& s) {
         s.Tabs()->setCurrentIndex(1);
         // The edit must show 10 for the first stage under program 3, and typing that same text
         // back must leave the record untouched.
         EXPECT_EQ(s.StagePageInUse().ControlText(1140), QStringLiteral("10"));
         Type(s.StagePageInUse(), 1140, s.StagePageInUse().ControlText(1140));
     },
     Nothing<CConfig>},
    {"TargetPowerFactorBeyondOneIsRefused", Nothing<CConfig>, Typed<CPristrojDetail>(0, QorinData, 1032, "1.5"),
     Nothing<CConfig>, "Zadejte účiník od 0.80 do 1.00 (induktivní) nebo od -0.99 do -0.90 (kapacitní).", 0, 0},
    {"TargetPowerFactorLowestCapacitive", Nothing<CConfig>, Typed<CPristrojDetail>(0, QorinData, 1032, "-0.90"),
     [](CConfig& c) { c.tarif1.t0 = BYTE(-90); }},
    {"SecondTariffOff", Nothing<CConfig>, Clicked<CPristrojDetail>(0, QorinData, 1025),
     [](CConfig& c) { c.mode |= 0x02; }},
    {"SecondTariffTargetPowerFactor", Nothing<CConfig>, Typed<CPristrojDetail>(0, QorinData, 1019, "-0.95"),
     [](CConfig& c) { c.tarif2.t0 = BYTE(-95); }},
    {"FirstTariffUnderCompensationTime", Nothing<CConfig>, Chosen<CPristrojDetail>(0, QorinData, 1021, 6),
     [](CConfig& c) { c.tarif1.t2 = 0x80 | 6; }},
    {"SecondTariffOverCompensationTime", Nothing<CConfig>, Chosen<CPristrojDetail>(0, QorinData, 1024, 9),
     [](CConfig& c) { c.tarif2.t1 = 9; }},
    {"FirstTariffUnderCompensationLinear", Nothing<CConfig>, Clicked<CPristrojDetail>(0, QorinData, 1016),
     [](CConfig& c) { c.tarif1.t2 = 3; }},
    {"SecondTariffOverCompensationLinear", Nothing<CConfig>, Clicked<CPristrojDetail>(0, QorinData, 1035),
     [](CConfig& c) { c.tarif2.t1 = 0x80 | 2; }},
    {"ReclosingBlockTime", Nothing<CConfig>, Chosen<CPristrojDetail>(0, QorinData, 1030, 7),
     [](CConfig& c) { c.reclosingBlock = 7; }},
    {"VoltageConnection", Nothing<CConfig>, Chosen<CPristrojDetail>(0, QorinData, 1031, 9),
     [](CConfig& c) { c.SetVoltageConnection(9); }},
    {"ChokeLimit", Nothing<CConfig>,
     [](CPristrojDetail& s) {
         // The click on 1026 comes before the typing in 1033, and only reactorLimit may change as
         // a result: 0.95 becomes 95.
         Clicked<CPristrojDetail>(0, QorinData, 1026)(s);
         Type(s.m_data, 1033, QStringLiteral("0.95"));
     },
     [](CConfig& c) { c.reactorLimit = 95; }},
    {"CtSecondaryKeepsTheStagesSecondaryCurrents", Nothing<CConfig>,
     Typed<CPristrojDetail>(0, QorinData, 1028, "1"), [](CConfig& c) { c.SetCtRatio(500, 1); }},
    {"StageSize", Nothing<CConfig>, Typed<CPristrojDetail>(1, QorinStages, 1140, "20"),
     [](CConfig& c) { c.stageCurrents[0] = 800; }},
    {"StageStateRegulatedToFixedOn", Nothing<CConfig>, Clicked<CPristrojDetail>(1, QorinStages, 1100),
     [](CConfig& c) { c.regulatedStages = 0x001E; }},
    {"StageStateFixedOffToRegulated", Nothing<CConfig>, Clicked<CPristrojDetail>(1, QorinStages, 1105),
     [](CConfig& c) { c.regulatedStages = 0x003F; }},
    {"AutomaticStageRecognition", Nothing<CConfig>, Clicked<CPristrojDetail>(1, QorinStages, 1025),
     [](CConfig& c) { c.mode |= 0x04; }},
    {"ThdLimit", Nothing<CConfig>, Typed<CPristrojDetail>(2, QorinAlarms, 1040, "12.3"),
     [](CConfig& c) { c.thdLimit = 24; }},
    {"SwitchingCountLimit", Nothing<CConfig>, Typed<CPristrojDetail>(2, QorinAlarms, 1042, "1234"),
     [](CConfig& c) { c.switchCountLimit = 123; }},
    {"AlarmSignalled", Nothing<CConfig>, Clicked<CPristrojDetail>(2, QorinAlarms, 1176),
     [](CConfig& c) { c.alarmSignal = 0; }},
    {"AlarmActionOff", Nothing<CConfig>, Clicked<CPristrojDetail>(2, QorinAlarms, 1160),
     [](CConfig& c) { c.alarmAction = 0x0027; }},
    // Models 1 and 2: a transistor section of six stages before eight relay
    // stages.
    {"TwoSectionNothingTouched", Nothing<CConfig>, [](CPristrojDetail&) {}, Nothing<CConfig>, nullptr, 1},
    {"TwoSectionTransistorCount", Nothing<CConfig>, Chosen<CPristrojDetail>(1, QorinStages, 1060, 3),
     [](CConfig& c) { c.SetTransistorStageCount(3); }, nullptr, 1},
    {"TwoSectionRegulationSpeed", Nothing<CConfig>, Chosen<CPristrojDetail>(1, QorinStages, 1061, 29),
     [](CConfig& c) { c.transistorSpeed = 29; }, nullptr, 1},
    {"TwoSectionChokeOnARelayStage", Nothing<CConfig>, Typed<CPristrojDetail>(1, QorinStages, 1146, "-20"),
     [](CConfig& c) { c.stageCurrents[6] = -800; }, nullptr, 1},
    {"TwoSectionChokeOnATransistorStage", Nothing<CConfig>, Typed<CPristrojDetail>(1, QorinStages, 1141, "-20"),
     Nothing<CConfig>, "K výstupům tranzistorové sekce nelze připojit tlumivky.", 1, 0},
    // "1:1:2:4:8" from C/k 0.1 A secondary over the seven counted relay
    // stages, the transistor section untouched.
    {"TwoSectionProgramStartsAtTheRelaySection", Nothing<CConfig>, Chosen<CPristrojDetail>(1, QorinStages, 1059, 5),
     [](CConfig& c) {
         // Program 6 is what the sheet stores when list item 5 is chosen.
         c.switchingProgram = 6;
         // 400 per 0.1 A following 1:1:2:4:8, with the last counted stages repeating 3200; seven
         // words in all.
         const short words[] = {400, 400, 800, 1600, 3200, 3200, 3200};
         // Copied from index 6, so the six transistor stages before it keep their loaded currents.
         std::copy(std::begin(words), std::end(words), c.stageCurrents + 6);
     },
     nullptr, 1},
    // Models 3 and 5 have six stages: at most six capacitors.
    {"SixStageNothingTouched", [](CConfig& c) { c.SetCapacitorCount(6, 0); }, [](CPristrojDetail&) {},
     Nothing<CConfig>, nullptr, 3},
};

// Each QorinRow becomes one instance named by RowName.
class QorinSettingsRouteTest : public ::testing::TestWithParam<QorinRow> {};

TEST_P(QorinSettingsRouteTest, OnlyTheChangedFieldReachesTheController)
{
    // All checks are in SendAndCompare, shared with the Duskar rows.
    SendAndCompare(GetParam());
}

// Instances are named Fields/QorinSettingsRouteTest.OnlyTheChangedFieldReachesTheController/<row
// name>.
INSTANTIATE_TEST_SUITE_P(Fields, QorinSettingsRouteTest, ::testing::ValuesIn(kQorinRows), RowName<QorinRow>);

// Duskar page accessors: tab 0 data, tab 1 steps, tab 2 alarms, tab 3 other, as the rows use them.
CSettingsPage& DuskarData(CDuskarDetail& s)
{
    return s.m_data;
}
CSettingsPage& DuskarSteps(CDuskarDetail& s)
{
    return s.m_steps;
}
CSettingsPage& DuskarAlarms(CDuskarDetail& s)
{
    return s.m_alarms;
}
CSettingsPage& DuskarOther(CDuskarDetail& s)
{
    return s.m_other;
}

// The record with one alarm's signalling (or action) turned round.
std::function<void(CDuskarConfig&)> DuskarAlarmTurned(int alarm, bool action)
{
    // Reads all sixteen flags of the chosen kind, inverts one and writes them back, so every other
    // alarm keeps its loaded flag.
    return [=](CDuskarConfig& c) {
        // Zero-filled before the getter fills it.
        BOOL flags[16] = {};
        if (action) {
            c.GetAlarmActionFlags(flags);
            flags[alarm] = !flags[alarm];
            c.SetAlarmActionFlags(flags);
        } else {
            c.GetAlarmSignalFlags(flags);
            flags[alarm] = !flags[alarm];
            c.SetAlarmSignalFlags(flags);
        }
    };
}

using DuskarRow = Row<CDuskarDetail, CDuskarConfig>;
// Rows for the Duskar sheet, run through the same SendAndCompare.
const DuskarRow kDuskarRows[] = {
    {"NothingTouched", Nothing<CDuskarConfig>, [](CDuskarDetail&) {}, Nothing<CDuskarConfig>},
    {"TargetTemperature", Nothing<CDuskarConfig>,
     [](CDuskarDetail& s) { Type(s.m_data, 1032, QString::fromUtf8("5°")); },
     [](CDuskarConfig& c) { c.duskarTarif1.t0 = 106; }},
    {"CkBeyondWhatTheRecordHolds", [](CDuskarConfig& c) { c.switchingProgram = 1; },
     [](CDuskarDetail& s) {
         s.Tabs()->setCurrentIndex(1);
         // 99999 is out of range for program 1; the range message is shown and the record is not
         // changed.
         Type(s.m_steps, 1033, QStringLiteral("99999"));
     },
     Nothing<CDuskarConfig>, "Hodnota mimo povolený rozsah"},
    {"StepEditLeftAsShownKeepsTheProgram", [](CDuskarConfig& c) { c.switchingProgram = 3; },
     [](CDuskarDetail& s) {
         s.Tabs()->setCurrentIndex(1);
         // Under program 3 the second-tab step size edit 1140 shows 48; typing that same text back
         // must change nothing.
         EXPECT_EQ(s.m_steps.ControlText(1140), QStringLiteral("48"));
         Type(s.m_steps, 1140, s.m_steps.ControlText(1140));
     },
     Nothing<CDuskarConfig>},
    {"SecondTariffOff", Nothing<CDuskarConfig>, Clicked<CDuskarDetail>(0, DuskarData, 1025),
     [](CDuskarConfig& c) { c.mode |= 0x02; }},
    {"FirstTariffUnderCompensationTime", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(0, DuskarData, 1021, 9),
     [](CDuskarConfig& c) { c.duskarTarif1.t2 = 0x80 | 9; }},
    {"SecondTariffOverCompensationLinear", Nothing<CDuskarConfig>, Clicked<CDuskarDetail>(0, DuskarData, 1035),
     [](CDuskarConfig& c) { c.duskarTarif2.t1 = 0x80 | 3; }},
    {"FirstTariffBandWidth", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(0, DuskarData, 1036, 4),
     [](CDuskarConfig& c) { c.duskarTarif1.t3 = 4; }},
    {"ReclosingBlockTime", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(0, DuskarData, 1030, 12),
     [](CDuskarConfig& c) { c.reclosingBlock = 12; }},
    {"StepStateRegulatedToFixedOn", Nothing<CDuskarConfig>, Clicked<CDuskarDetail>(1, DuskarSteps, 1100),
     [](CDuskarConfig& c) { c.regulatedStages = 0x003E; }},
    {"UndervoltageLimit", Nothing<CDuskarConfig>, Typed<CDuskarDetail>(2, DuskarAlarms, 1043, "90"),
     [](CDuskarConfig& c) { c.voltageLimit[0] = 90; }},
    {"OverheatingLimit", Nothing<CDuskarConfig>, Typed<CDuskarDetail>(2, DuskarAlarms, 1403, "60"),
     [](CDuskarConfig& c) { c.overheatingLimit = 60; }},
    {"SwitchingCountLimit", Nothing<CDuskarConfig>, Typed<CDuskarDetail>(2, DuskarAlarms, 1042, "500"),
     [](CDuskarConfig& c) { c.switchCountLimit = 50; }},
    {"AlarmSignalled", Nothing<CDuskarConfig>, Clicked<CDuskarDetail>(2, DuskarAlarms, 1171),
     DuskarAlarmTurned(1, false)},
    {"AlarmAction", Nothing<CDuskarConfig>, Clicked<CDuskarDetail>(2, DuskarAlarms, 1395),
     DuskarAlarmTurned(7, true)},
    {"MainsFrequency", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(3, DuskarOther, 1405, 2),
     [](CDuskarConfig& c) { c.mainsFrequency = 0; }},
    {"AveragingWindow", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(3, DuskarOther, 1406, 3),
     [](CDuskarConfig& c) { c.evaluationWindows = 0x23; }},
    {"ExtremesWindow", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(3, DuskarOther, 1407, 5),
     [](CDuskarConfig& c) { c.evaluationWindows = 0x51; }},
    // Window codes the lists have no entry for stay as the controller holds
    // them, also beside a window the user chose.
    {"UnlistedWindowsKept", [](CDuskarConfig& c) { c.evaluationWindows = 0x76; }, [](CDuskarDetail&) {},
     Nothing<CDuskarConfig>},
    {"AveragingBesideAnUnlistedExtremesWindow", [](CDuskarConfig& c) { c.evaluationWindows = 0x76; },
     Chosen<CDuskarDetail>(3, DuskarOther, 1406, 3), [](CDuskarConfig& c) { c.evaluationWindows = 0x73; }},
    {"TemperatureUnit", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(3, DuskarOther, 1036, 1),
     [](CDuskarConfig& c) { c.temperatureUnit = 0; }},
    {"StepSizeInAmperes", Nothing<CDuskarConfig>,
     [](CDuskarDetail& s) {
         // Clicking 1422 switches the step sizes to amperes; step 2 then reads 40.
         Clicked<CDuskarDetail>(1, DuskarSteps, 1422)(s);
         EXPECT_EQ(s.m_steps.ControlText(1141), QStringLiteral("40"));
         // Typed 60 reaches stageCurrents[1] as 1200, 20 per displayed unit.
         Type(s.m_steps, 1141, QStringLiteral("60"));
     },
     [](CDuskarConfig& c) { c.stageCurrents[1] = 1200; }},
    {"AutomaticStepRecognition", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(1, DuskarSteps, 1062, 2),
     [](CDuskarConfig& c) { c.SetAutoStageDetection(2); }},
    // Step 13 from fixed on to a cooling output; step 14 is switched off
    // with it.
    {"StepThirteenCools", Nothing<CDuskarConfig>, Clicked<CDuskarDetail>(1, DuskarSteps, 1112),
     [](CDuskarConfig& c) {
         // 0x09 is the value the StepThirteenCools row expects after the click.
         c.temperatureOutputs = 0x09;
         // Filled by GetStageFlagsB before one entry is changed, so the other steps keep their
         // loaded flags.
         BOOL off[CStagePageBase::kStages];
         c.GetStageFlagsB(off);
         // Step 14 in the comment's count is index 13 here and is switched off together with step
         // 13 becoming a cooling output.
         off[13] = TRUE;
         c.SetStageFlagsB(off);
     }},
    // The thyristor model.
    {"ThyristorNothingTouched", Nothing<CDuskarConfig>, [](CDuskarDetail&) {}, Nothing<CDuskarConfig>, nullptr, 18},
    {"ThyristorSectionCount", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(1, DuskarSteps, 1060, 4),
     [](CDuskarConfig& c) { c.thyristorSection = 4; }, nullptr, 18},
    {"ThyristorRegulationSpeed", Nothing<CDuskarConfig>, Chosen<CDuskarDetail>(1, DuskarSteps, 1061, 19),
     [](CDuskarConfig& c) { c.thyristorSpeed = 19; }, nullptr, 18},
    {"ThyristorChokeRefused", [](CDuskarConfig& c) { c.thyristorSection = 4; },
     Typed<CDuskarDetail>(1, DuskarSteps, 1142, "-5"), Nothing<CDuskarConfig>,
     "K výstupům tranzistorové sekce nelze připojit tlumivky.", 18, 0},
    // "1:1:2:4:8" from C/k 0.2 A secondary, from the step after two
    // thyristor steps over the six counted steps.
    {"ProgramAfterTheThyristorSection", Nothing<CDuskarConfig>,
     [](CDuskarDetail& s) {
         // The section count is chosen first so that the program chosen next starts after the two
         // thyristor steps.
         Chosen<CDuskarDetail>(1, DuskarSteps, 1060, 2)(s);
         Chosen<CDuskarDetail>(1, DuskarSteps, 1059, 5)(s);
     },
     [](CDuskarConfig& c) {
         c.thyristorSection = 2;
         c.switchingProgram = 6;
         // 800 per 0.2 A for 1:1:2:4:8, the last counted step repeating 6400; six words in all.
         const short words[] = {800, 800, 1600, 3200, 6400, 6400};
         // Copied from index 2, right after the two thyristor steps, which keep their loaded
         // currents.
         std::copy(std::begin(words), std::end(words), c.stageCurrents + 2);
     },
     nullptr, 18},
};

// One instance per DuskarRow, named by RowName.
class DuskarSettingsRouteTest : public ::testing::TestWithParam<DuskarRow> {};

TEST_P(DuskarSettingsRouteTest, OnlyTheChangedFieldReachesTheController)
{
    // Shares SendAndCompare with the Qorin rows.
    SendAndCompare(GetParam());
}

// Instances are named Fields/DuskarSettingsRouteTest.OnlyTheChangedFieldReachesTheController/<row
// name>.
INSTANTIATE_TEST_SUITE_P(Fields, DuskarSettingsRouteTest, ::testing::ValuesIn(kDuskarRows), RowName<DuskarRow>);

// The caret in `edit` of the sheet in front, as the user's click puts it
// there. On a loaded machine the activation the test asked for can come
// after another window's: asked again until the edit holds the focus, or a
// leaving Tab or click would not leave it.
::testing::AssertionResult PutCaretIn(QDialog& dialog, QWidget* edit)
{
    // qWaitFor re-runs the check while processing events until it returns true or 10000 ms pass.
    const bool focused = QTest::qWaitFor(
        [&] {
            // Activation and focus are asked for again only while another widget has the focus, so
            // a caret already in place is left alone.
            if (QApplication::focusWidget() != edit) {
                dialog.activateWindow();
                edit->setFocus();
            }
            return QApplication::focusWidget() == edit;
        },
        10000);
    if (focused)
        return ::testing::AssertionSuccess();
    // On failure the message names the class of the window that is active instead, or "none".
    QWidget* const active = QApplication::activeWindow();
    return ::testing::AssertionFailure() << "active window: "
                                         << (active ? active->metaObject()->className() : "none");
}

// A primary current the record cannot hold, typed and left with Tab: one
// range message, and the caret back in the primary edit for the mend.
template <class Sheet>
class CtPrimaryMessageTest : public ::testing::Test {};
using BothFamilies = ::testing::Types<CPristrojDetail, CDuskarDetail>;
// Each typed test runs once with CPristrojDetail and once with CDuskarDetail.
TYPED_TEST_SUITE(CtPrimaryMessageTest, BothFamilies);

TYPED_TEST(CtPrimaryMessageTest, AWrongPrimaryIsToldOnceAndKeepsTheFocus)
{
    using Family = FamilyOf<TypeParam>;
    routetest::ProgramWithInstrument program(
        SimController(Family::kSim, routetest::ImageOf(Family::Sample()), Family::kModel), Family::kType);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    // The range message for the primary; 9951 is one above its upper end.
    const QString message = QStringLiteral("Zadejte celé číslo od 1 do 9950.");
    // The callback runs on each sheet opened from the instrument list; the returned count must be
    // 1.
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
        auto* sheet = qobject_cast<TypeParam*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        // Edit 1027 is the primary current on the data page of both families.
        auto* primary = sheet->m_data.template Ctl<QLineEdit>(1027);
        ASSERT_TRUE(PutCaretIn(dialog, primary));
        // Selecting all first makes the typed text replace what the edit showed.
        primary->selectAll();
        QTest::keyClicks(primary, QStringLiteral("9951"));
        LeaveWithTab(primary);
        const auto& requests = boxes.Requests();
        // Exactly one request with the range text: a second box while the focus comes back would
        // fail the test.
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.text == message; }),
                  1);
        // The refused edit keeps the caret so the user can correct it.
        EXPECT_EQ(QApplication::focusWidget(), primary);
        // The sheet is closed without sending, so the controller is left as loaded.
        routetest::ProgramWithInstrument::Close(dialog);
    });
    EXPECT_EQ(passes, 1);
}

// The temperature of a step used as a cooling output, typed and left with
// Tab: what the controller cannot hold (-30 to 60 °C) is told at once, with
// the caret back in the edit; what it can hold passes without a word, and
// the last of it is what "Vyšli" sends.
TEST(DuskarTemperatureOutputTest, ATemperatureOutOfRangeIsToldWhenTheEditIsLeft)
{
    CDuskarConfig held = SampleDuskarConfig();
    // With 0x09 the temperature edit 1154 on the steps tab is visible and starts at 35.
    held.temperatureOutputs = 0x09; // step 13 cools, step 14 is a step
    routetest::ProgramWithInstrument program(
        SimController(FamilyOf<CDuskarDetail>::kSim, routetest::ImageOf(held), FamilyOf<CDuskarDetail>::kModel),
        FamilyOf<CDuskarDetail>::kType);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    const QString message = QStringLiteral("Zadejte celé číslo od -30 do 60.");
    // Counts how many recorded requests had the range text, from the start of the test.
    const auto told = [&] {
        const auto& requests = boxes.Requests();
        return std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.text == message; });
    };
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {{"61", true}, {"-31", true}, {"60", false}, {"-30", false}, {"25", false}};
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
        auto* sheet = qobject_cast<CDuskarDetail*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        sheet->Tabs()->setCurrentIndex(1);
        auto* temperature = sheet->m_steps.Ctl<QLineEdit>(1154);
        ASSERT_TRUE(temperature->isVisible());
        // The sample shows 35, so the test starts from a known text before any typing.
        ASSERT_EQ(temperature->text(), QStringLiteral("35"));
        long expected = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            // Called before each case because a refused case leaves the caret in place while an
            // accepted one moves it away.
            ASSERT_TRUE(PutCaretIn(dialog, temperature));
            temperature->selectAll();
            QTest::keyClicks(temperature, QString::fromUtf8(c.typed));
            LeaveWithTab(temperature);
            // The count is cumulative: after 61 and -31 it stays at 2 for the remaining cases.
            expected += c.refused ? 1 : 0;
            EXPECT_EQ(told(), expected);
            if (c.refused)
                EXPECT_EQ(QApplication::focusWidget(), temperature);
            else
                EXPECT_NE(QApplication::focusWidget(), temperature);
        }
        // Sends after the last case, so the controller should receive 25, the last accepted value.
        routetest::ProgramWithInstrument::Send(dialog);
        routetest::ProgramWithInstrument::Close(dialog);
    });
    EXPECT_EQ(passes, 1);
    // Only the two out-of-range cases were told; none was shown on sending.
    EXPECT_EQ(told(), 2);
    CDuskarConfig sent = held;
    // Only the first switch temperature differs from the held record.
    sent.switchTemperature[0] = 25;
    routetest::ExpectSameBytes(program.Block(1, 0x16), routetest::ImageOf(sent));
}

// A controller that holds a THD limit the alarm page refuses (125 %): with
// the data page in front, send, save and print each refuse, and the alarm
// page comes forward with the caret in the limit before its message is
// shown; nothing is sent.
struct RefusalRow {
    // The row name becomes the instance name through RowName.
    const char* name;
    // Presses one of the sheet's buttons while the data page is in front.
    std::function<void(CPristrojDetail&)> press;
};

const RefusalRow kRefusalRows[] = {
    {"Send", [](CPristrojDetail& s) { s.Button(ui::CPropertySheet::IdApplyNow)->click(); }},
    {"Save", [](CPristrojDetail& s) { s.findChild<QPushButton*>(QStringLiteral("129"))->click(); }},
    {"Print", [](CPristrojDetail& s) { s.findChild<QPushButton*>(QStringLiteral("130"))->click(); }},
};

class RefusalOnAHiddenPageTest : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(RefusalOnAHiddenPageTest, TheRefusingPageComesForwardWithItsField)
{
    using Family = FamilyOf<CPristrojDetail>;
    CConfig held = Family::Sample();
    // 250 is shown as 125 on the alarm page, beyond the 0 to 100 range of its message.
    held.thdLimit = 250;
    routetest::ProgramWithInstrument program(SimController(Family::kSim, routetest::ImageOf(held), Family::kModel),
                                             Family::kType);
    const QString message = QStringLiteral("Zadejte číslo od 0 do 100.");
    int told = 0;
    bool toldBesideItsField = false;
    // A handler of its own instead of ScriptedMessageBoxes so it can see, at the moment the
    // message is asked for, whether its owner is visible; the previous handler is kept for
    // restoring.
    ui::MessageBoxHandler previous = ui::SetMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
        if (request.text == message) {
            ++told;
            // Set for each box with the range text; true only if the refusing page was already
            // showing when the box was asked for.
            toldBesideItsField = request.owner && request.owner->isVisible();
        }
        return ui::MsgAnswer::Yes;
    });
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
        auto* sheet = qobject_cast<CPristrojDetail*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        // The test starts from the data page so the refusing alarm page is hidden when the button
        // is pressed.
        ASSERT_EQ(sheet->Tabs()->currentWidget(), &sheet->m_data);
        GetParam().press(*sheet);
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(toldBesideItsField);
        EXPECT_EQ(sheet->Tabs()->currentWidget(), &sheet->m_alarms);
        // Both the tab widget and the property sheet must report the alarm page as current.
        EXPECT_EQ(sheet->GetActivePage(), &sheet->m_alarms);
        auto* limit = sheet->m_alarms.Ctl<QLineEdit>(1040);
        EXPECT_EQ(sheet->focusWidget(), limit);
        // The limit edit still shows 125, the held value, not a corrected one.
        EXPECT_EQ(limit->text(), QStringLiteral("125"));
        routetest::ProgramWithInstrument::Close(dialog);
    });
    // Restored after the sheet is closed and before later tests use message boxes.
    ui::SetMessageBoxHandler(std::move(previous));
    EXPECT_EQ(passes, 1);
    // The held record comes back unchanged, so none of the three buttons sent anything.
    routetest::ExpectSameBytes(program.Block(1, 0x16), routetest::ImageOf(held));
}

INSTANTIATE_TEST_SUITE_P(Buttons, RefusalOnAHiddenPageTest, ::testing::ValuesIn(kRefusalRows), RowName<RefusalRow>);

// A value typed into edit `edit` of page `tab` is refused when the edit is
// left; "Storno" clicked with the mouse while the edit still holds it
// closes the sheet at once, with no second refusal and nothing sent.
template <class Sheet, class Record>
void CancelWithARefusedValue(const Record& held, int model, int tab, int edit, const char* typed, const char* message)
{
    using Family = FamilyOf<Sheet>;
    // The model comes from the caller, so two-section and thyristor models can be chosen.
    routetest::ProgramWithInstrument program(SimController(Family::kSim, routetest::ImageOf(held), model),
                                             Family::kType);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    const QString refusal = QString::fromUtf8(message);
    // Counts requests with the refusal text since the boxes were installed.
    const auto refusals = [&] {
        const auto& requests = boxes.Requests();
        return std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.text == refusal; });
    };
    // Set only when the mouse click on "Storno" alone closed the sheet.
    bool closedByTheClick = false;
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
        auto* sheet = qobject_cast<Sheet*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        sheet->Tabs()->setCurrentIndex(tab);
        // The edit is found by an object name equal to its id among the children of the current
        // page.
        auto* field = sheet->Tabs()->currentWidget()->template findChild<QLineEdit*>(QString::number(edit));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(PutCaretIn(dialog, field));
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(typed));
        // Leaving the edit triggers the one refusal; the caret must stay in it.
        LeaveWithTab(field);
        EXPECT_EQ(refusals(), 1);
        ASSERT_EQ(QApplication::focusWidget(), field);
        // Clicked with the mouse while the refused value is still in the edit, which must not
        // bring a second refusal.
        QTest::mouseClick(sheet->Button(ui::CPropertySheet::IdCancel), Qt::LeftButton);
        closedByTheClick = !dialog.isVisible();
        // Closed here only when the click left it open, so the callback still ends and the failure
        // shows through closedByTheClick.
        if (!closedByTheClick)
            routetest::ProgramWithInstrument::Close(dialog);
    });
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(closedByTheClick);
    EXPECT_EQ(refusals(), 1);
    // Nothing was sent: the controller still holds the loaded record.
    routetest::ExpectSameBytes(program.Block(1, 0x16), routetest::ImageOf(held));
}

const char kChokeOnASection[] = "K výstupům tranzistorové sekce nelze připojit tlumivky.";
// The Duskar capacitive range reaches -0.80, lower than the -0.90 end of the Qorin message.
const char kDuskarPowerFactors[] =
    "Zadejte účiník od 0.80 do 1.00 (induktivní) nebo od -0.99 do -0.80 (kapacitní).";

TEST(CancelWithARefusedValueTest, QorinTransistorOutput)
{
    // Model 1 has a transistor section, and edit 1141 on the stage tab is one of its outputs; -5
    // is a choke there.
    CancelWithARefusedValue<CPristrojDetail>(SampleQorinConfig(), 1, 1, 1141, "-5", kChokeOnASection);
}

TEST(CancelWithARefusedValueTest, DuskarThyristorOutput)
{
    CDuskarConfig held = SampleDuskarConfig();
    // Four thyristor steps so that edit 1142 lies within the section on model 18.
    held.thyristorSection = 4;
    CancelWithARefusedValue<CDuskarDetail>(held, 18, 1, 1142, "-5", kChokeOnASection);
}

TEST(CancelWithARefusedValueTest, DuskarChokeLimitPowerFactor)
{
    // 1.5 in the choke-limit edit on the data tab of model 20 is above the inductive range.
    CancelWithARefusedValue<CDuskarDetail>(SampleDuskarConfig(), 20, 0, 1033, "1.5", kDuskarPowerFactors);
}

const char kDuskarAngles[] = "Zadejte úhel od -10 do 10°.";

// A power factor or an angle typed with the keys into a target or the
// choke-limit edit of the Duskar sheet, the mouse going straight on to
// "Vyšli": one the controller cannot hold is told with its ranges, the
// caret goes back to the edit that holds it and nothing is sent; the ends
// of the ranges (the capacitive one lies lower than the Qorin's) go out as
// typed.
struct DuskarTypedValueRow {
    // The row name becomes the instance name through RowName.
    const char* name;
    // Id of an edit on the Duskar data page: 1032 first target, 1019 second target, 1033 choke
    // limit.
    int edit;
    const char* typed;
    std::function<void(CDuskarConfig&)> sent; // none: refused
    // Power-factor rows keep this default; angle rows pass kDuskarAngles.
    const char* refusal = kDuskarPowerFactors;
};

// Angle rows fit 111 minus the angle: 5° gives 106, 10° gives 101, -10° gives 121.
const DuskarTypedValueRow kDuskarTypedValueRows[] = {
    {"ChokeAboveOne", 1033, "1.5", nullptr},
    {"ChokeBelowTheInductiveRange", 1033, "0.5", nullptr},
    {"ChokeJustBelowTheInductiveRange", 1033, "0.79", nullptr},
    {"ChokeAboveTheCapacitiveRange", 1033, "-0.5", nullptr},
    {"ChokeBelowMinusOne", 1033, "-1.2", nullptr},
    {"ChokeNotANumber", 1033, "x", nullptr},
    {"ChokeLowestInductive", 1033, "0.80", [](CDuskarConfig& c) { c.reactorLimit = 80; }},
    {"ChokeOne", 1033, "1.00", [](CDuskarConfig& c) { c.reactorLimit = 100; }},
    {"ChokeLowestCapacitive", 1033, "-0.99", [](CDuskarConfig& c) { c.reactorLimit = -99; }},
    {"ChokeHighestCapacitive", 1033, "-0.80", [](CDuskarConfig& c) { c.reactorLimit = -80; }},
    {"FirstTargetAboveOne", 1032, "1.5", nullptr},
    {"FirstTargetBelowMinusOne", 1032, "-1.2", nullptr},
    {"FirstTargetJustBelowTheInductiveRange", 1032, "0.79", nullptr},
    {"FirstTargetLowestInductive", 1032, "0.80", [](CDuskarConfig& c) { c.duskarTarif1.t0 = 80; }},
    {"FirstTargetCapacitiveBeyondTheQorins", 1032, "-0.85", [](CDuskarConfig& c) { c.duskarTarif1.t0 = BYTE(-85); }},
    {"SecondTargetBelowTheInductiveRange", 1019, "0.5", nullptr},
    {"SecondTargetAboveTheCapacitiveRange", 1019, "-0.5", nullptr},
    {"SecondTargetLowestCapacitive", 1019, "-0.99", [](CDuskarConfig& c) { c.duskarTarif2.t0 = BYTE(-99); }},
    {"SecondTargetOne", 1019, "1.00", [](CDuskarConfig& c) { c.duskarTarif2.t0 = 100; }},
    {"SecondTargetAngleAboveTen", 1019, "15°", nullptr, kDuskarAngles},
    {"FirstTargetAngleBelowMinusTen", 1032, "-12°", nullptr, kDuskarAngles},
    {"FirstTargetAngleNotAWholeNumber", 1032, "5.5°", nullptr, kDuskarAngles},
    {"FirstTargetAngleWithoutANumber", 1032, "°", nullptr, kDuskarAngles},
    {"FirstTargetAngle", 1032, "5°", [](CDuskarConfig& c) { c.duskarTarif1.t0 = 106; }, kDuskarAngles},
    {"FirstTargetAngleTen", 1032, "10°", [](CDuskarConfig& c) { c.duskarTarif1.t0 = 101; }, kDuskarAngles},
    {"SecondTargetAngleMinusTen", 1019, "-10°", [](CDuskarConfig& c) { c.duskarTarif2.t0 = 121; }, kDuskarAngles},
};

class DuskarTypedValueTest : public ::testing::TestWithParam<DuskarTypedValueRow> {};

TEST_P(DuskarTypedValueTest, SentOnlyWhenTheControllerHoldsIt)
{
    const DuskarTypedValueRow& row = GetParam();
    using Family = FamilyOf<CDuskarDetail>;
    // The sample the controller starts from; refused rows expect it back unchanged.
    const CDuskarConfig held = Family::Sample();
    CDuskarConfig expected = held;
    if (row.sent)
        row.sent(expected);
    routetest::ProgramWithInstrument program(SimController(Family::kSim, routetest::ImageOf(held), Family::kModel),
                                             Family::kType);
    // Atomic because only this counter is shared with the log callback, which takes no lock here.
    std::atomic<int> writes{0};
    program.line.SetExchangeLog([&](const sim::Frame& request, const std::vector<sim::Bytes>&) {
        writes += request.command == 0x17 ? 1 : 0;
    });
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    const QString refusal = QString::fromUtf8(row.refusal);
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
        auto* sheet = qobject_cast<CDuskarDetail*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        auto* field = sheet->m_data.Ctl<QLineEdit>(row.edit);
        ASSERT_NE(field, nullptr);
        // A disabled edit could not take the caret, so the row would test nothing.
        ASSERT_TRUE(field->isEnabled());
        ASSERT_TRUE(PutCaretIn(dialog, field));
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(row.typed));
        // The mouse goes straight to the apply button without leaving the edit, so the typed value
        // is checked only on sending.
        QTest::mouseClick(sheet->Button(ui::CPropertySheet::IdApplyNow), Qt::LeftButton);
        // For a refusal the data page stays in front, the caret returns to the edit and the typed
        // text is kept as it was.
        if (!row.sent) {
            EXPECT_TRUE(routetest::Said(boxes, refusal));
            EXPECT_EQ(sheet->Tabs()->currentWidget(), &sheet->m_data);
            EXPECT_EQ(QApplication::focusWidget(), field);
            EXPECT_EQ(field->text(), QString::fromUtf8(row.typed));
        }
        routetest::ProgramWithInstrument::Close(dialog);
    });
    // Detached before reading back, so reading the block is not counted as a write.
    program.line.SetExchangeLog({});
    EXPECT_EQ(passes, 1);
    if (row.sent) {
        EXPECT_FALSE(routetest::Said(boxes, refusal));
    }
    // Exactly one write for an accepted value and none for a refused one.
    EXPECT_EQ(writes.load(), row.sent ? 1 : 0);
    routetest::ExpectSameBytes(program.Block(1, 0x16), routetest::ImageOf(expected));
}

// Instances are named Values/DuskarTypedValueTest.SentOnlyWhenTheControllerHoldsIt/<row name>.
INSTANTIATE_TEST_SUITE_P(Values, DuskarTypedValueTest, ::testing::ValuesIn(kDuskarTypedValueRows),
                         RowName<DuskarTypedValueRow>);

// A measured instrument whose settings sheet the instrument list opened
// goes on measuring once the sheet is closed: still active in the list, and
// polled.
template <class Sheet>
class MeasuredInstrumentSettingsTest : public ::testing::Test {};
// Runs once for each family's sheet.
TYPED_TEST_SUITE(MeasuredInstrumentSettingsTest, BothFamilies);

TYPED_TEST(MeasuredInstrumentSettingsTest, StaysActiveAfterTheSheet)
{
    using Family = FamilyOf<TypeParam>;
    routetest::ProgramWithInstrument program(
        SimController(Family::kSim, routetest::ImageOf(Family::Sample()), Family::kModel), Family::kType, true);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    CPristroj* entry = program.entry;
    // Waits up to 15 seconds for the line's reply count to exceed the given number.
    const auto polledOn = [&program](int replies) {
        return QTest::qWaitFor([&] { return program.line.ReplyCount() > replies; }, 15000);
    };
    // More than three replies before the sheet is opened shows the polling has started.
    ASSERT_TRUE(polledOn(3));
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
        EXPECT_NE(qobject_cast<TypeParam*>(&dialog), nullptr);
        routetest::ProgramWithInstrument::Close(dialog);
    });
    EXPECT_EQ(passes, 1);
    // The entry's m_merit flag is still set after the sheet closed.
    EXPECT_TRUE(entry->m_merit.load());
    // The target is read when the call is made, so two more replies after closing must arrive.
    EXPECT_TRUE(polledOn(program.line.ReplyCount() + 2));
    // No error box was shown during the whole test.
    routetest::ExpectNoError(boxes);
}

} // namespace
