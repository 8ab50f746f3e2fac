#pragma once

// The statistics of an analyser archive window as the user reaches them: the
// range bar's "Statistiky" tab, the period typed into the range bar, the
// segment and quantity tabs clicked, the settings button beside them.

#include "charts/ArchivRangeBar.h"
#include "charts/GridCtrl.h"
#include "charts/PdfCheck.h"
#include "charts/StatPanel.h"
#include "charts/StatQuantityTabs.h"
#include "charts/StatSettingsDlg.h"
#include "charts/StatTabCtrl.h"
#include "platform/Settings.h"
#include "platform/Time32.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSize>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace archivviewtest {

// The row of a quantity tab whose label starts with `label` (the
// `occurrence`-th of them); -1 when there is none.
inline int RowOf(CGridCtrl& grid, const QString& label, int occurrence = 0)
{
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        if (grid.GetCellText(row, 0).startsWith(label) && occurrence-- == 0)
            return row;
    }
    ADD_FAILURE() << "no row " << label.toStdString();
    return -1;
}

// The period typed into a range bar's pickers and confirmed.
inline void TypePeriod(CGraphRangeBar* bar, platform::CTime from, platform::CTime to)
{
    const auto edit = [bar](int id) { return static_cast<QDateTimeEdit*>(bar->Control(id)); };
    const auto focus = [&](int id, QEvent::Type type) {
        QFocusEvent event(type, Qt::OtherFocusReason);
        QApplication::sendEvent(edit(id), &event);
    };
    focus(CGraphRangeBar::kFromDate, QEvent::FocusIn);
    for (int id : {CGraphRangeBar::kFromDate, CGraphRangeBar::kFromTime})
        edit(id)->setDateTime(QDateTime::fromSecsSinceEpoch(from.GetTime()));
    for (int id : {CGraphRangeBar::kToDate, CGraphRangeBar::kToTime})
        edit(id)->setDateTime(QDateTime::fromSecsSinceEpoch(to.GetTime()));
    focus(CGraphRangeBar::kToTime, QEvent::FocusOut);
    static_cast<QToolButton*>(bar->Control(CGraphRangeBar::kConfirm))->click();
    QApplication::processEvents();
}

template <class View>
class StatisticsRoute {
public:
    explicit StatisticsRoute(View* view) : m_view(view) {}

    // The range bar's "Statistiky" tab, clicked; true once they are shown.
    bool Show()
    {
        auto* tabs = m_view->Modes().RangeBar()->template findChild<QTabBar*>();
        if (!tabs)
            return false;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QApplication::processEvents();
        return m_view->Stats()->ResultCount() > 0;
    }

    // The period typed into the range bar's pickers and confirmed.
    void Period(platform::CTime from, platform::CTime to) { TypePeriod(m_view->Modes().RangeBar(), from, to); }

    // The text of what the range bar's print button prints (to a PDF);
    // empty when the button is not there to click or nothing was printed.
    QString Printout() { return PrintedPages().join(QLatin1Char('\n')); }
    // The same page by page.
    QStringList PrintedPages()
    {
        auto* button = static_cast<QToolButton*>(m_view->Modes().RangeBar()->Control(CGraphRangeBar::kPrint));
        if (!button || !button->isEnabled())
            return {};
        pdfcheck::PdfJobs jobs;
        button->click();
        QApplication::processEvents();
        return jobs.chooserCalls == 1 ? pdfcheck::PageTexts(jobs.Path()) : QStringList();
    }

    // Segment `segment`'s quantity tab `tab`, clicked.
    CGridCtrl& Tab(int tab, int segment = 0)
    {
        CStatTabCtrl& tabs = m_view->Stats()->Tabs();
        if (segment != tabs.Segments().currentIndex())
            QTest::mouseClick(&tabs.Segments(), Qt::LeftButton, {}, tabs.Segments().tabRect(segment).center());
        QTabBar& quantities = tabs.Quantities().Tabs();
        if (tab != quantities.currentIndex())
            QTest::mouseClick(&quantities, Qt::LeftButton, {}, quantities.tabRect(tab).center());
        return tabs.Quantities().Grid();
    }

    // The caption of quantity tab `tab` (its first section).
    QString Caption(int tab) { return Tab(tab).GetCellText(1, 0); }

