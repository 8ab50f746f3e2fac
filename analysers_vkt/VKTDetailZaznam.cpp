/*
 * Maps an instrument's record settings (per-quantity selection bytes, period, start time, and the
 * name kept in the notebook) onto a grid of check boxes, radio pairs and lists, and back again.
 * VKTRecordFields is the page's working copy: SetData fills it from the status, ShowFields pushes
 * it into the controls, TakeControls pulls the controls back into it, and GetData or OnSend packs
 * it into the status. Every user click runs TakeControls and then UpdateControls, which applies
 * the three-phase rule, mirrors the power factors and refreshes the memory capacity label. The
 * selection bytes use bits 0-3 for the phases, 0x10 for min/max recording and 0x20 for separate
 * import/export.
 */
#include "analysers_vkt/VKTDetailZaznam.h"

#include "analysers_vkt/VKTDetail.h"
#include "model/VKTNoteBook.h"
#include "model/VKTStatus.h"
#include "platform/Cp1250.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

namespace analysers_vkt {

// Record periods in seconds, in the same order as kPeriodTexts, so one index serves both the list
// and the stored value.
const std::array<int, 20> kRecordPeriods{1,   2,   3,   5,   10,  15,  20,  30,   60,   120,
                                         180, 240, 300, 360, 600, 720, 900, 1200, 1800, 3600};

namespace {

// List texts, one per entry of kRecordPeriods, so a combo index maps straight onto a period.
const QStringList kPeriodTexts{"  1 sec.", "  2 sec.", "  3 sec.", "  5 sec.", "10 sec.", "15 sec.", "20 sec.",
                               "30 sec.",  "  1 min.", "  2 min.", "  3 min.", "  4 min.", "  5 min.", "  6 min.",
                               "10 min.",  "12 min.",  "15 min.",  "20 min.",  "30 min.",  "60 min."};
// Index into kRecordPeriods, which is 360 seconds, matching the text noted beside it.
constexpr int kPeriodBeyondList = 13; // "  6 min."

// One row of the grid: its selection byte, the check boxes of bits 0-3
// (0: no box), the radio pair of bit 4 (0: none).
struct GridRow {
    const char* label;
    int selection;
    std::array<int, 4> boxes;
    int average;
    int minMax;
};

// The order of the rows gives their grid rows 1 to 9; Build relies on P and Q landing on rows 7
// and 8 for their import/export boxes.
const std::array<GridRow, 9> kRows{{
    {"ULL", CVKTArch::SelLineVoltage, {1016, 1017, 1018, 1019}, 1151, 1152},
    {"ULN", CVKTArch::SelVoltage, {1020, 1021, 1022, 1023}, 1153, 1154},
    {"I", CVKTArch::SelCurrent, {1024, 1025, 1026, 1027}, 1155, 1156},
    {"THDU", CVKTArch::SelThdU, {1028, 1029, 1030, 1031}, 1157, 1158},
    {"THDI", CVKTArch::SelThdI, {1032, 1033, 1034, 1035}, 1159, 1160},
    {"cos", CVKTArch::SelCos, {1036, 1037, 1038, 1039}, 0, 0},
    {"P", CVKTArch::SelActivePower, {1048, 1049, 1050, 1051}, 1167, 1168},
    {"Q", CVKTArch::SelReactivePower, {1052, 1053, 1054, 1055}, 1169, 1170},
    {"S", CVKTArch::SelApparentPower, {1056, 1057, 1058, 1059}, 1171, 1172},
}};

} // namespace

// Returns the first entry not shorter than the given period, so a stored 45 s maps to index 8 (60
// s). Zero or a negative period maps to index 0, and anything above 3600 s gets the fixed
// fallback.
int PeriodIndex(int seconds)
{
    for (std::size_t i = 0; i < kRecordPeriods.size(); ++i)
        if (kRecordPeriods[i] >= seconds)
            return int(i);
    // The instrument's own fallback for a period beyond the list.
    return kPeriodBeyondList;
}

// Normalises a power selection byte before sending. With average-only recording and all three
// phases set, the three-phase bit 0x08 is dropped. For example, 0x0F becomes 0x07 and 0x2F
// (separate) becomes 0x27, while 0x1F (min/max) is left alone. When hasSeparate is false, bit 0x20
// is treated as an ordinary phase bit and is not split off.
BYTE PackPowerByte(BYTE value, bool hasSeparate)
{
    const BYTE separate = hasSeparate ? BYTE(value & 0x20) : BYTE(0);
    BYTE phases = BYTE(value & ~separate);
    // Only the case without separate recording is handled here; the separate case falls through to
    // the 0x0F test below.
    if ((phases & 0x10) == 0 && !separate && (phases & 0x07) == 0x07)
        phases &= BYTE(~0x08);
    // Three phases with their sum, average only: the sum is implied, also
    // when import and export are recorded apart.
    if (phases == 0x0F)
        phases = 0x07;
    return BYTE(phases | separate);
}

// Copies the selection bytes, interval and start time from the status into the working fields. The
// name comes from the notebook's second text, decoded from Cp1250, and stays empty when no
// notebook is given.
void VKTRecordFields::FromRecord(const CVKTStatus& status, const CVKTNoteBook* notebook)
{
    const CVKTArch& arch = status.GetArch();
    for (int i = 0; i < CVKTArch::kSelectionCount; ++i)
        selection[std::size_t(i)] = arch.GetSelection(i);
    period = arch.GetInterval();
    BOOL now = FALSE;
    // GetStartTime reports through its argument whether recording starts at once; that flag is
    // kept apart from the time.
    start = arch.GetStartTime(now).GetTime();
    atOnce = now;
    name.clear();
    if (notebook) {
        const auto& text = notebook->GetText2();
        name = platform::FromCp1250Field(text.data(), qsizetype(text.size()));
    }
}

// Writes the working fields into the status, packing P and Q with their separate bit, S without
// one, and cos reduced to its phase bits. ShowCapacity also calls this on a copy with no notebook,
// to size the record, so it must not depend on the notebook being present.
void VKTRecordFields::ToRecord(CVKTStatus& status, CVKTNoteBook* notebook) const
{
    CVKTArch& arch = status.GetArch();
    for (int i = 0; i < CVKTArch::kSelectionCount; ++i) {
        BYTE v = selection[std::size_t(i)];
        if (i == CVKTArch::SelActivePower || i == CVKTArch::SelReactivePower)
            v = PackPowerByte(v, true);
        else if (i == CVKTArch::SelApparentPower)
            v = PackPowerByte(v, false);
        else if (i == CVKTArch::SelCos)
            v &= 0x0F;
        arch.SetSelection(i, v);
    }
    arch.SetInterval(WORD(period));
    arch.SetStartTime(CTime(start), atOnce);
    if (notebook) {
        auto& text = notebook->GetText2();
        // The field is zeroed first so a shorter name leaves no old bytes behind; at most 31 bytes
        // are copied.
        text.fill(0);
        const QByteArray bytes = platform::ToCp1250(name.left(31));
        std::memcpy(text.data(), bytes.constData(), std::min<std::size_t>(std::size_t(bytes.size()), 31));
    }
}

// The page is built at once; in read-only mode Build leaves the controls disabled and unconnected.
CVKTDetailZaznam::CVKTDetailZaznam(bool readOnly, QWidget* parent)
    : controllers::CSettingsPage(QStringLiteral("Nastavení záznamů"), readOnly, parent)
{
    Build();
}

// Lays out the quantities grid, the harmonics group, the name, period, start and capacity row, and
// the receive/send buttons. Controls are identified by the numeric ids passed to the helpers,
// which ShowFields and TakeControls later look up.
void CVKTDetailZaznam::Build()
{
    auto* grid = new QGridLayout(this);
    auto* quantities = new QGroupBox(QStringLiteral("Veličiny a výkony"), this);
    quantities->setObjectName(QStringLiteral("1341"));
    auto* qg = new QGridLayout(quantities);
    const QStringList heads{"L1", "L2", "L3", "N / 3f"};
    for (int c = 0; c < 4; ++c)
        qg->addWidget(new QLabel(heads[c], quantities), 0, c + 1);
    int row = 1;
    for (const GridRow& r : kRows) {
        qg->addWidget(new QLabel(QString::fromLatin1(r.label), quantities), row, 0);
        for (int c = 0; c < 4; ++c)
            qg->addWidget(Check(r.boxes[std::size_t(c)]), row, c + 1);
        if (r.average) {
            // Each radio pair gets its own parent widget, because Qt makes radio buttons exclusive
            // among siblings; without it, all pairs in the group box would act as one group.
            auto* pair = new QWidget(quantities);
            auto* average = Radio(r.average, QStringLiteral("Prům"));
            auto* minMax = Radio(r.minMax, QStringLiteral("Prům+Min+Max"));
            average->setParent(pair);
            minMax->setParent(pair);
            auto* h = new QHBoxLayout(pair);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(average);
            h->addWidget(minMax);
            qg->addWidget(pair, row, 5);
        }
        ++row;
    }
    // These two boxes sit beside rows 7 (P) and 8 (Q) and drive bit 0x20 of those bytes.
    qg->addWidget(Check(1076, QStringLiteral("Zvlášť import/export")), 7, 6);
    qg->addWidget(Check(1077, QStringLiteral("Zvlášť import/export")), 8, 6);
    // Row ULL has no N: its fourth box is the unbalance.
    Ctl<QCheckBox>(1019)->setText(QStringLiteral("Nesymetrie (Výběr dle ULL)"));
    // The power factors follow P and S; nothing of them is stored.
    qg->addWidget(new QLabel(QStringLiteral("PF"), quantities), row, 0);
    // The power-factor boxes are display only; ShowPowerFactors sets them from P and S.
    for (int c = 0; c < 4; ++c) {
        QCheckBox* box = Check(1060 + c);
        box->setEnabled(false);
        qg->addWidget(box, row, c + 1);
    }
    ++row;
    auto radioPair = [&](int average, int minMax) {
        auto* pair = new QWidget(quantities);
        auto* a = Radio(average, QStringLiteral("Prům"));
        auto* m = Radio(minMax, QStringLiteral("Prům+Min+Max"));
        a->setParent(pair);
        m->setParent(pair);
        auto* h = new QHBoxLayout(pair);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a);
        h->addWidget(m);
        return pair;
    };
    qg->addWidget(Check(1040, QStringLiteral("Frek.")), row, 0, 1, 2);
    qg->addWidget(radioPair(1163, 1164), row, 5);
    ++row;
    qg->addWidget(Check(1044, QStringLiteral("Tepl.")), row, 0, 1, 2);
    qg->addWidget(radioPair(1165, 1166), row, 5);
    qg->addWidget(Check(1041, QStringLiteral("Relé")), row, 3);
    grid->addWidget(quantities, 0, 0, 1, 2);

