// The instrument commands of the main menu and what the instrument list
// dialog asks of the application.
#include "shell/MavexApp.h"

#include "link/Pristroj.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "shell/AddInstrumentDlg.h"
#include "shell/AppTasks.h"
#include "shell/MainFrame.h"
#include "shell/ObecneNastaveni.h"
#include "shell/PristrojeDlg.h"
#include "shell/WaitCursor.h"

namespace {

// Shows text in a warning box with a single OK button, captioned with the error title from the
// string table.
void Warn(QWidget* parent, const QString& text)
{
    ui::ShowMessageBox(parent, text, platform::LoadString(platform::IDS_CAPTION_ERROR), ui::MsgButtons::Ok,
                       ui::MsgIcon::Warning);
}

// Loads the text for a string-table id and shows it through the overload above.
void Warn(QWidget* parent, int text)
{
    Warn(parent, platform::LoadString(text));
}

} // namespace

// Builds a new entry on the first port, numbered one past the current instrument count (with 3
// instruments it gets 4), and gives it the stored folder settings and the type of the first
// family, or 0 when no family is known. The dialog edits that entry in place. If the dialog is
// cancelled, the unique_ptr drops the entry; if it is accepted, AdoptInstrument decides whether
// the entry joins the list.
bool CMavexApp::AddInstrument(QWidget* parent)
{
    // A null m_ports gives an empty list, so the dereference of *m_ports further down is reached
    // only when m_ports is set.
    const std::vector<CPortEntry> ports = m_ports ? m_ports->Entries() : std::vector<CPortEntry>{};
    if (ports.empty()) {
        Warn(parent, platform::IDS_ERR_PORT_NOT_FOUND);
        return false;
    }
    auto entry = std::make_unique<CPristroj>(ports.front().name, m_settings.m_pocetPristroju + 1,
                                             m_settings.m_adresar, m_settings.m_pouzivatPodadresare,
                                             m_families.Empty() ? 0 : m_families.All().front().type, m_linkEnv);
    CAddInstrumentDlg dialog(m_families, *m_ports, m_settings.m_adresar, m_settings.m_pouzivatPodadresare != 0, parent);
    dialog.SetEntry(entry.get(), true, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return AdoptInstrument(parent, std::move(entry));
}

// Checks the new entry against every existing instrument. A taken name or a shared archive rejects
// it, while the same link only keeps it from starting. It then appends the entry, starts its
// thread if it is to measure, and saves its key and the list order.
bool CMavexApp::AdoptInstrument(QWidget* parent, std::unique_ptr<CPristroj> entry)
{
    // The raw pointer stays valid after the move into m_devices, because moving a unique_ptr does
    // not move the object it owns.
    CPristroj* added = entry.get();
    {
        CWaitCursor wait;
        for (const auto& device : m_devices) {
            // A renamed instrument whose thread has not yet taken the new
            // name answers to both until it does.
            if (device->m_nazev == added->m_nazev || device->SettingsName() == added->m_nazev) {
                Warn(parent, platform::IDS_NAME_COLLISION);
                return false;
            }
            if (device->IsSameLink(*added)) {
                Warn(parent, platform::IDS_ADDRESS_COLLISION);
                // The entry is still added, but with m_merit cleared, so no thread is started for
                // it below; the loop goes on, so a later instrument can still reject it.
                added->m_merit = 0;
            }
            if (const QString shared = added->SharedArchiveWith(*device); !shared.isEmpty()) {
                Warn(parent, shared);
                return false;
            }
        }
    }
    m_devices.push_back(std::move(entry));
    ++m_settings.m_pocetPristroju;

    if (added->m_merit) {
        // The entry just pushed is the last one, so pop_back removes exactly it; nothing has been
        // written to the settings yet at this point.
        if (!added->BeginThread(platform::WM_DEVICE_ACTIVATE)) {
            Warn(parent, platform::IDS_CANNOT_PROCESS_DATA);
            m_devices.pop_back();
            return false;
        }
        // The answer is taken when it comes; the window goes on meanwhile.
        const int wait = LookupPort(added->m_com) ? CPristroj::kModemSettingsWaitMs : CPristroj::kThreadWaitMs;
        WatchActivation(*added, wait, true);
    }
    {
        // The new key and every instrument's place in one write.
        platform::SettingsBatch oneWrite;
        platform::Settings settings;
        CDeviceRegistry::SaveDeviceSettingsUnderKey(settings, *added);
        // SaveOrder runs after push_back, so the order written includes the new instrument.
        CDeviceRegistry::SaveOrder(settings, m_devices);
        // A failed commit does not undo the addition: the instrument stays in the list, true is
        // still returned, and the user is only told.
        if (!oneWrite.Commit())
            TellSettingsNotSaved();
    }
    if (m_mainFrame)
        m_mainFrame->UpdateCommands();
    return true;
}

// The dialog works directly on m_devices through the pointer, so the commands are refreshed
// afterwards whatever the dialog's result.
void CMavexApp::OnInstrumentList(QWidget* parent)
{
    platform::Settings settings;
    CPristrojeDlg dialog(*this, settings, parent);
    dialog.SetList(&m_devices);
    dialog.exec();
    if (m_mainFrame)
        m_mainFrame->UpdateCommands();
}

void CMavexApp::OnGeneralSettings(QWidget* parent)
{
    // Without a port list the pages have no ports to show, so nothing opens.
    if (!m_ports)
        return;
    platform::Settings settings;
    CObecneNastaveni sheet(platform::LoadString(platform::IDS_TITLE_GENERAL_SETTINGS),
                           CONSpolecne::Context{m_settings, *m_ports, settings, m_devices, m_linkManager.get()}, parent, 0,
                           &m_families);
    // Load runs before exec, so the pages show the stored values.
    sheet.Load();
    if (sheet.exec() != QDialog::Accepted)
        return;
    // Every page's values in one write.
    platform::SettingsBatch oneWrite;
    // Apply runs after the batch exists, so all of its writes go into the single commit.
    sheet.Apply();
    if (!oneWrite.Commit())
        TellSettingsNotSaved();
}

// The dialog edits copy, and live is passed alongside it; the caller decides what to do with copy
// based on the returned acceptance. m_ports must be set.
bool CMavexApp::EditInstrument(QWidget* parent, CPristroj& copy, CPristroj& live)
{
    CAddInstrumentDlg dialog(m_families, *m_ports, m_settings.m_adresar, m_settings.m_pouzivatPodadresare != 0, parent);
    dialog.SetEntry(&copy, false, &live);
    return dialog.exec() == QDialog::Accepted;
}

void CMavexApp::OpenPanel(CPristroj& entry)
{
    // If the type has no family, or the family has no handler, nothing happens.
    if (const CFamilyDescriptor* family = m_families.Find(entry.GetType()); family && family->openPanel)
        family->openPanel(entry);
}

void CMavexApp::OpenSettings(QWidget* parent, CPristroj& entry, QPointer<QDialog>& sheet)
{
    if (const CFamilyDescriptor* family = m_families.Find(entry.GetType()); family && family->openSettings)
        family->openSettings(parent, entry, sheet);
}

// The family's own receive handler comes first; without one, a family that can download gets a
// download window; otherwise nothing happens.
void CMavexApp::ReceiveData(CPristroj& entry)
{
    const CFamilyDescriptor* family = m_families.Find(entry.GetType());
    if (family && family->receiveData)
        family->receiveData(m_mainFrame.get(), entry);
    else if (family && family->canDownload)
        OpenDownloadWindow(entry);
}

bool CMavexApp::CanReceiveData(const CPristroj& entry) const
{
    return m_families.CanDownload(entry.GetType());
}

void CMavexApp::RemoveInstrumentTasks(const QString& name)
{
    // The leading :: selects the free function of the same name; without it the call would resolve
    // to this member and recurse.
    platform::Settings settings;
    ::RemoveInstrumentTasks(m_tasks, name, settings);
}
