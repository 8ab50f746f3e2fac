/*
 * Builds a settings-sheet page that puts a CDisplaySettingsForm above a group of four checkboxes
 * for the default panes, and moves both to and from one settings section. The constructor lays out
 * the form and the boxes from the kPanels table. Load fills the form through ReadDefaults and
 * checks each box from its stored integer. Save writes both back the same way. Leaving the page
 * depends only on whether the form validates.
 */
#include "controllers/graph/ControllerGeneralPage.h"

#include "platform/Settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace controllers {

namespace {

// One pane's checkbox: id becomes the box's object name, text its label, and value the integer key
// it is stored under in the section.
struct Panel {
    int id;
    const char* text;
    const char* value;
};
const Panel kPanels[4] = {
    {1025, "Graf", "isGraf"}, {1026, "Aktuální data", "isData"}, {1027, "Alarmy a události", "isAlarm"},
    {1028, "Přístroj", "isNahled"}};

} // namespace

CControllerGeneralPage::CControllerGeneralPage(const QString& caption, const CDisplaySettingsForm::Contents& contents,
                                               std::vector<CDisplaySettingsForm::Defaults> defaults,
                                               const char* section, const QString& prefix, int type, QWidget* parent)
    : CGeneralSettingsFamilyPage(caption, parent),
      m_defaults(std::move(defaults)),
      m_section(section),
      m_prefix(prefix),
      m_type(type)
{
    auto* layout = new QVBoxLayout(this);
    m_form = new CDisplaySettingsForm(contents, this);
    layout->addWidget(m_form);
    auto* panels = new QGroupBox(QStringLiteral("Výchozí zobrazované panely"), this);
    auto* row = new QHBoxLayout(panels);
    for (std::size_t i = 0; i < 4; ++i) {
        m_panels[i] = new QCheckBox(QString::fromUtf8(kPanels[i].text), panels);
        // The numeric id is kept as the object name, so the box carries its number as text.
        m_panels[i]->setObjectName(QString::number(kPanels[i].id));
        row->addWidget(m_panels[i]);
    }
    layout->addWidget(panels);
    layout->addStretch(1);
}

void CControllerGeneralPage::Load(platform::Settings& settings)
{
    const platform::SettingsSection section(m_section);
    m_form->SetValues(CDisplaySettingsForm::ReadDefaults(settings, section, m_defaults, m_prefix, m_type));
    // A box is checked when its value is nonzero, and an absent value reads as 1, so a new section
    // shows every pane.
    for (std::size_t i = 0; i < 4; ++i)
        m_panels[i]->setChecked(settings.GetProfileInt(section, QString::fromLatin1(kPanels[i].value), 1) != 0);
}

void CControllerGeneralPage::Save(platform::Settings& settings)
{
    const platform::SettingsSection section(m_section);
    CDisplaySettingsForm::WriteDefaults(settings, section, m_defaults, m_prefix, m_form->GetValues());
    // Each box is stored as exactly 0 or 1, whatever value it was loaded from.
    for (std::size_t i = 0; i < 4; ++i)
        settings.WriteProfileInt(section, QString::fromLatin1(kPanels[i].value), m_panels[i]->isChecked() ? 1 : 0);
}

bool CControllerGeneralPage::OnSetActive()
{
    return CGeneralSettingsFamilyPage::OnSetActive();
}

bool CControllerGeneralPage::OnKillActive()
{
    // The answer on leaving is the form's validation alone; the base class's handler is not called
    // here.
    return m_form->Validate();
}

} // namespace controllers
