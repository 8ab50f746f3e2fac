/*
 * Turns the latest record of an archive store into what the instrument screens show: four panel
 * values with flag nibbles for one screen, or the texts and harmonic bars of the values dialog.
 * GetPanelValues and FillValuesDialog read the display settings and the latest record from the
 * store, then hand both to PanelValues or FormatValues. A Channels object built from the
 * connection type and the record's two status bytes decides, for each channel, whether a quantity
 * exists and whether it is overloaded or zero. The helpers then scale the stored words by fixed
 * factors and the transformer ratios.
 */
#include "archive/store/VKTDisplayValues.h"

#include "archive/store/VKTArchivData.h"
#include "archive/store/VKTFormats.h"
#include "model/ValueChecks.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>

namespace {

using Panel = CVKTPanelValues;
// The averaged value kind, passed to every record getter here.
constexpr int kDisplayAverage = CAktData::Average;
// Harmonic index n runs over both arrays: an even n is the odd order n + 1, an odd n is the even
// order n + 1.
constexpr int kOrders = CAktOddHarmonics::kCount + CAktEvenHarmonics::kCount;
// A stored word with this value means the instrument gave no value; it is checked before any
// scaling.
constexpr WORD kNoWord = 0xFFFF;
// "-N-" means the quantity does not exist for this channel or connection; "--" means it exists but
// has no value.
const QString kDisplayNotConnected = QStringLiteral("-N-");
const QString kDisplayMissing = QStringLiteral("--");
const QString kDisplayZeroText = QStringLiteral("0.0");

QString Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The channel rules of a connection type k for channel c (0 to 3), and the
// overload and zero flags of a record (bit c voltage, bit c + 4 current).
struct Channels {
    int k;
    BYTE over;
    BYTE zero;

    // Status A holds the overload bits and status B the zero bits.
    Channels(const CAktData& v, int connectionType)
        : k(connectionType), over(v.GetStatusA()), zero(v.GetStatusB())
    {
    }

    // Connection 0 has only channel 0 and connection 1 has channels 0 and 1. Channel 3 exists only
    // with connection 5; for example, k = 1 and c = 2 gives true.
    bool NoVoltage(int c) const { return (k == 0 && c > 0) || (k == 1 && c > 1) || (k != 5 && c == 3); }
    // Connection 4 also has no current on channel 1.
    bool NoCurrent(int c) const { return NoVoltage(c) || (k == 4 && c == 1); }
    // Per-phase powers, power factors and phase angles.
    bool NoPhaseValue(int c) const
    {
        // Connection 4 has no per-phase values at all, and connection 1 lacks channel 2.
        return (k == 0 && c > 0) || (k == 1 && c == 2) || k == 4 || (k != 5 && c == 3);
    }
    // A mask of the phases 0 to 2 that count for the sums: 0 and 1 for connection 1, 0 and 2 for
    // connection 4, all three otherwise.
    int InUse() const { return k == 1 ? 0b011 : k == 4 ? 0b101 : 0b111; }

