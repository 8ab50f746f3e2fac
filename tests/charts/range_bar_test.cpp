#include "charts/ArchivRangeBar.h"

#include "platform/StringTable.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "support/KeyboardTyping.h"
#include "support/RealClick.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

using platform::CTime;
using platform::CTimeSpan;

namespace {

class ArchiveView : public QWidget, public platform::MessageDispatcher {
public:
    std::vector<std::pair<platform::MessageId, std::uintptr_t>> messages;
    CTime windowFrom;
    CTime windowTo;
    class CGraphRangeBar* bar = nullptr;

    ArchiveView()
    {
        for (platform::MessageId id : {platform::WM_ARCHIVE_REDRAW, platform::WM_ARCHIVE_SET_WINDOW,
                                       platform::WM_ARCHIVE_REFILL, platform::WM_ARCHIVE_PRINT_GRAPH,
                                       platform::WM_ARCHIVE_PRINT_LIST})
            SetMessageHandler(id, [this, id](std::uintptr_t w, std::intptr_t) {
                messages.emplace_back(id, w);
                if (id == platform::WM_ARCHIVE_SET_WINDOW)
                    bar->GetRange(windowFrom, windowTo);
                return 0;
            });
    }
    bool event(QEvent* e) override { return DispatchMessageEvent(e) || QWidget::event(e); }
};

class RangeBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = new CGraphRangeBar(&view);
        view.bar = bar;
        view.setAttribute(Qt::WA_DontShowOnScreen, true);
        view.show();
        bar->resize(900, 30);
        bar->SetRange(kStart, kStart + CTimeSpan(60 * 86400));
        bar->SetLimits(kStart, kStart + CTimeSpan(86400));
        view.messages.clear();
    }
    QDateTimeEdit* Edit(int id) const { return static_cast<QDateTimeEdit*>(bar->Control(id)); }
    QToolButton* Button(int id) const { return static_cast<QToolButton*>(bar->Control(id)); }
    void Focus(int id, QEvent::Type type)
    {
        QFocusEvent e(type, Qt::OtherFocusReason);
        QApplication::sendEvent(Edit(id), &e);
    }
    // `window` with `fresh` in it, shown and active, as on a desktop.
    static void ShowActive(ArchiveView& window, CGraphRangeBar& fresh)
    {
        window.bar = &fresh;
        window.resize(900, 40);
        fresh.resize(900, 30);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // As ShowActive, with a day's file shown from 1:00 to 2:00.
    static void ShowActiveHour(ArchiveView& window, CGraphRangeBar& fresh)
    {
        ASSERT_NO_FATAL_FAILURE(ShowActive(window, fresh));
        fresh.SetRange(kStart, kStart + CTimeSpan(86400));
        fresh.SetLimits(kStart + CTimeSpan(3600), kStart + CTimeSpan(7200));
    }
    // Types a range into the pickers as a user would and confirms it.
    void Confirm(CTime from, CTime to)
    {
        Focus(CGraphRangeBar::kFromDate, QEvent::FocusIn);
        for (int id : {CGraphRangeBar::kFromDate, CGraphRangeBar::kFromTime})
            Edit(id)->setDateTime(QDateTime::fromSecsSinceEpoch(from.GetTime()));
        for (int id : {CGraphRangeBar::kToDate, CGraphRangeBar::kToTime})
            Edit(id)->setDateTime(QDateTime::fromSecsSinceEpoch(to.GetTime()));
        Focus(CGraphRangeBar::kToTime, QEvent::FocusOut);
        Button(CGraphRangeBar::kConfirm)->click();
    }

    static inline const CTime kStart = CTime(2024, 1, 1, 0, 0, 0);
    ArchiveView view;
    CGraphRangeBar* bar = nullptr;
    ui::ScriptedMessageBoxes boxes;
};

} // namespace

