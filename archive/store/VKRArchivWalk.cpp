// The reading side of the VKR archive: rows of the value list and their
// value rules.
#include "archive/store/VKRArchivData.h"

#include "archive/store/VKRDisplayValues.h"

#include "model/QuantityNames.h"

#include <cmath>

using platform::CTime;

namespace {

// Row texts for selected columns: "--" when a row has no values or a ratio's denominator is near
// zero, and "-N-" when the connection type has no such measurement.
const QString kMissing = QStringLiteral("--");
const QString kNotMeasured = QStringLiteral("-N-");
const QString kTwoDecimals = QStringLiteral("%0.2f");
// The phase whose value a column shows; -1 for the columns without phases.
int PhaseOf(int column)
{
    // Columns 0..8 are three groups of three phases, so column 7 gives 7 % 3 = 1. From 11 to 31
    // the groups start at 11, so column 20 gives (20 - 11) % 3 = 0.
    if (column <= 8)
        return column % 3;
    if (column >= 11 && column <= 31)
        return (column - 11) % 3;
    // The extra line-voltage THD columns 36..38 give phases 0..2. Frequency, temperature and the
    // totals (9, 10, 32..35) fall through to -1.
    if (column >= 36)
        return column - 36;
    return -1;
}

} // namespace

bool CVKRArchivData::IsColumnHidden(int column, int connectionType)
{
    const int c = connectionType;
    // k is -1 for columns without phases, so phaseMissing is always false for them.
    const int k = PhaseOf(column);
    // One phase measures phase 1 only; two phases measure phases 1 and 2.
    const bool phaseMissing = (c == 0 && k >= 1) || (c == 1 && k == 2);
    // Phase voltages, voltage THD and line-voltage THD hide only for a phase the connection lacks.
    if (column <= 2 || (column >= 26 && column <= 28) || column >= 36)
        return phaseMissing;
    // Currents and current THD also hide phase 2 (k == 1) with type 4.
    if (column <= 5 || (column >= 29 && column <= 31))
        return phaseMissing || (c == 4 && k == 1);
    // Power factor, cos phi and per-phase P, Q and S hide every phase with type 4, besides any
    // missing phase.
    if (column <= 8 || (column >= 11 && column <= 13) || (column >= 17 && column <= 25))
        return phaseMissing || c == 4;
    // Line voltages: none with type 0; with type 1 only column 14 stays, so column 15 is hidden.
    if (column >= 14 && column <= 16)
        return c == 0 || (c == 1 && column != 14);
    // The totals hide only with one phase.
    if (column >= 32 && column <= 35)
        return c == 0;
    // Frequency and temperature, columns 9 and 10, reach this line and always show.
    return false;
}

