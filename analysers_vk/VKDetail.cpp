/*
 * Runs the VK analyser's settings sheet, whose three pages all edit one settings set held in m_s.
 * The sheet moves that set between the pages, the instrument and .vks files. Each device read or
 * write goes through the IVKSettingsIo stored by ReadFromDevice and runs as an instrument task.
 * Writes that reach the instrument queue a log event on the same io. RunVKSettings reads from the
 * device and shows the sheet again after every OK, until the user cancels or a read fails.
 */
#include "analysers_vk/VKDetail.h"

#include "analysers_vk/VKDetailInstalace.h"
#include "analysers_vk/VKDetailVystupy.h"
#include "analysers_vk/VKDetailZaznam.h"
#include "analysers_vk/VKSettingsFile.h"
#include "analysers_vk/VKSettingsReport.h"
#include "link/PristrojLinkBracket.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/InstrumentTask.h"
#include "platform/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace analysers_vk {

CVKDetail::CVKDetail(const QString& title, QWidget* parent, int firstPage)
    : CAnalyserDetail(title, parent,
                      {QStringLiteral("Načíst z"), QStringLiteral("Uložit jako"), QStringLiteral("Tiskni")},
                      QStringLiteral(".vks")),
      m_instalace(new CVKDetailInstalace(false)),
      m_vystupy(new CVKDetailVystupy),
      m_zaznam(new CVKDetailZaznam(false))
{
    // The members keep raw pointers to the pages, which stay valid for as long as the sheet owns
    // them.
    AddPage(std::unique_ptr<ui::CPropertyPage>(m_instalace)); // the sheet owns its pages
    AddPage(std::unique_ptr<ui::CPropertyPage>(m_vystupy));
    AddPage(std::unique_ptr<ui::CPropertyPage>(m_zaznam));
    SetActivePage(firstPage);
    if (auto* box = findChild<QDialogButtonBox*>()) {
        // "Přijmi vše" and "Storno" change places.
        box->removeButton(Button(IdApplyNow));
        box->removeButton(Button(IdCancel));
        box->addButton(Button(IdCancel), QDialogButtonBox::RejectRole);
        box->addButton(Button(IdApplyNow), QDialogButtonBox::ApplyRole);
        Button(IdApplyNow)->show();
        Button(IdCancel)->show();
    }
}

CVKDetail::~CVKDetail() = default;

bool CVKDetail::RunTask(const std::function<bool()>& task)
{
    return ui::RunInstrumentTask(this, task);
}

BOOL CVKDetail::ReadFromDevice(IVKSettingsIo& io, int /*pass*/)
{
    // Later page actions reach the instrument through this pointer, so io must outlive the sheet;
    // RunVKSettings' caller holds it for the whole loop.
    m_io = &io;
    return ReadOrOfferFile(io.Name(), io.SettingsFolder());
}

bool CVKDetail::ReadAll()
{
    // Stops at the first failing group; outputs are read with the identification marked as already
    // known, and the recording read is passed no identification.
    return ReadInstalace(&m_s.config, &m_s.modem, &m_s.iden) && ReadVystupy(&m_s.outputs, &m_s.iden, TRUE)
        && ReadArchSettings(&m_s.status, &m_s.notebook, nullptr);
}

BOOL CVKDetail::ReadInstalace(CVKConfig* config, QString* modem, CIden* iden)
{
    // With no io or a null target, nothing is sent to the instrument and FALSE is returned.
    if (!m_io || !config || !modem || !iden)
        return FALSE;
    IVKSettingsIo& io = *m_io;
    return RunTask([&] { return ReadInstallationGroup(io, *config, *modem, *iden); });
}

BOOL CVKDetail::WriteInstalace(CVKConfig config, QString modem)
{
    if (!m_io)
        return FALSE;
    IVKSettingsIo& io = *m_io;
    // Set inside the task, so the config record and event are queued whenever the config reached
    // the instrument, even if a later step failed and ok is false.
    bool configWritten = false;
    const bool ok = RunTask([&] { return WriteInstallationGroup(io, config, modem, configWritten); });
    if (configWritten) {
        io.QueueConfigRecord(config);
        io.QueueEvent(QStringLiteral("Nastavení instalace odesláno do přístroje."));
    }
    return ok;
}

BOOL CVKDetail::ReadVystupy(CVKOutputConfig* outputs, CIden* iden, BOOL idenKnown)
{
    if (!m_io || !outputs || !iden)
        return FALSE;
    IVKSettingsIo& io = *m_io;
    return RunTask([&] { return ReadOutputsGroup(io, *outputs, *iden, idenKnown); });
}

BOOL CVKDetail::WriteVystupy(CVKOutputConfig outputs)
{
    if (!m_io)
        return FALSE;
    IVKSettingsIo& io = *m_io;
    const bool ok = RunTask([&] { return WriteOutputsGroup(io, outputs); });
    // Unlike the installation write, the event here depends on the whole group succeeding.
    if (ok)
        io.QueueEvent(QStringLiteral("Nastavení výstupů odesláno do přístroje."));
    return ok;
}

