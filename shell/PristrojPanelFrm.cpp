/*
 * Binds a front-panel frame to one instrument entry and notices when that entry has left the
 * application's list. SetDevice records the entry and its environment. LiveDevice checks the entry
 * against CMavexApp's instruments and drops it when absent. OpenPristrojPanel reuses the frame
 * registered for an entry, or makes, binds and registers a new one before presenting it.
 */
#include "shell/PristrojPanelFrm.h"

#include "link/LinkEnvironment.h"
#include "link/Pristroj.h"
#include "link/PristrojHost.h"
#include "shell/MavexApp.h"

#include <algorithm>

void CPristrojPanelFrm::SetDevice(CPristroj& entry)
{
    LoadState(entry.SettingsName());
    m_entry = &entry;
    m_env = entry.Environment();
    SetSubject(&entry);
}

CPristroj* CPristrojPanelFrm::LiveDevice()
{
    if (!m_entry || !m_env)
        return nullptr;
    // Only the application keeps the list of entries; elsewhere (tools,
    // tests) the entry is taken as it is.
    auto* app = dynamic_cast<CMavexApp*>(&m_env->PristrojHost());
    if (!app)
        return m_entry;
    const std::vector<CPristroj*> entries = app->Instruments();
    if (std::find(entries.begin(), entries.end(), m_entry) != entries.end())
        return m_entry;
    // A vanished entry is forgotten and the subject cleared, so later calls return null at the
    // first check without searching again.
    m_entry = nullptr;
    SetSubject(nullptr);
    return nullptr;
}

bool CPristrojPanelFrm::SubjectAlive()
{
    return LiveDevice() != nullptr;
}

void CPristrojPanelFrm::ClosedWithoutReceiver()
{
    // Clearing m_onp records on the entry that its panel is no longer open.
    if (m_entry)
        m_entry->m_onp = 0;
}

CPristrojPanelFrm* OpenPristrojPanel(ui::CPanelRegistry& panels, CPristroj& entry,
                                     const std::function<CPristrojPanelFrm*()>& make)
{
    auto* frame = static_cast<CPristrojPanelFrm*>(panels.Find(&entry));
    if (!frame) {
        frame = make();
        frame->SetDevice(entry);
        panels.Add(&entry, frame);
    }
    frame->Present();
    return frame;
}
