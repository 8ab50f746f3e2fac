/*
 * Dialog that shows an energy meter's counters, power factors, maximum demand and hourly tariff,
 * read through an IVKEntryIo, and lets the user reset the counters or send a new tariff. Attach
 * stores the io and reads. Read fetches the tariff, the energy data and the clock with retries
 * inside RunInstrumentTask, and replaces the member copies only when all three succeed, so a
 * failed read leaves the shown values as they were. ShowHours and ShowValues turn those copies
 * into field texts, and both reset and send end in OnRefresh, which reads back what the meter now
 * holds.
 */
#include "analysers_vk/EnergyMeterDlg.h"

#include "analysers_vk/VKEntryIo.h"
#include "platform/StringTable.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/HtmlHelp.h"
#include "platform/ui/InstrumentTask.h"
#include "platform/ui/MessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace analysers_vk {

namespace {

// The pause after a reset or a tariff send, before the meter is read again.
constexpr int kWaitAfterSendMs = 2000;
// Day, month, two-digit year, then hours, minutes and seconds.
const char* const kMeterTimeFormat = "%d.%m.%y %H:%M:%S";

// A read-only, right-aligned field at least 48 dialog units wide, converted to pixels with the
// field's own font.
QLineEdit* ValueField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(ui::DluToPixelsX(48, edit->font()));
    return edit;
}

// An invalid time shows as "--" rather than as formatted garbage.
QString TimeText(const platform::CTime& time)
{
    return time.IsValid() ? time.Format(QString::fromLatin1(kMeterTimeFormat)) : QStringLiteral("--");
}

} // namespace

CEnergyMeterDlg::CEnergyMeterDlg(QWidget* parent) : QDialog(parent)
{
    ui::SetHelpId(this, 206);
    Build();
    resize(ui::DluToPixels(QSize(380, 292), font()));
}

