/*
 * Shows an instrument's profile status in a modal dialog: the maximum profile and the profile of a
 * selected day, each with values and times for I1, I2, I3 and their sum, plus the reset time. The
 * dialog reaches the instrument only through IProfileIo, which CPristrojProfileIo forwards to a
 * CPristroj entry; the download starter and the sleep are function members so they can be
 * replaced. OpenProfileSettings either brings a running download forward or opens the link, builds
 * the dialog and calls Attach, which reads the status and fills the fields. Set-day and reset go
 * through SendAndReread, and a started download closes the dialog.
 */
#include "charts/ProfileSettingsDlg.h"

#include "archive_docs/ArchivDocHooks.h"
#include "charts_data/ProfileNames.h"
#include "link/DownloadJob.h"
#include "link/Pristroj.h"
#include "link_ui/DownloaderDoc.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/InstrumentTask.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SectionTyping.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace {

// Extra wait after a command that was sent or declined, added to kRereadMs before the status is
// read again.
constexpr int kSettleMs = 800;
constexpr int kRereadMs = 1000;

// Each control is named by its id as a number, which is how Control and Text find it later; fields
// are read-only and at least 90 px wide.
QLineEdit* ReadOnlyEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setReadOnly(true);
    edit->setMinimumWidth(90);
    return edit;
}

QPushButton* Button(const QString& text, int id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    return button;
}

// The program's profile download window.
bool StartProgramDownload(CPristroj* entry, const QString& file, int kind, CTime day, const CProfileStatus& status)
{
    auto& hooks = CArchivDocHooks::Instance();
    ui::CDocManager* manager = hooks.docManager ? hooks.docManager() : nullptr;
    // Fails when there is no entry, no document manager hook, or the downloader does not open.
    return entry && manager && OpenProfileDownloader(*manager, *entry, file, kind, day, &status);
}

// Brings the download window talking to the instrument to the front; false
// when none is.
bool ShowRunningDownload(const CPristroj& entry)
{
    auto& hooks = CArchivDocHooks::Instance();
    ui::CDocManager* manager = hooks.docManager ? hooks.docManager() : nullptr;
    CDownloaderDoc* download = manager ? FindDownloadOf(*manager, entry) : nullptr;
    ui::CChildFrame* frame = download && download->FirstView() ? download->FirstView()->GetParentFrame() : nullptr;
    if (!frame)
        return false;
    // Only a download whose first view sits in a frame counts. A minimized frame is restored
    // before it becomes the active subwindow.
    if (frame->isMinimized())
        frame->showNormal();
    if (QMdiArea* area = frame->mdiArea())
        area->setActiveSubWindow(frame);
    return true;
}

} // namespace

// The entry's calls return nonzero on success, and each is turned into a bool here.
bool CPristrojProfileIo::ReadStatus(CProfileStatus& status) { return m_entry.ReadProfileStatus(status, -1.0f) != 0; }
bool CPristrojProfileIo::WriteDay(CTime day) { return m_entry.WriteProfileSettings(day) != 0; }
bool CPristrojProfileIo::ResetMaximum() { return m_entry.ResetProfiles() != 0; }
QString CPristrojProfileIo::ErrorText() const { return m_entry.GetErrorText(); }
QString CPristrojProfileIo::ArchivePrefix() const { return m_entry.m_soubor; }

