// What a controller's archive window shows of the values a simulated
// controller served and the program recorded, at the values where the
// formats change: the value list, the graph's axes and the values pane at
// the archive's record, and the statistics of a Qorin archive.
#include "DisplayTableSupport.h"

#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ArchivValueList.h"
#include "charts/GraphPainter.h"
#include "charts/QorinStatPanel.h"
#include "charts/StatQuantityTabs.h"
#include "charts/StatTabCtrl.h"
#include "controllers/archive/ControllerArchivView.h"
#include "controllers/graph/ControllerGraphWnd.h"
#include "controllers/values/DuskarValuesPanel.h"
#include "controllers/values/QorinHodnotyDlg.h"
#include "platform/Settings.h"
#include "platform/ui/DocTemplate.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTabBar>

#include <map>
#include <vector>

using namespace controllers;
using namespace displaytable;

namespace {

// One served image and the list row it becomes, by column caption.
struct Row {
    const char* what;
    Serve serve;
    std::map<QString, const char*> columns;
};

// An axis of the archive graph: its unit and the top of its range; the
// labels under "[unit]" stay within it and reach above its half.
struct Axis {
    const char* unit;
    double top;
};

// A recording: the controller's settings and served values, the rows, the
// graph's axes and what the values pane shows of the record the window
// opens at, its first, with the span of records the window shows ("Záznam
// od:" the first measurement, "do:" the last).
struct Recording {
    const char* what;
    sim::Bytes config;
    sim::Bytes base;
    std::vector<Row> rows;
    std::vector<Axis> axes;
    std::map<int, const char*> pane;
    // Statistics (Qorin): the period fields by id, and the current tab's
    // rows as "caption value".
    std::map<int, const char*> period = {};
    std::map<int, const char*> current = {};
};

// The settings image with the transformer word (12-13), a required power
// factor of 0.95 (2) and, Duskar, the voltage transformer code (59).
sim::Bytes Config(bool duskar, int ctWord, int vtCode = 0)
{
    Image image(sim::Bytes(duskar ? 80 : 66, 0));
    image.Byte(2, 95).Word(12, ctWord);
    if (duskar)
        image.Byte(59, vtCode);
    return image.Bytes();
}

// As the front-panel table: regulating, 1.00 A, active 0.92 A, reactive
// 0.392 A capacitive, power factor 0.92, THD 20 %; the CT word given.
sim::Bytes QorinValues(int ctWord)
{
    Image image(sim::Bytes(35, 0));
    image.Word(4, 4).Word(6, ctWord).Word(9, 4000).Word(13, 3680).Word(15, -1568).Byte(19, 92).Byte(20, 40);
    image.Byte(32, 0x06);
    return image.Bytes();
}

// 230.0 V, 5.10 A, active 4.60 A, reactive 2.20 A inductive, power factor
// 0.92, 50.0 Hz, with the transformer words given.
sim::Bytes DuskarValues(int ctWord, int vtCode)
{
    Image image(sim::Bytes(60, 0));
    image.Word(4, 20).Word(6, ctWord).Byte(8, 78).Word(9, 20400).Word(13, 18400).Word(15, 8800).Word(17, 23);
    image.Byte(19, 92).Byte(20, 6).Byte(21, 24).Word(40, 2300).Word(42, 2300).Byte(44, 50).Word(45, 800);
    image.Byte(47, 31).Byte(50, vtCode).Byte(56, 0x06);
    return image.Bytes();
}

// The list: "%0.2f" currents in a window of ratios below 10, "%0.0f" from
// 100; the THD below 850 % with one decimal; a reactive current with its
// "L"/"C". The graph: the current axis from 0 to 8 A per unit of ratio,
// THD to 800 %.
std::vector<Recording> QorinRecordings()
{
    const auto ct1 = 0x8001;
    const auto ct100 = 0x8000 | 100;
    return {
        {"a ratio of 1",
         Config(false, ct1),
         QorinValues(ct1),
         {
             {"the served values",
              [](Image&) {},
              {{"Cos []", "0.92"}, {"THD [%]", "20.0"}, {"Ieff [A]", "1.00"}, {"Ič [A]", "0.92"}, {"Ij [A]", "C0.39"}}},
             {"zero current",
              [](Image& i) { i.Word(9, 0).Word(13, 0).Word(15, 0); },
              {{"THD [%]", "--"}, {"Ieff [A]", "0.00"}, {"Ič [A]", "0.00"}, {"Ij [A]", "L0.00"}}},
             {"just below 10 A", [](Image& i) { i.Word(9, 39960); }, {{"Ieff [A]", "9.99"}}},
             {"10 A rounded up from 9.996 A", [](Image& i) { i.Word(9, 39984); }, {{"Ieff [A]", "10.00"}}},
             {"negative and capacitive",
              [](Image& i) { i.Word(13, -400).Word(15, -4000).Byte(19, -45); },
              {{"Cos []", "-0.45"}, {"Ič [A]", "-0.10"}, {"Ij [A]", "C1.00"}}},
             {"no values",
              [](Image& i) { i.Word(9, 0xFFFF).Word(13, 32767).Word(15, 32767).Byte(19, 127); },
              {{"Cos []", "--"}, {"Ieff [A]", "--"}, {"Ič [A]", "--"}, {"Ij [A]", "--"}}},
             {"THD of a current below 0.25 A",
              [](Image& i) { i.Word(9, 999); },
              {{"THD [%]", "--"}, {"Ieff [A]", "0.25"}}},
             {"the largest THD", [](Image& i) { i.Byte(20, 254); }, {{"THD [%]", "840.0"}}},
             {"no THD", [](Image& i) { i.Byte(20, 255); }, {{"THD [%]", "--"}}},
         },
         {{"A", 8}, {"%", 800}},
         {{1017, "0.92"}, {1018, "20.0"}, {1019, "1.00"}, {1021, "C0.39"}, {1022, "15.01 10:01:02"},
          {1023, "15.01 10:01"}, {1024, "15.01 10:09"}},
         // From the settings read at 10:00:02 to the last record; the
         // current without a value is no sample.
         {{32017, "10:00:02 15.01.2024"}, {32022, "10:09:02 15.01.2024"}, {32021, "60 [s]"},
          {32023, "0.95 / 0.95"}},
         {{4, "Max. okamžitý: 10.00"}, {5, "      Čas: 10:04:02 15.01.2024"}, {8, "Min. okamžitý: 0.00"},
          {9, "      Čas: 10:02:02 15.01.2024"}}},
        {"a ratio of 100",
         Config(false, ct100),
         QorinValues(ct100),
         {
             {"999 A", [](Image& i) { i.Word(9, 39960); }, {{"Ieff [A]", "999"}, {"Ič [A]", "92"}}},
             {"999.5 A", [](Image& i) { i.Word(9, 39980); }, {{"Ieff [A]", "1000"}}},
         },
         {{"A", 800}},
         {{1019, "999"}, {1020, "92.0"}, {1023, "15.01 10:10"}, {1024, "15.01 10:11"}},
         {{32017, "10:09:02 15.01.2024"}, {32022, "10:11:02 15.01.2024"}},
         {{2, "Průměrný: 999.25"}, {4, "Max. okamžitý: 999.50"}, {8, "Min. okamžitý: 999.00"}}},
    };
}

// The list: the formats of the largest ratios of the window's settings
// (voltage in kV from a ratio of 37.5, power in MW from a product of 2000);
// the powers from the current, the powers' voltage word and both ratios.
// The graph: U to 500 V, I to 10 A and P to 4000 W per unit of ratio.
std::vector<Recording> DuskarRecordings()
{
    return {
        {"ratios of 1",
         Config(true, 0x8001),
         DuskarValues(0x8001, 0),
         {
             {"the served values",
              [](Image&) {},
              {{"Cos []", "0.92"}, {"U [V]", "230.0"}, {"Pac [W]", "3174"}, {"Pre [var]", "L1518"},
               {"Ieff [A]", "5.100"}}},
             {"zero current",
              [](Image& i) { i.Word(9, 0).Word(13, 0); },
              {{"Cos []", "--"}, {"Ieff [A]", "0.000"}, {"Pac [W]", "0"}}},
             {"negative and capacitive",
              [](Image& i) { i.Word(13, -4000).Word(15, -8800).Byte(19, -45); },
              {{"Cos []", "-0.45"}, {"Pac [W]", "-690"}, {"Pre [var]", "C1518"}}},
             {"no values",
              [](Image& i) { i.Word(9, 0xFFFF).Word(40, 0xFFFF).Word(13, 32767).Byte(19, 127); },
              {{"Cos []", "--"}, {"U [V]", "--"}, {"Pac [W]", "--"}, {"Ieff [A]", "--"}}},
         },
         {{"V", 500}, {"A", 10}},
         {{1017, "0.92"}, {1368, "230.0"}, {1019, "5.100"}, {1144, "V"}, {1022, "15.01 10:01:02"},
          {1023, "15.01 10:01"}, {1024, "15.01 10:04"}}},
        {"kilovolts and megawatts",
         Config(true, 0x8000 | 10, 40),
         DuskarValues(0x8000 | 10, 40),
         {
             {"the served values",
              [](Image&) {},
              {{"U [kV]", "92.00"}, {"Pac [MW]", "12.6960"}, {"Pre [Mvar]", "L6.0720"}, {"Ieff [A]", "51.00"}}},
             {"negative and capacitive",
              [](Image& i) { i.Word(13, -4000).Word(15, -8800); },
              {{"Pac [MW]", "-2.7600"}, {"Pre [Mvar]", "C6.0720"}}},
         },
         {{"kV", 200}, {"A", 100}},
         {{1368, "92.00"}, {1144, "kV"}, {1019, "51.00"}, {1028, "12.6960"}, {1137, "MW"}, {1023, "15.01 10:05"},
          {1024, "15.01 10:06"}}},
    };
}

class ControllerArchiveTable : public SimControllerTest {
protected:
    void SetUp() override
    {
        SimControllerTest::SetUp();
        AddQorinArchiveTemplate(docs);
        AddDuskarArchiveTemplate(docs);
    }