TEST_F(RangeBar, FirstLimitsPutTheRangeInForce)
{
    CGraphRangeBar fresh(&view);
    view.bar = &fresh;
    EXPECT_FALSE(fresh.Confirmed());
    EXPECT_FALSE(fresh.Control(CGraphRangeBar::kPrint)->isEnabled());
    fresh.SetLimits(kStart, kStart + CTimeSpan(3600));
    fresh.SetLimits(kStart, kStart + CTimeSpan(7200));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], std::make_pair(platform::WM_ARCHIVE_REDRAW, std::uintptr_t(1)));
    EXPECT_TRUE(fresh.Confirmed());
    EXPECT_TRUE(fresh.Control(CGraphRangeBar::kPrint)->isEnabled());
    EXPECT_TRUE(fresh.Control(CGraphRangeBar::kConfirm)->isHidden());
    CTime from;
    CTime to;
    fresh.GetRange(from, to);
    EXPECT_EQ(to, kStart + CTimeSpan(7200));
}

// A window manager may focus a new window's first picker before the view
// has a range for it: the range that comes then is what the bar holds and
// shows, not the picker's empty value, and no editing began.
TEST_F(RangeBar, APickerFocusedBeforeTheFirstRangeKeepsTheRange)
{
    ArchiveView window;
    CGraphRangeBar fresh(&window);
    ASSERT_NO_FATAL_FAILURE(ShowActive(window, fresh));
    QWidget* picker = fresh.Control(CGraphRangeBar::kFromTime);
    picker->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(picker->hasFocus());

    const CTime from = kStart + CTimeSpan(3600 + 125);
    const CTime to = kStart + CTimeSpan(7200);
    fresh.SetLimits(from, to);
    EXPECT_FALSE(picker->hasFocus());
    EXPECT_TRUE(fresh.Confirmed());
    CTime shownFrom;
    CTime shownTo;
    fresh.GetRange(shownFrom, shownTo);
    EXPECT_EQ(shownFrom, from);
    EXPECT_EQ(shownTo, to);
    for (int id : {CGraphRangeBar::kFromTime, CGraphRangeBar::kFromDate})
        EXPECT_EQ(static_cast<QDateTimeEdit*>(fresh.Control(id))->dateTime().toSecsSinceEpoch(), qint64(from.GetTime()))
            << id;
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], std::make_pair(platform::WM_ARCHIVE_REDRAW, std::uintptr_t(1)));
}

// A window hidden to be maximised or restored hands the focus on to the
// control after the one that had it, with the reason of the Tab key: a
// picker of the bar it may be. The window shows again with no editing
// begun and no section of any picker highlighted.
TEST_F(RangeBar, FocusPassedToAHiddenPickerLeavesNoTraceOnIt)
{
    ArchiveView window;
    CGraphRangeBar fresh(&window);
    ASSERT_NO_FATAL_FAILURE(ShowActiveHour(window, fresh));
    window.messages.clear();

    for (int id : {CGraphRangeBar::kFromTime, CGraphRangeBar::kToTime}) {
        SCOPED_TRACE(id);
        auto* picker = static_cast<QDateTimeEdit*>(fresh.Control(id));
        fresh.hide();
        QFocusEvent passed(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(picker, &passed);
        fresh.show();
        EXPECT_TRUE(fresh.Confirmed());
        EXPECT_TRUE(window.messages.empty());
        const auto* line = picker->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->selectedText().toStdString(), "");
    }
}

// Digits typed into a picker the user tabbed to or clicked replace its
// section, and the confirmed range is the one typed.
TEST_F(RangeBar, DigitsTypedIntoAFocusedPickerMakeTheRange)
{
    ArchiveView window;
    CGraphRangeBar fresh(&window);
    ASSERT_NO_FATAL_FAILURE(ShowActiveHour(window, fresh));
    auto* from = static_cast<QDateTimeEdit*>(fresh.Control(CGraphRangeBar::kFromTime));
    auto* to = static_cast<QDateTimeEdit*>(fresh.Control(CGraphRangeBar::kToTime));

    // Tabbed to: the hours are selected and the digits replace them.
    from->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(from->hasFocus());
    EXPECT_FALSE(fresh.Confirmed());
    QTest::keyClicks(from, QStringLiteral("0"));
    EXPECT_EQ(from->time(), QTime(0, 0, 0));

    // Clicked into the hours: the section is chosen and typed over.
    testsupport::RealClick(to, QPoint(6, to->height() / 2));
    ASSERT_TRUE(to->hasFocus());
    EXPECT_EQ(to->currentSection(), QDateTimeEdit::HourSection);
    QTest::keyClicks(to, QStringLiteral("5"));
    EXPECT_EQ(to->time(), QTime(5, 0, 0));

    static_cast<QToolButton*>(fresh.Control(CGraphRangeBar::kConfirm))->click();
    EXPECT_TRUE(fresh.Confirmed());
    EXPECT_EQ(window.windowFrom, kStart);
    EXPECT_EQ(window.windowTo, kStart + CTimeSpan(5 * 3600));
}

