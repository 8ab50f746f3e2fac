/*
 * Opens the settings, statistics and special-function dialogs for a connected controller or for an
 * archived one. Live settings go through RunLoop, which reads the instrument into a property
 * sheet, shows it, and repeats after each OK. Archived settings are loaded once from the store
 * into a static sheet. Every live dialog reaches the instrument entry through a CPristrojIo, and
 * the settings calls also hold a CPristrojLinkBracket for their whole run.
 */
#include "controllers/ControllerSettings.h"

#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "controllers/settings/ControllerIo.h"
#include "controllers/settings/DuskarDetail.h"
#include "controllers/settings/PristrojDetail.h"
#include "controllers/settings/SwitchStatsDlg.h"
#include "link/Pristroj.h"
#include "link/PristrojLinkBracket.h"
#include "platform/StringTable.h"
#include "platform/ui/GuardedDialog.h"

namespace controllers {

QString SettingsTitle(const QString& instrumentName)
{
    // Example: an instrument named "X" gives the loaded title followed by " (X)".
    return platform::LoadString(platform::IDS_DEVICE_SETTINGS) + QStringLiteral(" (") + instrumentName
         + QStringLiteral(")");
}

namespace {

// Repeats read-then-show until the read fails or the sheet closes with anything but OK.
template <class Sheet>
void RunLoop(QWidget* parent, IControllerIo& io, QPointer<QDialog>* shown)
{
    // `shown` may belong to a document closed during the run: it lets go
    // by itself.
    const ui::CGuardedDialog<Sheet> sheet(new Sheet(SettingsTitle(io.Name()), parent));
    if (shown)
        *shown = sheet.get();
    int result = 0;
    // The first read gets result 0, and each later read gets the OK result of the sheet just
    // closed. The loop also stops once the guarded sheet is gone.
    while (sheet && sheet->ReadFromInstrument(io, result)) {
        result = sheet->DoModal();
        if (result != ui::CPropertySheet::IdOk)
            break;
    }
}

} // namespace

void RunSettingsLoop(QWidget* parent, IControllerIo& io, int type, QPointer<QDialog>* sheet)
{
    // Any type other than kQorin and kDuskar opens nothing.
    if (type == CPristroj::kQorin)
        RunLoop<CPristrojDetail>(parent, io, sheet);
    else if (type == CPristroj::kDuskar)
        RunLoop<CDuskarDetail>(parent, io, sheet);
}

void OpenControllerSettings(QWidget* parent, CPristroj& entry)
{
    // The bracket is declared before io, so it is destroyed after io, once the whole loop has
    // returned.
    CPristrojLinkBracket link(entry);
    CPristrojIo io(entry);
    RunSettingsLoop(parent, io, entry.GetType());
}

void OpenControllerSettings(QWidget* parent, CPristroj& entry, QPointer<QDialog>& sheet)
{
    CPristrojLinkBracket link(entry);
    CPristrojIo io(entry);
    RunSettingsLoop(parent, io, entry.GetType(), &sheet);
}

// Returns false for a null archive or any other store type, since dynamic_cast then yields null.
// It also returns false when loading fails. The sheet's own result is never looked at.
bool OpenArchiveSettings(QWidget* parent, CArchivData* archive)
{
    const QString title = platform::LoadString(platform::IDS_DEVICE_SETTINGS);
    if (auto* qorin = dynamic_cast<CQorinArchivData*>(archive)) {
        CPristrojDetailStatic sheet(title, parent);
        if (!sheet.LoadFromArchive(*qorin))
            return false;
        sheet.DoModal();
        return true;
    }
    if (auto* duskar = dynamic_cast<CDuskarArchivData*>(archive)) {
        CDuskarDetailStatic sheet(title, parent);
        if (!sheet.LoadFromArchive(*duskar))
            return false;
        sheet.DoModal();
        return true;
    }
    return false;
}

void OpenSwitchStatistics(QWidget* parent, CPristroj& entry)
{
    // Unlike the settings calls, no link bracket is held here.
    CPristrojIo io(entry);
    RunSwitchStatistics(parent, io);
}

void OpenSpecialFunctions(QWidget* parent, CPristroj& entry)
{
    CPristrojIo io(entry);
    // The type argument is 1 for a Duskar entry and 0 for any other.
    RunSpecialFunctions(parent, io, entry.GetType() == CPristroj::kDuskar ? 1 : 0);
}

} // namespace controllers
