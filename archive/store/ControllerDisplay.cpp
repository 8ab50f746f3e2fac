/*
 * Turns a controller's decoded values into the texts of the values windows and into front-panel
 * images of four cells, a decimal point, lamp bits and result bits. The values formatters first
 * check the data state, set every text to "--" for any state other than 1, and otherwise scale
 * each raw field by the current or voltage ratio. The panel formatters run the
 * selector-independent steps in PanelCommon, return early when those complete the image, and else
 * fill the cells for the chosen selector. The file keeps no state of its own: each call fills one
 * fresh image or text set.
 */
#include "archive/store/ControllerDisplay.h"

#include "archive/store/ControllerWalk.h"
#include "platform/StringTable.h"

#include <cmath>
#include <cstdlib>

namespace archive::controller {

namespace {

using Image = CControllerPanelImage;

// The signed current fields hold this value when there is no measurement; every formatter tests
// for it before scaling.
constexpr std::int16_t kNoSignedCurrent = 32767;
// An unsigned word (current, voltage, power voltage) equal to this has no value.
constexpr WORD kDisplayNoWord = 0xFFFF;

// ---- Values windows ----------------------------------------------------------

QString NoDataMode(int state)
{
    // Only the low four bits choose the text; any other value, 0 included, reads as data loss.
    switch (state & 0x0F) {
    case 1:
        return platform::LoadString(platform::IDS_STATE_TEST);
    case 2:
        return platform::LoadString(platform::IDS_STATE_AP);
    case 4:
        return platform::LoadString(platform::IDS_STATE_AC);
    default:
        return platform::LoadString(platform::IDS_STATE_DATA_LOSS);
    }
}

QString ModeText(BYTE state)
{
    // Low nibbles 15 and 6 are tested before the high flag bits, so they win over them; among the
    // flags only the first set in the order 0x40, 0x80, 0x10, 0x20 is named.
    if ((state & 0x0F) == 15)
        return platform::LoadString(platform::IDS_STATE_MANUAL);
    if ((state & 0x0F) == 6)
        return QString();
    if (state & 0x40)
        return platform::LoadString(platform::IDS_STATE_U0);
    if (state & 0x80)
        return platform::LoadString(platform::IDS_STATE_I0);
    if (state & 0x10)
        return platform::LoadString(platform::IDS_STATE_P0);
    if (state & 0x20)
        return platform::LoadString(platform::IDS_STATE_C0);
    return QString();
}

std::array<BOOL, 14> Stages(WORD mask)
{
    // Bit i of the mask becomes stage i; bits 14 and 15 are dropped.
    std::array<BOOL, 14> stages{};
    for (int i = 0; i < 14; ++i)
        stages[std::size_t(i)] = (mask >> i) & 1;
    return stages;
}

// Qorin currents: whole hundredths of an ampere, fewer decimals as they grow.
QString QorinAmperes(double hundredths)
{
    // For example 1234 hundredths give 12.34 A and, with one decimal, "12.3"; 5 hundredths give
    // "0.05".
    const double amperes = hundredths * 0.01;
    return QString::number(amperes, 'f', amperes < 10 ? 2 : amperes < 100 ? 1 : 0);
}

double Bar(double value)
{
    // Harmonics without a value become the family's no-bar marker.
    return value == kNoValue ? CDuskarValueTexts::kNoBar : value;
}

// ---- Front panels --------------------------------------------------------------

struct PanelFamily {
    bool duskar;
    // With lampBit4 21 (Qorin) the flags light lamps 21 and 22; with 20 (Duskar) lamps 20 and 21.
    int lampBit4; // lamp of flag bit 4; flag bit 5 lights the next one
    // The lamp lit when the mode is 15.
    int lampManual;
};

constexpr PanelFamily kQorinPanel{false, 21, 20};
constexpr PanelFamily kDuskarPanel{true, 20, 19};

void SetCells(Image& image, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    image.cells = {a, b, c, d};
}

// `value` right-aligned into cells first..last, the point after cell
// `point`. Digits behind the point are always shown; in front of it zeros
// before the first digit are blank, but for the one just before the point
// when `unitZero` ("0.51"). Without a point the last cell shows its digit.
// Dashes and no point when it does not fit.
void PutNumber(Image& image, long long value, int first, int last, int point, bool unitZero)
{
    // The limit is ten to the number of cells: cells 1 to 3 give 1000, so 0 to 999 fit.
    long long limit = 1;
    for (int i = first; i <= last; ++i)
        limit *= 10;
    if (value < 0 || value >= limit) {
        for (int i = first; i <= last; ++i)
            image.cells[std::size_t(i)] = Image::kDash;
        image.point = Image::kNoPoint;
        return;
    }
    // Zeros before this cell are always blank; with a point the cell is the one before the point.
    // Tracing 51 into cells 1..3, point 1, unitZero: cell 3 is 1, cell 2 is 5, cell 1 is 0, giving
    // "0.51"; without unitZero cell 1 is blank, giving ".51".
    const int front = point == Image::kNoPoint ? last : point;
    for (int i = last; i >= first; --i) {
        const bool leading = value == 0 && (i < front || (i == front && point != Image::kNoPoint && !unitZero));
        image.cells[std::size_t(i)] = leading ? Image::kBlank : std::uint32_t(value % 10);
        value /= 10;
    }
    // The point is set only when the number fits; the dash path has cleared it.
    image.point = point;
}

void PutDashes(Image& image)
{
    SetCells(image, Image::kBlank, Image::kDash, Image::kDash, Image::kDash);
    image.point = Image::kNoPoint;
}

void PutPowerFactor(Image& image, std::int8_t cosPhi)
{
    const int v = cosPhi;
    // The power factor is in hundredths from -100 to 100; anything outside that range, or the
    // no-value mark, shows dashes.
    if (v == CQorinAktData::kNoCosPhi || v > 100 || v < -100) {
        PutDashes(image);
        return;
    }
    // Both 100 and -100 show "1.00"; otherwise -87 gives a dash, 0, 8, 7 with the point after cell
    // 1, read as "-0.87".
    if (std::abs(v) == 100) {
        SetCells(image, Image::kBlank, 1, 0, 0);
    } else {
        SetCells(image, v < 0 ? Image::kDash : Image::kBlank, 0, std::uint32_t(std::abs(v) / 10),
                 std::uint32_t(std::abs(v) % 10));
    }
    image.point = 1;
}

// Selector 1 of both families: its lamp, and the power factor unless a
// state symbol is shown.
void ShowPowerFactor(Image& image, std::int8_t cosPhi, bool symbol)
{
    // Lamp 14 marks selector 1 even while a symbol holds the cells.
    image.lamps |= 1u << 14;
    if (!symbol)
        PutPowerFactor(image, cosPhi);
}

// Amperes in three cells: hundredths below 10 A, whole amperes above.
void PutAmperes(Image& image, double amperes)
{
    // 5.127 A rounds to 513 hundredths, shown "5.13"; 51.2 A gives 5120, so whole amperes "51"
    // without a point; from 999.5 A the value no longer fits and shows dashes.
    const long long hundredths = std::llround(amperes * 100);
    if (hundredths < 1000)
        PutNumber(image, hundredths, 1, 3, 1, true);
    else
        PutNumber(image, std::llround(amperes), 1, 3, Image::kNoPoint, true);
}

// Steps 1 to 6: what does not depend on the selector. True when the image
// is complete.
bool PanelCommon(Image& image, const PanelFamily& family, BYTE state, BYTE flags, WORD stageMask, bool mirror,
                 int newData, bool& symbol)
{
    symbol = false;
    // No new data: dashes, result bit 0 and no lamps.
    if (newData == 0) {
        SetCells(image, Image::kBlank, Image::kDash, Image::kDash, Image::kDash);
        image.result = 1;
        return true;
    }
    // A symbol is shown only when newData is exactly 1 and the low nibble of the state is not 6;
    // the first matching flag in the order 0x40, 0x80, 0x10, 0x20 fills the cells, and `symbol`
    // later keeps the selector from overwriting them.
    if (newData == 1 && (state & 0x0F) != 6) {
        if (state & 0x40) {
            SetCells(image, Image::kBlank, Image::kU, Image::kEquals, 0);
            symbol = true;
        } else if (state & 0x80) {
            SetCells(image, Image::kBlank, 1, Image::kEquals, 0);
            symbol = true;
        } else if (state & 0x10) {
            // Duskar always shows the P cell; Qorin shows it only when the P0 string reads "P=0",
            // else cell code 14.
            const bool plainP =
                family.duskar || platform::LoadString(platform::IDS_STATE_P0) == QLatin1String("P=0");
            SetCells(image, Image::kBlank, plainP ? Image::kP : 14u, Image::kEquals, 0);
            symbol = true;
        } else if (state & 0x20) {
            SetCells(image, Image::kBlank, Image::kC, Image::kEquals, 0);
            symbol = true;
        }
    }
    if (flags & 0x01)
        image.lamps |= 1u << 17;
    if (flags & 0x04)
        image.lamps |= 1u << 18;
    if (flags & 0x10)
        image.lamps |= 1u << family.lampBit4;
    if (flags & 0x20)
        image.lamps |= 1u << (family.lampBit4 + 1);
    // Result bit 1 follows flag 0x02, bit 2 flag 0x08; bit 0 is set once the cells need no
    // selector value.
    image.result |= (flags & 0x02) ? 2u : 0u;
    image.result |= (flags & 0x08) ? 4u : 0u;

    std::uint32_t stages = stageMask & 0x3FFFu;
    // Mirroring keeps bits 0 to 5 and reverses bits 6 to 13 onto lamps 19 minus the bit: bit 6
    // lights lamp 13, bit 7 lamp 12, bit 13 lamp 6.
    if (mirror) {
        std::uint32_t mirrored = stages & 0x3Fu;
        for (int bit = 6; bit <= 13; ++bit) {
            if (stages & (1u << bit))
                mirrored |= 1u << (19 - bit);
        }
        stages = mirrored;
    }
    image.lamps |= stages;

    // When newData carries bit 0x10 its low nibble gives the mode in place of the state's. Modes
    // 0, 1, 2 and 4 fill every cell and end the image; mode 15 only adds the manual lamp and goes
    // on.
    const int mode = (newData & 0x10) ? (newData & 0x0F) : (state & 0x0F);
    switch (mode) {
    case 0:
    case 1:
        SetCells(image, 10, 11, 12, 13);
        image.result |= 1;
        return true;
    case 2:
        SetCells(image, Image::kBlank, Image::kBlank, 10, Image::kP);
        image.result |= 1;
        return true;
    case 4:
        SetCells(image, Image::kBlank, Image::kBlank, 10, Image::kC);
        image.result |= 1;
        return true;
    case 15:
        image.lamps |= 1u << family.lampManual;
        break;
    default:
        break;
    }
    // A symbol alone still returns false, so the selector step runs and lights its lamp while
    // leaving the cells alone.
    if (symbol)
        image.result |= 1;
    return false;
}

// A value scaled by tens until it fills three digits (at most three
// steps); the steps place the decimal point that many cells from the right
// (230 V "230", 51.0 A "51.0", 0.51 A ".510").
void PutScaled(Image& image, double value)
{
    int steps = 0;
    // 230 already fills three digits and keeps no point, shown " 230"; 51.0 takes one step to 510
    // with the point after cell 2, " 51.0"; 0.51 takes three steps to 510 with the point after
    // cell 0, ".510". From 9999.5 up the rounded value outgrows four cells and shows dashes.
    while (steps < 3 && value * 10 < 1000) {
        value *= 10;
        ++steps;
    }
    PutNumber(image, std::llround(value), 0, 3, steps == 0 ? Image::kNoPoint : 3 - steps, false);
}

} // namespace

QString NoValueText()
{
    return QStringLiteral("--");
}

QString PercentText(double value, double limit, int decimals)
{
    // The limit itself is already shown as no value.
    return value < limit ? QString::number(value, 'f', decimals) : NoValueText();
}

QString SignedCurrentText(std::int16_t field, double ct, const CArchivNumberFormat& format, bool reactive)
{
    if (field == kNoSignedCurrent)
        return NoValueText();
    // For example field 4000 with ratio 50 gives 4000 × 50 × 0.00025 = 50 A. Reactive texts get
    // the prefix of the signed value and then the magnitude.
    const double amperes = field * ct * 0.00025;
    return reactive ? ReactivePrefix(amperes) + FormatScaled(format, std::fabs(amperes))
                    : FormatScaled(format, amperes);
}

// A power needs both its current and the power voltage word.
QString PowerText(std::int16_t field, WORD voltageP, double vt, double ct, const CArchivNumberFormat& format,
                  bool reactive)
{
    if (field == kNoSignedCurrent || voltageP == kDisplayNoWord)
        return NoValueText();
    // For example field 4000, power voltage 2000 and both ratios 1 give 4000 × 2000 × 0.000075 =
    // 600.
    const double watts = field * double(voltageP) * ct * vt * 0.000075;
    return reactive ? ReactivePrefix(watts) + FormatScaled(format, std::fabs(watts)) : FormatScaled(format, watts);
}

CQorinValueTexts FormatQorinValues(const CQorinAktData& v, int state)
{
    CQorinValueTexts t;
    // The stages of the controller's model stand through an outage too.
    t.layoutModel1Or2 = v.model == 1 || v.model == 2;
    t.layoutModel3Or5 = v.model == 3 || v.model == 5;
    // Every state but 1 blanks all values and bars, leaving only the mode text and the layout
    // flags.
    if (state != 1) {
        t.mode = NoDataMode(state);
        t.cosPhi = t.current = t.thd = t.activeCurrent = t.reactiveCurrent = NoValueText();
        t.harmonicBars.fill(CQorinValueTexts::kNoBar);
        return t;
    }
    t.mode = ModeText(v.state);
    const double ratio = v.GetCtRatio();
    t.cosPhi = v.cosPhi == CQorinAktData::kNoCosPhi ? NoValueText() : QString::number(v.cosPhi * 0.01, 'f', 2);
    // The field must reach 1000 (0.25 after scaling) before THD and harmonics are shown; each
    // harmonic bar also needs to be below 19.5.
    if (v.current * 0.00025 >= 0.25) {
        t.thd = PercentText(v.GetThdI(), 850, 1);
        for (int n = 0; n < QorinAktFields::kHarmonicCount; ++n) {
            const double h = v.GetHarmonicI(n);
            t.harmonicBars[std::size_t(n)] = h < 19.5 ? h : CQorinValueTexts::kNoBar;
        }
    } else {
        t.thd = NoValueText();
        t.harmonicBars.fill(CQorinValueTexts::kNoBar);
    }
    // The product is whole hundredths: field 4000 at ratio 1 gives 100, shown "1.00".
    t.current = v.current == kDisplayNoWord ? NoValueText() : QorinAmperes(std::round(v.current * ratio * 0.025));
    t.activeCurrent =
        v.activeCurrent == kNoSignedCurrent ? NoValueText() : QorinAmperes(std::round(v.activeCurrent * ratio * 0.025));
    if (v.reactiveCurrent == kNoSignedCurrent) {
        t.reactiveCurrent = NoValueText();
    } else {
        const double hundredths = std::round(v.reactiveCurrent * ratio * 0.025);
        // The sign goes into the prefix; the amperes are formatted from the magnitude.
        t.reactiveCurrent = ReactivePrefix(hundredths) + QorinAmperes(std::fabs(hundredths));
    }
    t.stages = Stages(v.stageMask);
    t.progress = v.byte34;
    t.modelIndex = v.model;
    return t;
}

CDuskarValueTexts FormatDuskarValues(const CDuskarAktData& v, int state, const CVKRatioScales& scales)
{
    CDuskarValueTexts t;
    // The stages of the controller's model stand through an outage too.
    t.layoutModel17Or18 = v.model == 17 || v.model == 18;
    t.layoutModel19Or21 = v.model == 19 || v.model == 21;
    if (state != 1) {
        t.mode = NoDataMode(state);
        for (QString* text : {&t.cosPhi, &t.angle, &t.frequency, &t.voltage, &t.current, &t.activeCurrent,
                              &t.reactiveCurrent, &t.missingCurrent, &t.activePower, &t.reactivePower,
                              &t.missingPower, &t.lowVoltage, &t.thdU, &t.thdI, &t.chl, &t.temperature})
            *text = NoValueText();
        t.harmonicBarsU.fill(CDuskarValueTexts::kNoBar);
        t.harmonicBarsI.fill(CDuskarValueTexts::kNoBar);
        return t;
    }
    t.mode = ModeText(v.state);
    const double ct = v.GetCtRatio();
    const double vt = v.GetVtRatio();
    // A current field below 7 hides the power factor and the angle too.
    if (v.cosPhi == CDuskarAktData::kNoCosPhi || v.current < 7) {
        t.cosPhi = t.angle = NoValueText();
    } else {
        t.cosPhi = QString::number(v.cosPhi * 0.01, 'f', 2);
        t.angle = QString::number(v.word1E);
    }
    t.frequency = v.freqCode == 0xFF ? NoValueText() : QString::number(v.GetFrequency(), 'f', 1);
    // The cast lets the no-value test see the unsigned word pattern.
    const WORD voltage = WORD(v.voltage);
    t.voltage = voltage == kDisplayNoWord ? NoValueText() : FormatScaled(scales.voltage, voltage * vt * 0.1);
    t.current = v.current == kDisplayNoWord ? NoValueText() : FormatScaled(scales.current, v.current * ct * 0.00025);
    t.activeCurrent = SignedCurrentText(v.activeCurrent, ct, scales.current, false);
    t.reactiveCurrent = SignedCurrentText(v.reactiveCurrent, ct, scales.current, true);
    t.missingCurrent = SignedCurrentText(v.missingCurrent, ct, scales.current, true);
    t.temperature = v.temperature == 127 ? NoValueText() : QString::number(v.temperature);
    const WORD voltageP = WORD(v.voltageP);
    t.activePower = PowerText(v.activeCurrent, voltageP, vt, ct, scales.power, false);
    t.reactivePower = PowerText(v.reactiveCurrent, voltageP, vt, ct, scales.power, true);
    t.missingPower = PowerText(v.missingCurrent, voltageP, vt, ct, scales.power, true);
    t.lowVoltage = QString::number(v.byte4B != 0 ? 1 : 0);

    // The top bit of ctWord raises the least current for current harmonics and THD from 40 to 200.
    const bool currentTooSmall = (v.ctWord & 0x8000) ? v.current < 200 : v.current < 40;
    for (int n = 0; n < DuskarAktFields::kHarmonicCount; ++n) {
        t.harmonicBarsI[std::size_t(n)] =
            currentTooSmall ? CDuskarValueTexts::kNoBar : Bar(v.GetHarmonic(n, CDuskarAktData::kCurrent));
        t.harmonicBarsU[std::size_t(n)] = Bar(v.GetHarmonic(n, CDuskarAktData::kVoltage));
    }
    t.thdI = currentTooSmall ? NoValueText() : PercentText(v.GetThd(CDuskarAktData::kCurrent), 850, 1);
    t.thdU = PercentText(v.GetThd(CDuskarAktData::kVoltage), 850, 1);
    const double chl = v.GetChl();
    // CHL is shown up to and including 1000.
    t.chl = chl <= 1000 ? QString::number(chl, 'f', 0) : NoValueText();
    t.stages = Stages(v.stageMask);
    t.progress = v.byte28;
    t.modelIndex = v.model;
    return t;
}

CControllerPanelImage FormatQorinPanel(const CQorinAktData& v, int state, int selector)
{
    Image image;
    bool symbol = false;
    // Models 1 and 2 mirror the upper stage lamps.
    const bool mirror = v.model == 1 || v.model == 2;
    // When the common steps complete the image, no selector lamp is lit.
    if (PanelCommon(image, kQorinPanel, v.state, v.flags, v.stageMask, mirror, state, symbol))
        return image;
    const double ratio = v.GetCtRatio();
    const bool measurable = v.current * 0.00025 >= 0.25;
    // The caller's first cell marks the kind of current; no value dashes cells 1 to 3 through
    // PutNumber with -1; only the magnitude is shown.
    auto putCurrent = [&](int field, bool noValue, std::uint32_t firstCell) {
        if (symbol)
            return;
        image.cells[0] = firstCell;
        if (noValue) {
            PutNumber(image, -1, 1, 3, Image::kNoPoint, true);
            return;
        }
        PutAmperes(image, std::fabs(field * 0.00025 * ratio));
    };
    switch (selector) {
    case 1:
        ShowPowerFactor(image, v.cosPhi, symbol);
        break;
    case 2:
        image.lamps |= 1u << 15;
        putCurrent(v.current, v.current == kDisplayNoWord, Image::kBlank);
        break;
    case 3: {
        image.lamps |= 1u << 16;
        if (symbol)
            break;
        const double thd = v.GetThdI();
        // The panel hides THD from 840, the values window from 850.
        if (thd < 840) {
            image.cells[0] = Image::kBlank;
            PutNumber(image, std::llround(thd), 1, 3, Image::kNoPoint, true);
        } else {
            PutDashes(image);
        }
        break;
    }
    case 21:
        image.lamps |= 1u << 15;
        // A negative active current also lights lamp 21, which flag bit 0x10 lights on this family
        // as well.
        if (v.activeCurrent < 0 && v.activeCurrent != kNoSignedCurrent)
            image.lamps |= 1u << 21;
        putCurrent(v.activeCurrent, v.activeCurrent == kNoSignedCurrent, 20);
        break;
    case 22:
        image.lamps |= 1u << 15;
        // A negative reactive current puts the C cell first, any other value cell code 19.
        putCurrent(v.reactiveCurrent, v.reactiveCurrent == kNoSignedCurrent, v.reactiveCurrent < 0 ? Image::kC : 19u);
        break;
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36: {
        image.lamps |= 1u << 16;
        if (symbol)
            break;
        // Selectors 31 to 36 show harmonics 0 to 5.
        const double h = v.GetHarmonicI(selector - 31);
        if (measurable && h < 19.5) {
            // Tenths of a percent for the point after cell 1: " 4.7 ".
            PutNumber(image, std::llround(h * 10), 0, 2, 1, true);
            // The last cell stays blank, since the number fills cells 0 to 2.
            image.cells[3] = Image::kBlank;
        } else {
            PutDashes(image);
        }
        break;
    }
    default:
        break;
    }
    return image;
}

CControllerPanelImage FormatDuskarPanel(const CDuskarAktData& v, int state, int selector)
{
    Image image;
    bool symbol = false;
    if (PanelCommon(image, kDuskarPanel, v.state, v.flags, v.stageMask, false, state, symbol))
        return image;
    // No value on this panel is a dash in the first cell and blanks after it.
    auto noValue = [&image] {
        SetCells(image, Image::kDash, Image::kBlank, Image::kBlank, Image::kBlank);
        image.point = Image::kNoPoint;
    };
    switch (selector) {
    case 1:
        ShowPowerFactor(image, v.cosPhi, symbol);
        break;
    case 2:
        image.lamps |= 1u << 15;
        if (symbol)
            break;
        if (v.current == kDisplayNoWord)
            noValue();
        else
            PutScaled(image, v.current * v.GetCtRatio() * 0.00025);
        break;
    case 3: {
        image.lamps |= 1u << 16;
        if (symbol)
            break;
        const double vt = v.GetVtRatio();
        if (WORD(v.voltage) == kDisplayNoWord)
            noValue();
        else
            PutScaled(image, WORD(v.voltage) * vt * 0.1 / (vt > 1 ? 1000 : 1));
        break;
    }
    default:
        // Any other selector blanks every cell unless a symbol holds them.
        if (!symbol)
            SetCells(image, Image::kBlank, Image::kBlank, Image::kBlank, Image::kBlank);
        break;
    }
    return image;
}

} // namespace archive::controller