// Builds the two group boxes and the bottom buttons. Every field and heading is created here, but
// only Fill gives them content.
CProfileSettingsDlg::CProfileSettingsDlg(QWidget* parent)
    : QDialog(parent),
      m_selectedDay(ReadOnlyEdit(IdSelectedDay, this)),
      m_resetTime(ReadOnlyEdit(IdResetTime, this)),
      m_heading1(new QLabel(this)),
      m_heading2(new QLabel(this)),
      m_picker(new QDateEdit(this)),
      m_downloadSelected(Button(QStringLiteral("Stáhni profil"), IdDownloadSelected, this)),
      m_downloadMaximum(Button(QStringLiteral("Stáhni profil"), IdDownloadMaximum, this)),
      m_download(StartProgramDownload),
      m_sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
    setWindowTitle(QStringLiteral("Nastavení profilů"));
    m_heading1->setObjectName(QString::number(IdHeading1));
    m_heading2->setObjectName(QString::number(IdHeading2));
    m_picker->setObjectName(QString::number(IdDayPicker));
    // Month names in Czech whatever the system's language.
    m_picker->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    m_picker->setDisplayFormat(QStringLiteral(" d.MMMM"));
    m_picker->setCalendarPopup(true);
    ui::TypeIntoSections(m_picker);

    // The four rows of both profiles, in the same order as the arrays indexed by k.
    const QStringList rows = {QStringLiteral("I1"), QStringLiteral("I2"), QStringLiteral("I3"),
                              QStringLiteral("I1+I2+I3")};
    auto* top = new QVBoxLayout(this);

    auto* maximum = new QGroupBox(QStringLiteral("Maximální profil (M)"), this);
    auto* maxGrid = new QGridLayout(maximum);
    maxGrid->addWidget(m_heading1, 0, 1);
    maxGrid->addWidget(new QLabel(QStringLiteral("Čas výskytu"), this), 0, 2);
    for (int k = 0; k < 4; ++k) {
        // Value fields take ids IdMaximumFirst to IdMaximumFirst+3 and their times the next four;
        // the selected profile does the same from IdSelectedFirst.
        m_maxValues[std::size_t(k)] = ReadOnlyEdit(IdMaximumFirst + k, this);
        m_maxTimes[std::size_t(k)] = ReadOnlyEdit(IdMaximumFirst + 4 + k, this);
        maxGrid->addWidget(new QLabel(rows[k], this), k + 1, 0);
        maxGrid->addWidget(m_maxValues[std::size_t(k)], k + 1, 1);
        maxGrid->addWidget(m_maxTimes[std::size_t(k)], k + 1, 2);
    }
    maxGrid->addWidget(new QLabel(QStringLiteral("Čas nulování:"), this), 5, 0);
    maxGrid->addWidget(m_resetTime, 5, 1, 1, 2);
    auto* maxButtons = new QHBoxLayout;
    auto* reset = Button(QStringLiteral("Nuluj profil"), IdReset, this);
    maxButtons->addWidget(reset);
    maxButtons->addStretch();
    maxButtons->addWidget(m_downloadMaximum);
    maxGrid->addLayout(maxButtons, 6, 0, 1, 3);
    top->addWidget(maximum);

    auto* selected = new QGroupBox(QStringLiteral("Vybraný profil (S)"), this);
    auto* selGrid = new QGridLayout(selected);
    selGrid->addWidget(new QLabel(QStringLiteral("dne:"), this), 0, 0);
    selGrid->addWidget(m_selectedDay, 0, 1);
    selGrid->addWidget(m_heading2, 1, 1);
    selGrid->addWidget(new QLabel(QStringLiteral("Čas výskytu"), this), 1, 2);
    for (int k = 0; k < 4; ++k) {
        m_selValues[std::size_t(k)] = ReadOnlyEdit(IdSelectedFirst + k, this);
        m_selTimes[std::size_t(k)] = ReadOnlyEdit(IdSelectedFirst + 4 + k, this);
        selGrid->addWidget(new QLabel(rows[k], this), k + 2, 0);
        selGrid->addWidget(m_selValues[std::size_t(k)], k + 2, 1);
        selGrid->addWidget(m_selTimes[std::size_t(k)], k + 2, 2);
    }
    auto* selButtons = new QHBoxLayout;
    auto* setDay = Button(QStringLiteral("Nastav den"), IdSetDay, this);
    selButtons->addWidget(m_picker);
    selButtons->addWidget(setDay);
    selButtons->addStretch();
    selButtons->addWidget(m_downloadSelected);
    selGrid->addLayout(selButtons, 6, 0, 1, 3);
    top->addWidget(selected);

    auto* bottom = new QHBoxLayout;
    auto* refresh = Button(QStringLiteral("Obnovit"), IdRefresh, this);
    auto* close = Button(QStringLiteral("Konec"), 2, this);
    bottom->addWidget(refresh);
    bottom->addStretch();
    bottom->addWidget(close);
    top->addLayout(bottom);

    connect(setDay, &QPushButton::clicked, this, &CProfileSettingsDlg::OnSetDay);
    connect(reset, &QPushButton::clicked, this, &CProfileSettingsDlg::OnReset);
    connect(refresh, &QPushButton::clicked, this, &CProfileSettingsDlg::OnRefresh);
    connect(m_downloadSelected, &QPushButton::clicked, this, [this] { OnDownload(false); });
    connect(m_downloadMaximum, &QPushButton::clicked, this, [this] { OnDownload(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Both download buttons stay disabled until Fill enables them from the status.
    m_downloadSelected->setEnabled(false);
    m_downloadMaximum->setEnabled(false);
}

QWidget* CProfileSettingsDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Line edits and labels are read by id; any other control or an unknown id gives an empty string.
QString CProfileSettingsDlg::Text(int id) const
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(Control(id)))
        return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(Control(id)))
        return label->text();
    return {};
}