    bool OverU(int c) const { return over & (0x01 << c); }
    bool OverI(int c) const { return over & (0x10 << c); }
    // True if either the voltage bit or the current bit of c is set; for c = 1 the mask is 0x22.
    bool OverPhase(int c) const { return over & (0x11 << c); }
    bool ZeroU(int c) const { return zero & (0x01 << c); }
    bool ZeroI(int c) const { return zero & (0x10 << c); }
    bool ZeroPhase(int c) const { return zero & (0x11 << c); }
    // For k = 4 the mask is 0x05 | 0x50 = 0x55, so only overloads on the phases in use count.
    bool OverInUse() const { return over & (InUse() | InUse() << 4); }
};

double RatioU(const CVKTDisplaySettings& s, int c)
{
    // Only channel 3, the fourth input, has its own ratios.
    return c == 3 ? s.voltageRatio4 : s.voltageRatio;
}

double RatioI(const CVKTDisplaySettings& s, int c)
{
    return c == 3 ? s.currentRatio4 : s.currentRatio;
}

// The record holds channel c's phase values.
bool Present(const CAktData& v, int c)
{
    // A record without a phase block for c never holds its values, whatever its selection word
    // says.
    if (!v.GetPhase(c))
        return false;
    const WORD selection = v.GetSelection();
    // A described record holds every phase it has. Otherwise bit c and bit 4 of the selection must
    // both be set; for example, selection 0x13 gives channels 0 and 1.
    return v.IsDescribed() || ((selection & (1 << c)) && (selection & 0x10));
}

// The stored word of harmonic order n + 1 of a channel that holds it.
WORD HarmonicWord(const CAktData& v, bool voltage, int c, int n)
{
    // Current channels follow the four voltage channels in the harmonic tables.
    const int channel = voltage ? c : c + 4;
    // For example, n = 4 is order 5, odd array index 2, and n = 1 is order 2, even array index 0.
    return n % 2 == 0 ? v.GetOddHarmonics(channel)->values[std::size_t(n / 2)]
                      : v.GetEvenHarmonics(channel)->values[std::size_t((n - 1) / 2)];
}

// ---- Panel ---------------------------------------------------------------------

// One value with its flag nibble.
struct Display {
    float value = 0.0f;
    // The flag nibble of one display, which Panel::Flag moves into that display's place in the
    // panel flags.
    int bits = 0;

