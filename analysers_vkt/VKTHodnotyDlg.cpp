/*
 * Shows live or archived values of a VKT analyser on top of CVKPagedValues. Tables of voltages,
 * currents, THD, powers and record details hold labels registered under numeric field ids, and
 * four harmonic bar charts sit beside them. SetValues copies a CVKTValueTexts into the fields and
 * the charts. The two current charts share one decade, which CVKTCurrentDecade picks with
 * hysteresis. Layout turns the client size in dialog units into one of eight classes and shows
 * tables, the chart grid or strips to suit it. SetArchiveMode changes those class rules and the
 * header table's rows, so it lays the panel out again.
 */
#include "analysers_vkt/VKTHodnotyDlg.h"

#include "link/Pristroj.h"
#include "model/Iden.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/ProgramFonts.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace analysers_vkt {

namespace {

// These are dialog units, like every geometry that Layout passes to Dlu.
constexpr QSize kTablePage(166, 80);
// The fullest arrangement: the 2 x 2 grid of charts ends 717 units across
// and the column of tables 328 down; with the margins around them.
constexpr QSize kFullest(723, 339);
// A table's page is the table's own size under its strip, raised over the
// file's name; in a pane lower than that it ends at the pane's edge.
constexpr analysers_vk::CVKPagedValues::PageLook kLook{kTablePage, 3, false, true, true};

// Channel colours of the charts (COLORREF values of the program).
QColor FromColorRef(std::uint32_t c)
{
    // A COLORREF keeps red in the low byte, green in the middle byte and blue in the third.
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}
// Index c is channel L(c + 1) in both the bars and the coloured number rows.
const std::uint32_t kChannelColours[4] = {0xCD12A3, 0x1C770B, 0x1208D1, 0x790F08};
constexpr std::uint32_t kChartBackground = 0xF9DFCA;

// Values at or below this are markers, not measurements.
constexpr float kMarker = -999999.0f;

} // namespace

// ---- the current decade ------------------------------------------------------

int CVKTCurrentDecade::DecadeOf(double largest)
{
    // Values below 0.0001 are floored to 0.0001, so zero or negative give decade 0. Otherwise the
    // result is the first n whose full scale 0.1 x 10^n reaches the value, up to 12. For example,
    // 3.2 A passes 0.1 and 1 and stops at 10, giving decade 2.
    const double m = std::max(largest, 0.0001);
    int n = 0;
    while (FullScale(n) < m && n < 12)
        ++n;
    return n;
}

double CVKTCurrentDecade::FullScale(int decade)
{
    return 0.1 * std::pow(10.0, decade);
}

// The same decade clears the wait. A step down by one, or a value at most 0.9 of the new full
// scale, switches at once: from decade 2, 50 A (≤ 90) moves to decade 3 immediately. A value such
// as 95 A waits, and it switches only after kDeferrals calls in a row.
int CVKTCurrentDecade::Update(double largest)
{
    const double m = std::max(largest, 0.0001);
    const int n = DecadeOf(m);
    if (n == m_decade) {
        m_waited = 0;
    } else if (n == m_decade - 1 || m <= 0.9 * FullScale(n)) {
        m_decade = n;
        m_waited = 0;
    } else if (++m_waited > kDeferrals) {
        m_decade = n;
        m_waited = 0;
    }
    return m_decade;
}

QString CVKTCurrentDecade::Unit(int decade)
{
    // Decades 0 and 1 (full scales up to 1 A) read in mA, decades 2 to 4 in A, and decade 5 and up
    // in kA.
    if (decade < 2)
        return QStringLiteral("[mA]");
    if (decade < 5)
        return QStringLiteral("[A]");
    return QStringLiteral("[kA]");
}

double CVKTCurrentDecade::UnitFactor(int decade)
{
    if (decade < 2)
        return 1000.0;
    if (decade < 5)
        return 1.0;
    return 0.001;
}

const char* CVKTCurrentDecade::Format(int decade)
{
    // The decimals follow the full scale in the display unit. Decade 2 is 10 A and gives "%0.1f";
    // decade 1 is 1000 mA and gives "%0.0f"; decade 5 is 10 kA and gives "%0.1f".
    const double full = FullScale(decade) * UnitFactor(decade);
    if (full < 10.0)
        return "%0.2f";
    if (full < 100.0)
        return "%0.1f";
    return "%0.0f";
}

