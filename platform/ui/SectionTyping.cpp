#include "platform/ui/SectionTyping.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

struct TypedSection {
    QDateTimeEdit::Section section;
    int digits; // the most digits it takes; none for a name
    int most;   // its largest value
};

bool IsName(const TypedSection& s) { return s.digits == 0; }

// The sections of a format of numbers and month names, in order; none
// when the format has anything else (quoted text, weekday names, two-digit
// years, 12-hour clocks, ...).
std::vector<TypedSection> TypedSections(const QString& format)
{
    std::vector<TypedSection> sections;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        i += run;
        if (c == QLatin1Char('\''))
            return {};
        if (!c.isLetter())
            continue;
        // A month's name is the picker's own to step and to match letters
        // against; digits typed do not reach it.
        if (c == QLatin1Char('M') && (run == 3 || run == 4)) {
            sections.push_back({QDateTimeEdit::MonthSection, 0, 0});
            continue;
        }
        if (run > 2 && c != QLatin1Char('y'))
            return {};
        switch (c.toLatin1()) {
        case 'H': sections.push_back({QDateTimeEdit::HourSection, 2, 23}); break;
        case 'm': sections.push_back({QDateTimeEdit::MinuteSection, 2, 59}); break;
        case 's': sections.push_back({QDateTimeEdit::SecondSection, 2, 59}); break;
        case 'd': sections.push_back({QDateTimeEdit::DaySection, 2, 31}); break;
        case 'M': sections.push_back({QDateTimeEdit::MonthSection, 2, 12}); break;
        case 'y':
            if (run != 4)
                return {};
            sections.push_back({QDateTimeEdit::YearSection, 4, 9999});
            break;
        default: return {};
        }
    }
    return sections;
}

int FieldOf(const QDateTime& t, QDateTimeEdit::Section section)
{
    switch (section) {
    case QDateTimeEdit::HourSection: return t.time().hour();
    case QDateTimeEdit::MinuteSection: return t.time().minute();
    case QDateTimeEdit::SecondSection: return t.time().second();
    case QDateTimeEdit::DaySection: return t.date().day();
    case QDateTimeEdit::MonthSection: return t.date().month();
    default: return t.date().year();
    }
}

bool IsSeparator(QChar c) { return c.isPunct() || c.isSymbol(); }

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// The fields after `keys` were typed from section `start` on, and the
// section the next digit goes to.
struct Typed {
    std::vector<int> values;
    int next;
};

Typed Replay(const std::vector<TypedSection>& sections, std::vector<int> values, int start, const QString& keys)
{
    const int count = int(sections.size());
    int current = start;
    QString digits;
    // A section filled to the last digit it can take passes on by itself:
    // the separator the user types after it is the same step, not another.
    bool passedOn = false;
    for (const QChar key : keys) {
        if (IsSeparator(key)) {
            if (!passedOn && current < count) {
                ++current;
                digits.clear();
            }
            passedOn = false;
            continue;
        }
        if (current >= count || IsName(sections[std::size_t(current)]))
            continue;
        QString candidate = digits + key;
        if (candidate.toInt() > sections[std::size_t(current)].most) {
            if (++current >= count || IsName(sections[std::size_t(current)]))
                continue;
            candidate = key;
        }
        digits = candidate;
        const TypedSection& section = sections[std::size_t(current)];
        // Fewer than four digits are no year yet: the year shown stays
        // until the user has typed one.
        if (section.section != QDateTimeEdit::YearSection || digits.size() == section.digits)
            values[std::size_t(current)] = digits.toInt();
        passedOn = digits.size() == section.digits || digits.toInt() * 10 > section.most;
        if (passedOn) {
            ++current;
            digits.clear();
        }
    }
    return {std::move(values), std::min(current, count - 1)};
}

QDateTime Compose(const QDateTime& base, const std::vector<TypedSection>& sections, const std::vector<int>& values)
{
    int year = base.date().year();
    int month = base.date().month();
    int day = base.date().day();
    int hour = base.time().hour();
    int minute = base.time().minute();
    int second = base.time().second();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (IsName(sections[i]))
            continue;
        switch (sections[i].section) {
        case QDateTimeEdit::HourSection: hour = values[i]; break;
        case QDateTimeEdit::MinuteSection: minute = values[i]; break;
        case QDateTimeEdit::SecondSection: second = values[i]; break;
        case QDateTimeEdit::DaySection: day = values[i]; break;
        case QDateTimeEdit::MonthSection: month = values[i]; break;
        default: year = values[i]; break;
        }
    }
    // A day or month typed as 0 on the way to "05", or the 31st in a
    // shorter month, is the nearest day there is.
    year = std::max(year, 1);
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, QDate(year, month, 1).daysInMonth());
    QDateTime result = base;
    result.setDate(QDate(year, month, day));
    result.setTime(QTime(hour, minute, second, base.time().msec()));
    return result;
}