    static Display Flagged(int bits) { return {0.0f, bits}; }
    static Display Shown(double value, bool overloaded)
    {
        // An overloaded value is still shown, with the overload flag beside it.
        return {float(value), overloaded ? Panel::kOverload : 0};
    }
};

// A per-phase power quantity of screens 3 to 6, unscaled (W, var, VA at the
// instrument's inputs).
double PhasePower(const CAktPhase& ph, int screen)
{
    // Screen 3 is active, screen 4 reactive and any other screen apparent power. The factor 5e-6
    // is the voltage scale 0.025 times the current scale 0.0002 of the words.
    switch (screen) {
    case 3:
        return ph.activePower;
    case 4:
        return ph.reactivePower;
    default:
        return double(ph.voltage) * double(ph.current) * 5e-6;
    }
}

double PowerFactor(double p, double s)
{
    // Clamped to 1; the caller makes sure s is above zero.
    return std::min(std::fabs(p) / s, 1.0);
}

Display PowerDisplay(const CAktData& v, const Channels& ch, const CVKTDisplaySettings& s, int d, int screen)
{
    // The per-phase powers use only the ratios of the first three inputs, because d < 3 there.
    const double ratio = double(s.voltageRatio) * double(s.currentRatio);
    if (d < 3) {
        const CAktPhase* ph = v.GetPhase(d);
        // Present also makes sure ph is not null before it is dereferenced below.
        if (ch.NoPhaseValue(d) || !Present(v, d))
            return Display::Flagged(Panel::kNoQuantity);
        if (ch.ZeroPhase(d))
            return Display::Flagged(Panel::kZero);
        if (screen == 6) {
            const double apparent = PhasePower(*ph, 5);
            // With no apparent power the power factor cannot be computed, so the display gets no
            // value.
            if (apparent < 1e-18)
                return Display::Flagged(Panel::kNoValue);
            // The power factor is left unscaled, since the ratios would cancel in p / s.
            return Display::Shown(PowerFactor(ph->activePower, apparent), ch.OverPhase(d));
        }
        return Display::Shown(PhasePower(*ph, screen) * ratio, ch.OverPhase(d));
    }
    // Display 4: the three-phase value over the phases in use, the record's
    // own sum, which the values dialog and the archive show too.
    const int k = ch.k;
    // The total power factor stays unscaled, like the per-phase one.
    if (screen == 6) {
        if (!v.HasTotalPowerFactor(k, kDisplayAverage))
            return Display::Flagged(Panel::kNoQuantity);
        const double pf = v.GetTotalPowerFactor(k, kDisplayAverage);
        // Above 1: no apparent power to divide by.
        if (ch.OverInUse() || pf > 1.0)
            return Display::Flagged(Panel::kNoValue);
        return Display::Shown(pf, false);
    }
    const bool has = screen == 3   ? v.HasTotalActivePower(k, kDisplayAverage, 0)
                     : screen == 4 ? v.HasTotalReactivePower(k, kDisplayAverage, 0)
                                   : v.HasTotalApparentPower(k, kDisplayAverage);
    if (!has)
        return Display::Flagged(Panel::kNoQuantity);
    const double total = screen == 3   ? v.GetTotalActivePower(k, kDisplayAverage, 0)
                         : screen == 4 ? v.GetTotalReactivePower(k, kDisplayAverage, 0)
                                       : v.GetTotalApparentPower(k, kDisplayAverage);
    // The record's no-value marker is shown as no value, never scaled.
    if (total == kNoValue)
        return Display::Flagged(Panel::kNoValue);
    return Display::Shown(total * ratio, ch.OverInUse());
}

Display LineVoltageDisplay(const CAktData& v, const Channels& ch, const CVKTDisplaySettings& s, int d)
{
    // For screen 0, PanelDisplay has already checked Present, so the phase is there.
    const CAktPhase& ph = *v.GetPhase(d);
    // On screen 0 the fourth display shows the unbalance in units of 0.01. It exists only from
    // connection 2 up and is hidden by an overload on any of voltages 0 to 2.
    if (d == 3) {
        // The unbalance the instrument gives in the fourth input's line slot.
        if (ch.k < 2)
            return Display::Flagged(Panel::kNoQuantity);
        if ((ch.over & 0x07) || ph.lineVoltage == kNoWord)
            return Display::Flagged(Panel::kNoValue);
        return Display::Shown(ph.lineVoltage * 0.01, false);
    }
    // Line voltages need two phases: connection 0 has none, and connection 1 has only the one
    // between phases 0 and 1.
    if (ch.k == 0 || (ch.k == 1 && d > 0))
        return Display::Flagged(Panel::kNoQuantity);
    // Line voltage d lies between phase d and the next, with 2 wrapping to 0. It counts as zero
    // only if both phases are zero, and as overloaded if either one is.
    const int other = (d + 1) % 3;
    if (ch.ZeroU(d) && ch.ZeroU(other))
        return Display::Flagged(Panel::kZero);
    return Display::Shown(ph.lineVoltage * 0.025 * s.voltageRatio, ch.OverU(d) || ch.OverU(other));
}

Display HarmonicDisplay(const CAktData& v, const Channels& ch, const CVKTDisplaySettings& s, int c, bool voltage,
                        int order)
{
    if (voltage ? ch.NoVoltage(c) : ch.NoCurrent(c))
        return Display::Flagged(Panel::kNoQuantity);
    // Orders start at 1, while the harmonic index starts at 0.
    if (!v.HasHarmonic(voltage, c, order - 1))
        return Display::Flagged(Panel::kNoQuantity);
    if (voltage ? ch.OverU(c) || ch.ZeroU(c) : ch.OverI(c) || ch.ZeroI(c))
        return Display::Flagged(Panel::kNoValue);
    const WORD stored = HarmonicWord(v, voltage, c, order - 1);
    if (stored == kNoWord)
        return Display::Flagged(Panel::kNoValue);
    // The word is read as signed 16 bits. Voltage harmonics are in units of 0.01, and current ones
    // use the current scale and ratio of the channel.
    const double word = std::int16_t(stored);
    return Display::Shown(voltage ? word * 0.01 : word * 0.0002 * RatioI(s, c), false);
}

Display PanelDisplay(const CAktData& v, const Channels& ch, const CVKTDisplaySettings& s, int d, int screen)
{
    // The power screens come first: their fourth display shows the record's totals, so it does not
    // need phase 3.
    if (screen >= 3 && screen <= 6)
        return PowerDisplay(v, ch, s, d, screen);
    if (!Present(v, d))
        return Display::Flagged(Panel::kNoQuantity);
    const int c = d;
    const CAktPhase& ph = *v.GetPhase(c);
    switch (screen) {
    case 0:
        return LineVoltageDisplay(v, ch, s, d);
    case 1:
        if (ch.NoVoltage(c) || ch.k == 4)
            return Display::Flagged(Panel::kNoQuantity);
        if (ch.ZeroU(c))
            return Display::Flagged(Panel::kZero);
        // For example, a word of 9200 times 0.025 gives 230, then the channel's voltage ratio is
        // applied.
        return Display::Shown(ph.voltage * 0.025 * RatioU(s, c), ch.OverU(c));
    case 2:
        if (ch.NoCurrent(c))
            return Display::Flagged(Panel::kNoQuantity);
        if (ch.ZeroI(c))
            return Display::Flagged(Panel::kZero);
        // For example, a word of 5000 times 0.0002 gives 1.0, then the channel's current ratio is
        // applied.
        return Display::Shown(ph.current * 0.0002 * RatioI(s, c), ch.OverI(c));
    case 7:
        if (ch.NoPhaseValue(c))
            return Display::Flagged(Panel::kNoQuantity);
        if (ch.OverPhase(c) || ch.ZeroPhase(c))
            return Display::Flagged(Panel::kNoValue);
        // The angle is shown as stored, with no scaling or overload flag.
        return Display::Shown(ph.angle, false);
    case 8:
        if (ch.NoVoltage(c))
            return Display::Flagged(Panel::kNoQuantity);
        if (ch.OverU(c) || ch.ZeroU(c))
            return Display::Flagged(Panel::kNoValue);
        return Display::Shown(ph.thdU * 0.01, false);
    case 9:
        if (ch.NoCurrent(c))
            return Display::Flagged(Panel::kNoQuantity);
        if (ch.OverI(c) || ch.ZeroI(c) || ph.thdI == kNoWord)
            return Display::Flagged(Panel::kNoValue);
        return Display::Shown(ph.thdI * 0.01, false);
    // On the last screen, display 1 shows the frequency and display 3 the temperature, both in
    // units of 0.01; a frequency word of 5000 gives 50.00.
    case Panel::kLastScreen:
        if (d == 1)
            return Display::Shown(v.GetFrequencyWord() * 0.01, false);
        if (d == 3)
            return Display::Shown(v.GetTemperatureWord() * 0.01, false);
        return Display::Flagged(Panel::kNoQuantity);
    default:
        // Screen 10 is voltage harmonic order 1 and screen 34 order 25; screen 35 is current order
        // 1.
        return screen <= 34 ? HarmonicDisplay(v, ch, s, c, true, screen - 9)
                            : HarmonicDisplay(v, ch, s, c, false, screen - 34);
    }
}

// ---- Dialog --------------------------------------------------------------------

QString CosPhiText(double phi)
{
    // The prefix comes from the range phi falls in, split at 1.570795, 0 and -1.570795; for
    // example, phi = 0.5 gives "L+0.88".
    const char* prefix = phi > 1.570795 ? "C-" : phi >= 0.0 ? "L+" : phi >= -1.570795 ? "C+" : "L-";
    return QLatin1String(prefix) + Fixed(std::fabs(std::cos(phi)), 2);
}

// "E" before the number of an overloaded value.
QString Scaled(double value, const CArchivNumberFormat& format, bool overloaded)
{
    return (overloaded ? QStringLiteral("E") : QString()) + FormatScaled(format, value);
}

void FillChannel(CVKTValueTexts& t, const CAktData& v, const Channels& ch, const CVKTDisplaySettings& s, int c)
{
    const auto at = std::size_t(c);
    // A zero flag gives "0.0" instead of the scaled value; an overload adds the "E" prefix.
    if (ch.NoVoltage(c) || !v.HasVoltage(c, kDisplayAverage))
        t.u[at] = kDisplayNotConnected;
    else
        t.u[at] = ch.ZeroU(c) ? kDisplayZeroText : Scaled(v.GetVoltage(c, kDisplayAverage) * RatioU(s, c), s.voltage, ch.OverU(c));

    const int other = (c + 1) % 3;
    // These rules match the panel's line voltage: channel 3 never has one, connection 0 has none,
    // and connection 1 only has channel 0.
    if (c == 3 || ch.k == 0 || (ch.k == 1 && c > 0) || !v.HasLineVoltage(c, kDisplayAverage))
        t.uLine[at] = kDisplayNotConnected;
    else if (ch.ZeroU(c) && ch.ZeroU(other))
        t.uLine[at] = kDisplayZeroText;
    else
        t.uLine[at] = Scaled(v.GetLineVoltage(c, kDisplayAverage) * s.voltageRatio, s.voltage, ch.OverU(c) || ch.OverU(other));

    if (ch.NoCurrent(c) || !v.HasCurrent(c, kDisplayAverage))
        t.i[at] = kDisplayNotConnected;
    else
        t.i[at] = ch.ZeroI(c) ? kDisplayZeroText : Scaled(v.GetCurrent(c, kDisplayAverage) * RatioI(s, c), s.current, ch.OverI(c));

    const bool noPhase = ch.NoPhaseValue(c);
    // A power factor needs both active and apparent power in the record.
    if (noPhase || !v.HasActivePower(c, kDisplayAverage, 0) || !v.HasApparentPower(c, kDisplayAverage)) {
        t.pf[at] = kDisplayNotConnected;
    } else {
        const double pf = v.GetPowerFactor(c, kDisplayAverage);
        // Values up to 1.01 print with two decimals; anything higher, or an overload on either
        // input, prints "--".
        t.pf[at] = ch.OverPhase(c) || pf > 1.01 ? kDisplayMissing : Fixed(pf, 2);
    }

    if (noPhase || !v.HasCosPhi(c))
        t.cosPhi[at] = kDisplayNotConnected;
    else
        t.cosPhi[at] = ch.OverPhase(c) || ch.ZeroPhase(c) ? kDisplayMissing : CosPhiText(v.GetCosPhi(c));

    // Unlike the panel, the dialog's per-channel powers use the fourth input's ratios for channel
    // 3.
    const double ratio = RatioU(s, c) * RatioI(s, c);
    // Shared by P, Q and S. Checks run in this order: not connected, then zero, then the no-value
    // marker, then the scaled number with its overload prefix.
    const auto power = [&](bool has, double value) {
        if (noPhase || !has)
            return kDisplayNotConnected;
        if (ch.ZeroPhase(c))
            return kDisplayZeroText;
        // A stored no-value marker is no number either.
        return value == kNoValue ? kDisplayMissing : Scaled(value * ratio, s.power, ch.OverPhase(c));
    };
    t.p[at] = power(v.HasActivePower(c, kDisplayAverage, 0), v.GetActivePower(c, kDisplayAverage, 0));
    t.q[at] = power(v.HasReactivePower(c, kDisplayAverage, 0), v.GetReactivePower(c, kDisplayAverage, 0));
    t.s[at] = power(v.HasApparentPower(c, kDisplayAverage), v.GetApparentPower(c, kDisplayAverage));

    if (ch.NoVoltage(c) || !v.HasThdU(c, kDisplayAverage))
        t.thdU[at] = kDisplayNotConnected;
    else
        t.thdU[at] = ch.OverU(c) || ch.ZeroU(c) ? kDisplayMissing : Fixed(v.GetThdU(c, kDisplayAverage), 1);

    // THD of current also has its own missing flag in the record, shown as "--".
    if (ch.NoCurrent(c) || !v.HasThdI(c, kDisplayAverage))
        t.thdI[at] = kDisplayNotConnected;
    else if (ch.OverI(c) || ch.ZeroI(c) || v.IsThdIMissing(c, kDisplayAverage))
        t.thdI[at] = kDisplayMissing;
    else
        t.thdI[at] = Fixed(v.GetThdI(c, kDisplayAverage), 1);
}

void FillBars(CVKTValueTexts& t, const CAktData& v, const Channels& ch, const CVKTDisplaySettings& s, int c,
              bool inDialog)
{
    const auto at = std::size_t(c);
    // Channels outside the dialog, or not connected, keep the placeholder bars: kBarNoValue for
    // voltage and kBarNoCurrent for current.
    const bool voltageChannel = inDialog && !ch.NoVoltage(c);
    const bool currentChannel = inDialog && !ch.NoCurrent(c);
    const bool voltageFlagged = ch.OverU(c) || ch.ZeroU(c);
    // Current bars also count as flagged when the record's harmonics for this channel are empty.
    const bool currentFlagged = ch.OverI(c) || ch.ZeroI(c) || v.AreHarmonicsEmpty(c);
    for (int n = 0; n < kOrders; ++n) {
        // A harmonic the instrument marks as having no value is no bar.
        float voltage = CVKTValueTexts::kBarNoValue;
        if (voltageChannel && v.HasHarmonic(true, c, n))
            voltage = voltageFlagged || HarmonicWord(v, true, c, n) == kNoWord
                          ? CVKTValueTexts::kBarFlagged
                          : float(v.GetHarmonicValue(true, c, n));
        float current = CVKTValueTexts::kBarNoCurrent;
        if (currentChannel && v.HasHarmonic(false, c, n))
            current = currentFlagged || HarmonicWord(v, false, c, n) == kNoWord
                          ? CVKTValueTexts::kBarNoValue
                          : float(v.GetHarmonicValue(false, c, n) * RatioI(s, c));
        // For an odd n, integer division gives (n - 1) / 2; for example, n = 3, order 4, goes to
        // even index 1.
        if (n % 2 == 0) {
            t.voltageOdd[at][std::size_t(n / 2)] = voltage;
            t.currentOdd[at][std::size_t(n / 2)] = current;
        } else {
            t.voltageEven[at][std::size_t(n / 2)] = voltage;
            t.currentEven[at][std::size_t(n / 2)] = current;
        }
    }
}

// The sums as the archive rows give them, in the units of the dialog's
// power columns.
void FillSums(CVKTValueTexts& t, const CAktData& v, const Channels& ch, const CVKTDisplaySettings& s)
{
    const int k = ch.k;
    // Any overload on a phase in use turns every sum into "-N-", not "--".
    const bool overloaded = ch.OverInUse();
    // The sums, like the panel totals, use only the ratios of the first three inputs.
    const double ratio = double(s.voltageRatio) * double(s.currentRatio);
    const auto sum = [&](bool has, double total) {
        if (overloaded || !has)
            return kDisplayNotConnected;
        return total == kNoValue ? kDisplayMissing : Scaled(total * ratio, s.power, false);
    };
    t.p3 = sum(v.HasTotalActivePower(k, kDisplayAverage, 0), v.GetTotalActivePower(k, kDisplayAverage, 0));
    t.q3 = sum(v.HasTotalReactivePower(k, kDisplayAverage, 0), v.GetTotalReactivePower(k, kDisplayAverage, 0));
    t.s3 = sum(v.HasTotalApparentPower(k, kDisplayAverage), v.GetTotalApparentPower(k, kDisplayAverage));
    if (!v.HasTotalPowerFactor(k, kDisplayAverage)) {
        t.pf3 = kDisplayNotConnected;
    } else {
        const double pf = v.GetTotalPowerFactor(k, kDisplayAverage);
        // The three-phase power factor uses the same 1.01 limit as the per-channel one.
        t.pf3 = pf > 1.01 || overloaded ? kDisplayMissing : Fixed(pf, 2);
    }
}

QString UnbalanceText(const CAktData& v, const Channels& ch, const std::array<bool, 4>& dialogRows)
{
    // The unbalance needs at least one of rows 0 to 2 in the dialog and a connection other than 0,
    // 1 or 4.
    if (!(dialogRows[0] || dialogRows[1] || dialogRows[2]) || ch.k == 0 || ch.k == 1 || ch.k == 4)
        return kDisplayNotConnected;
    if (ch.over & 0x07)
        return kDisplayMissing;
    // With connection 5 the instrument's own value, in the fourth phase's line slot in units of
    // 0.01, is shown instead of a computed one.
    if (ch.k == 5) {
        const CAktPhase* fourth = Present(v, 3) ? v.GetPhase(3) : nullptr;
        return fourth && fourth->lineVoltage != kNoWord ? Fixed(fourth->lineVoltage * 0.01, 1) : kDisplayMissing;
    }
    // Computing the unbalance needs all three line voltages, so each phase must be present.
    for (int c = 0; c < 3; ++c) {
        if (!Present(v, c))
            return kDisplayMissing;
    }
    float unbalance = 0.0f;
    // A false result from ComputeVoltageUnbalance, not the value it leaves, decides the "--" text.
    if (!ComputeVoltageUnbalance(v.GetPhase(0)->lineVoltage, v.GetPhase(1)->lineVoltage, v.GetPhase(2)->lineVoltage,
                                 unbalance))
        return kDisplayMissing;
    return Fixed(unbalance, 1);
}

QString ValuesKindText(const CAktData& v, int valuesKind)
{
    using namespace platform;
    // A record that is not described shows the current-values text. Otherwise kind 1 means
    // maximum, kind 2 minimum and any other kind average.
    if (!v.IsDescribed())
        return LoadString(IDS_VALUES_CURRENT);
    return LoadString(valuesKind == 1 ? IDS_VALUES_MAXIMUM : valuesKind == 2 ? IDS_VALUES_MINIMUM : IDS_VALUES_AVERAGE);
}

} // namespace