QStringList CVKRArchivData::FormatRecordRow(const int* selection, const int* extraSelection,
                                            const CVKRAktData* values, CTime time, float /*currentRatio*/,
                                            float /*voltageRatio*/, int connectionType) const
{
    // VKR values are primary values: the ratios only chose the formats.
    QStringList texts;
    // The time text comes first, so a row has one text more than the selected columns.
    texts << time.Format(QStringLiteral("%d.%m %H:%M:%S"));
    const CVKWindowScales w = GetWindowScales();
    const int t = connectionType;
    double p3 = 0, q3 = 0, s3 = 0, allUI = 0;
    if (values) {
        for (int k = 0; k < 3; ++k) {
            const double ui = double(values->GetUPhase(k)) * values->GetI(k);
            allUI += ui;
            if ((k == 1 && t == 4) || (k == 2 && t == 1))
                continue;
            p3 += values->GetP(k);
            q3 += values->GetQ(k);
            s3 += ui;
        }
    }
    // Columns 0..35 read `selection`; columns 36..38 read `extraSelection` at c - 36.
    for (int c = 0; c < kColumnCount + kExtraColumnCount; ++c) {
        if (!(c < kColumnCount ? selection[c] : extraSelection[c - kColumnCount]))
            continue;
        if (!values) {
            texts << kMissing;
            continue;
        }
        // The hiding test comes before any value is read, so a hidden column shows "-N-" whatever
        // the record holds.
        if (IsColumnHidden(c, t)) {
            texts << kNotMeasured;
            continue;
        }
        const CVKRAktData& v = *values;
        const int k = PhaseOf(c);
        // ui stays 0 for columns without a phase; only the per-phase power factor and S columns
        // read it.
        const double ui = k >= 0 ? double(v.GetUPhase(k)) * v.GetI(k) : 0.0;
        QString text;
        if (c <= 2)
            text = FormatScaled(w.voltage, v.GetUPhase(k));
        else if (c <= 5)
            text = FormatScaled(w.current, v.GetI(k));
        else if (c <= 8)
            text = std::fabs(ui) < 1e-8 ? kMissing : FormatArchivNumber(kTwoDecimals, v.GetP(k) / ui);
        else if (c == 9)
            text = archive::vkr::HundredthsText(v.GetFrequency());
        else if (c == 10)
            text = archive::vkr::HundredthsText(v.GetTemperature());
        else if (c <= 13)
            text = archive::vkr::CosPhiText(v.GetAngle(k));
        else if (c <= 16)
            text = FormatScaled(w.voltage, v.GetULine(c - 14));
        else if (c <= 19)
            text = FormatScaled(w.power, v.GetP(k));
        else if (c <= 22)
            text = FormatScaled(w.power, v.GetQ(k));
        else if (c <= 25)
            text = FormatScaled(w.power, ui);
        else if (c <= 28)
            text = archive::vkr::ThdText(v.GetThdU(k));
        else if (c <= 31)
            text = archive::vkr::ThdText(v.GetThdI(k));
        else if (c == 32)
            text = s3 < 1e-8 || allUI < 1e-9 ? kMissing : FormatArchivNumber(kTwoDecimals, p3 / s3);
        else if (c == 33)
            text = FormatScaled(w.power, p3);
        else if (c == 34)
            text = FormatScaled(w.power, q3);
        else if (c == 35)
            text = FormatScaled(w.power, s3);
        else
            text = archive::vkr::ThdText(v.GetThdULine(k));
        texts << text;
    }
    return texts;
}

void CVKRArchivData::RowSettings::Take(const CArchivRecord& record)
{
    CVKRConfig config;
    // A record that does not decode as settings leaves the previous ratios and connection in
    // place.
    if (!DecodeConfigRecord(record, config))
        return;
    vt = float(config.GetVtRatio());
    ct = float(config.GetCtRatio());
    connection = config.GetConnection();
}

std::vector<QStringList> CVKRArchivData::GetRecordRows(int index, const int* selection, const int* extraSelection,
                                                       int& count, int& first, std::vector<int>* offsets)
{
    // The held settings start from the object's current ratios and connection.
    RowSettings held;
    held.vt = GetRatioU();
    held.ct = GetRatioI();
    held.connection = GetConnectionType();
    return CollectRows(
        m_rows, index, held,
        [](CVKRAktData& values, const CArchivRecord& r) { return DecodeMeasurement(values, r) != 0; },
        [this, selection, extraSelection](const RowSettings& s, const CVKRAktData* values, CTime time) {
            // The currentRatio parameter comes before voltageRatio, so ct is passed first.
            return FormatRecordRow(selection, extraSelection, values, time, s.ct, s.vt, s.connection);
        },
        count, first, offsets);
}

QStringList CVKRArchivData::GetScaledAxisNames(const int* selection, const int* extraSelection) const
{
    // Extra column j takes entry 37 + j of the VKR name table.
    QStringList names = ColumnAxisNames(selection);
    for (int j = 0; j < kExtraColumnCount; ++j)
        if (extraSelection[j])
            names << VKRQuantityNames[std::size_t(37 + j)].toString();
    return names;
}
