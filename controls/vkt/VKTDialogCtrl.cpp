/*
 * Draws the analyser's front panel from two bitmaps, one with every element off and one with every
 * element lit, copying pieces of one or the other only where state has changed. Arrow keys walk
 * vkt::screenGraph(). Entering a screen sets each screen LED to off, on or blinking, and the new
 * screen is reported to the host through fireEvent and the ChangeScenar signal. The host answers
 * with SetUdaje: vkt::Display formats the values into cells, and the multipliers it returns light
 * the k and M LEDs. A per-control timer flips blinking LEDs and cells and delivers a delayed
 * report after some key presses.
 */
#include "controls/vkt/VKTDialogCtrl.h"

#include <QMouseEvent>

#include <algorithm>
#include <atomic>

namespace controls {

namespace {

using R = PanelRect;

// One rectangle per screen LED, given by its corners in panel pixels and indexed by LED number;
// the first fourteen lie in the left column and the rest at x 505.
constexpr std::array<R, vkt::ScreenLedCount> kScreenLeds{{
    {20, 64, 47, 89},    {20, 93, 47, 120},   {20, 123, 47, 150},  {20, 155, 47, 182},  {20, 184, 47, 211},
    {20, 214, 47, 241},  {20, 244, 47, 271},  {20, 275, 47, 302},  {20, 306, 47, 333},  {20, 340, 47, 367},
    {20, 370, 47, 397},  {20, 403, 47, 430},  {20, 434, 47, 461},  {20, 467, 47, 494},  {505, 63, 532, 90},
    {505, 93, 532, 120}, {505, 123, 532, 150}, {505, 155, 532, 182}, {505, 184, 532, 211},
}};
constexpr std::array<R, CVKTDialogCtrl::ControlLedCount> kControlLeds{{
    {505, 306, 532, 333}, {355, 155, 382, 182}, {355, 186, 382, 213}, {355, 357, 382, 384}, {355, 389, 382, 416},
}};
// Down, up, right, left: the order they are tested in.
constexpr std::array<R, 4> kKeys{{{404, 485, 460, 536}, {404, 419, 460, 470}, {475, 451, 527, 508}, {337, 451, 390, 508}}};
// Indexed by cell code: codes 0 to 9 are the digits, and the higher codes are the vkt glyphs such
// as GlyphBlank, GlyphMinus, GlyphC and GlyphPoint.
constexpr std::array<R, 15> kGlyphs{{
    {118, 241, 158, 304}, {101, 78, 141, 141},  {145, 78, 185, 141},  {200, 78, 240, 141},  {250, 78, 290, 141},
    {301, 78, 341, 141},  {120, 161, 160, 224}, {169, 161, 209, 224}, {215, 161, 255, 224}, {277, 161, 317, 224},
    {169, 241, 209, 304}, {215, 241, 255, 304}, {300, 350, 340, 413}, {319, 294, 329, 304}, {300, 350, 340, 413},
}};
// Top edge of each window; the fourth, the lower window, sits 121 pixels below the third.
constexpr int kWindowY[vkt::Display::Windows] = {75, 154, 233, 354};

// Controls created in this module; each takes the next timer id.
std::atomic<int> g_created{0};

} // namespace

CVKTDialogCtrl::CVKTDialogCtrl(QWidget* parent)
    : CPanelControl(parent, Scaling::Round)
{
    setBitmaps(vktPanelBitmap(), vktLitBitmap());
    resize(panelSize());
    // The first control gets timer id 101, the next 102, and so on, so onTimer can ignore ticks
    // meant for another control.
    m_timerId = 101 + g_created.fetch_add(1);
    startPanelTimer(m_timerId, 300);
    // m_leds start Off, so only the LEDs that screen 0 turns on or blinks are marked dirty and
    // drawn.
    enterScreen(0);
}

CVKTDialogCtrl::~CVKTDialogCtrl()
{
    // Every blinking cell is returned to steady and its blink list emptied before the timer stops.
    m_display.stopBlinking();
    killPanelTimer(m_timerId);
}

PanelRect CVKTDialogCtrl::screenLedRect(int led)
{
    return led >= 0 && led < vkt::ScreenLedCount ? kScreenLeds[static_cast<std::size_t>(led)] : R{};
}

PanelRect CVKTDialogCtrl::controlLedRect(int led)
{
    return led >= 0 && led < ControlLedCount ? kControlLeds[static_cast<std::size_t>(led)] : R{};
}

PanelRect CVKTDialogCtrl::keyRect(int key)
{
    return key >= 0 && key < 4 ? kKeys[static_cast<std::size_t>(key)] : R{};
}

PanelRect CVKTDialogCtrl::cellRect(int window, int position)
{
    // The window is clamped to 0–3, so any other value uses the nearest window's row; for example,
    // window 3 and position 2 give a 48×63 cell at x 232, y 354.
    return R::sized(120 + 56 * position, kWindowY[std::clamp(window, 0, 3)], 48, 63);
}

PanelRect CVKTDialogCtrl::glyphRect(int code)
{
    // Unknown codes draw as a blank cell rather than reading past the table.
    if (code < 0 || code >= static_cast<int>(kGlyphs.size()))
        return kGlyphs[vkt::GlyphBlank];
    return kGlyphs[static_cast<std::size_t>(code)];
}

QVariant CVKTDialogCtrl::Invoke(int dispid, const QVariantList& args)
{
    switch (dispid) {
    case DispidTyp:
        // The type always reads as 0, and writing it only marks the control modified.
        return property(args, [] { return 0; }, [&](const QVariant&) { setModified(); });
    case DispidScenar:
        return property(args, [&] { return m_screen; }, [&](const QVariant& v) { setScenar(v.toInt()); });
    case DispidSetUdaje:
        // All five arguments are required; any other count returns an invalid QVariant and leaves
        // the display unchanged.
        if (args.size() != 5)
            return {};
        SetUdaje(args[0].toFloat(), args[1].toFloat(), args[2].toFloat(), args[3].toFloat(),
                 static_cast<int>(args[4].toLongLong()));
        return true;
    default:
        return CPanelControl::Invoke(dispid, args);
    }
}

void CVKTDialogCtrl::fireChange()
{
    fireEvent(EventChangeScenar, {m_screen});
    emit ChangeScenar(m_screen);
}

void CVKTDialogCtrl::setScenar(int)
{
    setModified();
    fireChange();
}

bool CVKTDialogCtrl::screenLedLit(int led) const
{
    const ScreenLedState& s = m_leds[static_cast<std::size_t>(led)];
    // A blinking LED counts as lit only in its bright phase.
    return s.state == vkt::On || (s.state == vkt::Blinking && !s.dark);
}

void CVKTDialogCtrl::enterScreen(int screen)
{
    const vkt::ScreenNode& node = vkt::screenGraph()[static_cast<std::size_t>(screen)];
    for (int led = 0; led < vkt::ScreenLedCount; ++led) {
        ScreenLedState& s = m_leds[static_cast<std::size_t>(led)];
        const int state = node.leds[static_cast<std::size_t>(led)];
        // Only LEDs whose state differs from the current one are touched, so a steady LED shared
        // by two screens is not redrawn and a shared blinking LED keeps its phase.
        if (state == s.state)
            continue;
        const auto listed = std::find(m_ledBlink.begin(), m_ledBlink.end(), led);
        // The blink list holds at most ten LEDs; a further blinking LED is not added and so is
        // never toggled, which leaves it lit.
        if (state == vkt::Blinking && listed == m_ledBlink.end() && m_ledBlink.size() < 10)
            m_ledBlink.push_back(led);
        else if (state != vkt::Blinking && listed != m_ledBlink.end())
            m_ledBlink.erase(listed);
        s.state = state;
        s.dark = false;
        s.dirty = true;
    }
    // Draws only the LEDs marked dirty above; m_screen is updated afterwards for the callers that
    // read it.
    drawScreenLeds(false);
    m_screen = screen;
}

void CVKTDialogCtrl::drawScreenLeds(bool all)
{
    for (int led = 0; led < vkt::ScreenLedCount; ++led) {
        ScreenLedState& s = m_leds[static_cast<std::size_t>(led)];
        if (!all && !s.dirty)
            continue;
        if (screenLedLit(led))
            copyFromSprite(screenLedRect(led));
        else
            copyFromPanel(screenLedRect(led));
        s.dirty = false;
    }
}

void CVKTDialogCtrl::drawCells()
{
    m_display.forEachDirty([&](int window, int position, const vkt::Cell& c) {
        const R cell = cellRect(window, position);
        // A digit in its dark phase is drawn as the blank glyph, and the point, if any, is
        // overlaid in the cell's bottom-right 9×10 corner.
        copyPiece(sprite(), glyphRect(c.digitState == vkt::BlinkDark ? int(vkt::GlyphBlank) : c.code), cell);
        if (c.point && c.pointState != vkt::BlinkDark)
            copyPiece(sprite(), glyphRect(vkt::GlyphPoint), R{cell.right - 9, cell.bottom - 10, cell.right, cell.bottom});
    });
}

void CVKTDialogCtrl::drawControlLeds()
{
    for (int led = 0; led < ControlLedCount; ++led) {
        if (m_controlLeds[static_cast<std::size_t>(led)])
            copyFromSprite(controlLedRect(led));
        else
            copyFromPanel(controlLedRect(led));
    }
}

void CVKTDialogCtrl::SetUdaje(float udaj1, float udaj2, float udaj3, float udaj4, int priznaky)
{
    const auto flags = static_cast<std::uint32_t>(priznaky);
    const vkt::Multipliers m = m_display.format(m_screen, {udaj1, udaj2, udaj3, udaj4}, flags);
    // format returns 1000 or 1000000 for a k or M prefix; any other multiplier leaves both LEDs of
    // its row dark.
    m_controlLeds[LedUpperKilo] = m.upper == 1000;
    m_controlLeds[LedUpperMega] = m.upper == 1000000;
    m_controlLeds[LedLowerKilo] = m.lower == 1000;
    m_controlLeds[LedLowerMega] = m.lower == 1000000;
    // Bit 16 of the flags lights the I/O LED, above the four per-window nibbles that format reads.
    m_controlLeds[LedIo] = (flags & 0x10000U) != 0;
    drawCells();
    drawControlLeds();
}

void CVKTDialogCtrl::fullPaint()
{
    stretchPanel();
    drawBorder();
    drawScreenLeds(true);
    // Keys are repainted from the unlit panel so they show as released.
    for (const R& key : kKeys)
        copyFromPanel(key);
    // Every cell is marked dirty so the full repaint redraws all sixteen, not only the changed
    // ones.
    m_display.markAllDirty();
    drawCells();
    drawControlLeds();
}

void CVKTDialogCtrl::onTimer(int id)
{
    if (id != m_timerId)
        return;
    // The counter runs 0, 1, 2, 3 and is then reset to -1 and incremented back to 0, so blinking
    // parts flip on every second 300 ms tick.
    if (m_blinkTicks == 1 || m_blinkTicks == 3) {
        for (int led : m_ledBlink) {
            ScreenLedState& s = m_leds[static_cast<std::size_t>(led)];
            s.dark = !s.dark;
            s.dirty = true;
        }
        drawScreenLeds(false);
        m_display.toggleBlinking();
        drawCells();
        if (m_blinkTicks == 3)
            m_blinkTicks = -1;
    }
    // m_pendingTicks is zeroed by the key press, so the delayed report fires on the second tick
    // after it.
    if (m_pending && m_pendingTicks == 1) {
        m_pending = false;
        fireChange();
    }
    ++m_blinkTicks;
    ++m_pendingTicks;
}

void CVKTDialogCtrl::mousePressEvent(QMouseEvent* event)
{
    const int key = pressAnalyserKey(event, kKeys);
    if (key < 0)
        return;
    const vkt::ScreenNode& node = vkt::screenGraph()[static_cast<std::size_t>(m_screen)];
    // Down and up follow the screen list; right and left move around the screen's ring.
    const int next = key == KeyDown ? node.next : key == KeyUp ? node.previous : key == KeyRight ? node.ringNext : node.ringPrevious;
    enterScreen(next);
    const int order = vkt::harmonicOrder(next);
    // Only a sideways move onto a screen with a positive order takes this path.
    if ((key == KeyRight || key == KeyLeft) && order > 0) {
        // The order shows at once; the host's values follow the event.
        m_display.stopBlinking();
        // Every window except window 1 is blanked, and window 1 then shows the order as a whole
        // number; for example, order 5 shows as three blank cells followed by 5.
        for (int w : {0, 2, vkt::Display::LowerWindow})
            m_display.blankWindow(w);
        m_display.showValue(1, order, 0, {});
        drawCells();
        // fireChange is deferred to onTimer instead of being called here, so the order is visible
        // before the host refreshes the values.
        m_pending = true;
        m_pendingTicks = 0;
        return;
    }
    fireChange();
}

void CVKTDialogCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    releaseAnalyserKey(event, kKeys);
}

