/*
 * Supplies the Qorin controller's field table to the generic controller archive and adds the
 * Qorin-specific readers on top of it. Measurements reach TakeRatiosLocked, which tracks the
 * current-transformer ratio word under familyLock; ScaleCurrentSeries later consumes the change
 * flag and rescales the current series. The value list is built from GetAxisNames (headers) and
 * FormatRecordRow (rows), which share one column order, with BuildValueRows feeding
 * FormatRecordRow through ReadValueRows. ScaleWindowSeries sets m_currentFormat, which
 * FormatRecordRow uses, so it has to run before the rows it should affect are formatted.
 */
#include "archive/store/QorinArchivData.h"

#include "platform/StringTable.h"

#include <cmath>
#include <cstddef>

using platform::CTime;
using archive::controller::FieldLayout;

namespace {

// Passed to GetEffectiveRange with the current category so that the range looked up is the one for
// this instrument type.
constexpr int kInstrumentType = QorinArchivTraits::kInstrumentType;
constexpr int kCurrentCategory = 1;
// Marker a signed current field holds when it has no value; rows show "--" for it instead of a
// number.
constexpr std::int16_t kNoSignedCurrent = 32767;

// Builds a FieldLayout from a QorinAktFields member's byte offset and size, so the table follows
// the struct layout.
#define QORIN_FIELD(name) FieldLayout{offsetof(QorinAktFields, name), int(sizeof(QorinAktFields::name))}
// Each harmonic code is its own one-byte field at harmonicCode + i, so the six orders take their
// own mask bits (12 to 17) and a changed-fields record carries only the orders that changed.
#define QORIN_HARMONIC(i) FieldLayout{offsetof(QorinAktFields, harmonicCode) + (i), 1}

// Payload order; field k is bit k of the changed-fields mask.
constexpr std::array<FieldLayout, QorinArchivTraits::kFieldCount> kFields = {
    QORIN_FIELD(cosPhi),    QORIN_FIELD(word0),   QORIN_FIELD(word1),           QORIN_FIELD(model),
    QORIN_FIELD(ctWord),    QORIN_FIELD(byte8),   QORIN_FIELD(current),         QORIN_FIELD(word11),
    QORIN_FIELD(activeCurrent), QORIN_FIELD(reactiveCurrent), QORIN_FIELD(word17), QORIN_FIELD(thdCode),
    QORIN_HARMONIC(0),      QORIN_HARMONIC(1),    QORIN_HARMONIC(2),            QORIN_HARMONIC(3),
    QORIN_HARMONIC(4),      QORIN_HARMONIC(5),    QORIN_FIELD(byte27),          QORIN_FIELD(stageMask),
    QORIN_FIELD(byte30),    QORIN_FIELD(byte31),  QORIN_FIELD(state),           QORIN_FIELD(flags),
    QORIN_FIELD(byte34),
};

#undef QORIN_FIELD
#undef QORIN_HARMONIC

// Hundredths of an ampere on the primary side, rounded half away from zero.
double PrimaryAmperes(int value, double ratio)
{
    // The raw value times the ratio times 0.025 gives hundredths of an ampere, and std::round
    // rounds halves away from zero: value 20 and ratio 1 give 0.5, rounded to 1, so 0.01 A; value
    // -20 gives -0.01 A; value -150 and ratio 20 give -75, so -0.75 A.
    return std::round(value * ratio * 0.025) * 0.01;
}

} // namespace

std::span<const FieldLayout> QorinArchivTraits::FieldTable()
{
    // kFields has static storage, so the returned span stays valid for the whole program.
    return kFields;
}

// Called with familyLock held, as the members it writes require. The flag is raised only when the
// word differs from the one held, so a first measurement whose word is 0 raises nothing.
void CQorinArchivData::TakeRatiosLocked(const CQorinAktData& measured)
{
    if (measured.ctWord != m_ratioWord) {
        m_ratioWord = measured.ctWord;
        m_ratioChanged = 1;
    }
}

// ---- Live readers ------------------------------------------------------------

BOOL CQorinArchivData::IsModel3Or5() const
{
    // Newest().With calls the lambda with the newest values and their state; the result is TRUE
    // only for model 3 or 5.
    return Newest().With([](const CQorinAktData& v, int) { return v.model == 3 || v.model == 5 ? TRUE : FALSE; });
}

