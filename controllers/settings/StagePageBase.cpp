/*
 * Holds what the stage pages share: 14 rows of a number label, a three-state stage button, a size
 * edit and a unit label, plus the switching-program combo (1059), the count combo (1034) and the
 * C/k edit (1033). Sizes live in m_size in display units, which are secondary amperes times
 * m_factor. AttachStages fills them from a CConfig record, UpdateData moves them between members
 * and controls, and StoreStages writes them back and reads back what the record kept. Each edit
 * handler first takes the controls with UpdateData(true), then recomputes, redisplays and calls
 * RefreshControls with a bit mask. m_heldWords keeps the record's raw stage words for
 * HeldByRecord.
 */
#include "controllers/settings/StagePageBase.h"

#include "controllers/settings/SettingsConvert.h"
#include "model/QorinConfig.h"
#include "platform/StringTable.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace controllers {

namespace {

// Size-edit colours: light green for a positive size, light blue for a negative one, grey with
// dark grey text when there is no value (see SizeBackground).
const QColor kStageWhite(0xFF, 0xFF, 0xFF);
const QColor kLightBlue(0xA8, 0xD2, 0xFD);
const QColor kStageLightGreen(0xBC, 0xFB, 0xAA);
const QColor kStageGrey(0xD2, 0xD2, 0xD2);
const QColor kStageDarkGrey(0x50, 0x50, 0x50);

// Warns with the string `text`; false when `page` is gone after the box: the
// window may be closed and freed under it, and the page with it (the
// session's end closes every window).
bool WarnedAndStillThere(QWidget* page, int text)
{
    // The modal box runs its own event loop, in which the page may be deleted; the QPointer taken
    // before it tells afterwards whether the page survived.
    const QPointer<QWidget> alive(page);
    ui::ErrorBox(page, platform::LoadString(text), ui::MsgButtons::Ok, ui::MsgIcon::Warning);
    return !alive.isNull();
}

// Button captions for the values StageIcon returns; any other value leaves the button without
// text.
QString IconText(int icon)
{
    switch (icon) {
    case 157: return QStringLiteral("zap.");
    case 158: return QStringLiteral("vyp.");
    case 159: return QStringLiteral("L");
    case 160: return QStringLiteral("C");
    case 176: return QStringLiteral("--");
    case 318: return QStringLiteral("chl.");
    case 319: return QStringLiteral("top.");
    default: return QString();
    }
}

} // namespace

CStagePageBase::CStagePageBase(const QString& caption, bool readOnly, QWidget* parent)
    : CSettingsPage(caption, readOnly, parent)
{
}

// Object names tie the rows to later lookups through Ctl and Control: buttons are 1100+i, size
// edits 1140+i, number labels 1407+i and unit labels 1080+i. The rows fill grid rows row to
// row+13.
void CStagePageBase::BuildStageRows(QGridLayout* grid, int row, int column)
{
    for (int i = 0; i < kStages; ++i) {
        grid->addWidget(Label(1407 + i, QString::number(i + 1)), row + i, column);
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(1100 + i));
        button->setFixedWidth(48);
        m_buttons[i] = button;
        grid->addWidget(button, row + i, column + 1);
        grid->addWidget(Edit(1140 + i, 70), row + i, column + 2);
        grid->addWidget(Label(1080 + i, QStringLiteral("A")), row + i, column + 3);
    }
}

void CStagePageBase::ConnectStageControls()
{
    for (int i = 0; i < kStages; ++i) {
        // A read-only page disables every stage button and connects nothing, not even the program
        // controls below.
        if (IsReadOnly()) {
            m_buttons[i]->setEnabled(false);
            continue;
        }
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { OnStageButton(i); });
        // A size is taken when its edit loses focus, not on each keystroke.
        connect(Ctl<CCheckedEdit>(1140 + i), &CCheckedEdit::focusLeft, this, [this, i] { OnStageValueChanged(i); });
    }
    if (IsReadOnly())
        return;
    connect(Ctl<QComboBox>(1059), qOverload<int>(&QComboBox::activated), this, [this] { OnProgramChanged(); });
    connect(Ctl<QComboBox>(1034), qOverload<int>(&QComboBox::activated), this, [this] {
        OnProgramChanged();
    });
    connect(Ctl<CCheckedEdit>(1033), &CCheckedEdit::focusLeft, this, [this] { OnProgramChanged(); });
}

