/*
 * Implements the archive download form: controls laid out in dialog units, a download into a
 * temporary file, then an import into a new or an existing archive file. StartWorker and
 * StartIntervalWorker build the job, reserve its temporary name and launch the worker. On each
 * timer tick, OnWorkerDone handles the end. On success it marks the window finished and imports if
 * OK was already pressed; on failure it removes the temporary file and offers a retry. OnOK checks
 * the chosen target, then imports at once or sets m_importRequested so the import runs when the
 * download ends. The temporary file is removed on cancel or destruction, except when an import
 * stored nothing.
 */
#include "link_ui/DownloaderView.h"

#include "link/DownloadRoutines.h"
#include "link_ui/DownloaderDoc.h"
#include "platform/StringTable.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr char kCaptionInfo[] = "INFO";

// The boxes of an import that has no program around it.
class PlainImportHost : public IDownloadImportHost {
public:
    // An error box with no parent window; this host opens no file and knows no device.
    void ShowError(const QString& text, const QString& caption) override
    {
        ui::ShowMessageBox(nullptr, text, caption, ui::MsgButtons::Ok, ui::MsgIcon::Error);
    }
    void OpenArchiveFile(const QString&) override {}
    CPristroj* FindDevice(const QString&) override { return nullptr; }
};

// The program's side of the window's import, with the download that stored
// nothing moved out of the temporary files' way: the user is told it stays,
// and the next start must not take it for one a killed program left.
class KeepingImportHost : public IDownloadImportHost {
public:
    // Forwards everything to the given host except KeepDownload, which moves the download out of
    // the temporary name.
    KeepingImportHost(IDownloadImportHost& host, const QString& archivePath) : m_host(host), m_archivePath(archivePath)
    {
    }
    void ShowError(const QString& text, const QString& caption) override { m_host.ShowError(text, caption); }
    void OpenArchiveFile(const QString& path) override { m_host.OpenArchiveFile(path); }
    CPristroj* FindDevice(const QString& archivePath) override { return m_host.FindDevice(archivePath); }
    void PrepareArchive(CArchivData& archive) override { m_host.PrepareArchive(archive); }
    QString KeepDownload(const QString& path) override
    {
        // A name outside the temporary pattern was never ours or has been moved already, so it is
        // returned as it stands.
        if (!CDownloaderView::IsTemporaryFileName(QFileInfo(path).fileName()))
            return path; // kept already
        // The first free numbered name beside the archive, such as archivePath plus
        // "-Prijato1.dat".
        const QString kept = QDir::toNativeSeparators(CDownloaderView::KeptDownloadName(m_archivePath));
        // If the rename fails, the old path is returned and m_kept stays empty, so RunImport
        // leaves the job's path alone.
        if (!QFile::rename(path, kept))
            return path;
        m_kept = kept;
        return kept;
    }

    // The file the download was moved to; empty when it was not.
    const QString& Kept() const { return m_kept; }

private:
    IDownloadImportHost& m_host;
    QString m_archivePath;
    QString m_kept;
};

template <class T>
T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// The form in dialog units, as wide as the download window's first size
// leaves room for: every control's place while the window is that wide.
constexpr QSize kFormDlu(222, 108);

int LastSeparator(const QString& path)
{
    // Either separator counts; -1 when the path has none.
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

QString WithExtension(QString name, const QString& extension)
{
    // Trimmed, then the extension is added unless the name already ends with it in any case:
    // "data" becomes "data.vk", and "data.VK" stays as it is.
    name = name.trimmed();
    if (!name.endsWith(extension, Qt::CaseInsensitive))
        name += extension;
    return name;
}

// Name order, letters without case and numbers by their value, so that a
// tenth download lists after the ninth.
bool ListedBefore(const QString& a, const QString& b)
{
    // Example: "a-Off10" against "a-Off9". After "a-Off", the runs "10" and "9" are compared, and
    // the shorter run "9" sorts first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i, startB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            QStringView numberA = QStringView(a).mid(startA, i - startA);
            QStringView numberB = QStringView(b).mid(startB, j - startB);
            // Leading zeros are stripped, but one digit is kept, so "000" compares as "0" and
            // "007" ties with "7".
            while (numberA.size() > 1 && numberA.front() == u'0')
                numberA = numberA.mid(1);
            while (numberB.size() > 1 && numberB.front() == u'0')
                numberB = numberB.mid(1);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (const int order = numberA.compare(numberB); order != 0)
                return order < 0;
            // Equal numbers go on with the characters after them.
            continue;
        }
        const QChar charA = a[i].toCaseFolded(), charB = b[j].toCaseFolded();
        if (charA != charB)
            return charA < charB;
        ++i;
        ++j;
    }
    // When one name runs out, the one with less left sorts first, so "ab" comes before "abc".
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    // A final plain comparison keeps the order strict for names that tied, such as "07" and "7",
    // which std::sort needs.
    return a < b;
}

} // namespace