    auto* harmonics = new QGroupBox(QStringLiteral("Harmonické"), this);
    auto* hg = new QGridLayout(harmonics);
    hg->addWidget(new QLabel(QStringLiteral("U"), harmonics), 0, 0);
    hg->addWidget(new QLabel(QStringLiteral("I"), harmonics), 1, 0);
    for (int c = 0; c < 4; ++c) {
        hg->addWidget(Check(1068 + c, heads[c].left(2)), 0, c + 1);
        hg->addWidget(Check(1072 + c, heads[c].left(2)), 1, c + 1);
    }
    hg->addWidget(Radio(1175, QStringLiteral("Vše")), 0, 5);
    hg->addWidget(Radio(1176, QStringLiteral("Pouze liché")), 1, 5);
    hg->addWidget(Label(0, QStringLiteral("Do řádu")), 0, 6);
    // Orders 1 to 25; the index is the order minus one, as ShowFields and TakeControls assume.
    hg->addWidget(Combo(1161, NumberItems(1, 25)), 1, 6);
    grid->addWidget(harmonics, 1, 0, 1, 2);

    auto* name = Edit(1150, 220);
    // Matches the 31 bytes ToRecord can store.
    name->setMaxLength(31);
    grid->addWidget(Label(1273, QStringLiteral("Název záznamu:")), 2, 0);
    grid->addWidget(name, 2, 1);
    grid->addWidget(Label(1274, QStringLiteral("Perioda záznamu:")), 3, 0);
    grid->addWidget(Combo(1162, kPeriodTexts), 3, 1);
    const analysers_vk::StartPickers start(this, 1179, 1180, IsReadOnly());
    grid->addWidget(Label(1275, QStringLiteral("Start. čas")), 4, 0);
    grid->addWidget(Row({start.time, start.date, Check(1178, QStringLiteral("Ihned"))}), 4, 1);
    grid->addWidget(Check(1177, QStringLiteral("Cyklický záznam")), 5, 0);
    grid->addWidget(Row({Label(1276, QStringLiteral("Kapacita paměti:")), Label(1181, QStringLiteral("--"))}), 5, 1);

