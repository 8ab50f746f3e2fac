/*
 * Builds and prints settings reports and provides the property-sheet base that the settings
 * windows share. StartSettingsReport heads a report with its title and a time stamp taken from a
 * clock that can be replaced. PrintSettingsReport has the user choose a printer first and calls
 * the builder only after that. CSettingsSheetBase adds load, save and print icon buttons in the
 * sheet's bottom strip, places them again on every show and resize, and offers a context menu that
 * reaches the same three handlers. CreateAllPages activates each page not yet initialised, then
 * returns to the page that was active.
 */
#include "controllers/settings/SettingsSheetBase.h"

#include "platform/StringTable.h"
#include "platform/ui/Artwork.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/MessageBox.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>

namespace controllers {

namespace {

// The clock StartSettingsReport reads; while it is empty the system's current time is used.
std::function<QDateTime()>& PrintClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

// An empty function brings back the system clock, since StartSettingsReport only calls a clock
// that is set.
void SetSettingsPrintClock(std::function<QDateTime()> clock)
{
    PrintClock() = std::move(clock);
}

CSettingsReport StartSettingsReport(const QString& title)
{
    CSettingsReport report;
    // The time on the user's clock, as every window shows it: a printout
    // an hour or two off the clock on the wall is plainly wrong.
    const QDateTime now = PrintClock() ? PrintClock()() : QDateTime::currentDateTime();
    report.Head(title);
    // The time is converted to local time before it is formatted, so an injected clock may return
    // any time zone; the year has two digits, e.g. "05.03.24 14:07:09".
    report.Head(now.toLocalTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss")));
    report.Empty();
    return report;
}

void PrintSettingsReport(QWidget* parent, const QString& instrumentName, const QString& title,
                         const std::function<CSettingsReport()>& build)
{
    QPrinter printer(QPrinter::HighResolution);
    // QString::replace swaps every "%s" in the job string for the instrument's name.
    printer.setDocName(platform::LoadString(platform::IDS_JOB_DEVICE_SETTINGS).replace(QStringLiteral("%s"), instrumentName));
    if (!ChoosePrinter(printer, parent))
        return;
    // The report is built only after a printer was chosen, so a cancelled dialog builds nothing.
    const CSettingsReport report = build();
    if (!report.Print(printer, title))
        ui::ErrorBox(parent, QStringLiteral("Nastavení se nepodařilo vytisknout."), ui::MsgButtons::Ok,
                     ui::MsgIcon::Warning);
}

CSettingsSheetBase::CSettingsSheetBase(const QString& title, QWidget* parent, const IconTips& tips)
    : ui::CPropertySheet(title, parent)
{
    // Each button is found by its object name, the number of its id, as with the sheet's own
    // buttons.
    m_load = new QPushButton(this);
    m_load->setObjectName(QString::number(IdLoad));
    m_load->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_load->setToolTip(tips.load);
    m_save = new QPushButton(this);
    m_save->setObjectName(QString::number(IdSave));
    m_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_save->setToolTip(tips.save);
    m_print = new QPushButton(this);
    m_print->setObjectName(QString::number(IdPrint));
    m_print->setIcon(ui::PrintIcon());
    m_print->setToolTip(tips.print);
    // With autoDefault off, a focused icon button does not become the default button that Enter
    // presses.
    for (QPushButton* b : {m_load, m_save, m_print})
        b->setAutoDefault(false);
    connect(m_load, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_print, &QPushButton::clicked, this, [this] { OnPrint(); });
}

void CSettingsSheetBase::PlaceIconButtons()
{
    // The icon size h is the reference button's height plus m_extra. The margin g is the space
    // under that button's bottom edge less 2, but at least 2. Example: g 9 and h 24 put the
    // buttons at x 9, 36 and 63, leaving gaps of g/3 = 3 between them.
    QPushButton* reference = Button(m_reference);
    const int h = reference->height() + m_extra;
    const int g = qMax(2, height() - reference->mapTo(this, QPoint(0, reference->height())).y() - 2);
    const int top = height() - g - h;
    m_load->setGeometry(g, top, h, h);
    m_save->setGeometry(4 * g / 3 + h, top, h, h);
    m_print->setGeometry(5 * g / 3 + 2 * h, top, h, h);
    // Raised so that they lie above the sheet's own widgets in the same strip.
    for (QPushButton* b : {m_load, m_save, m_print})
        b->raise();
}

void CSettingsSheetBase::showEvent(QShowEvent* event)
{
    ui::CPropertySheet::showEvent(event);
    Button(IdApplyNow)->setEnabled(true);
    PlaceIconButtons();
}

void CSettingsSheetBase::resizeEvent(QResizeEvent* event)
{
    ui::CPropertySheet::resizeEvent(event);
    PlaceIconButtons();
}

void CSettingsSheetBase::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu lists save, load and print, and reaches the same handlers as the buttons.
    ui::ExecContextMenu(*this, event->globalPos(), [this](QMenu& menu) {
        menu.addAction(QStringLiteral("Uložit jako"), this, [this] { OnSave(); });
        menu.addAction(QStringLiteral("Načíst z"), this, [this] { OnLoad(); });
        menu.addAction(QStringLiteral("Tiskni"), this, [this] { OnPrint(); });
    });
}

void CSettingsSheetBase::CreateAllPages()
{
    // Before the sheet is shown no page is active and none can be made.
    const int active = GetActiveIndex();
    if (active < 0)
        return;
    // Activating a page is what initialises it, so each page is activated once at most, and the
    // page that was active is restored afterwards.
    for (int i = 0; i < GetPageCount(); ++i) {
        if (!GetPage(i)->IsInitialised())
            SetActivePage(i);
    }
    SetActivePage(active);
}

} // namespace controllers
