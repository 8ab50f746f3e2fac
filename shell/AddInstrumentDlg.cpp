/*
 * Edits one instrument entry (CPristroj): its name, address, port, telephone number, type,
 * recording and display switches, archive file and the advanced intervals. SetEntry picks the
 * entry, and the next showEvent reads it into the controls once, so a dialog shown again keeps
 * what the user typed. Signals from the type, port, interval and check controls keep dependent
 * lists and enabled states in step, and the advanced check shows or hides its group and resizes
 * the dialog. The button row lies outside the layout and is placed in dialog units by
 * PlaceButtons. accept checks name, address, type and archive folder in that order and only then
 * writes every field back.
 */
#include "shell/AddInstrumentDlg.h"

#include "platform/ui/HtmlHelp.h"
#include "shell/FamilyDescriptor.h"

#include "archive/store/ArchivSettingsCheck.h"
#include "link/PortList.h"
#include "link/Pristroj.h"
#include "model/Iden.h"
#include "platform/StringTable.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/InstrumentTask.h"
#include "platform/ui/MessageBox.h"
#include "shell/DlgControls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using dlg::Named;
using dlg::Text;

// Each port item carries the bare port name under kRoleName, which is what is stored in m_com and
// passed to identification, and the port kind under kRoleKind, which UpdateControls tests for a
// modem; the shown text may add a description.
constexpr int kRoleName = Qt::UserRole;
constexpr int kRoleKind = Qt::UserRole + 1;
// A kind the port list never makes; kept out of the list for a Qorin.
constexpr int kBusPortKind = 1;

// accept uses the combo's index directly into kOverwritePeriods, so the order of these texts must
// follow that table.
const char* const kOverwriteTexts[] = {"1 den", "2 dny", "7 dnu", "14 dnů", "1 měsíc"};

// The dialog's geometry in dialog units: 184 wide, its margins 7; the
// advanced check, OK and "Konec" in a row 14 high, at the left edges and
// widths below, 7 above the bottom edge: at 234 while the advanced part is
// hidden, at 334 while it shows.
constexpr int kWidthDlu = 184;
constexpr int kMarginDlu = 7;
constexpr int kButtonHeightDlu = 14;
constexpr int kButtonsTopDlu = 234;
constexpr int kButtonsTopAdvancedDlu = 334;
// The top layout's bottom margin adds this gap to the row's height and margin, reserving 7 + 14 +
// 4 = 25 units below the other controls.
constexpr int kButtonGapDlu = 4;
// One button of the hand-placed row: its control id, as looked up by Control<QWidget>, and its
// left edge and width in dialog units.
struct ButtonPlace {
    int id;
    int left;
    int width;
};
// Ids 1 and 2 are the OK and "Konec" buttons made in BuildControls; "Konec" spans 138 to 177,
// which leaves the 7-unit margin to the 184-unit width.
constexpr ButtonPlace kButtonPlaces[] = {
    {CAddInstrumentDlg::IdAdvanced, 7, 85}, {1, 96, 39}, {2, 138, 39}};
// Offered measuring intervals in seconds, ascending; SelectMeasuringInterval relies on that order
// when it inserts an entry's value that is not listed.
const int kMeasuringIntervals[] = {2, 5, 10, 15, 30, 60};

} // namespace

// Controls are built at once but stay empty until the first show after SetEntry.
CAddInstrumentDlg::CAddInstrumentDlg(const CFamilyList& families, CPortList& ports, const QString& dataFolder,
                                     bool subFolders, QWidget* parent)
    : QDialog(parent), m_families(families), m_ports(ports), m_dataFolder(dataFolder), m_subFolders(subFolders)
{
    ui::SetHelpId(this, 130);
    setWindowTitle(Text("Přidat přístroj"));
    BuildControls();
}