    auto* receive = new QPushButton(QStringLiteral("Přijmi"), this);
    receive->setObjectName(QStringLiteral("1182"));
    auto* send = new QPushButton(QStringLiteral("Vyšli"), this);
    send->setObjectName(QStringLiteral("1183"));
    grid->addWidget(Row({receive, send}), 6, 0, 1, 2);
    grid->setRowStretch(7, 1);

    // A read-only page gets no signal connections, so TakeControls and the three-phase rule never
    // run on user input.
    if (IsReadOnly()) {
        receive->hide();
        send->hide();
        MakeReadOnly();
        return;
    }
    connect(receive, &QPushButton::clicked, this, &CVKTDetailZaznam::OnReceive);
    connect(send, &QPushButton::clicked, this, &CVKTDetailZaznam::OnSend);
    // clicked fires only on user action, not on setChecked, so ShowFields can set boxes without
    // triggering a round trip.
    for (auto* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::clicked, this, [this] {
            TakeControls();
            UpdateControls();
        });
    for (auto* radio : findChildren<QRadioButton*>())
        connect(radio, &QRadioButton::clicked, this, [this] {
            TakeControls();
            UpdateControls();
        });
    // The user's choice only: while the fields are being shown, the
    // controls after the lists do not hold the record yet.
    for (int id : {1161, 1162})
        connect(Ctl<QComboBox>(id), &QComboBox::activated, this, [this] {
            TakeControls();
            ShowCapacity();
        });
}

