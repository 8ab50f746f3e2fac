/*
 * Carries the work every archive document family shares: opening a file on its newest records,
 * moving and resizing the shown window, reloading a file a recorder has changed, the title, the
 * commands of the "Archiv" menu, finding the neighbouring file and patching. Commands run through
 * RunGuarded, which skips them while the navigator is busy with a long load and turns a
 * std::exception into one error box and a closed document. Each move reloads a changed file first,
 * then asks the navigator to move, refreshes the toolbar and sends the views an update hint.
 * Program services come from the CArchivDocHooks singleton, and each hook is checked for presence
 * before it is called.
 */
#include "archive_docs/ArchivDocBase.h"

#include "archive_docs/ZaplatovatArchivDlg.h"
#include "archive/store/ArchivData.h"
#include "archive/store/ArchivTitles.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ThreadMessages.h"
#include "platform/ui/ChildFrame.h"
#include "platform/WindowMessage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

using platform::CTime;

// A function-local static: one hook set for the whole program, made on first use.
CArchivDocHooks& CArchivDocHooks::Instance()
{
    static CArchivDocHooks hooks;
    return hooks;
}

CArchivDocBase::CArchivDocBase(QString extension, ui::MsgIcon openFailureIcon, int openByInstrumentCommand)
    : m_extension(std::move(extension)), m_openFailureIcon(openFailureIcon),
      m_openByInstrumentCommand(openByInstrumentCommand)
{
}

CArchivDocBase::~CArchivDocBase() = default;

// Returns true without running `operation` while busy; only exceptions derived from std::exception
// are caught here.
bool CArchivDocBase::RunGuarded(const std::function<void()>& operation)
{
    // A message or call that arrives while a long load serves the event
    // loop is left out: the load's end shows the window as it then is.
    if (Navigator().Busy())
        return true;
    try {
        operation();
        return true;
    } catch (const std::exception&) {
        ReportSystemError();
        return false;
    }
}

void CArchivDocBase::ReportSystemError()
{
    ui::ErrorBox(nullptr, platform::LoadString(platform::IDS_ARCHIVE_SYSTEM_ERROR), ui::MsgButtons::OkCancel,
                 ui::MsgIcon::None);
    // Closing follows the box, so callers test IsClosing before going on.
    OnCloseDocument();
}

bool CArchivDocBase::OnOpenDocument(const QString& path)
{
    CArchivData& archiv = GetArchiv();
    // Either failure shows the archive's own error text with the family's icon.
    if (!archiv.Open(path) || !Navigator().OpenAtEnd()) {
        ui::ErrorBox(nullptr, archiv.GetErrorText(), ui::MsgButtons::Ok, m_openFailureIcon);
        return false;
    }
    const auto& hooks = CArchivDocHooks::Instance();
    // Worked example: interval 86400, file start 1000, end 200000 gives 113600 > 1000, so the
    // window starts at 113600; without the hook (-1), or when the file is shorter than the
    // interval, the whole extent is shown.
    const int interval = hooks.archiveIntervalSeconds ? hooks.archiveIntervalSeconds() : -1;
    CTime start;
    CTime end;
    Navigator().GetFileRange(start, end);
    if (interval != -1 && std::int64_t(end.GetTime()) - interval > std::int64_t(start.GetTime()))
        start = CTime(CTime::time_type(std::int64_t(end.GetTime()) - interval));
    else
        Navigator().GetFileExtent(start, end); // the whole file: every record of it is listed
    // These are the windows the navigator's load guard holds during a long load: the document plus
    // each view's frame, or the view itself when it has no frame.
    Navigator().SetShownIn([this] {
        std::vector<QObject*> windows{this};
        for (ui::CView* view : Views()) {
            QWidget* frame = view->GetParentFrame();
            windows.push_back(frame ? frame : view);
        }
        return windows;
    });
    // Views are told of the opening before the window is placed and of the placement after it, so
    // the second hint finds loaded data.
    UpdateAllViews(nullptr, archive::hint::kOpening);
    Navigator().SetWindow(start, end);
    UpdateAllViews(nullptr, archive::hint::kWindowPlaced);
    // A toolbar handed over before the file was open is filled now that the navigator has a
    // window.
    if (m_toolBar)
        AttachControlBar(m_toolBar);
    return true;
}