// The user clicks or double-clicks into a section of a time, as the click
// lands (on the picker's line edit), and types: the digits replace that
// section, a whole time typed is that time wherever the click went, and
// what the bar confirms, by its button or by Return, is what the picker
// shows.
TEST_F(RangeBar, ATimeTypedAfterAClickIsTheTimeShownAndConfirmed)
{
    enum Click { Single, Double };
    struct Step {
        Click click;
        int section; // 0 hours, 1 minutes, 2 seconds
        const char* keys; // "\x7f" the Delete key
    };
    struct Case {
        const char* name;
        int picker;
        QTime before;
        std::vector<Step> steps;
        QTime typed;
        bool byReturn;
    };
    const Case cases[] = {
        {"minutes, then seconds", CGraphRangeBar::kFromTime, QTime(7, 49, 30),
         {{Single, 1, "50"}, {Single, 2, "03"}}, QTime(7, 50, 3), false},
        {"whole time after a click into the hours", CGraphRangeBar::kToTime, QTime(8, 0, 10),
         {{Single, 0, "7:54:44"}}, QTime(7, 54, 44), false},
        {"whole time, confirmed by Return", CGraphRangeBar::kToTime, QTime(8, 0, 10),
         {{Single, 0, "7:55:01"}}, QTime(7, 55, 1), true},
        {"whole time after a click into the minutes", CGraphRangeBar::kFromTime, QTime(7, 49, 30),
         {{Single, 1, "7:58:00"}}, QTime(7, 58, 0), false},
        {"whole time after a click into the seconds", CGraphRangeBar::kFromTime, QTime(7, 49, 30),
         {{Single, 2, "7:51:02"}}, QTime(7, 51, 2), true},
        {"whole time after a double click", CGraphRangeBar::kFromTime, QTime(7, 54, 28),
         {{Double, 1, "7:54:28"}}, QTime(7, 54, 28), false},
        {"double click into the seconds", CGraphRangeBar::kFromTime, QTime(7, 54, 28),
         {{Double, 2, "5"}}, QTime(7, 54, 5), true},
        {"a separator moves on", CGraphRangeBar::kToTime, QTime(8, 0, 10), {{Single, 1, "5:7"}}, QTime(8, 5, 7),
         false},
        {"a digit taken back", CGraphRangeBar::kToTime, QTime(8, 0, 10), {{Single, 0, "95\b"}}, QTime(9, 0, 10),
         true},
        // Cleared, the minutes read as none when the picker takes its text.
        {"a section cleared", CGraphRangeBar::kFromTime, QTime(7, 49, 30), {{Single, 1, "\x7f"}}, QTime(7, 0, 30),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveView window;
        CGraphRangeBar fresh(&window);
        ASSERT_NO_FATAL_FAILURE(ShowActive(window, fresh));
        fresh.SetRange(kStart, kStart + CTimeSpan(86400));
        const CTime from = kStart + CTimeSpan(7 * 3600 + 49 * 60 + 30);
        const CTime to = kStart + CTimeSpan(8 * 3600 + 10);
        fresh.SetLimits(c.picker == CGraphRangeBar::kFromTime ? CTime(2024, 1, 1, c.before.hour(), c.before.minute(),
                                                                      c.before.second())
                                                              : from,
                        c.picker == CGraphRangeBar::kToTime ? CTime(2024, 1, 1, c.before.hour(), c.before.minute(),
                                                                    c.before.second())
                                                            : to);
        window.messages.clear();
        auto* picker = static_cast<QDateTimeEdit*>(fresh.Control(c.picker));
        for (const Step& step : c.steps) {
            const QPoint at = testsupport::SectionPoint(picker, step.section);
            ASSERT_FALSE(at.isNull());
            if (step.click == Single)
                testsupport::RealClick(picker, at);
            else
                testsupport::RealDoubleClick(picker, at);
            ASSERT_TRUE(picker->hasFocus());
            EXPECT_FALSE(fresh.Confirmed());
            for (const char* key = step.keys; *key; ++key) {
                if (*key == '\x7f')
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
                else
                    QTest::keyClick(QApplication::focusWidget(), *key);
            }
        }
        if (c.byReturn)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            static_cast<QToolButton*>(fresh.Control(CGraphRangeBar::kConfirm))->click();
        EXPECT_TRUE(fresh.Confirmed());
        ASSERT_EQ(window.messages.size(), 3u); // editing, set window, in force
        EXPECT_EQ(window.messages[1].first, platform::WM_ARCHIVE_SET_WINDOW);
        const CTime confirmed = c.picker == CGraphRangeBar::kFromTime ? window.windowFrom : window.windowTo;
        EXPECT_EQ(confirmed, CTime(2024, 1, 1, c.typed.hour(), c.typed.minute(), c.typed.second()));
        EXPECT_EQ(picker->text(), c.typed.toString(QStringLiteral("H:mm:ss")));
    }
}

// Typed on a real keyboard a ":" comes after a press of Shift, and on a
// Czech one every digit too. The times lie far from the range shown, so the
// keys pass through times before the measured period (0:00:53 on the way
// to 0:53:40) and after it: what the picker shows before Return, and what
// Return confirms, is the whole time typed, whichever section was clicked.
TEST_F(RangeBar, ATimeTypedOnAKeyboardWithShiftIsTheTimeShownAndConfirmed)
{
    using testsupport::Keyboard;
    enum Click { Single, Double };
    struct Case {
        Keyboard keyboard;
        Click click;
        int picker;
        int section; // 0 hours, 1 minutes, 2 seconds
        const char* keys;
        QTime typed;
    };
    const Case cases[] = {
        {Keyboard::English, Double, CGraphRangeBar::kFromTime, 1, "0:53:40", QTime(0, 53, 40)},
        {Keyboard::English, Single, CGraphRangeBar::kFromTime, 1, "0:53:40", QTime(0, 53, 40)},
        {Keyboard::English, Single, CGraphRangeBar::kFromTime, 2, "0:00:05", QTime(0, 0, 5)},
        {Keyboard::English, Double, CGraphRangeBar::kToTime, 1, "23:10:00", QTime(23, 10, 0)},
        {Keyboard::Czech, Double, CGraphRangeBar::kFromTime, 1, "0:53:40", QTime(0, 53, 40)},
        {Keyboard::Czech, Single, CGraphRangeBar::kToTime, 0, "1:05:09", QTime(1, 5, 9)},
        {Keyboard::Czech, Single, CGraphRangeBar::kFromTime, 1, "47", QTime(0, 47, 24)},
    };
    const QDate day(2024, 3, 12);
    const auto at = [&day](QTime t) { return CTime(day.year(), day.month(), day.day(), t.hour(), t.minute(), t.second()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.keyboard == Keyboard::Czech ? ", Czech" : ", English")
                     + (c.click == Double ? ", double click" : ", click") + " into section "
                     + std::to_string(c.section) + " of " + std::to_string(c.picker));
        ArchiveView window;
        CGraphRangeBar fresh(&window);
        ASSERT_NO_FATAL_FAILURE(ShowActive(window, fresh));
        fresh.SetRange(at(QTime(0, 35, 3)), at(QTime(1, 28, 34)));
        fresh.SetLimits(at(QTime(0, 39, 24)), at(QTime(1, 28, 34)));
        window.messages.clear();
        auto* picker = static_cast<QDateTimeEdit*>(fresh.Control(c.picker));
        const QPoint point = testsupport::SectionPoint(picker, c.section);
        ASSERT_FALSE(point.isNull());
        if (c.click == Single)
            testsupport::RealClick(picker, point);
        else
            testsupport::RealDoubleClick(picker, point);
        ASSERT_TRUE(picker->hasFocus());
        testsupport::TypeOnKeyboard(QApplication::focusWidget(), QString::fromLatin1(c.keys), c.keyboard);
        EXPECT_EQ(picker->text(), c.typed.toString(QStringLiteral("H:mm:ss")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(fresh.Confirmed());
        ASSERT_EQ(window.messages.size(), 3u); // editing, set window, in force
        const CTime confirmed = c.picker == CGraphRangeBar::kFromTime ? window.windowFrom : window.windowTo;
        EXPECT_EQ(confirmed.Format(QStringLiteral("%d.%m.%Y %H:%M:%S")),
                  at(c.typed).Format(QStringLiteral("%d.%m.%Y %H:%M:%S")));
    }
}

// With several days the dates are typed the same way, and the day typed
// goes with the time of its pair.
TEST_F(RangeBar, ADateTypedAfterAClickIsTheDayConfirmed)
{
    struct Case {
        int picker;
        int section; // 0 day, 1 month, 2 year
        const char* keys;
        QDate typed;
    };
    const Case cases[] = {
        {CGraphRangeBar::kFromDate, 0, "3", QDate(2024, 1, 3)},
        {CGraphRangeBar::kFromDate, 2, "15.1.2024", QDate(2024, 1, 15)},
        {CGraphRangeBar::kFromDate, 0, "31.1", QDate(2024, 1, 31)},
        {CGraphRangeBar::kToDate, 0, "2", QDate(2024, 1, 2)},
        {CGraphRangeBar::kToDate, 1, "5.1.2024", QDate(2024, 1, 5)},
    };
    const QTime fromTime(1, 2, 5);
    const QTime toTime(2, 3, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ArchiveView window;
        CGraphRangeBar fresh(&window);
        ASSERT_NO_FATAL_FAILURE(ShowActive(window, fresh));
        fresh.SetRange(kStart, kStart + CTimeSpan(60 * 86400));
        fresh.SetLimits(CTime(2024, 1, 1, 1, 2, 5), CTime(2024, 1, 31, 2, 3, 4));
        ASSERT_TRUE(fresh.SeveralDays());
        auto* picker = static_cast<QDateTimeEdit*>(fresh.Control(c.picker));
        const QPoint at = testsupport::SectionPoint(picker, c.section);
        ASSERT_FALSE(at.isNull());
        testsupport::RealClick(picker, at);
        ASSERT_TRUE(picker->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.keys));
        EXPECT_EQ(picker->text(), c.typed.toString(QStringLiteral("d.M.yyyy")));
        static_cast<QToolButton*>(fresh.Control(CGraphRangeBar::kConfirm))->click();
        EXPECT_TRUE(fresh.Confirmed());
        const bool from = c.picker == CGraphRangeBar::kFromDate;
        const QTime time = from ? fromTime : toTime;
        EXPECT_EQ(from ? window.windowFrom : window.windowTo,
                  CTime(c.typed.year(), c.typed.month(), c.typed.day(), time.hour(), time.minute(), time.second()));
    }
}

TEST_F(RangeBar, ConfirmChecksOrderOverlapAndLength)
{
    struct Case {
        int fromOffset;
        int toOffset;
        int error; // 0: accepted
    };
    const int day = 86400;
    const Case cases[] = {
        {day, day + CGraphRangeBar::kMaxSpan, 0},                          // exactly 31 days
        {day, day + CGraphRangeBar::kMaxSpan + 1, platform::IDS_RANGE_MAX_31_DAYS},
        {day, day, 0},                                                     // from equal to to
        {2 * day, day, platform::IDS_RANGE_START_AFTER_END},
        {61 * day, 62 * day, platform::IDS_RANGE_NO_OVERLAP},              // wholly after the period
        {-2 * day, -day, platform::IDS_RANGE_NO_OVERLAP},                  // wholly before it
    };
    for (const Case& c : cases) {
        view.messages.clear();
        const std::size_t before = boxes.Requests().size();
        Confirm(kStart + CTimeSpan(c.fromOffset), kStart + CTimeSpan(c.toOffset));
        if (c.error == 0) {
            EXPECT_EQ(boxes.Requests().size(), before) << c.toOffset;
            EXPECT_TRUE(bar->Confirmed());
            EXPECT_EQ(view.windowFrom, kStart + CTimeSpan(c.fromOffset));
            EXPECT_EQ(view.windowTo, kStart + CTimeSpan(c.toOffset));
            ASSERT_EQ(view.messages.size(), 3u); // editing, set window, in force
            EXPECT_EQ(view.messages[1].first, platform::WM_ARCHIVE_SET_WINDOW);
            EXPECT_EQ(view.messages[2], std::make_pair(platform::WM_ARCHIVE_REDRAW, std::uintptr_t(1)));
        } else {
            ASSERT_EQ(boxes.Requests().size(), before + 1) << c.fromOffset << ".." << c.toOffset;
            EXPECT_EQ(boxes.Requests().back().text, platform::LoadString(c.error));
            EXPECT_EQ(boxes.Requests().back().caption, QStringLiteral("CHYBA"));
            EXPECT_FALSE(bar->Confirmed());
            EXPECT_FALSE(bar->Control(CGraphRangeBar::kConfirm)->isHidden());
            Button(CGraphRangeBar::kUndo)->click();
        }
    }
}

// Before a typed range is checked the view brings the measured period up to
// date with the file, which may grow it and move the window (SetRange and
// SetLimits from the view meanwhile): the range typed is what is checked
// and confirmed, and an undo returns to the window as it now stands. A file
// that can no longer be read ends viewing with its own message: the range
// goes no further.
TEST_F(RangeBar, ConfirmChecksTheRangeTypedAgainstThePeriodBroughtUpToDate)
{
    const int day = 86400;
    struct Case {
        const char* name;
        int fromOffset;
        int toOffset;
        bool shown; // the view can still show the archive
        int error;  // 0: accepted
    };
    const Case cases[] = {
        {"over records written since", 61 * day, 62 * day, true, 0},
        {"after the grown period too", 71 * day, 72 * day, true, platform::IDS_RANGE_NO_OVERLAP},
        {"the file no longer read", 61 * day, 62 * day, false, 0},
    };
    const CTime movedFrom = kStart + CTimeSpan(10 * day);
    const CTime movedTo = kStart + CTimeSpan(11 * day);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->SetRange(kStart, kStart + CTimeSpan(60 * day));
        bar->SetLimits(kStart, kStart + CTimeSpan(day));
        int checks = 0;
        bar->SetPeriodCheck([&] {
            ++checks;
            bar->SetRange(kStart, kStart + CTimeSpan(65 * day));
            bar->SetLimits(movedFrom, movedTo);
            return c.shown;
        });
        view.messages.clear();
        const std::size_t before = boxes.Requests().size();
        Confirm(kStart + CTimeSpan(c.fromOffset), kStart + CTimeSpan(c.toOffset));
        EXPECT_EQ(checks, 1);
        const bool set = std::any_of(view.messages.begin(), view.messages.end(), [](const auto& m) {
            return m.first == platform::WM_ARCHIVE_SET_WINDOW;
        });
        if (!c.shown) {
            EXPECT_EQ(boxes.Requests().size(), before);
            EXPECT_FALSE(set);
        } else if (c.error == 0) {
            EXPECT_EQ(boxes.Requests().size(), before);
            EXPECT_TRUE(set);
            EXPECT_TRUE(bar->Confirmed());
            EXPECT_EQ(view.windowFrom, kStart + CTimeSpan(c.fromOffset));
            EXPECT_EQ(view.windowTo, kStart + CTimeSpan(c.toOffset));
        } else {
            ASSERT_EQ(boxes.Requests().size(), before + 1);
            EXPECT_EQ(boxes.Requests().back().text, platform::LoadString(c.error));
            EXPECT_FALSE(set);
            EXPECT_FALSE(bar->Confirmed());
            // The pickers keep what was typed until the user lets it go.
            EXPECT_EQ(Edit(CGraphRangeBar::kFromDate)->dateTime().toSecsSinceEpoch(),
                      qint64((kStart + CTimeSpan(c.fromOffset)).GetTime()));
            Button(CGraphRangeBar::kUndo)->click();
            CTime from;
            CTime to;
            bar->GetRange(from, to);
            EXPECT_EQ(from, movedFrom);
            EXPECT_EQ(to, movedTo);
        }
        bar->SetPeriodCheck({});
        if (!bar->Confirmed())
            Button(CGraphRangeBar::kUndo)->click();
    }
}