    QString Cell(int tab, const QString& label, int column, int occurrence = 0, int segment = 0)
    {
        CGridCtrl& grid = Tab(tab, segment);
        const int row = RowOf(grid, label, occurrence);
        return row < 0 ? QString() : grid.GetCellText(row, column);
    }
    // The time under the row `label`.
    QString TimeOf(int tab, const QString& label, int column, int segment = 0)
    {
        CGridCtrl& grid = Tab(tab, segment);
        const int row = RowOf(grid, label);
        return row < 0 ? QString() : grid.GetCellText(row + 1, column);
    }

    // The settings button beside the quantity tabs; `hand` works the dialog
    // while it is up and closes it. False when no dialog came.
    bool Settings(const std::function<void(CStatSettingsDlg&)>& hand)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CStatSettingsDlg*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (!dialog)
                return;
            hand(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        m_view->Stats()->Tabs().Quantities().Period().SettingsButton()->click();
        QApplication::processEvents();
        return seen;
    }

private:
    View* m_view;
};

// An archive window maximised in the program's window on a 1600 × 1000
// screen: the room of the window area below the menus, tool bars and the
// status bar.
inline const QSize kMaximisedOn1600x1000(1596, 880);

// Every quantity tab shows each of its columns whole: they all fit the
// grid's view, which has nothing to scroll sideways, and each text fits
// its cell with the grid's margins, by the metrics of the font it is drawn
// with.
template <class View>
void ExpectEveryColumnWhole(StatisticsRoute<View>& route, int tabs = 6)
{
    for (int tab = 0; tab < tabs; ++tab) {
        CGridCtrl& grid = route.Tab(tab);
        QApplication::processEvents();
        SCOPED_TRACE("tab " + std::to_string(tab));
        int columns = 0;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            columns += grid.GetColumnWidth(c);
        EXPECT_LE(columns, grid.viewport()->width());
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
        for (int r = 1; r < grid.GetRowCount(); ++r) {
            for (int c = 1; c < grid.GetColumnCount(); ++c) {
                const CGridCtrl::Cell* cell = grid.GetCell(r, c);
                ASSERT_TRUE(cell);
                const int margin = QFontMetrics(cell->font).horizontalAdvance(QLatin1Char(' '));
                EXPECT_LE(QFontMetrics(cell->font).horizontalAdvance(cell->text) + 2 * margin, grid.GetColumnWidth(c))
                    << cell->text.toStdString();
            }
        }
    }
}

// Each quantity tab's printout puts every heading (the highlighted rows
// that caption the rows under them) on the page of its first row: on the
// heading's page the next line is that row (pdftotext lays runs of spaces
// out anew).
template <class View>
void ExpectHeadingsWithTheirFirstRows(StatisticsRoute<View>& route, int tabs = 6)
{
    for (int tab = 0; tab < tabs; ++tab) {
        SCOPED_TRACE("tab " + std::to_string(tab));
        CGridCtrl& grid = route.Tab(tab);
        std::vector<std::pair<QString, QString>> headings; // (heading, the row under it)
        for (int r = 1; r + 1 < grid.GetRowCount(); ++r) {
            const CGridCtrl::Cell* cell = grid.GetCell(r, 0);
            if (cell && cell->back == QColor(CGridCtrl::kHighlightBack, 0, 0))
                headings.emplace_back(cell->text.simplified(), grid.GetCellText(r + 1, 0).simplified());
        }
        ASSERT_FALSE(headings.empty());
        const QStringList pages = route.PrintedPages();
        ASSERT_FALSE(pages.isEmpty());
        for (const auto& [heading, first] : headings) {
            bool found = false;
            for (int page = 0; page < pages.size() && !found; ++page) {
                QStringList lines = pages[page].split(QLatin1Char('\n'));
                lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
                for (int i = 0; i < lines.size() && !found; ++i) {
                    if (!lines[i].simplified().startsWith(heading))
                        continue;
                    found = true;
                    EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].simplified().startsWith(first))
                        << heading.toStdString() << " ends page " << page + 1 << ", its row "
                        << first.toStdString() << " is not under it";
                }
            }
            EXPECT_TRUE(found) << heading.toStdString();
        }
    }
}

// Only `shown` of the family's quantities `names` in the graph and the value
// list of instrument `instrument`'s archives: the instrument's own choice and
// the family's general one (`general`), as the quantities dialog keeps them.
template <std::size_t N>
void ShowOnly(const QString& instrument, const char* general, const std::array<QStringView, N>& names,
              std::initializer_list<const char*> shown)
{
    platform::Settings settings;
    for (const platform::SettingsSection& section :
         {platform::SettingsSection({QStringLiteral("pristroje"), instrument}), platform::SettingsSection(general)}) {
        settings.WriteProfileInt(section, QStringLiteral("init"), 1);
        for (QStringView q : names) {
            const bool on = std::any_of(shown.begin(), shown.end(), [q](const char* s) { return q == QLatin1String(s); });
            settings.WriteProfileInt(section, QStringLiteral("is") + q.toString(), on ? 1 : 0);
        }
    }
}

