/*
 * Loads a Duskar controller's basic settings into member fields, shows them in a grid of controls
 * found by numeric object names, and writes them back. AttachConfig fills the members from a
 * CDuskarConfig, UpdateData(false) copies them into the controls, UpdateData(true) validates the
 * controls and copies them back, and StoreConfig packs the members into the config. Step bars and
 * focus-left handlers change one member, refresh the controls, and report transformer-ratio
 * changes to the sheet through SendRatioChanged. The read-only variant connects no handlers, so it
 * only displays values.
 */
#include "controllers/settings/DuskarDetailUdaj.h"

#include "controllers/settings/SettingsConvert.h"
#include "model/DuskarConfig.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace controllers {

namespace {

// Sixteen entries, so their indexes 0..15 match the range TimeIndex accepts. With firstTwoPlain
// the first two labels become bare numbers; the regulation combos use that form and the re-closing
// combo does not.
QStringList Times(bool firstTwoPlain)
{
    QStringList items{QStringLiteral("5 sec."),        QStringLiteral("10 sec."), QStringLiteral("15 sec."),
                      QStringLiteral("20 sec."),       QStringLiteral("30 sec."), QStringLiteral("45 sec."),
                      QStringLiteral("1 min."),        QStringLiteral("1 min. 30 sec."),
                      QStringLiteral("2 min."),        QStringLiteral("3 min."),  QStringLiteral("4 min."),
                      QStringLiteral("5 min."),        QStringLiteral("7 min."),  QStringLiteral("10 min."),
                      QStringLiteral("15 min."),       QStringLiteral("20 min.")};
    if (firstTwoPlain) {
        items[0] = QStringLiteral("5");
        items[1] = QStringLiteral("10");
    }
    return items;
}

// Nine entries for bands 0..8, the same limit AttachConfig applies to the stored band. Angle mode
// gives "0°".."8°"; otherwise steps of 0.005 are shown, e.g. i = 3 gives "0.015".
QStringList Bands(bool angle)
{
    QStringList items;
    for (int i = 0; i <= 8; ++i)
        items << (angle ? QString::number(i) + QChar(0x00B0) : QString::asprintf("%0.3f", i * 0.005));
    return items;
}

// Item 0 is always the not-set text, followed by six pairs. Only lineToNeutral == 1 gives
// phase-to-neutral pairs; any other value, including -1, gives line-to-line pairs.
QStringList ConnectionItems(int lineToNeutral)
{
    QStringList items{platform::LoadString(platform::IDS_CONNECTION_NOT_SET)};
    if (lineToNeutral == 1)
        items << QStringLiteral("L1-0") << QStringLiteral("L2-0") << QStringLiteral("L3-0") << QStringLiteral("0-L1")
              << QStringLiteral("0-L2") << QStringLiteral("0-L3");
    else
        items << QStringLiteral("L1-L2") << QStringLiteral("L2-L3") << QStringLiteral("L3-L1")
              << QStringLiteral("L2-L1") << QStringLiteral("L3-L2") << QStringLiteral("L1-L3");
    return items;
}

// Control ids in index order so loops can address them: in the pairs, index 0 is tariff 1 and
// index 1 is tariff 2; the four-entry arrays follow the order of m_times and m_linear.
constexpr int kTimeCombos[4] = {1021, 1022, 1023, 1024};
constexpr int kLinearChecks[4] = {1016, 1017, 1034, 1035};
constexpr int kTargetEdits[2] = {1032, 1019};
constexpr int kTargetBars[2] = {1018, 1020};
constexpr int kBandCombos[2] = {1036, 1037};

// Packs the combo index into the low 7 bits and the linear flag into the top bit, e.g. index 6
// with linear gives 0x86. No selection (-1) is stored as index 0.
BYTE TimeByte(int index, BOOL linear)
{
    return BYTE((index < 0 ? 0 : index & 0x7F) | (linear ? 0x80 : 0));
}

// Drops the linear bit. An index past the last Times entry falls back to the first, e.g. 0x91
// gives 17, then 0.
int TimeIndex(BYTE b)
{
    const int index = b & 0x7F;
    return index > 15 ? 0 : index;
}

} // namespace

