// What an archive window shows stays readable and within reach: the
// statistics period in the smallest window of every family, the archive
// tool bar's choices and slider on a wide and on a narrow main window, and
// the graph under the zoom rectangle the user drags.
#include "RecordedArchives.h"
#include "RunningProgramTest.h"

#include "charts/ArchivRangeBar.h"
#include "charts/ArchivToolBar.h"
#include "charts/GraphView.h"
#include "charts/GraphWnd.h"
#include "charts/StatPeriodDlg.h"
#include "charts/StatQuantityTabs.h"
#include "ModalDriver.h"
#include "platform/ui/ChildFrame.h"
#include "shell/MainFrame.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <vector>

namespace {

class ArchiveWindowLayoutTest : public shelltest::RunningProgramTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Start(false);
    }

    ui::CChildFrame* Window() const { return frame->ActiveChildFrame(); }

    void Open(const QString& name)
    {
        ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(name)));
        QCoreApplication::processEvents();
        ASSERT_NE(Window(), nullptr);
    }

    // The mode chosen as the user chooses it: a click on the range bar's tab.
    void ChooseMode(int index)
    {
        auto* tabs = Window()->findChild<QTabBar*>(QString::number(CGraphRangeBar::kTab));
        ASSERT_NE(tabs, nullptr);
        ASSERT_LT(index, tabs->count());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(tabs->currentIndex(), index);
    }

    CGraphWnd* Graph() const
    {
        auto* view = qobject_cast<charts::CGraphView*>(Window()->GetActiveView());
        return view ? view->CommandGraph() : nullptr;
    }

    ui::ScriptedMessageBoxes boxes;
};

class StatisticsPeriodTest : public ArchiveWindowLayoutTest, public testing::WithParamInterface<const char*> {
protected:
    // The family's archive; its file name.
    QString WriteFamilyArchive()
    {
        const QString family = QString::fromLatin1(GetParam());
        const QString base = dir.filePath(QStringLiteral("linka"));
        if (family == QLatin1String("VK"))
            return QStringLiteral("hala.vk");
        if (family == QLatin1String("VKR"))
            shelltest::WriteVKRArchive(clock, base);
        else if (family == QLatin1String("VKT"))
            shelltest::WriteVKTArchive(clock, base);
        else
            shelltest::WriteQorinArchive(clock, base);
        const QString ending = family == QLatin1String("VKR")   ? QStringLiteral(".vkr")
                               : family == QLatin1String("VKT") ? CVKTArchivData::Extension()
                                                                : CQorinArchivData::Extension();
        return QStringLiteral("linka") + ending;
    }
};

// The window made as small as the user can drag it and still find it
// again, closed and opened there: the statistics period's fields and their
// captions lie over none of the others, each whole and as wide as its text;
// where they do not fit the column, it scrolls.
TEST_P(StatisticsPeriodTest, FieldsStayReadableInTheSmallestWindow)
{
    const QString name = WriteFamilyArchive();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(Open(name));
    QPointer<ui::CChildFrame> window = Window();
    // No smaller than a kept placement brings back: a window left as a bare
    // title bar opens at its first size.
    window->resize(window->minimumSize().expandedTo(window->minimumSizeHint()).expandedTo(QSize(160, 120)));
    ASSERT_TRUE(ui::CChildFrame::PlacementShowsWindow(window->size()));
    const QSize smallest = window->size();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());
    ASSERT_NO_FATAL_FAILURE(Open(name));
    EXPECT_EQ(Window()->size(), smallest);
    ASSERT_NO_FATAL_FAILURE(ChooseMode(2));

    auto* period = Window()->findChild<CArchivePeriodDlg*>();
    ASSERT_NE(period, nullptr);
    ASSERT_TRUE(period->isVisible());
    std::vector<QWidget*> fields;
    for (QLabel* label : period->findChildren<QLabel*>())
        fields.push_back(label);
    for (QLineEdit* edit : period->findChildren<QLineEdit*>()) {
        fields.push_back(edit);
        EXPECT_FALSE(edit->text().isEmpty()) << edit->objectName().toStdString();
        const int text = edit->fontMetrics().horizontalAdvance(edit->text());
        EXPECT_GE(edit->contentsRect().width(), text) << edit->objectName().toStdString();
    }
    ASSERT_GE(fields.size(), 10u);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QWidget* a = fields[i];
        EXPECT_GE(a->height(), a->minimumSizeHint().height()) << a->objectName().toStdString();
        for (std::size_t j = i + 1; j < fields.size(); ++j)
            EXPECT_FALSE(a->geometry().intersects(fields[j]->geometry()))
                << a->objectName().toStdString() << " over " << fields[j]->objectName().toStdString();
    }
}