CDownloaderView::CDownloaderView(QWidget* parent)
    : CDownloadWindowView(parent),
      m_newMode(Named(new QRadioButton(QStringLiteral("Založit nový soubor")), IdNewMode)),
      m_existingMode(Named(new QRadioButton(QStringLiteral("Připojit (doplnit) existující")), IdExistingMode)),
      m_newEdit(Named(new QLineEdit, IdNewFile)),
      m_existingEdit(Named(new QLineEdit, IdExistingFile)),
      m_browseNew(Named(new QPushButton(QStringLiteral("...")), IdBrowseNew)),
      m_browseExisting(Named(new QPushButton(QStringLiteral("...")), IdBrowseExisting)),
      m_ok(Named(new QPushButton(QStringLiteral("OK")), IdOk))
{
    // The controls stand where the form's dialog units put them (see
    // PlaceControls); the two targets, each a radio button with its field
    // and browse button, are rows of their own inside "soubor:".
    auto* target = new QGroupBox(QStringLiteral("soubor:"), this);
    // The cancel button takes the id shared with the other download window.
    auto* cancel = Named(new QPushButton(QStringLiteral("Storno")), IdCancel);
    const struct {
        QWidget* widget;
        QRect dlu;
        Grow grow;
    } places[] = {
        {new QLabel(QStringLiteral("Přístroj:")), {4, 6, 34, 9}, Grow::None},
        {m_ident, {40, 4, 178, 12}, Grow::Wider},
        {target, {4, 18, 214, 44}, Grow::Wider},
        {m_newMode, {10, 29, 112, 10}, Grow::None},
        {m_newEdit, {124, 28, 74, 12}, Grow::Wider},
        {m_browseNew, {200, 28, 14, 12}, Grow::Right},
        {m_existingMode, {10, 45, 112, 10}, Grow::None},
        {m_existingEdit, {124, 44, 74, 12}, Grow::Wider},
        {m_browseExisting, {200, 44, 14, 12}, Grow::Right},
        {new QLabel(QStringLiteral("Stav příjmu dat:")), {4, 67, 60, 9}, Grow::None},
        {m_progress, {66, 66, 152, 10}, Grow::Wider},
        {m_status, {4, 80, 214, 12}, Grow::Wider},
        {cancel, {128, 95, 43, 13}, Grow::Right},
        {m_ok, {175, 95, 43, 13}, Grow::Right},
    };
    for (const auto& place : places) {
        // Those within the group's rectangle are its children.
        const bool inTarget = place.widget != target && QRect(4, 18, 214, 44).contains(place.dlu);
        place.widget->setParent(inTarget ? static_cast<QWidget*>(target) : this);
        m_places.push_back({place.widget, place.dlu, place.grow});
    }
    // The form never shrinks below its dialog-unit size in the current font, so extra in
    // PlaceControls is never negative in practice.
    setMinimumSize(ui::DluToPixels(kFormDlu, font()));
    PlaceControls();

    m_newMode->setChecked(true);
    connect(m_newMode, &QRadioButton::clicked, this, &CDownloaderView::OnModeChanged);
    connect(m_existingMode, &QRadioButton::clicked, this, &CDownloaderView::OnModeChanged);
    connect(m_ok, &QPushButton::clicked, this, &CDownloaderView::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CDownloaderView::OnCancel);
    connect(m_browseNew, &QPushButton::clicked, this, [this] { Browse(false); });
    connect(m_browseExisting, &QPushButton::clicked, this, [this] { Browse(true); });
    EnableControls(false);
}

