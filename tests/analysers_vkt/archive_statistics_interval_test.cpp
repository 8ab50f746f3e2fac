// The record interval the statistics of an archive window give for a
// period that starts inside a block, in every family whose archive window
// offers statistics: the period typed into the range bar, then the bar's
// "Statistiky" tab, as the user reaches them.
#include "VKTTestValues.h"
#include "analysers_vk/StatisticsRoute.h"

#include "analysers_vk/VKArchivView.h"
#include "analysers_vk/VKRArchivView.h"
#include "analysers_vkt/VKTArchivView.h"
#include "archive/store/QorinArchivData.h"
#include "archive/store/VKArchivData.h"
#include "archive/store/VKRArchivData.h"
#include "archive/store/VKTArchivData.h"
#include "charts/ArchivRangeBar.h"
#include "charts/StatPanel.h"
#include "controllers/archive/ControllerArchivView.h"
#include "platform/Settings.h"
#include "platform/Time32.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "support/FakeClock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using platform::CTime;

namespace {

CTime At(int minute, int second)
{
    return CTime(2024, 3, 10, 10, minute, second);
}

// Two blocks of one installation from 10:00:00: ten records 20 s apart up
// to 10:03:20, then from 10:03:21 ten records a minute apart up to 10:13:21.
template <class Writer, class Config, class Values>
void WriteTwentyThenSixty(const QString& base, const QString& ending, const Config& config, const Values& values)
{
    testsupport::FakeClock clock;
    clock.Set(At(0, 0));
    Writer writer;
    writer.SetTimeSource(clock.Source());
    const QString name = QStringLiteral("Linka");
    ASSERT_EQ(writer.Create(40 * 60 * 10, 10, 60, base, ending, TRUE, TRUE, name), 1);
    for (const int seconds : {20, 60}) {
        writer.AddConfigRecord(config);
        for (int i = 0; i < 10; ++i) {
            clock.Advance(seconds);
            writer.AddMeasurementRecord(values);
        }
        clock.Advance(1);
        const int mode = writer.EndBlock(FALSE, TRUE, seconds);
        ASSERT_EQ(writer.Flush(FALSE, mode, name), 1);
    }
    ASSERT_TRUE(writer.WaitWriterIdle(10000));
    writer.Close();
}

struct FamilyCase {
    const char* name;
    const char* ending;
    void (*addTemplate)(ui::CDocManager&);
    void (*write)(const QString& base, const QString& ending);
};

const FamilyCase kFamilies[] = {
    {"VK", ".vk", analysers_vk::AddVKArchivTemplate,
     [](const QString& base, const QString& ending) {
         WriteTwentyThenSixty<CVKArchivData>(base, ending, CVKConfig(), CVKAktData());
     }},
    {"VKR", ".vkr", analysers_vk::AddVKRArchivTemplate,
     [](const QString& base, const QString& ending) {
         WriteTwentyThenSixty<CVKRArchivData>(base, ending, CVKRConfig(), CVKRAktData());
     }},
    {"VKT", ".vkt", analysers_vkt::AddVKTArchivTemplate,
     [](const QString& base, const QString& ending) {
         CVKTConfig config;
         config.SetConnection(CVKTConfig::Star);
         WriteTwentyThenSixty<CVKTArchivData>(base, ending, config, vkttest::MakeValues(0x1F));
     }},
    {"Qorin", ".qor", controllers::AddQorinArchiveTemplate,
     [](const QString& base, const QString& ending) {
         CQorinAktData values;
         values.model = 3;
         values.ctWord = 0x8000 | 20;
         values.current = 4000;
         values.cosPhi = 93;
         WriteTwentyThenSixty<CQorinArchivData>(base, ending, CConfig(), values);
     }},
};

class StatisticsIntervalTest : public ::testing::TestWithParam<FamilyCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::Settings::SetFileForTesting(m_dir.filePath(QStringLiteral("settings.ini")));
        GetParam().addTemplate(m_manager);
    }
    void TearDown() override
    {
        if (m_doc)
            m_doc->OnCloseDocument();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        platform::Settings::SetFileForTesting(QString());
    }

    QTemporaryDir m_dir;
    ui::CDocManager m_manager;
    QPointer<ui::CDocument> m_doc;
};

// A period that starts inside a block holds records taken at that block's
// interval, whether the block's first record, which tells it, lies in the
// period or before it: from 10:01:00 the period's records are 20 s apart,
// and from the second block on a minute apart.
TEST_P(StatisticsIntervalTest, APeriodFromInsideABlockShowsTheIntervalOfItsRecords)
{
    const FamilyCase& c = GetParam();
    const QString base = m_dir.filePath(QStringLiteral("hala"));
    c.write(base, QLatin1String(c.ending));
    m_doc = m_manager.OpenDocumentFile(base + QLatin1String(c.ending), true);
    ASSERT_TRUE(m_doc);
    ui::CView* view = m_doc->FirstView();
    ASSERT_TRUE(view && view->GetParentFrame());
    view->GetParentFrame()->resize(1100, 800);
    QApplication::processEvents();
    auto* bar = view->findChild<CGraphRangeBar*>();
    auto* panel = view->findChild<CStatPanel*>();
    ASSERT_TRUE(bar && panel);
    auto* modes = qobject_cast<QTabBar*>(bar->Control(CGraphRangeBar::kTab));
    ASSERT_TRUE(modes);

    struct Period {
        CTime from, to;
        const char* interval;
    };
    for (const Period& p : {Period{At(1, 0), At(3, 0), "20 [s]"}, Period{At(1, 0), At(13, 21), "20-60 [s]"}}) {
        SCOPED_TRACE(p.to.Format(QStringLiteral("to %H:%M:%S")).toStdString());
        QTest::mouseClick(modes, Qt::LeftButton, {}, modes->tabRect(0).center());
        archivviewtest::TypePeriod(bar, p.from, p.to);
        QTest::mouseClick(modes, Qt::LeftButton, {}, modes->tabRect(2).center());
        QApplication::processEvents();
        ASSERT_EQ(panel->Tabs().Segments().count(), 1);
        auto* interval = panel->findChild<QLineEdit*>(QStringLiteral("32021"));
        ASSERT_TRUE(interval);
        EXPECT_EQ(interval->text(), QString::fromLatin1(p.interval));
    }
}

INSTANTIATE_TEST_SUITE_P(Families, StatisticsIntervalTest, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