int CQorinArchivData::GetLatestStatusBit7() const
{
    return Newest().With([](const CQorinAktData& v, int) { return int(v.GetFlag7()); });
}

double CQorinArchivData::GetCTRatio() const
{
    // Decodes the last ratio word TakeRatiosLocked stored, not the newest values' own ratio as
    // GetValuesCTRatio does; during a file walk the two can differ.
    std::lock_guard family(familyLock);
    return CPrevodTyp::DecodeCtRatio(m_ratioWord);
}

double CQorinArchivData::GetValuesCTRatio() const
{
    return Newest().With([](const CQorinAktData& v, int) { return v.GetCtRatio(); });
}

void CQorinArchivData::SetCurrentRange(std::initializer_list<const char*> names, double ratio, bool allowNegative)
{
    double minimum = 0;
    double maximum = 0;
    // The category's range is scaled by `ratio`; when no range is found the series keep their
    // scales.
    if (!scaleCategories.GetEffectiveRange(kCurrentCategory, kInstrumentType, minimum, maximum, ratio))
        return;
    // A negative minimum is clamped to 0 unless negative currents are allowed.
    if (!allowNegative && minimum < 0)
        minimum = 0;
    // With no series registry nothing is scaled.
    if (IArchivSeriesRegistry* series = Series()) {
        for (const char* name : names)
            series->SetSeriesScale(QString::fromLatin1(name), minimum, maximum);
    }
}

BOOL CQorinArchivData::ScaleCurrentSeries(BOOL allowNegative)
{
    double ratio = 1.0;
    {
        // Reading the flag, clearing it and decoding the word happen under one lock, so a ratio
        // change taken between them is not lost; the series are scaled after the lock is released.
        std::lock_guard family(familyLock);
        if (!m_ratioChanged)
            return FALSE;
        m_ratioChanged = 0;
        ratio = CPrevodTyp::DecodeCtRatio(m_ratioWord);
    }
    SetCurrentRange({"real", "imag", "Proud"}, ratio, allowNegative != 0);
    return TRUE;
}

CQorinValueTexts CQorinArchivData::FormatValues() const
{
    return Newest().With(
        [](const CQorinAktData& v, int state) { return archive::controller::FormatQorinValues(v, state); });
}

CControllerPanelImage CQorinArchivData::FormatStatusTexts(int selector) const
{
    return Newest().With([selector](const CQorinAktData& v, int state) {
        return archive::controller::FormatQorinPanel(v, state, selector);
    });
}

QStringList CQorinArchivData::GetWindowTexts() const
{
    static const QString kMinutes = QStringLiteral("%d.%m %H:%M");
    std::uint32_t newest = 0;
    // The newest time is the largest record time in the window; an empty window gives 0.
    for (const CArchivRecord& r : window.records)
        newest = std::max(newest, r.time);
    QStringList texts;
    std::lock_guard ring(ringLock);
    std::uint32_t oldest = 0;
    if (header) {
        // Slots holding 0 are skipped as unused, so the oldest start is the smallest non-zero
        // entry: slots {0, 500, 300} give 300. Without a header the name is empty and the oldest
        // time is 0.
        for (std::uint32_t t : header->slotTable) {
            if (t != 0 && (oldest == 0 || t < oldest))
                oldest = t;
        }
    }
    texts << (header ? header->name : QString()) << CTime(oldest).Format(kMinutes) << CTime(newest).Format(kMinutes)
          << CurrentRecordTimeText();
    return texts;
}

// ---- Value lists -------------------------------------------------------------

QStringList CQorinArchivData::GetAxisNames(const Columns& columns) const
{
    // The order of these names must match the column indices of FormatRecordRow's switch and the
    // Columns flags.
    const QString names[kColumnCount] = {
        QStringLiteral("Cos []"),
        QStringLiteral("THD [%]"),
        QStringLiteral("Ieff [A]"),
        platform::LoadString(platform::IDS_ACTIVE_CURRENT) + QStringLiteral(" [A]"),
        platform::LoadString(platform::IDS_REACTIVE_CURRENT) + QStringLiteral(" [A]"),
    };
    // The time column always comes first, whatever columns are selected.
    QStringList out{platform::LoadString(platform::IDS_TIME)};
    for (int c = 0; c < kColumnCount; ++c) {
        if (columns[std::size_t(c)])
            out.append(names[c]);
    }
    return out;
}

