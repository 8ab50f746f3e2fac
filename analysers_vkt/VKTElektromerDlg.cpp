/*
 * Shows and edits an instrument's electricity meter through the IVKTMeterIo interface;
 * CPristrojVKTMeterIo forwards each call to a CPristroj entry. The dialog keeps the last tariff
 * and energy records it read. It fills result labels that it finds by numeric object names, and it
 * writes the hourly tariff schedule and the record interval back. RunVKTElektromer calls ReadMeter
 * before exec, and a failed first read shows a message instead of the dialog. Writes and resets
 * are tried up to three times, then a two-second pause and a refresh follow. The program's
 * interval code carries the archive flag in its sign: the list index when archived, its bitwise
 * complement when not.
 */
#include "analysers_vkt/VKTElektromerDlg.h"

#include "archive_docs/FamilyArchivDocs.h"

#include "archive/store/VKTArchivData.h"
#include "link/Pristroj.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/InstrumentTask.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <cmath>

namespace analysers_vkt {

// The entries follow the combo box's order: 15 min is 1 quarter-hour, 1 hod is 4, 8 hod is 32, 1
// den is 96, and 1 tyden is 672, which is 7 x 96.
const std::array<WORD, 5> kMeterIntervals{1, 4, 32, 96, 672};

namespace {

const QString kNoAnswer = QStringLiteral("Přístroj neodpovídá !");
const QString kMeterNoAnswer = QStringLiteral("Stav elektroměru nelze zobrazit ,protože přístroj neodpovídá !");
const QString kOtherInterval =
    QStringLiteral("Pozor, v přístroji je nastaven jiný interval záznamu elektroměru než v programu. Záznam "
                   "elektroměru nemusí být funkční. Pro opravení intervalu záznamu vyšlete nastavení elektroměru.");

// A zero time means nothing was recorded and shows "--". Any other time is the local date and time
// of those seconds since the epoch.
QString TimeText(CTime t)
{
    if (t.GetTime() == 0)
        return QStringLiteral("--");
    return QDateTime::fromSecsSinceEpoch(t.GetTime()).toString(QStringLiteral("dd.MM.yy HH:mm:ss"));
}

// A register or maximum the instrument gave as a float without a value
// (all bits set) is no number.
QString MeterNumber(double value)
{
    return std::isfinite(value) ? QString::asprintf("%0.4f", value) : QStringLiteral("--");
}

// Stops at the first success. After each failed attempt it calls Sleep(0), which
// CPristrojVKTMeterIo turns into a thread yield, so three failures cost three calls and three
// yields.
bool Retry3(const std::function<bool()>& call, IVKTMeterIo& io)
{
    for (int i = 0; i < 3; ++i) {
        if (call())
            return true;
        io.Sleep(0);
    }
    return false;
}

} // namespace

QString CPristrojVKTMeterIo::Name() const
{
    return m_entry.m_nazev;
}

bool CPristrojVKTMeterIo::ReadTariff(CVKTETarif& tariff)
{
    // The entry reports success as nonzero; each forwarding method below turns that into a bool in
    // the same way.
    return m_entry.ReadVKTTariff(tariff) != 0;
}

bool CPristrojVKTMeterIo::WriteTariff(const CVKTETarif& tariff)
{
    return m_entry.WriteVKTTariff(tariff) != 0;
}

bool CPristrojVKTMeterIo::ReadEnergy(CVKTEDataRec& data)
{
    return m_entry.ReadVKTEnergyData(data) != 0;
}

bool CPristrojVKTMeterIo::ResetMeter(BYTE code)
{
    return m_entry.ResetVKTEnergyMeter(code) != 0;
}

int CPristrojVKTMeterIo::IntervalCode() const
{
    return m_entry.GetBexorInterval();
}

void CPristrojVKTMeterIo::SetIntervalCode(int code)
{
    m_entry.SetBexorInterval(code, TRUE);
}

double CPristrojVKTMeterIo::RatioProduct() const
{
    // A null archive or one that is not a CVKTArchivData fails the dynamic_cast and gives 1.0, so
    // the displayed values stay unscaled.
    if (auto* store = dynamic_cast<CVKTArchivData*>(m_entry.GetArchivData()))
        return double(store->GetRatioI()) * double(store->GetRatioU());
    return 1.0;
}

void CPristrojVKTMeterIo::OpenMeterArchive()
{
    CArchivData* archive = m_entry.GetArchivData();
    // Without an archive, or with an archive that has no file path, the button does nothing.
    if (archive && !archive->GetFilePath().isEmpty())
        archive::OpenMeterDocument(QStringLiteral("VKTBexor Archiv"), *archive);
}

void CPristrojVKTMeterIo::Sleep(int ms)
{
    // Zero or negative yields the thread instead of sleeping, and that is what every retry in this
    // file passes.
    if (ms <= 0)
        QThread::yieldCurrentThread();
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

// A code of 0 or more is an archived index. A negative code is complemented: -3 gives ~(-3) = 2,
// "8 hod", with the box unchecked. An index out of range falls back to 0, so code 7 gives "15 min"
// with the box checked.
void IntervalChoice(int code, int& index, bool& archived)
{
    archived = code >= 0;
    index = archived ? code : ~code;
    if (index < 0 || index >= int(kMeterIntervals.size()))
        index = 0;
}

// The power factor is active / sqrt(active² + reactive²): active 3 and reactive 4 give a root of 5
// and "0.600". The negated test also turns a NaN root into "--", and it keeps near-zero energies
// from being divided.
QString PowerFactorText(double active, double reactive, double least)
{
    const double root = std::sqrt(active * active + reactive * reactive);
    if (!(root >= least))
        return QStringLiteral("--");
    return QString::asprintf("%0.3f", active / root);
}

// For example, 1500 W stored with a ratio product of 100 gives 1500 x 100 x 0.001 = "150.0000" kW.
QString MaximumPowerText(float stored, double ratioProduct)
{
    return MeterNumber(double(stored) * ratioProduct * 0.001);
}

CVKTElektromerDlg::CVKTElektromerDlg(IVKTMeterIo& io, QWidget* parent) : QDialog(parent), m_io(io)
{
    setWindowTitle(QStringLiteral("Stav elektroměru (%1)").arg(io.Name()));
    Build();
}

QLabel* CVKTElektromerDlg::Value(int id)
{
    // The object name is the numeric id, so ShowValues and ValueText find the label with
    // findChild<QLabel*>. Only labels are searched, so a button with the same number does not
    // interfere.
    auto* l = new QLabel(QStringLiteral("--"), this);
    l->setObjectName(QString::number(id));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(90);
    return l;
}

// Values are right-aligned, so their headings are too: each heading then ends where its
// column's numbers end.
QLabel* CVKTElektromerDlg::Heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QString CVKTElektromerDlg::ValueText(int id) const
{
    auto* l = findChild<QLabel*>(QString::number(id));
    return l ? l->text() : QString();
}

void CVKTElektromerDlg::Build()
{
    auto* grid = new QGridLayout(this);
    auto* energies = new QGroupBox(QStringLiteral("Elektroměr"), this);
    auto* eg = new QGridLayout(energies);
    const QStringList heads{QStringLiteral("Činná import [kWh]"), QStringLiteral("Činná export [kWh]"),
                            QStringLiteral("Jalová induktivní [kvarh]"), QStringLiteral("Jalová kapacitní [kvarh]"),
                            QStringLiteral("PF")};
    // Column 0 is kept for the row captions, so heading c lands in column c + 1.
    for (int c = 0; c < heads.size(); ++c)
        eg->addWidget(Heading(heads[c], energies), 0, c + 1);
    int row = 1;
    // Each energy column takes a block of four ids. Tariffs 1 to 3 take base+1 to base+3 and the
    // total row takes base+4: import uses 1299 to 1301 and 1302, and the power factor uses 1032 to
    // 1034 and 1035.
    for (int k = 1; k <= 3; ++k, ++row) {
        eg->addWidget(new QLabel(QStringLiteral("tarif %1").arg(k), energies), row, 0);
        eg->addWidget(Value(1298 + k), row, 1);
        eg->addWidget(Value(1302 + k), row, 2);
        eg->addWidget(Value(1306 + k), row, 3);
        eg->addWidget(Value(1310 + k), row, 4);
        eg->addWidget(Value(1031 + k), row, 5);
    }
    eg->addWidget(new QLabel(QStringLiteral("celkem"), energies), row, 0);
    eg->addWidget(Value(1302), row, 1);
    eg->addWidget(Value(1306), row, 2);
    eg->addWidget(Value(1310), row, 3);
    eg->addWidget(Value(1314), row, 4);
    eg->addWidget(Value(1035), row, 5);
    ++row;
    // In the phase rows each column steps by 3: import L1 to L3 are 1353 to 1355 and export starts
    // at 1356. ShowValues uses the same numbers.
    for (int k = 1; k <= 3; ++k, ++row) {
        eg->addWidget(new QLabel(QStringLiteral("L%1").arg(k), energies), row, 0);
        eg->addWidget(Value(1352 + k), row, 1);
        eg->addWidget(Value(1355 + k), row, 2);
        eg->addWidget(Value(1358 + k), row, 3);
        eg->addWidget(Value(1361 + k), row, 4);
        eg->addWidget(Value(1044 + k), row, 5);
    }
    // ShowValues fills 1315 with the meter reset time and 1316 with the maxima reset time.
    eg->addWidget(new QLabel(QStringLiteral("Čas nulování elektroměru:"), energies), row, 0, 1, 2);
    eg->addWidget(Value(1315), row, 2);
    eg->addWidget(Value(1316), row, 3);
    grid->addWidget(energies, 0, 0, 1, 2);

    auto* maxima = new QGroupBox(QStringLiteral("1/4 hodinový maximální výkon"), this);
    auto* mg = new QGridLayout(maxima);
    const QStringList phases{"L1", "L2", "L3", "3F"};
    mg->addWidget(new QLabel(QStringLiteral("[kW]"), maxima), 1, 0);
    mg->addWidget(new QLabel(QStringLiteral("Čas výskytu"), maxima), 2, 0);
    // Columns L1, L2, L3 and 3F hold the maximum in kW (1317 + k) and the time it occurred (1321 +
    // k).
    for (int k = 0; k < 4; ++k) {
        mg->addWidget(Heading(phases[k], maxima), 0, k + 1);
        mg->addWidget(Value(1317 + k), 1, k + 1);
        mg->addWidget(Value(1321 + k), 2, k + 1);
    }
    grid->addWidget(maxima, 1, 0, 1, 2);

    auto* tariffs = new QGroupBox(QStringLiteral("Tarify (hodina: tarif)"), this);
    auto* tg = new QGridLayout(tariffs);
    // The 24 hours sit in three rows of eight, each with its label above it. For h = 10 the label
    // goes to grid row 2 and the spin box to row 3, both in column 2. The spin range 1 to 3 is the
    // stored tariff code plus one.
    for (int h = 0; h < 24; ++h) {
        auto* spin = new QSpinBox(tariffs);
        spin->setRange(1, 3);
        spin->setObjectName(QString::number(h < 15 ? 1017 + h : 1036 + h - 15));
        m_tariffs[std::size_t(h)] = spin;
        tg->addWidget(new QLabel(QString::number(h + 1), tariffs), (h / 8) * 2, h % 8);
        tg->addWidget(spin, (h / 8) * 2 + 1, h % 8);
    }
    grid->addWidget(tariffs, 2, 0, 1, 2);

    m_interval = new QComboBox(this);
    m_interval->setObjectName(QStringLiteral("1376"));
    // The items must stay in kMeterIntervals' order, because the current index selects the
    // quarter-hour count that gets written.
    m_interval->addItems({QStringLiteral("15 min"), QStringLiteral("1 hod"), QStringLiteral("8 hod"),
                          QStringLiteral("1 den"), QStringLiteral("1 tyden")});
    m_archive = new QCheckBox(QStringLiteral("Archivovat elektroměr spolu s daty"), this);
    m_archive->setObjectName(QStringLiteral("1016"));
    grid->addWidget(m_archive, 3, 0);
    grid->addWidget(m_interval, 3, 1);

    auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // With autoDefault off, pressing Enter in the dialog does not trigger a focused button, so
        // it cannot set or reset the meter by accident.
        b->setAutoDefault(false);
        return b;
    };
    auto* refresh = button(1325, QStringLiteral("Obnov hodnoty"));
    auto* set = button(1326, QStringLiteral("Nastav elektroměr"));
    // Both reset buttons share one caption but pass different codes, 1 and 2, to ResetMeter.
    auto* reset1 = button(1352, QStringLiteral("Nuluj hodnoty"));
    auto* reset2 = button(1365, QStringLiteral("Nuluj hodnoty"));
    auto* archived = button(1351, QStringLiteral("Archivní hodnoty"));
    auto* close = button(2, QStringLiteral("Konec"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {refresh, set, reset1, reset2, archived, close})
        buttons->addWidget(b);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(refresh, &QPushButton::clicked, this, &CVKTElektromerDlg::OnRefresh);
    connect(set, &QPushButton::clicked, this, &CVKTElektromerDlg::OnSetMeter);
    connect(reset1, &QPushButton::clicked, this, [this] { OnReset(1); });
    connect(reset2, &QPushButton::clicked, this, [this] { OnReset(2); });
    connect(archived, &QPushButton::clicked, this, [this] { m_io.OpenMeterArchive(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool CVKTElektromerDlg::ReadMeter()
{
    const bool ok = ReadRecords();
    int index = 0;
    bool archived = false;
    // The list and the box come from the program's stored code even when the read failed. The
    // warning needs a successful read, an archived meter, and a quarter-hour count different from
    // the instrument's. For example, index 1 (4) against a tariff interval of 32 warns.
    IntervalChoice(m_io.IntervalCode(), index, archived);
    m_archive->setChecked(archived);
    m_interval->setCurrentIndex(index);
    ShowValues();
    // The program's meter archive counts on the instrument's interval.
    if (ok && archived && kMeterIntervals[std::size_t(index)] != m_tariff.GetInterval())
        ui::ErrorBox(this, kOtherInterval, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
    return ok;
}

bool CVKTElektromerDlg::ReadRecords()
{
    // The read works on copies, so a failed read leaves m_tariff and m_data holding the previous
    // records.
    CVKTETarif tariff = m_tariff;
    CVKTEDataRec data = m_data;
    const bool ok = ui::RunInstrumentTask(this, [&] {
        bool tariffRead = false, dataRead = false;
        // There are at most three passes. Each pass asks again only for the record that is still
        // missing and yields after a miss, and both records must arrive for success.
        for (int pass = 0; pass < 3 && !(tariffRead && dataRead); ++pass) {
            if (!tariffRead && !(tariffRead = m_io.ReadTariff(tariff)))
                m_io.Sleep(0);
            if (!dataRead && !(dataRead = m_io.ReadEnergy(data)))
                m_io.Sleep(0);
        }
        return tariffRead && dataRead;
    });
    if (ok) {
        m_tariff = tariff;
        m_data = data;
    }
    return ok;
}

void CVKTElektromerDlg::ShowValues()
{
    for (int h = 0; h < 24; ++h)
        m_tariffs[std::size_t(h)]->setValue(m_tariff.GetCode(h) + 1);
    // One ratio product scales every register, and the maxima get it again inside
    // MaximumPowerText.
    const double scale = m_io.RatioProduct();
    const CVKTEData& e = m_data.GetData();
    auto set = [this](int id, const QString& text) {
        if (auto* l = findChild<QLabel*>(QString::number(id)))
            l->setText(text);
    };
    auto energy = [&](double v) { return MeterNumber(v * scale); };
    set(1315, TimeText(m_data.GetResetTime()));
    set(1316, TimeText(m_data.GetMaximaResetTime()));
    // The totals sum the scaled registers of tariffs 0 to 2, one sum per register column: import,
    // export, inductive and capacitive.
    std::array<double, 4> total{};
    for (int k = 1; k <= 3; ++k) {
        // Tariff rows read register rows 0 to 2. Phase rows read rows 4 to 6 through p = 3 + k.
        const int t = k - 1;
        std::array<double, 4> r{};
        for (int i = 0; i < 4; ++i) {
            r[std::size_t(i)] = e.GetRegister(t, i) * scale;
            total[std::size_t(i)] += r[std::size_t(i)];
        }
        set(1298 + k, energy(e.GetRegister(t, 0)));
        set(1302 + k, energy(e.GetRegister(t, 1)));
        set(1306 + k, energy(e.GetRegister(t, 2)));
        set(1310 + k, energy(e.GetRegister(t, 3)));
        set(1031 + k, PowerFactorText(r[0] + r[1], r[2] + r[3], 0.001));
        // The power factor treats import plus export as active and inductive plus capacitive as
        // reactive. Tariff rows need a root of 0.001; phase rows and the total row need only
        // 0.000001.
        const int p = 3 + k;
        std::array<double, 4> q{};
        for (int i = 0; i < 4; ++i)
            q[std::size_t(i)] = e.GetRegister(p, i) * scale;
        set(1352 + k, energy(e.GetRegister(p, 0)));
        set(1355 + k, energy(e.GetRegister(p, 1)));
        set(1358 + k, energy(e.GetRegister(p, 2)));
        set(1361 + k, energy(e.GetRegister(p, 3)));
        set(1044 + k, PowerFactorText(q[0] + q[1], q[2] + q[3], 0.000001));
    }
    set(1302, MeterNumber(total[0]));
    set(1306, MeterNumber(total[1]));
    set(1310, MeterNumber(total[2]));
    set(1314, MeterNumber(total[3]));
    set(1035, PowerFactorText(total[0] + total[1], total[2] + total[3], 0.000001));
    // Index k runs over L1, L2, L3 and 3F, matching the columns built for ids 1317 and 1321.
    for (int k = 0; k < 4; ++k) {
        set(1317 + k, MaximumPowerText(m_data.GetMaximum(k), scale));
        set(1321 + k, TimeText(m_data.GetMaximumTime(k)));
    }
}

// A refresh redisplays what the instrument holds but leaves the interval list and the
// archive box as the user set them: an unsent choice must survive it, and the interval
// warning belongs to the opening only.
void CVKTElektromerDlg::OnRefresh()
{
    // The values are redrawn even on failure, and then they are the records from the last good
    // read.
    const bool ok = ReadRecords();
    ShowValues();
    if (!ok)
        ui::ErrorBox(this, kNoAnswer, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
}

void CVKTElektromerDlg::OnSetMeter()
{
    if (ui::InfoBox(this, QStringLiteral("Opravdu změnit nastavení elektroměru?"), ui::MsgButtons::YesNo,
                    ui::MsgIcon::Question)
        == ui::MsgAnswer::No)
        return;
    // This starts from the last tariff read, so any fields the dialog does not edit go back to the
    // instrument unchanged.
    CVKTETarif tariff = m_tariff;
    for (int h = 0; h < 24; ++h)
        tariff.SetCode(h, BYTE(m_tariffs[std::size_t(h)]->value() - 1));
    // The max guards against index -1, which a combo box reports when nothing is selected.
    const int index = std::max(0, m_interval->currentIndex());
    tariff.SetInterval(kMeterIntervals[std::size_t(index)]);
    // If the write fails, neither m_tariff nor the program's interval code changes.
    if (!ui::RunInstrumentTask(this, [&] { return Retry3([&] { return m_io.WriteTariff(tariff); }, m_io); })) {
        ui::ErrorBox(this, kNoAnswer, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
        return;
    }
    m_tariff = tariff;
    // The program code keeps the flag in its sign: index 2 unchecked is stored as -3, and
    // IntervalChoice reads that back as index 2, unchecked.
    m_io.SetIntervalCode(m_archive->isChecked() ? index : ~index);
    // This two-second pause runs as an instrument task before the refresh reads the meter back.
    ui::RunInstrumentTask(this, [&] {
        m_io.Sleep(2000);
        return true;
    });
    OnRefresh();
}

void CVKTElektromerDlg::OnReset(BYTE code)
{
    if (ui::InfoBox(this, QStringLiteral("Opravdu vynulovat elektroměr?"), ui::MsgButtons::YesNo,
                    ui::MsgIcon::Question)
        == ui::MsgAnswer::No)
        return;
    // The code comes from the pressed button, 1 or 2, and is sent with up to three tries.
    if (!ui::RunInstrumentTask(this, [&] { return Retry3([&] { return m_io.ResetMeter(code); }, m_io); })) {
        ui::ErrorBox(this, kNoAnswer, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
        return;
    }
    ui::RunInstrumentTask(this, [&] {
        m_io.Sleep(2000);
        return true;
    });
    OnRefresh();
}

void OpenVKTElektromer(QWidget* parent, CPristroj& entry)
{
    // The adapter lives on the stack and outlasts the modal dialog, which holds a reference to it.
    CPristrojVKTMeterIo io(entry);
    RunVKTElektromer(parent, io);
}

void RunVKTElektromer(QWidget* parent, IVKTMeterIo& io)
{
    const ui::CGuardedDialog<CVKTElektromerDlg> dialog(new CVKTElektromerDlg(io, parent));
    // The records must be read before exec. Without an answer the user gets the meter message and
    // no dialog.
    if (!dialog->ReadMeter()) {
        ui::ErrorBox(parent, kMeterNoAnswer, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
        return;
    }
    dialog->exec();
}

} // namespace analysers_vkt
