/*
 * Offers to patch a VK or VKT archive from an instrument's memory. SetVKArchive or SetVKTArchive
 * records the family and reads the archive's range, path and stored instrument name. InitDialog
 * then lists the program's instruments of that family, preselects one and reads its record range
 * off the user-interface thread. Each end has a choice (0 the archive's end, 1 the instrument's
 * oldest or newest record, 2 a typed time) kept in m_fromTime/m_toTime, which ShowTimes mirrors
 * into the pickers. accept stores the choices, and StartPatchDownload, called after OK, hands
 * instrument, times, open-end flags and path to the host.
 */
#include "archive_docs/ZaplatovatArchivDlg.h"

#include "archive/store/ArchivData.h"
#include "link/DownloadWorker.h"
#include "link/Pristroj.h"
#include "model/VKStatus.h"
#include "model/VKTPackedTime.h"
#include "model/VKTStatus.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/InstrumentTask.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SectionTyping.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <thread>

using platform::CTime;

namespace {

const QString kPatchTimeFormat = QStringLiteral("%d.%m.%y %H:%M:%S");
// Widths in dialog units, turned into pixels by DluToPixelsX with the dialog's font, so the fields
// scale with it.
constexpr int kRangeFieldDlu = 150;
constexpr int kPathFieldDlu = 220;

QString RangeText(CTime first, CTime last)
{
    return first.Format(kPatchTimeFormat) + QStringLiteral(" - ") + last.Format(kPatchTimeFormat);
}

QDateTime ToDateTime(CTime time)
{
    // Goes through seconds since the epoch; QDateTime::fromSecsSinceEpoch gives local time by
    // default, matching what the pickers show.
    return QDateTime::fromSecsSinceEpoch(qint64(time.GetTime()));
}

CTime FromDateTime(const QDateTime& value)
{
    // Seconds before the epoch or at or past kInvalid become the invalid time, which SetTypedTime
    // then rejects; for example a typed 31.12.1969 gives a negative count and is refused.
    const qint64 seconds = value.toSecsSinceEpoch();
    return seconds < 0 || seconds >= qint64(CTime::kInvalid) ? CTime(CTime::kInvalid) : CTime(CTime::time_type(seconds));
}

} // namespace

QString CPristrojPatchInstrument::Name() const { return m_entry.m_nazev; }
int CPristrojPatchInstrument::Type() const { return m_entry.GetType(); }
// Any nonzero m_merit counts as measured, which makes ReadInstrumentRange leave the link alone.
bool CPristrojPatchInstrument::IsMeasured() const { return m_entry.m_merit != 0; }
bool CPristrojPatchInstrument::OpenLink() { return m_entry.OpenLink() != 0; }
void CPristrojPatchInstrument::CloseLink() { m_entry.CloseLink(); }

// Kind 4 reads the VKT status and every other kind the VK status; false only when the status
// request itself fails, while unknown ends still return true.
bool CPristrojPatchInstrument::ReadRecordRange(int kind, CTime& first, CTime& last)
{
    if (kind == 4) {
        CVKTStatus status;
        if (!m_entry.ReadVKTStatus(status))
            return false;
        // An analyser that holds no record has no data to begin or end at,
        // and a packed time that forms no date tells no time: either end
        // stays unknown rather than becoming the packing's origin, a time
        // the instrument holds nothing of.
        first = last = CTime(CTime::kInvalid);
        if (VKTRing(status).count > 0) {
            TryUnpackRecordTime(status.GetOldestBytes().data(), true, first);
            TryUnpackRecordTime(status.GetNewestBytes().data(), true, last);
        }
        return true;
    }
    CVKStatus status;
    if (!m_entry.ReadVKStatus(status))
        return false;
    // The VK status gives both record times directly, so no unpacking or ring check is needed
    // here.
    first = status.GetOldestRecordTime();
    last = status.GetNewestRecordTime();
    return true;
}

