// The windows a user opens on a desktop, whose window manager activates the
// program's windows, gives and takes the focus and sizes new windows: for
// every family, an archive window from "Soubor > Otevřít archiv..." and from
// the live window's "Otevřít aktuální soubor" and "Otevřít předchozí soubor",
// the archive a download brings, a profile from a file and after its
// download, and the meter's archive from the meter dialog. Each window is
// checked as the user first sees it: its range bar's times and its record
// texts against the file, its size, whether it stands whole in the area, in
// front and active, and the VKT archive's values down to their last row; the
// archive windows again after the user steps to them with Ctrl+F6 and
// maximises them. The document windows are used as they open, and again
// maximised.
// tests/app/desktop/on-desktop.sh makes the desktop; on the offscreen
// platform the tests do not run.
#include "../RouteWalker.h"
#include "../WalkedProgram.h"
#include "DesktopWindows.h"

#include "analysers_vk/VKValuesBase.h"
#include "analysers_vkt/VKTElektromerDlg.h"
#include "analysers_vkt/VKTHodnotyDlg.h"
#include "archive/store/ArchivData.h"
#include "archive_docs/ArchivDocBase.h"
#include "archive_docs/InstrumentCommands.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ProfileFixture.h"
#include "charts/ProfileSettingsDlg.h"
#include "charts/ProfileView.h"
#include "link_ui/DownloaderView.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "platform/ui/PanelFrame.h"
#include "shell/GeneralSettings.h"
#include "shell/MainFrame.h"
#include "support/WaitUntil.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegion>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::CTime;
using walk::CRouteWalker;
using walk::CWalkedProgram;
using walk::FamilyRoutes;

// A family's routes with the document windows as they open, or maximised.
struct DesktopCase {
    FamilyRoutes family;
    bool maximised = false;
};

void PrintTo(const DesktopCase& routes, std::ostream* os)
{
    *os << routes.family.name << (routes.maximised ? ", maximised" : ", normal");
}

// Each of the families `keep` takes, normal and maximised.
std::vector<DesktopCase> Cases(const std::function<bool(const FamilyRoutes&)>& keep)
{
    std::vector<DesktopCase> cases;
    for (const FamilyRoutes& family : walk::WalkedFamilies())
        if (keep(family))
            for (bool maximised : {false, true})
                cases.push_back({family, maximised});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<DesktopCase>& info)
{
    return std::string(info.param.family.name) + (info.param.maximised ? "_maximised" : "_normal");
}

// The record texts of an archive window by the ids of their fields:
// "Záznam od:", "do:", "Soubor:".
struct RecordFields {
    int from;
    int to;
    int file;
};

RecordFields FieldsOf(const std::string& family)
{
    if (family == "Qorin" || family == "Duskar")
        return {1023, 1024, 1025};
    return {1044, 1045, 1046};
}

// The text of field `id` of the view's values: the analysers' values
// display keeps its fields by id, the controllers' name them so.
QString FieldText(const QWidget& view, int id)
{
    if (const auto* values = view.findChild<analysers_vk::CVKValuesBase*>())
        return values->FieldText(id);
    const QWidget* field = view.findChild<QWidget*>(QString::number(id));
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(field))
        return label->text();
    return QStringLiteral("(no field)");
}

// What an archive window showed the first time its range bar was painted.
struct FirstSight {
    CTime from;
    CTime to;
    QString fromField;
    QString toField;
    bool confirmed = false;
    // The record texts, by field id.
    std::map<int, QString> texts;
};

// Watches every range bar that comes and notes what it shows at its first
// paint, with the record texts of its window beside it.
class FirstPaints : public QObject {
public:
    explicit FirstPaints(RecordFields fields) : m_fields(fields) { qApp->installEventFilter(this); }
    ~FirstPaints() override { qApp->removeEventFilter(this); }

    const FirstSight* Of(const CGraphRangeBar* bar) const
    {
        const auto it = m_sights.find(bar);
        return it == m_sights.end() ? nullptr : &it->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* bar = qobject_cast<CGraphRangeBar*>(watched);
        if (!bar || m_sights.count(bar))
            return false;
        FirstSight& sight = m_sights[bar];
        bar->GetRange(sight.from, sight.to);
        sight.fromField = static_cast<QDateTimeEdit*>(bar->Control(CGraphRangeBar::kFromTime))->text();
        sight.toField = static_cast<QDateTimeEdit*>(bar->Control(CGraphRangeBar::kToTime))->text();
        sight.confirmed = bar->Confirmed();
        QWidget* view = bar->parentWidget();
        while (view && !qobject_cast<ui::CView*>(view))
            view = view->parentWidget();
        for (int id : {m_fields.from, m_fields.to, m_fields.file})
            sight.texts[id] = view ? FieldText(*view, id) : QString();
        return false;
    }

private:
    RecordFields m_fields;
    std::map<const CGraphRangeBar*, FirstSight> m_sights;
};

