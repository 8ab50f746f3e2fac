// What a VKR analyser's windows show, read off them against what the
// simulated analyser serves: the front panel at every screen, in the live
// window and in the floating panel, and the values dialog of both, at the
// values where the formats change (zero, amperes below and above 10, kilo-
// and megavolts behind transformers, negative values, no value, the
// largest value a row holds and the first it does not). The expected texts
// are worked out by hand from the values served.
#include "DisplayTable.h"

#include "analysers_vk/VKR01Doc.h"
#include "analysers_vk/VKRAktMer.h"
#include "analysers_vk/VKRHodnotyDlg.h"
#include "analysers_vk/VKRPlochaDlg.h"
#include "analysers_vk/VKRPristrojPlochaFrm.h"
#include "link/MereniVK.h"
#include "model/VKRAktData.h"
#include "model/VKRConfig.h"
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
// The "next screen" key, in units of 512.
constexpr controls::PanelRect kNextKey{391, 404, 464, 477};
constexpr std::int16_t kNo = CVKRAktData::kNoValue16;

// The 90 bytes of a VKR measurement, primary values.
struct Measured {
    std::array<float, 3> u{}, i{}, uLine{}, p{}, q{};
    std::array<std::int16_t, 3> angle{}, thdU{}, thdI{}, thdULine{};
    std::int16_t temperature = 0;
    std::int16_t frequency = 0;

    sim::Bytes Image(BYTE counter) const
    {
        sim::Bytes image(CVKRAktData::kImageSize, 0);
        for (std::size_t k = 0; k < 3; ++k) {
            CPrevodTyp::PutFloat(&image[4 * k], u[k]);
            CPrevodTyp::PutFloat(&image[12 + 4 * k], i[k]);
            CPrevodTyp::PutFloat(&image[24 + 4 * k], uLine[k]);
            CPrevodTyp::PutFloat(&image[36 + 4 * k], p[k]);
            CPrevodTyp::PutWord(&image[48 + 2 * k], WORD(angle[k]));
            CPrevodTyp::PutWord(&image[54 + 2 * k], WORD(thdU[k]));
            CPrevodTyp::PutWord(&image[60 + 2 * k], WORD(thdI[k]));
            CPrevodTyp::PutWord(&image[66 + 2 * k], WORD(thdULine[k]));
            CPrevodTyp::PutFloat(&image[72 + 4 * k], q[k]);
        }
        CPrevodTyp::PutWord(&image[84], WORD(temperature));
        CPrevodTyp::PutWord(&image[86], WORD(frequency));
        image[88] = counter;
        image[89] = 0;
        return image;
    }
};

struct Served {
    const char* name;
    DWORD vtPrimary; // hundredths: 100 is a ratio of 1
    DWORD ctPrimary; // bit 31: times 0.2
    Measured values;
    displaytable::PanelRows panel; // screen -> three rows and the prefix
    displaytable::FieldRows dialog;
};

Served Direct()
{
    // Ratios 1: U "%0.1f" V, I "%0.3f" A, powers "%0.0f" W. A negative
    // voltage and current of phase 3 are shown with their "E" mark in the
    // dialog and a blinking row on the panel.
    Measured m;
    m.u = {230.06f, 0.0f, -231.0f};
    m.i = {4.9996f, 12.5f, -2.0f};
    m.uLine = {398.5f, 400.0f, 0.0f};
    m.p = {1000.0f, -500.0f, 200.0f};
    m.q = {100.0f, -100.0f, 0.0f};
    m.angle = {0, 15708, kNo};
    m.thdU = {250, 1000, kNo};
    m.thdI = {240, 0, 12345};
    m.thdULine = {255, 125, 0};
    m.temperature = 2150;
    m.frequency = 5000;
    return {"Direct", 100, 1, m,
            {
                {1, {"399", "400", "0", ""}},
                {2, {"230", "0", "~231", ""}},
                {3, {"5.0", "12.5", "~2.0", ""}},
                {4, {"1.00", "0.50!", "~0.20", "k"}},
                {5, {"-3-", "~700", "", ""}},
                {6, {"100", "100!", "~0", ""}},
                {7, {"-3-", "~0", "", ""}},
                {8, {"0.87", "---", "---", ""}},
                {9, {"3", "0.43", "", ""}},
                {10, {"1.00", "c.00!", "---", ""}},
                {11, {"2.55", "1.25", "0.00", ""}},
                {12, {"2.5", "10.0", "---", ""}},
                {13, {"2", "0", "123", ""}},
                {14, {"", "50.0", "", ""}},
                {15, {"", "22", "", ""}},
            },
            {
                {1021, "230.1"}, {1022, "0.0"},   {1023, "E231.0"}, {1033, "398.5"}, {1034, "400.0"}, {1035, "0.0"},
                {1024, "5.000"}, {1025, "12.500"}, {1026, "E2.000"}, {1213, "1000"}, {1214, "-500"},  {1215, "E200"},
                {1217, "100"},   {1218, "-100"},  {1219, "E0"},     {1221, "1150"},  {1222, "0"},     {1223, "E462"},
                {1225, "0.87"},  {1226, "--"},    {1227, "0.43"},   {1027, "L+1.00"}, {1028, "C-0.00"}, {1029, "--"},
                // Distortion in hundredths of a per cent, rounded once.
                {1038, "2.5"},   {1039, "10.0"},  {1040, "--"},     {1041, "2.4"},   {1042, "0.0"},   {1043, "123.5"},
                {CVKRHodnotyDlg::IdFirstThdUs, "2.6"}, {CVKRHodnotyDlg::IdFirstThdUs + 1, "1.3"},
                {CVKRHodnotyDlg::IdFirstThdUs + 2, "0.0"},
                {1049, "50.00"}, {1048, "21.50"}, {1216, "700"},    {1220, "0"},     {1224, "1612"},  {1228, "0.43"},
                {1304, "U L-N[V]"}, {1305, "U L-L[V]"}, {1306, "I[A]"}, {1301, "P[W]"}, {1302, "Q[var]"}, {1303, "S[VA]"},
            }};
}