// Stores the status and notebook and loads the working fields. A null status leaves the previous
// fields and memory size untouched.
void CVKTDetailZaznam::SetData(CVKTStatus* status, CVKTNoteBook* notebook)
{
    m_status = status;
    m_notebook = notebook;
    if (m_status) {
        m_f.FromRecord(*m_status, m_notebook);
        // The instrument's memory: its ring of records of the size in force.
        m_memory = std::int64_t(m_status->GetCapacity()) * m_status->GetRecordSize();
    }
}

// Packs the working fields into the status; it does nothing without a status or in read-only mode.
void CVKTDetailZaznam::GetData()
{
    if (m_status && !IsReadOnly())
        m_f.ToRecord(*m_status, m_notebook);
}

// Pickers for start time (1179) and date (1180), built fresh on each call.
analysers_vk::StartPickers CVKTDetailZaznam::Start() const
{
    return analysers_vk::StartPickers(this, 1179, 1180);
}

// Text of the list entry the stored period would be shown as, using the same rounding up as the
// list.
QString CVKTDetailZaznam::PeriodText() const
{
    return kPeriodTexts[PeriodIndex(m_f.period)];
}

// Pushes the working fields into every control, then runs UpdateControls so the derived states
// match.
void CVKTDetailZaznam::ShowFields()
{
    const auto& s = m_f.selection;
    for (const GridRow& r : kRows) {
        const BYTE v = s[std::size_t(r.selection)];
        for (int c = 0; c < 4; ++c)
            Ctl<QCheckBox>(r.boxes[std::size_t(c)])->setChecked(v & (1 << c));
        if (r.average) {
            // Exactly one radio of the pair ends up checked, chosen by bit 0x10.
            Ctl<QRadioButton>(r.average)->setChecked(!(v & 0x10));
            Ctl<QRadioButton>(r.minMax)->setChecked(v & 0x10);
        }
    }
    Ctl<QCheckBox>(1076)->setChecked(s[CVKTArch::SelActivePower] & 0x20);
    Ctl<QCheckBox>(1077)->setChecked(s[CVKTArch::SelReactivePower] & 0x20);
    // Flags byte: 0x01 frequency, 0x02 temperature, 0x04 relay, 0x10 frequency min/max, 0x20
    // temperature min/max.
    const BYTE flags = s[CVKTArch::SelFlags];
    Ctl<QCheckBox>(1040)->setChecked(flags & 0x01);
    Ctl<QCheckBox>(1044)->setChecked(flags & 0x02);
    Ctl<QCheckBox>(1041)->setChecked(flags & 0x04);
    Ctl<QRadioButton>(1163)->setChecked(!(flags & 0x10));
    Ctl<QRadioButton>(1164)->setChecked(flags & 0x10);
    Ctl<QRadioButton>(1165)->setChecked(!(flags & 0x20));
    Ctl<QRadioButton>(1166)->setChecked(flags & 0x20);
    // The three-phase boxes now show stored bits, so no kept value from an earlier display may
    // override them.
    m_kept3f = {-1, -1, -1};
    const BYTE harmonics = s[CVKTArch::SelHarmonics];
    for (int c = 0; c < 4; ++c) {
        Ctl<QCheckBox>(1068 + c)->setChecked(harmonics & (1 << c));
        Ctl<QCheckBox>(1072 + c)->setChecked(harmonics & (0x10 << c));
    }
    // Low seven bits hold the highest order, and 0x80 selects all orders rather than odd only. A
    // stored order of 0 gives index -1.
    const BYTE orders = s[CVKTArch::SelOrders];
    SetComboIndex(Ctl<QComboBox>(1161), (orders & 0x7F) - 1);
    Ctl<QRadioButton>(1175)->setChecked(orders & 0x80);
    Ctl<QRadioButton>(1176)->setChecked(!(orders & 0x80));
    Ctl<QCheckBox>(1177)->setChecked(s[CVKTArch::SelCyclic] != 0);
    Ctl<QLineEdit>(1150)->setText(m_f.name);
    // A stored period between or beyond the entries is shown as an entry:
    // from here on the page holds that entry's seconds, so the capacity
    // shown and the period sent are the ones of the entry the user sees.
    const int period = PeriodIndex(m_f.period);
    m_f.period = kRecordPeriods[std::size_t(period)];
    SetComboIndex(Ctl<QComboBox>(1162), period);
    // The pickers show the stored seconds converted by Qt's epoch conversion, the inverse of
    // TakeControls.
    Start().Show(QDateTime::fromSecsSinceEpoch(m_f.start));
    Ctl<QCheckBox>(1178)->setChecked(m_f.atOnce);
    UpdateControls();
}