std::string Text(CTime t)
{
    return t.Format(QStringLiteral("%d.%m.%Y %H:%M:%S")).toStdString();
}

// "dd.mm HH:MM" or "dd.mm HH:MM:SS" of the year of `near`.
CTime ParseShort(const QString& text, CTime near)
{
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[ .:]")), Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return CTime();
    std::tm t{};
    near.GetLocalTm(t);
    return CTime(t.tm_year + 1900, parts[1].toInt(), parts[0].toInt(), parts[2].toInt(), parts[3].toInt(),
                 parts.size() > 4 ? parts[4].toInt() : 0);
}

// The times of the file's first and last record, read apart from the
// program.
bool RecordRange(const QString& path, CTime& first, CTime& last)
{
    CArchivData archive;
    return archive.Open(path) && archive.GetRecordTimeRange(first, last);
}

class DesktopRoutes : public ::testing::TestWithParam<DesktopCase> {
protected:
    static const FamilyRoutes& Family() { return GetParam().family; }
    static bool WindowsMaximised() { return GetParam().maximised; }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a desktop: run through tests/app/desktop/on-desktop.sh";
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        CWalkedProgram::Changes changes;
        // An archive window shows its whole file, whatever its length.
        changes.settings = [] {
            platform::Settings().WriteProfileInt(CGeneralSettings::Section(), QStringLiteral("archiv interval"), 0);
        };
        // A record a second, three a block: the live file has records to
        // show within seconds.
        // Analysers with records and profiles in their memory.
        changes.instrument = [](sim::Instrument& instrument) { sim::ServeDefaultMemory(instrument); };
        changes.entry = [](CPristroj& entry) {
            entry.m_intervalMereni = 1;
            entry.m_intervalZapisovani = 3;
        };
        program = std::make_unique<CWalkedProgram>(Family(), changes);
        QString why;
        ASSERT_TRUE(program->Started(why)) << why.toStdString();
        frame = &program->Frame();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame)) << "the window manager did not activate the main window";
        if (WindowsMaximised()) {
            ASSERT_NO_FATAL_FAILURE(Maximise(LiveWindow()));
        }
    }
    void TearDown() override { program.reset(); }

    QMdiArea* Area() const { return frame->MdiArea(); }

    QMdiSubWindow* LiveWindow() const
    {
        CPristroj* entry = program->Instrument(CWalkedProgram::kFirst);
        ui::CView* view = entry ? program->app->LiveView(*entry) : nullptr;
        return view ? view->GetParentFrame() : nullptr;
    }

    // The title bar's button `button` of `window`, clicked.
    static void ClickTitleButton(QMdiSubWindow* window, QStyle::SubControl button)
    {
        QStyleOptionTitleBar option;
        option.initFrom(window);
        option.titleBarFlags = window->windowFlags();
        option.titleBarState = int(window->windowState());
        option.subControls = QStyle::SC_All;
        option.text = window->windowTitle();
        option.rect.setHeight(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
        const QRect at = window->style()->subControlRect(QStyle::CC_TitleBar, &option, button, window);
        // The title bar takes the button the pointer was last seen over: the
        // pointer comes to the button from beside it, and the click waits
        // until the window has seen it there.
        struct Pointer : QObject {
            QPoint at{-1, -1};
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::MouseMove)
                    at = static_cast<QMouseEvent*>(event)->position().toPoint();
                return false;
            }
        } pointer;
        window->installEventFilter(&pointer);
        for (const QPoint& to : {at.center() + QPoint(0, at.height()), at.center()}) {
            QCursor::setPos(window->screen(), window->mapToGlobal(to));
            testsupport::WaitUntil(
                [&] {
                    CRouteWalker::Settle();
                    return pointer.at == to;
                },
                5000);
        }
        window->removeEventFilter(&pointer);
        QTest::mouseClick(window, Qt::LeftButton, {}, at.center());
        CRouteWalker::Settle();
        CRouteWalker::Settle();
    }

    void Maximise(QMdiSubWindow* window)
    {
        ASSERT_NE(window, nullptr);
        Area()->setActiveSubWindow(window);
        ClickTitleButton(window, QStyle::SC_TitleBarMaxButton);
        ASSERT_TRUE(window->isMaximized()) << "the maximise button did not maximise " << Title(window);
    }

    static std::string Title(const QWidget* window) { return window ? window->windowTitle().toStdString() : "(none)"; }

    std::function<QMenu*()> FromMenuBar(const QString& title)
    {
        return [this, title] { return CRouteWalker::OpenFromMenuBar(*frame->menuBar(), title); };
    }

    // The command `id` chosen from the menu the active window shows it in;
    // false when no menu offers it enabled.
    bool ChooseWindowCommand(int id)
    {
        for (QMenu* menu : frame->WindowMenus()) {
            emit menu->aboutToShow();
            for (QAction* action : menu->actions())
                if (action->data().typeId() == QMetaType::Int && action->data().toInt() == id && action->isEnabled())
                    return walker.Choose(FromMenuBar(menu->title()), {action->text()});
        }
        return false;
    }

    bool ChooseFrameCommand(const QString& menuTitle, int id)
    {
        QAction* action = frame->Action(id);
        return action && action->isEnabled() && walker.Choose(FromMenuBar(menuTitle), {action->text()});
    }

    // The window a command opened: the one not in `before`, waited for up
    // to `ms` (a download opens its window when it has ended).
    QMdiSubWindow* NewWindow(const QList<QMdiSubWindow*>& before, int ms = 0,
                             const QString& documentClass = QString()) const
    {
        QMdiSubWindow* found = nullptr;
        testsupport::WaitUntil(
            [&] {
                CRouteWalker::Settle();
                for (QMdiSubWindow* window : Area()->subWindowList())
                    if (!before.contains(window) && window->isVisible()
                        && (documentClass.isEmpty() || DocumentOf(window) == documentClass))
                        found = window;
                return found != nullptr;
            },
            ms);
        return found;
    }

    static QString DocumentOf(QMdiSubWindow* window)
    {
        auto* child = qobject_cast<ui::CChildFrame*>(window);
        ui::CDocument* document = child ? child->GetActiveDocument() : nullptr;
        return document ? document->RuntimeClassName() : QString();
    }

    // The window as the user finds it once it opened: large enough to work
    // in, in front of the others and active, the focus in it and none of
    // its range bar's pickers holding it unasked.
    void ExpectInFrontAndActive(QMdiSubWindow* window, const char* route)
    {
        SCOPED_TRACE(route);
        ASSERT_NE(window, nullptr);
        CRouteWalker::Settle();
        // The window manager has the last word on which window is active:
        // it may take a moment after the command returned.
        testsupport::WaitUntil(
            [&] {
                CRouteWalker::Settle();
                return frame->isActiveWindow() && Area()->activeSubWindow() == window;
            },
            5000);
        EXPECT_TRUE(frame->isActiveWindow()) << "the main window is not the active one";
        EXPECT_EQ(Area()->activeSubWindow(), window)
            << Title(window) << " is not active; " << Title(Area()->activeSubWindow()) << " is";
        const QList<QMdiSubWindow*> stacked = Area()->subWindowList(QMdiArea::StackingOrder);
        EXPECT_TRUE(!stacked.isEmpty() && stacked.last() == window)
            << Title(window) << " is not in front; " << Title(stacked.isEmpty() ? nullptr : stacked.last()) << " is";
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == window || window->isAncestorOf(focus)))
            << "the focus is in " << (focus ? focus->metaObject()->className() : "nothing");
        EXPECT_FALSE(qobject_cast<QDateTimeEdit*>(focus)) << "a time picker took the focus unasked";
        if (auto* bar = window->findChild<CGraphRangeBar*>()) {
            EXPECT_TRUE(bar->Confirmed()) << "the range bar is editing the time unasked";
            ExpectNoPickerHighlighted(*bar);
        }
        // Usable: the view's least size at the least, or the whole area.
        const QSize room = Area()->viewport()->size();
        const QSize least = window->widget() ? window->widget()->minimumSizeHint().expandedTo(QSize(400, 300))
                                             : QSize(400, 300);
        EXPECT_GE(window->width(), std::min(least.width(), room.width())) << Title(window);
        EXPECT_GE(window->height(), std::min(least.height(), room.height())) << Title(window);
        // Whole: the bars the window brings do not leave its bottom under
        // the area's edge.
        EXPECT_TRUE(QRect(QPoint(), room).contains(window->geometry()))
            << Title(window) << " stands at " << window->y() << " and is " << window->height() << " px high in "
            << room.height() << " px";
        EXPECT_EQ(window->isMaximized(), WindowsMaximised()) << Title(window);
    }

    // The archive window `window` of `path` as it was first painted: its
    // range, the whole file, from its oldest block's start (which may lie
    // before the first record) to the last record (`lastBefore` and
    // `lastAfter` bound the last of a file the instrument still writes), its
    // record texts within the file.
    void ExpectFirstSight(QMdiSubWindow* window, const QString& path, const FirstPaints& paints, CTime lastBefore,
                          const char* route)
    {
        SCOPED_TRACE(route);
        ASSERT_NE(window, nullptr);
        auto* bar = window->findChild<CGraphRangeBar*>();
        ASSERT_NE(bar, nullptr);
        testsupport::WaitUntil(
            [&] {
                CRouteWalker::Settle();
                return paints.Of(bar) != nullptr;
            },
            10000);
        const FirstSight* sight = paints.Of(bar);
        ASSERT_NE(sight, nullptr) << "the range bar was never painted";
        CTime first;
        CTime last;
        ASSERT_TRUE(RecordRange(path, first, last)) << path.toStdString();
        // A file the instrument writes has records in memory the disk has
        // not yet: its last shown may be any of them.
        const bool growing = lastBefore.GetTime() != 0;
        const CTime lastAtMost = growing ? CTime::GetCurrentTime() : last;
        if (!growing)
            lastBefore = last;
        CTime fileStart;
        CTime fileEnd;
        {
            CArchivData archive;
            ASSERT_TRUE(archive.Open(path) && archive.GetFileTimeRange(fileStart, fileEnd));
        }
        EXPECT_TRUE(sight->confirmed);
        EXPECT_EQ(Text(sight->from), Text(fileStart));
        EXPECT_GE(sight->to, lastBefore) << Text(sight->to);
        EXPECT_LE(sight->to, lastAtMost) << Text(sight->to);
        const auto clock = [](CTime t) {
            return QDateTime::fromSecsSinceEpoch(t.GetTime()).toString(QStringLiteral("H:mm:ss")).toStdString();
        };
        EXPECT_EQ(sight->fromField.toStdString(), clock(fileStart));
        EXPECT_EQ(sight->toField.toStdString(), clock(sight->to));
        // And so it stays.
        CTime from;
        CTime to;
        bar->GetRange(from, to);
        EXPECT_EQ(Text(from), Text(fileStart));

        const std::string family = Family().name;
        const RecordFields fields = FieldsOf(family);
        // "Záznam od:" is the start of the record or of its block, to the
        // minute; "do:" a record of the window.
        const auto minute = [](CTime t) { return CTime(t.GetTime() - t.GetTime() % 60); };
        const CTime shownFrom = ParseShort(sight->texts.at(fields.from), first);
        EXPECT_GE(shownFrom, minute(fileStart)) << sight->texts.at(fields.from).toStdString();
        EXPECT_LE(shownFrom, first) << sight->texts.at(fields.from).toStdString();
        const CTime shownTo = ParseShort(sight->texts.at(fields.to), first);
        EXPECT_GE(shownTo, minute(first)) << sight->texts.at(fields.to).toStdString();
        EXPECT_LE(shownTo, lastAtMost) << sight->texts.at(fields.to).toStdString();
        EXPECT_FALSE(sight->texts.at(fields.file).isEmpty());
    }

    // Steps to `window` with Ctrl+F6 from wherever the focus is, as the
    // user does, and then maximises it with its button: each time the
    // window is active with the focus in its view, and no time editing
    // began.
    void StepToAndMaximise(QMdiSubWindow* window)
    {
        ASSERT_NE(window, nullptr);
        auto* bar = window->findChild<CGraphRangeBar*>();
        for (int step = 0; step < Area()->subWindowList().size() && Area()->activeSubWindow() != window; ++step) {
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
            QTest::keyClick(focus, Qt::Key_F6, Qt::ControlModifier);
            CRouteWalker::Settle();
        }
        {
            SCOPED_TRACE("Ctrl+F6");
            ExpectFocusInView(window, bar);
        }
        if (window->isMaximized())
            return;
        ClickTitleButton(window, QStyle::SC_TitleBarMaxButton);
        ASSERT_TRUE(window->isMaximized()) << "the maximise button did not maximise " << Title(window);
        {
            SCOPED_TRACE("maximise button");
            ExpectFocusInView(window, bar);
        }
        window->showNormal();
        CRouteWalker::Settle();
    }

    void ExpectFocusInView(QMdiSubWindow* window, CGraphRangeBar* bar)
    {
        EXPECT_EQ(Area()->activeSubWindow(), window) << Title(Area()->activeSubWindow());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && window->widget() && (focus == window->widget() || window->widget()->isAncestorOf(focus)))
            << "the focus is in " << (focus ? focus->metaObject()->className() : "nothing");
        EXPECT_FALSE(qobject_cast<QDateTimeEdit*>(focus)) << "a time picker took the focus";
        if (bar) {
            EXPECT_TRUE(bar->Confirmed()) << "time editing began unasked";
            EXPECT_TRUE(bar->Control(CGraphRangeBar::kTab)->isEnabled());
            ExpectNoPickerHighlighted(*bar);
        }
    }

    // No picker shows a section selected as if the user were in it.
    static void ExpectNoPickerHighlighted(const CGraphRangeBar& bar)
    {
        for (int id : {CGraphRangeBar::kFromTime, CGraphRangeBar::kFromDate, CGraphRangeBar::kToTime,
                       CGraphRangeBar::kToDate}) {
            const auto* line = bar.Control(id)->findChild<QLineEdit*>();
            EXPECT_TRUE(line && line->selectedText().isEmpty())
                << "picker " << id << " shows \"" << (line ? line->selectedText().toStdString() : "") << "\" highlighted";
        }
    }

    // A hand on the modal dialog `dialog` for as long as it is up: `move`
    // a turn of its event loop at a time; `late` once the dialog has been up
    // for two minutes, when the hand ends it.
    static void Hand(QDialog* dialog, const std::function<void(bool late)>& move)
    {
        auto* hand = new QTimer(dialog);
        auto* since = new QElapsedTimer;
        since->start();
        QObject::connect(hand, &QTimer::timeout, dialog, [hand, since, move] {
            const bool late = since->elapsed() > 120000;
            if (late)
                hand->stop();
            move(late);
        });
        QObject::connect(hand, &QObject::destroyed, [since] { delete since; });
        hand->start(50);
    }

    std::unique_ptr<CWalkedProgram> program;
    CMainFrame* frame = nullptr;
    CRouteWalker walker;
};