class CSectionTyping : public QObject {
public:
    CSectionTyping(QDateTimeEdit* picker, QLineEdit* line, std::vector<TypedSection> sections)
        : QObject(picker), m_picker(picker), m_line(line), m_sections(std::move(sections))
    {
        picker->installEventFilter(this);
        line->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_line)
            return LineEvent(event);
        if (watched != m_picker)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: return Key(static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel: m_typing = false; break;
        default: break;
        }
        return false;
    }

private:
    // A click lands on the picker's line edit, which only places the cursor
    // where it was clicked, and a double click selects a run of characters
    // that may span separators: digits typed then would go beside the
    // section's own and be refused or misread.
    bool LineEvent(QEvent* event)
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress)
            m_typing = false;
        if ((type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) || m_inside)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (type == QEvent::MouseButtonRelease) {
            const QScopedValueRollback<bool> inside(m_inside, true);
            m_line->event(event);
        }
        m_typing = false;
        if (m_picker->hasFocus() && !m_picker->isReadOnly()) {
            m_line->setCursorPosition(m_line->cursorPositionAt(mouse->position().toPoint()));
            // A name is left to the picker's own clicks, letters and steps.
            if (IsName(SectionOf(m_picker->currentSection())))
                return type == QEvent::MouseButtonRelease;
            m_picker->setSelectedSection(m_picker->currentSection());
        }
        return true;
    }

    TypedSection SectionOf(QDateTimeEdit::Section section) const
    {
        const auto at = std::find_if(m_sections.begin(), m_sections.end(),
                                     [section](const TypedSection& s) { return s.section == section; });
        return at == m_sections.end() ? m_sections.front() : *at;
    }

    bool Key(QKeyEvent* key)
    {
        if (m_picker->isReadOnly())
            return false;
        // The keyboard reports the Shift (or AltGr) the user holds for a
        // ":" or, on a Czech layout, for every digit, as a key of its own:
        // it types nothing and must not end what is being typed.
        if (IsModifierKey(key->key()))
            return false;
        const bool plain =
            (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier)) == Qt::NoModifier;
        const bool mine = m_typing && m_picker->dateTime() == m_shown;
        if (plain && key->key() == Qt::Key_Backspace && mine && !m_keys.isEmpty()) {
            m_keys.chop(1);
            Show();
            return true;
        }
        const QString text = key->text();
        const QChar c = text.size() == 1 ? text[0] : QChar();
        if (!plain || !((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || IsSeparator(c))) {
            // Arrows, steps and the like work on the picker as it stands.
            m_typing = false;
            return false;
        }
        if (!mine && IsName(SectionOf(m_picker->currentSection()))) {
            m_typing = false;
            return false;
        }
        if (!mine) {
            m_typing = true;
            m_keys.clear();
            m_before = m_picker->dateTime();
            const auto at = std::find_if(m_sections.begin(), m_sections.end(), [this](const TypedSection& s) {
                return s.section == m_picker->currentSection();
            });
            m_start = at == m_sections.end() ? 0 : int(at - m_sections.begin());
        }
        m_keys += c;
        Show();
        return true;
    }

    void Show()
    {
        std::vector<int> values;
        for (const TypedSection& s : m_sections)
            values.push_back(IsName(s) ? 0 : FieldOf(m_before, s.section));
        // Every separator of the format typed: the user typed the whole
        // time or date, from its first section, wherever he had clicked.
        const auto separators = std::count_if(m_keys.begin(), m_keys.end(), IsSeparator);
        const int start = separators >= qsizetype(m_sections.size()) - 1 ? 0 : m_start;
        const Typed typed = Replay(m_sections, std::move(values), start, m_keys);
        m_picker->setDateTime(Compose(m_before, m_sections, typed.values));
        m_shown = m_picker->dateTime();
        m_picker->setSelectedSection(m_sections[std::size_t(typed.next)].section);
    }

    QDateTimeEdit* m_picker;
    QLineEdit* m_line;
    const std::vector<TypedSection> m_sections;
    // What the user has typed since he chose a section, replayed over the
    // value he began with at every key: the separators of a whole time
    // come only after its first digits.
    bool m_typing = false;
    int m_start = 0;
    QDateTime m_before;
    QDateTime m_shown;
    QString m_keys;
    bool m_inside = false;
};

} // namespace

bool TypeIntoSections(QDateTimeEdit* picker)
{
    auto sections = TypedSections(picker->displayFormat());
    auto* line = picker->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    const bool numbers =
        std::any_of(sections.begin(), sections.end(), [](const TypedSection& s) { return !IsName(s); });
    if (!numbers || !line)
        return false;
    new CSectionTyping(picker, line, std::move(sections));
    return true;
}

} // namespace ui