// The layout helpers advance row through a reference. The band combos start with power-factor
// labels and the connection combo with line-to-line items; ShowTarget and RebuildConnections
// replace both lists once values are known.
CDuskarDetailUdaj::CDuskarDetailUdaj(bool readOnly, QWidget* parent)
    : CSettingsPage(QStringLiteral("Základní údaje"), readOnly, parent)
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    AddTargetRows(grid, row);
    grid->addWidget(Label(1234, QStringLiteral("Šířka pásma regulace:")), row, 0);
    grid->addWidget(Combo(1036, Bands(false)), row, 1);
    grid->addWidget(Combo(1037, Bands(false)), row++, 2);
    AddRegulationRows(grid, row, QStringLiteral("Doba regulace:"), Times(true));
    AddTransformerRow(grid, row);
    grid->addWidget(Label(1251, QStringLiteral("Převod MTN:")), row, 0);
    grid->addWidget(EditWithBar(Edit(1040), Bar(1041)), row++, 1);
    grid->addWidget(Label(1252, QStringLiteral("Jmenovité napětí:")), row, 0);
    grid->addWidget(Row({Edit(1042, 70), Bar(1043), new QLabel(QStringLiteral("V"))}), row++, 1);
    grid->addWidget(Label(1227, QStringLiteral("Doba blokování znovuzapnutí")), row, 0);
    grid->addWidget(Combo(1030, Times(false)), row++, 1);
    grid->addWidget(Label(1228, QStringLiteral("Typ a způsob připojení měř. napětí")), row, 0);
    grid->addWidget(Row({Combo(1435, {QStringLiteral("LL"), QStringLiteral("LN")}), Combo(1031, ConnectionItems(0))}),
                    row++, 1, 1, 2);
    grid->addWidget(Check(1026, QStringLiteral("Mezní účiník pro reg. tlumivkami")), row, 0);
    grid->addWidget(EditWithBar(Edit(1033), Bar(1039)), row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);

    if (readOnly) {
        MakeReadOnly();
        return;
    }
    // For each tariff, the bars step the stored code and leaving the edit takes the typed target.
    for (int t = 0; t < 2; ++t) {
        connect(Ctl<CStepBar>(kTargetBars[t]), &CStepBar::lineUp, this, [this, t] { StepTarget(t, true); });
        connect(Ctl<CStepBar>(kTargetBars[t]), &CStepBar::lineDown, this, [this, t] { StepTarget(t, false); });
        connect(Ctl<CCheckedEdit>(kTargetEdits[t]), &CCheckedEdit::focusLeft, this, [this, t] { TargetTyped(t); });
    }
    connect(Ctl<CStepBar>(1039), &CStepBar::lineUp, this, [this] { StepChoke(true); });
    connect(Ctl<CStepBar>(1039), &CStepBar::lineDown, this, [this] { StepChoke(false); });
    connect(Ctl<CCheckedEdit>(1033), &CCheckedEdit::focusLeft, this,
            [this] { TakePowerFactor(1033, m_chokePf, convert::kDuskarCapacitiveEnd); });
    // The current-transformer helper calls UpdateData to save before and show after toggling the
    // secondary between 1 and 5.
    ConnectCurrentTransformer(m_ctSecondary, [this](bool save) { return UpdateData(save); });
    // Saving first keeps typed values from being overwritten by the UpdateData(false) inside
    // VtChanged. A failed step beeps, but m_vtRatio still takes whatever value the step left.
    auto stepVt = [this](bool up) {
        UpdateData(true);
        const int old = m_vtRatio;
        int ratio = old;
        if (!(up ? CDuskarConfig::StepVtRatioUp(ratio) : CDuskarConfig::StepVtRatioDown(ratio)))
            Beep();
        m_vtRatio = ratio;
        VtChanged(old);
    };
    connect(Ctl<CStepBar>(1041), &CStepBar::lineUp, this, [stepVt] { stepVt(true); });
    connect(Ctl<CStepBar>(1041), &CStepBar::lineDown, this, [stepVt] { stepVt(false); });
    // Typed ratios are rounded to the grid the step bar uses. Below 5 the ratio becomes 1; up to
    // 1000 it rounds to the nearest ten (47 gives 50, 44 gives 40); up to 5000 it rounds to the
    // nearest hundred (1234 gives 1200); above that it is capped at 5000. Unparseable text keeps
    // the old ratio, which is then rounded the same way.
    connect(Ctl<CCheckedEdit>(1040), &CCheckedEdit::focusLeft, this, [this] {
        const int old = m_vtRatio;
        int v = old;
        ParseInt(ControlText(1040), v);
        if (v < 5)
            v = 1;
        else if (v <= 1000)
            v = (v + 5) / 10 * 10;
        else if (v <= 5000)
            v = (v + 50) / 100 * 100;
        else
            v = 5000;
        m_vtRatio = v;
        VtChanged(old);
    });
    // The primary voltage is stepped in terms of the current ratio; UpdateData(false) then shows
    // the result in every control.
    auto stepNominal = [this](bool up) {
        UpdateData(true);
        int volts = m_primaryNominal;
        if (!(up ? CDuskarConfig::StepNominalVoltageUp(volts, m_vtRatio)
                 : CDuskarConfig::StepNominalVoltageDown(volts, m_vtRatio)))
            Beep();
        m_primaryNominal = volts;
        UpdateData(false);
        SendRatioChanged();
    };
    connect(Ctl<CStepBar>(1043), &CStepBar::lineUp, this, [stepNominal] { stepNominal(true); });
    connect(Ctl<CStepBar>(1043), &CStepBar::lineDown, this, [stepNominal] { stepNominal(false); });
    // The edit is rewritten with the snapped value so that what is shown matches what is stored.
    connect(Ctl<CCheckedEdit>(1042), &CCheckedEdit::focusLeft, this, [this] {
        int volts = m_primaryNominal;
        ParseInt(ControlText(1042), volts);
        if (!CDuskarConfig::SnapNominalVoltage(volts, m_vtRatio))
            Beep();
        m_primaryNominal = volts;
        Ctl<QLineEdit>(1042)->setText(QString::number(volts));
        SendRatioChanged();
    });
    // Both the tariff 2 box and the choke box change which controls are enabled, so their state is
    // saved first.
    for (int id : {1025, 1026})
        connect(Ctl<QCheckBox>(id), &QCheckBox::clicked, this, [this] {
            UpdateData(true);
            Enable();
        });
    // Switching between LL and LN replaces the connection list and keeps the chosen index, so the
    // same position now names the other kind of pair.
    connect(Ctl<QComboBox>(1435), qOverload<int>(&QComboBox::activated), this, [this] {
        UpdateData(true);
        RebuildConnections();
    });
}