TEST_P(DesktopRoutes, ArchiveWindowsOpenInFrontWithTheirFileRange)
{
    const FamilyRoutes& family = Family();
    FirstPaints paints(FieldsOf(family.name));

    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" > Soubor > Otevřít archiv"));
    QList<QMdiSubWindow*> before = Area()->subWindowList();
    ASSERT_TRUE(ChooseFrameCommand(QStringLiteral("&Soubor"), CMainFrame::kOpenArchive));
    QMdiSubWindow* archive = NewWindow(before);
    ASSERT_NO_FATAL_FAILURE(ExpectFirstSight(archive, program->Recorded(), paints, CTime(), "Otevřít archiv"));
    ExpectInFrontAndActive(archive, "Otevřít archiv");

    // From the live window to the archive window and back by the keys and
    // the maximise button.
    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" > Ctrl+F6, maximalizovat"));
    Area()->setActiveSubWindow(LiveWindow());
    StepToAndMaximise(archive);

    // The live window's own file, which the instrument is still writing.
    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" živé okno > Otevřít aktuální soubor"));
    Area()->setActiveSubWindow(LiveWindow());
    CRouteWalker::Settle();
    CPristroj* entry = program->Instrument(CWalkedProgram::kFirst);
    ASSERT_NE(entry, nullptr);
    const QString current = entry->GetArchivData() ? entry->GetArchivData()->GetFilePath() : QString();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            CRouteWalker::Settle();
            CTime first;
            CTime last;
            return !current.isEmpty() && RecordRange(current, first, last);
        },
        60000))
        << "the live instrument recorded nothing into " << current.toStdString();
    CTime first;
    CTime lastBefore;
    ASSERT_TRUE(RecordRange(current, first, lastBefore));
    before = Area()->subWindowList();
    ASSERT_TRUE(ChooseWindowCommand(instrument::cmd::kOpenCurrentFile));
    QMdiSubWindow* currentWindow = NewWindow(before);
    ASSERT_NO_FATAL_FAILURE(
        ExpectFirstSight(currentWindow, current, paints, lastBefore, "Otevřít aktuální soubor"));
    ExpectInFrontAndActive(currentWindow, "Otevřít aktuální soubor");

    // An earlier file of the instrument's beside the one it writes.
    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" živé okno > Otevřít předchozí soubor"));
    const QString previous = QFileInfo(current).absolutePath() + QLatin1Char('/') +
                             QString::fromLatin1(CWalkedProgram::kFirst) + QStringLiteral("_predchozi.") +
                             QFileInfo(program->Recorded()).suffix();
    ASSERT_TRUE(QFile::copy(program->Recorded(), previous));
    Area()->setActiveSubWindow(LiveWindow());
    CRouteWalker::Settle();
    before = Area()->subWindowList();
    ASSERT_TRUE(ChooseWindowCommand(instrument::cmd::kOpenPreviousFile));
    QMdiSubWindow* previousWindow = NewWindow(before);
    ASSERT_NO_FATAL_FAILURE(ExpectFirstSight(previousWindow, previous, paints, CTime(), "Otevřít předchozí soubor"));
    ExpectInFrontAndActive(previousWindow, "Otevřít předchozí soubor");
}