CZaplatovatArchivDlg::CZaplatovatArchivDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Záplatovat archiv"));
    // Every picker starts disabled; only choice 2 in OnChoice enables the pair of its end.
    auto makePicker = [this](const QString& format) {
        auto* picker = new QDateTimeEdit(this);
        picker->setDisplayFormat(format);
        ui::TypeIntoSections(picker);
        picker->setEnabled(false);
        return picker;
    };
    // A typed day is one of an archive time: a day the 32-bit time cannot
    // hold would become its invalid value, shown as 7.2.2106 07:28:15. (A
    // range on a picker of the time alone would bound the time of every day.)
    const auto archiveDays = [](QDateTimeEdit* picker) {
        picker->setDateTimeRange(ToDateTime(CTime(0)), ToDateTime(CTime(CTime::kInvalid - 1)));
        return picker;
    };
    m_fromChoice = new QComboBox(this);
    // The item order is relied on by index: 0 archive end, 1 instrument data, 2 typed time, in
    // OnChoice, OfferInstrumentChoices and StartPatchDownload alike.
    m_fromChoice->addItems({QStringLiteral("začátku archivu"), QStringLiteral("začátku dat v přístroji"),
                            QStringLiteral("zadat čas")});
    m_fromDatePicker = archiveDays(makePicker(QStringLiteral("d.M.yyyy")));
    m_fromTimePicker = makePicker(QStringLiteral("HH:mm:ss"));
    m_toChoice = new QComboBox(this);
    m_toChoice->addItems(
        {QStringLiteral("konce archivu"), QStringLiteral("konce dat v přístroji"), QStringLiteral("zadat čas")});
    m_toDatePicker = archiveDays(makePicker(QStringLiteral("d.M.yyyy")));
    m_toTimePicker = makePicker(QStringLiteral("HH:mm:ss"));
    m_instrument = new QComboBox(this);
    auto makeField = [this] {
        auto* field = new QLineEdit(this);
        field->setReadOnly(true);
        return field;
    };
    m_instrumentRange = makeField();
    m_archiveRange = makeField();
    m_archivePath = makeField();
    m_storedName = makeField();
    // Wide enough for two times and for a path in the data folder.
    for (QLineEdit* field : {m_instrumentRange, m_archiveRange})
        field->setMinimumWidth(ui::DluToPixelsX(kRangeFieldDlu, font()));
    for (QLineEdit* field : {m_archivePath, m_storedName})
        field->setMinimumWidth(ui::DluToPixelsX(kPathFieldDlu, font()));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_fromChoice, 0, 0);
    grid->addWidget(m_fromDatePicker, 0, 1);
    grid->addWidget(m_fromTimePicker, 0, 2);
    grid->addWidget(m_toChoice, 1, 0);
    grid->addWidget(m_toDatePicker, 1, 1);
    grid->addWidget(m_toTimePicker, 1, 2);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Název přístroje:"), m_instrument);
    form->addRow(QStringLiteral("Data v přístroji:"), m_instrumentRange);
    form->addRow(QStringLiteral("Data v archivu:"), m_archiveRange);
    form->addRow(QStringLiteral("Archivní soubor:"), m_archivePath);
    form->addRow(QStringLiteral("Název přístroje dle archivního souboru:"), m_storedName);
    grid->addLayout(form, 2, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Stormo"), QDialogButtonBox::RejectRole);
    grid->addWidget(buttons, 3, 0, 1, 3);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated fires only on the user's choice, not on setCurrentIndex, so code that changes a
    // combo calls OnChoice itself, as OfferInstrumentChoices does.
    connect(m_fromChoice, &QComboBox::activated, this, &CZaplatovatArchivDlg::OnFromChoice);
    connect(m_toChoice, &QComboBox::activated, this, &CZaplatovatArchivDlg::OnToChoice);
    connect(m_instrument, &QComboBox::activated, this, [this](int) { OnInstrumentChanged(); });
    for (bool from : {true, false}) {
        // One pair of handlers serves both ends; `from` picks the end's pickers and time.
        connect(DatePicker(from), &QDateTimeEdit::editingFinished, this, [this, from] { OnDateEdited(from); });
        connect(TimePicker(from), &QDateTimeEdit::editingFinished, this, [this, from] { OnTimeEdited(from); });
    }
}

// Rebuilt on each call, skipping null entries; indices of m_instrument match this vector only
// while the host's list stays the same.
std::vector<IPatchInstrument*> CZaplatovatArchivDlg::InstrumentsOfKind() const
{
    std::vector<IPatchInstrument*> result;
    if (m_host.instruments)
        for (IPatchInstrument* instrument : m_host.instruments())
            if (instrument && instrument->Type() == m_kind)
                result.push_back(instrument);
    return result;
}

// Kind and archive are stored even on failure; on 0 the range, path and stored name keep their
// earlier values.
int CZaplatovatArchivDlg::SetArchive(CArchivData* archive, int kind)
{
    m_kind = kind;
    m_archive = archive;
    if (!archive || InstrumentsOfKind().empty())
        return 0;
    archive->GetRecordTimeRange(m_archiveStart, m_archiveEnd);
    m_path = archive->GetFilePath();
    m_storedInstrument = archive->GetInstrumentName();
    return 1;
}