// ---- one harmonic chart -----------------------------------------------------------

CVKTHarmonicChart::CVKTHarmonicChart(int kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    // Every cell holds kBarNoCurrent until the first SetValues.
    for (auto& channel : m_values)
        channel.fill(CVKTValueTexts::kBarNoCurrent);
}

void CVKTHarmonicChart::SetValues(const std::array<std::array<float, kHarmonics>, 4>& values, int decade)
{
    m_values = values;
    m_decade = decade;
    update();
}

QString CVKTHarmonicChart::ValueText(float value, bool current, int decade, bool oneDecimal)
{
    // Currents below -9999999 show "-N-", values between that and -999999 show "--", and the rest
    // are scaled into the decade's unit: 0.0123 A at decade 0 prints as "12" mA. Percent values
    // below -1000 show "-N-" and other negatives show "--".
    if (std::isnan(value))
        return QStringLiteral("--");
    if (current) {
        if (value < -9999999.0f)
            return QStringLiteral("-N-");
        if (value < -999999.0f)
            return QStringLiteral("--");
        return QString::asprintf(CVKTCurrentDecade::Format(decade), value * CVKTCurrentDecade::UnitFactor(decade));
    }
    if (value < -1000.0f)
        return QStringLiteral("-N-");
    if (value < 0.0f)
        return QStringLiteral("--");
    return QString::asprintf(oneDecimal ? "%0.1f" : "%0.2f", value);
}

QString CVKTHarmonicChart::CellText(int channel, int harmonic) const
{
    // A channel or harmonic out of range gives an empty text, not an index error.
    if (channel < 0 || channel > 3 || harmonic < 0 || harmonic >= kHarmonics)
        return QString();
    return ValueText(m_values[std::size_t(channel)][std::size_t(harmonic)], Current(), m_decade);
}

void CVKTHarmonicChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, FromColorRef(kChartBackground));
    // Heights in lines of the dialog's text: the chart's lines keep that
    // proportion whatever the faces' spacing.
    const int base = QFontMetrics(font()).height();
    // Both fonts are sized to a line height taken from the widget's font, and the bold title gets
    // 1.2 times that height.
    const QFont face(QStringLiteral("Times New Roman"));
    const QFont normal = ui::FontOfLineHeight(face, std::max(6, base));
    QFont boldFace(face);
    boldFace.setWeight(QFont::Bold);
    const QFont bold = ui::FontOfLineHeight(boldFace, std::max(6, int(base * 1.2)));

    painter.setFont(bold);
    painter.setPen(Qt::black);
    const int titleH = QFontMetrics(bold).height();
    painter.drawText(QRect(0, 1, r.width(), titleH), Qt::AlignHCenter, CVKTHodnotyDlg::ChartTitle(m_kind));

    painter.setFont(normal);
    const QFontMetrics fm(normal);
    const int rowH = fm.height();
    const QString unit = Current() ? CVKTCurrentDecade::Unit(m_decade) : QStringLiteral("[%]");
    // The left margin fits the wider of the unit text and "1000.00", plus 6 pixels.
    const int left = std::max(fm.horizontalAdvance(unit), fm.horizontalAdvance(QStringLiteral("1000.00"))) + 6;
    const int right = r.width() - 4;
    const int top = titleH + rowH + 2;
    // Heading row and one row per channel under the bars.
    const int bottom = r.height() - 5 * rowH - 4;
    // When the plot area is too small, only the background and the title are drawn.
    if (bottom <= top + 4 || right <= left + kHarmonics)
        return;
    // A cell per harmonic and, last, the unit cell.
    const int unitWidth = fm.horizontalAdvance(QStringLiteral("harm.")) + 4;
    // The slot width takes whatever the margin and the unit cell leave, and never drops below 1
    // pixel.
    const int slot = std::max(1, (right - left - unitWidth) / kHarmonics);
    painter.drawLine(left, top, left, bottom);
    painter.drawLine(left, bottom, right, bottom);
    painter.drawText(QRect(2, titleH, left, rowH), Qt::AlignLeft, unit);

    std::function<int(double)> yOf;
    if (Current()) {
        const double full = CVKTCurrentDecade::FullScale(m_decade);
        // The current axis is linear from 0 to the decade's full scale, and values outside that
        // range are clamped to an edge.
        yOf = [=](double amps) { return bottom - int(std::clamp(amps / full, 0.0, 1.0) * (bottom - top)); };
        const double factor = CVKTCurrentDecade::UnitFactor(m_decade);
        // The four ticks mark quarters of the full scale, labelled in the display unit with the
        // decade's format.
        for (int step = 1; step <= 4; ++step) {
            const double amps = full * step / 4;
            const int y = yOf(amps);
            painter.drawLine(left - 3, y, left, y);
            painter.drawText(QRect(0, y - rowH / 2, left - 4, rowH), Qt::AlignRight,
                             QString::asprintf(CVKTCurrentDecade::Format(m_decade), amps * factor));
        }
    } else {
        // Logarithmic percent axis from 0.5 to 50 %.
        const double lo = std::log10(0.5), hi = std::log10(50.0);
        // Values under 0.5 % rest on the axis and values over 50 % reach the top. At 5 %, (log10 5
        // - lo) / (hi - lo) = 1.0 / 2.0, so the bar ends halfway up.
        yOf = [=](double percent) {
            const double v = std::clamp(std::log10(std::max(percent, 0.5)), lo, hi);
            return bottom - int((v - lo) / (hi - lo) * (bottom - top));
        };
        for (int label : {1, 2, 4, 10, 20, 40}) {
            const int y = yOf(label);
            painter.drawLine(left - 3, y, left, y);
            painter.drawText(QRect(0, y - rowH / 2, left - 4, rowH), Qt::AlignRight, QString::number(label));
        }
    }
    // Odd charts label slot k as harmonic 2k + 3 and even charts label it 2k + 2, so slot 0 reads
    // "3." or "2.".
    const bool odd = m_kind == kVoltageOdd || m_kind == kCurrentOdd;
    // Four bars share each slot, each a quarter of the slot less 2 pixels, placed in channel
    // order.
    const int barWidth = std::max(1, (slot - 2) / 4);
    for (int k = 0; k < kHarmonics; ++k) {
        const int x0 = left + k * slot;
        for (int c = 0; c < 4; ++c) {
            const float value = m_values[std::size_t(c)][std::size_t(k)];
            // Markers, zeros and NaN get no bar, but they still appear in the number rows through
            // ValueText.
            if (value <= 0.0f || std::isnan(value))
                continue;
            const int y = yOf(value);
            painter.fillRect(QRect(x0 + 1 + c * barWidth, y, barWidth, bottom - y), FromColorRef(kChannelColours[c]));
        }
    }
    // The number rows: heading, then a row per channel in its colour.
    int y = bottom + 2;
    painter.setPen(Qt::black);
    for (int k = 0; k < kHarmonics; ++k)
        painter.drawText(QRect(left + k * slot, y, slot, rowH), Qt::AlignHCenter,
                         QString::asprintf("%d.", odd ? 2 * k + 3 : 2 * k + 2));
    // The unit column runs to the chart's edge: "harm." is wider than a cell.
    const QRect unitColumn(left + kHarmonics * slot + 2, 0, r.width() - (left + kHarmonics * slot) - 2, rowH);
    painter.drawText(unitColumn.translated(0, y), Qt::AlignLeft, QStringLiteral("harm."));
    for (int c = 0; c < 4; ++c) {
        y += rowH;
        painter.setPen(FromColorRef(kChannelColours[c]));
        painter.drawText(QRect(2, y, left - 4, rowH), Qt::AlignLeft, QStringLiteral("L%1").arg(c + 1));
        for (int k = 0; k < kHarmonics; ++k)
            painter.drawText(QRect(left + k * slot, y, slot, rowH), Qt::AlignHCenter, CellText(c, k));
        painter.drawText(unitColumn.translated(0, y), Qt::AlignLeft, unit);
    }
}

// ---- the dialog --------------------------------------------------------------------