TEST_F(RangeBar, UndoAfterARefusedConfirmRestoresTheSavedRange)
{
    Confirm(kStart, kStart + CTimeSpan(40 * 86400));
    EXPECT_FALSE(bar->Confirmed());
    view.messages.clear();
    Button(CGraphRangeBar::kUndo)->click();
    CTime from;
    CTime to;
    bar->GetRange(from, to);
    EXPECT_EQ(from, kStart);
    EXPECT_EQ(to, kStart + CTimeSpan(86400));
    EXPECT_EQ(Edit(CGraphRangeBar::kToTime)->dateTime().toSecsSinceEpoch(), qint64(to.GetTime()));
    EXPECT_TRUE(bar->Confirmed());
    EXPECT_TRUE(bar->Control(CGraphRangeBar::kTab)->isEnabled());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], std::make_pair(platform::WM_ARCHIVE_REDRAW, std::uintptr_t(1)));
}

TEST_F(RangeBar, EditingMergesDateAndTimeOfEachPair)
{
    Focus(CGraphRangeBar::kFromTime, QEvent::FocusIn);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], std::make_pair(platform::WM_ARCHIVE_REDRAW, std::uintptr_t(0)));
    EXPECT_FALSE(bar->Control(CGraphRangeBar::kPrint)->isEnabled());
    EXPECT_FALSE(bar->Control(CGraphRangeBar::kTab)->isEnabled());
    // A new day in the date picker, a new time of day in the time picker.
    Edit(CGraphRangeBar::kFromDate)->setDate(QDate(2024, 1, 5));
    Focus(CGraphRangeBar::kFromDate, QEvent::FocusOut);
    Edit(CGraphRangeBar::kFromTime)->setTime(QTime(13, 30, 15));
    Focus(CGraphRangeBar::kFromTime, QEvent::FocusOut);
    CTime from;
    CTime to;
    bar->GetRange(from, to);
    EXPECT_EQ(from, CTime(2024, 1, 5, 13, 30, 15));
}

