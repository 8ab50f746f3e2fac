/*
 * Builds the shared quantities dialog: the settings form above OK, Storno and "Výchozí", each
 * button named with its dialog id. LoadGraph copies a graph's curves, stage flag, import/export
 * and its store's scale categories into the form. GiveOptions writes the categories, import/export
 * and stages back, then returns the values so the family dialog can set the curves. "Výchozí"
 * reloads the family's general-section defaults, and OK closes only when the ranges validate.
 */
#include "controllers/graph/GraphQuantitiesDlg.h"

#include "archive/store/ArchivData.h"
#include "controllers/graph/ControllerGraphWnd.h"
#include "platform/Settings.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace controllers {

CGraphQuantitiesDlg::CGraphQuantitiesDlg(const CDisplaySettingsForm::Contents& contents,
                                         std::vector<CDisplaySettingsForm::Defaults> defaults, const char* section,
                                         const QString& prefix, int type, bool keepImportExport, QWidget* parent)
    : QDialog(parent),
      m_defaults(std::move(defaults)),
      m_section(section),
      m_prefix(prefix),
      m_type(type),
      m_keepImportExport(keepImportExport)
{
    setWindowTitle(QStringLiteral("Zobrazené veličiny"));
    auto* layout = new QVBoxLayout(this);
    m_form = new CDisplaySettingsForm(contents, this);
    layout->addWidget(m_form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("1"));
    buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    QPushButton* reset = buttons->addButton(QStringLiteral("Výchozí"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("1367"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CGraphQuantitiesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGraphQuantitiesDlg::reject);
    connect(reset, &QPushButton::clicked, this, [this] { LoadDefaults(); });
    layout->addWidget(buttons);
}

bool CGraphQuantitiesDlg::LoadGraph(const CControllerGraphWnd& graph)
{
    // This is checked first because the categories below come from the graph's ArchivData store.
    if (!graph.HasSource())
        return false;
    CDisplaySettingsForm::Values values;
    for (int i = 0; i < graph.FormCurveCount(); ++i) {
        int shown = 0;
        std::uint32_t colour = 0;
        graph.GetFormCurve(i, shown, colour);
        values.shown.push_back(shown);
        values.colours.push_back(colour);
    }
    values.stages = graph.GetShowStages();
    values.importExport = graph.ImportExport();
    values.categories = graph.ArchivData()->ScaleCategories();
    m_form->SetValues(values);
    return true;
}

CDisplaySettingsForm::Values CGraphQuantitiesDlg::GiveOptions(CControllerGraphWnd& graph) const
{
    const CDisplaySettingsForm::Values values = m_form->GetValues();
    // The categories taken from the edits are valid here because accept closed the dialog only
    // after Validate passed.
    graph.ArchivData()->ScaleCategories() = values.categories;
    graph.SetImportExport(values.importExport);
    graph.SetShowStages(values.stages);
    return values;
}

void CGraphQuantitiesDlg::LoadDefaults()
{
    platform::Settings settings;
    CDisplaySettingsForm::Values values = CDisplaySettingsForm::ReadDefaults(
        settings, platform::SettingsSection(m_section), m_defaults, m_prefix, m_type);
    // This is read before SetValues overwrites the form, so the box keeps the user's choice rather
    // than the stored default.
    if (m_keepImportExport)
        values.importExport = m_form->GetValues().importExport;
    m_form->SetValues(values);
}

void CGraphQuantitiesDlg::accept()
{
    // A failing range keeps the dialog open and exec running.
    if (m_form->Validate())
        QDialog::accept();
}

} // namespace controllers
