/*
 * Draws the VK analyser panel and keeps it current as the host changes the screen, the aron mode
 * and the measured values. setScenar, setAron and SetUdaje update the state, then redraw only the
 * parts of the panel bitmap that changed. SetUdaje passes the three values through vk::format, and
 * drawDigits, drawPoints and drawRelays compare the new Display with the previous one. Screens of
 * 100 and above swap in the graphic bitmaps; there the three lines are painted as text into an
 * image and copied in. fullPaint redraws every part, and the four keys either step through screens
 * or fire the settings and list events.
 */
#include "controls/vk/VKDialogCtrl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace controls {

namespace {

using R = PanelRect;

// Source rectangles on the sprite sheet, indexed by display code: entries 0-9 are the digits
// windowText writes as '0'-'9', and the rest are reached through the vk mark constants such as
// CodeBlank.
constexpr std::array<R, 14> kDigitSprites{{
    {66, 3, 113, 77},    {14, 86, 58, 160},  {64, 86, 108, 160},  {123, 85, 167, 159}, {180, 85, 224, 159},
    {252, 4, 296, 78},   {303, 3, 347, 77},  {360, 3, 404, 77},   {411, 3, 455, 77},   {14, 3, 62, 77},
    {176, 3, 220, 77},   {120, 2, 164, 76},  {460, 3, 504, 77},   {312, 85, 356, 159},
}};
// Seven-segment keys in 512 units, in the order mouseReleaseEvent reads them: 0 settings, 1 back,
// 2 forward, 3 list.
constexpr std::array<R, 4> kKeys7{{{313, 403, 360, 450}, {378, 376, 424, 422}, {379, 437, 426, 484}, {445, 402, 492, 449}}};
// The same four keys in the same order on the graphic panel, in its 600-unit base.
constexpr std::array<R, 4> kKeysGraphic{{{107, 399, 179, 469}, {426, 399, 482, 469}, {346, 399, 417, 469}, {267, 399, 337, 469}}};
// The area that drawLabelStrip clears from the panel and then centres the label and unit sprites
// in.
constexpr R kLabelStrip{310, 77, 484, 128};
constexpr R kPointLit = R::sized(288, 132, 13, 13);
constexpr R kPointUnlit = R::sized(301, 132, 13, 13);
// Same 383 x 234 size as the image drawGraphicText paints, so the copy is one to one.
constexpr R kGraphicArea = R::sized(111, 98, 383, 234);

// Line prefixes by screen (0-11) and line; screen 5 has no third line, and lineText returns
// nothing for it.
const char* const kLineLabels[12][3] = {
    {"U1=", "U2=", "U3="},          {"I1=", "I2=", "I3="},          {"PF1=", "PF2=", "PF3="},
    {"U12=", "U23=", "U31="},       {"cos1=", "cos2=", "cos3="},    {"3PF=", "F=", ""},
    {"P1=", "P2=", "P3="},          {"Q1=", "Q2=", "Q3="},          {"S1=", "S2=", "S3="},
    {"3P=", "3Q=", "3S="},          {"THDU1=", "THDU2=", "THDU3="}, {"THDI1=", "THDI2=", "THDI3="},
};

QString unitText(int quantity, int line, int prefix)
{
    static const char* const volts[3] = {"V", "kV", "kV"};
    static const char* const amps[3] = {"A", "kA", "kA"};
    static const char* const watts[3] = {"W", "kW", "MW"};
    static const char* const vars[3] = {"var", "kvar", "Mvar"};
    static const char* const vas[3] = {"VA", "kVA", "MVA"};
    const int p = std::clamp(prefix, 0, 2);
    switch (quantity) {
    case 0:
    case 3: return QLatin1String(volts[p]);
    case 1: return QLatin1String(amps[p]);
    case 5: return line == 1 ? QStringLiteral("Hz") : QString();
    case 6: return QLatin1String(watts[p]);
    case 7: return QLatin1String(vars[p]);
    case 8: return QLatin1String(vas[p]);
    case 9: return QLatin1String(line == 0 ? watts[p] : line == 1 ? vars[p] : vas[p]);
    case 10:
    case 11: return QStringLiteral("%");
    default: return {};
    }
}

} // namespace