void CAddInstrumentDlg::BuildControls()
{
    // The controls above the button row keep to the dialog's margins and end
    // a little above the row; the row itself stands where its dialog units
    // put it (PlaceButtons).
    const QFont f = font();
    // The bottom margin keeps the layout's controls clear of the button row, which PlaceButtons
    // places by hand.
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(ui::DluToPixelsX(kMarginDlu, f), ui::DluToPixelsY(kMarginDlu, f),
                            ui::DluToPixelsX(kMarginDlu, f),
                            ui::DluToPixelsY(kMarginDlu + kButtonHeightDlu + kButtonGapDlu, f));
    auto* form = new QFormLayout;
    top->addLayout(form);

    m_name = Named(new QLineEdit, IdName);
    form->addRow(Text("Název přístroje:"), m_name);
    m_address = Named(new QLineEdit, IdAddress);
    // Only 0 to 65535 can be typed; an empty field is read as 0 by AddressTyped.
    m_address->setValidator(new QIntValidator(0, 65535, m_address));
    form->addRow(Text("Adresa přístroje:"), m_address);
    m_port = Named(new QComboBox, IdPort);
    // A long port description must not widen the dialog past its size.
    m_port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_port->setMinimumContentsLength(12);
    form->addRow(Text("Port:"), m_port);
    m_telephone = Named(new QLineEdit, IdTelephone);
    form->addRow(Text("Telefonní číslo:"), m_telephone);

    auto* typeRow = new QHBoxLayout;
    m_type = Named(new QComboBox, IdType);
    // Each item's data is the family's type number, read back by SelectedType; with no item
    // selected that reads as 0, which accept treats as no type.
    for (const CFamilyDescriptor& family : m_families.All())
        m_type->addItem(family.typeText, family.type);
    auto* identify = Named(new QPushButton(Text("auto")), IdIdentify);
    typeRow->addWidget(m_type, 1);
    typeRow->addWidget(identify);
    form->addRow(Text("Typ:"), typeRow);

    m_measure = Named(new QCheckBox(Text("Aktivní přístroj")), IdMeasure);
    m_show = Named(new QCheckBox(Text("Zobrazení aktuálních dat")), IdShow);
    m_panel = Named(new QCheckBox(Text("Plovoucí okno")), IdPanel);
    m_record = Named(new QCheckBox(Text("Záznam do souboru")), IdRecord);
    for (QCheckBox* box : {m_measure, m_show, m_panel, m_record})
        top->addWidget(box);

    auto* fileRow = new QHBoxLayout;
    m_file = Named(new QLineEdit, IdArchiveFile);
    auto* browse = Named(new QPushButton(Text("...")), IdBrowse);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto* fileForm = new QFormLayout;
    fileForm->addRow(Text("Archivní soubor:\n(bez přípony)"), fileRow);
    m_overwrite = Named(new QComboBox, IdOverwritePeriod);
    for (const char* text : kOverwriteTexts)
        m_overwrite->addItem(Text(text));
    fileForm->addRow(Text("Délka záznamu:"), m_overwrite);
    top->addLayout(fileForm);

    m_sync = Named(new QCheckBox(Text("Synchronizovat čas s PC")), IdSynchronise);
    top->addWidget(m_sync);

    // The advanced group starts hidden and follows the advanced check through UpdateControls.
    m_advancedPart = Named(new QGroupBox, 1121);
    auto* advanced = new QVBoxLayout(m_advancedPart);
    // Its longest label and a combo of a few digits fit the dialog's width,
    // 3 units from the frame and from each other.
    advanced->setContentsMargins(ui::DluToPixelsX(3, f), ui::DluToPixelsY(3, f), ui::DluToPixelsX(3, f),
                                 ui::DluToPixelsY(3, f));
    auto* note = Named(new QLabel(Text("Nevhodná změna těchto údajů může negativně ovlivnit výkon aplikace !")),
                       IdAdvancedNote);
    note->setWordWrap(true);
    advanced->addWidget(note);
    auto* advancedForm = new QFormLayout;
    advancedForm->setHorizontalSpacing(ui::DluToPixelsX(3, f));
    m_measuring = Named(new QComboBox, IdMeasuringInterval);
    for (int seconds : kMeasuringIntervals)
        m_measuring->addItem(QString::number(seconds), seconds);
    advancedForm->addRow(Named(new QLabel(Text("Interval aktualizace (s):")), 1080), m_measuring);
    m_recording = Named(new QComboBox, IdRecordingInterval);
    // Filled by FillRecordingIntervals from the measuring interval chosen above.
    advancedForm->addRow(Text("Minimalni zobrazovaný interval (min):"), m_recording);
    advanced->addLayout(advancedForm);
    m_cyclic = Named(new QCheckBox(Text("Cyklický záznam")), IdCyclic);
    advanced->addWidget(m_cyclic);
    top->addWidget(m_advancedPart);
    top->addStretch(1);

    // These three are children of the dialog but are not in any layout, so PlaceButtons sets their
    // geometry on every fit and resize.
    m_advanced = Named(new QCheckBox(Text("   Pokročilé nastavení"), this), IdAdvanced);
    auto* ok = Named(new QPushButton(Text("OK"), this), 1);
    auto* cancel = Named(new QPushButton(Text("Konec"), this), 2);
    ok->setDefault(true);
    // Hiding the group before the first fit sizes the dialog for the button row at 234.
    m_advancedPart->setVisible(false);
    FitToDialogUnits();

    connect(ok, &QPushButton::clicked, this, &CAddInstrumentDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAddInstrumentDlg::reject);
    connect(identify, &QPushButton::clicked, this, &CAddInstrumentDlg::OnIdentify);
    connect(browse, &QPushButton::clicked, this, &CAddInstrumentDlg::OnBrowse);
    connect(m_name, &QLineEdit::textEdited, this, &CAddInstrumentDlg::OnNameChanged);
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { OnTypeChanged(); });
    // A new measuring interval rebuilds the recording list's labels and keeps its selected index.
    connect(m_measuring, &QComboBox::currentIndexChanged, this, [this] { FillRecordingIntervals(); });
    // Each toggle re-evaluates enabled states; the advanced check also shows or hides its group.
    for (QCheckBox* box : {m_measure, m_record, m_advanced})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(m_port, &QComboBox::currentIndexChanged, this, [this] {
        m_port->setToolTip(m_port->currentText());
        UpdateControls();
    });
}