CVKTHodnotyDlg::CVKTHodnotyDlg(QWidget* parent) : CVKPagedValues(kFullest, kLook, kVKTValuesDialogCaptionIds, parent)
{
    // The model and time headers are fields 1286 and 1047, and the time label is also the one that
    // shows the newest record.
    m_model = new QLabel(QStringLiteral("--"), this);
    m_model->setObjectName(QStringLiteral("1286"));
    RegisterField(1286, m_model);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("1047"));
    RegisterField(1047, m_time);
    SetNewestLabel(m_time);
    for (QLabel* header : {m_model, m_time})
        header->setFrameShape(QFrame::StyledPanel);
    BuildTables();
    for (int c = 0; c < 4; ++c) {
        m_charts[std::size_t(c)] = new CVKTHarmonicChart(c, this);
        // The charts start hidden; only a layout that places the chart grid or strips shows them.
        m_charts[std::size_t(c)]->hide();
    }
    MakeStrips();
    m_shown.fill(0);
    m_colours.fill(0);
}

QLabel* CVKTHodnotyDlg::AddField(QGridLayout* grid, int id, int row, int column)
{
    // The label is created without a parent; adding it to the grid reparents it to the group that
    // owns the grid.
    auto* label = new QLabel(QStringLiteral("--"));
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, row, column);
    RegisterField(id, label);
    return label;
}

void CVKTHodnotyDlg::BuildTables()
{
    const QStringList rows = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};

    QGridLayout* ui = MakeGroup(0);
    AddVoltageCaptions(ui);
    // Column c holds id first[c] + row. The column based at 1031 gets only three rows, 1031 to
    // 1033, matching the three line voltages that SetValues writes.
    const int first[4] = {1015, 1031, 1050, 1058};
    for (int row = 0; row < 4; ++row) {
        AddCaption(ui, rows[row], row + 1, 0);
        for (int c = 0; c < 4; ++c)
            if (c != 1 || row < 3)
                AddField(ui, first[c] + row, row + 1, c + 1);
    }

    QGridLayout* thd = MakeGroup(1);
    AddCaption(thd, QStringLiteral("THDU[%]"), 0, 1);
    AddCaption(thd, QStringLiteral("THDI[%]"), 0, 2);
    for (int row = 0; row < 4; ++row) {
        AddCaption(thd, rows[row], row + 1, 0);
        AddField(thd, 1112 + row, row + 1, 1);
        AddField(thd, 1121 + row, row + 1, 2);
    }
    const QStringList singles = {QStringLiteral("Fr [Hz]:"), QStringLiteral("t [C]:"), QStringLiteral("u2 [%]:"),
                                 QStringLiteral("I / O")};
    const int singleIds[4] = {1023, 1024, 1049, 1048};
    for (int s = 0; s < 4; ++s) {
        AddCaption(thd, singles[s], s + 1, 3);
        AddField(thd, singleIds[s], s + 1, 4);
    }

    // The fifth row holds the sums at base + 4, such as 1075 for P. Its caption is kept so that
    // UpdateLabels can switch it between "2f" and "3f".
    QGridLayout* powers = MakeGroup(2);
    AddPowerCaptions(powers);
    const int powerIds[4] = {1071, 1082, 1092, 1245};
    for (int row = 0; row < 5; ++row) {
        QLabel* label = AddCaption(powers, row < 4 ? rows[row] : QStringLiteral("3f"), row + 1, 0);
        if (row == 4)
            m_sumLabels[0] = label;
        for (int c = 0; c < 4; ++c)
            AddField(powers, powerIds[c] + row, row + 1, c + 1);
    }

    QGridLayout* head = MakeGroup(3);
    const QStringList headCaptions = {QStringLiteral("Záznam od:"), QStringLiteral("do:"), QStringLiteral("Soubor:"),
                                      QStringLiteral("Typ hodnot:")};
    const int headIds[4] = {1044, 1045, 1046, 1062};
    for (int r = 0; r < 4; ++r) {
        AddCaption(head, headCaptions[r], r, 0);
        // These texts are left-aligned, unlike the numeric fields, because they hold dates, a file
        // name and a kind.
        AddField(head, headIds[r], r, 1)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The texts take what the captions leave: an archive's file name with
    // its period is the longest.
    head->setColumnStretch(1, 1);
    // Every group stays hidden until Layout places it.
    for (QWidget* t : m_groups)
        t->hide();
}