QStringList CVKTDialogCtrl::shownText() const
{
    QStringList lines;
    for (int w = 0; w < vkt::Display::Windows; ++w) {
        QString text;
        bool blinking = false;
        bool signBlinks = false;
        for (int c = 0; c < 4; ++c) {
            const vkt::Cell& cell = m_display.cell(w, c);
            // Any cell with a blinking digit marks the whole window as blinking.
            blinking = blinking || cell.digitState != vkt::Steady;
            // A point that blinks while its digit stays steady is the negative mark that
            // showNumber sets.
            signBlinks = signBlinks || (cell.point && cell.pointState != vkt::Steady && cell.digitState == vkt::Steady);
            if (cell.code <= 9)
                text += QChar(u'0' + cell.code);
            else if (cell.code == vkt::GlyphMinus)
                text += QLatin1Char('-');
            else if (cell.code == vkt::GlyphC)
                text += QLatin1Char('c');
            // The point is written after its cell's character, so, for example, cells ' ', '1',
            // '2.' and '5' give "12.5".
            if (cell.point)
                text += QLatin1Char('.');
        }
        lines << (blinking ? QStringLiteral("~") : QString()) + text + (signBlinks ? QStringLiteral("!") : QString());
    }
    const auto prefix = [this](int kilo, int mega) {
        // If both the k and M LEDs of a row were on, "k" would be reported.
        return controlLedOn(kilo) ? QStringLiteral("k") : controlLedOn(mega) ? QStringLiteral("M") : QString();
    };
    lines << prefix(LedUpperKilo, LedUpperMega) << prefix(LedLowerKilo, LedLowerMega);
    return lines;
}

} // namespace controls