// Reads every control back into the working fields. It always returns true, even in read-only
// mode, where it changes nothing.
bool CVKTDetailZaznam::TakeControls()
{
    if (IsReadOnly())
        return true;
    auto& s = m_f.selection;
    for (const GridRow& r : kRows) {
        // Bits above 0x1F, such as the separate bit, are kept from the stored byte; only phases
        // and min/max come from the row.
        BYTE v = BYTE(s[std::size_t(r.selection)] & ~0x1F);
        for (int c = 0; c < 4; ++c)
            v |= IsChecked(r.boxes[std::size_t(c)]) ? BYTE(1 << c) : 0;
        if (r.average && Ctl<QRadioButton>(r.minMax)->isChecked())
            v |= 0x10;
        s[std::size_t(r.selection)] = v;
    }
    auto bit = [this](BYTE& b, int id, int mask) { b = IsChecked(id) ? BYTE(b | mask) : BYTE(b & ~mask); };
    bit(s[CVKTArch::SelActivePower], 1076, 0x20);
    bit(s[CVKTArch::SelReactivePower], 1077, 0x20);
    // The flags byte is rebuilt from scratch, so any bit not shown on the page is cleared.
    BYTE flags = 0;
    flags |= IsChecked(1040) ? 0x01 : 0;
    flags |= IsChecked(1044) ? 0x02 : 0;
    flags |= IsChecked(1041) ? 0x04 : 0;
    flags |= Ctl<QRadioButton>(1164)->isChecked() ? 0x10 : 0;
    flags |= Ctl<QRadioButton>(1166)->isChecked() ? 0x20 : 0;
    s[CVKTArch::SelFlags] = flags;
    // A three-phase box the phases make implicit stands for its kept value.
    const int selections3f[3] = {CVKTArch::SelActivePower, CVKTArch::SelReactivePower, CVKTArch::SelApparentPower};
    // While a box is forced on by the three-phase rule, its stored bit is the user's own choice
    // saved in m_kept3f, not the forced check.
    for (int k = 0; k < 3; ++k)
        if (m_kept3f[std::size_t(k)] >= 0) {
            BYTE& v = s[std::size_t(selections3f[k])];
            v = m_kept3f[std::size_t(k)] ? BYTE(v | 0x08) : BYTE(v & ~0x08);
        }
    BYTE harmonics = 0;
    for (int c = 0; c < 4; ++c) {
        harmonics |= IsChecked(1068 + c) ? BYTE(1 << c) : 0;
        harmonics |= IsChecked(1072 + c) ? BYTE(0x10 << c) : 0;
    }
    s[CVKTArch::SelHarmonics] = harmonics;
    // An empty list gives index -1 and so order 0.
    s[CVKTArch::SelOrders] = BYTE((Ctl<QComboBox>(1161)->currentIndex() + 1) & 0x7F)
                             | (Ctl<QRadioButton>(1175)->isChecked() ? 0x80 : 0);
    s[CVKTArch::SelCyclic] = IsChecked(1177) ? 1 : 0;
    m_f.name = Ctl<QLineEdit>(1150)->text().left(31);
    // The period sent is the one the list shows, also for a stored period
    // that is not in the list.
    const int index = Ctl<QComboBox>(1162)->currentIndex();
    // With no list entry selected, the previous period is kept.
    if (index >= 0)
        m_f.period = kRecordPeriods[std::size_t(index)];
    m_f.start = std::uint32_t(Start().Value().toSecsSinceEpoch());
    m_f.atOnce = IsChecked(1178);
    return true;
}

