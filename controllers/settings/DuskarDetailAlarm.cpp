/*
 * Two settings pages edit the alarm part and the miscellaneous part of one shared CDuskarConfig.
 * Each page copies config fields into its members in AttachConfig and moves members to and from
 * the controls in UpdateData. StoreConfig writes members back into the config, validating first
 * and leaving the config alone when validation fails. The alarm page also binds stepper bars and
 * focus-leave handlers that adjust one limit at a time through StepValue or the config's snap
 * helpers. On a read-only page those handlers are never connected.
 */
#include "controllers/settings/DuskarDetailAlarm.h"

#include "model/DuskarConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace controllers {

// Per alarm: label id, signal checkbox id, action checkbox id (0 for none), index into m_action
// (-1 for none) and caption. A row's position is its index into m_signal, so reordering rows
// changes which signal flag each checkbox edits.
const CDuskarDetailAlarm::AlarmRow CDuskarDetailAlarm::kRows[kAlarms] = {
    {1231, 1170, 1160, 0, "Podproud"},
    {1232, 1171, 0, -1, "Nadproud"},
    {1234, 1172, 1161, 1, "Výpadek napětí "},
    {1243, 1173, 1162, 2, "Podpětí"},
    {1244, 1174, 1163, 3, "Přepětí"},
    {1235, 1175, 1164, 4, "Překročení THDI"},
    {1245, 1176, 1165, 5, "Překročení THDU"},
    {1246, 1177, 1166, 6, "Překročení CHL"},
    {1233, 1178, 0, -1, "Chyba kompenzace"},
    {1237, 1394, 1395, 7, "Export"},
    {1236, 1391, 0, -1, "Překročení počtu sepnutí"},
    {1238, 1396, 1397, 8, "Chyba stupně"},
    {1399, 1392, 1393, 9, "Přehřátí"},
};