INSTANTIATE_TEST_SUITE_P(Families, DesktopRoutes, ::testing::ValuesIn(Cases([](const FamilyRoutes&) { return true; })),
                         CaseName);

// The families whose instruments keep profiles and records to download.
bool KeepsProfiles(const FamilyRoutes& family)
{
    return family.type == CPristroj::kVK || family.type == CPristroj::kVKT;
}

// The VKT, whose meter has a dialog of its own.
bool HasMeter(const FamilyRoutes& family)
{
    return family.type == CPristroj::kVKT;
}

using AnalyserRoutes = DesktopRoutes;

// A profile from "Soubor > Otevřít archiv...", and one the live window's
// "Profily ..." downloads: each opens at a size to work in, in front and
// active.
TEST_P(AnalyserRoutes, ProfilesOpenAtAUsableSizeInFront)
{
    const FamilyRoutes& family = Family();
    const bool vkt = family.type == CPristroj::kVKT;
    const QString file = program->Folder() + (vkt ? QStringLiteral("/rozvodna_SP_Y09D0305.pro")
                                                  : QStringLiteral("/hala_MP_Y09D0305.pro"));
    profilefixture::Write(file, vkt ? charts::StoreProfileFile(profilefixture::VKTDay(QStringLiteral("rozvodna")), 15)
                                    : charts::StoreProfileFile(profilefixture::VKDay(QStringLiteral("hala")), 24));
    program->ChooseFile(file);
    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" > Soubor > Otevřít archiv > profil"));
    QList<QMdiSubWindow*> before = Area()->subWindowList();
    ASSERT_TRUE(ChooseFrameCommand(QStringLiteral("&Soubor"), CMainFrame::kOpenArchive));
    ExpectInFrontAndActive(NewWindow(before, 0, QStringLiteral("CProfileDoc")), "profil ze souboru");

    // "Stáhni profil" of the maximum profile, then "Konec"; the profile
    // opens once it is down.
    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" živé okno > Profily > Stáhni profil"));
    Area()->setActiveSubWindow(LiveWindow());
    CRouteWalker::Settle();
    before = Area()->subWindowList();
    bool pressed = false;
    walker.SetRouteHand([&](QWidget& modal) {
        auto* dialog = qobject_cast<CProfileSettingsDlg*>(&modal);
        if (!dialog)
            return false;
        Hand(dialog, [&, dialog](bool late) {
            auto* download = static_cast<QPushButton*>(dialog->Control(CProfileSettingsDlg::IdDownloadMaximum));
            if (!pressed && download->isEnabled() && !late) {
                pressed = true;
                QTest::mouseClick(download, Qt::LeftButton);
            } else if (late || (pressed && NewWindow(before) != nullptr)) {
                QTest::mouseClick(dialog->Control(2), Qt::LeftButton);
            }
        });
        return true;
    });
    ASSERT_TRUE(ChooseWindowCommand(instrument::cmd::kProfiles));
    ASSERT_TRUE(pressed) << "no profile to download";
    ExpectInFrontAndActive(NewWindow(before, 240000, QStringLiteral("CProfileDoc")), "stažený profil");
}

