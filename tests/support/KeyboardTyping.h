#pragma once

#include <QChar>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Keyboards on which some of the characters of a typed time or date need
// Shift: on an English one the ":", on a Czech one the digits as well (the
// top row gives "ěščřžýáíé" without it), while "." needs none on either.
enum class Keyboard { English, Czech };

inline bool NeedsShift(Keyboard keyboard, QChar c)
{
    if (c == QLatin1Char(':'))
        return true;
    return keyboard == Keyboard::Czech && c.isDigit();
}

// `text` typed into `widget` as the window system delivers it from a real
// keyboard, one key after another: a character that needs Shift comes
// after a press of the Shift key of its own, with the Shift modifier, and
// is followed by the Shift's release.
inline void TypeOnKeyboard(QWidget* widget, const QString& text, Keyboard keyboard)
{
    for (const QChar c : text) {
        const char key = c.toLatin1();
        if (!NeedsShift(keyboard, c)) {
            QTest::keyClick(widget, key);
            continue;
        }
        QTest::keyPress(widget, Qt::Key_Shift);
        QTest::keyClick(widget, key, Qt::ShiftModifier);
        QTest::keyRelease(widget, Qt::Key_Shift, Qt::ShiftModifier);
    }
}

} // namespace testsupport
