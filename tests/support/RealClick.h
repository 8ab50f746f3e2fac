#pragma once

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Where a real click at `at` (a point of `widget`, its centre when null)
// arrives: the deepest visible child under that point, the line edit inside
// a time picker, spin box or editable list, or `widget` itself where no
// child covers the point. `at` becomes the point in the receiver's own
// coordinates.
inline QWidget* ClickReceiver(QWidget* widget, QPoint& at)
{
    if (at.isNull())
        at = widget->rect().center();
    QWidget* receiver = widget->childAt(at);
    if (!receiver)
        return widget;
    at = receiver->mapFrom(widget, at);
    return receiver;
}

// A click at `at` of `widget`, delivered as the window system delivers it.
inline void RealClick(QWidget* widget, QPoint at = QPoint(), Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* receiver = ClickReceiver(widget, at);
    QTest::mouseClick(receiver, button, modifiers, at);
}

// A double click at `at` of `widget` as it arrives from the window system:
// a press and a release, then the second press as a double click, and its
// release.
inline void RealDoubleClick(QWidget* widget, QPoint at = QPoint(), Qt::MouseButton button = Qt::LeftButton,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* receiver = ClickReceiver(widget, at);
    QTest::mousePress(receiver, button, modifiers, at);
    QTest::mouseRelease(receiver, button, modifiers, at);
    QTest::mouseDClick(receiver, button, modifiers, at);
    QTest::mouseRelease(receiver, button, modifiers, at);
}

// A point of `picker` inside its section `index` (0 the first, as hours or
// day), just after the section's first digit, where the user clicks into
// it; a null point when the picker shows no such section.
inline QPoint SectionPoint(QDateTimeEdit* picker, int index)
{
    auto* line = picker->findChild<QLineEdit*>();
    if (!line)
        return {};
    const QString text = line->text();
    // A format may begin with blanks or other text before its first number.
    qsizetype position = 0;
    while (position < text.size() && !text[position].isDigit())
        ++position;
    for (int i = 0; i < index && position < text.size(); ++i) {
        while (position < text.size() && text[position].isDigit())
            ++position;
        ++position;
    }
    ++position;
    // The middle of the run of points that put the cursor there.
    int first = -1;
    int last = -1;
    for (int x = 0; x < line->width(); ++x) {
        if (line->cursorPositionAt(QPoint(x, line->height() / 2)) == position) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    if (first < 0)
        return {};
    return line->mapTo(picker, QPoint((first + last) / 2, line->height() / 2));
}

} // namespace testsupport