// The config must be non-null because it is dereferenced at once. Bit 0x02 set in mode means
// tariff 2 is off. t0 is read as a signed char, so codes can be negative. The t2 bytes fill the
// under slots and the t1 bytes the over slots. The primary nominal voltage is the stored value
// times the ratio, e.g. 100 × 60 = 6000. A reactorLimit of 127 means the choke is off, shown as
// 1.00. RebuildConnections runs before UpdateData(false) so the connection index lands on the
// matching list.
void CDuskarDetailUdaj::AttachConfig(CDuskarConfig* config, BOOL singleTariff)
{
    m_config = config;
    m_singleTariff = singleTariff;
    m_tariff2On = (config->mode & 0x02) ? FALSE : TRUE;
    const CDuskarTarif* tariffs[2] = {&config->duskarTarif1, &config->duskarTarif2};
    for (int t = 0; t < 2; ++t) {
        m_code[t] = static_cast<signed char>(tariffs[t]->t0);
        m_band[t] = tariffs[t]->t3 > 8 ? -1 : tariffs[t]->t3;
    }
    const BYTE timeBytes[4] = {config->duskarTarif1.t2, config->duskarTarif2.t2, config->duskarTarif1.t1,
                               config->duskarTarif2.t1};
    for (int i = 0; i < 4; ++i) {
        m_linear[i] = (timeBytes[i] & 0x80) ? TRUE : FALSE;
        m_times[i] = TimeIndex(timeBytes[i]);
    }
    m_vtRatio = config->GetVtRatio();
    m_primaryNominal = config->GetNominalVoltage() * m_vtRatio;
    m_ctPrimary = config->GetCtPrimaryCurrent();
    m_ctSecondary = config->GetCtSecondaryCurrent();
    CheckStoredTransformer(m_ctPrimary, m_ctSecondary);
    m_reclosing = config->reclosingBlock > 15 ? 0 : config->reclosingBlock;
    config->GetVoltageConnection(m_connection, m_lineToNeutral);
    if (config->reactorLimit == 127) {
        m_chokeOn = FALSE;
        m_chokePf = 1.0;
    } else {
        m_chokeOn = TRUE;
        m_chokePf = convert::DuskarChokeValue(config->reactorLimit);
    }
    RebuildConnections();
    UpdateData(false);
    Enable();
}