CDuskarDetailAlarm::CDuskarDetailAlarm(bool readOnly, QWidget* parent)
    : CSettingsPage(QStringLiteral("Nastavení alarmů"), readOnly, parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(1230, QStringLiteral("STAV")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("SIGNALIZACE"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("AKCE"), this), 0, 2);
    grid->addWidget(Label(1247, QStringLiteral("LIMIT")), 0, 3);
    // Limit edit, stepper and unit per alarm row.
    struct Limit {
        int alarm, edit, bar, unitId;
        const char* unit;
    };
    const Limit limits[] = {{3, 1043, 1407, 1429, "% Unom"}, {4, 1044, 1408, 1429, "% Unom"},
                            {5, 1400, 1404, 1430, "%"},      {6, 1401, 1405, 1430, "%"},
                            {7, 1402, 1406, 1430, "%"},      {10, 1042, 1409, 0, "1000 sep."},
                            {12, 1403, 1410, 1432, "°C"}};
    for (int i = 0; i < kAlarms; ++i) {
        const AlarmRow& r = kRows[i];
        grid->addWidget(Label(r.label, QString::fromUtf8(r.text)), i + 1, 0);
        grid->addWidget(Check(r.signal), i + 1, 1);
        if (r.action)
            grid->addWidget(Check(r.action), i + 1, 2);
    }
    for (const Limit& l : limits) {
        // Each unit text is one control; the rows that share it show a copy.
        QLabel* unit = findChild<QLabel*>(QString::number(l.unitId)) || !l.unitId
                           ? new QLabel(QString::fromUtf8(l.unit), this)
                           : Label(l.unitId, QString::fromUtf8(l.unit));
        // With unit id 1429, alarm 3 registers the control and alarm 4 gets a plain copy; alarm
        // 10's unit id 0 always gets a plain label.
        grid->addWidget(Row({Edit(l.edit, 50), Bar(l.bar), unit}), l.alarm + 1, 3);
    }
    grid->setRowStretch(kAlarms + 1, 1);
    grid->setColumnStretch(4, 1);

    // A read-only page returns before any handler is connected, so its checkboxes, bars and edits
    // change nothing.
    if (readOnly) {
        MakeReadOnly();
        return;
    }
    // A click re-reads the whole page, so the members follow the tick at once.
    for (QCheckBox* check : findChildren<QCheckBox*>())
        connect(check, &QCheckBox::clicked, this, [this] { UpdateData(true); });
    auto bind = [this](int bar, auto up, auto down) {
        connect(Ctl<CStepBar>(bar), &CStepBar::lineUp, this, up);
        connect(Ctl<CStepBar>(bar), &CStepBar::lineDown, this, down);
    };
    // A whole-number limit stepped by `step` within low ... high.
    auto bindRange = [this, bind](int bar, unsigned& member, unsigned low, unsigned high, unsigned step) {
        bind(
            bar,
            [this, &member, high, step] {
                // Up moves only while v + step stays within high, and down only while v is at
                // least low + step. E.g. a switch limit of 1990 steps up to 2000, then beeps; at
                // 20 it steps down to 10, then beeps.
                StepValue(member, [high, step](unsigned& v) { return v + step <= high ? (v += step, true) : false; });
            },
            [this, &member, low, step] {
                StepValue(member, [low, step](unsigned& v) { return v >= low + step ? (v -= step, true) : false; });
            });
    };
    // These ranges match those UpdateData checks, so a stepped value passes the next save.
    bindRange(1407, m_underVoltage, 50, 100, 1);
    bindRange(1408, m_overVoltage, 100, 200, 1);
    bindRange(1409, m_switchLimit, 10, 2000, 10);
    bindRange(1410, m_overheating, 20, 80, 1);
    // CHL and THD limits step on the config's own scales; a zero result from a step helper means
    // no move and a beep.
    bind(
        1406, [this] { StepValue(m_chl, [](int& v) { return CDuskarConfig::StepChlLimitUp(v) != 0; }); },
        [this] { StepValue(m_chl, [](int& v) { return CDuskarConfig::StepChlLimitDown(v) != 0; }); });
    for (auto [bar, member] : {std::pair{1405, &m_thdu}, std::pair{1404, &m_thdi}}) {
        bind(
            bar, [this, member] { StepValue(*member, [](float& v) { return CDuskarConfig::StepThdLimitUp(v) != 0; }); },
            [this, member] { StepValue(*member, [](float& v) { return CDuskarConfig::StepThdLimitDown(v) != 0; }); });
    }

    // Rounds the switch limit to the nearest ten as focus leaves, e.g. 1234 becomes 1230 and 1235
    // becomes 1240; an unparsable or negative entry is left as typed.
    connect(Ctl<CCheckedEdit>(1042), &CCheckedEdit::focusLeft, this, [this] {
        int v = 0;
        if (ParseInt(ControlText(1042), v) && v >= 0)
            Ctl<QLineEdit>(1042)->setText(QString::number((v + 5) / 10 * 10));
    });
    connect(Ctl<CCheckedEdit>(1402), &CCheckedEdit::focusLeft, this, [this] {
        int v = 0;
        if (!ParseInt(ControlText(1402), v))
            return;
        // The edit always shows v as SnapChlLimit left it; a false return only adds a beep.
        if (!CDuskarConfig::SnapChlLimit(v))
            Beep();
        Ctl<QLineEdit>(1402)->setText(QString::number(v));
    });
    // The two THD edits do the same with a float value and FloatText for display.
    for (int id : {1400, 1401}) {
        connect(Ctl<CCheckedEdit>(id), &CCheckedEdit::focusLeft, this, [this, id] {
            double d = 0;
            if (!ParseFloat(ControlText(id), d))
                return;
            float v = float(d);
            if (!CDuskarConfig::SnapThdLimit(v))
                Beep();
            Ctl<QLineEdit>(id)->setText(FloatText(v));
        });
    }
}

template <class T, class Step>
void CDuskarDetailAlarm::StepValue(T& member, Step step)
{
    // Takes the current texts first so a step starts from what is typed. It steps a copy, beeps
    // when the step refuses, then writes the copy back and refreshes every control.
    UpdateData(true);
    T v = member;
    if (!step(v))
        Beep();
    member = v;
    UpdateData(false);
}