// "Přijmout data" into a new file: the archive it makes opens as the first
// one did.
TEST_P(AnalyserRoutes, ADownloadOpensItsArchiveInFrontWithItsRange)
{
    const FamilyRoutes& family = Family();
    FirstPaints paints(FieldsOf(family.name));
    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" živé okno > Přijmout data"));
    Area()->setActiveSubWindow(LiveWindow());
    CRouteWalker::Settle();
    QList<QMdiSubWindow*> before = Area()->subWindowList();
    ASSERT_TRUE(ChooseWindowCommand(instrument::cmd::kReceiveData));
    QMdiSubWindow* download = NewWindow(before, 0, QStringLiteral("CDownloaderDoc"));
    ASSERT_NE(download, nullptr);
    auto* newFile = download->findChild<QAbstractButton*>(QString::number(CDownloaderView::IdNewMode));
    auto* ok = download->findChild<QPushButton*>(QString::number(CDownloaderView::IdOk));
    ASSERT_TRUE(newFile && ok);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            CRouteWalker::Settle();
            return ok->isEnabled() && newFile->isEnabled();
        },
        120000))
        << "the download did not get ready";
    // The archive may open before the click returns.
    before = Area()->subWindowList();
    walker.Command([&] {
        QTest::mouseClick(newFile, Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QMdiSubWindow* archive = NewWindow(before, 240000, QString());
    ASSERT_NE(archive, nullptr) << "the downloaded archive did not open";
    auto* document = qobject_cast<CArchivDocBase*>(qobject_cast<ui::CChildFrame*>(archive)->GetActiveDocument());
    ASSERT_NE(document, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        ExpectFirstSight(archive, document->GetArchiv().GetFilePath(), paints, CTime(), "stažený archiv"));
    ExpectInFrontAndActive(archive, "stažený archiv");
}

// The VKT meter dialog's "Archivní hodnoty", then "Konec": the meter's
// archive is the window in front and active, not the live window the dialog
// came from.
using MeterRoutes = DesktopRoutes;

TEST_P(MeterRoutes, TheMeterArchiveFromTheMeterDialogStaysInFront)
{
    const FamilyRoutes& family = Family();
    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" živé okno > Elektroměr > Archivní hodnoty"));
    Area()->setActiveSubWindow(LiveWindow());
    CRouteWalker::Settle();
    const QList<QMdiSubWindow*> before = Area()->subWindowList();
    bool pressed = false;
    walker.SetRouteHand([&](QWidget& modal) {
        auto* dialog = qobject_cast<analysers_vkt::CVKTElektromerDlg*>(&modal);
        if (!dialog)
            return false;
        Hand(dialog, [&, dialog](bool late) {
            if (!pressed && !late) {
                pressed = true;
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1351")), Qt::LeftButton);
            } else if (late || NewWindow(before) != nullptr) {
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
            }
        });
        return true;
    });
    ASSERT_TRUE(ChooseWindowCommand(instrument::cmd::kEnergyMeter));
    ASSERT_TRUE(pressed) << "no meter dialog";
    QMdiSubWindow* meter = NewWindow(before);
    ASSERT_NE(meter, nullptr) << "the meter archive did not open";
    ExpectInFrontAndActive(meter, "archiv elektroměru");
}