QStringList CQorinArchivData::FormatRecordRow(const Columns& columns, const CQorinAktData* row, CTime time) const
{
    QStringList out{time.Format(QStringLiteral("%d.%m %H:%M:%S"))};
    const QString none = QStringLiteral("--");
    for (int c = 0; c < kColumnCount; ++c) {
        if (!columns[std::size_t(c)])
            continue;
        // A missing row still fills every selected column with "--", so rows keep the width of the
        // headers.
        if (!row) {
            out.append(none);
            continue;
        }
        const double ratio = row->GetCtRatio();
        switch (c) {
        case 0:
            // cosPhi is stored in hundredths: 95 gives "0.95".
            out.append(row->cosPhi == CQorinAktData::kNoCosPhi ? none
                                                                 : QString::number(row->cosPhi * 0.01, 'f', 2));
            break;
        case 1: {
            const double thd = row->GetThdI();
            // THD values of 850 and above count as no value.
            out.append(thd < 850 ? QString::number(thd, 'f', 1) : none);
            break;
        }
        case 2:
            // 0xFFFF marks a missing effective current. int(x + 0.5) rounds half up for
            // non-negative values: current 400 and ratio 30 give 300.5, truncated to 300, so 3.00
            // A.
            out.append(row->current == 0xFFFF
                           ? none
                           : FormatArchivNumber(m_currentFormat,
                                                int(row->current * ratio * 0.025 + 0.5) * 0.01));
            break;
        case 3:
            // An active current without a value has its marker like the
            // reactive one; it is no number of amperes.
            out.append(row->activeCurrent == kNoSignedCurrent
                           ? none
                           : FormatArchivNumber(m_currentFormat, PrimaryAmperes(row->activeCurrent, ratio)));
            break;
        case 4: {
            if (row->reactiveCurrent == kNoSignedCurrent) {
                out.append(none);
                break;
            }
            // The sign goes to ReactivePrefix and only the magnitude is formatted, so -0.75 A
            // shows as the prefix followed by "0.75".
            const double amperes = PrimaryAmperes(row->reactiveCurrent, ratio);
            out.append(archive::controller::ReactivePrefix(amperes)
                       + FormatArchivNumber(m_currentFormat, std::fabs(amperes)));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

std::vector<QStringList> CQorinArchivData::BuildValueRows(int start, const Columns& columns, int& count, int& first,
                                                          std::vector<int>* offsets)
{
    // The lambda captures `columns` by reference, and each row is formatted with the
    // m_currentFormat in place at this call.
    return ReadValueRows(
        start, [&](const CQorinAktData* row, CTime time) { return FormatRecordRow(columns, row, time); }, count, first,
        offsets);
}

void CQorinArchivData::ScaleWindowSeries(BOOL allowNegative)
{
    double ratio = GetValuesCTRatio();
    // The settings' ratio has no upper limit, unlike the ratio word.
    VisitWindowSettings([&ratio](const CConfig& config) {
        const int primary = config.GetCtPrimaryCurrent();
        const int secondary = config.GetCtSecondaryCurrent();
        // The comparison uses the integer quotient: primary 500 and secondary 5 give 100, so a
        // values ratio of 60 is raised to 100.0. A settings record whose secondary is 0 or less is
        // skipped.
        if (secondary > 0 && primary / secondary > ratio)
            ratio = double(primary) / secondary;
    });
    // Fewer decimals as the ratio grows, since primary currents grow with it: ratio 5 gives
    // "%0.2f", 50 gives "%0.1f", 100 gives "%0.0f".
    m_currentFormat = ratio < 10    ? QStringLiteral("%0.2f")
                      : ratio < 100 ? QStringLiteral("%0.1f")
                                    : QStringLiteral("%0.0f");
    SetCurrentRange({"Proud", "imag", "real"}, ratio, allowNegative != 0);
}
