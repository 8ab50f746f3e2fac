/*
 * Decodes the VK family's minute records into three voltages, four currents and three power
 * factors for the graph traces and the values dialog. ReadFile replaces the held file only after
 * it parses. Load walks every record in order, filling the traces and the hour table of m_hour,
 * and GetValueTexts reads the cursor's minute from that table. Missing readings become NaN, which
 * the traces store as gaps and the dialog shows as "--".
 */
#include "charts_data/VKProfileData.h"

#include "archive/store/VKArchivFormats.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
// In this connection code the second voltage and every power factor are treated as not measured.
constexpr int kConnectionDelta = 2;

// The order fixes the quantity indices (0-2 voltages, 3-6 currents, 7-9 power factors), which Load
// and GetValueTexts assume.
const char* const kNames[CVKProfileData::kQuantityCount] = {"U1", "U2", "U3", "I1", "I2",
                                                             "I3", "I4", "PF1", "PF2", "PF3"};

} // namespace

// Record layout: three unsigned voltage words from byte 0, four signed current words from byte 6
// and three signed power-factor bytes from byte 14.
CVKProfileRecord CVKProfileRecord::Decode(const BYTE* raw)
{
    CVKProfileRecord r;
    for (int k = 0; k < 3; ++k)
        r.u[std::size_t(k)] = CPrevodTyp::GetWord(raw + 2 * k);
    for (int k = 0; k < 4; ++k)
        r.i[std::size_t(k)] = std::abs(int(std::int16_t(CPrevodTyp::GetWord(raw + 6 + 2 * k))));
    for (int k = 0; k < 3; ++k)
        r.pf[std::size_t(k)] = int(std::int8_t(raw[14 + k]));
    return r;
}

QString CVKProfileData::GetQuantityName(int index) const
{
    return index >= 0 && index < kQuantityCount ? QString::fromLatin1(kNames[index]) : QString();
}

QString CVKProfileData::ReadFile(const QByteArray& bytes)
{
    charts::CVKProfileFile read;
    const QString failure = charts::LoadProfileFile(bytes, read);
    if (!failure.isEmpty())
        return failure;
    m_file = std::move(read);
    TakeHead(m_file.head, m_file.config.GetVtRatio(), m_file.config.GetCtRatio(), m_file.config.GetConnection());
    return {};
}

double CVKProfileData::VoltageValue(const CVKProfileRecord& r, int phase) const
{
    const WORD raw = r.u[std::size_t(phase)];
    if (raw == CVKProfileRecord::kNoVoltage || (phase == 1 && m_connection == kConnectionDelta))
        return kGap;
    // Raw 2300 with ratio 1 gives 230.0.
    return raw * double(m_voltageRatio) * 0.1;
}

double CVKProfileData::CurrentValue(const CVKProfileRecord& r, int index) const
{
    const int raw = r.i[std::size_t(index)];
    // Raw 3200 with ratio 1 gives 1.0.
    return raw == CVKProfileRecord::kNoCurrent ? kGap : raw * double(m_currentRatio) * 0.0003125;
}

double CVKProfileData::PowerFactorValue(const CVKProfileRecord& r, int phase) const
{
    const int s = r.pf[std::size_t(phase)];
    if (s == CVKProfileRecord::kNoPowerFactor || m_connection == kConnectionDelta)
        return kGap;
    // Only the byte's magnitude counts: s = 95 or -95 gives 1.05.
    return (200 - std::abs(s)) * 0.01;
}

void CVKProfileData::Load(int mode)
{
    const std::vector<CGraphTrace*> traces = (mode & kFillTraces) ? QuantityTraces() : std::vector<CGraphTrace*>();
    // The table is prefilled with the no-data markers, so minutes of the hour that the file does
    // not reach show as "--".
    if (mode & kFillHour)
        m_hourTable.fill(CVKProfileRecord{{CVKProfileRecord::kNoVoltage, CVKProfileRecord::kNoVoltage,
                                      CVKProfileRecord::kNoVoltage},
                                     {CVKProfileRecord::kNoCurrent, CVKProfileRecord::kNoCurrent,
                                      CVKProfileRecord::kNoCurrent, CVKProfileRecord::kNoCurrent},
                                     {CVKProfileRecord::kNoPowerFactor, CVKProfileRecord::kNoPowerFactor,
                                      CVKProfileRecord::kNoPowerFactor}});
    const int count = m_file.RecordCount();
    for (int m = 0; m < count; ++m) {
        const CVKProfileRecord r = CVKProfileRecord::Decode(m_file.Record(m));
        // Only minutes of the cursor's hour go into the table, at index minute % 60.
        if ((mode & kFillHour) && m / 60 == m_hour)
            m_hourTable[std::size_t(m % 60)] = r;
        // Without kFillTraces, the rest of each record is not converted.
        if (traces.empty())
            continue;
        const CTime t = MinuteTime(m);
        for (int q = 0; q < kQuantityCount; ++q) {
            CGraphTrace* trace = traces[std::size_t(q)];
            if (!trace)
                continue;
            const double v = q < 3 ? VoltageValue(r, q) : q < 7 ? CurrentValue(r, q - 3) : PowerFactorValue(r, q - 7);
            if (std::isnan(v))
                trace->SetGap(0, m, false);
            else
                trace->SetPoint(0, m, t, v);
        }
    }
}

CProfileValueTexts CVKProfileData::GetValueTexts() const
{
    CProfileValueTexts t = ValueTextsHead(m_connection == kConnectionDelta);
    // The table holds hour m_hour = m_cursor / 60, so m_cursor % 60 picks the cursor's minute.
    const CVKProfileRecord& r = m_hourTable[std::size_t(m_cursor % 60)];
    const auto number = [](const QString& format, double value, int multiplier) {
        return std::isnan(value) ? NoValueText() : FormatArchivNumber(format, value / multiplier);
    };
    for (int k = 0; k < 3; ++k) {
        const auto n = std::size_t(k);
        t.values[n] = k == 1 && m_connection == kConnectionDelta
                          ? NotMeasuredText()
                          : number(m_voltageFormat, VoltageValue(r, k), m_voltageMultiplier);
        // The dialog shows the byte's magnitude divided by 100, to two decimals.
        const int s = r.pf[n];
        t.values[7 + n] = m_connection == kConnectionDelta ? NotMeasuredText()
                          : s == CVKProfileRecord::kNoPowerFactor
                              ? NoValueText()
                              : FormatArchivNumber(QStringLiteral("%0.2f"), std::abs(s) * 0.01);
    }
    for (int k = 0; k < 4; ++k)
        t.values[3 + std::size_t(k)] = number(m_currentFormat, CurrentValue(r, k), m_currentMultiplier);
    return t;
}