INSTANTIATE_TEST_SUITE_P(Analysers, AnalyserRoutes, ::testing::ValuesIn(Cases(KeepsProfiles)), CaseName);

INSTANTIATE_TEST_SUITE_P(Analysers, MeterRoutes, ::testing::ValuesIn(Cases(HasMeter)), CaseName);

// "Soubor > Otevřít archiv..." of a VKT file: at the size the window opens
// at, as at its largest, the values pane shows its "3f" row whole, from its
// caption to its power factor, once the user has chosen the powers' page
// where a strip pages the tables.
using VKTArchiveRoutes = DesktopRoutes;

bool IsVKT(const FamilyRoutes& family)
{
    return family.type == CPristroj::kVKT;
}

TEST_P(VKTArchiveRoutes, TheThreePhaseRowIsWholeAtTheOpeningSize)
{
    walker.Enter(QString::fromLatin1(Family().name) + QStringLiteral(" > Soubor > Otevřít archiv > Výkony"));
    const QList<QMdiSubWindow*> before = Area()->subWindowList();
    ASSERT_TRUE(ChooseFrameCommand(QStringLiteral("&Soubor"), CMainFrame::kOpenArchive));
    QMdiSubWindow* archive = NewWindow(before);
    ASSERT_NE(archive, nullptr);
    CRouteWalker::Settle();
    EXPECT_EQ(archive->isMaximized(), WindowsMaximised());
    auto* values = archive->findChild<analysers_vkt::CVKTHodnotyDlg*>();
    ASSERT_NE(values, nullptr);
    for (int strip = 0; strip < analysers_vkt::CVKTHodnotyDlg::kTabCount; ++strip) {
        QTabBar* bar = values->Tab(strip);
        for (int tab = 0; bar->isVisible() && tab < bar->count(); ++tab)
            if (bar->tabText(tab) == QStringLiteral("Výkony") && bar->currentIndex() != tab) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
                CRouteWalker::Settle();
            }
    }
    QWidget* powers = values->Table(2);
    ASSERT_TRUE(powers->isVisible()) << "the powers are on no page shown (layout " << values->Class() << ")";
    QLabel* caption = nullptr;
    for (QLabel* label : powers->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("3f") || label->text() == QStringLiteral("2f"))
            caption = label;
    const std::pair<const char*, QLabel*> row[] = {{"3f", caption},
                                                   {"P", values->Field(1075)},
                                                   {"Q", values->Field(1086)},
                                                   {"S", values->Field(1096)},
                                                   {"PF", values->Field(1249)}};
    for (const auto& [name, cell] : row) {
        SCOPED_TRACE(::testing::Message() << name << ", layout " << values->Class() << ", values pane "
                                          << values->height() << " px high");
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->isVisible());
        // Nothing of it cut by the table, the pane, the view, the window
        // or the area the window stands in, and room for a line of text.
        EXPECT_EQ(cell->visibleRegion(), QRegion(cell->rect()))
            << "shown: " << cell->visibleRegion().boundingRect().height() << " of " << cell->height() << " px";
        EXPECT_GE(cell->contentsRect().height(), cell->fontMetrics().height());
    }
}

