/*
 * Edits the analyser's two pulse outputs and two relay slots. One set of relay controls serves
 * both slots, switched by a tab bar. VKTOutputFields mirrors CVKTOutputConfig through FromRecord
 * and ToRecord: SetData fills the fields, ShowFields and SelectOutput fill the controls,
 * TakeControls checks the pulse controls and the shown relay into a copy, and GetData writes every
 * field back. Edits that show rounded values remember the exact text they were given, so an edit
 * left unchanged keeps the stored value. PhaseItems, LimitUnit and HysteresisUnit are also used by
 * the sheet's printed report.
 */
#include "analysers_vkt/VKTDetailVystupy.h"

#include "analysers_vkt/VKTDetail.h"
#include "model/Iden.h"
#include "model/VKTOutputConfig.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

#include <limits>

namespace analysers_vkt {

namespace {

const QStringList kKinds{QStringLiteral("Činná, import"), QStringLiteral("Činná, export"),
                         QStringLiteral("Jalová, import"), QStringLiteral("Jalová, export")};
// Indexes 0 to 12. Indexes 11 and 12 have a single phase item in PhaseItems.
const QStringList kQuantities{"U-LN", "U-LL", "I", "PF", "P", "Q", "S", "1/4hP", "THDU", "THDI", "cos", "f", "T"};

} // namespace

// For example, quantity 4 with N gives L1, L2, L3, N, the two group items and 3-f, seven entries
// in all; without N it gives six. Quantity 0 without N gives five, and quantities 11 and above
// give only "1".
QStringList PhaseItems(int quantity, bool withoutN)
{
    if (quantity >= 11)
        return {QStringLiteral("1")};
    QStringList items{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")};
    if (!withoutN)
        items << QStringLiteral("N");
    items << QStringLiteral("Aspoň jedna z L1,L2,L3") << QStringLiteral("Všechny L1,L2,L3");
    if (quantity >= 3 && quantity <= 7)
        items << QStringLiteral("3-f");
    return items;
}

// The default, percent of the nominal value, covers quantities 0, 1 and 4–7.
QString LimitUnit(int quantity)
{
    switch (quantity) {
    case 2:
        return QStringLiteral("A");
    case 3:
    case 8:
    case 9:
    case 10:
        return QStringLiteral("%");
    case 11:
        return QStringLiteral("Hz");
    case 12:
        return QStringLiteral("C");
    default:
        return QStringLiteral("% nom. hodnoty");
    }
}

// Only quantity 2 gives its hysteresis as a percent of the limit; every other quantity uses the
// limit's own unit.
QString HysteresisUnit(int quantity)
{
    return quantity == 2 ? QStringLiteral("% přepínací meze") : LimitUnit(quantity);
}

void VKTOutputFields::FromRecord(const CVKTOutputConfig& o, const CIden& iden)
{
    equipment = iden.i1 & 3;
    modelWithoutN = iden.GetVKTModelIndex() >= 38;
    send1 = o.GetSending(1);
    send2 = o.GetSending(2);
    syncInput = o.GetSyncInput();
    kind1 = o.GetOutputMode(1);
    kind2 = o.GetOutputMode(2);
    // Equal kinds are moved apart: below 3, the second moves up one, and at 3, the first becomes
    // 2. For example, 1,1 gives 1,2 and 3,3 gives 2,3.
    if (kind1 == kind2) {
        if (kind1 < 3)
            kind2 = kind1 + 1;
        else
            kind1 = 2;
    }
    // Stored in tenths, so a stored 10000 shows as 1000.0 imp/kWh.
    rate1 = o.GetPulseConstant(0) * 0.1;
    rate2 = o.GetPulseConstant(1) * 0.1;
    for (int i = 0; i < 2; ++i) {
        VKTRelaySlot& r = relays[std::size_t(i)];
        BOOL set = FALSE;
        float limit = 0.0f;
        o.GetLimit(i, set, limit);
        r.active = set;
        r.limit = limit;
        // A hysteresis beyond half the limit is no setting the instrument
        // works with; the page offers 0 instead.
        r.hysteresis = o.GetHysteresis(i) * 0.01;
        if (r.hysteresis > 50.0 || r.hysteresis < 0.0)
            r.hysteresis = 0.0;
        r.blocking = o.GetBlockingTime(i);
        r.direction = o.GetFlag(i) ? 1 : 0;
        r.quantity = o.GetQuantity(i);
        r.phase = o.GetFunction(i);
        // The record counts N as phase 3. For a quantity with no N, record indexes above 3 move
        // down one to match the shorter list; for example, 4 becomes 3.
        if (WithoutN(r.quantity) && r.phase > 3)
            r.phase -= 1;
        // Quantities 11 and 12 have a single phase item, so their phase is always 0.
        if (r.quantity >= 11)
            r.phase = 0;
    }
}

void VKTOutputFields::ToRecord(CVKTOutputConfig& o) const
{
    // Rounds to the nearest tenth. For example, 1000.04 gives WORD(10000.9) = 10000.
    auto rateField = [](double rate) { return WORD(rate * 10.0 + 0.5); };
    // Equipment values below 3 write the two pulse outputs separately.
    if (equipment < 3) {
        o.SetSending(1, send1);
        o.SetSending(2, send2);
        o.SetOutputMode(1, kind1);
        o.SetOutputMode(2, kind2);
        o.SetPulseConstant(0, rateField(rate1));
        o.SetPulseConstant(1, rateField(rate2));
    } else {
        // One pulse output: both slots carry it.
        o.SetSending(1, send1);
        o.SetSending(2, send1);
        o.SetOutputMode(1, kind1);
        o.SetOutputMode(2, kind1);
        o.SetPulseConstant(0, rateField(rate1));
        o.SetPulseConstant(1, rateField(rate1));
    }
    o.SetSyncInput(syncInput);
    for (int i = 0; i < 2; ++i) {
        const VKTRelaySlot& r = relays[std::size_t(i)];
        o.SetLimit(i, r.active, float(r.limit));
        // Rounds to the nearest hundredth. For example, 2.5 gives 250.
        o.SetHysteresis(i, WORD(r.hysteresis * 100.0 + 0.5));
        o.SetBlockingTime(i, WORD(r.blocking));
        o.SetFlag(i, r.direction != 0);
        o.SetQuantity(i, r.quantity);
        int phase = r.phase;
        // The reverse of the shift in FromRecord: without N, page indexes above 2 move up one. For
        // example, 3 becomes 4.
        if (WithoutN(r.quantity) && phase > 2)
            phase += 1;
        o.SetFunction(i, phase);
    }
}

// The outputs page is never read-only, which is why its GetData has no read-only check.
CVKTDetailVystupy::CVKTDetailVystupy(QWidget* parent)
    : controllers::CSettingsPage(QStringLiteral("Nastavení výstupů"), false, parent)
{
    Build();
}

void CVKTDetailVystupy::Build()
{
    auto* grid = new QGridLayout(this);
    auto* pulses = new QGroupBox(QStringLiteral("Impulsní výstupy"), this);
    pulses->setObjectName(QStringLiteral("1268"));
    auto* pg = new QGridLayout(pulses);
    pg->addWidget(Label(1269, QStringLiteral("P1")), 0, 0);
    pg->addWidget(Check(1184, QStringLiteral("Vysílat")), 0, 1);
    pg->addWidget(Combo(1185, kKinds), 0, 2);
    pg->addWidget(Row({Edit(1186, 70), Label(0, QStringLiteral("imp/kWh"))}), 0, 3);
    pg->addWidget(Label(1270, QStringLiteral("P2")), 1, 0);
    pg->addWidget(Check(1187, QStringLiteral("Vysílat")), 1, 1);
    pg->addWidget(Combo(1188, kKinds), 1, 2);
    pg->addWidget(Row({Edit(1189, 70), Label(0, QStringLiteral("imp/kWh"))}), 1, 3);
    pg->addWidget(Label(1271, QStringLiteral("Elektrická práce:")), 2, 2);
    grid->addWidget(pulses, 0, 0);

    auto* relays = new QGroupBox(QStringLiteral("Reléové výstupy"), this);
    relays->setObjectName(QStringLiteral("1272"));
    auto* rg = new QGridLayout(relays);
    m_tabs = new QTabBar(relays);
    m_tabs->setObjectName(QStringLiteral("1190"));
    m_tabs->addTab(QStringLiteral("Relé 1"));
    m_tabs->addTab(QStringLiteral("Relé 2"));
    rg->addWidget(m_tabs, 0, 0, 1, 3);
    rg->addWidget(Check(1191, QStringLiteral("Aktivovat")), 1, 0, 1, 3);
    rg->addWidget(Label(1289, QStringLiteral("Řídící veličina:")), 2, 0);
    // The phase combo starts empty; FillPhases fills it for the shown quantity.
    rg->addWidget(Row({Combo(1192, kQuantities), Combo(1193, {})}), 2, 1);
    rg->addWidget(Label(1001, QStringLiteral("Přepínací mez:")), 3, 0);
    rg->addWidget(Row({Combo(1194, {QStringLiteral("Pod"), QStringLiteral("Nad")}), Edit(1195, 70),
                       Label(1009, QString())}),
                  3, 1);
    rg->addWidget(Label(1002, QStringLiteral("Hystereze (+/-):")), 4, 0);
    rg->addWidget(Row({Edit(1196, 70), Label(1437, QString())}), 4, 1);
    rg->addWidget(Label(1006, QStringLiteral("Blokovací doba:")), 5, 0);
    rg->addWidget(Row({Edit(1197, 70), Label(1007, QStringLiteral("sec"))}), 5, 1);
    grid->addWidget(relays, 1, 0);
    grid->addWidget(Check(1367, QStringLiteral("Aktivovat vstup časové synchronizace")), 2, 0);

    auto* receive = new QPushButton(QStringLiteral("Přijmi"), this);
    receive->setObjectName(QStringLiteral("1198"));
    auto* send = new QPushButton(QStringLiteral("Vyšli"), this);
    send->setObjectName(QStringLiteral("1199"));
    grid->addWidget(Row({receive, send}), 3, 0);
    grid->setRowStretch(4, 1);

    connect(receive, &QPushButton::clicked, this, &CVKTDetailVystupy::OnReceive);
    connect(send, &QPushButton::clicked, this, &CVKTDetailVystupy::OnSend);
    // The shown slot is taken first. If it is refused, the tab goes back with its signals blocked
    // so this handler does not run again, and the edits stay on screen for correcting.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index == m_shown)
            return;
        if (!TakeControls()) {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(m_shown);
            return;
        }
        SelectOutput(index);
    });
    for (int id : {1184, 1187, 1191})
        connect(Ctl<QCheckBox>(id), &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // Writes to m_f directly instead of through TakeControls, so the phase list and the units
    // follow the new quantity at once, even while another edit holds a refused value.
    connect(Ctl<QComboBox>(1192), &QComboBox::activated, this, [this] {
        VKTRelaySlot& r = m_f.relays[std::size_t(m_shown)];
        r.quantity = Ctl<QComboBox>(1192)->currentIndex();
        // The phase the user has chosen is the one the new list keeps, not
        // the one the slot was shown with.
        r.phase = Ctl<QComboBox>(1193)->currentIndex();
        FillPhases();
    });
    // Both kind combos go through OnKindChanged, which keeps the two outputs from having the same
    // kind.
    connect(Ctl<QComboBox>(1185), &QComboBox::activated, this, [this] { OnKindChanged(1); });
    connect(Ctl<QComboBox>(1188), &QComboBox::activated, this, [this] { OnKindChanged(2); });
}

// The fields are re-derived only when both pointers are given; otherwise m_f keeps its previous
// values.
void CVKTDetailVystupy::SetData(CVKTOutputConfig* outputs, CIden* iden)
{
    m_outputs = outputs;
    m_iden = iden;
    if (m_outputs && m_iden)
        m_f.FromRecord(*m_outputs, *m_iden);
}

// Writes every field, including the relay slot not on screen, which keeps the value it held in
// m_f.
void CVKTDetailVystupy::GetData()
{
    if (m_outputs)
        m_f.ToRecord(*m_outputs);
}

void CVKTDetailVystupy::ShowFields()
{
    Ctl<QCheckBox>(1184)->setChecked(m_f.send1);
    Ctl<QCheckBox>(1187)->setChecked(m_f.send2);
    Ctl<QCheckBox>(1367)->setChecked(m_f.syncInput);
    SetComboIndex(Ctl<QComboBox>(1185), m_f.kind1);
    SetComboIndex(Ctl<QComboBox>(1188), m_f.kind2);
    Ctl<QLineEdit>(1186)->setText(FloatText(m_f.rate1));
    Ctl<QLineEdit>(1189)->setText(FloatText(m_f.rate2));
    // Shows the relay that was on screen last, so reloading keeps the current tab.
    SelectOutput(m_shown);
}

void CVKTDetailVystupy::SelectOutput(int relay)
{
    // Any index outside 0–1 falls back to 0.
    m_shown = relay >= 0 && relay < 2 ? relay : 0;
    {
        // Blocked so that moving the tab in code does not trigger the tab handler's TakeControls.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_shown);
    }
    const VKTRelaySlot& r = m_f.relays[std::size_t(m_shown)];
    Ctl<QCheckBox>(1191)->setChecked(r.active);
    SetComboIndex(Ctl<QComboBox>(1192), r.quantity);
    SetComboIndex(Ctl<QComboBox>(1194), r.direction);
    // An inactive relay has no limit to show.
    ShowUntouched(1195, r.active ? ExactFloatText(float(r.limit)) : QStringLiteral("--"));
    // FloatText may round, which is why both edits are shown through ShowUntouched.
    ShowUntouched(1196, FloatText(r.hysteresis));
    Ctl<QLineEdit>(1197)->setText(QString::number(r.blocking));
    FillPhases();
    UpdateControls();
}

void CVKTDetailVystupy::FillPhases()
{
    // Takes a reference into m_f, so forcing the phase to 0 below changes the stored field and not
    // only the combo.
    VKTRelaySlot& r = m_f.relays[std::size_t(m_shown)];
    auto* phases = Ctl<QComboBox>(1193);
    RebuildComboItems(phases, PhaseItems(r.quantity, m_f.WithoutN(r.quantity)));
    if (r.quantity >= 11)
        r.phase = 0;
    SetComboIndex(phases, r.phase);
    Ctl<QLabel>(1009)->setText(LimitUnit(r.quantity));
    Ctl<QLabel>(1437)->setText(HysteresisUnit(r.quantity));
}

bool CVKTDetailVystupy::TakeControls()
{
    // Only the relay slot on screen is read; the other slot is kept as it is in the copy.
    VKTOutputFields f = m_f;
    auto number = [&](int id, double low, double high, double& out, bool whole) {
        // The edits show rounded values; one the user left alone sends the
        // value as the instrument holds it.
        if (Untouched(id))
            return true;
        // What is no number lies in no range. A stand-in just below the
        // range would not do: at the limit's -1e30 a step of 1 is lost.
        double v = std::numeric_limits<double>::quiet_NaN();
        ParseFloat(Ctl<QLineEdit>(id)->text(), v);
        if (!CheckRange(id, v, low, high, whole))
            return false;
        out = v;
        return true;
    };
    auto real = [&](int id, double low, double high, double& out) { return number(id, low, high, out, false); };
    f.send1 = IsChecked(1184);
    f.send2 = IsChecked(1187);
    f.syncInput = IsChecked(1367);
    f.kind1 = std::max(0, Ctl<QComboBox>(1185)->currentIndex());
    f.kind2 = std::max(0, Ctl<QComboBox>(1188)->currentIndex());
    // 6553.5 is the largest rate that still fits a WORD in tenths (65535).
    if (!real(1186, 0.0, 6553.5, f.rate1) || !real(1189, 0.0, 6553.5, f.rate2))
        return false;
    VKTRelaySlot& r = f.relays[std::size_t(m_shown)];
    r.active = IsChecked(1191);
    r.quantity = std::max(0, Ctl<QComboBox>(1192)->currentIndex());
    r.phase = std::max(0, Ctl<QComboBox>(1193)->currentIndex());
    r.direction = std::max(0, Ctl<QComboBox>(1194)->currentIndex());
    // An inactive relay keeps its stored limit, which is why its "--" is never read.
    if (r.active && !real(1195, -1e30, 1e30, r.limit))
        return false;
    // At most 100.0, which is 10000 in hundredths and fits the WORD that ToRecord writes.
    if (!real(1196, 0.0, 100.0, r.hysteresis))
        return false;
    // Whole seconds: a fraction is refused, not cut.
    double blocking = 0.0;
    if (!number(1197, 0.0, 65535.0, blocking, true))
        return false;
    // Whole numbers from 0 to 65535, so the WORD conversion in ToRecord does not overflow.
    r.blocking = qint64(blocking);
    m_f = f;
    return true;
}

void CVKTDetailVystupy::ShowUntouched(int id, const QString& text)
{
    auto* edit = Ctl<QLineEdit>(id);
    edit->setText(text);
    // "--" stands for no value: it is never sent as it stands.
    edit->setProperty("shownText", text == QStringLiteral("--") ? QVariant() : QVariant(text));
}

// True only when a text was remembered and the edit still holds exactly that text.
bool CVKTDetailVystupy::Untouched(int id)
{
    const QVariant shown = Ctl<QLineEdit>(id)->property("shownText");
    return shown.isValid() && shown.toString() == ControlText(id);
}

// Works from m_f's output and relay counts. Relay controls 1192–1197 are enabled only when the
// shown slot exists and its activate box is checked.
void CVKTDetailVystupy::UpdateControls()
{
    const int pulses = m_f.PulseOutputs();
    Ctl<QCheckBox>(1184)->setEnabled(pulses >= 1);
    Ctl<QCheckBox>(1187)->setEnabled(pulses >= 2);
    for (int id : {1185, 1186})
        Control(id)->setEnabled(pulses >= 1 && IsChecked(1184));
    for (int id : {1188, 1189})
        Control(id)->setEnabled(pulses >= 2 && IsChecked(1187));
    const bool relay = m_shown < m_f.Relays();
    Ctl<QCheckBox>(1191)->setEnabled(relay);
    for (int id = 1192; id <= 1197; ++id)
        Control(id)->setEnabled(relay && IsChecked(1191));
}

void CVKTDetailVystupy::OnKindChanged(int output)
{
    // With fewer than two pulse outputs, no clash can happen, so the selection is simply stored.
    if (m_f.PulseOutputs() < 2) {
        (output == 1 ? m_f.kind1 : m_f.kind2) = Ctl<QComboBox>(output == 1 ? 1185 : 1188)->currentIndex();
        return;
    }
    int& mine = output == 1 ? m_f.kind1 : m_f.kind2;
    int& other = output == 1 ? m_f.kind2 : m_f.kind1;
    const bool otherSends = IsChecked(output == 1 ? 1187 : 1184);
    const int chosen = Ctl<QComboBox>(output == 1 ? 1185 : 1188)->currentIndex();
    // A clash with an output that is sending is refused and undone. A clash with an idle output
    // swaps the two kinds instead. For example, with kinds 0 and 1 and output 2 idle, choosing 1
    // for output 1 gives output 2 the kind 0.
    if (chosen == other) {
        if (otherSends) {
            SetComboIndex(Ctl<QComboBox>(output == 1 ? 1185 : 1188), mine);
            ui::ShowMessageBox(this, QStringLiteral("Nelze nastavit tutéž veličino pro oba výstupy."),
                               QStringLiteral("INFO"), ui::MsgButtons::Ok, ui::MsgIcon::Warning);
            return;
        }
        other = mine;
        SetComboIndex(Ctl<QComboBox>(output == 1 ? 1188 : 1185), other);
    }
    mine = chosen;
}

bool CVKTDetailVystupy::OnSetActive()
{
    // Re-shows the slot on screen so that its controls and enabling are current when the page
    // comes back.
    SelectOutput(m_shown);
    return true;
}

void CVKTDetailVystupy::OnReceive()
{
    auto* sheet = qobject_cast<CVKTDetail*>(GetSheet());
    if (!sheet || !m_outputs)
        return;
    if (ui::ShowMessageBox(this, QStringLiteral("Opravdu načíst výstupy z přístroje?"), QStringLiteral("INFO"),
                           ui::MsgButtons::YesNo, ui::MsgIcon::Question)
        != ui::MsgAnswer::Yes)
        return;
    // The window may be closed and freed under the box, and this page with
    // it (the session's end closes every window): nothing more is shown.
    const QPointer<CVKTDetailVystupy> alive(this);
    // Passes false, unlike the full read in ReadAll, so the outputs read is told the
    // identification is not known.
    if (!sheet->ReadOutputs(m_outputs, m_iden, false))
        ui::ShowMessageBox(this, QStringLiteral("Přístroj neodpovídá !"), QStringLiteral("CHYBA"), ui::MsgButtons::Ok,
                           ui::MsgIcon::Warning);
    if (!alive)
        return;
    // Re-derives the fields from the shared records even after a failed read, so the page shows
    // what those records now hold.
    SetData(m_outputs, m_iden);
    ShowFields();
}

void CVKTDetailVystupy::OnSend()
{
    auto* sheet = qobject_cast<CVKTDetail*>(GetSheet());
    if (!sheet || !m_outputs)
        return;
    if (ui::ShowMessageBox(this, QStringLiteral("Opravdu odeslat výstupy do přístroje?"), QStringLiteral("INFO"),
                           ui::MsgButtons::YesNo, ui::MsgIcon::Question)
        != ui::MsgAnswer::Yes)
        return;
    // Unlike the installation page, the values are checked only after the user confirms.
    if (!TakeControls())
        return;
    // Writes into the shared outputs record before sending, so that record holds the new values
    // even if the send fails.
    GetData();
    if (!sheet->WriteOutputs(*m_outputs))
        ui::ShowMessageBox(this, QStringLiteral("Přístroj neodpovídá !"), QStringLiteral("CHYBA"), ui::MsgButtons::Ok,
                           ui::MsgIcon::Warning);
}

} // namespace analysers_vkt