// Derives control states from the working fields, so TakeControls or ShowFields must have filled
// them first. The harmonics options are enabled only while some harmonic box is set, and the start
// pickers are disabled while "Ihned" (start at once) is on.
void CVKTDetailZaznam::UpdateControls()
{
    ApplyThreePhaseRule();
    ShowPowerFactors();
    const BYTE harmonics = m_f.selection[CVKTArch::SelHarmonics];
    for (int id : {1175, 1176, 1161})
        Control(id)->setEnabled(!IsReadOnly() && harmonics != 0);
    Start().SetEnabled(!m_f.atOnce);
    ShowCapacity();
}

// For P, Q and S, the three-phase box becomes implicit when all three phases are checked,
// recording is average only and separate recording is off. On entering that state, the box's
// current check is saved in m_kept3f and the box is forced on and disabled; on leaving it, the
// saved check is restored and the slot reset to -1.
void CVKTDetailZaznam::ApplyThreePhaseRule()
{
    if (IsReadOnly())
        return;
    struct Power {
        int first, box3f, minMax, separate;
    };
    const Power powers[3] = {{1048, 1051, 1168, 1076}, {1052, 1055, 1170, 1077}, {1056, 1059, 1172, 0}};
    for (int k = 0; k < 3; ++k) {
        const Power& p = powers[k];
        // S has no separate box (id 0), so only the phase and min/max conditions apply to it.
        const bool implicit = IsChecked(p.first) && IsChecked(p.first + 1) && IsChecked(p.first + 2) &&
                              !Ctl<QRadioButton>(p.minMax)->isChecked() && !(p.separate && IsChecked(p.separate));
        auto* box = Ctl<QCheckBox>(p.box3f);
        int& kept = m_kept3f[std::size_t(k)];
        if (implicit && kept < 0) {
            kept = box->isChecked() ? 1 : 0;
            box->setChecked(true);
        } else if (!implicit && kept >= 0) {
            box->setChecked(kept != 0);
            kept = -1;
        }
        box->setEnabled(!implicit);
    }
}