// Examples: 723 x 339 gives 0; 600 x 339 gives 1; 731 x 250 gives 2; 500 x 250 gives 3; 400 x 400
// gives 4; 400 x 250 gives 5. At 400 x 100 a live panel gets 7 and an archive gets 6, and any
// height above 126 gives 6.
int CVKTHodnotyDlg::LayoutClass(int w, int h, bool archiveMode)
{
    if (w >= kFullest.width() && h >= kFullest.height())
        return 0;
    if (w >= 450 && h >= 339)
        return 1;
    if (w >= 731 && h > 204)
        return 2;
    if (w < 450 || h < 205) {
        if (h > 338)
            return 4;
        if (h < 205)
            return archiveMode || h > 126 ? 6 : 7;
        return 5;
    }
    return 3;
}

std::array<bool, 4> CVKTHodnotyDlg::DialogRows() const
{
    std::array<bool, 4> rows{};
    // An archive shows all four rows. A live panel shows only the channels that IsReceived reports
    // for the mask.
    for (int c = 0; c < 4; ++c)
        rows[std::size_t(c)] = m_archive || IsReceived(m_mask, c, 0);
    return rows;
}

void CVKTHodnotyDlg::SetValues(const CVKTValueTexts& t)
{
    m_texts = t;
    m_model->setText(CIden::GetVKTModelName(t.modelIndex));
    // The captions' multipliers are refreshed only when the texts carry values; otherwise the
    // previous captions stay.
    if (t.hasValues)
        UpdateCaptions(t.voltageMultiplier, t.currentMultiplier, t.powerMultiplier);
    for (int c = 0; c < 4; ++c) {
        const auto i = std::size_t(c);
        SetField(1015 + c, t.u[i]);
        if (c < 3)
            SetField(1031 + c, t.uLine[i]);
        SetField(1050 + c, t.i[i]);
        SetField(1058 + c, t.cosPhi[i]);
        SetField(1112 + c, t.thdU[i]);
        SetField(1121 + c, t.thdI[i]);
        SetField(1071 + c, t.p[i]);
        SetField(1082 + c, t.q[i]);
        SetField(1092 + c, t.s[i]);
        SetField(1245 + c, t.pf[i]);
    }
    SetField(1075, t.p3);
    SetField(1086, t.q3);
    SetField(1096, t.s3);
    SetField(1249, t.pf3);
    SetField(1023, t.frequency);
    SetField(1024, t.temperature);
    SetField(1049, t.unbalance);
    SetField(1048, t.outputState);
    SetField(1062, t.valuesKind);
    // Connection type 1 labels the sum rows "2f"; every other type gives "3f".
    UpdateLabels(t.connectionType == 1 ? 1 : 0);

    // The charts show harmonics 3..25 and 2..24; the fundamental (odd order
    // 1) only enters the current scale, with a tenth of its value.
    using Rows = std::array<std::array<float, CVKTHarmonicChart::kHarmonics>, 4>;
    Rows uOdd{}, uEven{}, iOdd{}, iEven{};
    double largest = 0.0;
    // Only values above the marker and not NaN count, by absolute value, toward the largest
    // current.
    auto take = [&largest](float v) {
        if (v > kMarker && !std::isnan(v))
            largest = std::max(largest, double(std::fabs(v)));
    };
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t k = 0; k < CVKTHarmonicChart::kHarmonics; ++k) {
            // The odd arrays start at the fundamental, so chart slot k reads index k + 1 (slot 0
            // is the 3rd harmonic). The even arrays start at the 2nd harmonic and need no shift.
            uOdd[c][k] = t.voltageOdd[c][k + 1];
            uEven[c][k] = t.voltageEven[c][k];
            iOdd[c][k] = t.currentOdd[c][k + 1];
            iEven[c][k] = t.currentEven[c][k];
            take(iOdd[c][k]);
            take(iEven[c][k]);
        }
        // A 50 A fundamental counts as 5 A, which alone would pick decade 2 (10 A).
        const float fundamental = t.currentOdd[c][0];
        if (fundamental > kMarker && !std::isnan(fundamental))
            take(fundamental / 10.0f);
    }
    // The decade updates once per SetValues, so the hysteresis counts calls, and both current
    // charts use the same decade.
    const int decade = m_decade.Update(largest);
    // Voltage charts draw on the percent axis, so their decade is always 0.
    Chart(0)->SetValues(uOdd, 0);
    Chart(1)->SetValues(uEven, 0);
    Chart(2)->SetValues(iOdd, decade);
    Chart(3)->SetValues(iEven, decade);
}