double CStagePageBase::NoStage() const
{
    return convert::kNoStageAmps * m_factor;
}

bool CStagePageBase::WithinBound(double size) const
{
    const double bound = convert::kStageBoundAmps * m_factor;
    return size >= -bound && size <= bound;
}

// Example: a regulated stage of -2 gives 1, a fixed-off stage of 5 gives 3, and a fixed-on stage
// of -5 gives 6.
int CStagePageBase::GetStageState(int stage) const
{
    const double s = m_size[stage];
    if (m_reg[stage]) {
        if (!WithinBound(s))
            return -1;
        return s < 0 ? 1 : 2;
    }
    if (m_off[stage])
        return s >= 0 ? 3 : 5;
    return s >= 0 ? 4 : 6;
}

int CStagePageBase::StageIcon(int stage) const
{
    // A stage that is not regulated shows its fixed state (off or on) whatever its size.
    if (!m_reg[stage])
        return m_off[stage] ? 158 : 157;
    if (!WithinBound(m_size[stage]))
        return 176;
    // Example: with a first programmed stage of 0 and a count index of 3, stages 4 to 13 show the
    // no-value icon.
    if (IsReadOnly() && AutoOff() && m_program >= 0) {
        // The archive page shows the stages past the programmed count as
        // without a value, by the same first stage as the editable page.
        const int last = FirstProgrammed() + m_capIndex;
        if (stage > last)
            return 176;
    }
    return m_size[stage] >= 0 ? 160 : 159;
}

int CStagePageBase::ButtonIcon(int stage) const
{
    return m_buttons[stage]->property("stageIcon").toInt();
}

QColor CStagePageBase::SizeBackground(int stage, QColor& text) const
{
    const double s = m_size[stage];
    // A size of zero counts as no value and is painted grey like an out-of-bound one.
    if (m_reg[stage] && WithinBound(s) && s != 0) {
        text = Qt::black;
        return s >= 0 ? kStageLightGreen : kLightBlue;
    }
    text = kStageDarkGrey;
    return kStageGrey;
}

void CStagePageBase::PaintSizeEdits()
{
    for (int i = 0; i < kStages; ++i) {
        auto* edit = Ctl<QLineEdit>(1140 + i);
        QColor text;
        const QColor back = SizeBackground(i, text);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, back);
        pal.setColor(QPalette::Text, text);
        edit->setPalette(pal);
    }
}

// An out-of-bound size is first replaced by NoStage(); an edit whose size is still out of bound
// after that shows "--".
void CStagePageBase::ShowSizes()
{
    for (int i = 0; i < kStages; ++i) {
        if (!WithinBound(m_size[i]))
            m_size[i] = NoStage();
        Ctl<QLineEdit>(1140 + i)->setText(WithinBound(m_size[i]) ? FloatText(m_size[i]) : QStringLiteral("--"));
    }
}