// A power factor is shown for a column only when both P and S are recorded for that column.
void CVKTDetailZaznam::ShowPowerFactors()
{
    for (int c = 0; c < 4; ++c)
        Ctl<QCheckBox>(1060 + c)->setChecked(IsChecked(1048 + c) && IsChecked(1056 + c));
}

// Turns memory size, record size and period into recording time. With 1048576 bytes, 64-byte
// records and a 60 s period, minutes = 60*1048576/64/60 = 16384, shown as 11 days, 9 hours, 4
// minutes. No memory gives "--"; a record size of zero or less gives a fixed 1440000 minutes. The
// products are 64-bit to avoid overflow.
QString CapacityText(std::int64_t memoryBytes, int recordSize, int periodSeconds)
{
    if (memoryBytes < 1)
        return QStringLiteral("--");
    const std::int64_t minutes =
        recordSize > 0 ? std::int64_t(periodSeconds) * memoryBytes / recordSize / 60 : std::int64_t(1440000);
    return QStringLiteral("%1 dnů, %2 hodin, %3 minut")
        .arg(minutes / 1440)
        .arg((minutes % 1440) / 60)
        .arg(minutes % 60);
}

void CVKTDetailZaznam::ShowCapacity()
{
    if (IsReadOnly() || !m_status) {
        Ctl<QLabel>(1181)->setText(QStringLiteral("--"));
        return;
    }
    // The record as it would be sent, packed by the same rules.
    CVKTStatus packed = *m_status;
    m_f.ToRecord(packed, nullptr);
    Ctl<QLabel>(1181)->setText(CapacityText(m_memory, packed.GetRecordSize(), m_f.period));
}

// Refreshes the derived states from the working fields each time the page is shown.
bool CVKTDetailZaznam::OnSetActive()
{
    UpdateControls();
    return true;
}

// After confirmation, reads the record settings from the instrument into the status and notebook,
// then reloads and shows them.
void CVKTDetailZaznam::OnReceive()
{
    auto* sheet = qobject_cast<CVKTDetail*>(GetSheet());
    if (!sheet || !m_status)
        return;
    if (ui::ShowMessageBox(this, QStringLiteral("Opravdu načíst nastavení záznamu z přístroje?"), QStringLiteral("INFO"),
                           ui::MsgButtons::YesNo, ui::MsgIcon::Question)
        != ui::MsgAnswer::Yes)
        return;
    // The window may be closed and freed under the box, and this page with
    // it (the session's end closes every window): nothing more is shown.
    const QPointer<CVKTDetailZaznam> alive(this);
    // The fields are reloaded even after a failed read, showing whatever the status then holds.
    if (!sheet->ReadRecordSettings(m_status, m_notebook))
        ui::ShowMessageBox(this, QStringLiteral("Přístroj neodpovídá !"), QStringLiteral("CHYBA"), ui::MsgButtons::Ok,
                           ui::MsgIcon::Warning);
    // The page may have been destroyed during the read or the message box, so nothing more is
    // touched.
    if (!alive)
        return;
    SetData(m_status, m_notebook);
    ShowFields();
}

// After confirmation, takes the controls, packs them into the status and sends it. A temporary
// notebook is passed when the page has none.
void CVKTDetailZaznam::OnSend()
{
    auto* sheet = qobject_cast<CVKTDetail*>(GetSheet());
    if (!sheet || !m_status)
        return;
    if (ui::ShowMessageBox(this, QStringLiteral("Opravdu odeslat nastavení záznamu do přístroje?"),
                           QStringLiteral("INFO"), ui::MsgButtons::YesNo, ui::MsgIcon::Question)
        != ui::MsgAnswer::Yes)
        return;
    // The controls are read first so a change not yet taken by a click handler is still sent.
    TakeControls();
    GetData();
    if (!sheet->WriteRecordSettings(*m_status, m_notebook ? *m_notebook : CVKTNoteBook()))
        ui::ShowMessageBox(this, QStringLiteral("Přístroj neodpovídá !"), QStringLiteral("CHYBA"), ui::MsgButtons::Ok,
                           ui::MsgIcon::Warning);
}

} // namespace analysers_vkt
