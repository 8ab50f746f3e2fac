// The range bar of an archive window, for every family: an archive recorded
// by the family's writer, opened as the program opens it, shows the window
// the document holds on every tab (from the start of its first block, before
// the first record), that range confirmed as it stands is taken, and a start
// typed between two records comes back as typed. The values pane names the
// span of the records shown.
#include "ArchiveDocumentTest.h"

#include "analysers_vk/VKValuesBase.h"
#include "analysers_vkt/VKTTestValues.h"
#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "archive/store/VKArchivTestSupport.h"
#include "archive/store/VKTArchivData.h"
#include "charts/ArchivRangeBar.h"
#include "charts/StatPanel.h"
#include "controllers/archive/ControllerArchivView.h"
#include "controllers/values/ValuesDlgBase.h"
#include "model/DuskarAktData.h"
#include "model/QorinAktData.h"
#include "model/QorinConfig.h"
#include "model/VKTConfig.h"
#include "support/FakeClock.h"
#include "support/RealClick.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>
#include <tuple>

namespace {

using platform::CTime;

// Blocks of five one-minute measurements; the recording starts at 10:07:20,
// off any quarter hour, so that no block start can pass for the first record.
const CTime kStart(2024, 3, 10, 10, 7, 20);
constexpr int kBlocks = 3;
constexpr int kRecords = 5;

struct Family {
    const char* name;
    const char* file;
    // The three tabs, or two where the family has no statistics.
    int tabs;
    // The values pane has the record texts ("Záznam od:").
    bool recordTexts;
    // Blocks of `records` measurements one minute apart.
    std::function<void(testsupport::FakeClock&, const QString& base, int records)> record;
};

// `Writer` records the blocks through its family's writer on `clock`.
template <class Writer, class Settings, class Values>
void RecordWith(testsupport::FakeClock& clock, const QString& base, int records, const QString& ending,
                Settings settings, Values values)
{
    Writer writer;
    writer.SetTimeSource(clock.Source());
    ASSERT_EQ(writer.Create(3600, records, 60, base, ending, TRUE, TRUE, QStringLiteral("Linka")), 1);
    for (int b = 0; b < kBlocks; ++b) {
        settings(writer);
        for (int i = 0; i < records; ++i) {
            clock.Advance(60);
            writer.AddMeasurementRecord(values(b * records + i));
        }
        clock.Advance(1);
        const int mode = writer.EndBlock(FALSE, TRUE, 60);
        ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
    }
    ASSERT_TRUE(writer.WaitWriterIdle(10000));
    writer.Close();
}

template <class Values>
Values ControllerValues(WORD model)
{
    Values v;
    v.model = model;
    v.ctWord = 0x8000 | 20;
    v.current = 4000;
    v.cosPhi = 93;
    v.state = 0x06;
    return v;
}

void PrintTo(const Family& family, std::ostream* os)
{
    *os << family.name;
}

const Family kFamilies[] = {
    {"Qorin", "linka.qor", 3, true,
     [](testsupport::FakeClock& clock, const QString& base, int records) {
         RecordWith<CQorinArchivData>(
             clock, base, records, CQorinArchivData::Extension(),
             [](CQorinArchivData& w) {
                 CConfig config;
                 config.ctRatio = 20;
                 w.AddConfigRecord(config);
             },
             [](int) { return ControllerValues<CQorinAktData>(3); });
     }},
    {"Duskar", "linka.dsk", 2, true,
     [](testsupport::FakeClock& clock, const QString& base, int records) {
         RecordWith<CDuskarArchivData>(
             clock, base, records, CDuskarArchivData::Extension(), [](CDuskarArchivData&) {},
             [](int) { return ControllerValues<CDuskarAktData>(21); });
     }},
    {"VK", "linka.vk", 3, false,
     [](testsupport::FakeClock& clock, const QString& base, int records) {
         RecordWith<CVKArchivData>(
             clock, base, records, QStringLiteral(".vk"),
             [](CVKArchivData& w) { w.AddConfigRecord(vktest::VKConfig(400, 100)); },
             [](int i) { return vktest::VKValues(i); });
     }},
    {"VKR", "linka.vkr", 3, false,
     [](testsupport::FakeClock& clock, const QString& base, int records) {
         RecordWith<CVKRArchivData>(
             clock, base, records, QStringLiteral(".vkr"),
             [](CVKRArchivData& w) { w.AddConfigRecord(vktest::VKRConfig(400, 100, CVKRConfig::Star)); },
             [](int i) { return vktest::VKRValues(i); });
     }},
    {"VKT", "linka.vkt", 3, false,
     [](testsupport::FakeClock& clock, const QString& base, int records) {
         RecordWith<CVKTArchivData>(
             clock, base, records, CVKTArchivData::Extension(),
             [](CVKTArchivData& w) { w.AddConfigRecord(CVKTConfig()); },
             [](int i) { return vkttest::MakeValues(0x1F, i); });
     }},
};

class ArchiveWindowStart : public shelltest::ArchiveDocumentTest, public ::testing::WithParamInterface<Family> {
protected:
    // Opens the file as the program does; its range bar, null without one.
    CGraphRangeBar* Open(const QString& file)
    {
        QWidget* view = OpenWindow(file);
        return view ? view->findChild<CGraphRangeBar*>() : nullptr;
    }
};

std::string Text(CTime t)
{
    return t.Format(QStringLiteral("%d.%m.%Y %H:%M:%S")).toStdString();
}

// What the bar shows as its start: its range and its time picker.
CTime ShownStart(CGraphRangeBar* bar)
{
    CTime from, to;
    bar->GetRange(from, to);
    const auto* picker = static_cast<QDateTimeEdit*>(bar->Control(CGraphRangeBar::kFromTime));
    EXPECT_EQ(picker->dateTime().toSecsSinceEpoch(), qint64(from.GetTime()));
    return from;
}

// The bar's start and end fields as they read.
std::string Fields(CGraphRangeBar* bar)
{
    const auto text = [bar](int id) { return static_cast<QDateTimeEdit*>(bar->Control(id))->text(); };
    return QStringList({text(CGraphRangeBar::kFromTime), text(CGraphRangeBar::kFromDate),
                        static_cast<QLabel*>(bar->Control(CGraphRangeBar::kTo))->text(), text(CGraphRangeBar::kToTime),
                        text(CGraphRangeBar::kToDate)})
        .join(QLatin1Char(' '))
        .toStdString();
}

// What the window's values pane says of its records, as the user reads it:
// "Záznam od:", "do:" and the file ("Soubor:"; the controllers' pane names
// its folder too).
std::string RecordTexts(QWidget* view)
{
    QStringList texts;
    if (auto* archive = dynamic_cast<controllers::CControllerArchivView*>(view)) {
        if (const auto* pane = dynamic_cast<controllers::CValuesDlgBase*>(archive->ValuesPane()))
            texts = {pane->m_recordStart, pane->m_recordEnd, QFileInfo(pane->m_file).fileName()};
    } else if (const auto* values = view ? view->findChild<analysers_vk::CVKValuesBase*>() : nullptr) {
        texts = {values->FieldText(1044), values->FieldText(1045), values->FieldText(1046)};
    }
    return texts.join(QStringLiteral(" | ")).toStdString();
}

TEST_P(ArchiveWindowStart, TheBarShowsTheWindowOnEveryTabAndConfirmsAsItStands)
{
    const Family& family = GetParam();
    testsupport::FakeClock clock;
    clock.Set(kStart);
    family.record(clock, dir.filePath(QString::fromLatin1(family.file).section(QLatin1Char('.'), 0, 0)), kRecords);
    // The file is opened whole: its window starts with its oldest block, a
    // minute before the first record.
    const CTime first(kStart.GetTime() + 60);

    ui::ScriptedMessageBoxes boxes;
    CGraphRangeBar* bar = Open(QString::fromLatin1(family.file));
    ASSERT_NE(bar, nullptr);
    auto* tabs = bar->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), family.tabs);
    for (int tab : {1, 2, 0}) {
        if (tab >= family.tabs)
            continue;
        SCOPED_TRACE(tab);
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_EQ(Text(ShownStart(bar)), Text(kStart));
        // The measured period is the recording's own quarter hour: on one day
        // with the range, so no date is offered.
        EXPECT_FALSE(bar->SeveralDays());
        EXPECT_TRUE(bar->Control(CGraphRangeBar::kFromDate)->isHidden());
        EXPECT_FALSE(bar->Control(CGraphRangeBar::kToDate)->isEnabled());
        // The fields as the user reads them, to the last record, 10:22:22.
        EXPECT_EQ(Fields(bar), "10:07:20 10.3.2024 do: 10:22:22 10.3.2024");

        // The user steps into the start and confirms it unchanged.
        QWidget* picker = bar->Control(CGraphRangeBar::kFromTime);
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(picker, &in);
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(picker, &out);
        ASSERT_FALSE(bar->Confirmed());
        static_cast<QToolButton*>(bar->Control(CGraphRangeBar::kConfirm))->click();
        EXPECT_TRUE(bar->Confirmed());
        EXPECT_EQ(Text(ShownStart(bar)), Text(kStart));
    }
    for (const auto& request : boxes.Requests())
        ADD_FAILURE() << request.text.toStdString();
    if (family.recordTexts) {
        auto* view = dynamic_cast<controllers::CControllerArchivView*>(document->FirstView());
        ASSERT_NE(view, nullptr);
        const auto* pane = dynamic_cast<controllers::CValuesDlgBase*>(view->ValuesPane());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->m_recordStart, first.Format(QStringLiteral("%d.%m %H:%M")));
    }
}

