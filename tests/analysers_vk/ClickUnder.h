#pragma once
// Input as the user gives it: a click lands on whatever widget is under the
// point, typing goes to the widget that has the focus.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

#include "support/RealClick.h"

namespace clickunder {

// A left click at `at` in `window`'s coordinates, delivered to the widget
// under that point; returns that widget.
inline QWidget* ClickAt(QWidget* window, QPoint at)
{
    QWidget* target = testsupport::ClickReceiver(window, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    return target;
}

// A click in the middle of `widget`, where the user aims at it.
inline QWidget* ClickOn(QWidget* widget)
{
    QWidget* window = widget->window();
    return ClickAt(window, widget->mapTo(window, widget->rect().center()));
}

// A click on a check box's square.
inline QWidget* Tick(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QWidget* window = box->window();
    return ClickAt(window, box->mapTo(window, square.center()));
}

// A click into the line edit, everything in it selected from the keyboard,
// then `text` typed over it.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    QWidget* clicked = ClickOn(edit);
    QTest::keyClick(clicked, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(clicked, text);
}

} // namespace clickunder