// When live is null it falls back to the entry; clearing m_filled makes the next show read this
// entry into the controls.
void CAddInstrumentDlg::SetEntry(CPristroj* entry, bool isNew, CPristroj* live)
{
    m_entry = entry;
    m_isNew = isNew;
    m_live = live ? live : entry;
    m_filled = false;
}

// Filling waits for the first show after SetEntry, so showing the dialog again does not discard
// the user's edits.
void CAddInstrumentDlg::showEvent(QShowEvent* event)
{
    if (!m_filled) {
        m_filled = true;
        FillControls();
    }
    QDialog::showEvent(event);
}

// The list is rebuilt with signals blocked, so its intermediate states do not run UpdateControls;
// the selection is kept by port name across the rebuild.
void CAddInstrumentDlg::FillPorts(bool refresh)
{
    const QString previous = m_port->currentData(kRoleName).toString();
    if (refresh)
        m_ports.Refresh();
    m_port->blockSignals(true);
    m_port->clear();
    const bool busPorts = m_families.UsesBusPorts(SelectedType());
    for (const CPortEntry& port : m_ports.Entries()) {
        if (port.kind == kBusPortKind && !busPorts)
            continue;
        // For a port "COM3" described as "USB" the item reads "COM3 ( USB )"; without a
        // description it reads "COM3 " with a trailing space.
        const QString text = port.description.isEmpty() ? port.name + QStringLiteral(" ")
                                                        : port.name + QStringLiteral(" ( ") + port.description +
                                                              QStringLiteral(" )");
        m_port->addItem(text);
        m_port->setItemData(m_port->count() - 1, port.name, kRoleName);
        m_port->setItemData(m_port->count() - 1, port.kind, kRoleKind);
    }
    // On the first fill nothing is selected yet, so the entry's stored port is looked for instead.
    const QString wanted = previous.isEmpty() && m_entry ? m_entry->m_com : previous;
    int index = m_port->findData(wanted, kRoleName);
    // An instrument keeps its port while the port is away (unplugged).
    if (index < 0 && m_entry && wanted == m_entry->m_com && !wanted.isEmpty()) {
        m_port->addItem(wanted + QStringLiteral(" "));
        index = m_port->count() - 1;
        m_port->setItemData(index, wanted, kRoleName);
        // An absent port counts as serial, so the telephone field stays disabled for it.
        m_port->setItemData(index, kPortKindSerial, kRoleKind);
    }
    m_port->setCurrentIndex(index >= 0 ? index : 0);
    m_port->blockSignals(false);
    // The box keeps the dialog's width, so a long line name is cut in it:
    // the opened list shows every entry whole, and the box names its own
    // on hover.
    const QFontMetrics metrics = m_port->view()->fontMetrics();
    int widest = 0;
    for (int i = 0; i < m_port->count(); ++i) {
        m_port->setItemData(i, m_port->itemText(i), Qt::ToolTipRole);
        widest = std::max(widest, metrics.horizontalAdvance(m_port->itemText(i)));
    }
    // The item's own margins and a scroll bar's room.
    m_port->view()->setMinimumWidth(widest + 4 * metrics.averageCharWidth()
                                    + m_port->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_port->setToolTip(m_port->currentText());
}

// The type is set first, with signals blocked so OnTypeChanged cannot overwrite m_rememberedSync
// before it is read, and m_shownType is set before FillPorts, which filters ports by the selected
// type.
void CAddInstrumentDlg::FillControls()
{
    if (!m_entry)
        return;
    const CPristroj& e = *m_entry;
    m_type->blockSignals(true);
    // A type not offered in the list falls back to the first family.
    m_type->setCurrentIndex(std::max(0, m_type->findData(e.GetType())));
    m_type->blockSignals(false);
    m_shownType = SelectedType();
    FillPorts(true);
    m_name->setText(e.m_nazev);
    // The address is shown as unsigned, so a stored short of -1 appears as 65535; accept casts it
    // back to short.
    m_address->setText(QString::number(static_cast<unsigned short>(e.m_adresa)));
    m_telephone->setText(e.m_telCislo);
    m_file->setText(e.m_soubor);
    m_show->setChecked(e.m_zobrazovat != 0);
    m_record->setChecked(e.m_zaznamenavat != 0);
    m_measure->setChecked(e.m_merit != 0);
    m_panel->setChecked(e.m_onp != 0);
    // The stored flag is kept even for a type that cannot synchronise, so switching to one that
    // can restores it, and accept writes it back unchanged for one that cannot.
    m_rememberedSync = e.m_synchronizovat;
    m_sync->setChecked(TypeSynchronises(m_shownType) && e.m_synchronizovat != 0);

    // A period matching none of kOverwritePeriods[0] to [3] selects index 4, the last of the five
    // texts.
    int period = 4;
    for (int i = 0; i < 4; ++i)
        if (e.m_intervalPrepisovani == kOverwritePeriods[i])
            period = i;
    m_overwrite->setCurrentIndex(period);
    m_cyclic->setChecked(e.m_prepisovat != 0);

    // The measuring interval must be selected before the recording list is rebuilt, because the
    // recording labels are multiples of it.
    SelectMeasuringInterval(e.m_intervalMereni);
    FillRecordingIntervals();
    int recording = 0;
    for (int i = 0; i < 4; ++i)
        if (e.m_intervalZapisovani == kRecordingIntervals[i])
            recording = i;
    m_recording->setCurrentIndex(recording);

    if (m_isNew) {
        m_name->selectAll();
        m_name->setFocus();
    } else {
        setWindowTitle(platform::LoadString(platform::IDS_TITLE_DEVICE_PROPERTIES));
    }
    UpdateControls();
}

// An interval missing from the list is inserted at its ascending place: 20 passes 2, 5, 10 and 15
// and goes in at index 4, before 30.
void CAddInstrumentDlg::SelectMeasuringInterval(int seconds)
{
    int index = m_measuring->findData(seconds);
    if (index < 0) {
        index = 0;
        while (index < m_measuring->count() && m_measuring->itemData(index).toInt() < seconds)
            ++index;
        m_measuring->insertItem(index, QString::number(seconds), seconds);
    }
    m_measuring->setCurrentIndex(index);
}

// The labels are 1 to 4 times the measuring interval (15 gives 15, 30, 45, 60), but only the index
// is kept: accept maps it through kRecordingIntervals. An index outside 0 to 3 becomes 0.
void CAddInstrumentDlg::FillRecordingIntervals()
{
    const int selection = m_recording->currentIndex();
    const int seconds = m_measuring->currentData().toInt();
    m_recording->clear();
    for (int factor = 1; factor <= 4; ++factor)
        m_recording->addItem(QString::number(seconds * factor));
    m_recording->setCurrentIndex(selection >= 0 && selection < 4 ? selection : 0);
}

// Only a new entry gets a default archive file from its name; textEdited fires on typing, not on
// setText, so FillControls does not trigger this.
void CAddInstrumentDlg::OnNameChanged(const QString& name)
{
    if (!m_isNew)
        return;
    m_file->setText(CPristroj::DefaultArchiveFile(m_dataFolder, m_subFolders, name));
}

int CAddInstrumentDlg::SelectedType() const
{
    return m_type->currentData().toInt();
}

bool CAddInstrumentDlg::TypeSynchronises(int type) const
{
    return m_families.CanDownload(type);
}

// The sync state of the previous type is remembered only if that type could synchronise. Ports are
// refilled only when bus-port use changes and the controls hold an entry's data.
void CAddInstrumentDlg::OnTypeChanged()
{
    const int type = SelectedType();
    const bool wasSync = TypeSynchronises(m_shownType);
    if (wasSync)
        m_rememberedSync = m_sync->isChecked() ? 1 : 0;
    m_sync->setChecked(TypeSynchronises(type) && m_rememberedSync != 0);
    const bool portsDiffer = m_families.UsesBusPorts(m_shownType) != m_families.UsesBusPorts(type);
    m_shownType = type;
    if (portsDiffer && m_filled)
        FillPorts(false);
    UpdateControls();
}

void CAddInstrumentDlg::UpdateControls()
{
    const bool measure = m_measure->isChecked();
    m_show->setEnabled(measure);
    m_panel->setEnabled(measure);
    m_record->setEnabled(measure);
    m_telephone->setEnabled(m_port->currentData(kRoleKind).toInt() == kPortKindModem);
    const bool record = m_record->isChecked();
    m_overwrite->setEnabled(record);
    m_cyclic->setEnabled(record);
    m_sync->setEnabled(TypeSynchronises(SelectedType()));
    // The two are equal exactly when the group's visibility disagrees with the check, so the
    // dialog is refitted only on a real change.
    if (m_advancedPart->isHidden() == m_advanced->isChecked()) {
        m_advancedPart->setVisible(m_advanced->isChecked());
        FitToDialogUnits();
    }
}

int CAddInstrumentDlg::ButtonsTopDlu() const
{
    return m_advanced->isChecked() ? kButtonsTopAdvancedDlu : kButtonsTopDlu;
}

// Hidden, the dialog aims at 184 by 234 + 14 + 7 = 255 units; with the advanced part it aims at
// 355 units high.
void CAddInstrumentDlg::FitToDialogUnits()
{
    // The layout first takes in the part shown or hidden, so that the size
    // it needs is that of now; a font that needs more room gets it.
    layout()->activate();
    const QSize wanted = ui::DluToPixels(QSize(kWidthDlu, ButtonsTopDlu() + kButtonHeightDlu + kMarginDlu), font());
    resize(wanted.expandedTo(minimumSizeHint()));
    PlaceButtons();
}

void CAddInstrumentDlg::PlaceButtons()
{
    const QFont f = font();
    const int bottom = ButtonsTopDlu() + kButtonHeightDlu + kMarginDlu;
    // A dialog grown past its dialog units keeps the row as far above its
    // bottom edge.
    const int shift = height() - ui::DluToPixelsY(bottom, f);
    for (const ButtonPlace& place : kButtonPlaces) {
        QRect r = ui::DluToPixels(QRect(place.left, ButtonsTopDlu(), place.width, kButtonHeightDlu), f);
        r.translate(0, shift);
        if (QWidget* button = Control<QWidget>(place.id))
            button->setGeometry(r);
    }
}

// The row lies outside the layout, so every resize must place it again.
void CAddInstrumentDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceButtons();
}

