// The application's own commands (open archive, open by instrument, the
// download tasks, About), the recent-file list, the documents' requests and
// the live and detail windows the measurement and panel threads ask for.
#include "shell/MavexApp.h"

#include "archive_docs/ArchivDocBase.h"
#include "archive_docs/ArchivDocHooks.h"
#include "archive_docs/OpenArchiveDlg.h"
#include "archive_docs/ZaplatovatArchivDlg.h"
#include "archive/store/ArchivData.h"
#include "link/Pristroj.h"
#include "link_ui/TransferProgressDlg.h"
#include "platform/Settings.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/MdiFrame.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrame.h"
#include "shell/TaskManagerDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>

namespace {

// Built once, on the first call, and shared by the loading and the writing of the list, so both
// always use the same section.
const platform::SettingsSection& RecentSection()
{
    static const platform::SettingsSection section(QStringLiteral("Recent File List"));
    return section;
}

QString RecentKey(int i)
{
    // Keys count from 1: index 0 gives "File1", index 5 gives "File6".
    return QStringLiteral("File%1").arg(i + 1);
}

} // namespace

void CMavexApp::LoadRecentFiles()
{
    platform::Settings settings;
    m_recentFiles.clear();
    // Reads every key up to kRecentFileCount and skips empty values, keeping their order. If File2
    // is empty but File3 is not, File3's path moves up to the second place.
    for (int i = 0; i < kRecentFileCount; ++i) {
        const QString path = settings.GetProfileString(RecentSection(), RecentKey(i), QString());
        if (!path.isEmpty())
            m_recentFiles << path;
    }
}

void CMavexApp::AddToRecentFileList(const QString& path)
{
    if (path.isEmpty())
        return;
    // Made absolute and given native separators, so the same file reached by a relative path or
    // with other slashes is matched below.
    const QString full = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Any earlier entry for the file is dropped, ignoring case, before it goes to the top. For
    // example, [A, B, C] with B added again becomes [B, A, C].
    m_recentFiles.removeIf([&full](const QString& p) { return p.compare(full, Qt::CaseInsensitive) == 0; });
    m_recentFiles.prepend(full);
    while (m_recentFiles.size() > kRecentFileCount)
        m_recentFiles.removeLast();
    platform::Settings settings;
    // One write of the settings file for all of them.
    platform::SettingsBatch oneWrite;
    // All six keys are written, and those past the list's end are written empty. Without this, an
    // entry pushed off the end would stay in the settings and return at the next LoadRecentFiles.
    for (int i = 0; i < kRecentFileCount; ++i)
        settings.WriteProfileString(RecentSection(), RecentKey(i), i < m_recentFiles.size() ? m_recentFiles[i] : QString());
    // With no main frame, only the list and the settings change.
    if (m_mainFrame)
        m_mainFrame->SetRecentFiles(m_recentFiles);
}

// Families with an empty ending are left out, and "*.pro" always comes last. Two families ending
// E1 and E2 give "Soubor data (*E1 *E2 *.pro)".
QString CMavexApp::ArchiveFileFilter() const
{
    QStringList patterns;
    for (const CFamilyDescriptor& family : m_families.All())
        if (!family.archiveEnding.isEmpty())
            patterns << QStringLiteral("*") + family.archiveEnding;
    patterns << QStringLiteral("*.pro");
    return QStringLiteral("Soubor data (%1)").arg(patterns.join(QLatin1Char(' ')));
}

void CMavexApp::OnOpenArchive(QWidget* parent)
{
    const QString title = QStringLiteral("Vývěr archivního souboru");
    // When the environment supplies chooseFile, it replaces the system dialog.
    auto choose = m_env.chooseFile ? m_env.chooseFile
                                   : [](QWidget* owner, const QString& t, const QString& folder, const QString& filter) {
                                         return QFileDialog::getOpenFileName(owner, t, folder, filter);
                                     };
    // The dialog starts in the last folder used. An empty answer cancels, and then nothing is
    // stored.
    const QString path = choose(parent, title, m_settings.m_posledniPath, ArchiveFileFilter());
    if (path.isEmpty())
        return;
    // The folder of the file is stored, not the file itself. It is saved before the file is
    // opened, so it is kept even when no template takes the file.
    m_settings.m_posledniPath = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    platform::Settings settings;
    m_settings.SaveLastPath(settings);
    OpenArchiveFile(path);
}

