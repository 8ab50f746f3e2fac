// What a VK analyser's windows show, read off them against what the
// simulated analyser serves: the front panel at every screen, in the live
// window and in the floating panel, and the values pane of both, at the
// values where the formats change (zero, amperes below and above 10, kilo-
// and megavolts behind transformers, negative and capacitive values, no
// value, the largest value a window holds and the first it does not). The
// expected texts are worked out by hand from the codes served.
#include "DisplayTable.h"

#include "analysers_vk/VKAktMer.h"
#include "analysers_vk/VKHodnotyDlg.h"
#include "analysers_vk/VKPristrojPlochaFrm.h"
#include "analysers_vk/VKSeznamDlg.h"
#include "archive/store/VKArchivData.h"
#include "archive/store/VKCodesTestSupport.h"
#include "link/MereniVK.h"
#include "model/VKAktData.h"
#include "model/VKConfig.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DocTemplate.h"

#include <QCoreApplication>

#include <functional>
#include <utility>
#include <vector>

using namespace analysers_vk;
using sim::Family;
using sim::Instrument;

namespace {

constexpr int kScenar = 1;
// The "next screen" key of each panel style, in its own units.
constexpr controls::PanelRect kNextKey{379, 437, 426, 484};
constexpr controls::PanelRect kNextKeyGraphic{346, 399, 417, 469};

// One row of the table: what the analyser holds, and what the displays
// show of it.
struct Served {
    const char* name;
    DWORD vtPrimary; // over a secondary of 100
    DWORD ctWord;    // bit 31: times 0.2
    WORD model;      // identification model word
    std::function<void(CVKAktData&)> values;
    // Screen -> the three windows and the prefix.
    displaytable::PanelRows panel;
    // Values-pane field -> its text.
    displaytable::FieldRows dialog;
};

using vktest::Distortion;
using vktest::Factors;
using vktest::kNo;
using vktest::kNoF;
using vktest::kNoI;
using vktest::kNoP;
using vktest::kNoU;
using vktest::Phases;
using vktest::Powers;
using vktest::Watts;

const Served kServed[] = {
    // Secondary values (ratios 1): U "%0.1f" V, I "%0.3f" A, powers "%0.0f" W.
    // Phase 3 holds no value anywhere; the totals need it and have none.
    {"Secondary", 100, 1, 0x0102,
     [](CVKAktData& v) {
         // 4018/3200 A = 1.255625 A: the panel cuts the last digit off as
         // the instrument does (1.25), the pane rounds it (1.256).
         Phases(v, {2301, 0, kNoU}, {3985, 0, kNoU}, {4018, -3200, kNoI});
         Factors(v, {95, -87, kNoF}, {97, -93, kNoF});
         Powers(v, {Watts(288), Watts(-50), kNoP}, {Watts(100), Watts(-100), kNoP}, {Watts(300), Watts(100), kNoP});
         Distortion(v, {10, 0, kNo}, {101, 150, kNo});
         v.SetFrequencyCode(128);
         v.SetTemperatureCode(kNo);
     },
     {
         {0, {"230", "0", "---", ""}},
         {1, {"1.25", "1.00", "-.--", ""}},
         {2, {"0.95", "0.87", "-.--", ""}},
         {3, {"399", "0", "---", ""}},
         {4, {"0.97", "C0.93", "-.--", ""}},
         {5, {"--.--", "50.0", "---.-", ""}},
         {6, {"288", "-50", "---", ""}},
         {7, {"100", "C100", "---", ""}},
         {8, {"300", "100", "---", ""}},
         {9, {"-.--", "-.--", "-.--", ""}},
         {10, {"5.0", "0.0", "--.-", ""}},
         {11, {"53", "175", "---", ""}},
     },
     {
         {1021, "230.1"}, {1022, "0.0"},    {1023, "--"},       {1033, "398.5"}, {1034, "0.0"},    {1035, "--"},
         {1024, "1.256"}, {1025, "1.000"},  {1026, "--"},       {1027, "0.97"},  {1028, "-0.93"},  {1029, "--"},
         {1225, "0.95"},  {1226, "0.87"},   {1227, "--"},       {1213, "288"},   {1214, "-50"},    {1215, "--"},
         {1217, "100"},   {1218, "-100"},   {1219, "--"},       {1221, "300"},   {1222, "100"},    {1223, "--"},
         {1216, "--"},    {1220, "--"},     {1224, "--"},       {1228, "--"},    {1038, "5.0"},    {1039, "0.0"},
         {1040, "--"},    {1041, "52.5"},   {1042, "175.0"},    {1043, "--"},    {1049, "50.0"},   {1048, "--"},
         {1159, "U L-N[V]"}, {1160, "U L-L[V]"}, {1161, "I[A]"}, {1281, "P[W]"}, {1282, "Q[var]"}, {1283, "S[VA]"},
     }},
    // Behind transformers: VT 220 (kV, "%0.2f"), CT 2000 (kA, "%0.3f"),
    // powers in MW ("%0.2f"); currents above 10 A, export and capacitive
    // values, unity factors of both signs.
    {"Transformers", 22000, 0x80000000u | 10000, 0x0102,
     [](CVKAktData& v) {
         Phases(v, {2301, 2296, 2310}, {3985, 3980, 4000}, {1600, 3200, -32000});
         Factors(v, {100, 99, -100}, {100, -100, 0});
         // 1 W of code is 1375 W behind both transformers.
         Powers(v, {1600000, -800000, 16000000}, {800000, -800000, 0}, {1600000, 800000, 16000000});
         Distortion(v, {0, 0, 0}, {200, 254, 201});
         v.SetFrequencyCode(0);
         v.SetTemperatureCode(kNo);
     },
     {
         {0, {"50.6", "50.5", "50.8", "k"}},
         {1, {"1.0", "2.0", "20.0", "k"}},
         {2, {"1.00", "0.99", "0.00", ""}},
         // 87.67 and 87.56 kV: the instrument cuts, it does not round.
         {3, {"87.6", "87.5", "88.0", "k"}},
         {4, {"1.00", "C0.00", "0.00", ""}},
         {5, {"1.00", "37.2", "---.-", ""}},
         {6, {"2.2", "-1.1", "22.0", "M"}},
         {7, {"1.10", "C1.10", "0.00", "M"}},
         {8, {"2.2", "1.1", "22.0", "M"}},
         {9, {"23.1", "0.0", "23.1", "M"}},
         {10, {"0.0", "0.0", "0.0", ""}},
         {11, {"300", "840", "310", ""}},
     },
     {
         {1021, "50.62"}, {1022, "50.51"},  {1023, "50.82"},    {1033, "87.67"}, {1034, "87.56"},  {1035, "88.00"},
         {1024, "1.000"}, {1025, "2.000"},  {1026, "20.000"},   {1027, "1.00"},  {1028, "-1.00"},  {1029, "0.00"},
         {1225, "1.00"},  {1226, "0.99"},   {1227, "1.00"},     {1213, "2.20"},  {1214, "-1.10"},  {1215, "22.00"},
         {1217, "1.10"},  {1218, "-1.10"},  {1219, "0.00"},     {1221, "2.20"},  {1222, "1.10"},   {1223, "22.00"},
         {1216, "23.10"}, {1220, "0.00"},   {1224, "23.10"},    {1228, "1.00"},  {1041, "300.0"},  {1042, "840.0"},
         {1043, "310.0"}, {1049, "37.2"},
         {1159, "U L-N[kV]"}, {1160, "U L-L[kV]"}, {1161, "I[kA]"}, {1281, "P[MW]"}, {1282, "Q[Mvar]"}, {1283, "S[MVA]"},
     }},
    // The largest values the windows hold and the first they do not, on the
    // graphic display of an analyser with the temperature input (VT 20000:
    // kV "%0.0f"; CT 1000: A "%0.0f"; powers in MW "%0.1f"; the temperature
    // input reads -20 C at 4 mA and 100 C at 20 mA).
    {"Limits", 2000000, 1000, 0x0901,
     [](CVKAktData& v) {
         Phases(v, {49999, 50000, 0}, {100, kNoU, 0}, {32766, -32767, 0});
         Factors(v, {0, 0, 0}, {0, 0, 0});
         Powers(v, {15999984, 16000000, -16000000}, {0, 0, 0}, {0, 0, 0});
         Distortion(v, {254, 0, 0}, {0, 0, 0});
         v.SetFrequencyCode(254);
         v.SetTemperatureCode(200);
     },
     {
         {100, {"9999", "---", "0", "k"}},
         {101, {"10.2", "10.2", "0.0", "k"}},
         {105, {"1.00", "93.0", "100.0", ""}},
         {106, {"1000", "---", "---", "M"}},
         {110, {"840", "0", "0", ""}},
     },
     {
         {1021, "99998"},   {1022, "100000"},   {1023, "0"},         {1024, "10239"}, {1025, "10240"},
         {1026, "0"},       {1213, "1000.0"},   {1214, "1000.0"},    {1215, "-1000.0"},
         {1038, "840.0"},   {1049, "93.0"},     {1048, "100.0"},
         {1159, "U L-N[kV]"}, {1161, "I[A]"}, {1281, "P[MW]"},
     }},
};

class VKDisplayTable : public displaytable::AnalyserOnLine {
protected:
    void Start()
    {
        Instrument instrument(Family::VK, 1);
        instrument.SetVersion(130);
        AnalyserOnLine::Start(instrument, CPristroj::kVK, QStringLiteral("rozvodna"));
    }