void CZaplatovatArchivDlg::InitDialog()
{
    m_instrument->clear();
    for (IPatchInstrument* instrument : InstrumentsOfKind())
        m_instrument->addItem(instrument->Name());
    // First item whose name starts with the stored name, ignoring case: a stored "Kotel" picks
    // "KOTEL 2" if it comes before any other match.
    int found = -1;
    for (int i = 0; i < m_instrument->count() && found < 0; ++i)
        if (m_instrument->itemText(i).startsWith(m_storedInstrument, Qt::CaseInsensitive))
            found = i;
    if (found < 0) {
        ui::ErrorBox(this, QStringLiteral("Název přístroje získaný z archivního souboru, nebyl nalezen\nv seznamu "
                                          "zavedených přístrojů. Musí být vybrán ručně ! "));
        // After the error box the first instrument is taken; SetArchive returning 1 ensures the
        // list holds at least one.
        found = 0;
    }
    m_instrument->setCurrentIndex(found);
    // Both ends start at the archive's own ends, matching the default choice 0 of both combos.
    SetTimes(true, m_archiveStart);
    SetTimes(false, m_archiveEnd);
    ShowTimes();
    // The range must be read before OfferInstrumentChoices, which enables choice 1 from it.
    ReadInstrumentRange();
    ShowInstrumentRange();
    OfferInstrumentChoices();
    m_archiveRange->setText(RangeText(m_archiveStart, m_archiveEnd));
    m_archivePath->setText(m_path);
    m_storedName->setText(m_storedInstrument);
}

bool CZaplatovatArchivDlg::ReadInstrumentRange()
{
    const std::vector<IPatchInstrument*> instruments = InstrumentsOfKind();
    const int index = m_instrument->currentIndex();
    if (index < 0 || index >= int(instruments.size()))
        return false;
    IPatchInstrument& instrument = *instruments[std::size_t(index)];
    // A measured instrument's link is held open by its measurement thread, so only an unmeasured
    // one is opened here and closed again afterwards.
    const bool opened = !instrument.IsMeasured();
    CTime first(CTime::kInvalid);
    CTime last(CTime::kInvalid);
    bool linked = true;
    bool read = false;
    // The exchange runs off the user-interface thread behind the wait dialog.
    ui::RunInstrumentTask(this, [&] {
        if (opened && !instrument.OpenLink()) {
            linked = false;
            return false;
        }
        // Up to kStatusAttempts (3) requests, yielding between failures; the loop stops at the
        // first success.
        for (int attempt = 0; attempt < kStatusAttempts && !read; ++attempt) {
            read = instrument.ReadRecordRange(m_kind, first, last);
            if (!read)
                std::this_thread::yield();
        }
        if (opened)
            instrument.CloseLink();
        return read;
    });
    // linked is false only when opening the link failed, in which case no status was requested at
    // all.
    if (!linked) {
        // the range stays unknown without a word: the link reports its own faults
        m_instrumentFirst = m_instrumentLast = CTime(CTime::kInvalid);
        return false;
    }
    // The link worked but no status of this family came back, taken to mean the chosen instrument
    // does not match; both ends become unknown.
    if (!read) {
        ui::ErrorBox(this, QStringLiteral("Zvolený přístroj neodpovídá !"));
        first = last = CTime(CTime::kInvalid);
    }
    m_instrumentFirst = first;
    m_instrumentLast = last;
    return read;
}

void CZaplatovatArchivDlg::ShowInstrumentRange()
{
    // Both ends must be known; one known end alone still shows "Nelze určit."
    m_instrumentRange->setText(m_instrumentFirst.IsValid() && m_instrumentLast.IsValid()
                                   ? RangeText(m_instrumentFirst, m_instrumentLast)
                                   : QStringLiteral("Nelze určit."));
}

CTime CZaplatovatArchivDlg::InstrumentTime(bool from) const
{
    return from ? m_instrumentFirst : m_instrumentLast;
}

void CZaplatovatArchivDlg::OfferInstrumentChoices()
{
    for (bool from : {true, false}) {
        QComboBox* combo = from ? m_fromChoice : m_toChoice;
        // Item 1 of each combo is enabled only while that end's instrument time is valid; the cast
        // succeeds for the combo's default model.
        const bool known = InstrumentTime(from).IsValid();
        // An end the instrument did not tell has no time to show or start at.
        if (auto* items = qobject_cast<QStandardItemModel*>(combo->model()))
            items->item(1)->setEnabled(known);
        // Both the shown index and the stored choice are checked, since either may still name the
        // instrument end after the range turned unknown.
        if (!known && (combo->currentIndex() == 1 || (from ? m_fromChoiceValue : m_toChoiceValue) == 1)) {
            combo->setCurrentIndex(0);
            OnChoice(from, 0);
        }
    }
}

// Stores only; ShowTimes must follow for the pickers to show it.
void CZaplatovatArchivDlg::SetTimes(bool from, CTime time)
{
    (from ? m_fromTime : m_toTime) = time;
}

