// What a VKT analyser's windows show, read off them against what the
// simulated analyser serves: the front panel at the screens its down key
// walks and at harmonic screens, in the live window and in the floating
// panel, and the values dialog of both (its three-phase row and the
// model's name among them), at the values where the formats change (zero,
// amperes below and above 10, kilovolts and megawatts behind transformers,
// negative and capacitive values, no value, zero and overload flags). The
// expected texts are worked out by hand from the words served.
//
// The voltage unbalance is one quantity shown by two rules: the panel shows
// what the analyser's own display shows, the value it gives in the fourth
// input's line-voltage slot; the values dialog works it out from the three
// line voltages.
#include "analysers_vk/DisplayTable.h"

#include "analysers_vk/PanelControlHost.h"
#include "analysers_vkt/VKT01Doc.h"
#include "analysers_vkt/VKTAktMer.h"
#include "analysers_vkt/VKTHodnotyDlg.h"
#include "analysers_vkt/VKTPristrojPlochaFrm.h"
#include "controls/common/ControlFactory.h"
#include "link/MereniVKT.h"
#include "model/AktData.h"
#include "model/VKTConfig.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DocTemplate.h"

#include <QCoreApplication>

#include <functional>
#include <utility>
#include <vector>

using namespace analysers_vkt;
using sim::Family;
using sim::Instrument;

namespace {

constexpr int kScenar = 2;
// The down key (next group of screens) and the right key (next order in a
// harmonic ring), in panel units.
constexpr controls::PanelRect kDownKey{404, 485, 460, 536};
constexpr controls::PanelRect kRightKey{475, 451, 527, 508};
// Inputs 1 to 4 with their phase values and both kinds of harmonics.
constexpr WORD kMask = 0x00FF;

// What the analyser measures: four inputs, the first harmonics of each
// channel, the state bytes.
struct Measured {
    std::array<CAktPhase, 4> inputs{};
    // Orders 1 and 3 of voltage channels 0-3 and current channels 4-7
    // (signed words).
    std::array<std::array<WORD, 2>, 8> harmonics{};
    std::int16_t temperature = 0;
    std::int16_t frequency = 5000;
    BYTE overload = 0; // status A: bit c voltage, bit c + 4 current
    BYTE zero = 0;     // status B, likewise