    // The recording's rows served and recorded, one a minute, each block
    // written as it ends; returns the archive's path.
    QString RecordRows(const Recording& r)
    {
        Start(r.base, r.config, 1);
        for (const Row& row : r.rows)
            Serve(r.base, row.serve);
        const QString path = entry->GetArchivData()->GetFilePath();
        Stop();
        return path;
    }

    ui::CDocManager docs;
};

QStringList Captions(charts::CArchiveValueList& list)
{
    QStringList captions;
    QAbstractItemModel* model = list.model();
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return captions;
}

TEST_P(ControllerArchiveTable, ListGraphAndValuesShowWhatTheInstrumentServed)
{
    for (const Recording& r : Duskar() ? DuskarRecordings() : QorinRecordings()) {
        SCOPED_TRACE(r.what);
        const QString path = RecordRows(r);
        ASSERT_FALSE(path.isEmpty());

        ui::CDocument* document = docs.OpenDocumentFile(path, true);
        auto* view = dynamic_cast<CControllerArchivView*>(document ? document->FirstView() : nullptr);
        ASSERT_NE(view, nullptr);
        view->resize(1100, 800);
        view->show();

        // The graph: each axis names its unit and counts in it.
        const std::vector<TextRecorder::Text> texts = DrawnTexts(*view->GraphPane());
        for (const Axis& axis : r.axes) {
            const QString unit = QString::fromUtf8(axis.unit);
            const std::vector<double> labels = AxisLabels(texts, unit);
            ASSERT_FALSE(labels.empty()) << "no axis in " << axis.unit;
            const double top = *std::max_element(labels.begin(), labels.end());
            EXPECT_GT(top, axis.top / 2) << axis.unit;
            EXPECT_LE(top, axis.top) << axis.unit;
            EXPECT_GE(*std::min_element(labels.begin(), labels.end()), 0.0) << axis.unit;
        }

        // The values pane shows the record the archive stands at.
        for (const auto& [id, text] : r.pane)
            EXPECT_EQ(EditText(static_cast<CValuesDlgBase*>(view->ValuesPane())->Control(id)),
                      QString::fromUtf8(text))
                << "values pane " << id;

        // The list, reached by the range bar's tab.
        auto* tabs = qobject_cast<QTabBar*>(view->RangeBar()->Control(CGraphRangeBar::kTab));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(1);
        ASSERT_EQ(view->Mode(), 1);
        QAbstractItemModel* model = view->ValueList()->model();
        ASSERT_EQ(model->rowCount(), int(r.rows.size()));
        const QStringList captions = Captions(*view->ValueList());
        for (int i = 0; i < int(r.rows.size()); ++i) {
            const Row& row = r.rows[std::size_t(i)];
            for (const auto& [caption, text] : row.columns) {
                const int column = int(captions.indexOf(caption));
                ASSERT_GE(column, 0) << "no column " << caption.toStdString() << " in "
                                     << captions.join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(model->data(model->index(i, column), Qt::DisplayRole).toString(), QString::fromUtf8(text))
                    << row.what << ", " << caption.toStdString();
            }
        }
        // The statistics of a Qorin archive: the period of the window and
        // the extremes of the current.
        if (!r.period.empty()) {
            tabs->setCurrentIndex(2);
            ASSERT_EQ(view->Mode(), 2);
            for (const auto& [id, text] : r.period) {
                auto* edit = view->StatPanel()->findChild<QLineEdit*>(QString::number(id));
                ASSERT_NE(edit, nullptr) << id;
                EXPECT_EQ(edit->text(), QString::fromUtf8(text)) << "period field " << id;
            }
            CStatQuantityTabs& q = view->StatPanel()->Tabs().Quantities();
            q.SelectTab(0);
            for (const auto& [row, text] : r.current)
                EXPECT_EQ(q.Grid().GetCellText(row, 0) + QLatin1Char(' ') + q.Grid().GetCellText(row, 1),
                          QString::fromUtf8(text));
        }
        view->Document()->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ControllerArchiveTable, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Duskar" : "Qorin");
                         });

} // namespace