// The period's settings button in the family's archive window opens the
// family's own settings dialog; Storno leaves the statistics as they were,
// OK has them computed again.
TEST_P(StatisticsPeriodTest, SettingsButtonOpensTheFamilysDialogAndRecomputesOnlyAfterOk)
{
    const QString family = QString::fromLatin1(GetParam());
    const QString name = WriteFamilyArchive();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(Open(name));
    ASSERT_NO_FATAL_FAILURE(ChooseMode(2));
    auto* tabs = Window()->findChild<CStatQuantityTabs*>();
    ASSERT_NE(tabs, nullptr);
    const auto shown = [tabs]() -> const void* {
        if (tabs->QorinResult())
            return tabs->QorinResult();
        if (tabs->VKTResult())
            return tabs->VKTResult();
        return tabs->Result();
    };
    ASSERT_NE(shown(), nullptr);
    const char* dialogClass = family == QLatin1String("VKR")     ? "CStatSettingsDlg2"
                              : family == QLatin1String("Qorin") ? "CQorinStatSettingsDlg"
                                                                 : "CStatSettingsDlg";
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Storno");
        const void* before = shown();
        QToolButton* button = tabs->Period().SettingsButton();
        ASSERT_TRUE(button->isVisible());
        QString opened;
        const bool came = shelltest::WithModal<QDialog>(
            [button] { QTest::mouseClick(button, Qt::LeftButton); },
            [&](QDialog& dialog) {
                opened = QString::fromLatin1(dialog.metaObject()->className());
                auto* box = dialog.findChild<QDialogButtonBox*>();
                ASSERT_NE(box, nullptr);
                QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
            });
        ASSERT_TRUE(came);
        EXPECT_EQ(opened, QLatin1String(dialogClass));
        QCoreApplication::processEvents();
        ASSERT_NE(shown(), nullptr);
        EXPECT_EQ(shown() != before, ok);
        for (QLineEdit* edit : tabs->Period().findChildren<QLineEdit*>())
            EXPECT_FALSE(edit->text().isEmpty()) << edit->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Families, StatisticsPeriodTest, testing::Values("Qorin", "VK", "VKR", "VKT"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// With an archive window in front, the archive bar's buttons, its time and
// zoom choices and its slider are on the bar itself, not in its overflow,
// on a wide main window and on one as narrow as a small laptop's screen.
TEST_F(ArchiveWindowLayoutTest, TheArchiveBarKeepsItsChoicesAndSliderInSight)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("hala.vk")));
    CArchivToolBar* bar = frame->DataControlBar();
    for (const int width : {1600, 1024}) {
        SCOPED_TRACE(width);
        frame->resize(width, 700);
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->isVisible());
        std::vector<QWidget*> parts = {bar->TimeCombo(), bar->ZoomCombo(), bar->Slider()};
        for (int id : CArchivToolBar::kButtons)
            parts.push_back(bar->widgetForAction(bar->Button(id)));
        for (QWidget* part : parts) {
            ASSERT_NE(part, nullptr);
            EXPECT_TRUE(part->isVisible()) << part->objectName().toStdString();
            EXPECT_TRUE(bar->rect().contains(part->geometry())) << part->objectName().toStdString();
        }
        EXPECT_TRUE(frame->rect().contains(QRect(bar->mapTo(frame, QPoint(0, 0)), bar->size())));
    }
}

// A zoom rectangle dragged over the graph leaves the traces, axes and
// labels drawn as they were; the rubber band shows over them.
TEST_F(ArchiveWindowLayoutTest, TheGraphStaysDrawnUnderTheZoomRectangle)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("hala.vk")));
    CGraphWnd* graph = Graph();
    ASSERT_NE(graph, nullptr);
    QAction* selection = nullptr;
    for (QAction* action : frame->GraphBar()->actions())
        if (action->data().toInt() == 32197)
            selection = action;
    ASSERT_NE(selection, nullptr);
    QTest::mouseClick(frame->GraphBar()->widgetForAction(selection), Qt::LeftButton);
    ASSERT_TRUE(graph->ZoomMode());

    const QImage before = graph->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            drawn += qGray(before.pixel(x, y)) < 128;
    ASSERT_GT(drawn, 500) << "no graph drawn to begin with";

    const QRect plot = graph->PlotRect().ToQRect();
    const QPoint from = plot.center() - QPoint(plot.width() / 8, plot.height() / 8);
    const QPoint to = plot.center() + QPoint(plot.width() / 8, plot.height() / 8);
    QTest::mousePress(graph, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, graph->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    ASSERT_TRUE(graph->Dragging());
    const QImage during = graph->grab().toImage();
    QTest::mouseRelease(graph, Qt::LeftButton, {}, to);

    const QRect band = graph->RubberBand()->geometry();
    ASSERT_TRUE(band.isValid());
    int changedOutside = 0;
    int changedInside = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const bool same = before.pixel(x, y) == during.pixel(x, y);
            if (band.contains(x, y))
                changedInside += !same;
            else
                changedOutside += !same;
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, 0);
}

} // namespace