void CArchivDocBase::SetPathName(const QString& path, bool addToRecent)
{
    (void)addToRecent; // the recent list always gets the real path
    // The "%s" in the loaded title text is replaced by the archive's period title.
    const QString title = platform::LoadString(platform::IDS_TITLE_ARCHIVE_FILE)
                              .replace(QLatin1String("%s"), archive::PeriodTitleOf(path, m_extension));
    const auto& hooks = CArchivDocHooks::Instance();
    if (hooks.addToRecentFiles)
        hooks.addToRecentFiles(path);
    // The base class gets the title, not the path, so the recent-file entry is added only through
    // the hook above.
    ui::CDocument::SetPathName(title, false);
    SetTitle(title);
}

void CArchivDocBase::TakeDataControlBar(QWidget* bar)
{
    // A bar that is not an IArchivToolBar is ignored.
    if (auto* toolBar = dynamic_cast<IArchivToolBar*>(bar))
        AttachControlBar(toolBar);
}

void CArchivDocBase::AttachControlBar(IArchivToolBar* toolBar)
{
    m_toolBar = toolBar;
    RunGuarded([this] { RefreshToolBar(); });
}

void CArchivDocBase::RefreshToolBar()
{
    if (!m_toolBar)
        return;
    CArchivNavigator& nav = Navigator();
    QString current;
    // `current` is filled by each list call and passed straight on with that list.
    const QStringList zooms = nav.GetZoomList(current);
    m_toolBar->FillZoomCombo(zooms, current);
    const QStringList ticks = nav.GetTimeTicks(current);
    m_toolBar->FillTimeCombo(ticks, current);
    const archive::CScrollInfo scroll = nav.GetScrollInfo();
    // The slider gets its position, the window's extent as the page size, and the full range.
    m_toolBar->SetSlider(scroll.position, scroll.end - scroll.position, scroll.range);
}

void CArchivDocBase::MoveRecords(int records, int pages)
{
    // Worked cases: kToEnd pages goes to the last record, -kToEnd to the first, anything else
    // steps and beeps when Step reports the target was clamped to the window's edge.
    RunGuarded([&] {
        // A file being recorded has nearly always changed since the last
        // command: the move is made on the window as the reload left it.
        ReloadIfChanged();
        if (IsClosing())
            return; // a view could not take the file read again
        CArchivNavigator& nav = Navigator();
        if (pages == archive::cmd::kToEnd)
            nav.GoLast();
        else if (pages == -archive::cmd::kToEnd)
            nav.GoFirst();
        else if (nav.Step(records, pages))
            QApplication::beep();
        RefreshToolBar();
        UpdateAllViews(nullptr, archive::hint::kRecordMoved);
    });
}

void CArchivDocBase::ChangeWindow(const std::function<std::pair<CTime, CTime>()>& asked)
{
    // The lambda runs synchronously, so the by-reference captures of `asked` stay valid.
    RunGuarded([&] {
        // What the user chose is read off the window he saw, before a
        // reload moves it; the window asked for is then placed on the file
        // as the reload found it.
        const auto [start, end] = asked();
        ReloadIfChanged();
        if (IsClosing())
            return;
        Navigator().SetWindow(start, end);
        UpdateAllViews(nullptr, archive::hint::kWindowChanged);
        RefreshToolBar();
    });
}

void CArchivDocBase::SetZoom(int position, int zoom)
{
    // The zoom window is computed inside `asked`, i.e. from the window as it was before any
    // reload.
    ChangeWindow([&] { return Navigator().ZoomWindow(position, zoom); });
}

void CArchivDocBase::SetWindowStart(int first, int second)
{
    // The second slider value minus the first is passed as a length in quarter-hours, e.g. 10 and
    // 14 ask for four quarters starting ten quarters after the slider's origin.
    ChangeWindow([&] { return Navigator().StartWindow(first, second - first); });
}

void CArchivDocBase::SetWindow(CTime start, CTime end)
{
    ChangeWindow([&] { return std::pair(start, end); });
}

// Returns 0 without reading anything while a load is running or when the file is unchanged; it
// does not catch, so callers outside RunGuarded see a reload failure as an exception.
int CArchivDocBase::ReloadIfChanged()
{
    if (Navigator().Busy() || !GetArchiv().IsFileChanged())
        return 0;
    bool blocksAdded = false;
    const int reloaded = Navigator().ReloadChanged(&blocksAdded);
    // The view shown first follows the window to its new place.
    if (reloaded && FirstView())
        platform::SendMessageTo(FirstView(), platform::WM_ARCHIVE_WINDOW_MOVED, 0, blocksAdded ? 1 : 0);
    // A reload that kept the window's placement still has new records, so every view is told to
    // redraw in place.
    if (!reloaded)
        UpdateAllViews(nullptr, archive::hint::kReloadedInPlace);
    RefreshToolBar();
    return reloaded;
}