// The address is checked before anything is sent. Without an entry no link manager is passed, and
// the task runs while the dialog stays responsive.
void CAddInstrumentDlg::OnIdentify()
{
    if (!CheckAddressField(m_name->text()))
        return;
    CIden iden;
    QString error;
    int probe = -1;
    const QString port = m_port->currentData(kRoleName).toString();
    const WORD address = static_cast<WORD>(AddressTyped());
    const QString number = m_telephone->text();
    CLinkManager* manager = m_entry ? m_entry->LinkManager() : nullptr;
    // The line may be another's to dial first, and a silent address takes
    // seconds of retries: the windows are served meanwhile.
    bool told = false;
    const bool identified = ui::RunInstrumentTask(this, [&] {
        return CPristroj::IdentifyInstrument(manager, iden, port, address, number, error, probe, &told) != FALSE;
    });
    if (!identified) {
        // A failed dial is told in its own dialog, which waits for the user.
        if (!told)
            ui::ErrorBox(this, error, ui::MsgButtons::Ok, ui::MsgIcon::Error);
        return;
    }
    // Type 0 or a type missing from the combo is reported as unknown; otherwise selecting it fires
    // OnTypeChanged like a user choice.
    const int type = m_families.TypeOfIdentification(iden.family, iden.model);
    const int index = m_type->findData(type);
    if (type == 0 || index < 0) {
        ui::ErrorBox(this, platform::LoadString(platform::IDS_UNKNOWN_DEVICE_TYPE), ui::MsgButtons::Ok,
                     ui::MsgIcon::Error);
        return;
    }
    m_type->setCurrentIndex(index);
    // The instrument is polled at the address it answered from, not at the
    // one it was asked at.
    if (probe >= 0)
        m_address->setText(QString::number(probe));
}