TEST_F(RangeBar, OneDayHidesTheDatesAndTabsChangeTheLayout)
{
    EXPECT_TRUE(bar->SeveralDays());
    EXPECT_FALSE(bar->Control(CGraphRangeBar::kFromDate)->isHidden());
    bar->SetRange(kStart, kStart + CTimeSpan(80000));
    bar->SetLimits(kStart + CTimeSpan(3600), kStart + CTimeSpan(7200));
    EXPECT_FALSE(bar->SeveralDays());
    EXPECT_TRUE(bar->Control(CGraphRangeBar::kFromDate)->isHidden());
    EXPECT_FALSE(bar->Control(CGraphRangeBar::kToDate)->isEnabled());

    bar->resize(ui::DluToPixelsX(400, bar->font()), 30); // short captions, fixed margin
    const int confirmX = bar->Control(CGraphRangeBar::kConfirm)->x();
    EXPECT_TRUE(bar->Control(CGraphRangeBar::kExport)->isHidden());
    static_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab))->setCurrentIndex(1);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], std::make_pair(platform::WM_ARCHIVE_REFILL, std::uintptr_t(1)));
    EXPECT_FALSE(bar->Control(CGraphRangeBar::kExport)->isHidden());
    EXPECT_EQ(bar->Control(CGraphRangeBar::kConfirm)->x() - confirmX, ui::DluToPixelsX(16, bar->font()));

    Button(CGraphRangeBar::kExport)->click();
    Button(CGraphRangeBar::kPrint)->click();
    EXPECT_EQ(view.messages[1].first, platform::WM_ARCHIVE_PRINT_LIST);
    EXPECT_EQ(view.messages[2].first, platform::WM_ARCHIVE_PRINT_GRAPH);
}