    // The reply to a values request of `mask`, as the analyser sends it:
    // each quantity for every input asked for, then the harmonics, the
    // waveforms and the state bytes.
    sim::Bytes Reply(WORD mask, BYTE counter) const
    {
        sim::Bytes r{BYTE(mask >> 8), BYTE(mask)};
        const auto word = [&r](unsigned w) {
            r.push_back(BYTE(w >> 8));
            r.push_back(BYTE(w));
        };
        const auto real = [&r](float f) {
            BYTE b[4];
            CPrevodTyp::PutFloat(b, f);
            r.insert(r.end(), b, b + 4);
        };
        std::vector<const CAktPhase*> asked;
        for (std::size_t i = 0; i < 4; ++i)
            if ((mask & 0x10) && (mask >> i & 1))
                asked.push_back(&inputs[i]);
        for (const CAktPhase* p : asked) word(p->voltage);
        for (const CAktPhase* p : asked) word(p->lineVoltage);
        for (const CAktPhase* p : asked) word(p->current);
        for (const CAktPhase* p : asked) real(p->activePower);
        for (const CAktPhase* p : asked) real(p->reactivePower);
        for (const CAktPhase* p : asked) word(WORD(p->angle));
        for (const CAktPhase* p : asked) word(p->thdU);
        for (const CAktPhase* p : asked) word(p->thdI);
        for (std::size_t c = 0; c < 8; ++c) {
            if (!((mask >> (c % 4)) & 1) || !(mask & (c < 4 ? 0x20 : 0x40)))
                continue;
            const bool even = mask & 0x80;
            for (int k = 0; k < CAktOddHarmonics::kCount; ++k) {
                word(k < 2 ? harmonics[c][std::size_t(k)] : 0);
                if (even && k < CAktEvenHarmonics::kCount)
                    word(0);
            }
        }
        for (std::size_t c = 0; c < 8; ++c)
            if (mask >> (8 + c) & 1)
                for (int s = 0; s < CAktWave::kSamples; ++s)
                    word(0);
        word(WORD(temperature));
        word(WORD(frequency));
        r.insert(r.end(), {0x00, overload, zero, counter, 0x00});
        return r;
    }
};

CAktPhase Input(WORD u, WORD uLine, WORD i, float p, float q, std::int16_t angle, WORD thdU, WORD thdI)
{
    CAktPhase ph;
    ph.voltage = u;
    ph.lineVoltage = uLine;
    ph.current = i;
    ph.activePower = p;
    ph.reactivePower = q;
    ph.angle = angle;
    ph.thdU = thdU;
    ph.thdI = thdI;
    return ph;
}

struct Served {
    const char* name;
    WORD vtPrimary; // the voltage ratio (0xFFFF: none)
    WORD ctPrimary; // bit 15: a 5 A secondary
    WORD model;     // the identification's model word
    Measured values;
    // Screens in the order the keys reach them -> the four windows and the
    // upper and lower prefixes.
    displaytable::PanelRows panel;
    displaytable::FieldRows dialog;
    BYTE connection = CVKTConfig::Star;
};

Served Direct()
{
    // No transformers: U "%0.1f" V, I "%0.4f" A, powers "%0.1f" W. Star
    // connection: the fourth input measures no phase quantity.
    Measured m;
    m.inputs = {Input(9204, 15940, 25000, 1000.0f, 100.0f, 1000, 250, 0xFFFF),
                Input(0, 16020, 62500, -500.0f, -100.0f, -1000, 0, 1234),
                Input(9200, 16000, 0, 0.0f, 0.0f, 20000, 1000, 0),
                Input(100, 150, 5, 0.0f, 0.0f, 0, 0, 0)};
    m.harmonics = {{{10000, 250}, {0, 0}, {9999, 100}, {0, 0}, {25000, 0}, {30000, 0}, {0, 0}, {0, 0}}};
    m.temperature = 2160;
    return {"Direct", 0xFFFF, 0xFFFF, 0x2000, m,
            {
                // Display 4: the unbalance as the analyser gives it, 1.50 %.
                {0, {"398.5", "400.5", "400.0", "1.50", "", ""}},
                {1, {"230.1", "0.0", "230.0", "", "", ""}},
                {2, {"5.00", "12.50", "0.00", "", "", ""}},
                {3, {"1.0", "0.5!", "0.0", "500.0", "k", ""}},
                {4, {"100.0", "100.0!", "0.0", "0.000", "", ""}},
                {5, {"1.151", "0.000", "0.000", "1.151", "k", "k"}},
                {6, {"0.87", "----", "----", "0.43", "", ""}},
                {7, {"1.00", "c1.00", "c0.42!", "", "", ""}},
                {8, {"2.5", "0.0", "10.0", "", "", ""}},
                {9, {"----", "12.3", "0.0", "", "", ""}},
                {10, {"100.0", "0.0", "100.0", "", "", ""}},
                {12, {"2.50", "0.00", "1.00", "", "", ""}},
                {35, {"5.000", "6.000", "0.000", "", "", ""}},
                {60, {"", "50.00", "", "21", "", ""}},
            },
            {
                {1015, "230.1"},   {1016, "0.0"},      {1017, "230.0"},    {1018, "-N-"},
                {1031, "398.5"},   {1032, "400.5"},    {1033, "400.0"},
                {1050, "5.0000"},  {1051, "12.5000"},  {1052, "0.0000"},   {1053, "-N-"},
                {1071, "1000.0"},  {1072, "-500.0"},   {1073, "0.0"},      {1074, "-N-"},
                {1082, "100.0"},   {1083, "-100.0"},   {1092, "1150.5"},   {1245, "0.87"},
                {1058, "L+1.00"},  {1059, "C+1.00"},   {1060, "C-0.42"},
                {1112, "2.5"},     {1113, "0.0"},      {1114, "10.0"},
                {1121, "--"},      {1122, "12.3"},     {1123, "0.0"},
                // Worked out from the three line voltages: 0.30 %.
                {1049, "0.3"},     {1023, "50.00"},    {1024, "22"},
                {1008, "U L-N[V]"}, {1009, "U L-L[V]"}, {1010, "I[A]"}, {1063, "P[W]"}, {1064, "Q[var]"},
                {1065, "S[VA]"},
                // The "3f" row over the star's three phases: P 1000 - 500 + 0,
                // Q 100 - 100 + 0, S 9204 x 25000 x 5e-6 + 0 + 0 = 1150.5 VA,
                // PF 500 / 1150.5.
                {1075, "500.0"},   {1086, "0.0"},      {1096, "1150.5"},   {1249, "0.43"},
                // Model word 0x2000: bit 4 clear, a VKT44; bits 0 and 1 clear,
                // no inputs suffix.
                {1286, "VKT44"},
            }};
}

Served Transformers()
{
    // VT 220 (kV "%0.3f"), CT 2000 (kA "%0.4f"), powers in MW ("%0.3f");
    // phase 2's voltage reads zero, phase 3's voltage is overloaded.
    Measured m;
    m.inputs = {Input(9204, 15940, 25000, 1000.0f, 0.0f, 0, 0, 0), Input(9000, 16020, 0, 0.0f, 0.0f, 0, 0, 0),
                Input(9208, 16000, 25000, 1000.0f, 0.0f, 0, 0, 0), Input(0, 50, 0, 0.0f, 0.0f, 0, 0, 0)};
    m.zero = 0x02;
    m.overload = 0x04;
    return {"Transformers", 220, 0x8000 | 10000, 0x2113, m,
            {
                {0, {"87.67", "~88.11", "~88.00", "----", "k", ""}},
                {1, {"50.62", "0.00", "~50.64", "", "k", ""}},
                {2, {"10.00", "0.00", "10.00", "", "k", ""}},
                {3, {"440.0", "0.0", "~440.0", "~880.0", "M", "M"}},
            },
            {
                {1015, "50.622"},  {1016, "0.0"},      {1017, "E50.644"},
                {1031, "87.670"},  {1032, "E88.110"},  {1033, "E88.000"},
                {1050, "10.0000"}, {1051, "0.0000"},   {1052, "10.0000"},
                {1071, "440.000"}, {1072, "0.0"},      {1073, "E440.000"},
                {1049, "--"},
                {1008, "U L-N[kV]"}, {1009, "U L-L[kV]"}, {1010, "I[kA]"}, {1063, "P[MW]"}, {1064, "Q[Mvar]"},
                {1065, "S[MVA]"},
                // Phase 3 is in the sum and overloaded: no sum, as in the
                // archive's rows.
                {1075, "-N-"},     {1086, "-N-"},      {1096, "-N-"},      {1249, "--"},
                // Model word 0x2113: bit 4 a VKT33, bits 0 and 1 inputs RI.
                {1286, "VKT33RI"},
            }};
}

Served TransformersInRange()
{
    // As behind the transformers above, with every phase of the star in
    // range: the "3f" row in MW, "%0.3f".
    Measured m;
    for (int c = 0; c < 3; ++c)
        m.inputs[std::size_t(c)] = Input(9204, 15940, 25000, 1000.0f, 500.0f, 0, 0, 0);
    Served row{"Transformers, phases in range", 220, 0x8000 | 10000, 0x2113, m, {}, {}};
    row.dialog = {
        // A phase: 1000 W, 500 var, 9204 x 25000 x 5e-6 = 1150.5 VA, each
        // x 220 x 2000.
        {1071, "440.000"}, {1082, "220.000"}, {1092, "506.220"},
        // The sums: 3000 W, 1500 var, 3451.5 VA; PF 3000 / 3451.5.
        {1075, "1320.000"}, {1086, "660.000"}, {1096, "1518.660"}, {1249, "0.87"},
        {1063, "P[MW]"},
    };
    return row;
}

Served UnknownModel()
{
    // A model word outside the VKT's: the model has no name.
    Served row = Direct();
    row.name = "Unknown model";
    row.model = 0x1000;
    row.panel = {};
    row.dialog = {{1286, "--"}, {1075, "500.0"}};
    return row;
}

Served FlaggedPhase()
{
    // A delta whose second phase the analyser flags zero (its voltage):
    // the phase counts 0 in every sum, whatever it measured.
    Measured m;
    for (int c = 0; c < 3; ++c)
        m.inputs[std::size_t(c)] = Input(9200, 16000, 25000, 1000.0f, 500.0f, 0, 0, 0);
    m.zero = 0x02;
    Served row{"Delta, phase 2 flagged zero", 0xFFFF, 0xFFFF, 0x2000, m, {}, {}, CVKTConfig::Delta};
    row.panel = {
        {3, {"1.0", "0.0", "1.0", "2.0", "k", "k"}},
        {4, {"500.0", "0.0", "500.0", "1.000", "", "k"}},
        // A phase: 9200 x 25000 x 5e-6 = 1150 VA.
        {5, {"1.150", "0.000", "1.150", "2.300", "k", "k"}},
        {6, {"0.87", "0.00", "0.87", "0.87", "", ""}},
    };
    row.dialog = {
        {1072, "0.0"}, {1083, "0.0"}, {1093, "0.0"},
        // Phases 1 and 3 only: 2000 W, 1000 var, 2300 VA, PF 2000 / 2300.
        {1075, "2000.0"}, {1086, "1000.0"}, {1096, "2300.0"}, {1249, "0.87"},
    };
    return row;
}

Served HarmonicsWithoutValue()
{
    // The third voltage harmonic of phase 1 and the fundamental current of
    // phase 2 without a value (0xFFFF): no number, as the values dialog
    // shows them, beside the harmonics that have one.
    Measured m;
    for (int c = 0; c < 3; ++c)
        m.inputs[std::size_t(c)] = Input(9200, 16000, 25000, 1000.0f, 500.0f, 0, 0, 0);
    m.harmonics = {{{10000, 0xFFFF}, {10000, 250}, {10000, 100}, {0, 0}, {25000, 0}, {0xFFFF, 0}, {5000, 0}, {0, 0}}};
    return {"Harmonics without value", 0xFFFF, 0xFFFF, 0x2000, m,
            {
                {10, {"100.0", "100.0", "100.0", "", "", ""}},
                {12, {"----", "2.50", "1.00", "", "", ""}},
                {35, {"5.000", "----", "1.000", "", "", ""}},
            },
            {}};
}

class VKTDisplayTable : public displaytable::AnalyserOnLine {
protected:
    void Start()
    {
        // This program lies a folder deeper than the others of the tree.
        controls::ControlFactory::addSearchPath(QCoreApplication::applicationDirPath()
                                                + QStringLiteral("/../../../controls/plugins"));
        AnalyserOnLine::Start(Instrument(Family::VKT, 1), CPristroj::kVKT, QStringLiteral("trafostanice"));
        entry->SetValueMask(kMask);
    }