void CDuskarDetailAlarm::AttachConfig(CDuskarConfig* config)
{
    m_config = config;
    config->GetAlarmSignalFlags(m_signal);
    config->GetAlarmActionFlags(m_action);
    // The config holds the switch count in tens: a byte of 50 shows as 500, and StoreConfig
    // divides by 10, so 505 is stored as 50; the range 10 to 2000 maps to bytes 1 to 200.
    m_switchLimit = unsigned(config->switchCountLimit) * 10;
    m_underVoltage = config->voltageLimit[0];
    m_overVoltage = config->voltageLimit[1];
    m_thdu = config->GetThdLimit(0);
    m_thdi = config->GetThdLimit(1);
    m_chl = config->GetChlLimit();
    m_overheating = config->overheatingLimit;
    UpdateData(false);
}

bool CDuskarDetailAlarm::StoreConfig()
{
    // Validation comes first; a failed UpdateData returns false with the config untouched.
    if (!m_config || !UpdateData(true))
        return false;
    CDuskarConfig& c = *m_config;
    c.SetAlarmSignalFlags(m_signal);
    c.SetAlarmActionFlags(m_action);
    c.switchCountLimit = BYTE(m_switchLimit / 10);
    c.voltageLimit[0] = BYTE(m_underVoltage);
    c.voltageLimit[1] = BYTE(m_overVoltage);
    c.SetThdLimit(m_thdu, 0);
    c.SetThdLimit(m_thdi, 1);
    c.SetChlLimit(m_chl);
    c.overheatingLimit = BYTE(m_overheating);
    return true;
}

bool CDuskarDetailAlarm::UpdateData(bool save)
{
    // Edit 1400 shows m_thdi and 1401 m_thdu, matching the order the save path reads them.
    if (!save) {
        for (const AlarmRow& r : kRows) {
            const int alarm = int(&r - kRows);
            Ctl<QCheckBox>(r.signal)->setChecked(m_signal[alarm]);
            if (r.action)
                Ctl<QCheckBox>(r.action)->setChecked(m_action[r.actionIndex]);
        }
        Ctl<QLineEdit>(1042)->setText(QString::number(m_switchLimit));
        Ctl<QLineEdit>(1043)->setText(QString::number(m_underVoltage));
        Ctl<QLineEdit>(1044)->setText(QString::number(m_overVoltage));
        Ctl<QLineEdit>(1403)->setText(QString::number(m_overheating));
        Ctl<QLineEdit>(1400)->setText(FloatText(m_thdi));
        Ctl<QLineEdit>(1401)->setText(FloatText(m_thdu));
        Ctl<QLineEdit>(1402)->setText(QString::number(m_chl));
        return true;
    }
    struct IntField {
        int id;
        int low, high;
        unsigned* member;
    };
    const IntField fields[] = {{1042, 10, 2000, &m_switchLimit},
                               {1043, 50, 100, &m_underVoltage},
                               {1044, 100, 200, &m_overVoltage},
                               {1403, 20, 80, &m_overheating}};
    // An unparsable text becomes -1, below every low bound, so it fails CheckRange like any
    // out-of-range value. All four are checked before any member changes, so a failure leaves the
    // members as they were.
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!ParseInt(ControlText(fields[i].id), values[i]))
            values[i] = -1;
        if (!CheckRange(fields[i].id, values[i], fields[i].low, fields[i].high, true))
            return false;
    }
    // The THD and CHL values start from the members and are not range-checked here; they are
    // snapped when their edits lose focus.
    double thdi = m_thdi, thdu = m_thdu;
    int chl = m_chl;
    ParseFloat(ControlText(1400), thdi);
    ParseFloat(ControlText(1401), thdu);
    ParseInt(ControlText(1402), chl);
    for (int i = 0; i < 4; ++i)
        *fields[i].member = unsigned(values[i]);
    m_thdi = float(thdi);
    m_thdu = float(thdu);
    m_chl = chl;
    // The row's position gives its signal index, as in the load path above.
    for (const AlarmRow& r : kRows) {
        const int alarm = int(&r - kRows);
        m_signal[alarm] = IsChecked(r.signal);
        if (r.action)
            m_action[r.actionIndex] = IsChecked(r.action);
    }
    return true;
}