TEST_F(RangeBar, CaptionFollowsTabKindAndWidth)
{
    auto caption = [&] { return static_cast<QLabel*>(bar->Control(CGraphRangeBar::kCaption))->text(); };
    bar->resize(ui::DluToPixelsX(1000, bar->font()), 30);
    EXPECT_TRUE(bar->LongCaptions());
    EXPECT_EQ(caption(), QStringLiteral("Graf vybraných veličin od:"));
    bar->SetValueKind(1);
    EXPECT_EQ(caption(), QStringLiteral("Maximální hodnoty od:"));
    bar->SetValueKind(2);
    EXPECT_EQ(caption(), QStringLiteral("Minimální hodnoty od:"));
    static_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab))->setCurrentIndex(2);
    EXPECT_EQ(caption(), QStringLiteral("Statistické hodnoty od:"));
    bar->resize(ui::DluToPixelsX(400, bar->font()), 30);
    EXPECT_FALSE(bar->LongCaptions());
    EXPECT_EQ(caption(), QStringLiteral("Stat. od:"));

    // Each caption is set whole, colon included, left of the time field.
    auto* label = static_cast<QLabel*>(bar->Control(CGraphRangeBar::kCaption));
    for (int width : {1000, 400}) {
        for (int tab : {0, 2}) {
            bar->SetValueKind(0);
            static_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab))->setCurrentIndex(tab);
            bar->resize(ui::DluToPixelsX(width, bar->font()), 30);
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
            EXPECT_LE(label->geometry().right(), bar->Control(CGraphRangeBar::kFromTime)->x());
        }
    }
}