// Row of VKArt::units for a seven-segment screen. Screens 0 and 3 share the voltage row, and
// screen 9 uses the bare-prefix row. Screens 2, 4, 5, 10 and 11 return -1.
int CVKDialogCtrl::unitKind(int screen)
{
    switch (screen) {
    case 0:
    case 3: return 0;
    case 1: return 1;
    case 6: return 2;
    case 7: return 3;
    case 8: return 4;
    case 9: return 5;
    default: return -1;
    }
}

CVKDialogCtrl::CVKDialogCtrl(QWidget* parent)
    : CPanelControl(parent, Scaling::Truncate)
{
    // m_screen starts at -1, which is not a graphic screen, so the control starts on the
    // seven-segment art.
    loadBitmaps(false);
    resize(panelSize());
}

void CVKDialogCtrl::loadBitmaps(bool graphicPanel)
{
    const VKArt& art = vkArt();
    if (graphicPanel)
        setBitmaps(art.panelGraphic, art.spriteGraphic);
    else
        setBitmaps(art.panel7, art.sprite7);
    // The panel and sprite sheet are swapped together, and the scale base follows them, matching
    // keyBase.
    setScaleBase(graphicPanel ? 600 : 512);
}

PanelRect CVKDialogCtrl::digitSprite(int code)
{
    // Any code outside the table draws as a blank digit.
    if (code < 0 || code >= static_cast<int>(kDigitSprites.size()))
        return kDigitSprites[vk::CodeBlank];
    return kDigitSprites[static_cast<std::size_t>(code)];
}

PanelRect CVKDialogCtrl::keyRectOf(bool graphicPanel, int key)
{
    // An empty rectangle for a key outside 0-3.
    if (key < 0 || key > 3)
        return {};
    return graphicPanel ? kKeysGraphic[static_cast<std::size_t>(key)] : kKeys7[static_cast<std::size_t>(key)];
}

QVariant CVKDialogCtrl::Invoke(int dispid, const QVariantList& args)
{
    switch (dispid) {
    case DispidScenar:
        return property(args, [&] { return m_screen; }, [&](const QVariant& v) { setScenar(v.toInt()); });
    case DispidIsAron:
        return property(args, [&] { return m_aron; }, [&](const QVariant& v) { setAron(v.toBool()); });
    case DispidSetUdaje:
        // SetUdaje needs exactly five arguments; any other count returns an invalid QVariant and
        // changes nothing.
        if (args.size() != 5)
            return {};
        SetUdaje(args[0].toFloat(), args[1].toFloat(), args[2].toFloat(), args[3].toBool(), args[4].toBool());
        return true;
    default:
        return CPanelControl::Invoke(dispid, args);
    }
}

void CVKDialogCtrl::fireChangeScenar()
{
    // Reports m_screen after any aron redirection, so the host sees the screen that is actually
    // shown.
    fireEvent(EventChangeScenar, {m_screen});
    emit changeScenar(m_screen);
}

void CVKDialogCtrl::setScenar(int screen)
{
    const int old = m_screen;
    m_screen = screen;
    // Resetting the prefix keeps the label strip from showing the old screen's unit before
    // SetUdaje formats new values.
    m_display.prefix = vk::PrefixNone;
    // Bitmaps are reloaded only when the screen crosses between the seven-segment range and the
    // 100 range. aronForward below never leaves a range, so this check stays valid.
    if ((screen >= 100) != (old >= 100)) {
        loadBitmaps(screen >= 100);
        invalidateAll();
    }
    // Under aron, screens 0, 2, 4, 6, 7 and 8 (and the same screens in the 100 range) move on to
    // the next available one; for example 7 becomes 9.
    if (m_aron)
        m_screen = vk::aronForward(m_screen);
    setModified();
    if (!graphic())
        drawLabelStrip();
    fireChangeScenar();
}

void CVKDialogCtrl::setAron(bool aron)
{
    // Setting the same mode again does nothing. Switching aron off leaves the current screen where
    // it is.
    if (aron == m_aron)
        return;
    m_aron = aron;
    if (aron) {
        const int next = vk::aronForward(m_screen);
        if (next != m_screen) {
            m_screen = next;
            m_display.prefix = vk::PrefixNone;
            if (!graphic())
                drawLabelStrip();
            fireChangeScenar();
        }
    }
    setModified();
}