INSTANTIATE_TEST_SUITE_P(Analysers, VKTArchiveRoutes, ::testing::ValuesIn(Cases(IsVKT)), CaseName);

using desktoptest::StackedAbove;

// The live window's "Plovoucí okno...", as the user uses it: the panel
// comes up in front of the main window it was asked for from, and active,
// each time it is asked for again, closed or left open behind; it stays on
// the desktop while the main window is minimised; the program ends with it
// open.
using PanelRoutes = DesktopRoutes;

TEST_P(PanelRoutes, FloatingPanelComesUpInFrontAndActive)
{
    const FamilyRoutes& family = Family();
    walker.Enter(QString::fromLatin1(family.name) + QStringLiteral(" živé okno > Plovoucí okno"));
    const auto open = [&](const char* route) -> QPointer<ui::CPanelFrame> {
        SCOPED_TRACE(route);
        Area()->setActiveSubWindow(LiveWindow());
        CRouteWalker::Settle();
        EXPECT_TRUE(ChooseWindowCommand(instrument::cmd::kFloatingPanel));
        QPointer<ui::CPanelFrame> panel;
        testsupport::WaitUntil(
            [&] {
                CRouteWalker::Settle();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<ui::CPanelFrame*>(w); shown && shown->isVisible())
                        panel = shown;
                return panel && panel->isActiveWindow() && StackedAbove(*panel, *frame);
            },
            10000);
        if (!panel) {
            ADD_FAILURE() << "no panel came up";
            return panel;
        }
        EXPECT_TRUE(StackedAbove(*panel, *frame)) << "the panel is behind the main window";
        EXPECT_TRUE(panel->isActiveWindow()) << "the panel is not active; " << Title(QApplication::activeWindow())
                                             << " is";
        return panel;
    };

    QPointer<ui::CPanelFrame> panel = open("first");
    ASSERT_FALSE(panel.isNull());
    // Closed from its title bar and asked for again.
    panel->close();
    testsupport::WaitUntil(
        [&] {
            CRouteWalker::Settle();
            return panel.isNull() || !panel->isVisible();
        },
        10000);
    ASSERT_TRUE(panel.isNull() || !panel->isVisible()) << "the panel did not close";
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    panel = open("again");
    ASSERT_FALSE(panel.isNull());
    // Left open behind the main window, which the user went back to, and
    // asked for once more.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_EQ(open("while open behind"), panel);

    // The main window minimised: the panel stays where the user has it.
    frame->showMinimized();
    testsupport::WaitUntil(
        [&] {
            CRouteWalker::Settle();
            return frame->isMinimized();
        },
        10000);
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_TRUE(!panel.isNull() && panel->isVisible() && !panel->isMinimized())
        << "the panel went with the minimised main window";
    frame->showNormal();
    frame->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
    // The program ends with the panel open (TearDown).
}

// Normal windows only: the main window's children do not change the stack.
INSTANTIATE_TEST_SUITE_P(Families, PanelRoutes,
                         ::testing::ValuesIn([] {
                             std::vector<DesktopCase> cases;
                             for (const FamilyRoutes& family : walk::WalkedFamilies())
                                 cases.push_back({family, false});
                             return cases;
                         }()),
                         CaseName);

} // namespace