// The kind of values is chosen in the window's quantities dialog while the
// bar stands laid out for the caption of the kind before: the new caption
// is set whole all the same, whichever it replaces, in the font sizes a
// desktop gives the dialogs.
TEST_F(RangeBar, ACaptionChosenByTheKindOfValuesIsSetWhole)
{
    auto* label = static_cast<QLabel*>(bar->Control(CGraphRangeBar::kCaption));
    auto* tabs = static_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab));
    QFont font = bar->font();
    for (int points : {8, 9, 10, 11}) {
        font.setPointSize(points);
        bar->setFont(font);
        for (int width : {1000, 400}) {
            for (int tab : {0, 1}) {
                for (int before : {0, 1, 2}) {
                    for (int after : {0, 1, 2}) {
                        // The bar laid out for the caption before: sized,
                        // then the tab chosen as the user goes to it.
                        bar->SetValueKind(before);
                        bar->resize(ui::DluToPixelsX(width, bar->font()), 30);
                        tabs->setCurrentIndex(1 - tab);
                        tabs->setCurrentIndex(tab);
                        bar->SetValueKind(after);
                        SCOPED_TRACE(testing::Message() << points << " points, width " << width << ", tab " << tab
                                                        << ", kind " << before << " then " << after);
                        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                            << label->text().toStdString();
                        EXPECT_LE(label->geometry().right(), bar->Control(CGraphRangeBar::kFromTime)->x());
                    }
                }
            }
        }
    }
}

TEST_F(RangeBar, EveryTabShowsWholeWithSeveralDaysAtEveryOrdinaryWidth)
{
    ASSERT_TRUE(bar->SeveralDays());
    auto* tabs = static_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab));
    const int hinted = bar->sizeHint().width();
    for (int width : {hinted, hinted + 37, hinted + 150, 1000, 1400}) {
        for (int selected : {0, 1, 2}) {
            tabs->setCurrentIndex(selected);
            bar->resize(width, bar->sizeHint().height());
            SCOPED_TRACE(testing::Message() << "width " << width << ", tab " << selected);
            EXPECT_TRUE(bar->rect().contains(tabs->geometry())) << tabs->geometry().x() << "+" << tabs->width();
            for (int i = 0; i < tabs->count(); ++i) {
                EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
                // The text with the tab's 5-pixel padding on either side.
                const int text = tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) + 10;
                EXPECT_GE(tabs->tabRect(i).width(), text) << tabs->tabText(i).toStdString();
            }
        }
    }
}