// Without a sleep function the waits are skipped.
void CProfileSettingsDlg::Sleep(int ms) const
{
    if (m_sleep)
        m_sleep(ms);
}

// The IO is kept even when the first read fails; the caller then does not run the dialog.
bool CProfileSettingsDlg::Attach(IProfileIo* io)
{
    m_io = io;
    if (!ReadStatus()) {
        ui::ErrorBox(this, m_io ? m_io->ErrorText() : QString(), ui::MsgButtons::Ok, ui::MsgIcon::Warning);
        return false;
    }
    Fill();
    return true;
}

bool CProfileSettingsDlg::ReadStatus()
{
    if (!m_io)
        return false;
    // The read goes into a copy, so a failed read leaves m_status as it was. It runs as an
    // instrument task and is retried through RetryThreeTimes, which waits between tries through
    // Sleep.
    CProfileStatus read = m_status;
    IProfileIo* io = m_io;
    const bool ok = ui::RunInstrumentTask(this, [&] {
        return ui::RetryThreeTimes([&] { return io->ReadStatus(read); }, [this](int ms) { Sleep(ms); }, 200, 1000);
    });
    if (ok)
        m_status = read;
    return ok;
}

// Only the date comes from the picker; the time of day is the current one.
CTime CProfileSettingsDlg::DayToSelect() const
{
    const QDate d = m_picker->date();
    const CTime now = CTime::GetCurrentTime();
    return CTime(d.year(), d.month(), d.day(), now.GetHour(), now.GetMinute(), now.GetSecond());
}

void CProfileSettingsDlg::Fill()
{
    // All texts and button states come from ProfileSettingsValues for the current time, so Fill
    // holds no formatting rules of its own.
    const charts::CProfileSettingsValues v = charts::ProfileSettingsValues(m_status, CTime::GetCurrentTime());
    m_heading1->setText(v.heading);
    m_heading2->setText(v.heading);
    for (std::size_t k = 0; k < 4; ++k) {
        m_maxValues[k]->setText(v.maximumValue[k]);
        m_maxTimes[k]->setText(v.maximumTime[k]);
        m_selValues[k]->setText(v.selectedValue[k]);
        m_selTimes[k]->setText(v.selectedTime[k]);
    }
    m_selectedDay->setText(v.selectedDay);
    m_resetTime->setText(v.resetTime);
    m_picker->setDate(QDate(v.dayToSelect.GetYear(), v.dayToSelect.GetMonth(), v.dayToSelect.GetDay()));
    m_downloadSelected->setEnabled(v.canDownloadSelected);
    m_downloadMaximum->setEnabled(v.canDownloadMaximum);
}

void CProfileSettingsDlg::SendAndReread(const std::function<bool()>& call)
{
    // The window may be closed and freed under a box, and this dialog with
    // it (the session's end closes every window): nothing more is done.
    const QPointer<CProfileSettingsDlg> alive(this);
    const bool yes = ui::InfoBox(this, platform::LoadString(platform::IDS_ASK_SEND_SETTINGS), ui::MsgButtons::YesNo,
                                 ui::MsgIcon::Question) == ui::MsgAnswer::Yes;
    // A declined question still leads to the wait and the reread below.
    if (!alive)
        return;
    bool sent = false;
    if (yes) {
        sent = ui::RunInstrumentTask(
            this, [&] { return ui::RetryThreeTimes(call, [this](int ms) { Sleep(ms); }, 200, 1000); });
        if (!sent)
            ui::ErrorBox(this, platform::LoadString(platform::IDS_DEVICE_NOT_RESPONDING), ui::MsgButtons::Ok,
                         ui::MsgIcon::Warning);
        if (!alive)
            return;
    }
    // The instrument takes a moment before its status shows the change.
    ui::RunInstrumentTask(this, [&] {
        // A command that was sent or declined waits 800 + 1000 ms before the reread; a failed send
        // waits only 1000 ms.
        if (sent || !yes)
            Sleep(kSettleMs);
        Sleep(kRereadMs);
        return true;
    });
    if (ReadStatus())
        Fill();
}

