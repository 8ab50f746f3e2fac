/*
 * Implements the floating instrument panels and the registry that finds them by subject. The
 * registry holds guarded pointers, so a panel deleted by any path simply reads as absent there. A
 * panel's state is read by LoadState under "pristroje\<name>" and written back by SaveState from
 * the destructor, so both Close and a self-close via deleteLater keep it. Menu choices and the
 * close box become requests posted to the registry's receiver with the subject; lacking a receiver
 * or a live subject, the panel closes itself or opens settings itself. SetChildren must precede
 * LoadState, whose ToggleData call uses both children.
 */
#include "platform/ui/PanelFrame.h"

#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/MenuCommand.h"
#include "platform/ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace ui {

namespace {

// Default for the four placement keys that marks a key as absent; LoadState restores a geometry
// only when none of them comes back as this value.
constexpr int kPanelUnset = 0x7FFFFFFF;

platform::SettingsSection Section(const QString& name)
{
    return platform::SettingsSection({QStringLiteral("pristroje"), name});
}

// Keys are one-based: index 0 gives "p_tab1", index 2 gives "p_tab3".
QString TabKey(int index)
{
    return QStringLiteral("p_tab%1").arg(index + 1);
}

} // namespace

// The QPointer yields null once the panel has been destroyed, so an entry outliving its panel is
// reported as no panel.
CPanelFrame* CPanelRegistry::Find(const void* subject) const
{
    const auto it = m_panels.find(subject);
    return it == m_panels.end() ? nullptr : it->second.data();
}

void CPanelRegistry::Add(const void* subject, CPanelFrame* frame)
{
    m_panels[subject] = frame;
}

void CPanelRegistry::Update(const void* subject) const
{
    if (CPanelFrame* frame = Find(subject))
        frame->UpdatePanel();
}

void CPanelRegistry::Close(const void* subject)
{
    const auto it = m_panels.find(subject);
    if (it == m_panels.end())
        return;
    // The frame's destructor runs SaveState before the entry is erased; a panel already gone makes
    // this a delete of null.
    delete it->second.data();
    m_panels.erase(it);
}

// Qt::Window makes the frame a top-level window even though it has a parent.
CPanelFrame::CPanelFrame(CPanelRegistry& registry, QWidget* parent) : QWidget(parent, Qt::Window), m_registry(registry)
{
    setWindowTitle(QStringLiteral("Pristroj"));
    m_name.OnRenamed([this](const QString& name) { setWindowTitle(name); });
}

CPanelFrame::~CPanelFrame()
{
    SaveState();
}

void CPanelFrame::SetChildren(QWidget* instrument, QWidget* values)
{
    m_instrument = instrument;
    m_values = values;
    // The values child starts hidden to match m_showInstrument starting true.
    m_values->hide();
}

QWidget* CPanelFrame::ShownChild() const
{
    return m_showInstrument ? m_instrument : m_values;
}

void CPanelFrame::KeepTabs(int count, std::function<std::vector<int>()> get,
                           std::function<void(const std::vector<int>&)> set)
{
    m_tabCount = count;
    m_getTabs = std::move(get);
    m_setTabs = std::move(set);
}

void CPanelFrame::PlaceInLowerRight(int size)
{
    // The corner of what the screen leaves free: a task bar along the
    // bottom would otherwise cover the panel's lower edge.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, size, size);
    // With an available area of 1920x1040 at the origin and size 200, the corner is (1720, 840);
    // without a screen the panel lands at (0, 0).
    const QPoint corner(area.x() + area.width() - size, area.y() + area.height() - size);
    setGeometry(QRect(corner, QSize(size, size)));
    // Its frame is known once shown: then the panel is brought wholly into
    // the corner, as a panel brought back from there is, so that it comes
    // back where it was left.
    SetRestoredGeometry(this, geometry());
}

void CPanelFrame::LoadState(const QString& name)
{
    platform::Settings settings;
    const platform::SettingsSection section = Section(name);
    // The toggles flip, so each starts from the opposite of what was kept.
    m_onTop = !(settings.GetProfileInt(section, QStringLiteral("ONPnavrch"), 0) > 0);
    ToggleOnTop();
    m_showInstrument = !(settings.GetProfileInt(section, QStringLiteral("ONPisQorin"), 1) > 0);
    ToggleData();
    m_name.Set(name);
    if (m_setTabs) {
        std::vector<int> tabs;
        for (int i = 0; i < m_tabCount; ++i)
            tabs.push_back(settings.GetProfileInt(section, TabKey(i), -1));
        m_setTabs(tabs);
    }
    const int x = settings.GetProfileInt(section, QStringLiteral("p_x"), kPanelUnset);
    const int y = settings.GetProfileInt(section, QStringLiteral("p_y"), kPanelUnset);
    const int cx = settings.GetProfileInt(section, QStringLiteral("p_cx"), kPanelUnset);
    const int cy = settings.GetProfileInt(section, QStringLiteral("p_cy"), kPanelUnset);
    if (x != kPanelUnset && y != kPanelUnset && cx != kPanelUnset && cy != kPanelUnset)
        SetRestoredGeometry(this, QRect(x, y, cx, cy));
    setWindowTitle(name);
}

