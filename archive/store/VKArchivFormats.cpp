/*
 * Picks number formats for voltage, current and power from transformer ratios, and renders values
 * with them. Each format is a printf-style pattern plus a divisor of 1, 1000 or 1000000.
 * FormatScaled divides by the divisor, and FormatArchivNumber takes the decimal count from the
 * pattern and hands it to platform::FixedText. CVKRatioScales keeps the two ratios and refreshes
 * formats when one changes; power always follows their product. CVKWindowScales picks all three at
 * once from given values. The file-name helpers build and roll period archive names carrying a
 * 12-character "_Y..D....H.." time suffix.
 */
#include "archive/store/VKArchivFormats.h"

#include "platform/FixedText.h"

#include <algorithm>

namespace {

// Builds the format with the pattern first and the divisor second.
CArchivNumberFormat Fmt(int multiplier, const char* format)
{
    return {QString::fromLatin1(format), multiplier};
}

} // namespace

CArchivNumberFormat ChooseVoltageFormatByRatio(double r)
{
    // A ratio within 1% of 1, e.g. 1.005, shows volts with one decimal.
    if (r > 0.99 && r < 1.01)
        return Fmt(1, "%0.1f");
    // r*16 < 600 means r < 37.5, and ratios at or below 0.99 also land here. For example, r = 20
    // gives 320 and volts with no decimals, while r = 10 keeps one decimal.
    if (r * 16 < 600)
        return Fmt(1, r <= 15 ? "%0.1f" : "%0.0f");
    // From 37.5 upward the values are shown in kV. For example, r = 100 gives three decimals and r
    // = 1000 gives two.
    if (r < 150)
        return Fmt(1000, "%0.3f");
    if (r < 1500)
        return Fmt(1000, "%0.2f");
    // r = 2000 gives "%0.1f" kV; above 15000 no decimals remain.
    return Fmt(1000, r <= 15000 ? "%0.1f" : "%0.0f");
}

CArchivNumberFormat ChooseCurrentFormatByRatio(double r)
{
    // Below 2000 the values stay in amperes and lose one decimal per decade. For example, r = 3
    // gives "%0.3f", r = 100 gives "%0.1f" and r = 1000 gives "%0.0f".
    if (r < 2000) {
        if (r < 5)
            return Fmt(1, "%0.3f");
        if (r < 50)
            return Fmt(1, "%0.2f");
        return Fmt(1, r < 500 ? "%0.1f" : "%0.0f");
    }
    if (r < 5000)
        return Fmt(1000, "%0.3f");
    if (r < 50000)
        return Fmt(1000, "%0.2f");
    return Fmt(1000, r < 500000 ? "%0.1f" : "%0.0f");
}

CArchivNumberFormat ChoosePowerFormatByRatio(double p)
{
    // p is the product of the voltage and current ratios. Below 20 the value is shown in whole
    // watts. From 20 it switches to kW, e.g. p = 100 gives "%0.3f". From 2000 it is shown in MW.
    if (p < 20)
        return Fmt(1, "%0.0f");
    if (p < 2000) {
        if (p < 50)
            return Fmt(1000, "%0.4f");
        return Fmt(1000, p < 500 ? "%0.3f" : "%0.2f");
    }
    if (p < 5000)
        return Fmt(1000000, "%0.4f");
    if (p < 50000)
        return Fmt(1000000, "%0.3f");
    if (p < 500000)
        return Fmt(1000000, "%0.2f");
    return Fmt(1000000, p < 5e7 ? "%0.1f" : "%0.0f");
}

// Only the first character after the first period counts. "%0.2f" gives 2 and "%0.12f" gives 1.
// With no period, or a non-digit after it, one decimal is used. Width and conversion letter are
// ignored.
QString FormatArchivNumber(const QString& format, double value)
{
    int decimals = 1;
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    if (dot >= 0 && dot + 1 < format.size() && format.at(dot + 1).isDigit())
        decimals = format.at(dot + 1).digitValue();
    return platform::FixedText(value, decimals);
}