    // The analyser's settings, identification and values as `row` has them;
    // the values tell of new settings.
    void Serve(const Served& row)
    {
        CVKConfig config;
        config.SetVtPrimary(row.vtPrimary);
        config.SetVoltageWord(100);
        config.SetCtRatioDword(row.ctWord);
        config.SetConnection(CVKConfig::Star);
        config.SetTemperatureAt4mA(-200);
        config.SetTemperatureAt20mA(1000);
        CVKAktData values;
        row.values(values);
        values.SetChangeCounter(NextCounter());
        sim::Bytes configImage(CVKConfig::kImageSize);
        config.ToRaw(configImage.data());
        sim::Bytes valuesImage(CVKAktData::kImageSize);
        values.ToRaw(valuesImage.data());
        line.WithInstrument(1, [&](Instrument& i) {
            i.blocks[0x26] = configImage;
            i.blocks[0x3A] = valuesImage;
            i.identification[2] = std::uint8_t(row.model >> 8);
            i.identification[3] = std::uint8_t(row.model);
        });
    }
};

// The VK windows the table reads.
struct VKWindows {
    using Thread = CVKMereni;
    using View = CVKAktMer;
    using Dialog = CVKHodnotyDlg;
    static constexpr const char* kSection = "Obecne nastaveni vk";
    static void AddLiveTemplate(ui::CDocManager& docs) { analysers_vk::AddVKLiveTemplate(docs); }
    static ui::CView* OpenLive(ui::CDocManager& docs, CPristroj& entry) { return OpenVKLive(docs, entry); }
    static void OpenPanel(CPristroj& entry) { OpenVKPanel(entry); }
    static CVKPristrojPlochaFrm* FindPanel(const CPristroj& entry) { return FindVKPanel(entry); }
    static void ClosePanel(CPristroj& entry) { CloseVKPanel(entry); }
    static controls::CPanelControl* LiveControl(const View& view) { return view.PanelControl(); }
    static bool StepTo(controls::CPanelControl* control, int screen)
    {
        return displaytable::StepTo(control, kScenar, screen, screen >= 100 ? kNextKeyGraphic : kNextKey,
                                    screen >= 100 ? 600 : 512);
    }
};

TEST_F(VKDisplayTable, PanelAndValuesShowWhatTheAnalyserServes)
{
    Start();
    RunTable<VKWindows, Served>({std::begin(kServed), std::end(kServed)}, [this](const Served& row) { Serve(row); });
}

// Model group 0x09 names a PJW33; the variant bits give the suffix, bit 3
// an "A" and bits 9 and 10 the interface; the firmware is the two nibbles
// of the version's low byte.
TEST_F(VKDisplayTable, InformationShowsTheServedIdentification)
{
    Start();
    RunInformation<VKWindows>({
        {"PJW33 ET", 12345, 0x0905, 0x0123, {"PJW33 ET", "12345", "2.3"}},
        {"PJW33 TA on COM", 65535, 0x0F09, 0x0082, {"PJW33 TA/COM", "65535", "8.2"}},
    });
}

} // namespace