// Returns an empty string when the name is acceptable, otherwise the message to show.
QString CAddInstrumentDlg::CheckInstrumentName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Zadejte název přístroje.");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("Název přístroje je příliš dlouhý (nejvýše %1 znaků).").arg(kMaxNameLength);
    if (!archive::IsPlainFileName(name))
        return QStringLiteral("Název přístroje nesmí obsahovat znaky „/“, „\\“, „:“, „..“ ani řídicí znaky.");
    return QString();
}

// An empty or non-numeric field counts as address 0.
int CAddInstrumentDlg::AddressTyped() const
{
    bool number = false;
    const int address = m_address->text().toInt(&number);
    return number ? address : 0;
}

// Shows CPristroj::CheckAddress's message, if any, as a warning and puts focus back on the address
// field.
bool CAddInstrumentDlg::CheckAddressField(const QString& name)
{
    const QString problem = CPristroj::CheckAddress(name, AddressTyped());
    if (problem.isEmpty())
        return true;
    ui::ErrorBox(this, problem, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
    m_address->selectAll();
    m_address->setFocus();
    return false;
}

// The family's archive ending is offered as the filter and suggested suffix; the chosen path is
// stored in native separators without that ending, matched case-insensitively.
void CAddInstrumentDlg::OnBrowse()
{
    const CFamilyDescriptor* family = m_families.Find(SelectedType());
    if (!family)
        return;
    const QString extension = family->archiveEnding;
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), m_file->text() + extension,
                                                        QStringLiteral("*") + extension);
    if (chosen.isEmpty())
        return;
    QString path = QDir::toNativeSeparators(chosen);
    if (path.endsWith(extension, Qt::CaseInsensitive))
        path.chop(extension.size());
    m_file->setText(path);
}