void CVKDialogCtrl::SetUdaje(float okno1, float okno2, float okno3, bool rel1, bool rel2)
{
    // The old display and relay states are kept so the draw calls below repaint only what differs.
    const vk::Display old = m_display;
    const bool oldRel1 = m_rel1;
    const bool oldRel2 = m_rel2;
    m_rel1 = rel1;
    m_rel2 = rel2;
    // With no screen set, the relay states are stored but nothing is drawn; fullPaint draws them
    // later.
    if (m_screen < 0)
        return;
    // format returns m_display unchanged for screens outside 0-11 (after the 100 offset is
    // removed).
    m_display = vk::format(m_screen, {okno1, okno2, okno3}, m_aron, m_display);
    if (graphic()) {
        // The graphic panel repaints all three text lines and draws no relays.
        drawGraphicText();
        return;
    }
    drawDigits(old, false);
    if (old.point != m_display.point)
        drawPoints(old.point, m_display.point);
    drawRelays(false, oldRel1, oldRel2);
    // Redraws the label when the screen or the formatted prefix differs from what drawLabelStrip
    // last recorded.
    if (m_labelScreen != m_screen || m_labelPrefix != m_display.prefix)
        drawLabelStrip();
}

void CVKDialogCtrl::drawDigits(const vk::Display& previous, bool all)
{
    // Three windows of four positions each. A sprite is copied only when `all` is set or the code
    // differs from `previous`.
    for (int w = 0; w < 3; ++w) {
        for (int pos = 0; pos < 4; ++pos) {
            const auto code = m_display.windows[static_cast<std::size_t>(w)][static_cast<std::size_t>(pos)];
            if (all || code != previous.windows[static_cast<std::size_t>(w)][static_cast<std::size_t>(pos)])
                copyPiece(sprite(), digitSprite(code), digitRect(w, pos));
        }
    }
}

void CVKDialogCtrl::drawPoints(int oldPoint, int newPoint)
{
    // Old slots are darkened before new ones are lit, so a point that stays in the same slot ends
    // up lit. Slot 0 means no point.
    for (int w = 0; w < 3; ++w) {
        if (const int g = vk::pointSlot(oldPoint, w))
            copyPiece(sprite(), kPointUnlit, pointRect(w, g));
    }
    for (int w = 0; w < 3; ++w) {
        if (const int g = vk::pointSlot(newPoint, w))
            copyPiece(sprite(), kPointLit, pointRect(w, g));
    }
}

void CVKDialogCtrl::drawRelays(bool all, bool old1, bool old2)
{
    const bool now[2] = {m_rel1, m_rel2};
    const bool before[2] = {old1, old2};
    for (int r = 0; r < 2; ++r) {
        if (!all && now[r] == before[r])
            continue;
        // A closed relay is copied from the sprite sheet, and an open one is restored from the
        // plain panel.
        if (now[r])
            copyFromSprite(relayRect(r));
        else
            copyFromPanel(relayRect(r));
    }
}

void CVKDialogCtrl::drawLabelStrip()
{
    copyFromPanel(kLabelStrip);
    // The screen and prefix are recorded before the range check, so SetUdaje does not redraw the
    // strip again for screens that have no label.
    m_labelScreen = m_screen;
    m_labelPrefix = m_display.prefix;
    if (m_screen < 0 || m_screen > 11)
        return;
    const VKArt& art = vkArt();
    const R label = art.labels[m_screen];
    const int kind = unitKind(m_screen);
    const R unit = kind >= 0 ? art.units[kind][std::clamp(m_display.prefix, 0, 2)] : R{};
    const int total = label.width() + unit.width();
    // The label and unit widths are summed, and half of the strip width left over is added to the
    // strip's left edge. For example, a 100-wide label and a 40-wide unit in a 180-wide strip
    // start 20 in.
    const int x = kLabelStrip.left + (kLabelStrip.width() - total) / 2;
    copyPiece(sprite(), label, R{x, 85, x + label.width(), 120});
    if (kind >= 0)
        copyPiece(sprite(), unit, R{x + label.width(), 85, x + total, 120});
}

QString CVKDialogCtrl::lineText(int line) const
{
    if (m_screen < 0 || line < 0 || line > 2)
        return {};
    // Lines are labelled by the seven-segment screen number, so the 100 offset is removed first.
    const int q = m_screen >= 100 ? m_screen - 100 : m_screen;
    if (q < 0 || q > 11)
        return {};
    if (q == 5 && line == 2)
        return {};
    // Example: screen 106 with prefix kilo and window text "12.34" gives "P1=12.34kW".
    return QLatin1String(kLineLabels[q][line]) + windowText(line) + unitText(q, line, m_display.prefix);
}