namespace {

// A combo index here is the window code stored in one nibble of evaluationWindows.
QStringList Windows()
{
    return {QStringLiteral("1min."), QStringLiteral("15 min."), QStringLiteral("1 hod."),
            QStringLiteral("8 hod."), QStringLiteral("1 den"),  QStringLiteral("7 dní")};
}

} // namespace

CDuskarDetailOther::CDuskarDetailOther(bool readOnly, QWidget* parent)
    : CSettingsPage(QStringLiteral("Ostatní"), readOnly, parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(1247, QStringLiteral("Frekvence sítě:")), 0, 0);
    grid->addWidget(Combo(1405, {QStringLiteral("auto"), QStringLiteral("50 Hz"), QStringLiteral("60 Hz")}), 0, 1);
    grid->addWidget(Label(1248, QStringLiteral("Šířka pásma pro vyhodnocení průměrných hodnot :")), 1, 0);
    grid->addWidget(Combo(1406, Windows()), 1, 1);
    grid->addWidget(Label(1249, QStringLiteral("Šířka pásma pro vyhodnocení maximálních a minimálních hodnot :")), 2,
                    0);
    grid->addWidget(Combo(1407, Windows()), 2, 1);
    grid->addWidget(Label(1250, QStringLiteral("Jednotka teploty ( v přístroji ) :")), 3, 0);
    grid->addWidget(Combo(1036, {QStringLiteral("Celsius"), QStringLiteral("Fahrenheit")}), 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
    if (readOnly)
        MakeReadOnly();
}

void CDuskarDetailOther::AttachConfig(CDuskarConfig* config)
{
    m_config = config;
    // Bit 0x02 gives index 0 whatever bit 0x01 holds; otherwise bit 0x01 gives index 1 and its
    // absence index 2.
    if (config->mainsFrequency & 0x02)
        m_frequency = 0;
    else
        m_frequency = (config->mainsFrequency & 0x01) ? 1 : 2;
    // Low nibble averaging window, high nibble extremes window, e.g. 0x31 gives averaging 1 and
    // extremes 3.
    m_averaging = config->evaluationWindows & 0x0F;
    m_extremes = config->evaluationWindows >> 4;
    // A set bit 0 is index 0, a clear one index 1.
    m_unit = (config->temperatureUnit & 0x01) ? 0 : 1;
    UpdateData(false);
}

bool CDuskarDetailOther::StoreConfig()
{
    if (!m_config || !UpdateData(true))
        return false;
    CDuskarConfig& c = *m_config;
    // Only bits 0x03 are rewritten, so the byte's other bits survive; index 2 and an unselected
    // combo both leave the two bits clear.
    c.mainsFrequency = BYTE(c.mainsFrequency & ~0x03);
    if (m_frequency == 0)
        c.mainsFrequency |= 0x02;
    else if (m_frequency == 1)
        c.mainsFrequency |= 0x01;
    // A window code the lists do not offer shows no entry; the controller's
    // own code is sent back rather than replaced by the first entry.
    const int averaging = m_averaging < 0 ? (c.evaluationWindows & 0x0F) : m_averaging;
    const int extremes = m_extremes < 0 ? (c.evaluationWindows >> 4) : m_extremes;
    // Each code takes one nibble, e.g. averaging 2 and extremes 4 give 0x42.
    c.evaluationWindows = BYTE((extremes << 4) | averaging);
    // Only bit 0 changes, and the other bits are kept.
    c.temperatureUnit = BYTE(c.temperatureUnit & ~0x01);
    if (m_unit == 0)
        c.temperatureUnit |= 0x01;
    return true;
}

bool CDuskarDetailOther::UpdateData(bool save)
{
    // Saving reads each combo's index, -1 when nothing is selected, which StoreConfig turns into
    // "keep the old code" for the two windows. This page has no validation and always returns
    // true.
    int* members[4] = {&m_frequency, &m_averaging, &m_extremes, &m_unit};
    const int ids[4] = {1405, 1406, 1407, 1036};
    for (int i = 0; i < 4; ++i) {
        auto* combo = Ctl<QComboBox>(ids[i]);
        if (save)
            *members[i] = combo->currentIndex();
        else
            SetComboIndex(combo, *members[i]);
    }
    return true;
}

} // namespace controllers