// The checks run in a fixed order and each failure returns with focus on its field; no field of
// the entry changes until all have passed. Without an entry or with type 0 the dialog is rejected
// instead.
void CAddInstrumentDlg::accept()
{
    if (!m_entry) {
        QDialog::reject();
        return;
    }
    const int type = SelectedType();
    if (const QString problem = CheckInstrumentName(m_name->text()); !problem.isEmpty()) {
        ui::ErrorBox(this, problem, ui::MsgButtons::Ok, ui::MsgIcon::Warning);
        m_name->selectAll();
        m_name->setFocus();
        return;
    }
    if (!CheckAddressField(m_name->text()))
        return;
    if (type == 0) {
        QDialog::reject();
        return;
    }
    if (m_record->isChecked() && !CheckDataDirectory(this, m_file->text(), type - 1, TRUE, &m_entry->Host())) {
        m_file->selectAll();
        m_file->setFocus();
        return;
    }
    CPristroj& e = *m_entry;
    e.m_adresa = static_cast<short>(AddressTyped());
    e.m_com = m_port->currentData(kRoleName).toString();
    e.m_telCislo = m_telephone->text();
    e.m_merit = m_measure->isChecked();
    e.m_nazev = m_name->text();
    e.m_soubor = m_file->text();
    e.m_zobrazovat = m_show->isChecked();
    e.m_intervalMereni = m_measuring->currentData().toInt();
    // max(0, …) keeps an unselected combo's -1 from indexing before either table.
    e.m_intervalZapisovani = kRecordingIntervals[std::max(0, m_recording->currentIndex())];
    e.m_intervalPrepisovani = kOverwritePeriods[std::max(0, m_overwrite->currentIndex())];
    e.m_prepisovat = m_cyclic->isChecked();
    e.m_zaznamenavat = m_record->isChecked();
    // For a type that cannot synchronise the disabled check is ignored and the remembered flag is
    // kept.
    e.m_synchronizovat = TypeSynchronises(type) ? m_sync->isChecked() : m_rememberedSync;
    e.SetType(type, FALSE);
    e.m_onp = m_panel->isChecked();
    QDialog::accept();
}