void CMavexApp::OnOpenByInstrument(QWidget* parent, const QString& instrument)
{
    // The dialog gets a pointer to this local list of name, type and file, in device-list order.
    // The list lives only until exec returns.
    std::vector<COpenArchiveInstrument> instruments;
    for (const auto& device : m_devices)
        instruments.push_back({device->m_nazev, device->GetType(), device->m_soubor});
    // From a live window's menu `parent` is that window, which may be closed
    // and freed while the dialog is up (the session's end closes every
    // window): the dialog goes with it.
    const ui::CGuardedDialog<COpenArchiveDlg> dialog(new COpenArchiveDlg(parent));
    COpenArchiveHost host;
    // Looks up the template by file type id. Returns null when there is no template or when the
    // opened document is not an archive document.
    host.openDocument = [this](const QString& fileTypeId, const QString& path) -> CArchivDocBase* {
        ui::CDocTemplate* found = m_docManager.FindTemplate(ui::CDocTemplate::regFileTypeId, fileTypeId);
        return found ? qobject_cast<CArchivDocBase*>(found->OpenDocumentFile(path, true)) : nullptr;
    };
    // Only the general settings' member is changed here; nothing is written to the settings file.
    host.rememberInstrument = [this](const QString& name) { m_settings.m_pristrojProTQRS = name; };
    dialog->SetHost(std::move(host));
    dialog->SetInstruments(&instruments, GetDeviceIndex(instrument));
    dialog->InitDialog();
    dialog->exec();
}

void CMavexApp::OpenByInstrumentFor(CPristroj& entry, QWidget* parent)
{
    // Only acts when the instrument's host is a CMavexApp; with any other host the request is
    // ignored.
    if (auto* app = dynamic_cast<CMavexApp*>(&entry.Host()))
        app->OnOpenByInstrument(parent, entry.m_nazev);
}

bool CMavexApp::OpenByInstrumentEnabled()
{
    // False while the hook is unset, that is, before InstallDocumentHooks has run; otherwise true
    // when at least one instrument is configured.
    const auto& count = CArchivDocHooks::Instance().deviceCounter;
    return count && count() != 0;
}

bool CMavexApp::AnyDownloadingInstrument() const
{
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [this](const auto& device) { return m_families.CanDownload(device->GetType()); });
}

void CMavexApp::OnDownloadManager(QWidget* parent)
{
    platform::Settings settings;
    CTaskManagerDlg dialog(m_families, settings, parent);
    dialog.SetContext(&m_devices, &m_tasks);
    dialog.SetStartDownloads([this] { StartDownloadThread(); });
    dialog.exec();
}

void CMavexApp::OnModems(QWidget* parent)
{
    // With no port list or no link manager, no dialog opens.
    if (!m_ports || !m_linkManager)
        return;
    // Refreshed first, so the dialog's lines and the port marks come from the ports present now.
    RefreshPortList();
    CTransferProgressDlg dialog(CTransferProgressDlg::LinesOf(*m_ports, *m_linkManager), parent);
    CTransferProgressDlg::PortMarks marks;
    // Only serial ports are offered for marking as modems.
    for (const CPortEntry& entry : m_ports->Entries()) {
        if (entry.kind == kPortKindSerial)
            marks.ports.push_back({entry.name, entry.description});
    }
    marks.isModem = [](const QString& port, const QString& description) {
        return ::IsModemPort(platform::Settings(), port, description);
    };
    // Stores the mark and returns the lines computed again, so the dialog can show the modem line
    // that has just appeared or gone.
    marks.mark = [this](const QString& port, const QString& description, bool modem) {
        MarkModemPort(port, description, modem);
        return CTransferProgressDlg::LinesOf(*m_ports, *m_linkManager);
    };
    dialog.SetPortMarks(std::move(marks));
    dialog.exec();
}

void CMavexApp::OnAppAbout(QWidget* parent)
{
    CAboutDlg dialog(parent);
    dialog.exec();
}

void CMavexApp::InstallDocumentHooks()
{
    // The archive documents reach the application only through these hooks. Each hook captures
    // this, so the hooks are only good while the application object exists.
    CArchivDocHooks& hooks = CArchivDocHooks::Instance();
    hooks.archiveIntervalSeconds = [this] { return GetArchiveIntervalSeconds(); };
    hooks.addToRecentFiles = [this](const QString& path) { AddToRecentFileList(path); };
    hooks.openArchiveFile = [this](const QString& path) { OpenArchiveFile(path); };
    hooks.deviceCounter = [this] { return static_cast<int>(m_devices.size()); };
    hooks.openByInstrument = [this](CArchivDocBase&, const QString& instrument) {
        OnOpenByInstrument(m_mainFrame.get(), instrument);
    };
    hooks.docManager = [this] { return &m_docManager; };
    hooks.patchHost = [this] { return PatchHost(); };
    hooks.mainWindow = [this]() -> QWidget* { return m_mainFrame.get(); };
}