BOOL CVKDetail::ReadArchSettings(CVKStatus* status, CVKNoteBook* notebook, CIden* iden)
{
    if (!m_io || !status || !notebook) {
        // A failed or refused read leaves -1 rather than a stale memory size.
        m_memory = -1;
        return FALSE;
    }
    IVKSettingsIo& io = *m_io;
    const bool ok = RunTask([&] { return ReadRecordingGroup(io, *status, *notebook, iden); });
    m_memory = ok ? MemorySizeOf(*status) : -1;
    // The recording page is always told the new value, -1 included.
    m_zaznam->SetMemorySize(m_memory);
    return ok;
}

BOOL CVKDetail::WriteArchSettings(CVKStatus status, CVKNoteBook notebook)
{
    if (!m_io)
        return FALSE;
    IVKSettingsIo& io = *m_io;
    bool statusWritten = false;
    bool clockSet = false;
    const bool ok = RunTask([&] { return WriteRecordingGroup(io, status, notebook, statusWritten, clockSet); });
    if (statusWritten)
        io.QueueEvent(QStringLiteral("Nastavení záznamu odesláno do přístroje."));
    // Resync is posted whatever the outcome, after any event has been queued.
    io.PostResync();
    // The recording starts from the instrument's clock: a clock that was not
    // set is worth telling even when the settings went through.
    if (ok && !clockSet)
        ui::ErrorBox(this, QStringLiteral("Nastavení záznamu bylo odesláno, ale hodiny přístroje se nepodařilo nastavit."),
                     ui::MsgButtons::Ok, ui::MsgIcon::Warning);
    return ok;
}

BOOL CVKDetail::ReadSettingsFile(const QString& path, QString* error)
{
    QString why;
    const bool ok = LoadVKSettingsFile(path, m_s, why);
    // The reason is copied out only when the caller asked for it.
    if (error)
        *error = why;
    return ok;
}

BOOL CVKDetail::WriteSettingsFile(const QString& path, const QString& folder, QString* error)
{
    QString why;
    // Saves m_s as it stands; edits still held in the page controls reach it only through
    // StorePages.
    const bool ok = SaveVKSettingsFile(path, VKSettingsBytes(m_s), folder, why);
    if (error)
        *error = why;
    return ok;
}

void CVKDetail::RefreshPages()
{
    // Each page is pointed at the parts of m_s it edits, and its controls are refilled only once
    // it has been initialised.
    m_instalace->SetData(&m_s.config, &m_s.modem, &m_s.iden);
    m_vystupy->SetData(&m_s.outputs, &m_s.iden);
    m_zaznam->SetData(&m_s.status, &m_s.notebook, &m_s.iden);
    m_zaznam->SetMemorySize(m_memory);
    m_zaznam->FillQuantityList();
    if (m_instalace->IsInitialised())
        m_instalace->ShowFields();
    if (m_vystupy->IsInitialised()) {
        m_vystupy->SelectOutput();
        m_vystupy->UpdateControls();
    }
    if (m_zaznam->IsInitialised()) {
        m_zaznam->RebuildList();
        m_zaznam->ShowFields();
    }
}

void CVKDetail::StorePages()
{
    // Only the page on show has its controls read back here; GetData then writes every page's
    // fields into m_s.
    if (ui::CPropertyPage* page = GetActivePage()) {
        // A refused typed value does not stop saving or printing.
        if (page == m_instalace)
            m_instalace->TakeControls();
        else if (page == m_vystupy)
            m_vystupy->TakeControls();
        else
            m_zaznam->TakeControls();
    }
    m_instalace->GetData();
    m_vystupy->GetData();
    m_zaznam->GetData();
}

void CVKDetail::AddReportPages(controllers::CSettingsReport& report)
{
    AddInstallationReport(*m_instalace, report);
    AddOutputsReport(*m_vystupy, report);
    AddRecordingReport(*m_zaznam, report);
}

void RunVKSettings(QWidget* parent, IVKSettingsIo& io, QPointer<QDialog>* sheet)
{
    // `sheet` may belong to a document closed during the run: it lets go
    // by itself.
    const ui::CGuardedDialog<CVKDetail> dialog(new CVKDetail(CVKDetail::TitleFor(io.Name()), parent, 0));
    // Gives the caller a handle to close or reach the sheet while it runs.
    if (sheet)
        *sheet = dialog.get();
    int pass = 0;
    // The first read gets pass 0 and each read after an OK gets pass 1; the loop also ends if the
    // guarded dialog was deleted during DoModal.
    while (dialog && dialog->ReadFromDevice(io, pass) && dialog->DoModal() == ui::CPropertySheet::IdOk)
        pass = 1;
}

void OpenVKSettings(QWidget* parent, CPristroj& entry)
{
    // The bracket stays alive until RunVKSettings has returned.
    CPristrojLinkBracket link(entry);
    CPristrojVKSettingsIo io(entry);
    RunVKSettings(parent, io);
}

void OpenVKSettings(QWidget* parent, CPristroj& entry, QPointer<QDialog>& sheet)
{
    CPristrojLinkBracket link(entry);
    CPristrojVKSettingsIo io(entry);
    RunVKSettings(parent, io, &sheet);
}

} // namespace analysers_vk
