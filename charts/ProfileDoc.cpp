/*
 * Document for profile files: it reads a file into a CProfileData of the file's type and tells its
 * views, through a fixed order of hints, what changed. The settings dialog and the beep on cursor
 * moves are process-wide functions held in function-local statics and replaced through
 * SetSettingsSheet and SetBeep. The instrument settings command is offered as a menu item and
 * handled in OnCommand, and AddProfileTemplates registers the document with its frame and view.
 */
#include "charts/ProfileDoc.h"

#include "charts/ProfileGraphWnd.h"
#include "charts/ProfileView.h"
#include "charts_data/ProfileDataFactory.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>

namespace {

CProfileDoc::SettingsSheet& Sheet()
{
    static CProfileDoc::SettingsSheet sheet;
    return sheet;
}

std::function<void()>& Beep()
{
    // Defaults to the platform's beep; SetBeep may replace it, and an empty function silences it.
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

} // namespace

CProfileDoc::CProfileDoc() = default;
CProfileDoc::~CProfileDoc() = default;

void CProfileDoc::SetSettingsSheet(SettingsSheet sheet) { Sheet() = std::move(sheet); }

void CProfileDoc::SetBeep(std::function<void()> beep) { Beep() = std::move(beep); }

bool CProfileDoc::OnOpenDocument(const QString& path)
{
    const int type = charts::ProfileFileType(path);
    if (type == 0) {
        ui::ErrorBox(nullptr, platform::LoadString(platform::IDS_FILE_DAMAGED), ui::MsgButtons::Ok,
                     ui::MsgIcon::Warning);
        return false;
    }
    // The profile held so far stays until the new one has been read whole.
    std::unique_ptr<CProfileData> fresh = type == m_type ? nullptr : charts::CreateProfileData(type);
    CProfileData& data = fresh ? *fresh : *m_data;
    if (!data.SetPath(path)) {
        ui::ErrorBox(nullptr, data.GetErrorText(), ui::MsgButtons::Ok, ui::MsgIcon::Warning);
        return false;
    }
    if (fresh) {
        // The graph lets go of the old data before it goes.
        m_type = 0;
        UpdateAllViews(nullptr, kHintData);
        m_data = std::move(fresh);
        m_type = type;
    }
    // Views learn of the new content before Prepare fills the traces, and of the styles only after
    // it.
    UpdateAllViews(nullptr, kHintNewContent | kHintData);
    m_data->Prepare(CProfileData::kFillTraces);
    UpdateAllViews(nullptr, kHintStyles);
    return true;
}

void CProfileDoc::SetTitle(const QString& title)
{
    // Once a profile is loaded, its own title replaces the one given.
    ui::CDocument::SetTitle(m_type != 0 && m_data ? m_data->GetTitle() : title);
}

void CProfileDoc::MoveCursor(int step, int pages)
{
    if (!m_data)
        return;
    // A page is 15 steps, so step 1 with 2 pages moves 31. A true return beeps when a beep is set,
    // and the views redraw the cursor either way.
    if (m_data->MoveCursor(step + 15 * pages) && Beep())
        Beep()();
    UpdateAllViews(nullptr, kHintCursor);
}

void CProfileDoc::OnShowSettings(QWidget* parent)
{
    // Nothing happens without data or a sheet; a sheet that returns false gets its settings file
    // reported as damaged.
    if (m_data && Sheet() && !Sheet()(parent, *m_data))
        ui::ErrorBox(parent, platform::LoadString(platform::IDS_SETTINGS_FILE_DAMAGED), ui::MsgButtons::OkCancel,
                     ui::MsgIcon::Warning);
}

void CProfileDoc::AppendCommands(std::vector<ui::CommandItem>& items)
{
    items.push_back({CProfileGraphWnd::kCmdInstrumentSettings, QStringLiteral("Nastavení přístroje..."),
                     QStringLiteral("&Profil"), 0, false});
}

bool CProfileDoc::OnCommand(int id)
{
    // Any other command returns false and is left unhandled here.
    if (id != CProfileGraphWnd::kCmdInstrumentSettings)
        return false;
    OnShowSettings(FirstView());
    return true;
}

void AddProfileTemplates(ui::CDocManager& manager)
{
    manager.AddTemplate(ui::MakeDocTemplate<CProfileDoc, ui::CChildFrame, CProfileView>(306, CProfileDoc::DocString()));
}