// The config stays untouched when none is attached or when any typed value is refused. Negative
// combo selections are stored as 0. The nominal voltage is divided back by the ratio with integer
// division, e.g. 6050 / 60 = 100.
bool CDuskarDetailUdaj::StoreConfig()
{
    if (!m_config || !UpdateData(true))
        return false;
    CDuskarConfig& c = *m_config;
    c.mode = m_tariff2On ? BYTE(c.mode & ~0x02) : BYTE(c.mode | 0x02);
    CDuskarTarif* tariffs[2] = {&c.duskarTarif1, &c.duskarTarif2};
    for (int t = 0; t < 2; ++t) {
        tariffs[t]->t0 = BYTE(m_code[t]);
        tariffs[t]->t3 = BYTE(m_band[t] < 0 ? 0 : m_band[t]);
    }
    c.duskarTarif1.t2 = TimeByte(m_times[0], m_linear[0]);
    c.duskarTarif2.t2 = TimeByte(m_times[1], m_linear[1]);
    c.duskarTarif1.t1 = TimeByte(m_times[2], m_linear[2]);
    c.duskarTarif2.t1 = TimeByte(m_times[3], m_linear[3]);
    c.SetVtRatio(m_vtRatio);
    c.SetNominalVoltage(m_vtRatio > 0 ? m_primaryNominal / m_vtRatio : m_primaryNominal);
    c.SetCtRatio(m_ctPrimary, m_ctSecondary);
    c.reclosingBlock = BYTE(m_reclosing < 0 ? 0 : m_reclosing);
    c.SetVoltageConnection(m_connection < 0 ? 0 : m_connection, m_lineToNeutral == 1 ? 1 : 0);
    c.reactorLimit = m_chokeOn ? static_cast<signed char>(convert::DuskarChokeCode(m_chokePf))
                               : static_cast<signed char>(127);
    return true;
}

// With save false the method only fills the controls and always succeeds. Combo indexes read back
// may be -1 when nothing is selected; an unparseable nominal voltage keeps the member's value.
bool CDuskarDetailUdaj::UpdateData(bool save)
{
    if (!save) {
        Ctl<QCheckBox>(1025)->setChecked(m_tariff2On);
        for (int i = 0; i < 4; ++i) {
            SetComboIndex(Ctl<QComboBox>(kTimeCombos[i]), m_times[i]);
            Ctl<QCheckBox>(kLinearChecks[i])->setChecked(m_linear[i]);
        }
        for (int t = 0; t < 2; ++t)
            ShowTarget(t);
        Ctl<QLineEdit>(1027)->setText(QString::number(m_ctPrimary));
        Ctl<QLineEdit>(1028)->setText(QString::number(m_ctSecondary));
        Ctl<QLineEdit>(1040)->setText(QString::number(m_vtRatio));
        Ctl<QLineEdit>(1042)->setText(QString::number(m_primaryNominal));
        SetComboIndex(Ctl<QComboBox>(1030), m_reclosing);
        SetComboIndex(Ctl<QComboBox>(1435), m_lineToNeutral);
        SetComboIndex(Ctl<QComboBox>(1031), m_connection);
        Ctl<QCheckBox>(1026)->setChecked(m_chokeOn);
        Ctl<QLineEdit>(1033)->setText(PowerFactorText(m_chokePf));
        return true;
    }
    // Nothing is taken until every typed value is one the controller holds.
    int codes[2] = {m_code[0], m_code[1]};
    for (int t = 0; t < 2; ++t)
        if (!TakeTarget(t, codes[t]))
            return false;
    int primary = 0, secondary = 0, nominal = 0;
    if (!ReadCurrentTransformer(primary, secondary))
        return false;
    if (!ParseInt(ControlText(1042), nominal))
        nominal = m_primaryNominal;
    double choke = m_chokePf;
    if (!TakePowerFactor(1033, choke, convert::kDuskarCapacitiveEnd))
        return false;
    m_code[0] = codes[0];
    m_code[1] = codes[1];
    m_ctPrimary = primary;
    m_ctSecondary = secondary;
    m_primaryNominal = nominal;
    m_chokePf = choke;
    m_tariff2On = IsChecked(1025);
    for (int i = 0; i < 4; ++i) {
        m_times[i] = Ctl<QComboBox>(kTimeCombos[i])->currentIndex();
        m_linear[i] = IsChecked(kLinearChecks[i]);
    }
    for (int t = 0; t < 2; ++t)
        m_band[t] = Ctl<QComboBox>(kBandCombos[t])->currentIndex();
    m_reclosing = Ctl<QComboBox>(1030)->currentIndex();
    m_lineToNeutral = Ctl<QComboBox>(1435)->currentIndex();
    m_connection = Ctl<QComboBox>(1031)->currentIndex();
    m_chokeOn = IsChecked(1026);
    return true;
}

// The band combo's labels switch between angles and power-factor steps to match the target code's
// kind. The rebuild keeps the position, and m_band then sets the selection.
void CDuskarDetailUdaj::ShowTarget(int tariff)
{
    Ctl<QLineEdit>(kTargetEdits[tariff])->setText(convert::DuskarTargetText(m_code[tariff]));
    auto* combo = Ctl<QComboBox>(kBandCombos[tariff]);
    RebuildComboItems(combo, Bands(convert::IsAngleCode(m_code[tariff])));
    SetComboIndex(combo, m_band[tariff]);
}

