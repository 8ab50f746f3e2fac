#pragma once

// A range typed into an archive window's range bar as the user types it.
#include "charts/ArchivRangeBar.h"
#include "platform/Time32.h"
#include "support/KeyboardTyping.h"
#include "support/RealClick.h"

#include <QApplication>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

#include <utility>

namespace shelltest {

// A double click into the minutes of the "od" picker and of the "do"
// picker, each time the whole time on the keyboard, left to be confirmed.
// The bar's window must be the active one.
inline void TypeRangeUnconfirmed(CGraphRangeBar& bar, const QTime& from, const QTime& to)
{
    for (const auto& [id, time] : {std::pair(int(CGraphRangeBar::kFromTime), from),
                                   std::pair(int(CGraphRangeBar::kToTime), to)}) {
        auto* picker = static_cast<QDateTimeEdit*>(bar.Control(id));
        ASSERT_TRUE(picker->isVisible());
        const QPoint at = testsupport::SectionPoint(picker, 1);
        ASSERT_FALSE(at.isNull());
        testsupport::RealDoubleClick(picker, at);
        ASSERT_TRUE(picker->hasFocus());
        testsupport::TypeOnKeyboard(QApplication::focusWidget(), time.toString(QStringLiteral("H:mm:ss")),
                                    testsupport::Keyboard::English);
    }
}

// The same, then confirmed by Return (or the confirm button).
inline void TypeRange(CGraphRangeBar& bar, const QTime& from, const QTime& to, bool byReturn)
{
    ASSERT_NO_FATAL_FAILURE(TypeRangeUnconfirmed(bar, from, to));
    if (byReturn)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        testsupport::RealClick(bar.Control(CGraphRangeBar::kConfirm));
    QCoreApplication::processEvents();
}

// The range bar shows the window `start` to `end`: the range it holds and
// the texts of its time pickers.
inline void ExpectRangeShown(CGraphRangeBar& bar, platform::CTime start, platform::CTime end)
{
    const auto text = [](platform::CTime t) {
        return QDateTime::fromSecsSinceEpoch(qint64(t.GetTime())).toString(QStringLiteral("H:mm:ss"));
    };
    const auto instant = [](platform::CTime t) {
        return QDateTime::fromSecsSinceEpoch(qint64(t.GetTime())).toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    };
    platform::CTime from;
    platform::CTime to;
    bar.GetRange(from, to);
    EXPECT_EQ(instant(from), instant(start));
    EXPECT_EQ(instant(to), instant(end));
    EXPECT_EQ(static_cast<QDateTimeEdit*>(bar.Control(CGraphRangeBar::kFromTime))->text(), text(start));
    EXPECT_EQ(static_cast<QDateTimeEdit*>(bar.Control(CGraphRangeBar::kToTime))->text(), text(end));
}

} // namespace shelltest