bool CStagePageBase::UpdateData(bool save)
{
    if (!save) {
        ShowSizes();
        SetComboIndex(Ctl<QComboBox>(1059), m_program);
        SetComboIndex(Ctl<QComboBox>(1034), m_capIndex);
        Ctl<QLineEdit>(1033)->setText(FloatText(m_ck));
        ExchangeExtras(false);
        PaintSizeEdits();
        return true;
    }
    for (int i = 0; i < kStages; ++i) {
        auto* edit = Ctl<QLineEdit>(1140 + i);
        // On an editable page a disabled edit (for example stages 7 to 14 on a six-stage unit) is
        // skipped and its size kept; a read-only page reads every edit.
        if (!edit->isEnabled() && !IsReadOnly())
            continue;
        const QString text = edit->text().trimmed();
        // Text starting with "--" means no stage, with no range check.
        if (text.startsWith(QStringLiteral("--"))) {
            m_size[i] = NoStage();
            continue;
        }
        // An edit that still shows the size it was given keeps that size:
        // its text is rounded, and taking the rounded value would count as
        // a typed change, which drops the switching program.
        double v = m_size[i];
        // Unparsable or out-of-bound text warns, resets the size to NoStage(), shows "--" and
        // focuses the edit. The loop stops at that edit, so later edits, C/k and the combos stay
        // untaken.
        if (text != FloatText(m_size[i]) && (!ParseFloat(text, v) || !WithinBound(v))) {
            if (!WarnedAndStillThere(this, platform::IDS_VALUE_OUT_OF_RANGE))
                return false;
            m_size[i] = NoStage();
            edit->setText(QStringLiteral("--"));
            edit->setFocus();
            return false;
        }
        // A choke on an output that cannot drive one is never taken, whether
        // it was typed there or the output came under it by a larger section:
        // the edit keeps it, so that the user sees what to correct, and the
        // stage keeps the size it had. A choke the record already holds
        // there is left as it came.
        if (v < 0 && !IsReadOnly() && RejectsChoke(i) && !HeldByRecord(i, v)) {
            if (!WarnedAndStillThere(this, platform::IDS_NO_REACTORS_ON_TRANSISTOR))
                return false;
            edit->setFocus();
            return false;
        }
        m_size[i] = v;
    }
    // C/k and both combos are taken only once every size has passed.
    if (!TakeCk())
        return false;
    m_program = Ctl<QComboBox>(1059)->currentIndex();
    m_capIndex = Ctl<QComboBox>(1034)->currentIndex();
    ExchangeExtras(true);
    return true;
}

double CStagePageBase::HeldCk(double ck) const
{
    // The record keeps whole hundredths of a secondary ampere: the stage
    // sizes derived from C/k, and the edit, follow what the controller will
    // read back rather than the digits typed.
    if (m_factor <= 0)
        return ck;
    // A scratch record is round-tripped: the value is divided to secondary amperes, stored with
    // SetCk, read back with GetCk and multiplied again.
    CConfig record;
    record.SetCk(float(ck / m_factor));
    return double(record.GetCk()) * m_factor;
}

bool CStagePageBase::TakeCk()
{
    double ck = m_ck;
    // Text that does not parse is ignored without a warning, and m_ck keeps its value.
    if (!ParseFloat(ControlText(1033), ck))
        return true;
    // The record keeps C/k as hundredths of a secondary ampere from 0.01 to
    // 2.00; a value beyond would be sent cut to the byte and read back as
    // something else than the user typed.
    const double low = convert::kCkMinAmps * m_factor;
    const double high = convert::kCkMaxAmps * m_factor;
    // The slack scales with the upper bound, e.g. 0.0002 for a bound of 200, so a value that only
    // misses a bound by floating error still passes. A read-only page or a disabled edit skips the
    // range check entirely.
    const double slack = 1e-6 * std::max(1.0, high);
    if (IsReadOnly() || !Control(1033)->isEnabled() || (ck >= low - slack && ck <= high + slack)) {
        m_ck = HeldCk(ck);
        return true;
    }
    if (!WarnedAndStillThere(this, platform::IDS_VALUE_OUT_OF_RANGE))
        return false;
    // The refused text is replaced by the last accepted C/k.
    Ctl<QLineEdit>(1033)->setText(FloatText(m_ck));
    Control(1033)->setFocus();
    return false;
}