// Saving first means the step starts from the code that was last accepted from the edit.
void CDuskarDetailUdaj::StepTarget(int tariff, bool up)
{
    UpdateData(true);
    int code = m_code[tariff];
    if (!convert::StepDuskarTarget(code, up))
        Beep();
    m_code[tariff] = code;
    ShowTarget(tariff);
}

// The band is read first so that ShowTarget's rebuild does not drop a band chosen since the last
// save. A refused target leaves the edit as typed.
void CDuskarDetailUdaj::TargetTyped(int tariff)
{
    m_band[tariff] = Ctl<QComboBox>(kBandCombos[tariff])->currentIndex();
    if (!TakeTarget(tariff, m_code[tariff]))
        return;
    ShowTarget(tariff);
}

bool CDuskarDetailUdaj::TakeTarget(int tariff, int& code)
{
    const int id = kTargetEdits[tariff];
    const QString typed = ControlText(id);
    // A stored code outside the scale stays as it is until typed over; a
    // greyed-out edit cannot be mended and keeps what the controller holds.
    if (typed == convert::DuskarTargetText(code) || !Control(id)->isEnabled())
        return true;
    // Text containing a degree sign is taken as an angle; anything else must be a power factor,
    // which is then turned into a code.
    if (typed.contains(QChar(0x00B0))) {
        // Taking the nearest angle the controller holds would send one the
        // user never saw when "Vyšli" is clicked straight after typing.
        int angle = 0;
        if (!convert::ReadDuskarAngle(typed, angle) || angle < convert::kDuskarLowestAngle ||
            angle > convert::kDuskarHighestAngle) {
            Refuse(id, QString::fromUtf8("Zadejte úhel od %1 do %2°.")
                           .arg(convert::kDuskarLowestAngle)
                           .arg(convert::kDuskarHighestAngle));
            return false;
        }
        code = convert::ParseDuskarTarget(typed);
        return true;
    }
    double value = 1.0;
    if (!TakePowerFactor(id, value, convert::kDuskarCapacitiveEnd))
        return false;
    code = convert::DuskarTargetCode(value);
    return true;
}

// Saves first so that the UpdateData(false) after the step does not wipe other typed values.
void CDuskarDetailUdaj::StepChoke(bool up)
{
    UpdateData(true);
    double v = m_chokePf;
    if (!(up ? convert::DuskarChokeLineUp(v) : convert::DuskarChokeLineDown(v)))
        Beep();
    m_chokePf = v;
    UpdateData(false);
}

// The primary voltage is rescaled through its per-unit value, and integer division runs first:
// 6050 / 60 = 100, then × 100 gives 10000, so the remainder is lost. An old ratio of 0 is skipped
// to avoid dividing by zero.
void CDuskarDetailUdaj::VtChanged(int oldRatio)
{
    Ctl<QLineEdit>(1040)->setText(QString::number(m_vtRatio));
    if (oldRatio > 0)
        m_primaryNominal = m_primaryNominal / oldRatio * m_vtRatio;
    UpdateData(false);
    SendRatioChanged();
}

void CDuskarDetailUdaj::RebuildConnections()
{
    RebuildComboItems(Ctl<QComboBox>(1031), ConnectionItems(m_lineToNeutral));
    SetComboIndex(Ctl<QComboBox>(1031), m_connection);
}

// Each time the page is shown, the connection list, target labels and enabled states are
// refreshed. An editable page is marked modified.
bool CDuskarDetailUdaj::OnSetActive()
{
    RebuildConnections();
    for (int t = 0; t < 2; ++t)
        ShowTarget(t);
    Enable();
    if (!IsReadOnly())
        SetModified(true);
    return true;
}

// Ids 1019/1020 are the tariff 2 target edit and bar, 1022/1024 its times, 1037 its band, and
// 1017/1035 its linear boxes. On a read-only page they follow only the single-tariff flag, and the
// choke controls keep their state.
void CDuskarDetailUdaj::Enable()
{
    // The archive's twin greys out only what its model lacks.
    const bool tariff2 = !m_singleTariff && (IsReadOnly() || IsChecked(1025));
    Control(1025)->setEnabled(!m_singleTariff);
    for (int id : {1019, 1020, 1022, 1024, 1037, 1017, 1035})
        Control(id)->setEnabled(tariff2);
    if (IsReadOnly())
        return;
    const bool choke = IsChecked(1026);
    Control(1033)->setEnabled(choke);
    Control(1039)->setEnabled(choke);
}

} // namespace controllers