int CArchivDocBase::ReloadIfChangedSafe()
{
    int reloaded = 0;
    // A failed reload closes the document and leaves the answer at 0.
    RunGuarded([&] { reloaded = ReloadIfChanged(); });
    return reloaded;
}

bool CArchivDocBase::ReloadBeforeCommand()
{
    ReloadIfChangedSafe();
    return !IsClosing();
}

// Views answer the kState hint by calling SetState, so the value read back is theirs; while busy
// the last stored state is returned unchanged.
int CArchivDocBase::RefreshAndGetState()
{
    if (!Navigator().Busy())
        UpdateAllViews(nullptr, archive::hint::kState);
    return m_state;
}

bool CArchivDocBase::OnCommand(int id)
{
    using namespace archive::cmd;
    switch (id) {
    case kGoEnd:
        MoveRecords(0, kToEnd);
        return true;
    case kRecordForward:
        MoveRecords(1, 0);
        return true;
    case kPageForward:
        MoveRecords(0, 1);
        return true;
    case kRecordBack:
        MoveRecords(-1, 0);
        return true;
    case kGoStart:
        MoveRecords(0, -kToEnd);
        return true;
    case kPageBack:
        MoveRecords(0, -1);
        return true;
    case kSettings:
        RunGuarded([this] {
            const auto& hooks = CArchivDocHooks::Instance();
            // A missing hook does nothing; a hook that returns false means the settings file is
            // damaged.
            if (hooks.showSettings && !hooks.showSettings(*this))
                ui::ErrorBox(nullptr, platform::LoadString(platform::IDS_SETTINGS_FILE_DAMAGED),
                             ui::MsgButtons::OkCancel, ui::MsgIcon::None);
        });
        return true;
    case kNextFile:
    case kPreviousFile:
        OpenNeighbourFile(id == kNextFile);
        return true;
    default:
        break;
    }
    // The open-by-instrument id differs per family, so it is matched after the switch.
    if (id == m_openByInstrumentCommand) {
        const auto& hooks = CArchivDocHooks::Instance();
        if (hooks.openByInstrument)
            hooks.openByInstrument(*this, GetArchiv().GetInstrumentName());
        return true;
    }
    return false;
}

void CArchivDocBase::AppendCommands(std::vector<ui::CommandItem>& items)
{
    using namespace archive::cmd;
    const QString menu = QStringLiteral("&Archiv");
    const auto add = [&](int id, const char* text, int bar) {
        // The menu items share the "&Archiv" menu; the settings, open and file commands also go on
        // the measurement bar, the moves only in the menu (bar 0).
        items.push_back({id, QString::fromUtf8(text), menu, bar, false});
    };
    add(kSettings, "Nastavení přístroje...", ui::kMeasurementBarId);
    // The controllers' archives spell the command with two blanks.
    add(m_openByInstrumentCommand,
        m_openByInstrumentCommand == 32226 ? "Otevři soubor dle přístroje  ..." : "Otevři soubor dle přístroje ...",
        ui::kMeasurementBarId);
    add(kPreviousFile, "Otevřít předchozí soubor", ui::kMeasurementBarId);
    add(kNextFile, "Otevřít následující soubor", ui::kMeasurementBarId);
    add(kGoStart, "Posun na začátek archivního souboru", 0);
    add(kPageBack, "Posun o stránku zpět", 0);
    add(kRecordBack, "Posun o záznam zpět", 0);
    add(kRecordForward, "Posun o záznam vpřed", 0);
    add(kPageForward, "Posun o stránku vpřed", 0);
    add(kGoEnd, "Posun na konec archivního souboru", 0);
}

bool CArchivDocBase::IsCommandEnabled(int id)
{
    if (id == m_openByInstrumentCommand) {
        const auto& hooks = CArchivDocHooks::Instance();
        // Enabled only when a device-counter hook exists and reports a nonzero count; every other
        // id is always enabled.
        return hooks.deviceCounter && hooks.deviceCounter() != 0;
    }
    return true;
}

