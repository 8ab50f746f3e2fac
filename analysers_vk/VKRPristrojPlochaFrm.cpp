/*
 * Hosts a VKR device's instrument panel and values dialog in one frame, registered per device in a
 * registry shared by this file's free functions. The panel's screenChanged signal drives
 * UpdatePanel, which pulls the live device's archive data into both children. The values dialog's
 * active tab is handed to the frame through KeepTabs, so it is restored when a frame is opened
 * again.
 */
#include "analysers_vk/VKRPristrojPlochaFrm.h"

#include "analysers_vk/VKRDetail.h"
#include "analysers_vk/VKRHodnotyDlg.h"
#include "analysers_vk/VKRPlochaDlg.h"
#include "archive/store/VKRArchivData.h"
#include "archive/store/VKRDisplayValues.h"
#include "link/Pristroj.h"

namespace analysers_vk {

namespace {

// Function-local static, created on first use and shared by every VKR frame and the free functions
// below.
ui::CPanelRegistry& Panels()
{
    static ui::CPanelRegistry panels;
    return panels;
}

} // namespace

CVKRPristrojPlochaFrm::CVKRPristrojPlochaFrm(QWidget* parent) : CPristrojPanelFrm(Panels(), parent)
{
    m_panel = new CVKRPlochaDlg(this);
    m_values = new CVKRHodnotyDlg(this);
    SetChildren(m_panel, m_values);
    // One saved tab, read and restored through the values dialog, so a restore made before the
    // dialog is visible waits as its pending choice.
    KeepTabs(
        1, [values = m_values] { return std::vector<int>{values->GetActiveTab()}; },
        [values = m_values](const std::vector<int>& tabs) { values->SetActiveTab(tabs[0]); });
    connect(m_panel, &CVKRPlochaDlg::screenChanged, this, &CVKRPristrojPlochaFrm::UpdatePanel);
    connect(m_panel, &CVKRPlochaDlg::menuRequested, this, &CVKRPristrojPlochaFrm::ShowMenu);
    PlaceInLowerRight(kFirstSize);
}

void CVKRPristrojPlochaFrm::SetDevice(CPristroj& entry)
{
    CPristrojPanelFrm::SetDevice(entry);
    m_values->SetHeader(entry.m_nazev, QString());
}

void CVKRPristrojPlochaFrm::UpdatePanel()
{
    CPristroj* entry = LiveDevice();
    // Does nothing without a live device or when its archive data is not VKR data.
    const auto* data = entry ? dynamic_cast<const CVKRArchivData*>(entry->GetArchivData()) : nullptr;
    if (!data)
        return;
    m_values->SetValues(archive::vkr::FillValuesDialog(*data));
    m_feed.Update(m_panel->Control(), *data);
    CPristrojStatusTexts texts;
    if (entry->FillVKStatusTexts(texts))
        m_values->SetStatusTexts(texts);
    if (!ShowsInstrument())
        m_values->update();
}

void CVKRPristrojPlochaFrm::OpenSettingsWithoutReceiver()
{
    QPointer<QDialog> dialog;
    OpenVKRSettings(this, *Device(), dialog);
}

void SetVKRPanelRequestReceiver(QObject* receiver)
{
    Panels().SetReceiver(receiver);
}

CVKRPristrojPlochaFrm* FindVKRPanel(const CPristroj& entry)
{
    // The cast relies on Panels() being given only to frames of this class.
    return static_cast<CVKRPristrojPlochaFrm*>(Panels().Find(&entry));
}

bool IsVKRPanelOpen(const CPristroj& entry)
{
    return FindVKRPanel(entry) != nullptr;
}

void OpenVKRPanel(CPristroj& entry)
{
    entry.m_onp = 1;
    // Sets m_onp to 1 before handing the registry a factory for new frames.
    OpenPristrojPanel(Panels(), entry, [] { return new CVKRPristrojPlochaFrm; });
}

void UpdateVKRPanel(CPristroj& entry)
{
    Panels().Update(&entry);
}

void CloseVKRPanel(CPristroj& entry)
{
    Panels().Close(&entry);
}

} // namespace analysers_vk