void CProfileSettingsDlg::OnSetDay()
{
    if (!m_io)
        return;
    const CTime day = DayToSelect();
    IProfileIo* io = m_io;
    // The IO pointer and the day are captured by value, so each retry makes the same call.
    SendAndReread([io, day] { return io->WriteDay(day); });
}

void CProfileSettingsDlg::OnReset()
{
    if (!m_io)
        return;
    IProfileIo* io = m_io;
    SendAndReread([io] { return io->ResetMaximum(); });
}

void CProfileSettingsDlg::OnRefresh()
{
    if (ReadStatus())
        Fill();
}

// Returns empty when the file exists and the user does not confirm overwriting it; OnDownload
// treats empty as a cancel.
QString CProfileSettingsDlg::GetProfileFileName(bool maximum)
{
    const QString name = charts::ProfileFileName(m_io ? m_io->ArchivePrefix() : QString(), maximum, m_status);
    if (QFileInfo::exists(name)
        && ui::InfoBox(this, platform::LoadString(platform::IDS_ASK_OVERWRITE_PROFILE), ui::MsgButtons::YesNo,
                       ui::MsgIcon::Question) != ui::MsgAnswer::Yes)
        return {};
    return name;
}

void CProfileSettingsDlg::OnDownload(bool maximum)
{
    // A profile without a day to download is refused before any file question.
    if (!charts::HasProfileDay(m_status, maximum)) {
        ui::ErrorBox(this, DownloadErrorText(kDownloadNoData), ui::MsgButtons::Ok, ui::MsgIcon::Warning);
        return;
    }
    const QString file = GetProfileFileName(maximum);
    if (file.isEmpty())
        return;
    // Kind 1 downloads the maximum profile and 0 the selected day. Without an IO the instrument is
    // null, so the default starter fails and the error box appears.
    const int kind = maximum ? 1 : 0;
    if (!m_download || !m_download(m_io ? m_io->Instrument() : nullptr, file, kind,
                                   charts::ProfileDay(m_status, maximum), m_status)) {
        ui::ErrorBox(this, platform::LoadString(platform::IDS_PROFILE_DOWNLOAD_ERROR), ui::MsgButtons::Ok,
                     ui::MsgIcon::Warning);
        return;
    }
    // The download window runs in the main window, which this dialog holds
    // back while it is open: the dialog makes way, so that the progress and
    // its "Storno" are within reach while the profile comes.
    accept();
}

namespace charts {

void OpenProfileSettings(QWidget* parent, CPristroj& entry)
{
    // The dialog holds the main window back while it is open, and with it a
    // running download's progress and "Storno"; its commands would meanwhile
    // change the profile coming down, and its reads wait behind the download
    // on the line. So while the instrument sends a download, the user is
    // shown that download and can stop it, not a dialog over it.
    if (ShowRunningDownload(entry))
        return;
    // The measurement thread holds the link while it measures; otherwise
    // the dialog opens the entry's own.
    const bool ownLink = entry.m_merit.load() == 0 && entry.OpenLink() != 0;
    {
        // The IO refers to the entry, so it lives only within this scope, while the link is open.
        CPristrojProfileIo io(entry);
        // The window may be closed and freed under the dialog (the session's
        // end closes every window): the dialog goes with it.
        const ui::CGuardedDialog<CProfileSettingsDlg> dialog(new CProfileSettingsDlg(parent));
        // The dialog runs only when the first status read succeeds; otherwise Attach has already
        // shown the error.
        if (dialog->Attach(&io))
            dialog->exec();
    }
    // The link is closed only if this call opened it, and only after the scope above has destroyed
    // the dialog and the IO.
    if (ownLink)
        entry.CloseLink();
}

} // namespace charts
