/*
 * Shared actions of the detail settings sheets: sending to the instrument, re-reading from it, and
 * loading, saving and printing settings files. Each action first asks or lets the user choose,
 * then stores the pages into the record. Sending runs WriteRecord as an instrument task. AskReread
 * closes the sheet with accept and keeps the active page and geometry, which showEvent puts back
 * on the next show.
 */
#include "controllers/settings/DetailSheetBase.h"

#include "controllers/settings/SettingsFile.h"
#include "platform/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowPlacement.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>

namespace controllers {

QString CDetailSheetBase::SentText()
{
    return platform::LoadString(platform::IDS_EVENT_SETTINGS_SENT);
}

CDetailSheetBase::CDetailSheetBase(const QString& title, QWidget* parent)
    : CSettingsSheetBase(title, parent,
                         {QStringLiteral("Načíst z"), QStringLiteral("Uložit jako"), QStringLiteral("Tiskni")})
{
    Button(IdApplyNow)->setText(platform::LoadString(platform::IDS_BUTTON_SEND));
    Button(IdOk)->setText(platform::LoadString(platform::IDS_BUTTON_RECEIVE));
    Button(IdCancel)->setText(QStringLiteral("Storno"));
    // "Vyšli" beside "Přijmi", "Storno" last.
    if (auto* box = findChild<QDialogButtonBox*>()) {
        box->removeButton(Button(IdApplyNow));
        box->addButton(Button(IdApplyNow), QDialogButtonBox::AcceptRole);
        Button(IdApplyNow)->show();
        // With Ok no longer the default button, Enter does not start a receive from the
        // instrument.
        Button(IdOk)->setAutoDefault(false);
        Button(IdOk)->setDefault(false);
    }
    setMinimumWidth(560);
}

void CDetailSheetBase::showEvent(QShowEvent* event)
{
    CSettingsSheetBase::showEvent(event);
    SetActivePage(m_savedPage);
    // A kept geometry is applied only when its width is positive; otherwise the sheet keeps the
    // placement of the base.
    if (m_savedRect.width() > 0)
        ui::SetRestoredGeometry(this, m_savedRect);
}

void CDetailSheetBase::AskReread()
{
    if (ui::InfoBox(this, platform::LoadString(platform::IDS_ASK_READ_SETTINGS), ui::MsgButtons::YesNo,
                    ui::MsgIcon::Question)
        != ui::MsgAnswer::Yes)
        return;
    m_savedPage = qMax(0, GetActiveIndex());
    m_savedRect = geometry();
    accept();
}

void CDetailSheetBase::SendToInstrument()
{
    if (ui::InfoBox(this, platform::LoadString(platform::IDS_ASK_SEND_SETTINGS), ui::MsgButtons::YesNo,
                    ui::MsgIcon::Question)
        != ui::MsgAnswer::Yes)
        return;
    // A page that refuses its typed value, or a sheet with no instrument link, stops the send
    // before anything is written.
    if (!StorePages() || !m_io)
        return;
    IControllerIo& io = *m_io;
    if (RunInstrumentTask(this, [this, &io] { return WriteRecord(io); })) {
        // The sent records are queued from the link's archive only after a successful write.
        QueueSentRecords(io.Archive());
        return;
    }
    ui::ErrorBox(this, platform::LoadString(platform::IDS_DEVICE_WRITE_ERROR), ui::MsgButtons::Ok,
                 ui::MsgIcon::Warning);
}

bool CDetailSheetBase::OnLoad()
{
    const QString name = m_io ? m_io->Name() : QString();
    // The sheet may be closed under the file dialog.
    const QPointer<CDetailSheetBase> alive(this);
    const QString path = ChooseSettingsFile(this, false, platform::LoadString(platform::IDS_TITLE_LOAD_SETTINGS),
                                            m_folder, name);
    if (!alive)
        return false;
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) {
        m_loadedFromFile = FALSE;
        return false;
    }
    QString error;
    // The error box sits over the sheet only while the sheet is visible, otherwise over its
    // parent; the guard is checked again after the box closes.
    if (!LoadFile(path, error)) {
        // Nothing of a file that did not read whole reaches the sheet.
        ui::ErrorBox(isVisible() ? this : parentWidget(), error, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
        if (!alive)
            return false;
        m_loadedFromFile = FALSE;
        return false;
    }
    // OfferSettingsFile reads this flag to learn whether a file was taken.
    m_loadedFromFile = TRUE;
    return true;
}

void CDetailSheetBase::OnSave()
{
    // The pages are stored first so the file holds the values now in the controls; a refused value
    // saves nothing.
    if (!StorePages())
        return;
    const QString name = (m_io ? m_io->Name() : QString()) + QStringLiteral(".set");
    const QString path = ChooseSettingsFile(this, true, platform::LoadString(platform::IDS_TITLE_SAVE_SETTINGS),
                                            m_folder, name);
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveSettingsFile(path, FileBytes(), error))
        ui::ErrorBox(this, error, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
}

bool CDetailSheetBase::OfferSettingsFile()
{
    const QString text = platform::LoadString(platform::IDS_ASK_SETTINGS_FROM_FILE);
    if (ui::ErrorBox(parentWidget(), text, ui::MsgButtons::YesNo, ui::MsgIcon::Warning) != ui::MsgAnswer::Yes)
        return false;
    const QPointer<CDetailSheetBase> alive(this);
    OnLoad();
    // True only if the sheet outlived the load and the file was read whole.
    return alive && m_loadedFromFile;
}

CSettingsReport CDetailSheetBase::BuildReport()
{
    // Pages that were never opened are created first, so each of them can add its part to the
    // report.
    CreateAllPages();
    CSettingsReport report = StartReport();
    AddReportPages(report);
    return report;
}

void CDetailSheetBase::OnPrint()
{
    if (!StorePages())
        return;
    // The report is built by the callback only when PrintReport asks for it.
    PrintReport(m_io ? m_io->Name() : QString(), [this] { return BuildReport(); });
}

} // namespace controllers
