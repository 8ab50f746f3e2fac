/*
 * Settings sheet for an analyser that fills its pages from the instrument or, when the instrument
 * does not answer, from a settings file the user picks, and that also saves and prints what the
 * pages show. ReadOrOfferFile records the name and folder that every later file dialog offers,
 * then tries ReadAll; when that fails it offers OnLoad, and the m_loadedFromFile flag tells it
 * whether a file really loaded. Each path that puts new data on screen ends in RefreshPages, while
 * save, print and report first call StorePages so page edits reach the records being written.
 * After every modal box or file dialog, a QPointer check makes sure the sheet still exists before
 * any member is touched.
 */
#include "analysers_vk/AnalyserDetail.h"

#include "platform/ui/MessageBox.h"

#include <QPointer>
#include <QPushButton>

namespace analysers_vk {

namespace {

// kNoAnswer is shown when reading the instrument fails; kFileFailed goes before the error text
// from LoadFile or SaveFile, with a newline between them.
const QString kNoAnswer = QStringLiteral("Přístroj neodpovídá !");
const QString kFileFailed = QStringLiteral("Soubor se nepodařilo otevřít.");

} // namespace

// The instrument name replaces %1, so the name "VK1" gives a title ending in "(VK1)".
QString CAnalyserDetail::TitleFor(const QString& instrumentName)
{
    return QStringLiteral("Nastavení přístroje (%1)").arg(instrumentName);
}

// fileEnding is added to the name offered when saving, and SettingsFileKind uses it to filter the
// file dialogs.
CAnalyserDetail::CAnalyserDetail(const QString& title, QWidget* parent, const IconTips& tips,
                                 const QString& fileEnding)
    : CSettingsSheetBase(title, parent, tips), m_fileEnding(fileEnding)
{
    Button(IdApplyNow)->setText(QStringLiteral("Přijmi vše"));
    // OK is hidden here and again in showEvent on every show, so only the renamed apply and cancel
    // buttons stay among the standard ones.
    Button(IdOk)->hide();
    Button(IdCancel)->setText(QStringLiteral("Storno"));
    SetIconButtonsBeside(IdCancel, 1);
}

// Returns TRUE once the pages hold data from the instrument or a file. It returns FALSE when the
// user declines the file, cancels the dialog, the file fails to load, or the sheet is freed
// meanwhile.
BOOL CAnalyserDetail::ReadOrOfferFile(const QString& name, const QString& folder)
{
    m_name = name;
    m_folder = folder;
    if (!ReadAll()) {
        if (ui::ErrorBox(parentWidget(),
                         QStringLiteral("Nastavení nelze zobrazit ,protože přístroj neodpovídá !\n Chcete načíst "
                                        "nastavení ze souboru?"),
                         ui::MsgButtons::YesNo, ui::MsgIcon::Warning)
            != ui::MsgAnswer::Yes)
            return FALSE;
        // The sheet may be closed and freed under the file dialog.
        const QPointer<CAnalyserDetail> alive(this);
        OnLoad();
        // OnLoad clears m_loadedFromFile when the dialog is cancelled or the file does not read
        // whole, so FALSE follows in both cases.
        if (!alive || !m_loadedFromFile)
            return FALSE;
    }
    RefreshPages();
    return TRUE;
}

// Even after a failed read the pages are refreshed while the sheet lives, so they show whatever
// ReadAll left in the records.
void CAnalyserDetail::OnReceiveAll()
{
    if (ui::InfoBox(this, QStringLiteral("Opravdu načíst nastavení přístroje?"), ui::MsgButtons::YesNo,
                    ui::MsgIcon::Question)
        != ui::MsgAnswer::Yes)
        return;
    // The window may be closed and freed under the box, and the sheet with it
    // (the session's end closes every window): nothing more is shown.
    const QPointer<CAnalyserDetail> alive(this);
    if (!ReadAll())
        ui::ErrorBox(this, kNoAnswer, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
    if (alive)
        RefreshPages();
}

bool CAnalyserDetail::OnLoad()
{
    // The flag is cleared first, so a cancelled dialog or a freed sheet leaves it FALSE for
    // ReadOrOfferFile.
    m_loadedFromFile = FALSE;
    // The sheet may be closed and freed under the file dialog or the box.
    const QPointer<CAnalyserDetail> alive(this);
    const QString path = controllers::ChooseSettingsFile(this, false, QStringLiteral("Načíst nastavení ze souboru"),
                                                         m_folder, m_name, controllers::SettingsFileKind(m_fileEnding));
    if (!alive || path.isEmpty())
        return false;
    m_loadedFromFile = TRUE;
    QString error;
    if (!LoadFile(path, &error)) {
        // Nothing of a file that did not read whole reaches the records.
        ui::ErrorBox(isVisible() ? this : parentWidget(), kFileFailed + QLatin1Char('\n') + error, ui::MsgButtons::Ok,
                     ui::MsgIcon::Warning);
        if (!alive)
            return false;
        m_loadedFromFile = FALSE;
    }
    RefreshPages();
    return true;
}

void CAnalyserDetail::OnSave()
{
    // Page edits are stored first so that SaveFile writes what the user sees, not what was last
    // read.
    StorePages();
    const QString path = controllers::ChooseSettingsFile(this, true, QStringLiteral("Uložit nastavení do souboru"),
                                                         m_folder, m_name + m_fileEnding,
                                                         controllers::SettingsFileKind(m_fileEnding));
    // An empty path means the dialog was cancelled; nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveFile(path, QString(), &error))
        ui::ErrorBox(this, kFileFailed + QLatin1Char('\n') + error, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
}

controllers::CSettingsReport CAnalyserDetail::BuildReport()
{
    StorePages();
    CreateAllPages();
    controllers::CSettingsReport report = StartReport();
    AddReportPages(report);
    return report;
}

void CAnalyserDetail::OnPrint()
{
    StorePages();
    // The report is built only when PrintReport calls the lambda, and BuildReport stores the pages
    // once more at that moment.
    PrintReport(m_name, [this] { return BuildReport(); });
}

void CAnalyserDetail::showEvent(QShowEvent* event)
{
    CSettingsSheetBase::showEvent(event);
    Button(IdOk)->hide();
}

} // namespace analysers_vk