    void Serve(const Served& row)
    {
        CVKTConfig config;
        config.SetVtPrimary(row.vtPrimary);
        config.SetCtPrimary(row.ctPrimary);
        config.SetConnection(row.connection);
        sim::Bytes image(CVKTConfig::kImageSize);
        config.ToRaw(image.data());
        const Measured values = row.values;
        const BYTE counter = NextCounter();
        line.WithInstrument(1, [&](Instrument& i) {
            i.blocks[0x26] = image;
            i.identification[2] = BYTE(row.model >> 8);
            i.identification[3] = BYTE(row.model);
            i.SetCommand(0x3A, [values, counter](Instrument&, const sim::Frame& frame) {
                if (frame.data.size() != 2)
                    return sim::Response::None();
                return sim::Response::Data(values.Reply(WORD(frame.data[0] << 8 | frame.data[1]), counter));
            });
        });
    }
};

// The VKT windows the table reads.
struct VKTWindows {
    using Thread = CVKTMereni;
    using View = CVKTAktMer;
    using Dialog = CVKTHodnotyDlg;
    static constexpr const char* kSection = "Obecne nastaveni vkt";
    static void AddLiveTemplate(ui::CDocManager& docs) { analysers_vkt::AddVKTLiveTemplate(docs); }
    static ui::CView* OpenLive(ui::CDocManager& docs, CPristroj& entry) { return OpenVKTLive(docs, entry); }
    static void OpenPanel(CPristroj& entry) { OpenVKTPanel(entry); }
    static CVKTPristrojPlochaFrm* FindPanel(const CPristroj& entry) { return FindVKTPanel(entry); }
    static void ClosePanel(CPristroj& entry) { CloseVKTPanel(entry); }
    static controls::CPanelControl* LiveControl(const View& view) { return view.PanelControl(); }
    static bool StepTo(controls::CPanelControl* control, int screen)
    {
        // Down through the groups; the right key steps along a harmonic ring.
        const bool ring = screen > 10 && screen < 35;
        if (!displaytable::StepTo(control, kScenar, screen, ring ? kRightKey : kDownKey))
            return false;
        // A harmonic order shown by the right key gives way to the host's
        // values on the second tick.
        control->tick(control->timerIds().value(0));
        control->tick(control->timerIds().value(0));
        return true;
    }
};

TEST_F(VKTDisplayTable, PanelAndValuesShowWhatTheAnalyserServes)
{
    Start();
    RunTable<VKTWindows, Served>({Direct(), Transformers(), TransformersInRange(), UnknownModel(), FlaggedPhase(),
                                  HarmonicsWithoutValue()},
                                 [this](const Served& row) { Serve(row); });
}

// Bit 4 of the model word makes a VKT33, bits 0 and 1 the inputs and bits
// 8 to 10 the interface; the firmware is the version's high byte and its
// low byte in two decimal digits.
TEST_F(VKTDisplayTable, InformationShowsTheServedIdentification)
{
    Start();
    RunInformation<VKTWindows>({
        {"VKT33 RI on 485", 0, 0x2113, 0x0123, {"VKT33RI 485", "0", "1.35"}},
        {"VKT44 II on Bluetooth", 2024, 0x2502, 0x020A, {"VKT44II Bluetooth", "2024", "2.10"}},
    });
}

} // namespace