CDownloaderView::~CDownloaderView()
{
    // The worker is joined before its temporary file is removed.
    StopWorker();
    if (m_job && !m_keepTemporary)
        QFile::remove(m_job->m_tempPath);
}

void CDownloaderView::PlaceControls()
{
    const QFont f = font();
    // A window wider than the form widens the fields; what stands right of
    // them keeps to the right edge.
    const int extra = std::max(0, width() - ui::DluToPixelsX(kFormDlu.width(), f));
    for (const Place& place : m_places) {
        QRect r = ui::DluToPixels(place.dlu, f);
        if (place.grow == Grow::Wider)
            r.setWidth(r.width() + extra);
        else if (place.grow == Grow::Right)
            r.translate(extra, 0);
        // The dialog-unit rectangles are in form coordinates; a child of the group is moved by the
        // group's position.
        if (place.widget->parentWidget() != this)
            r.translate(-place.widget->parentWidget()->pos());
        place.widget->setGeometry(r);
    }
}

void CDownloaderView::resizeEvent(QResizeEvent* event)
{
    ui::CView::resizeEvent(event);
    PlaceControls();
}

QString CDownloaderView::Extension() const
{
    const CDownloaderDoc* document = Document();
    // The job's instrument is used when a job exists, otherwise the document's. With neither, the
    // type is 0 and the extension is ".vk".
    const int type = m_job ? m_job->m_pristroj.GetType()
                           : (document ? const_cast<CDownloaderDoc*>(document)->Instrument().GetType() : 0);
    return type == CPristroj::kVKT ? QStringLiteral(".vkt") : QStringLiteral(".vk");
}

QString CDownloaderView::TempPath(const QString& archivePath, const QTime& now)
{
    const int separator = LastSeparator(archivePath);
    const QString folder = separator < 0 ? QString() : archivePath.left(separator);
    // The temporary file goes in the archive's folder, named after the current time, such as
    // "temp140509.tmp".
    const QString stem = folder + QDir::separator() + QStringLiteral("temp") + now.toString(QStringLiteral("HHmmss"));
    // The name is taken by creating the file: two downloads started within
    // one second into one folder must not share it.
    QString name = stem + QStringLiteral(".tmp");
    for (int n = 1; n < 1000; ++n) {
        QFile file(name);
        // NewOnly fails on an existing file. On success the empty file stays as the name's
        // placeholder once file closes.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).isDir())
            break; // the worker reports the file it cannot make
        // The following tries are "_1" up to "_999", a suffix that IsTemporaryFileName still
        // accepts.
        name = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".tmp");
    }
    // After 999 taken names, or a folder that does not exist, the last name tried is returned
    // uncreated.
    return name;
}

bool CDownloaderView::IsTemporaryFileName(const QString& name)
{
    // The import's archive of the download ends in ".vk" or ".vkt"; a write
    // cut short leaves its bytes beside the file under six more characters.
    static const QRegularExpression ours(
        QStringLiteral("^temp\\d{6}(_\\d{1,3})?\\.tmp(\\.vkt?|\\.[A-Za-z0-9]{6})?$"));
    // Accepts "temp140509.tmp", "temp140509_12.tmp.vkt" and a six-character leftover suffix. It
    // rejects "_1000" and any other prefix.
    return ours.match(name).hasMatch();
}

QString CDownloaderView::KeptDownloadName(const QString& archivePath)
{
    // The loop counts from 1 until the first name that does not exist.
    for (int n = 1;; ++n) {
        const QString name = archivePath + QStringLiteral("-Prijato") + QString::number(n) + QStringLiteral(".dat");
        if (!QFileInfo::exists(name))
            return name;
    }
}