// The counter fields are stored as m_counters[row][kind], indexed by CVKEData kind rather than
// grid column, so ShowValues writes to them by kind whatever the layout order. Rows 0 to 2 are
// tariffs and row 3 holds the totals.
void CEnergyMeterDlg::Build()
{
    setWindowTitle(QStringLiteral("Elektroměr"));
    auto* top = new QVBoxLayout(this);

    const QStringList rows = {QStringLiteral("tarif 1"), QStringLiteral("tarif 2"), QStringLiteral("tarif 3"),
                              QStringLiteral("celkem")};
    auto* energies = new QHBoxLayout;
    // Two groups of two counter columns each, then the power factors.
    const struct {
        const char* title;
        const char* first;
        int firstKind;
        const char* second;
        int secondKind;
    } groups[2] = {{"Činná práce", "Import [kWh]", CVKEData::ActiveImport, "Export [kWh]", CVKEData::ActiveExport},
                   {"Jalová práce", "Induktivní [kvarh]", CVKEData::ReactiveInductive, "Kapacitní [kvarh]",
                    CVKEData::ReactiveCapacitive}};
    for (const auto& g : groups) {
        auto* box = new QGroupBox(QString::fromUtf8(g.title), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QString::fromUtf8(g.first), box), 0, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(g.second), box), 0, 2);
        for (int r = 0; r < 4; ++r) {
            grid->addWidget(new QLabel(rows[r], box), r + 1, 0);
            m_counters[std::size_t(r)][std::size_t(g.firstKind)] = ValueField(box);
            m_counters[std::size_t(r)][std::size_t(g.secondKind)] = ValueField(box);
            grid->addWidget(m_counters[std::size_t(r)][std::size_t(g.firstKind)], r + 1, 1);
            grid->addWidget(m_counters[std::size_t(r)][std::size_t(g.secondKind)], r + 1, 2);
        }
        energies->addWidget(box);
    }
    auto* pfBox = new QGroupBox(QStringLiteral("Účiník"), this);
    auto* pfGrid = new QGridLayout(pfBox);
    // The empty label fills the header row so that power factor r lines up with counter row r + 1.
    pfGrid->addWidget(new QLabel(QString(), pfBox), 0, 0);
    for (int r = 0; r < 4; ++r) {
        m_powerFactors[std::size_t(r)] = ValueField(pfBox);
        pfGrid->addWidget(m_powerFactors[std::size_t(r)], r + 1, 0);
    }
    energies->addWidget(pfBox);
    top->addLayout(energies);

    auto* middle = new QHBoxLayout;
    auto* times = new QGridLayout;
    times->addWidget(new QLabel(QStringLiteral("Čas nulování:"), this), 0, 0);
    m_resetTime = ValueField(this);
    times->addWidget(m_resetTime, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("Čas odečtu:"), this), 1, 0);
    m_readTime = ValueField(this);
    times->addWidget(m_readTime, 1, 1);
    times->setRowStretch(2, 1);
    middle->addLayout(times);

    auto* maxBox = new QGroupBox(QStringLiteral("1/4 hodinový maximální výkon"), this);
    auto* maxGrid = new QGridLayout(maxBox);
    maxGrid->addWidget(new QLabel(QStringLiteral("Hodnota [kW]"), maxBox), 0, 1);
    maxGrid->addWidget(new QLabel(QStringLiteral("Čas výskytu"), maxBox), 0, 2);
    const QStringList phases = {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
                                QStringLiteral("3F")};
    // phases holds four labels, so this loop needs CVKEData::kMaxima to be at most four.
    for (int i = 0; i < CVKEData::kMaxima; ++i) {
        maxGrid->addWidget(new QLabel(phases[i], maxBox), i + 1, 0);
        m_maxima[std::size_t(i)] = ValueField(maxBox);
        m_maximumTimes[std::size_t(i)] = ValueField(maxBox);
        maxGrid->addWidget(m_maxima[std::size_t(i)], i + 1, 1);
        maxGrid->addWidget(m_maximumTimes[std::size_t(i)], i + 1, 2);
    }
    middle->addWidget(maxBox, 1);
    top->addLayout(middle);

    auto* tariffBox = new QGroupBox(QStringLiteral("Odběrový tarif"), this);
    auto* tariffGrid = new QGridLayout(tariffBox);
    // There are kHours spin boxes with range 1 to 3, eight to a grid row: hour h goes to row h / 8
    // and column h % 8, so h = 10 sits at row 1, column 2 with the label "11.".
    for (int h = 0; h < CVKETarif::kHours; ++h) {
        auto* cell = new QHBoxLayout;
        cell->addWidget(new QLabel(QStringLiteral("%1.").arg(h + 1), tariffBox));
        auto* spin = new QSpinBox(tariffBox);
        spin->setRange(1, 3);
        spin->setObjectName(QStringLiteral("hour%1").arg(h + 1));
        m_hours[std::size_t(h)] = spin;
        cell->addWidget(spin);
        tariffGrid->addLayout(cell, h / 8, h % 8);
    }
    top->addWidget(tariffBox);

    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton(QStringLiteral("Obnov hodnoty"), this);
    auto* reset = new QPushButton(QStringLiteral("Nuluj hodnoty"), this);
    auto* send = new QPushButton(QStringLiteral("Vyšli tarif"), this);
    auto* close = new QPushButton(QStringLiteral("Konec"), this);
    for (QPushButton* b : {refresh, reset, send, close}) {
        // With autoDefault off, Enter never fires refresh, reset or send; only Konec is the
        // default, and it closes through reject.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    close->setDefault(true);
    connect(refresh, &QPushButton::clicked, this, &CEnergyMeterDlg::OnRefresh);
    connect(reset, &QPushButton::clicked, this, &CEnergyMeterDlg::OnReset);
    connect(send, &QPushButton::clicked, this, &CEnergyMeterDlg::OnSendTariff);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    top->addLayout(buttons);
}

// Runs call through RetryThreeTimes, with each pause slept on the io. The io pointer is copied
// into the lambda so the pauses do not go through this.
bool CEnergyMeterDlg::Retry(const std::function<bool()>& call)
{
    IVKEntryIo* io = m_io;
    return ui::RetryThreeTimes(call, [io](int ms) { io->Sleep(ms); }, 0, 0);
}