QString FormatScaled(const CArchivNumberFormat& format, double value)
{
    // A zero divisor is replaced by 1. Example: value 12345 with divisor 1000 and "%0.2f" formats
    // 12.345 to two decimals.
    return FormatArchivNumber(format.format, value / (format.multiplier != 0 ? format.multiplier : 1));
}

// Fills all formats from the initial ratio members, so they are usable before any Take call. Power
// is computed twice; the second result stands.
CVKRatioScales::CVKRatioScales()
{
    UpdateVoltageFormat();
    UpdateCurrentFormat();
}

bool CVKRatioScales::TakeVoltageRatio(float ratio)
{
    // The comparison is exact on floats. false means nothing changed and nothing was recomputed;
    // true means the format and the power format were refreshed.
    if (ratio == voltageRatio)
        return false;
    voltageRatio = ratio;
    UpdateVoltageFormat();
    return true;
}

bool CVKRatioScales::TakeCurrentRatio(float ratio)
{
    if (ratio == currentRatio)
        return false;
    currentRatio = ratio;
    UpdateCurrentFormat();
    return true;
}

void CVKRatioScales::UpdateVoltageFormat()
{
    voltage = ChooseVoltageFormatByRatio(voltageRatio);
    // The flag is set here but not cleared anywhere in this code.
    voltageScaleChanged = 1;
    // Power depends on both ratios, so both updates recompute it. The product is taken in double.
    power = ChoosePowerFormatByRatio(double(voltageRatio) * double(currentRatio));
}

void CVKRatioScales::UpdateCurrentFormat()
{
    current = ChooseCurrentFormatByRatio(currentRatio);
    currentScaleChanged = 1;
    power = ChoosePowerFormatByRatio(double(voltageRatio) * double(currentRatio));
}

CVKWindowScales::CVKWindowScales()
{
    // Ratios of 1 give volts "%0.1f", amperes "%0.3f" and whole watts, since the product 1 is
    // below 20.
    Choose(1.0, 1.0, 1.0);
}

void CVKWindowScales::Choose(double voltageRatio, double currentRatio, double product)
{
    voltage = ChooseVoltageFormatByRatio(voltageRatio);
    current = ChooseCurrentFormatByRatio(currentRatio);
    power = ChoosePowerFormatByRatio(product);
}

QString VKArchivFileName(const QString& base, bool plain, platform::CTime now, const QString& extension)
{
    // The suffix is "_Y", two-digit year, "D", month and day, "H", two-digit hour: 12 characters
    // placed before the extension.
    return plain ? base + extension : base + now.Format(QStringLiteral("_Y%yD%m%dH%H")) + extension;
}

QString RollVKArchivFileName(const QString& name, platform::CTime start, const QString& extension)
{
    // Only the file's own name is looked at: a folder such as "jan.novak"
    // must not cut the path short and send the next period elsewhere.
    const qsizetype file = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1;
    // The search starts at the file name, so "_Y" inside a folder is never matched.
    qsizetype p = name.indexOf(QLatin1String("_Y"), file);
    // The name counts as suffixed only under these conditions: "_Y" is not the first thing in the
    // file name, "D" and "H" sit at offsets 4 and 9, and the extension follows right after the 12
    // suffix characters. The digits themselves are not checked.
    const bool suffixed = p > file && name.size() >= p + 12 + extension.size() && name.at(p + 4) == QLatin1Char('D')
                          && name.at(p + 9) == QLatin1Char('H') && name.mid(p + 12, extension.size()) == extension;
    if (!suffixed)
        p = name.indexOf(QLatin1Char('.'), file);
    if (p < 0)
        return name;
    // The base is re-suffixed with the new start time. Anything after the old suffix and extension
    // is dropped.
    return VKArchivFileName(name.left(p), false, start, extension);
}
