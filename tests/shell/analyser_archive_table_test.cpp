// What an analyser's archive window lists of what the analyser measured (and
// what its values pane shows of the first record as the window opens), at
// the values where the formats change: zero, amperes below and above 10,
// kilovolts and megawatts behind transformers (the window's formats come
// from its largest ratios), negative and capacitive values, no value, the
// largest value a column holds. The archive is recorded by the family's
// writer from the values as the analyser serves them and opened as the
// program opens a file; the list is reached by the range bar's tab. The
// expected texts are worked out by hand from the codes recorded.
#include "ArchiveDocumentTest.h"

#include "analysers_vk/VKValuesBase.h"
#include "archive/store/VKArchivTestSupport.h"
#include "archive/store/VKCodesTestSupport.h"
#include "archive/store/VKTArchivData.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ArchivValueList.h"
#include "model/Iden.h"
#include "model/QuantityNames.h"
#include "model/VKTConfig.h"
#include "platform/Settings.h"
#include "support/FakeClock.h"

#include <QApplication>
#include <QTabBar>

#include <cctype>

#include <functional>
#include <map>
#include <vector>

namespace {

using platform::CTime;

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

constexpr std::int16_t kNoR = CVKRAktData::kNoValue16;

// One recording: the file, how it is written, the list's first row by
// column caption and what the values pane shows of the same record by field
// id as the window opens.
struct Case {
    const char* what;
    const char* file;
    std::function<void(testsupport::FakeClock&, const QString& base)> record;
    std::map<QString, const char*> columns;
    std::map<int, const char*> values;
};

// Two blocks of three one-minute measurements of the same values under
// `settings`, each block written as it ends.
template <class Writer, class Settings, class Values>
void Record(testsupport::FakeClock& clock, const QString& base, const QString& ending, Settings settings,
            Values values)
{
    Writer writer;
    writer.SetTimeSource(clock.Source());
    ASSERT_EQ(writer.Create(3600, 3, 60, base, ending, TRUE, TRUE, QStringLiteral("Linka")), 1);
    for (int b = 0; b < 2; ++b) {
        settings(writer);
        for (int i = 0; i < 3; ++i) {
            clock.Advance(60);
            writer.AddMeasurementRecord(values());
        }
        clock.Advance(1);
        const int mode = writer.EndBlock(FALSE, TRUE, 60);
        ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
    }
    ASSERT_TRUE(writer.WaitWriterIdle(10000));
    writer.Close();
}

// A VK archive under `config` of `values`, the analyser identified as
// `model` (bit 0 of the variant: the temperature input).
std::function<void(testsupport::FakeClock&, const QString&)> VK(CVKConfig config, WORD model,
                                                                std::function<void(CVKAktData&)> values)
{
    return [=](testsupport::FakeClock& clock, const QString& base) {
        Record<CVKArchivData>(
            clock, base, QStringLiteral(".vk"),
            [&](CVKArchivData& w) {
                w.AddConfigRecord(config);
                CIden iden;
                iden.model = model;
                w.AddIdenRecord(iden);
            },
            [&] {
                CVKAktData v;
                values(v);
                return v;
            });
    };
}

CVKConfig VKSettings(DWORD vtPrimary, DWORD ctWord)
{
    CVKConfig c = vktest::VKConfig(vtPrimary, ctWord);
    c.SetTemperatureAt4mA(-200);
    c.SetTemperatureAt20mA(1000);
    return c;
}

struct VKRMeasured {
    std::array<float, 3> u{}, i{}, uLine{}, p{}, q{};
    std::array<std::int16_t, 3> angle{}, thdU{}, thdI{}, thdULine{};
    std::int16_t temperature = 0;
    std::int16_t frequency = 0;
};

std::function<void(testsupport::FakeClock&, const QString&)> VKR(DWORD vtPrimary, DWORD ctPrimary, VKRMeasured m,
                                                                 int connection = CVKRConfig::Star)
{
    return [=](testsupport::FakeClock& clock, const QString& base) {
        Record<CVKRArchivData>(
            clock, base, QStringLiteral(".vkr"),
            [&](CVKRArchivData& w) { w.AddConfigRecord(vktest::VKRConfig(vtPrimary, ctPrimary, connection)); },
            [&] {
                CVKRAktData v;
                v.SetStatus(0);
                for (std::size_t k = 0; k < 3; ++k) {
                    v.SetUPhase(int(k), m.u[k]);
                    v.SetI(int(k), m.i[k]);
                    v.SetULine(int(k), m.uLine[k]);
                    v.SetP(int(k), m.p[k]);
                    v.SetQ(int(k), m.q[k]);
                    v.SetAngle(int(k), m.angle[k]);
                    v.SetThdU(int(k), m.thdU[k]);
                    v.SetThdI(int(k), m.thdI[k]);
                    v.SetThdULine(int(k), m.thdULine[k]);
                }
                v.SetTemperature(m.temperature);
                v.SetFrequency(m.frequency);
                return v;
            });
    };
}

// A VKR at ratios 1 measuring what a star connection measures.
const VKRMeasured kVKRDirect{{230.06f, 0.0f, -231.0f},
                             {4.9996f, 12.5f, -2.0f},
                             {398.5f, 400.0f, 0.0f},
                             {1000.0f, -500.0f, 200.0f},
                             {100.0f, -100.0f, 0.0f},
                             {0, 15708, kNoR},
                             {250, 1000, kNoR},
                             {240, 0, 12345},
                             {255, 125, 0},
                             2150,
                             5000};

// One input of a VKT analyser as it serves it: voltages in 0.025 V,
// current in 0.0002 A, powers in W and var, angle in 0.0001 rad, THD in
// 0.01 %.
struct VKTInput {
    WORD u = 0, uLine = 0, i = 0;
    float p = 0.0f, q = 0.0f;
    std::int16_t angle = 0;
    WORD thdU = 0, thdI = 0;
};

struct VKTMeasured {
    WORD parts = 0x1F; // inputs 1 to 4 and their values
    std::array<VKTInput, 4> inputs{};
    BYTE overload = 0; // bit n voltage, bit n + 4 current of input n + 1
    BYTE zero = 0;
    std::int16_t frequency = 0; // 0.01 Hz
    std::int16_t temperature = 0; // 0.01 C
};

// A VKT archive of `connection` behind `vt` and `ct` on inputs 1 to 3,
// the fourth input without transformers; the analyser identified as
// `model` (0: no identification recorded).
std::function<void(testsupport::FakeClock&, const QString&)> VKT(int connection, WORD vt, WORD ct, VKTMeasured m,
                                                                 WORD model = 0)
{
    return [=](testsupport::FakeClock& clock, const QString& base) {
        Record<CVKTArchivData>(
            clock, base, CVKTArchivData::Extension(),
            [&](CVKTArchivData& w) {
                CVKTConfig config;
                config.SetConnection(connection);
                config.SetVtPrimary(vt);
                config.SetCtPrimary(ct);
                w.AddConfigRecord(config);
                if (model) {
                    CIden iden;
                    iden.family = CIden::kFamilyAnalyser;
                    iden.model = model;
                    w.AddIdenRecord(iden);
                }
            },
            [&] {
                CAktData v;
                const BYTE reply[2] = {BYTE(m.parts >> 8), BYTE(m.parts)};
                v.CreateParts(reply, 2);
                for (int n = 0; n < CAktData::kInputs; ++n)
                    if (CAktPhase* p = v.GetPhase(n)) {
                        const VKTInput& in = m.inputs[std::size_t(n)];
                        p->voltage = in.u;
                        p->lineVoltage = in.uLine;
                        p->current = in.i;
                        p->activePower = in.p;
                        p->reactivePower = in.q;
                        p->angle = in.angle;
                        p->thdU = in.thdU;
                        p->thdI = in.thdI;
                    }
                v.SetStatusA(m.overload);
                v.SetStatusB(m.zero);
                v.SetFrequencyWord(m.frequency);
                v.SetTemperatureWord(m.temperature);
                return v;
            });
    };
}

const Case kCases[] = {
    // Ratios 1: U "%0.1f" V, I "%0.3f" A, powers "%0.0f" W. Phase 3 holds
    // no value anywhere; the totals need it and have none. The list keeps
    // the signs the values pane drops.
    {"VK secondary",
     "sekundar.vk",
     VK(VKSettings(100, 1), 0x0102,
        [](CVKAktData& v) {
            Phases(v, {2301, 0, kNoU}, {3985, 0, kNoU}, {4018, -3200, kNoI});
            Factors(v, {95, -87, kNoF}, {97, -93, kNoF});
            Powers(v, {Watts(288), Watts(-50), kNoP}, {Watts(100), Watts(-100), kNoP},
                   {Watts(300), Watts(100), kNoP});
            Distortion(v, {10, 0, kNo}, {101, 150, kNo});
            v.SetFrequencyCode(128);
            v.SetTemperatureCode(kNo);
        }),
     {{"U1 [V]", "230.1"},     {"U2 [V]", "0.0"},      {"U3 [V]", "--"},      {"I1 [A]", "1.256"},
      {"I2 [A]", "-1.000"},    {"I3 [A]", "--"},       {"PF1 []", "0.95"},    {"PF2 []", "-0.87"},
      {"PF3 []", "--"},        {"cos1 []", "0.97"},    {"cos2 []", "-0.93"},  {"cos3 []", "--"},
      {"U3,1 [V]", "398.5"},   {"U1,2 [V]", "0.0"},    {"U2,3 [V]", "--"},    {"P1 [W]", "288"},
      {"P2 [W]", "-50"},       {"P3 [W]", "--"},       {"Q1 [var]", "100"},   {"Q2 [var]", "-100"},
      {"S1 [VA]", "300"},      {"S2 [VA]", "100"},     {"THDU1 [%]", "5.0"},  {"THDU2 [%]", "0.0"},
      {"THDU3 [%]", "--"},     {"THDI1 [%]", "52.5"},  {"THDI2 [%]", "175.0"}, {"Fr [Hz]", "50.0"},
      {"3PF []", "--"},       {"3P [W]", "--"},      {"3S [VA]", "--"}},
     {}},
    // VT 220: kV "%0.2f"; CT 2000: kA "%0.3f"; their product: MW "%0.2f".
    // Currents above 10 A, export and capacitive values, unity factors of
    // both signs; the totals from the phases.
    {"VK behind transformers",
     "trafo.vk",
     VK(VKSettings(22000, 0x80000000u | 10000), 0x0102,
        [](CVKAktData& v) {
            Phases(v, {2301, 2296, 2310}, {3985, 3980, 4000}, {1600, 3200, -32000});
            Factors(v, {100, 99, -100}, {100, -100, 0});
            Powers(v, {1600000, -800000, 16000000}, {800000, -800000, 0}, {1600000, 800000, 16000000});
            Distortion(v, {0, 0, 0}, {200, 254, 201});
            v.SetFrequencyCode(0);
            v.SetTemperatureCode(kNo);
        }),
     {{"U1 [kV]", "50.62"},    {"U2 [kV]", "50.51"},   {"U3 [kV]", "50.82"},  {"I1 [kA]", "1.000"},
      {"I2 [kA]", "2.000"},    {"I3 [kA]", "-20.000"}, {"PF1 []", "1.00"},    {"PF3 []", "-1.00"},
      {"cos2 []", "-1.00"},    {"cos3 []", "0.00"},    {"U3,1 [kV]", "87.67"}, {"U2,3 [kV]", "88.00"},
      {"P1 [MW]", "2.20"},     {"P2 [MW]", "-1.10"},   {"P3 [MW]", "22.00"},  {"Q2 [Mvar]", "-1.10"},
      {"S3 [MVA]", "22.00"},   {"THDI2 [%]", "840.0"}, {"THDI3 [%]", "310.0"}, {"Fr [Hz]", "37.2"},
      {"3PF []", "1.00"},      {"3P [MW]", "23.10"},   {"3Q [Mvar]", "0.00"}, {"3S [MVA]", "23.10"}},
     {}},
    // VT 20000: kV "%0.0f"; CT 1000: A "%0.0f"; their product: MW "%0.1f".
    // The largest codes; the temperature input (-20 C at 4 mA, 100 C at
    // 20 mA) of an analyser that has it.
    {"VK at its limits",
     "meze.vk",
     VK(VKSettings(2000000, 1000), 0x0901,
        [](CVKAktData& v) {
            Phases(v, {49999, 50000, 0}, {100, kNoU, 0}, {32766, -32767, 0});
            Factors(v, {0, 0, 0}, {0, 0, 0});
            Powers(v, {15999984, 16000000, -16000000}, {0, 0, 0}, {0, 0, 0});
            Distortion(v, {254, 0, 0}, {0, 0, 0});
            v.SetFrequencyCode(254);
            v.SetTemperatureCode(200);
        }),
     {{"U1 [kV]", "99998"},
      {"U2 [kV]", "100000"},
      {"U1,2 [kV]", "--"},
      {"I1 [A]", "10239"},
      {"I2 [A]", "-10240"},
      {"P1 [MW]", "1000.0"},
      {"P3 [MW]", "-1000.0"},
      {"THDU1 [%]", "840.0"},
      {"Fr [Hz]", "93.0"},
      {"T [C]", "100.0"}},
     {}},
    // VKR values are primary; ratios 1: U "%0.1f" V, I "%0.3f" A, powers
    // "%0.0f" W. Distortion in hundredths of a per cent, rounded once; an
    // angle just past a quarter turn is capacitive.
    {"VKR direct",
     "primo.vkr",
     VKR(100, 1, kVKRDirect),
     {{"U1 [V]", "230.1"},       {"U2 [V]", "0.0"},        {"U3 [V]", "-231.0"},     {"I1 [A]", "5.000"},
      {"I2 [A]", "12.500"},      {"I3 [A]", "-2.000"},     {"PF1 []", "0.87"},       {"PF2 []", "--"},
      {"PF3 []", "0.43"},        {"cos1 []", "L+1.00"},    {"cos2 []", "C-0.00"},    {"cos3 []", "--"},
      {"U3,1 [V]", "398.5"},    {"U1,2 [V]", "400.0"},    {"P1 [W]", "1000"},
      {"P2 [W]", "-500"},        {"Q2 [var]", "-100"},     {"S1 [VA]", "1150"},      {"S3 [VA]", "462"},
      {"THDU1 [%]", "2.5"},      {"THDU2 [%]", "10.0"},    {"THDU3 [%]", "--"},      {"THDI1 [%]", "2.4"},
      {"THDI2 [%]", "0.0"},      {"THDI3 [%]", "123.5"},   {"THDU1,2", "2.6"},   {"THDU2,3", "1.3"},
      {"THDU3,1", "0.0"},    {"Fr [Hz]", "50.00"},     {"T [C]", "21.50"},       {"3PF []", "0.43"},
      {"3P [W]", "700"},         {"3Q [var]", "0"},        {"3S [VA]", "1612"}},
     {}},
    // The direct values wired for what the analyser does not measure: "-N-"
    // there, and the totals without the phase the wiring lacks.
    // Aron: no phase-2 current, no phase quantity of power; 3P = P1 + P3,
    // 3S = U1 I1 + U3 I3 = 1612.2, 3PF = 1200 / 1612.2.
    {"VKR Aron",
     "aron.vkr",
     VKR(100, 1, kVKRDirect, CVKRConfig::Aron),
     {{"U2 [V]", "0.0"},       {"I1 [A]", "5.000"},     {"I2 [A]", "-N-"},       {"I3 [A]", "-2.000"},
      {"THDI2 [%]", "-N-"},    {"THDU2 [%]", "10.0"},   {"PF1 []", "-N-"},       {"cos3 []", "-N-"},
      {"P1 [W]", "-N-"},       {"Q3 [var]", "-N-"},     {"S1 [VA]", "-N-"},      {"U1,2 [V]", "400.0"},
      {"THDU1,2", "2.6"},      {"3P [W]", "1200"},      {"3Q [var]", "100"},     {"3S [VA]", "1612"},
      {"3PF []", "0.74"}},
     {}},
    // Two phases: nothing of phase 3, of the line voltages U3,1 only;
    // 3P = P1 + P2, 3S = U1 I1 + U2 I2 = 1150.2, 3PF = 500 / 1150.2.
    {"VKR two phases",
     "dvefaze.vkr",
     VKR(100, 1, kVKRDirect, CVKRConfig::TwoPhases),
     {{"U2 [V]", "0.0"},       {"U3 [V]", "-N-"},       {"I3 [A]", "-N-"},       {"PF2 []", "--"},
      {"PF3 []", "-N-"},       {"P2 [W]", "-500"},      {"S3 [VA]", "-N-"},      {"THDU3 [%]", "-N-"},
      {"THDI3 [%]", "-N-"},    {"U3,1 [V]", "398.5"},   {"U1,2 [V]", "-N-"},     {"U2,3 [V]", "-N-"},
      {"THDU2,3", "1.3"},      {"THDU3,1", "-N-"},      {"3P [W]", "500"},       {"3Q [var]", "0"},
      {"3S [VA]", "1150"},     {"3PF []", "0.43"}},
     {}},
    // VT 220: kV "%0.2f"; CT 2000: kA "%0.3f"; powers in MW "%0.2f"; no
    // frequency, a frost; angles in the other quadrants of cos.
    {"VKR behind transformers",
     "trafo.vkr",
     VKR(22000, 0x80000000u | 10000,
         {{127017.0f, 126500.0f, 127999.0f},
          {1000.0f, 2000.0f, 10.0f},
          {219996.0f, 220004.0f, 0.0f},
          {1.2e8f, -2.4e8f, 1.2e6f},
          {1.0e9f, 1.0001e9f, 0.0f},
          {-100, 20000, -20000},
          {0, 0, 0},
          {0, 0, 0},
          {0, 0, 0},
          -1250,
          kNoR}),
     {{"U1 [kV]", "127.02"},   {"U2 [kV]", "126.50"},   {"U3 [kV]", "128.00"},   {"I1 [kA]", "1.000"},
      {"I3 [kA]", "0.010"},    {"cos1 []", "C+1.00"},   {"cos2 []", "C-0.42"},   {"cos3 []", "L-0.42"},
      {"U3,1 [kV]", "220.00"}, {"U1,2 [kV]", "220.00"}, {"P1 [MW]", "120.00"},
      {"P2 [MW]", "-240.00"},  {"P3 [MW]", "1.20"},     {"Q1 [Mvar]", "1000.00"}, {"Q2 [Mvar]", "1000.10"},
      {"3P [MW]", "-118.80"},  {"3Q [Mvar]", "2000.10"}, {"Fr [Hz]", "--"},       {"T [C]", "-12.50"}},
     {}},
    // VKT ratios 1: U "%0.1f" V, I "%0.4f" A, powers "%0.1f" W, totals
    // "%0.2f" W. A star leaves the fourth input out. Input 2's voltage is
    // flagged zero: its powers read 0.0 and its angle and THD nothing; its
    // apparent power is 0, so no power factor. The largest current code.
    // The unbalance from the three line voltages 400, 395, 399 V.
    {"VKT direct",
     "primo.vkt",
     VKT(CVKTConfig::Star, CVKTConfig::kUnset, CVKTConfig::kUnset,
         {0x1F,
          {{{9200, 16000, 49999, 1000.0f, -500.0f, 0, 250, 1234},
            {0, 15800, 50000, 0.0f, 0.0f, 15708, 0, 0xFFFF},
            {9240, 15960, 65535, -2000.0f, 750.0f, -20000, 1001, 0},
            {9200, 16000, 25000, 100.0f, 0.0f, 0, 0, 0}}},
          0x00,
          0x02,
          5000,
          -1250}),
     {{"U1 [V]", "230.0"},      {"U2 [V]", "0.0"},         {"U3 [V]", "231.0"},      {"U4 [V]", "-N-"},
      {"I1 [A]", "9.9998"},     {"I2 [A]", "10.0000"},     {"I3 [A]", "13.1070"},    {"I4 [A]", "-N-"},
      {"P1 [W]", "1000.0"},     {"P2 [W]", "0.0"},         {"P3 [W]", "-2000.0"},    {"P4 [W]", "-N-"},
      {"Q1 [var]", "-500.0"},   {"Q2 [var]", "0.0"},       {"Q3 [var]", "750.0"},    {"S1 [VA]", "2300.0"},
      {"S2 [VA]", "0.0"},       {"S3 [VA]", "3027.7"},     {"PF1 []", "0.43"},       {"PF2 []", "--"},
      {"PF3 []", "0.66"},       {"PF4 []", "-N-"},         {"cos1 []", "L+1.00"},    {"cos2 []", "--"},
      {"cos3 []", "L-0.42"},    {"cos4 []", "-N-"},        {"U3,1 [V]", "400.0"},    {"U1,2 [V]", "395.0"},
      {"U2,3 [V]", "399.0"},    {"_u2 []", "0.8"},         {"THDU1 [%]", "2.5"},     {"THDU2 [%]", "--"},
      {"THDU3 [%]", "10.0"},    {"THDI1 [%]", "12.3"},     {"THDI2 [%]", "--"},      {"THDI3 [%]", "0.0"},
      {"THDI4 [%]", "-N-"},     {"3P [W]", "-1000.00"},    {"3Q [var]", "250.00"},   {"3S [VA]", "5327.67"},
      {"3PF []", "0.19"},       {"Fr [Hz]", "50.00"},      {"T [C]", "-12.50"}},
     // The totals in the dialog's W with the format of the phases' powers.
     {{1075, "-1000.0"}, {1086, "250.0"}, {1096, "5327.7"}, {1249, "0.19"}, {1286, "--"}}},
    // VT 220: kV "%0.3f"; CT 2000 (5 A secondary): kA "%0.4f"; their
    // product 440000: MW "%0.3f". The fourth input, without transformers,
    // takes the voltage set of the smaller ratio (V "%0.1f") and the
    // current and power sets of the larger ones. Totals unscaled in W.
    // Input 2's current is flagged zero; the fourth line-voltage word holds
    // no value, so there is no unbalance.
    {"VKT behind transformers",
     "trafo.vkt",
     VKT(CVKTConfig::FourPhase, 220, 0x8000 | 10000,
         {0x1F,
          {{{9200, 16000, 25000, 1000.0f, -1000.0f, 10472, 0, 2550},
            {9240, 16000, 0, 0.0f, 0.0f, 0, 120, 300},
            {9000, 16000, 65535, -2000.0f, 0.0f, -100, 300, 0},
            {4400, 0xFFFF, 25000, 400.0f, 0.0f, 0, 100, 0}}},
          0x00,
          0x20,
          4999,
          32767},
         0x2101),
     {{"U1 [kV]", "50.600"},        {"U2 [kV]", "50.820"},          {"U3 [kV]", "49.500"},
      {"U4 [V]", "110.0"},          {"I1 [kA]", "10.0000"},         {"I2 [kA]", "0.0"},
      {"I3 [kA]", "26.2140"},       {"I4 [kA]", "0.0050"},          {"P1 [MW]", "440.000"},
      {"P2 [MW]", "0.0"},           {"P3 [MW]", "-880.000"},        {"P4 [MW]", "0.000"},
      {"Q1 [Mvar]", "-440.000"},    {"Q3 [Mvar]", "0.000"},         {"S1 [MVA]", "506.000"},
      {"S3 [MVA]", "1297.593"},     {"S4 [MVA]", "0.001"},          {"PF1 []", "0.87"},
      {"PF2 []", "--"},             {"PF3 []", "0.68"},             {"PF4 []", "0.73"},
      {"cos1 []", "L+0.50"},        {"cos2 []", "--"},              {"cos3 []", "C+1.00"},
      {"cos4 []", "L+1.00"},        {"U3,1 [kV]", "88.000"},        {"_u2 []", "--"},
      {"THDU2 [%]", "1.2"},         {"THDU4 [%]", "1.0"},           {"THDI1 [%]", "25.5"},
      {"THDI2 [%]", "--"},          {"3P [W]", "-440000000.00"},    {"3Q [var]", "-440000000.00"},
      {"3S [VA]", "1803593000.00"}, {"3PF []", "0.24"},             {"Fr [Hz]", "49.99"},
      {"T [C]", "327.67"}},
     // Totals behind the transformers in the dialog's MW: -1000 W x 440000,
     // -1000 var x 440000, 4099.075 VA x 440000; model word 0x2101: VKT44RR.
     {{1075, "-440.000"}, {1086, "-440.000"}, {1096, "1803.593"}, {1249, "0.24"}, {1286, "VKT44RR"}}},
    // An Aron connection measures inputs 1 and 3: no phase powers, power
    // factors or angles, no current 2; the totals of inputs 1 and 3.
    // Input 2's voltage is overloaded: "E" on it and on the two line
    // voltages it is part of, and no unbalance; the totals stand, as input 2
    // is not in use. No fourth input; no current THD of input 1.
    {"VKT Aron overloaded",
     "aron.vkt",
     VKT(CVKTConfig::Aron, CVKTConfig::kUnset, CVKTConfig::kUnset,
         {0x17,
          {{{9200, 16000, 25000, 1000.0f, 200.0f, 0, 150, 0xFFFF},
            {65535, 16000, 25000, 0.0f, 0.0f, 0, 150, 0},
            {9200, 16000, 30000, 1200.0f, -300.0f, 0, 0, 0},
            {}}},
          0x02,
          0x00,
          0,
          -32768}),
     {{"U1 [V]", "230.0"},    {"U2 [V]", "E1638.4"},   {"U3 [V]", "230.0"},     {"U4 [V]", "-N-"},
      {"I1 [A]", "5.0000"},   {"I2 [A]", "-N-"},       {"I3 [A]", "6.0000"},    {"I4 [A]", "-N-"},
      {"P1 [W]", "-N-"},      {"P3 [W]", "-N-"},       {"Q2 [var]", "-N-"},     {"S3 [VA]", "-N-"},
      {"PF1 []", "-N-"},      {"PF3 []", "-N-"},       {"cos1 []", "-N-"},      {"cos3 []", "-N-"},
      {"U3,1 [V]", "E400.0"}, {"U1,2 [V]", "E400.0"},  {"U2,3 [V]", "400.0"},   {"_u2 []", "--"},
      {"THDU1 [%]", "1.5"},   {"THDU2 [%]", "--"},     {"THDI1 [%]", "--"},     {"THDI2 [%]", "-N-"},
      {"3P [W]", "2200.00"},  {"3Q [var]", "-100.00"}, {"3S [VA]", "2530.00"},  {"3PF []", "0.87"},
      {"Fr [Hz]", "0.00"},    {"T [C]", "-327.68"}},
     // The totals of inputs 1 and 3; no identification recorded.
     {{1075, "2200.0"}, {1086, "-100.0"}, {1096, "2530.0"}, {1249, "0.87"}, {1286, "--"}}},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

class AnalyserArchiveTable : public shelltest::ArchiveDocumentTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ArchiveDocumentTest::SetUp();
        // Every quantity shown: the instrument's own choice, and the general
        // ones an archive without a section of its own falls back to.
        platform::Settings settings;
        for (const platform::SettingsSection& section :
             {platform::SettingsSection({QStringLiteral("pristroje"), QStringLiteral("Linka")}),
              platform::SettingsSection("Obecne nastaveni vk"), platform::SettingsSection("Obecne nastaveni vkr"),
              platform::SettingsSection("Obecne nastaveni vkt")}) {
            settings.WriteProfileInt(section, QStringLiteral("init"), 1);
            for (QStringView q : VKRQuantityNames)
                settings.WriteProfileInt(section, QStringLiteral("is") + q.toString(), 1);
            for (QStringView q : VKTQuantityNames)
                settings.WriteProfileInt(section, QStringLiteral("is") + q.toString(), 1);
        }
    }
};