// A quantity of the value list and where the statistics show it: the
// list's column `listed` ("U1" for "U1 [kV]"), the quantity tab, the start
// of its caption before the unit, the tab's column.
struct ListedQuantity {
    const char* listed;
    int tab;
    const char* caption;
    int column;
};

// U1, U1,2, I1 and P1: a quantity of each unit the analysers' lists choose.
inline const std::vector<ListedQuantity> kListedU1U12I1P1 = {{"U1", 0, "Napětí ", 1},
                                                             {"U1,2", 0, "Napětí ", 4},
                                                             {"I1", 1, "Proud ", 1},
                                                             {"P1", 2, "Činný výkon Import  ", 1}};

// The statistics of every segment show each quantity as the value list of
// the same window does: their captions name the list's unit (the energies
// that unit hour by hour) and the average and the extremes read as the
// list's first row, under its format. The records hold one value a
// quantity, so that row reads as any other.
template <class View>
void ExpectStatisticsAsListed(View* view, const std::vector<ListedQuantity>& quantities)
{
    auto* modes = view->Modes().RangeBar()->template findChild<QTabBar*>();
    ASSERT_TRUE(modes);
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->tabRect(1).center());
    QApplication::processEvents();
    ASSERT_EQ(view->Mode(), 1);
    const QAbstractItemModel& list = view->List()->Model();
    ASSERT_GT(list.rowCount(), 0);
    struct Listed {
        QString unit, text;
    };
    std::vector<Listed> listed;
    for (const ListedQuantity& q : quantities) {
        const QString head = QString::fromUtf8(q.listed) + QStringLiteral(" [");
        Listed found;
        for (int c = 0; c < list.columnCount(); ++c) {
            const QString caption = list.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (caption.startsWith(head) && caption.endsWith(QLatin1Char(']'))) {
                found = {caption.mid(head.size()).chopped(1), list.data(list.index(0, c)).toString()};
                break;
            }
        }
        ASSERT_FALSE(found.unit.isEmpty()) << "no column " << q.listed;
        listed.push_back(found);
    }

    StatisticsRoute<View> route(view);
    ASSERT_TRUE(route.Show());
    for (int segment = 0; segment < view->Stats()->ResultCount(); ++segment) {
        for (std::size_t i = 0; i < quantities.size(); ++i) {
            const ListedQuantity& q = quantities[i];
            SCOPED_TRACE(std::string(q.listed) + " in segment " + std::to_string(segment));
            const QString bracketed = QLatin1Char('[') + listed[i].unit + QLatin1Char(']');
            EXPECT_EQ(route.Tab(q.tab, segment).GetCellText(1, 0), QString::fromUtf8(q.caption) + bracketed);
            for (const char* row : {"Průměrný:", "Max. okamžitý:", "Min. okamžitý:"})
                EXPECT_EQ(route.Cell(q.tab, QString::fromUtf8(row), q.column, 0, segment), listed[i].text) << row;
            if (q.tab == 2) {
                EXPECT_EQ(route.Tab(4, segment).GetCellText(1, 0),
                          QStringLiteral("El. práce [") + listed[i].unit + QStringLiteral("h]"));
            }
        }
    }
}

// The energy tab against the power tab: the energies are the powers
// integrated over hours in the powers' own unit, so its caption names that
// unit hour by hour (`power` and `energy`: the two captions), and the active
// import energy of `column` reads `value`, on the screen and on paper.
template <class View>
void ExpectEnergyInThePowersUnit(StatisticsRoute<View>& route, const char* power, const char* energy, int column,
                                 const char* value)
{
    EXPECT_EQ(route.Caption(2), QString::fromUtf8(power));
    EXPECT_EQ(route.Caption(4), QString::fromUtf8(energy));
    EXPECT_EQ(route.Cell(4, QStringLiteral("El. práce činná import:"), column), QString::fromUtf8(value));
    PDFCHECK_REQUIRE_TOOLS();
    const QString printed = route.Printout();
    EXPECT_TRUE(printed.contains(QString::fromUtf8(energy))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QString::fromUtf8(value))) << printed.toStdString();
}

} // namespace archivviewtest