void CStagePageBase::ApplyProgram(int stage)
{
    // k is the stage's place from the first programmed stage, clamped to 0..4, so every stage past
    // the fifth takes the fifth multiplier. The size is capped only from above: with a multiplier
    // of 2, C/k of 30 and a bound of 50, the stage gets 50.
    const int k = stage - FirstProgrammed();
    const auto m = convert::ProgramMultipliers(m_program);
    double size = m[std::size_t(std::clamp(k, 0, 4))] * m_ck;
    const double bound = convert::kStageBoundAmps * m_factor;
    if (size > bound)
        size = bound;
    m_size[stage] = size;
}

void CStagePageBase::OnProgramChanged()
{
    if (!UpdateData(true))
        return;
    // With no program (-1) the sizes stay as they are. Otherwise stages from FirstProgrammed up to
    // FirstProgrammed+m_capIndex get program sizes, the rest up to m_stageCount get NoStage(), and
    // stages below FirstProgrammed are untouched.
    if (m_program >= 0) {
        for (int i = FirstProgrammed(); i < m_stageCount; ++i) {
            if (i <= FirstProgrammed() + m_capIndex)
                ApplyProgram(i);
            else
                m_size[i] = NoStage();
        }
    }
    UpdateData(false);
    // Mask 5 refreshes the buttons and the program controls.
    RefreshControls(5);
}

void CStagePageBase::OnStageValueChanged(int stage)
{
    const double before = m_size[stage];
    if (!UpdateData(true))
        return;
    // A size that really changed no longer follows the program, so the program drops to none (-1).
    if (m_size[stage] != before) {
        m_program = -1;
        UpdateData(false);
    }
    RefreshControls(5);
    PaintSizeEdits();
}

void CStagePageBase::OnStageButton(int stage)
{
    // Each click moves the stage one step: fixed on, then fixed off, then regulated, then back to
    // fixed on. m_off stays set while the stage is regulated.
    if (m_reg[stage]) {
        m_reg[stage] = FALSE;
        m_off[stage] = FALSE;
    } else if (m_off[stage]) {
        m_reg[stage] = TRUE;
    } else {
        m_off[stage] = TRUE;
    }
    RefreshControls(7);
    PaintSizeEdits();
}

void CStagePageBase::RefreshControls(int mask)
{
    if (mask & 1) {
        for (int i = 0; i < kStages; ++i) {
            // On a six-stage unit the buttons of stages 7 to 14 stay disabled.
            m_buttons[i]->setEnabled(!IsReadOnly() && !(m_sixStage && i >= 6));
            const int icon = StageIcon(i);
            m_buttons[i]->setProperty("stageIcon", icon);
            m_buttons[i]->setText(IconText(icon));
        }
    }
    if (mask & 2) {
        // Mask 2 sets stages 7 to 14 to no value and disables their edits.
        if (m_sixStage) {
            for (int i = 6; i < kStages; ++i) {
                m_size[i] = NoStage();
                Ctl<QLineEdit>(1140 + i)->setText(QStringLiteral("--"));
                Control(1140 + i)->setEnabled(false);
            }
        }
    }
    if ((mask & 4) && !IsReadOnly()) {
        // The program combo needs AutoOff(); C/k and the count also need a program to be chosen.
        Control(1059)->setEnabled(AutoOff());
        Control(1033)->setEnabled(AutoOff() && m_program >= 0);
        Control(1034)->setEnabled(AutoOff() && m_program >= 0);
    }
    RefreshExtras(mask);
    PaintSizeEdits();
}

void CStagePageBase::RebuildCountList()
{
    // The count lists one item per stage from the first programmed stage, at least one. Example:
    // 14 stages with a first of 2 give items 1 to 12, and m_capIndex is clipped to 11.
    const int n = std::max(1, m_stageCount - FirstProgrammed());
    QStringList items;
    for (int i = 1; i <= n; ++i)
        items << QString::number(i);
    auto* combo = Ctl<QComboBox>(1034);
    RebuildComboItems(combo, items);
    if (m_capIndex >= n)
        m_capIndex = n - 1;
    SetComboIndex(combo, m_capIndex);
}