void CPanelFrame::SaveState()
{
    // Without a name (LoadState never ran) there is no section to write under, so nothing is kept.
    if (m_name.IsEmpty())
        return;
    platform::Settings settings;
    // One write of the settings file for all of them.
    platform::SettingsBatch oneWrite;
    const platform::SettingsSection section = Section(m_name.Get());
    settings.WriteProfileInt(section, QStringLiteral("ONPnavrch"), m_onTop ? 1 : 0);
    settings.WriteProfileInt(section, QStringLiteral("ONPisQorin"), m_showInstrument ? 1 : 0);
    // A maximized or minimized panel keeps its normal rectangle, so it reopens at its ordinary
    // size.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    settings.WriteProfileInt(section, QStringLiteral("p_x"), normal.x());
    settings.WriteProfileInt(section, QStringLiteral("p_y"), normal.y());
    settings.WriteProfileInt(section, QStringLiteral("p_cx"), normal.width());
    settings.WriteProfileInt(section, QStringLiteral("p_cy"), normal.height());
    if (m_getTabs) {
        const std::vector<int> tabs = m_getTabs();
        // Writes no more than m_tabCount values and never past what the getter returned.
        for (int i = 0; i < m_tabCount && i < int(tabs.size()); ++i)
            settings.WriteProfileInt(section, TabKey(i), tabs[std::size_t(i)]);
    }
}

void CPanelFrame::PlaceChildren()
{
    ShownChild()->setGeometry(1, 1, width() - 1, height() - 1);
}

void CPanelFrame::ToggleData()
{
    m_showInstrument = !m_showInstrument;
    QWidget* shown = ShownChild();
    // The other child is hidden before the shown one is placed and shown, so the two never
    // overlap.
    QWidget* hidden = m_showInstrument ? m_values : m_instrument;
    hidden->hide();
    PlaceChildren();
    shown->show();
    shown->update();
    DataToggled();
}

void CPanelFrame::ToggleOnTop()
{
    m_onTop = !m_onTop;
    const bool shown = isVisible();
    // Changing window flags hides a visible widget in Qt, so it is shown again when it was visible
    // before.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_onTop);
    if (shown)
        show();
}

void CPanelFrame::FillMenu(QMenu& menu)
{
    ui::WithCommandId(menu.addAction(QStringLiteral("Data/Přístroj"), this, &CPanelFrame::ToggleData), 32142);
    ui::WithCommandId(
        menu.addAction(QStringLiteral("Návrat do aplikace"), this, [this] { Request(kReturnRequest); }), 32143);
    ui::WithCommandId(
        menu.addAction(QStringLiteral("Nastavení &přístroje..."), this, [this] { Request(kSettingsRequest); }), 32136);
    QAction* top
        = ui::WithCommandId(menu.addAction(QStringLiteral("Vždy na vrchu"), this, &CPanelFrame::ToggleOnTop), 32144);
    top->setCheckable(true);
    // The check mark mirrors the state at the moment the menu is built.
    top->setChecked(m_onTop);
    menu.addAction(QStringLiteral("Konec"), this, [this] { Request(kCloseRequest); });
}

void CPanelFrame::ShowMenu(QPoint at)
{
    ExecContextMenu(*this, at, [this](QMenu& menu) { FillMenu(menu); });
}

void CPanelFrame::Request(int request)
{
    QObject* receiver = m_registry.Receiver();
    if (receiver && SubjectAlive()) {
        // The subject's address travels as the first message parameter and the request code as the
        // second; the panel itself does nothing more.
        platform::PostMessageTo(receiver, platform::WM_APP_OPEN_DEVICE_DETAIL,
                                reinterpret_cast<std::uintptr_t>(m_subject), request);
        return;
    }
    if (request == kCloseRequest) {
        ClosedWithoutReceiver();
        // Set before close() so closeEvent accepts instead of posting the request again.
        m_closing = true;
        close();
    } else if (request == kSettingsRequest && SubjectAlive()) {
        OpenSettingsWithoutReceiver();
    }
}

void CPanelFrame::Present()
{
    show();
    raise();
    activateWindow();
    // Fed after showing, so the newest measurement appears at once.
    UpdatePanel();
}

void CPanelFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before SetChildren, when there are no children to place.
    if (m_instrument)
        PlaceChildren();
}

void CPanelFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The instrument panel asks for the menu itself; the values have no menu
    // of their own, so a right click on them gives the panel's (the way back
    // to the instrument and "Konec" included).
    if (!ShowsInstrument())
        ShowMenu(event->globalPos());
    event->accept();
}

void CPanelFrame::closeEvent(QCloseEvent* event)
{
    if (m_closing || !m_registry.Receiver() || !SubjectAlive()) {
        event->accept();
        // Deferred deletion runs the destructor, which saves the state; the registry's guarded
        // pointer then turns null.
        deleteLater();
        return;
    }
    // The application closes the panel, as for "Konec".
    event->ignore();
    Request(kCloseRequest);
}

} // namespace ui