void CVKTHodnotyDlg::SetArchiveMode(bool archive)
{
    m_archive = archive;
    // The archive flag changes the layout class and the header table's rows, so the layout is
    // reset instead of waiting for a resize.
    ResetLayout();
}

void CVKTHodnotyDlg::UpdateLabels(int kind)
{
    const QString text = kind == 1 ? QStringLiteral("2f") : QStringLiteral("3f");
    // Null entries are skipped; BuildTables sets only the first.
    for (QLabel* label : m_sumLabels)
        if (label)
            label->setText(text);
}

void CVKTHodnotyDlg::SetGraphQuantities(const std::array<int, kQuantities>& shown,
                                        const std::array<std::uint32_t, kQuantities>& colours)
{
    m_shown = shown;
    m_colours = colours;
}

void CVKTHodnotyDlg::mousePressEvent(QMouseEvent* event)
{
    // A right click emits PanelMenu at the global cursor position, and the base class still
    // handles the press.
    if (event->button() == Qt::RightButton)
        emit PanelMenu(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void CVKTHodnotyDlg::Layout(bool force)
{
    const QSize dlu = ClientDlu();
    // The class is chosen from the client size in dialog units, and BeginLayout can end the pass
    // for that class and force flag.
    const int cls = LayoutClass(dlu.width(), dlu.height(), m_archive);
    if (!BeginLayout(cls, force))
        return;
    // The header row over the tables; the smallest live class leaves it out.
    m_model->setVisible(cls != 7);
    m_time->setVisible(cls != 7);
    if (cls != 7) {
        m_model->setGeometry(Dlu(5, 5, 70, 12));
        // The time header spans x 76 to 171, ending where the tables end (5 + 166).
        m_time->setGeometry(Dlu(76, 5, kTablePage.width() - 71, 12));
    }
    auto table = [this](int index, int y) {
        QWidget* t = m_groups[std::size_t(index)];
        // The header table is 60 units tall. At y 268 it ends at 328, the column depth that
        // kFullest allows for.
        t->setGeometry(Dlu(5, y, kTablePage.width(), index == 3 ? 60 : kTablePage.height()));
        t->show();
    };
    // The record's span, file and kind of values belong to an archive: a
    // live window has no record to name, neither in the column of tables
    // nor on the strip's page of the header table.
    for (QWidget* row : m_groups[3]->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        row->setVisible(m_archive);
    auto tables = [&] {
        table(0, 22);
        table(1, 105);
        table(2, 185);
        if (m_archive)
            table(3, 268);
    };
    // Class 0 adds the chart grid to the tables; classes 1, 2, 3, 5, 6 and 7 place strips in the
    // room the tables leave; class 4 shows the tables alone.
    switch (cls) {
    case 0:
        tables();
        ShowChartGrid();
        break;
    case 1:
        tables();
        PlaceStrip(0, 2, {181, 7});
        PlaceStrip(1, 2, {181, 156});
        break;
    case 2:
        table(0, 22);
        PlaceStrip(0, 1, {5, 99});
        PlaceStrip(1, 1, {181, 22});
        PlaceStrip(2, 0, {459, 22});
        break;
    case 4: tables(); break;
    case 5:
        table(0, 22);
        PlaceStrip(0, 1, {5, 99});
        break;
    case 6: PlaceStrip(0, 0, {5, 22}); break;
    case 7: PlaceStrip(0, 0, {5, 5}); break;
    default:
        table(0, 22);
        PlaceStrip(0, 1, {5, 99});
        PlaceStrip(1, 0, {181, 22});
        break;
    }
}

} // namespace analysers_vkt