bool CStagePageBase::OnSetActive()
{
    UpdateData(false);
    RebuildCountList();
    RefreshControls(7);
    return true;
}

void CStagePageBase::AttachStages(const CConfig& config, const BOOL* offOverride)
{
    BOOL reg[kStages], off[kStages];
    float secondary[kStages];
    config.GetStageFlagsA(reg);
    config.GetStageFlagsB(off);
    config.GetStageCurrents(secondary);
    // The raw words are kept so that HeldByRecord can compare a typed size in the record's own
    // steps.
    std::copy(std::begin(config.stageCurrents), std::end(config.stageCurrents), std::begin(m_heldWords));
    const int programByte = config.switchingProgram;
    for (int i = 0; i < kStages; ++i) {
        m_reg[i] = reg[i];
        m_off[i] = offOverride ? offOverride[i] : off[i];
        m_size[i] = double(secondary[i]) * m_factor;
        if (!WithinBound(m_size[i]))
            m_size[i] = NoStage();
    }
    // A program byte of 0 becomes -1 (none), 1 to 12 become 0 to 11, and anything above 12 becomes
    // none.
    m_program = programByte - 1;
    if (m_program > 11)
        m_program = -1;
    m_ck = double(config.GetCk()) * m_factor;
    const int limit = std::max(1, m_stageCount - FirstProgrammed()) - 1;
    // The count becomes an index clamped to the list. The unsigned minimum turns a count of 0 into
    // the largest unsigned value, and so into limit.
    m_capIndex = int(std::min(unsigned(config.GetCapacitorCount() - 1), unsigned(limit)));
    // With a program set, stages past the programmed count are cleared.
    if (programByte != 0) {
        for (int i = FirstProgrammed() + m_capIndex + 1; i < m_stageCount; ++i)
            m_size[i] = NoStage();
    }
    if (m_sixStage) {
        for (int i = 6; i < kStages; ++i)
            m_size[i] = NoStage();
    }
    UpdateData(false);
    RebuildCountList();
    RefreshControls(7);
}

float CStagePageBase::SecondaryOf(double size) const
{
    // The size is divided by m_factor and moved 0.000125 away from zero: -30 with a factor of 60
    // gives -0.500125. Zero stays zero, and a factor of zero or less gives 0.
    const double sign = size > 0 ? 1.0 : (size < 0 ? -1.0 : 0.0);
    return m_factor > 0 ? float(size / m_factor + 0.000125 * sign) : 0.0f;
}

bool CStagePageBase::HeldByRecord(int stage, double size) const
{
    // A scratch record holds only this stage. Its raw word is compared with the word kept from the
    // last attach or store.
    float secondary[kStages] = {};
    secondary[stage] = SecondaryOf(size);
    CConfig record;
    record.SetStageCurrents(secondary);
    return record.stageCurrents[stage] == m_heldWords[stage];
}

void CStagePageBase::StoreStages(CConfig& config)
{
    float secondary[kStages];
    for (int i = 0; i < kStages; ++i)
        secondary[i] = SecondaryOf(m_size[i]);
    config.SetStageFlagsA(m_reg);
    config.SetStageFlagsB(m_off);
    config.SetStageCurrents(secondary);
    const int program = m_program + 1;
    // A program outside 0 to 11 is stored as byte 0.
    config.switchingProgram = BYTE(program > 12 || program < 0 ? 0 : program);
    config.SetCk(m_factor > 0 ? float(m_ck / m_factor) : 0.0f);
    config.SetCapacitorCount(m_capIndex + 1, 0);
    // The held words are refreshed so that later HeldByRecord calls compare with the record just
    // written.
    std::copy(std::begin(config.stageCurrents), std::end(config.stageCurrents), std::begin(m_heldWords));
    // The page shows what the record now holds.
    config.GetStageCurrents(secondary);
    for (int i = 0; i < kStages; ++i)
        m_size[i] = double(secondary[i]) * m_factor;
    UpdateData(false);
}

} // namespace controllers