QString CDownloaderView::FindOfflineFile(const QString& archivePath, const QString& extension)
{
    const int separator = LastSeparator(archivePath);
    // With no separator, the current directory is searched.
    const QString folder = separator < 0 ? QStringLiteral(".") : archivePath.left(separator);
    // The directory's own order differs between file systems; in name order,
    // numbers as numbers, the last off-line file is the newest download
    // ("-Off10" after "-Off9"), whatever disk the archive is on.
    QStringList names = QDir(folder).entryList({QStringLiteral("*") + extension}, QDir::Files);
    std::sort(names.begin(), names.end(), ListedBefore);
    QString found;
    for (const QString& name : names) {
        const QString path = QDir::toNativeSeparators(QDir(folder).filePath(name));
        // The first listed file is the fallback; any later path containing "-Off" replaces it. The
        // result is the last "-Off" file in ListedBefore order, or the first file when none has
        // "-Off", or empty when the folder has no file with that extension.
        if (found.isEmpty() || path.indexOf(QStringLiteral("-Off")) > 0)
            found = path;
    }
    return found;
}

QString CDownloaderView::FreeOfflineName(const QString& archivePath, const QString& extension)
{
    for (int n = 1;; ++n) {
        // The first numbered off-line name from 1 upward that does not exist yet.
        const QString name = archivePath + QStringLiteral("-Off") + QString::number(n) + extension;
        if (!QFileInfo::exists(name))
            return name;
    }
}

void CDownloaderView::StartWorker(BOOL search)
{
    // An earlier worker is joined before its job is replaced.
    m_thread.Join();
    m_job = std::make_unique<CDownloadJob>();
    if (CDownloaderDoc* document = Document())
        m_job->m_pristroj = document->Instrument();
    m_job->SetProgress(QStringLiteral("Zjišťuji soubory nastavení přístroje."), 0);
    m_job->m_tempPath = TempPath(m_job->m_pristroj.m_soubor, QTime::currentTime());
    // A retry passes FALSE, so the target the user set is not overwritten by a new search.
    if (search) {
        m_existingFile = FindOfflineFile(m_job->m_pristroj.m_soubor, Extension());
        m_newFile = FreeOfflineName(m_job->m_pristroj.m_soubor, Extension());
        FillControls();
    }
    m_finished = false;
    // A new download starts unfinished and with nothing to keep from an earlier one.
    m_keepTemporary = false;
    RunJob();
}

void CDownloaderView::StartIntervalWorker(CTime from, CTime to, BOOL fromOpen, BOOL toOpen, const QString& file)
{
    m_intervalMode = true;
    // An interval download imports as soon as it ends, into the given existing file; "--" fills
    // the unused new-file name.
    m_importRequested = true;
    m_thread.Join();
    auto job = std::make_unique<CDownloadIntervalJob>(from, to, fromOpen, toOpen);
    if (CDownloaderDoc* document = Document())
        job->m_pristroj = document->Instrument();
    job->SetProgress(QStringLiteral("Zjišťuji soubory nastavení přístroje."), 0);
    job->m_tempPath = TempPath(job->m_pristroj.m_soubor, QTime::currentTime());
    m_job = std::move(job);
    m_existingFile = file;
    m_newFile = QStringLiteral("--");
    m_mode = 1;
    FillControls();
    m_finished = false;
    m_keepTemporary = false;
    RunJob();
}

void CDownloaderView::RunJob()
{
    // A set m_worker replaces the download routines. Otherwise the routine is chosen by instrument
    // type and by whether the job is an interval job.
    Worker worker = m_worker;
    if (!worker)
        worker = [](CDownloadJob& job) {
            const bool vkt = job.m_pristroj.GetType() == CPristroj::kVKT;
            if (auto* interval = dynamic_cast<CDownloadIntervalJob*>(&job))
                vkt ? DownloadVKTArchiveIntervalProc(interval) : DownloadVKArchiveIntervalProc(interval);
            else
                vkt ? DownloadVKTArchiveProc(&job) : DownloadVKArchiveProc(&job);
        };
    CDownloadJob* job = m_job.get();
    // The raw job pointer is safe only because m_job is replaced or destroyed after a join, in
    // StartWorker, StartIntervalWorker and StopWorker.
    Launch([job, worker] { worker(*job); });
}