CPatchArchivHost CMavexApp::PatchHost()
{
    CPatchArchivHost host;
    // Each call rebuilds m_patchInstruments from the current device list. The returned pointers
    // are owned by the application and belong to the latest call only.
    host.instruments = [this] {
        m_patchInstruments.clear();
        std::vector<IPatchInstrument*> list;
        for (const auto& device : m_devices) {
            m_patchInstruments.push_back(std::make_unique<CPristrojPatchInstrument>(*device));
            list.push_back(m_patchInstruments.back().get());
        }
        return list;
    };
    // The instrument is matched by name, and the first device with that name is used. Returns
    // false when no device has the name, for example one removed in the meantime.
    host.startIntervalDownload = [this](IPatchInstrument& instrument, CTime from, CTime to, int fromOpen,
                                        int toOpen, const QString& archivePath) {
        for (const auto& device : m_devices)
            if (device->m_nazev == instrument.Name())
                return OpenIntervalDownload(*device, from, to, fromOpen, toOpen, archivePath);
        return false;
    };
    return host;
}

std::intptr_t CMavexApp::OnOpenDeviceDocument(std::uintptr_t wParam, std::intptr_t)
{
    // An unknown wParam, or a family without openLive, opens nothing; the message always returns
    // 0.
    CPristroj* device = Device(wParam);
    if (!device)
        return 0;
    const CFamilyDescriptor* family = m_families.Find(device->GetType());
    if (!family || !family->openLive)
        return 0;
    // A first binding marks the instrument's values as the window's own:
    // one write of the settings file with whatever else the opening keeps.
    platform::SettingsBatch oneWrite;
    // A null view leaves any earlier live-view entry as it was.
    if (ui::CView* view = family->openLive(m_docManager, *device))
        SetLiveView(*device, view);
    // Not at exit, so a failed commit is told to the user.
    if (!oneWrite.Commit())
        TellSettingsNotWritten(false);
    return 0;
}

namespace {

// The main window in front (restored when minimised) and in it the live
// window of the instrument when it has one.
void BringToFront(CMainFrame* frame, ui::CView* liveView)
{
    // Without a main frame nothing is done, and the live window is only activated when it sits in
    // a child frame.
    if (!frame)
        return;
    if (frame->isMinimized())
        frame->showNormal();
    frame->raise();
    frame->activateWindow();
    ui::CChildFrame* child = liveView ? liveView->GetParentFrame() : nullptr;
    if (!child)
        return;
    if (child->isMinimized())
        child->showNormal();
    frame->MdiArea()->setActiveSubWindow(child);
}

} // namespace

bool CMavexApp::IsPanelOpen(CPristroj& entry)
{
    return m_families.IsPanelOpen(entry);
}

void CMavexApp::ClosePanel(CPristroj& entry)
{
    m_families.ClosePanel(entry);
}

// The floating panels ask: 1 close the panel and come back to the program,
// 2 come back, 3 the instrument's settings (over its live window when it
// has one). The panels are the only senders, and the instrument list's
// settings button opens the sheet directly, so this reading serves all.
std::intptr_t CMavexApp::OnOpenDeviceDetail(std::uintptr_t wParam, std::intptr_t lParam)
{
    CPristroj* device = Device(wParam);
    if (!device)
        return 0;
    switch (lParam) {
    case 1:
        ClosePanel(*device);
        device->m_onp = 0;
        // Code 1 goes on to bring the program to the front, like code 2, after the panel is
        // closed.
        [[fallthrough]];
    case 2:
        BringToFront(m_mainFrame.get(), LiveView(*device));
        return 0;
    case 3: {
        ui::CView* live = LiveView(*device);
        BringToFront(m_mainFrame.get(), live);
        const CFamilyDescriptor* family = m_families.Find(device->GetType());
        // The family's own live-window settings are tried first, over the live window. Without a
        // live window, without that hook, or when the hook returns false, the general settings
        // sheet opens instead.
        if (live && family && family->openLiveSettings && family->openLiveSettings(live, *device))
            return 0;
        // A local pointer: this caller keeps no handle to the sheet once it is open.
        QPointer<QDialog> sheet;
        OpenSettings(m_mainFrame.get(), *device, sheet);
        return 0;
    }
    // Any other action code is ignored.
    default:
        return 0;
    }
}
