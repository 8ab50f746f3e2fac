// What a controller's front panel and values pane show of the values a
// simulated controller serves, at the values where their formats change.
// The panel is driven by its keys through every screen they reach, in the
// live window and in the floating panel, and read from the control's own
// state: its four glyph codes and where its decimal point stands.
#include "DisplayTableSupport.h"

#include "controllers/live/ControllerAktMer.h"
#include "controllers/live/ControllerDoc.h"
#include "controllers/panel/ControllerPlochaFrm.h"
#include "controllers/values/DuskarValuesPanel.h"
#include "controllers/values/HarmonicsChart.h"
#include "controllers/values/QorinHodnotyDlg.h"
#include "platform/ThreadMessages.h"
#include "shell/PristrojInfoDlg.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "charts/GraphPainter.h"
#include "controllers/graph/ControllerGraphWnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QMenu>

#include <map>
#include <vector>

using namespace controllers;
using namespace displaytable;
using sim::Family;
using sim::Instrument;

namespace {

// One served image and what each display shows of it. Panel readings are
// by menu position; values pane texts by the id of their edit; harmonic
// bars by their index, as the chart writes them over the bars.
struct Case {
    const char* what;
    Serve serve;
    std::map<int, const char*> panel;
    std::map<int, const char*> pane;
    std::map<int, const char*> bars = {};
};

// Qorin values image: model 4-5, CT ratio word 6-7, current 9-10, active
// 13-14 and reactive current 15-16 (0.00025 A, signed), power factor 19
// (hundredths, 127 none), THD code 20, harmonic codes 21-26, state 32.
// Regulating, CT ratio 1, 1.00 A, active 0.92 A, reactive 0.392 A
// capacitive, power factor 0.92, THD 20 %, harmonics 4.7, 5.5, 0.6, 0.0,
// 19.0 % and 20 % (beyond the chart and the panel).
sim::Bytes QorinBase()
{
    Image image(sim::Bytes(35, 0));
    image.Word(4, 4).Word(6, 0x8001).Word(9, 4000).Word(13, 3680).Word(15, -1568).Byte(19, 92).Byte(20, 40);
    const int harmonics[6] = {47, 55, 6, 0, 118, 120};
    for (int i = 0; i < 6; ++i)
        image.Byte(std::size_t(21 + i), harmonics[i]);
    image.Byte(32, 0x06);
    return image.Bytes();
}

// Values pane edits of the Qorin dialog.
enum QorinEdit { kQCos = 1017, kQThd = 1018, kQIeff = 1019, kQActive = 1020, kQReactive = 1021 };

// The arithmetic: the panel shows the current in hundredths of an ampere
// below 10 A and whole amperes from there (three cells), the harmonics in
// tenths of a percent below 19.5 % with the point after the second cell,
// the THD in whole percent below 840 %; the pane rounds the current to
// hundredths and prints two decimals below 10 A, one below 100 A, none
// above, the THD with one decimal below 850 %.
std::vector<Case> QorinCases()
{
    return {
        {"the served values",
         [](Image&) {},
         {{1, " 0.92"}, {2, " 1.00"}, {3, "  20"}, {21, "r0.92"}, {22, "C0.39"},
          {31, " 4.7 "}, {32, " 5.5 "}, {33, " 0.6 "}, {34, " 0.0 "}, {35, "19.0 "}, {36, " ---"}},
         {{kQCos, "0.92"}, {kQThd, "20.0"}, {kQIeff, "1.00"}, {kQActive, "0.92"}, {kQReactive, "C0.39"}},
         {{0, "4.7"}, {1, "5.5"}, {2, "0.6"}, {3, "0.0"}, {4, "19.0"}, {5, "--"}}},
        {"zero current",
         [](Image& i) { i.Word(9, 0).Word(13, 0).Word(15, 0); },
         {{2, " 0.00"}, {3, " ---"}, {21, "r0.00"}, {22, "L0.00"}, {31, " ---"}, {36, " ---"}},
         {{kQIeff, "0.00"}, {kQThd, "--"}, {kQActive, "0.00"}, {kQReactive, "L0.00"}},
         {{0, "--"}, {4, "--"}}},
        {"just below 10 A",
         [](Image& i) { i.Word(9, 39960); },
         {{2, " 9.99"}},
         {{kQIeff, "9.99"}}},
        {"10 A rounded up from 9.996 A",
         [](Image& i) { i.Word(9, 39984); },
         {{2, "  10"}},
         {{kQIeff, "10.0"}}},
        {"above 10 A by a ratio of 10",
         [](Image& i) { i.Word(6, 0x8000 | 10).Word(9, 39960).Word(13, -4000).Word(15, 4000); },
         {{2, " 100"}, {21, "r 10"}, {22, "L 10"}},
         {{kQIeff, "99.9"}, {kQActive, "-10.00"}, {kQReactive, "L10.0"}}},
        {"a ratio of 500 from a 1-A secondary",
         [](Image& i) { i.Word(6, 100).Word(9, 4000); },
         {{2, " 500"}},
         {{kQIeff, "500"}}},
        {"the largest current the panel shows",
         [](Image& i) { i.Word(6, 0x8000 | 100).Word(9, 39960); },
         {{2, " 999"}},
         {{kQIeff, "999"}}},
        {"the first current beyond the panel",
         [](Image& i) { i.Word(6, 0x8000 | 100).Word(9, 39980); },
         {{2, " ---"}},
         {{kQIeff, "1000"}}},
        {"negative and capacitive",
         [](Image& i) { i.Word(13, -400).Word(15, -4000).Byte(19, -45); },
         {{1, "-0.45"}, {21, "r0.10"}, {22, "C1.00"}},
         {{kQCos, "-0.45"}, {kQActive, "-0.10"}, {kQReactive, "C1.00"}}},
        {"power factor one",
         [](Image& i) { i.Byte(19, 100); },
         {{1, " 1.00"}},
         {{kQCos, "1.00"}}},
        {"no values",
         [](Image& i) { i.Word(9, 0xFFFF).Word(13, 32767).Word(15, 32767).Byte(19, 127); },
         {{1, " ---"}, {2, " ---"}, {21, "r---"}, {22, "L---"}},
         {{kQCos, "--"}, {kQIeff, "--"}, {kQActive, "--"}, {kQReactive, "--"}}},
        {"THD and harmonics of a current below 0.25 A",
         [](Image& i) { i.Word(9, 999); },
         {{2, " 0.25"}, {3, " ---"}, {31, " ---"}, {33, " ---"}},
         {{kQIeff, "0.25"}, {kQThd, "--"}},
         {{0, "--"}, {2, "--"}}},
        {"the largest THD and harmonic the panel shows",
         [](Image& i) { i.Byte(20, 253).Byte(26, 118); },
         {{3, " 830"}, {36, "19.0 "}},
         {{kQThd, "830.0"}},
         {{5, "19.0"}}},
        {"the first THD and harmonic beyond the panel",
         [](Image& i) { i.Byte(20, 254).Byte(26, 119); },
         {{3, " ---"}, {36, " ---"}},
         {{kQThd, "840.0"}},
         {{5, "--"}}},
        {"no THD and no harmonic",
         [](Image& i) { i.Byte(20, 255).Byte(21, 255); },
         {{3, " ---"}, {31, " ---"}},
         {{kQThd, "--"}},
         {{0, "--"}}},
    };
}

// Duskar values image: model 4-5, CT ratio word 6-7, frequency code 8,
// current 9-10, active 13-14 and reactive current 15-16, angle 17-18,
// power factor 19, THD codes 20 (U) and 21 (I), harmonic codes 22-30 (U)
// and 31-39 (I), voltage 40-41 and the powers' voltage 42-43 (0.1 V),
// capacitor load 44, missing reactive current 45-46, temperature 47, VT
// code 50, state 56. Regulating, ratios 1: 230.0 V, 5.10 A, active 4.60 A,
// reactive 2.20 A inductive, power factor 0.92, 50.0 Hz.
sim::Bytes DuskarBase()
{
    Image image(sim::Bytes(60, 0));
    image.Word(4, 20).Word(6, 0x8001).Byte(8, 78).Word(9, 20400).Word(13, 18400).Word(15, 8800).Word(17, 23);
    image.Byte(19, 92).Byte(20, 6).Byte(21, 24).Word(40, 2300).Word(42, 2300).Byte(44, 50).Word(45, 800);
    image.Byte(47, 31).Byte(50, 0).Byte(56, 0x06);
    return image.Bytes();
}

enum DuskarEdit {
    kDCos = 1017,
    kDAngle = 1026,
    kDUeff = 1368,
    kDFrequency = 1035,
    kDIeff = 1019,
    kDIact = 1020,
    kDIre = 1021,
    kDdIre = 1032,
    kDPac = 1028,
    kDPre = 1029,
    kDdPre = 1030,
    kDLowVoltage = 1031,
    kDThdI = 1369,
    kDThdU = 1370,
    kDChl = 1371,
    kDTemperature = 1036,
    kDUeffUnit = 1144,
    kDIeffUnit = 1374,
};

// The arithmetic: the panel multiplies the current (A) and the voltage (V,
// kV when the voltage ratio is above 1) by ten while the product stays
// below 1000, at most three times, and the steps place the point; the pane
// prints them in the format its transformer ratio chooses, kV and kA
// from a ratio of 37.5 and 2000: a ratio of 1 gives "%0.3f" A and
// "%0.1f" V, 5000 "%0.2f" kA and "%0.1f" kV.
std::vector<Case> DuskarCases()
{
    return {
        {"the served values",
         [](Image&) {},
         {{1, " 0.92"}, {2, " 5.10"}, {3, " 230"}},
         {{kDCos, "0.92"}, {kDAngle, "23"}, {kDUeff, "230.0"}, {kDFrequency, "50.0"}, {kDIeff, "5.100"},
          {kDIact, "4.600"}, {kDIre, "L2.200"}, {kDdIre, "L0.200"}, {kDPac, "3174"}, {kDPre, "L1518"},
          {kDdPre, "L138"}, {kDLowVoltage, "0"}, {kDThdI, "12.0"}, {kDThdU, "3.0"}, {kDChl, "50"},
          {kDTemperature, "31"}, {kDUeffUnit, "V"}, {kDIeffUnit, "A"}}},
        {"51.0 A by a ratio of 10",
         [](Image& i) { i.Word(6, 0x8000 | 10); },
         {{2, " 51.0"}},
         {{kDIeff, "51.00"}}},
        {"0.51 A",
         [](Image& i) { i.Word(9, 2040); },
         {{2, " .510"}},
         {{kDIeff, "0.510"}}},
        {"zero current",
         [](Image& i) { i.Word(9, 0); },
         {{1, " 0.92"}, {2, " .000"}},
         {{kDIeff, "0.000"}, {kDCos, "--"}}},
        {"99.96 A rounded up to four digits",
         [](Image& i) { i.Word(6, 0x8000 | 20).Word(9, 19992); },
         {{2, "100.0"}},
         {{kDIeff, "99.96"}}},
        {"the largest current the panel shows",
         [](Image& i) { i.Word(6, 0x8000 | 5000).Word(9, 7999); },
         {{2, "9999"}},
         {{kDIeff, "10.00"}, {kDIeffUnit, "kA"}}},
        {"the first current beyond the panel",
         [](Image& i) { i.Word(6, 0x8000 | 5000).Word(9, 8000); },
         {{2, "----"}},
         {{kDIeff, "10.00"}}},
        {"2.30 kV by a voltage ratio of 10",
         [](Image& i) { i.Byte(50, 1); },
         {{3, " 2.30"}},
         {{kDUeff, "2300.0"}, {kDUeffUnit, "V"}}},
        {"92.0 kV by a voltage ratio of 400",
         [](Image& i) { i.Byte(50, 40); },
         {{3, " 92.0"}},
         {{kDUeff, "92.00"}}},
        {"the largest voltage the panel shows",
         [](Image& i) { i.Byte(50, 140).Word(40, 19998); },
         {{3, "9999"}},
         {{kDUeff, "9999.0"}, {kDUeffUnit, "kV"}}},
        {"the first voltage beyond the panel",
         [](Image& i) { i.Byte(50, 140).Word(40, 20000); },
         {{3, "----"}},
         {{kDUeff, "10000.0"}}},
        {"below 30 V: no distortion and no capacitor load",
         [](Image& i) { i.Word(40, 299); },
         {{3, " 29.9"}},
         {{kDUeff, "29.9"}, {kDThdU, "--"}, {kDChl, "--"}, {kDThdI, "12.0"}}},
        {"the largest capacitor load, none beyond it",
         [](Image& i) { i.Byte(44, 250).Byte(20, 255).Byte(47, 127); },
         {},
         {{kDChl, "900"}, {kDThdU, "--"}, {kDTemperature, "--"}}},
        {"no capacitor load code",
         [](Image& i) { i.Byte(44, 251).Byte(8, 255); },
         {},
         {{kDChl, "--"}, {kDFrequency, "--"}}},
        {"negative and capacitive",
         [](Image& i) { i.Word(13, -4000).Word(15, -8800).Byte(19, -45); },
         {{1, "-0.45"}},
         {{kDCos, "-0.45"}, {kDIact, "-1.000"}, {kDIre, "C2.200"}}},
        {"no values",
         [](Image& i) { i.Word(9, 0xFFFF).Word(40, 0xFFFF).Word(13, 32767).Byte(19, 127); },
         {{1, " ---"}, {2, "-   "}, {3, "-   "}},
         {{kDCos, "--"}, {kDIeff, "--"}, {kDUeff, "--"}, {kDIact, "--"}, {kDPac, "--"}}},
    };
}

QAction* MenuCommand(QMenu& menu, int id)
{
    for (QAction* action : menu.actions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

class ControllerDisplayTable : public SimControllerTest {
protected:
    ~ControllerDisplayTable() override
    {
        if (entry)
            CloseControllerPanel(*entry);
        // A test stopped by a failed assertion (a missing control plugin
        // stops the panel tests) leaves its live window open; it has to go
        // before the entry and its store do, or the next test's event loop
        // paints a graph over a store that is gone.
        for (const auto& docTemplate : docs.Templates()) {
            const std::vector<ui::CDocument*> open = docTemplate->Documents();
            for (ui::CDocument* document : open)
                document->OnCloseDocument();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Walks the keys over every screen of `panel` and compares what it
    // shows, and the lamps it lights, with the case's readings by screen;
    // `position` reads the window's menu position.
    void WalkPanel(controls::CPanelControl& panel, const std::function<int()>& position, const char* what,
                   const std::map<int, const char*>& texts, const std::map<int, unsigned>& lamps, const char* where)
    {
        for (const Step& step : PanelRoute(Duskar())) {
            if (step.key != kNoKey)
                Press(panel, Duskar(), step.key);
            ASSERT_EQ(position(), step.position) << where;
            if (const auto text = texts.find(step.position); text != texts.end()) {
                EXPECT_EQ(PanelReading(panel, Duskar()), QString::fromUtf8(text->second))
                    << what << ", " << where << ", screen " << step.position;
            }
            if (const auto lit = lamps.find(step.position); lit != lamps.end()) {
                EXPECT_EQ(unsigned(panel.Invoke(controls::CControllerPanelCtrl::DispidSvetlo).toInt()), lit->second)
                    << what << ", " << where << ", screen " << step.position;
            }
        }
    }
    // Both panels of one served image.
    void WalkPanels(const char* what, const std::map<int, const char*>& texts,
                    const std::map<int, unsigned>& lamps = {})
    {
        WalkPanel(*view->PanelControl(), [this] { return view->MenuPosition(); }, what, texts, lamps, "live window");
        WalkPanel(*frame->PanelControl(), [this] { return frame->MenuPosition(); }, what, texts, lamps,
                  "floating panel");
    }
    // The live window as the program opens it; the user shows its front
    // panel and opens the floating one from its menu.
    void OpenWindows()
    {
        AddQorinLiveTemplate(docs);
        AddDuskarLiveTemplate(docs);
        view = dynamic_cast<CControllerAktMer*>(OpenControllerLive(docs, *entry));
        ASSERT_NE(view, nullptr);
        view->resize(1100, 800);
        view->show();
        ASSERT_NE(view->PanelControl(), nullptr) << view->PanelError()->text().toStdString();
        QMenu menu;
        view->FillMenu(menu);
        QAction* panel = MenuCommand(menu, 32138);
        ASSERT_NE(panel, nullptr);
        panel->trigger();
        QAction* floating = MenuCommand(menu, 32141);
        ASSERT_NE(floating, nullptr);
        floating->trigger();
        ASSERT_FALSE(view->PanelControl()->isHidden());
        frame = FindControllerPanel(*entry);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->PanelControl(), nullptr);
    }
    void CloseWindows()
    {
        view->Document()->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void CheckPane(CValuesDlgBase* pane, const Case& c, const char* where)
    {
        // The header's time is the poll's.
        EXPECT_EQ(EditText(pane->Control(1022)), mhost.Now().Format(QStringLiteral("%d.%m %H:%M:%S")))
            << c.what << ", " << where;
        for (const auto& [id, text] : c.pane)
            EXPECT_EQ(EditText(pane->Control(id)), QString::fromUtf8(text)) << c.what << ", " << where << ", edit " << id;
        for (const auto& [index, text] : c.bars) {
            const float value = Duskar() ? static_cast<CDuskarValuesPanel*>(pane)->m_harmonicsI[std::size_t(index)]
                                         : static_cast<CQorinHodnotyDlg*>(pane)->m_harmonics[std::size_t(index)];
            EXPECT_EQ(CHarmonicsChart::ValueText(value), QString::fromUtf8(text))
                << c.what << ", " << where << ", harmonic " << index;
        }
    }

    ui::CDocManager docs;
    CControllerAktMer* view = nullptr;
    CControllerPlochaFrm* frame = nullptr;
};

TEST_P(ControllerDisplayTable, PanelsAndValuesShowWhatTheInstrumentServes)
{
    Start(Duskar() ? DuskarBase() : QorinBase());
    OpenWindows();
    if (HasFatalFailure())
        return;
    for (const Case& c : Duskar() ? DuskarCases() : QorinCases()) {
        Serve(Duskar() ? DuskarBase() : QorinBase(), c.serve);
        platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
        WalkPanels(c.what, c.panel);
        CheckPane(static_cast<CValuesDlgBase*>(view->ValuesPane()), c, "live window");
        CheckPane(frame->ValuesPane(), c, "floating panel");
    }
    CloseWindows();
}

// What the panel shows around the number: the lamps of the stages, the
// state flags and the quantity shown, the state symbols that stand in for
// the number, and the mode words that stand in for everything. The lamp
// word is read from the control as its LEDs hold it.
struct StateCase {
    const char* what;
    Serve serve;
    std::map<int, const char*> panel; // by screen
    std::map<int, unsigned> lamps;    // by screen
};

std::vector<StateCase> QorinStateCases()
{
    // Lamps: 0-13 stages, 14 cos, 15 A, 16 THD, 17 IND., 18 CAP., 20
    // manual, 21 feeding back, 22 alarm.
    return {
        {"the quantity's lamp on each screen",
         [](Image&) {},
         {{1, " 0.92"}},
         {{1, 1u << 14}, {2, 1u << 15}, {3, 1u << 16}, {21, 1u << 15}, {22, 1u << 15}, {31, 1u << 16}}},
        {"stages and flag lamps",
         [](Image& i) { i.Word(28, 0x2041).Byte(33, 0x35); },
         {{1, " 0.92"}},
         {{1, 0x2041u | 1u << 14 | 1u << 17 | 1u << 18 | 1u << 21 | 1u << 22}}},
        {"the second stage section of a model 2 mirrored",
         [](Image& i) { i.Word(4, 2).Word(28, 0x00C1); },
         {},
         {{1, 0x3001u | 1u << 14}}},
        {"feeding back: active current negative",
         [](Image& i) { i.Word(13, -400); },
         {{21, "r0.10"}},
         {{21, 1u << 15 | 1u << 21}, {22, 1u << 15}}},
        {"manual regulation",
         [](Image& i) { i.Byte(32, 0x0F); },
         {{1, " 0.92"}, {2, " 1.00"}},
         {{1, 1u << 14 | 1u << 20}}},
        // A firmware with its own on-time counters (32 and later) says no
        // voltage and no current in the state byte; older ones through the
        // statistics.
        {"no voltage",
         [](Image& i) { i.Word(0, 32).Byte(32, 0x43); },
         {{1, " U=0"}, {2, " U=0"}, {31, " U=0"}},
         {{2, 1u << 15}}},
        {"no current", [](Image& i) { i.Word(0, 32).Byte(32, 0x83); }, {{1, " 1=0"}, {3, " 1=0"}}, {}},
        {"no active power", [](Image& i) { i.Byte(32, 0x13); }, {{1, " P=0"}, {22, " P=0"}}, {}},
        {"no capacitors", [](Image& i) { i.Byte(32, 0x23); }, {{1, " C=0"}}, {}},
        {"a state symbol only outside the regulating mode", [](Image& i) { i.Byte(32, 0x46); }, {{1, " ---"}}, {}},
        // A mode word is no measurement: the stage lamps stay those of the
        // last one recorded.
        {"test", [](Image& i) { i.Byte(32, 0x01).Word(28, 0x0003); }, {{1, "AHOJ"}, {2, "AHOJ"}}, {{1, 0u}}},
        {"automatic set-up", [](Image& i) { i.Byte(32, 0x02); }, {{1, "  AP"}, {31, "  AP"}}, {{1, 0u}}},
        {"automatic set-up of C/k", [](Image& i) { i.Byte(32, 0x04); }, {{3, "  AC"}}, {{3, 0u}}},
    };
}

std::vector<StateCase> DuskarStateCases()
{
    // Lamps: 0-13 stages, 14 cos, 15 A, 16 V, 17 IND., 18 CAP., 19
    // manual, 20 export, 21 alarm.
    return {
        {"the quantity's lamp on each screen",
         [](Image&) {},
         {{1, " 0.92"}},
         {{1, 1u << 14}, {2, 1u << 15}, {3, 1u << 16}}},
        {"stages and flag lamps",
         [](Image& i) { i.Word(52, 0x3FFF).Byte(57, 0x35); },
         {{3, " 230"}},
         {{3, 0x3FFFu | 1u << 16 | 1u << 17 | 1u << 18 | 1u << 20 | 1u << 21}}},
        {"manual regulation",
         [](Image& i) { i.Byte(56, 0x0F); },
         {{2, " 5.10"}},
         {{2, 1u << 15 | 1u << 19}}},
        {"no voltage", [](Image& i) { i.Byte(56, 0x43); }, {{1, " U=0"}, {3, " U=0"}}, {{3, 1u << 16}}},
        {"no current", [](Image& i) { i.Byte(56, 0x83); }, {{2, " 1=0"}}, {}},
        {"no active power", [](Image& i) { i.Byte(56, 0x13); }, {{1, " P=0"}}, {}},
        {"no capacitors", [](Image& i) { i.Byte(56, 0x23); }, {{3, " C=0"}}, {}},
        {"automatic set-up", [](Image& i) { i.Byte(56, 0x02); }, {{1, "  AP"}, {3, "  AP"}}, {{1, 0u}}},
        {"test", [](Image& i) { i.Byte(56, 0x00); }, {{2, "AHOJ"}}, {{2, 0u}}},
    };
}

TEST_P(ControllerDisplayTable, PanelLampsAndStateSymbolsFollowTheServedState)
{
    Start(Duskar() ? DuskarBase() : QorinBase());
    OpenWindows();
    if (HasFatalFailure())
        return;
    for (const StateCase& c : Duskar() ? DuskarStateCases() : QorinStateCases()) {
        Serve(Duskar() ? DuskarBase() : QorinBase(), c.serve);
        platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
        WalkPanels(c.what, c.panel, c.lamps);
    }
    CloseWindows();
}

// The live graph of a controller on transformers: each axis names the unit
// of its numbers and reaches the top of its category's range times the
// ratio, and the served value stands at its height on that scale.
TEST_P(ControllerDisplayTable, LiveGraphAxesCountInTheServedUnits)
{
    struct Curve {
        const char* series;
        const char* unit;
        double top;   // of the axis, in its unit
        double value; // served, in the axis' unit
    };
    // Qorin: 100 A on a ratio of 100, the current axis to 8 A per unit of
    // ratio; Duskar: 230 V x 400 = 92.0 kV on an axis to 500 V per unit,
    // 5.1 A x 10 = 51 A on one to 10 A per unit.
    const std::vector<Curve> curves =
        Duskar() ? std::vector<Curve>{{"U", "kV", 200, 92}, {"Ieff", "A", 100, 51}}
                 : std::vector<Curve>{{"Proud", "A", 800, 100}, {"THD", "%", 800, 20}};
    const sim::Bytes base = Duskar() ? DuskarBase() : QorinBase();
    const displaytable::Serve transformers =
        Duskar() ? displaytable::Serve([](Image& i) { i.Word(6, 0x8000 | 10).Byte(50, 40); })
                 : displaytable::Serve([](Image& i) { i.Word(6, 0x8000 | 100); });
    Start(base);
    entry->m_zobrazovat = 1;
    AddQorinLiveTemplate(docs);
    AddDuskarLiveTemplate(docs);
    auto* view = dynamic_cast<CControllerAktMer*>(OpenControllerLive(docs, *entry));
    ASSERT_NE(view, nullptr);
    view->resize(1100, 800);
    view->show();
    for (int i = 0; i < 5; ++i)
        Serve(base, transformers);
    // What the application does with the thread's word that new values
    // are in the lists.
    ASSERT_GT(mhost.CountPosted(platform::WM_LIVE_FRAMES), 0);
    entry->GetArchivData()->RefreshGraphs();
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);

    CGraphWnd& graph = *view->GraphPane();
    const std::vector<TextRecorder::Text> texts = DrawnTexts(graph);
    const QImage image = graph.RenderImage();
    const CGraphRect plot = graph.PlotRect();
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.series);
        const std::vector<double> labels = AxisLabels(texts, QString::fromLatin1(c.unit));
        ASSERT_FALSE(labels.empty()) << "no axis counting in " << c.unit;
        const double top = *std::max_element(labels.begin(), labels.end());
        EXPECT_GT(top, c.top / 2);
        EXPECT_LE(top, c.top);
        EXPECT_GE(*std::min_element(labels.begin(), labels.end()), 0.0);

        const CGraphTrace* trace = entry->GetArchivData()->SeriesRegistry().FindGraphSeries(QString::fromLatin1(c.series));
        ASSERT_NE(trace, nullptr);
        const QRgb colour = ColorFromRef(trace->Colour()).rgb();
        std::vector<int> ys;
        for (int x = plot.left + 1; x < plot.right - 1; ++x)
            for (int y = plot.top + 1; y < plot.bottom - 1; ++y)
                if (image.pixel(x, y) == colour)
                    ys.push_back(y);
        ASSERT_FALSE(ys.empty()) << "no trace in the plot";
        std::nth_element(ys.begin(), ys.begin() + std::ptrdiff_t(ys.size() / 2), ys.end());
        const double height = double(plot.bottom - ys[ys.size() / 2]) / plot.Height();
        EXPECT_NEAR(height, c.value / c.top, 0.02);
    }
    view->Document()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Informace o přístroji" from the live window's menu asks the instrument
// who it is: the serial number as served, the firmware as its two
// nibbles, and the model under the name the values pane gives the same
// model code.
TEST_P(ControllerDisplayTable, InformationShowsTheServedIdentification)
{
    const int model = Duskar() ? 20 : 2;
    Image values(Duskar() ? DuskarBase() : QorinBase());
    values.Word(4, model);
    Start(values.Bytes());
    line->WithInstrument(1, [&](Instrument& i) {
        i.identification[0] = 0x30; // serial number 12345
        i.identification[1] = 0x39;
        i.identification[2] = 0;
        i.identification[3] = std::uint8_t(model);
        i.SetVersion(0x0021);
    });
    Serve(values.Bytes(), [](Image&) {});
    AddQorinLiveTemplate(docs);
    AddDuskarLiveTemplate(docs);
    auto* view = dynamic_cast<CControllerAktMer*>(OpenControllerLive(docs, *entry));
    ASSERT_NE(view, nullptr);
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    const QString modelName = Duskar() ? static_cast<CDuskarValuesPanel*>(view->ValuesPane())->m_model
                                       : static_cast<CQorinHodnotyDlg*>(view->ValuesPane())->m_model;

    QStringList shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<CPristrojInfoDlg*>(QApplication::activeModalWidget())) {
            for (int row = 0; row < 5; ++row)
                shown << dialog->FieldText(row);
            dialog->accept();
        }
    });
    answer.start(20);
    QMenu menu;
    view->FillMenu(menu);
    QAction* info = MenuCommand(menu, 40029);
    ASSERT_NE(info, nullptr);
    info->trigger();
    answer.stop();
    ASSERT_EQ(shown.size(), 5);
    EXPECT_FALSE(modelName.isEmpty());
    EXPECT_EQ(shown[0], modelName);
    EXPECT_EQ(shown[1], QStringLiteral("12345"));
    EXPECT_EQ(shown[2], QStringLiteral("2.1"));
    view->Document()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(Families, ControllerDisplayTable, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Duskar" : "Qorin");
                         });

} // namespace