void CDownloaderView::OnWorkerDone()
{
    // Until the thread has been joined, a tick only refreshes the progress.
    if (!WorkerEnded())
        return;
    // Success needs both kDownloadOk and a job that still reports IsRunning; a job that does not
    // is closed below without a question.
    if (m_job && m_job->m_result == kDownloadOk && m_job->IsRunning()) {
        m_finished = true;
        // Until OK is pressed, m_finished lets OnOK run the import itself.
        if (!m_importRequested)
            return;
        // An interval window closes even after a failed import, because its target controls are
        // disabled and cannot be changed.
        if (RunImport() || m_intervalMode) {
            CloseDocument();
            return;
        }
        EnableControls(false);
        // Otherwise the user may pick another target and press OK again.
        m_importRequested = false;
        return;
    }
    const int result = m_job ? m_job->m_result : kDownloadCancelled;
    // A worker that failed before it made its file leaves the name's placeholder.
    if (m_job)
        QFile::remove(m_job->m_tempPath);
    // Results at or above kDownloadCancelled close the window without asking.
    if (result >= kDownloadCancelled || (m_job && !m_job->IsRunning())) {
        CloseDocument();
        return;
    }
    if (!AskRetry(result)) {
        CloseDocument();
        return;
    }
    // A retry repeats the interval with the same bounds and file, or the plain download with the
    // target already chosen.
    if (auto* interval = dynamic_cast<CDownloadIntervalJob*>(m_job.get()))
        StartIntervalWorker(interval->m_from, interval->m_to, interval->m_fromOpen, interval->m_toOpen,
                            m_existingFile);
    else
        StartWorker(FALSE);
}

bool CDownloaderView::RunImport()
{
    if (!m_job)
        return false;
    CDownloadTarget target;
    target.mode = m_mode;
    target.newFile = m_newFile;
    target.existingFile = m_existingFile;
    target.intervalMode = m_intervalMode ? 1 : 0;
    int result = kImportFailed;
    // A set m_importer replaces the import routines and the host.
    if (m_importer) {
        result = m_importer(*m_job, target);
    } else {
        PlainImportHost plain;
        // The keeping host wraps the program's host, or the plain boxes when none is set.
        KeepingImportHost host(m_importHost ? *m_importHost : plain, m_job->m_pristroj.m_soubor);
        result = m_job->m_pristroj.GetType() == CPristroj::kVKT ? ImportVKTArchive(*m_job, target, host)
                                                                : ImportVKArchive(*m_job, target, host);
        if (!host.Kept().isEmpty())
            m_job->m_tempPath = host.Kept();
    }
    // What could not be stored stays on disk when the window goes.
    if (result == kImportNothingStored)
        m_keepTemporary = true;
    return result == kImportDone;
}

void CDownloaderView::ReadControls()
{
    // Mode 1 appends to an existing file; mode 0 creates a new one.
    m_mode = m_existingMode->isChecked() ? 1 : 0;
    m_newFile = m_newEdit->text();
    m_existingFile = m_existingEdit->text();
}

void CDownloaderView::FillControls()
{
    m_newEdit->setText(m_newFile);
    m_existingEdit->setText(m_existingFile);
    (m_mode == 1 ? m_existingMode : m_newMode)->setChecked(true);
    if (m_intervalMode) {
        // In interval mode every target control stays disabled, because the target was fixed at
        // the start.
        for (QWidget* control : std::initializer_list<QWidget*>{m_newMode, m_existingMode, m_newEdit, m_existingEdit,
                                                                 m_browseNew, m_browseExisting, m_ok})
            control->setEnabled(false);
        return;
    }
    EnableControls(false);
}

void CDownloaderView::EnableControls(bool busy)
{
    m_newMode->setEnabled(!busy);
    m_existingMode->setEnabled(!busy);
    m_ok->setEnabled(!busy);
    // Each field and its browse button are enabled only for the chosen mode.
    m_newEdit->setEnabled(!busy && m_mode == 0);
    m_browseNew->setEnabled(!busy && m_mode == 0);
    m_existingEdit->setEnabled(!busy && m_mode == 1);
    m_browseExisting->setEnabled(!busy && m_mode == 1);
}