void CZaplatovatArchivDlg::ShowTimes()
{
    for (bool from : {true, false}) {
        const QDateTime value = ToDateTime(from ? m_fromTime : m_toTime);
        // Blocked so that setting the values emits no picker signal back into the edit handlers.
        const QSignalBlocker blockDate(DatePicker(from));
        const QSignalBlocker blockTime(TimePicker(from));
        // Both pickers get the full date-time; each shows only its part by its display format, so
        // the date picker also carries the shown time of day.
        DatePicker(from)->setDateTime(value);
        TimePicker(from)->setDateTime(value);
    }
}

void CZaplatovatArchivDlg::OnFromChoice(int choice) { OnChoice(true, choice); }

void CZaplatovatArchivDlg::OnToChoice(int choice) { OnChoice(false, choice); }

void CZaplatovatArchivDlg::OnChoice(bool from, int choice)
{
    // Choosing the instrument end without a known time falls back to the archive end, and the
    // combo is reset to match.
    if (choice == 1 && !InstrumentTime(from).IsValid()) {
        choice = 0;
        (from ? m_fromChoice : m_toChoice)->setCurrentIndex(0);
    }
    (from ? m_fromChoiceValue : m_toChoiceValue) = choice;
    // Choice 2 keeps the current time, so the pickers start from the time the end had before.
    if (choice == 0)
        SetTimes(from, from ? m_archiveStart : m_archiveEnd);
    else if (choice == 1)
        SetTimes(from, InstrumentTime(from));
    DatePicker(from)->setEnabled(choice == 2);
    TimePicker(from)->setEnabled(choice == 2);
    ShowTimes();
}

void CZaplatovatArchivDlg::OnInstrumentChanged()
{
    ReadInstrumentRange();
    ShowInstrumentRange();
    OfferInstrumentChoices();
    // Ends following the instrument take the new range; OfferInstrumentChoices may already have
    // switched them to 0.
    if (m_fromChoiceValue == 1)
        SetTimes(true, m_instrumentFirst);
    if (m_toChoiceValue == 1)
        SetTimes(false, m_instrumentLast);
    ShowTimes();
}

void CZaplatovatArchivDlg::OnDateEdited(bool from)
{
    // The date picker's hidden time part is the last shown time, so changing the day keeps the
    // time of day.
    SetTypedTime(from, FromDateTime(DatePicker(from)->dateTime()));
}

void CZaplatovatArchivDlg::OnTimeEdited(bool from)
{
    const QDate date = DatePicker(from)->date();
    const QTime time = TimePicker(from)->time();
    // Day from the date picker and time of day from the time picker; a result that is not a valid
    // time is dropped by SetTypedTime.
    SetTypedTime(from, CTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()));
}

void CZaplatovatArchivDlg::SetTypedTime(bool from, CTime time)
{
    // A time no archive can hold leaves the last one standing.
    if (time.IsValid())
        SetTimes(from, time);
    // Always redrawn, so a refused entry snaps the pickers back to the stored time.
    ShowTimes();
}

void CZaplatovatArchivDlg::accept()
{
    // Indices are captured here because StartPatchDownload runs after the dialog has closed.
    m_selected = m_instrument->currentIndex();
    m_fromChoiceValue = m_fromChoice->currentIndex();
    m_toChoiceValue = m_toChoice->currentIndex();
    QDialog::accept();
}

void CZaplatovatArchivDlg::StartPatchDownload()
{
    const std::vector<IPatchInstrument*> instruments = InstrumentsOfKind();
    // Returns without a word when the selection is out of range, the host has no download
    // callback, or there is no archive.
    if (m_selected < 0 || m_selected >= int(instruments.size()) || !m_host.startIntervalDownload || !m_archive)
        return;
    // the archive may have grown since the dialog opened
    m_archive->GetRecordTimeRange(m_archiveStart, m_archiveEnd);
    // Only ends set to the archive follow its new range; instrument and typed ends keep their
    // stored times.
    if (m_fromChoiceValue == 0)
        m_fromTime = m_archiveStart;
    if (m_toChoiceValue == 0)
        m_toTime = m_archiveEnd;
    // Only "the instrument's data" leaves an end open: an archive time or a
    // typed one bounds the download.
    m_host.startIntervalDownload(*instruments[std::size_t(m_selected)], m_fromTime, m_toTime,
                                 m_fromChoiceValue == 1 ? 1 : 0, m_toChoiceValue == 1 ? 1 : 0, m_path);
}

// These read what the fields show, not the stored times.
QString CZaplatovatArchivDlg::InstrumentRangeText() const { return m_instrumentRange->text(); }
QString CZaplatovatArchivDlg::ArchiveRangeText() const { return m_archiveRange->text(); }
QString CZaplatovatArchivDlg::ArchivePathText() const { return m_archivePath->text(); }
QString CZaplatovatArchivDlg::StoredNameText() const { return m_storedName->text(); }
