#pragma once

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

// A time of day typed into a "H:mm:ss" picker as a user types it from the
// keyboard: a click into its minutes (on the line edit inside, where a click
// lands), Shift+Tab to its hours, then the digits ("072000"), which fill one
// section after another. The keys go where the keyboard sends them, to the
// widget with the focus, so the picker's window is made the active one.
inline void TypeTime(QDateTimeEdit* picker, const QString& digits)
{
    ASSERT_NE(picker, nullptr);
    QWidget* window = picker->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* edit = picker->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const QString text = edit->text();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    ASSERT_GE(colon, 0) << text.toStdString();
    // Between the two digits of the minutes.
    const int x = edit->contentsRect().left() + edit->textMargins().left() + 2
                  + edit->fontMetrics().horizontalAdvance(text.left(colon + 2));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), picker);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(picker->currentSection(), QDateTimeEdit::HourSection);
    QTest::keyClicks(QApplication::focusWidget(), digits);
}

} // namespace testsupport