Served Transformers()
{
    // VT 22000 (kV "%0.2f"), CT 2000 (kA "%0.3f"), powers in MW ("%0.2f");
    // reactive powers at the largest a row holds (1e9) and just above it.
    Measured m;
    m.u = {127017.0f, 126500.0f, 127999.0f};
    m.i = {1000.0f, 2000.0f, 10.0f};
    m.uLine = {219996.0f, 220004.0f, 0.0f};
    m.p = {1.2e8f, -2.4e8f, 1.2e6f};
    m.q = {1.0e9f, 1.0001e9f, 0.0f};
    m.angle = {-100, 20000, -20000};
    m.thdU = {0, 0, 0};
    m.thdI = {0, 0, 0};
    m.thdULine = {0, 0, 0};
    m.temperature = -1250;
    m.frequency = kNo;
    return {"Transformers", 22000, 0x80000000u | 10000, m,
            {
                {1, {"220", "220", "0", "k"}},
                {2, {"127", "127", "128", "k"}},
                {3, {"1.00", "2.00", "0.01", "k"}},
                {4, {"120", "240!", "1", "M"}},
                {5, {"-3-", "119!", "", "M"}},
                {6, {"999", "---", "0", "M"}},
                {7, {"-3-", "---", "", ""}},
                {10, {"1.00", "c.42!", "0.42!", ""}},
                {14, {"", "---", "", ""}},
                {15, {"", "---", "", ""}},
            },
            {
                {1021, "127.02"}, {1022, "126.50"}, {1023, "128.00"}, {1033, "220.00"}, {1034, "220.00"},
                {1035, "0.00"},   {1024, "1.000"},  {1025, "2.000"},  {1026, "0.010"},  {1213, "120.00"},
                {1214, "-240.00"}, {1215, "1.20"},  {1217, "1000.00"}, {1218, "1000.10"}, {1219, "0.00"},
                {1216, "-118.80"}, {1220, "2000.10"}, {1027, "C+1.00"}, {1028, "C-0.42"}, {1029, "L-0.42"},
                {1049, "--"},     {1048, "-12.50"},
                {1304, "U L-N[kV]"}, {1305, "U L-L[kV]"}, {1306, "I[kA]"}, {1301, "P[MW]"}, {1302, "Q[Mvar]"},
                {1303, "S[MVA]"},
            }};
}

class VKRDisplayTable : public displaytable::AnalyserOnLine {
protected:
    void Start() { AnalyserOnLine::Start(Instrument(Family::VKR, 1), CPristroj::kVKR, QStringLiteral("vyvod")); }

    void Serve(const Served& row)
    {
        CVKRConfig config;
        config.SetVtPrimary(row.vtPrimary);
        config.SetCtPrimary(row.ctPrimary);
        config.SetConnection(CVKRConfig::Star);
        BYTE raw[CVKRConfig::kImageSize];
        config.ToRaw(raw);
        const sim::Bytes values = row.values.Image(NextCounter());
        line.WithInstrument(1, [&](Instrument& i) {
            i.blocks[0x16] = sim::Bytes(raw, raw + CVKRConfig::kImageSize);
            i.blocks[0x3A] = values;
        });
    }
};

// The VKR windows the table reads.
struct VKRWindows {
    using Thread = CVKRMereni;
    using View = CVKRAktMer;
    using Dialog = CVKRHodnotyDlg;
    static constexpr const char* kSection = "Obecne nastaveni vkr";
    static void AddLiveTemplate(ui::CDocManager& docs) { analysers_vk::AddVKRLiveTemplate(docs); }
    static ui::CView* OpenLive(ui::CDocManager& docs, CPristroj& entry) { return OpenVKRLive(docs, entry); }
    static void OpenPanel(CPristroj& entry) { OpenVKRPanel(entry); }
    static CVKRPristrojPlochaFrm* FindPanel(const CPristroj& entry) { return FindVKRPanel(entry); }
    static void ClosePanel(CPristroj& entry) { CloseVKRPanel(entry); }
    static controls::CPanelControl* LiveControl(const View& view) { return view.Panel()->Control(); }
    static bool StepTo(controls::CPanelControl* control, int screen)
    {
        return displaytable::StepTo(control, kScenar, screen, kNextKey, 512);
    }
};

TEST_F(VKRDisplayTable, PanelAndValuesShowWhatTheAnalyserServes)
{
    Start();
    RunTable<VKRWindows, Served>({Direct(), Transformers()}, [this](const Served& row) { Serve(row); });
}

// A VKR does not tell its serial number: whatever number word it answers,
// the dialog says it cannot be determined.
TEST_F(VKRDisplayTable, InformationShowsTheServedIdentification)
{
    Start();
    RunInformation<VKRWindows>({
        {"VKR", 4321, 0x1000, 0x0021, {"VKR", "Nelze určit.", "2.1"}},
    });
}

} // namespace