QString CVKDialogCtrl::windowText(int window) const
{
    QString text;
    if (window < 0 || window > 2)
        return text;
    // The point goes before position 4 - g; for example, g = 2 puts it after the second position,
    // as in "12.34". Blanks and unknown codes add nothing.
    const int g = vk::pointSlot(m_display.point, window);
    for (int pos = 0; pos < 4; ++pos) {
        if (g > 0 && pos == 4 - g)
            text += QLatin1Char('.');
        const int code = m_display.windows[static_cast<std::size_t>(window)][static_cast<std::size_t>(pos)];
        if (code <= 9)
            text += QChar(u'0' + code);
        else if (code == vk::CodeL)
            text += QLatin1Char('L');
        else if (code == vk::CodeC)
            text += QLatin1Char('C');
        else if (code == vk::CodeMinus)
            text += QLatin1Char('-');
    }
    return text;
}

QStringList CVKDialogCtrl::shownText() const
{
    static const char* const prefixes[3] = {"", "k", "M"};
    // The fourth entry is the prefix clamped to 0-2, so PrefixNone or any out-of-range value reads
    // as "".
    return {windowText(0), windowText(1), windowText(2),
            QLatin1String(prefixes[std::clamp(m_display.prefix, 0, 2)])};
}

void CVKDialogCtrl::drawGraphicText()
{
    QImage lcd(383, 234, QImage::Format_RGB32);
    lcd.fill(QColor(0x63, 0xFF, 0xCE));
    {
        // The painter lives in its own scope so painting is finished before the image is copied
        // onto the panel.
        QPainter p(&lcd);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(38);
        p.setFont(font);
        p.setPen(QColor(0x40, 0x40, 0x40));
        // The three lines are set 73 pixels apart, each in a 58-high box.
        for (int k = 0; k < 3; ++k)
            p.drawText(QRect(15, 15 + 73 * k, 353, 58), Qt::AlignLeft | Qt::AlignVCenter, lineText(k));
    }
    copyPiece(lcd, R{0, 0, 383, 234}, kGraphicArea);
}

void CVKDialogCtrl::fullPaint()
{
    stretchPanel();
    if (graphic()) {
        // The graphic panel stays blank until a screen is set.
        if (m_screen >= 0)
            drawGraphicText();
        return;
    }
    drawBorder();
    drawDigits({}, true);
    // An old point of 0 means no slot is darkened before the current point is lit.
    drawPoints(0, m_display.point);
    drawRelays(true, false, false);
    drawLabelStrip();
}

void CVKDialogCtrl::step(int key)
{
    int s = m_screen;
    // Key 1 steps back and any other key steps forward. Both wrap within one range, so the bitmaps
    // never need reloading here. For example, going back from 100 gives 99, which becomes 111, and
    // going back from 0 gives 11.
    if (key == 1) {
        --s;
        if (s < 0)
            s = 11;
        else if (s >= 91 && s <= 99)
            s = 111;
        // Aron is applied after wrapping. For example, going back from 1 reaches 0, which
        // aronBackward turns into 11.
        if (m_aron)
            s = vk::aronBackward(s);
    } else {
        ++s;
        if (s == 12)
            s = 0;
        else if (s == 112)
            s = 100;
        if (m_aron)
            s = vk::aronForward(s);
    }
    m_screen = s;
    m_display.prefix = vk::PrefixNone;
    if (!graphic())
        drawLabelStrip();
    fireChangeScenar();
}

void CVKDialogCtrl::mousePressEvent(QMouseEvent* event)
{
    // The key rectangles follow the current panel, so a key is hit-tested against the art that is
    // shown.
    pressAnalyserKey(event, graphic() ? kKeysGraphic : kKeys7);
}

void CVKDialogCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // -1 means no key was released; keys 1 and 2 step through the screens.
    const int key = releaseAnalyserKey(event, graphic() ? kKeysGraphic : kKeys7);
    switch (key) {
    case -1:
        break;
    case 0:
        fireEvent(EventZmcSettings);
        emit zmcSettings();
        break;
    case 3:
        fireEvent(EventZmcList, {m_screen});
        emit zmcList(m_screen);
        break;
    default:
        step(key);
        break;
    }
}

} // namespace controls