void CDownloaderView::OnModeChanged()
{
    ReadControls();
    EnableControls(false);
}

void CDownloaderView::OnOK()
{
    ReadControls();
    const QString info = QString::fromLatin1(kCaptionInfo);
    // The window may be closed and freed under a box (the session's end
    // closes every window): nothing more is done.
    const QPointer<CDownloaderView> alive(this);
    if (m_mode == 0) {
        m_newFile = WithExtension(m_newFile, Extension());
        m_newEdit->setText(m_newFile);
        if (QFileInfo::exists(m_newFile)) {
            // "In use" only for the file an instrument is recording into now.
            const CPristroj* recorder = m_importHost ? m_importHost->FindDevice(m_newFile) : nullptr;
            // "In use" requires the matching instrument to have both m_merit and m_zaznamenavat
            // set.
            const bool inUse = recorder && recorder->m_merit && recorder->m_zaznamenavat;
            const QString question = platform::LoadString(inUse ? platform::IDS_ASK_OVERWRITE_IN_USE
                                                                : platform::IDS_ASK_OVERWRITE_EXISTING);
            const ui::MsgAnswer answer =
                ui::ShowMessageBox(this, question, info, ui::MsgButtons::YesNo, ui::MsgIcon::Question);
            if (!alive)
                return;
            // Any answer but Yes returns the user to the name field.
            if (answer != ui::MsgAnswer::Yes) {
                m_newEdit->selectAll();
                m_newEdit->setFocus();
                return;
            }
        }
        const int separator = LastSeparator(m_newFile);
        // The name must contain a separator, and its folder must exist: a bare "data.vk" is
        // refused.
        if (separator < 0 || !QFileInfo(m_newFile.left(separator)).isDir()) {
            ui::ShowMessageBox(this, QStringLiteral("Cesta k souboru neexistuje."), info, ui::MsgButtons::Ok,
                               ui::MsgIcon::Error);
            if (!alive)
                return;
            m_newEdit->selectAll();
            m_newEdit->setFocus();
            return;
        }
    } else {
        m_existingFile = WithExtension(m_existingFile, Extension());
        m_existingEdit->setText(m_existingFile);
        // An existing-file target must already exist.
        if (!QFileInfo::exists(m_existingFile)) {
            ui::ShowMessageBox(this, QStringLiteral("Zadaný soubor pro připojení záznamů neexistuje."), info,
                               ui::MsgButtons::Ok, ui::MsgIcon::Error);
            return;
        }
    }
    m_importRequested = true;
    EnableControls(true);
    // OK pressed during the download only records the choice; OnWorkerDone imports when the worker
    // ends.
    if (!m_finished)
        return; // the import follows the download
    if (RunImport()) {
        CloseDocument();
        return;
    }
    // The user may choose another target.
    m_importRequested = false;
    EnableControls(false);
}

void CDownloaderView::OnCancel()
{
    // A finished download discards its temporary file unless an import marked it to be kept. A
    // running one is cancelled instead, and its end closes the window.
    if (m_finished) {
        if (m_job && !m_keepTemporary)
            QFile::remove(m_job->m_tempPath);
        CloseDocument();
        return;
    }
    CancelWorkerOrClose();
}

void CDownloaderView::Browse(bool existing)
{
    const bool vkt = Extension() == QLatin1String(".vkt");
    // The file dialog's filter follows the instrument's extension.
    const QString filter = vkt ? QStringLiteral("Soubor data VKT(*.vkt)") : QStringLiteral("Soubor data VK(*.vk)");
    // The window may be closed and freed while the file dialog is up (the
    // session's end closes every window): nothing is set.
    const QPointer<CDownloaderView> alive(this);
    const QString chosen = ui::ChooseFile(this, !existing, QStringLiteral("Načíst nastavení ze souboru"),
                                          existing ? m_existingFile : m_newFile, filter, false);
    if (!alive || chosen.isEmpty())
        return;
    (existing ? m_existingFile : m_newFile) = QDir::toNativeSeparators(chosen);
    FillControls();
}