CVKTDisplaySettings::CVKTDisplaySettings()
{
    // Before ReadDisplaySettings replaces them, the formats are chosen for a ratio of 1.0.
    ChooseVoltageFormat(1.0f, voltage.format, voltage.multiplier);
    ChooseCurrentFormat(1.0f, current.format, current.multiplier);
    ChoosePowerFormat(1.0f, power.format, power.multiplier);
}

namespace archive::vkt {

CVKTPanelValues PanelValues(const CAktData& v, int newData, const CVKTDisplaySettings& s, int screen)
{
    Panel panel;
    // Any nonzero fault state sets the fault flag. With no new data, or fault bit 0 or 1 set, all
    // four displays are flagged as having no value and no values are filled in.
    const BYTE fault = v.GetFaultState();
    if (fault != 0)
        panel.flags |= Panel::kFaultState;
    if (!newData || (fault & 0x03)) {
        for (int d = 0; d < 4; ++d)
            panel.flags |= Panel::Flag(d, Panel::kNoValue);
        return panel;
    }
    // A screen outside 0 to kLastScreen gives a panel with no values and no display flags.
    if (screen < 0 || screen > Panel::kLastScreen)
        return panel;
    const Channels ch(v, s.connectionType);
    for (int d = 0; d < 4; ++d) {
        // The four displays run d from 0 to 3, and each gets its value and flag nibble in its own
        // slot.
        const Display display = PanelDisplay(v, ch, s, d, screen);
        panel.values[std::size_t(d)] = display.value;
        panel.flags |= Panel::Flag(d, display.bits);
    }
    return panel;
}

CVKTValueTexts FormatValues(const CAktData& v, int newData, const CVKTDisplaySettings& s,
                            const std::array<bool, 4>& dialogRows, int valuesKind)
{
    CVKTValueTexts t;
    t.modelIndex = s.modelIndex;
    // With no new data or a fault, only the model index is set and the other fields keep their
    // defaults.
    if (!newData || (v.GetFaultState() & 0x03))
        return t;
    t.hasValues = true;
    t.connectionType = s.connectionType;
    t.voltageMultiplier = s.voltage.multiplier;
    t.currentMultiplier = s.current.multiplier;
    t.powerMultiplier = s.power.multiplier;
    t.valuesKind = ValuesKindText(v, valuesKind);
    const Channels ch(v, s.connectionType);
    for (int c = 0; c < CVKTValueTexts::kChannels; ++c) {
        const bool inDialog = dialogRows[std::size_t(c)];
        if (inDialog) {
            FillChannel(t, v, ch, s, c);
        } else {
            // Rows left out of the dialog get "-N-" in every text column.
            for (auto* texts : {&t.u, &t.uLine, &t.i, &t.p, &t.q, &t.s, &t.pf, &t.cosPhi, &t.thdU, &t.thdI})
                (*texts)[std::size_t(c)] = kDisplayNotConnected;
        }
        // Bars are filled for every channel; inDialog only decides whether they get values or
        // placeholders.
        FillBars(t, v, ch, s, c, inDialog);
    }
    FillSums(t, v, ch, s);
    t.unbalance = UnbalanceText(v, ch, dialogRows);
    // The frequency shows two decimals and the temperature none.
    t.frequency = v.HasFrequency(kDisplayAverage) ? Fixed(v.GetFrequency(kDisplayAverage), 2) : kDisplayMissing;
    t.temperature = v.HasTemperature(kDisplayAverage) ? Fixed(v.GetTemperature(kDisplayAverage), 0) : kDisplayMissing;
    if (v.HasRelayState()) {
        const int relay = v.GetRelayState();
        // Relay bits 0, 3 and 4 appear as "a / b c"; for example, 0x19 gives "1 / 1 1". Without a
        // relay state, outputState keeps its default.
        t.outputState = QStringLiteral("%1 / %2 %3").arg(relay & 1).arg((relay >> 3) & 1).arg((relay >> 4) & 1);
    }
    return t;
}

CVKTDisplaySettings ReadDisplaySettings(const CVKTArchivData& store)
{
    CVKTDisplaySettings s;
    s.connectionType = store.GetConnectionType();
    // The ratios and formats come back through out parameters.
    store.GetScaleU(s.voltageRatio, s.voltageRatio4, s.voltage.format, s.voltage.multiplier);
    store.GetScaleI(s.currentRatio, s.currentRatio4, s.current.format, s.current.multiplier);
    store.GetScalePower(s.power.format, s.power.multiplier);
    s.modelIndex = store.GetModelIndex();
    return s;
}

CVKTPanelValues GetPanelValues(const CVKTArchivData& store, int screen)
{
    const CVKTDisplaySettings settings = ReadDisplaySettings(store);
    CAktData values;
    int newData = 0;
    // A newData of 0 means no fresh record, which PanelValues turns into no-value flags on all
    // four displays.
    store.GetLatestData(values, newData);
    return PanelValues(values, newData, settings, screen);
}

CVKTValueTexts FillValuesDialog(const CVKTArchivData& store, const std::array<bool, 4>& dialogRows, int valuesKind)
{
    const CVKTDisplaySettings settings = ReadDisplaySettings(store);
    CAktData values;
    int newData = 0;
    // The same path as GetPanelValues, but the record goes to FormatValues.
    store.GetLatestData(values, newData);
    return FormatValues(values, newData, settings, dialogRows, valuesKind);
}

} // namespace archive::vkt