TEST_P(AnalyserArchiveTable, TheListShowsWhatTheAnalyserMeasured)
{
    const Case& c = GetParam();
    testsupport::FakeClock clock;
    clock.Set(CTime(2024, 3, 10, 10, 7, 20));
    const QString file = QString::fromLatin1(c.file);
    c.record(clock, dir.filePath(file.section(QLatin1Char('.'), 0, 0)));

    QWidget* view = OpenWindow(file);
    ASSERT_NE(view, nullptr);
    // The values pane as the window opens, before a tab is chosen: the
    // window's first record.
    const auto* values = view->findChild<analysers_vk::CVKValuesBase*>();
    ASSERT_NE(values, nullptr);
    for (const auto& [id, text] : c.values)
        EXPECT_EQ(values->FieldText(id).toStdString(), text) << "field " << id;

    auto* bar = view->findChild<CGraphRangeBar*>();
    ASSERT_NE(bar, nullptr);
    auto* tabs = qobject_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    QApplication::processEvents();

    auto* list = view->findChild<charts::CArchiveValueList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    const QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->rowCount(), 6);
    QStringList captions;
    for (int column = 0; column < model->columnCount(); ++column)
        captions << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("10.03 10:08:20"));
    for (const auto& [caption, text] : c.columns) {
        const int column = int(captions.indexOf(caption));
        ASSERT_GE(column, 0) << "no column " << caption.toStdString() << " in "
                             << captions.join(QLatin1Char('|')).toStdString();
        // Every record holds the same values: the first and the last row.
        for (int row : {0, 5})
            EXPECT_EQ(model->data(model->index(row, column), Qt::DisplayRole).toString(), QString::fromUtf8(text))
                << caption.toStdString() << ", row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, AnalyserArchiveTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

} // namespace