QString CArchivDocBase::FindNeighbourFile(const QString& openPath, const QString& extension, CTime openStart,
                                          bool next, CTime now)
{
    if (openPath.isEmpty())
        return QString();
    // A period suffix is "_Y", two characters, "D", four characters, "H", two characters, then the
    // extension; with one, every file sharing the prefix before "_Y" and the extension is a
    // candidate.
    qsizetype cut = openPath.lastIndexOf(QLatin1String("_Y"));
    const bool suffix = cut > 0 && openPath.mid(cut + 4, 1) == QLatin1String("D")
                        && openPath.mid(cut + 9, 1) == QLatin1String("H")
                        && openPath.mid(cut + 12).compare(extension, Qt::CaseInsensitive) == 0;
    if (!suffix) {
        // Without the suffix the whole name before the extension is the prefix; a name not ending
        // in the extension yields no neighbour.
        cut = openPath.length() - extension.length();
        if (cut < 0 || openPath.mid(cut).compare(extension, Qt::CaseInsensitive) != 0)
            return QString();
    }
    const QFileInfo pattern(openPath.left(cut) + QLatin1Char('*') + extension);
    const QDir dir = pattern.absoluteDir();
    // The next file must start before `now`; the previous one after -1, i.e. at any time. The next
    // search keeps the earliest first record after `openStart`, the previous search the latest
    // before it; strict comparisons keep the first file found on a tie.
    std::int64_t best = next ? std::int64_t(now.GetTime()) : -1;
    QString result;
    for (const QString& name : dir.entryList({pattern.fileName()}, QDir::Files)) {
        const QString path = dir.filePath(name);
        if (path == openPath)
            continue;
        // Each candidate is opened to read its time range; an unreadable one is skipped.
        auto other = std::make_unique<CArchivData>();
        CTime first;
        CTime last;
        if (!other->Open(path) || !other->GetFileTimeRange(first, last))
            continue;
        const std::int64_t f = first.GetTime();
        const std::int64_t s = openStart.GetTime();
        if (next ? (f > s && f < best) : (f < s && f > best)) {
            best = f;
            result = path;
        }
    }
    return result;
}

void CArchivDocBase::OpenNeighbourFile(bool next)
{
    CTime start;
    CTime end;
    // The open file's start is its oldest block's time.
    Navigator().GetFileRange(start, end);
    const QString found = FindNeighbourFile(GetArchiv().GetFilePath(), m_extension, start, next,
                                            CTime::GetCurrentTime());
    if (found.isEmpty()) {
        ui::ErrorBox(nullptr, platform::LoadString(platform::IDS_FILE_NOT_FOUND), ui::MsgButtons::Ok,
                     ui::MsgIcon::Error);
        return;
    }
    const auto& hooks = CArchivDocHooks::Instance();
    // Without the hook a found file is not opened and no message is shown.
    if (hooks.openArchiveFile)
        hooks.openArchiveFile(found);
}

void CArchivDocBase::PatchArchive(int kind)
{
    const CArchivDocHooks& hooks = CArchivDocHooks::Instance();
    CZaplatovatArchivDlg dialog(QApplication::activeWindow());
    if (hooks.patchHost)
        dialog.SetHost(hooks.patchHost());
    // A file that can no longer be read has ended viewing with its own
    // message: there is nothing left to patch.
    if (!ReloadBeforeCommand())
        return;
    // Kind 4 sets up the VKT archive; any other kind the VK one.
    const int ready = kind == 4 ? dialog.SetVKTArchive(&GetArchiv()) : dialog.SetVKArchive(&GetArchiv());
    if (!ready) {
        ui::ShowMessageBox(nullptr, QStringLiteral("Do programu není zadán žádný přístroj"),
                           platform::LoadString(platform::IDS_CAPTION_ERROR), ui::MsgButtons::Ok,
                           ui::MsgIcon::Warning);
        return;
    }
    dialog.InitDialog();
    // The runDialog hook, when present, runs the dialog in place of exec.
    const int answer = hooks.runDialog ? hooks.runDialog(dialog) : dialog.exec();
    if (answer != QDialog::Accepted)
        return;
    // The file may have changed while the dialog was open, so it is reloaded again before the
    // download starts.
    if (!ReloadBeforeCommand())
        return;
    dialog.StartPatchDownload();
}