// The reads go into locals, and the && chain stops at the first call that fails all its tries. The
// member copies and m_scale are set only after full success.
bool CEnergyMeterDlg::Read()
{
    if (!m_io)
        return false;
    CVKETarif tariff;
    CVKEData data;
    platform::CTime time;
    IVKEntryIo* io = m_io;
    const bool ok = ui::RunInstrumentTask(this, [&] {
        return Retry([&] { return io->ReadTariff(tariff); }) && Retry([&] { return io->ReadEnergyData(data); })
               && Retry([&] { return io->ReadClock(time); });
    });
    if (!ok)
        return false;
    m_tariff = tariff;
    m_data = data;
    m_instrumentTime = time;
    m_scale = m_io->RatioProduct();
    return true;
}

// On failure the box goes to the parent, because this dialog is not shown yet; the caller runs
// exec only when true is returned.
bool CEnergyMeterDlg::Attach(IVKEntryIo* io)
{
    m_io = io;
    if (!Read()) {
        ui::ErrorBox(parentWidget(), platform::LoadString(platform::IDS_METER_NOT_RESPONDING), ui::MsgButtons::Ok,
                     ui::MsgIcon::Warning);
        return false;
    }
    setWindowTitle(platform::LoadString(platform::IDS_METER_STATE) + QStringLiteral(" (") + io->Name()
                   + QStringLiteral(")"));
    ShowHours();
    ShowValues();
    return true;
}

// One decimal place, so 1234.56 gives "1234.6".
QString CEnergyMeterDlg::EnergyText(double energy)
{
    return QString::asprintf("%0.1f", energy);
}

// Example: import 3, export 0, inductive 4 and capacitive 0 give root 5 and "0.600". Export and
// capacitive are added, not subtracted. A root below 0.001 shows "--" and avoids dividing by zero.
QString CEnergyMeterDlg::PowerFactorOf(double import, double exportEnergy, double inductive, double capacitive)
{
    const double active = import + exportEnergy;
    const double reactive = inductive + capacitive;
    const double root = std::sqrt(active * active + reactive * reactive);
    return root < 0.001 ? QStringLiteral("--") : QString::asprintf("%0.3f", active / root);
}

// The result is scale × stored × 3.125e-9 with three decimals. For example, scale 1000 and stored
// 3200000 give "10.000".
QString CEnergyMeterDlg::MaximumDemandText(double scale, std::int32_t stored)
{
    return QString::asprintf("%0.3f", scale * double(stored) * 3.125e-9);
}

void CEnergyMeterDlg::ShowValues()
{
    m_resetTime->setText(TimeText(m_data.GetTime()));
    m_readTime->setText(TimeText(m_instrumentTime));
    std::array<double, 4> totals{};
    // Each tariff's energy is counter × m_scale × 0.001; counter 5000 with scale 20 gives "100.0".
    // Totals add up per kind, and the total power factor comes from the summed energies, not from
    // the row factors.
    for (int t = 0; t < 3; ++t) {
        std::array<double, 4> e{};
        for (int k = 0; k < 4; ++k) {
            // PowerFactorOf takes e[0..3] as import, export, inductive and capacitive, so the
            // CVKEData kind numbers must follow that order.
            e[std::size_t(k)] = double(m_data.GetCounter(CVKEData::CounterIndex(t, k))) * m_scale * 0.001;
            totals[std::size_t(k)] += e[std::size_t(k)];
            m_counters[std::size_t(t)][std::size_t(k)]->setText(EnergyText(e[std::size_t(k)]));
        }
        m_powerFactors[std::size_t(t)]->setText(PowerFactorOf(e[0], e[1], e[2], e[3]));
    }
    for (int k = 0; k < 4; ++k)
        m_counters[3][std::size_t(k)]->setText(EnergyText(totals[std::size_t(k)]));
    m_powerFactors[3]->setText(PowerFactorOf(totals[0], totals[1], totals[2], totals[3]));
    for (int i = 0; i < CVKEData::kMaxima; ++i) {
        m_maxima[std::size_t(i)]->setText(MaximumDemandText(m_scale, m_data.GetMaximum(i)));
        m_maximumTimes[std::size_t(i)]->setText(TimeText(m_data.GetMaximumTime(i)));
    }
}