// As the window opens, before any tab is chosen, its values pane names the
// span of records it shows (the first record, 10:08:20, to the last,
// 10:22:22) and its file.
TEST_P(ArchiveWindowStart, TheValuesPaneNamesTheRecordsShownAndTheFile)
{
    const Family& family = GetParam();
    testsupport::FakeClock clock;
    clock.Set(kStart);
    family.record(clock, dir.filePath(QString::fromLatin1(family.file).section(QLatin1Char('.'), 0, 0)), kRecords);

    ui::ScriptedMessageBoxes boxes;
    ASSERT_NE(Open(QString::fromLatin1(family.file)), nullptr);
    EXPECT_EQ(RecordTexts(document->FirstView()), std::string("10.03 10:08 | 10.03 10:22 | ") + family.file);
    for (const auto& request : boxes.Requests())
        ADD_FAILURE() << request.text.toStdString();
}

// The statistics header of the analysers' archives over blocks of three
// records a minute apart: the header names the window the bar shows, the
// minute between records and the time the records cover.
TEST_P(ArchiveWindowStart, TheStatisticsHeaderNamesTheWindowAndTheRecordInterval)
{
    const Family& family = GetParam();
    if (family.recordTexts || family.tabs < 3)
        GTEST_SKIP() << "the controllers' statistics have their own header";
    testsupport::FakeClock clock;
    clock.Set(kStart);
    family.record(clock, dir.filePath(QString::fromLatin1(family.file).section(QLatin1Char('.'), 0, 0)), 3);

    ui::ScriptedMessageBoxes boxes;
    CGraphRangeBar* bar = Open(QString::fromLatin1(family.file));
    ASSERT_NE(bar, nullptr);
    auto* tabs = static_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab));
    ASSERT_EQ(tabs->tabText(2), QStringLiteral("Statistiky"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QApplication::processEvents();
    auto* stats = bar->window()->findChild<CStatPanel*>();
    ASSERT_NE(stats, nullptr);
    ASSERT_GT(stats->ResultCount(), 0);

    // The window is placed by blocks: it starts where the first block does,
    // at 10:07:20 with the settings, and ends at the last record, 10:16:22.
    // Records at 10:08:20 to 10:10:20, 10:11:21 to 10:13:21 and 10:14:22 to
    // 10:16:22: the first adds its minute from the start, eight more a
    // minute each, and one more minute closes the last: more than the
    // window, so the whole window is covered. Each block's three records
    // are a minute apart.
    const auto field = [&](int id) {
        const auto* edit = bar->window()->findChild<QLineEdit*>(QString::number(id));
        return edit ? edit->text().toStdString() : std::string("(none)");
    };
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {32017, "10:07:20 10.03.2024"},
        {32022, "10:16:22 10.03.2024"},
        {32018, "09:02 [m:s]"},
        {32019, "09:02 [m:s] (100.0%)"},
        {32021, "60 [s]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field(c.id), c.text) << c.id;
    for (const auto& request : boxes.Requests())
        ADD_FAILURE() << request.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, ArchiveWindowStart, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return std::string(info.param.name);
                         });

// A window opened normal or maximised, and a start typed into the bar
// between two records: 10:10:50, after the record at 10:10:20.
class ArchiveWindowTypedStart : public shelltest::ArchiveDocumentTest,
                                public ::testing::WithParamInterface<std::tuple<Family, bool>> {
protected:
    CGraphRangeBar* Open(const QString& file, bool maximised)
    {
        document = qobject_cast<CArchivDocBase*>(program.OpenDocumentFile(dir.filePath(file), true));
        if (!document || !document->FirstView())
            return nullptr;
        QWidget* window = document->FirstView()->window();
        if (maximised) {
            window->showMaximized();
        } else {
            window->resize(1100, 700);
            window->show();
        }
        QApplication::processEvents();
        return window->findChild<CGraphRangeBar*>();
    }
};

TEST_P(ArchiveWindowTypedStart, AStartTypedBetweenRecordsComesBackAsTypedAndTheGraphStartsThere)
{
    const auto& [family, maximised] = GetParam();
    testsupport::FakeClock clock;
    clock.Set(kStart);
    family.record(clock, dir.filePath(QString::fromLatin1(family.file).section(QLatin1Char('.'), 0, 0)), kRecords);

    ui::ScriptedMessageBoxes boxes;
    CGraphRangeBar* bar = Open(QString::fromLatin1(family.file), maximised);
    ASSERT_NE(bar, nullptr);
    // As it opens the bar shows the window, never a time of no record.
    EXPECT_EQ(Text(ShownStart(bar)), Text(kStart));

    // The user clicks into the minutes of the start and types the whole
    // time, then confirms it: with the button, or with Return in the
    // maximised window.
    const CTime typed(2024, 3, 10, 10, 10, 50);
    auto* picker = static_cast<QDateTimeEdit*>(bar->Control(CGraphRangeBar::kFromTime));
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker->window()));
    const QPoint minutes = testsupport::SectionPoint(picker, 1);
    ASSERT_FALSE(minutes.isNull());
    testsupport::RealClick(picker, minutes);
    ASSERT_TRUE(picker->hasFocus());
    ASSERT_FALSE(bar->Confirmed());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10:10:50"));
    if (maximised)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        testsupport::RealClick(bar->Control(CGraphRangeBar::kConfirm));
    QApplication::processEvents();
    ASSERT_TRUE(bar->Confirmed());

    EXPECT_EQ(Text(ShownStart(bar)), Text(typed));
    EXPECT_EQ(Fields(bar), "10:10:50 10.3.2024 do: 10:22:22 10.3.2024");
    CTime start, end;
    document->Navigator().GetWindow(start, end);
    EXPECT_EQ(Text(start), Text(typed));
    EXPECT_EQ(Text(document->GetArchiv().SeriesRegistry().GraphOrigin()), Text(typed));

    // The statistics of the analysers name the period the bar shows.
    if (!family.recordTexts && family.tabs == 3) {
        auto* tabs = static_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QApplication::processEvents();
        const auto field = [&](int id) {
            const auto* edit = bar->window()->findChild<QLineEdit*>(QString::number(id));
            return edit ? edit->text().toStdString() : std::string("(none)");
        };
        EXPECT_EQ(field(32017), "10:10:50 10.03.2024");
        EXPECT_EQ(field(32022), "10:22:22 10.03.2024");
        EXPECT_EQ(Text(ShownStart(bar)), Text(typed));
    }
    for (const auto& request : boxes.Requests())
        ADD_FAILURE() << request.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, ArchiveWindowTypedStart,
                         ::testing::Combine(::testing::ValuesIn(kFamilies), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Family, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_maximised" : "_normal");
                         });

} // namespace
