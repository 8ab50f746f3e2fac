/*
 * Dialog that chooses which quantities a VKT live graph shows and in what colours, with two
 * display options, the off-line display mode and the graph's axis ranges. LoadFromGraph fills it
 * from a graph, StoreToGraph writes it back, and LoadDefaults reads the saved profile instead.
 * accept refuses an empty selection. The ranges are scale categories held by the graph's data
 * object, which GraphData reaches.
 */
#include "analysers_vkt/VKTZobrazeneVelicinyDlg.h"

#include "analysers_vk/VKRangeBox.h"
#include "analysers_vkt/ONVKT.h"
#include "analysers_vkt/VKTGrafAktual.h"
#include "analysers_vkt/VKTQuantityGrid.h"
#include "archive/store/ArchivData.h"
#include "archive/store/VKTArchivData.h"
#include "model/ScaleCategories.h"
#include "platform/Settings.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace analysers_vkt {

namespace {

// Instrument type passed to every CScaleCategories here.
constexpr int kVKTInstrumentType = 4;
// Index of the power-factor row among VKTRangeRows.
constexpr int kPowerFactorRow = 2;

// The graph's power-factor axis stops short of -1.
std::vector<analysers_vk::VKRangeRow> DialogRangeRows()
{
    std::vector<analysers_vk::VKRangeRow> rows = VKTRangeRows();
    rows[kPowerFactorRow].low = -0.99;
    return rows;
}

// The graph's data object, whose scale categories the dialog edits; the
// graph hands it only to its own kind.
struct GraphData : analysers_vk::CVKFamilyGrafAktual {
    // Forms a pointer to Data through the derived type and applies it to any CVKFamilyGrafAktual
    // object.
    static CArchivData* Of(const analysers_vk::CVKFamilyGrafAktual& graph) { return (graph.*(&GraphData::Data))(); }
};

} // namespace

CVKTZobrazeneVelicinyDlg::CVKTZobrazeneVelicinyDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Zobrazené veličiny"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new CVKTQuantityGrid(this);
    layout->addWidget(m_grid);
    m_spinac = new QCheckBox(QStringLiteral("Zobrazení vstupů a přetížení"), this);
    m_odbDod = new QCheckBox(QStringLiteral("Zobrazení výkonů import/export"), this);
    layout->addWidget(m_spinac);
    layout->addWidget(m_odbDod);
    m_offLine = CVKTQuantityGrid::AddOffLineChoice(this, layout);
    m_ranges =
        new analysers_vk::CVKRangeBox(QStringLiteral("Rozsahy zobrazovaných veličiny (graf):"), DialogRangeRows(), this);
    layout->addWidget(m_ranges);
    // Shows the type's default categories until a graph is loaded.
    m_ranges->Show(CScaleCategories(kVKTInstrumentType));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    QPushButton* defaults = buttons->addButton(QStringLiteral("Výchozí"), QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CVKTZobrazeneVelicinyDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &CVKTZobrazeneVelicinyDlg::LoadDefaults);
    layout->addWidget(buttons);
}

bool CVKTZobrazeneVelicinyDlg::LoadFromGraph(const CVKTGrafAktual& graph)
{
    // Without a source, returns false and leaves the dialog as it is.
    if (!graph.HasSource())
        return false;
    // Every quantity, the temperature too: a VKT always measures it.
    for (int i = 0; i < kCount; ++i) {
        int shown = 0;
        // The grid's colour is passed in so that GetQuantity may leave it unchanged.
        std::uint32_t colour = m_grid->Colour(i);
        graph.GetQuantity(i, shown, colour);
        m_grid->SetShown(i, shown != 0);
        m_grid->SetColour(i, colour);
    }
    m_grid->UpdateHeaders();
    m_odbDod->setChecked(graph.IsOdbDod() != 0);
    m_spinac->setChecked(graph.IsSpinac() != 0);
    // The off-line mode is clamped to the combo's three entries.
    m_offLine->setCurrentIndex(std::clamp(graph.OffLineZob(), 0, 2));
    CScaleCategories categories = GraphData::Of(graph)->ScaleCategories();
    // A graph with no categories shows the type's defaults.
    if (categories.GetCount() == 0)
        categories = CScaleCategories(kVKTInstrumentType);
    m_ranges->Show(categories);
    return true;
}

void CVKTZobrazeneVelicinyDlg::StoreToGraph(CVKTGrafAktual& graph) const
{
    graph.SetOdbDod(m_odbDod->isChecked() ? 1 : 0);
    graph.SetSpinac(m_spinac->isChecked() ? 1 : 0);
    graph.SetOffLineZob(m_offLine->currentIndex());
    // A fresh set for the type, filled from the range box.
    CScaleCategories categories(kVKTInstrumentType);
    m_ranges->Take(categories);
    // Without a data object, the ranges are dropped, but the options and quantities are still
    // stored.
    if (CArchivData* data = GraphData::Of(graph)) {
        data->ScaleCategories() = categories;
        // The live series take their ranges from the new set.
        if (auto* family = dynamic_cast<CVKTArchivData*>(data))
            family->MarkSeriesScalesChanged();
    }
    for (int i = 0; i < kCount; ++i)
        graph.SetQuantity(i, m_grid->Shown(i) ? 1 : 0, m_grid->Colour(i));
}

void CVKTZobrazeneVelicinyDlg::LoadDefaults()
{
    // Missing keys read as 0; nothing reaches the graph until the caller stores the dialog.
    platform::Settings settings;
    const platform::SettingsSection section("Obecne nastaveni vkt");
    m_odbDod->setChecked(settings.GetProfileInt(section, QStringLiteral("isOdbDod"), 0) != 0);
    m_spinac->setChecked(settings.GetProfileInt(section, QStringLiteral("isSpinac"), 0) != 0);
    m_offLine->setCurrentIndex(std::clamp(settings.GetProfileInt(section, QStringLiteral("offLineZob"), 0), 0, 2));
    m_grid->LoadFamilyDefaults(settings);
    CScaleCategories categories(kVKTInstrumentType);
    categories.LoadFromSettings(kVKTInstrumentType, settings);
    m_ranges->Show(categories);
}

void CVKTZobrazeneVelicinyDlg::accept()
{
    // Invalid ranges keep the dialog open.
    if (!m_ranges->Accepts())
        return;
    if (m_grid->AnyShown())
        return QDialog::accept();
    // The window may be closed and freed under the box, and this dialog with
    // it (the session's end closes every window): nothing more is done.
    const QPointer<CVKTZobrazeneVelicinyDlg> alive(this);
    ui::ErrorBox(this, QStringLiteral("Graf musí obsahovat minimálně jednu veličinu."), ui::MsgButtons::Ok,
                 ui::MsgIcon::Error);
    if (!alive)
        return;
    // Ticks the first quantity and focuses it; the dialog stays open for another try.
    m_grid->SetShown(0, true);
    m_grid->UpdateHeaders();
    m_grid->Box(0)->setFocus();
}

} // namespace analysers_vkt