// Stored codes 0 to 2 show as 1 to 3; any other code is clamped, so code 5 shows as 3.
void CEnergyMeterDlg::ShowHours()
{
    for (int h = 0; h < CVKETarif::kHours; ++h)
        m_hours[std::size_t(h)]->setValue(std::clamp(int(m_tariff.GetCode(h)) + 1, 1, 3));
}

void CEnergyMeterDlg::OnRefresh()
{
    if (!Read()) {
        ui::ErrorBox(this, platform::LoadString(platform::IDS_DEVICE_NOT_RESPONDING), ui::MsgButtons::Ok,
                     ui::MsgIcon::Warning);
        return;
    }
    ShowHours();
    ShowValues();
}

// The reset runs only after confirmation. OnRefresh then reads the new counters and shows its own
// box if that read fails.
void CEnergyMeterDlg::OnReset()
{
    if (!m_io
        || ui::InfoBox(this, platform::LoadString(platform::IDS_ASK_RESET_METER), ui::MsgButtons::YesNo,
                       ui::MsgIcon::Question)
               != ui::MsgAnswer::Yes)
        return;
    IVKEntryIo* io = m_io;
    const bool ok = ui::RunInstrumentTask(this, [&] {
        if (!Retry([io] { return io->ResetEnergyMeter(); }))
            return false;
        // The meter needs a moment before it answers with the new counters.
        io->Sleep(kWaitAfterSendMs);
        return true;
    });
    if (!ok) {
        ui::ErrorBox(this, platform::LoadString(platform::IDS_DEVICE_NOT_RESPONDING), ui::MsgButtons::Ok,
                     ui::MsgIcon::Warning);
        return;
    }
    OnRefresh();
}

// Only the hour codes are replaced (spin value 1 to 3 becomes code 0 to 2); the rest of the tariff
// keeps what was last read.
void CEnergyMeterDlg::OnSendTariff()
{
    if (!m_io
        || ui::InfoBox(this, platform::LoadString(platform::IDS_ASK_CHANGE_METER), ui::MsgButtons::YesNo,
                       ui::MsgIcon::Question)
               != ui::MsgAnswer::Yes)
        return;
    CVKETarif tariff = m_tariff;
    for (int h = 0; h < CVKETarif::kHours; ++h)
        tariff.SetCode(h, BYTE(std::clamp(m_hours[std::size_t(h)]->value(), 1, 3) - 1));
    IVKEntryIo* io = m_io;
    const bool ok = ui::RunInstrumentTask(this, [&] {
        if (!Retry([&] { return io->WriteTariff(tariff); }))
            return false;
        io->Sleep(kWaitAfterSendMs);
        return true;
    });
    if (!ok) {
        ui::ErrorBox(this, platform::LoadString(platform::IDS_DEVICE_NOT_RESPONDING), ui::MsgButtons::Ok,
                     ui::MsgIcon::Warning);
        return;
    }
    // m_tariff takes the sent tariff before the read-back, so the table stays on it even if
    // OnRefresh then fails.
    m_tariff = tariff;
    OnRefresh();
}

// These accessors use at(), so an index out of range throws std::out_of_range instead of reading
// past the arrays.
QString CEnergyMeterDlg::CounterText(int tariff, int kind) const
{
    return m_counters.at(std::size_t(tariff)).at(std::size_t(kind))->text();
}

QString CEnergyMeterDlg::PowerFactorText(int tariff) const
{
    return m_powerFactors.at(std::size_t(tariff))->text();
}

QString CEnergyMeterDlg::MaximumText(int i) const
{
    return m_maxima.at(std::size_t(i))->text();
}

QString CEnergyMeterDlg::ResetTimeText() const
{
    return m_resetTime->text();
}

QString CEnergyMeterDlg::ReadTimeText() const
{
    return m_readTime->text();
}

int CEnergyMeterDlg::HourField(int hour) const
{
    return m_hours.at(std::size_t(hour))->value();
}

// QSpinBox bounds the value to its range, so anything outside 1 to 3 is clamped.
void CEnergyMeterDlg::SetHourField(int hour, int value)
{
    m_hours.at(std::size_t(hour))->setValue(value);
}

} // namespace analysers_vk
