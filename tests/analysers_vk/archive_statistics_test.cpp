// The statistics of VK and VKR archives as the user reaches them in the
// archive window: the period typed into the range bar, the statistics tab,
// the settings dialog beside the quantity tabs. The figures the tabs show
// are read against those worked out by hand from the records written.
#include "analysers_vk/ArchivViewFixture.h"
#include "analysers_vk/StatisticsRoute.h"
#include "analysers_vk/VKArchivView.h"
#include "analysers_vk/VKArchivViewRecord.h"
#include "analysers_vk/VKHodnotyDlg.h"
#include "analysers_vk/VKRArchivView.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "archive/store/VKArchivData.h"
#include "archive/store/VKRArchivData.h"
#include "charts/ArchivRangeBar.h"
#include "charts/GridCtrl.h"
#include "charts/StatPanel.h"
#include "charts/StatQuantityTabs.h"
#include "charts/StatSettingsDlg.h"
#include "charts/StatTabCtrl.h"
#include "model/QuantityNames.h"
#include "platform/ui/WaitDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using namespace analysers_vk;
using archivviewtest::StatisticsRoute;
using platform::CTime;

namespace {

// 10 March 2024, local time.
CTime At(int hour, int minute, int second)
{
    return CTime(2024, 3, 10, hour, minute, second);
}

QString TimeText(CTime t)
{
    return t.Format(QStringLiteral("%H:%M:%S %d.%m.%Y"));
}

// Direct voltage inputs (230 V, 400 V between lines), a 10 : 1 current
// transformer, a star; `direct` false puts a 400 V / 100 V transformer in.
CVKConfig Installation(bool direct = true)
{
    CVKConfig c;
    c.SetDirectVoltage(direct ? TRUE : FALSE);
    c.SetVtPrimary(400);
    c.SetVoltageWord(direct ? 2300 : 100);
    c.SetCtRatioDword(10);
    c.SetConnection(CVKConfig::Star);
    return c;
}

// 230 V, 400 V between lines, 2 kW and 0.5 kvar a phase; I1 `amps` (no
// value when negative), I2 and I3 40 A.
CVKAktData Values(double amps)
{
    CVKAktData v;
    for (int i = 0; i < 3; ++i) {
        v.SetU(i, 2300);
        v.SetULine(i, 4000);
        // Codes before the 10 : 1 transformer: 1/3200 A and 1/320000 W.
        v.SetI(i, std::int16_t(40 * 320));
        v.SetP(i, 200 * 320000);
        v.SetQ(i, 50 * 320000);
        v.SetS(i, 206 * 320000);
    }
    v.SetI(0, amps < 0 ? std::int16_t(0x7FFF) : std::int16_t(amps * 320.0 + 0.5));
    return v;
}

template <class T>
T* Control(QWidget& dialog, int id)
{
    T* widget = dialog.findChild<T*>(QString::number(id));
    EXPECT_TRUE(widget) << id;
    return widget;
}

void Type(QWidget& dialog, int id, const QString& text)
{
    QLineEdit* edit = Control<QLineEdit>(dialog, id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// 400 V between lines and 0.2 kVA a phase, typed where the user types them.
void TypeLineVoltageAndPhasePower(CStatSettingsDlg& dialog)
{
    Control<QRadioButton>(dialog, 1394)->click(); // L-L
    Type(dialog, 32084, QStringLiteral("400"));
    Control<QRadioButton>(dialog, 1396)->click(); // 1f
    Type(dialog, 32089, QStringLiteral("0.2"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 1398)->text(), QStringLiteral("0.6"));
    dialog.accept();
}

// What the dialog shows of those when it opens again.
void ExpectLineVoltageAndPhasePower(CStatSettingsDlg& dialog)
{
    EXPECT_EQ(Control<QLineEdit>(dialog, 32084)->text(), QStringLiteral("400"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 1397)->text(), QStringLiteral("230.9"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 32089)->text(), QStringLiteral("0.2"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 1398)->text(), QStringLiteral("0.6"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 32081)->text(), QStringLiteral("0.87"));
}

// The user types the nominal values in the archive's window, closes it and
// opens the archive again, where the dialog shows them; `check` reads each
// window after the dialog.
template <class View, class Open, class Close, class Check>
void TypeAndReopen(Open open, Close close, Check check)
{
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "typed" : "reopened");
        View* view = open();
        ASSERT_TRUE(view);
        StatisticsRoute<View> route(view);
        ASSERT_TRUE(route.Show());
        ASSERT_TRUE(route.Settings(pass == 0 ? TypeLineVoltageAndPhasePower : ExpectLineVoltageAndPhasePower));
        check(view, route);
        close();
    }
}

// Against 400 V between lines and 0.2 kVA a phase, the records' U12 of
// 400 V is 100 % and their P of 2 kW a phase (6 kW in all) 1000 %.
void ExpectPercentsOfTheTypedValues(StatisticsRoute<CVKArchivView>& route)
{
    EXPECT_EQ(route.Cell(0, QStringLiteral("Tj. v % nom:"), 4), QStringLiteral("100.0"));  // U12
    EXPECT_EQ(route.Cell(2, QStringLiteral("Tj. v % nom:"), 1), QStringLiteral("1000.0")); // P import L1
    EXPECT_EQ(route.Cell(2, QStringLiteral("Tj. v % nom:"), 4), QStringLiteral("1000.0")); // 3f
}

class VKArchivStatisticsTest
    : public archivviewtest::TArchivViewFixture<CVKArchivData, CVKArchivDoc, CVKArchivView> {
protected:
    void SetUp() override
    {
        CreateArchive(AddVKArchivTemplate, At(8, 54, 0), QStringLiteral("hala"), QStringLiteral(".vk"),
                      QStringLiteral("Linka"));
    }

    CVKArchivView* OpenView()
    {
        return OpenArchive(QStringLiteral("VKArchiv.Document"), QStringLiteral("hala.vk"), QSize(1100, 800));
    }

    // Two blocks of ten records a minute apart, I1 40 A.
    void WriteSteadyBlocks()
    {
        for (int b = 0; b < 2; ++b)
            WriteBlock(Installation(), [](int) { return Values(40); });
    }

    // Blocks of four records two seconds apart from 08:54:14, each block
    // beginning with the settings and a record: I1 from `amps` in turn. The
    // blocks from the third on have the settings `third`.
    void WriteTwoSecondBlocks(const std::vector<double>& amps, const CVKConfig& third)
    {
        m_clock.Set(At(8, 54, 14));
        for (std::size_t i = 0; i < amps.size(); ++i) {
            if (i % 4 == 0)
                m_writer.AddConfigRecord(i >= 8 ? third : Installation());
            m_writer.AddMeasurementRecord(Values(amps[i]));
            if (i % 4 == 3) {
                // The next block starts two seconds on, with its first record.
                const int mode = m_writer.EndBlock(FALSE, TRUE, 2);
                ASSERT_EQ(m_writer.Flush(FALSE, mode, m_name), 1);
            }
            m_clock.Advance(2);
        }
    }
};

// A period includes its end: the record at its last second, which opens the
// block after the period's, is one the graph steps to, the list shows and
// the statistics count. From 08:54:26 to
// 08:54:38 the currents are 50.00 50.25 50.50 50.50 51.00 51.25 and 51.50 A,
// the last one at 08:54:38 opening the block after the window's two: their
// mean is 355 / 7 = 50.71 A (without the last, 303.5 / 6 = 50.58 A), the
// maximum 51.50 A at 08:54:38. With a transformer set from 08:54:30 on, the
// period from 08:54:14 makes two segments, the last from 08:54:30 on:
// 254.75 / 5 = 50.95 A.
struct PeriodEndCase {
    const char* name;
    bool transformerFromThirdBlock;
    int fromSecond; // 08:54:ss
    int segment;    // the last
    const char* average;
    int rows; // records two seconds apart from `fromSecond` to 08:54:38
};

class VKPeriodEndTest : public VKArchivStatisticsTest, public ::testing::WithParamInterface<PeriodEndCase> {};

TEST_P(VKPeriodEndTest, ARecordAtThePeriodsEndCountsWhenItOpensABlock)
{
    const PeriodEndCase& c = GetParam();
    WriteTwoSecondBlocks({40, 40, 40, 40,             // block from 08:54:14
                          40, 40, 50, 50.25,          // 08:54:22
                          50.50, 50.50, 51.00, 51.25, // 08:54:30
                          51.50, 60, 60, 60,          // 08:54:38
                          60, 60, 60, 60},            // 08:54:46
                         Installation(!c.transformerFromThirdBlock));
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    route.Period(At(8, 54, c.fromSecond), At(8, 54, 38));

    // The graph's last record, paged to with End, and what its values show.
    view->Graph()->setFocus();
    for (int page = 0; page < 3; ++page) {
        QTest::keyClick(view->Graph(), Qt::Key_End);
        QApplication::processEvents();
    }
    EXPECT_EQ(m_doc->GetFamilyArchiv().GetCurrentRecordTime(), At(8, 54, 38));
    QStringList labels;
    for (const QLabel* label : view->Values()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("10.03.2024 08:54:38"))) << labels.join(u'|').toStdString();

    auto* modes = view->Modes().RangeBar()->findChild<QTabBar*>();
    ASSERT_TRUE(modes);
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->tabRect(1).center());
    ASSERT_EQ(view->Mode(), 1);
    const QAbstractItemModel& list = view->List()->Model();
    ASSERT_EQ(list.rowCount(), c.rows);
    EXPECT_EQ(list.data(list.index(0, 0)).toString(),
              At(8, 54, c.fromSecond).Format(QStringLiteral("%d.%m %H:%M:%S")));
    EXPECT_EQ(list.data(list.index(c.rows - 1, 0)).toString(), QStringLiteral("10.03 08:54:38"));

    ASSERT_TRUE(route.Show());
    ASSERT_EQ(view->Stats()->ResultCount(), c.segment + 1);
    EXPECT_EQ(route.Cell(1, QStringLiteral("Průměrný:"), 1, 0, c.segment), QString::fromLatin1(c.average));
    EXPECT_EQ(route.Cell(1, QStringLiteral("Max. okamžitý:"), 1, 0, c.segment), QStringLiteral("51.50"));
    EXPECT_EQ(route.TimeOf(1, QStringLiteral("Max. okamžitý:"), 1, c.segment), TimeText(At(8, 54, 38)));
    // The period still ends where the user put it.
    EXPECT_EQ(view->Stats()->Tabs().Quantities().Period().periodEnd, TimeText(At(8, 54, 38)));
}

const PeriodEndCase kPeriodEndCases[] = {
    {"SubPeriod", false, 26, 0, "50.71", 7},
    {"LastSegmentOfAWindow", true, 14, 1, "50.95", 13},
};

INSTANTIATE_TEST_SUITE_P(Periods, VKPeriodEndTest, ::testing::ValuesIn(kPeriodEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sliding window holds the records later than t - W: with records a minute
// apart a one-minute window is each record alone, and a three-minute one
// three records, not four. A record without a value does not count as 0:
// the window's average is that of the records that have one.
TEST_F(VKArchivStatisticsTest, SlidingWindowsHoldTheRecordsLaterThanTheirWidthBack)
{
    // I1 40 A, 60 A for the fourth record, none for the seventh.
    const auto amps = [](int record) { return record == 3 ? 60.0 : record == 6 ? -1.0 : 40.0; };
    WriteBlock(Installation(), [&](int record) { return Values(amps(record)); });
    WriteBlock(Installation(), [&](int record) { return Values(amps(record)); });
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    // The fourth record is written four minutes after the block's start.
    const QString peak = TimeText(At(8, 58, 0));
    EXPECT_EQ(route.Cell(1, QStringLiteral("Max. klouzavý (1 min)"), 1), QStringLiteral("60.00"));
    EXPECT_EQ(route.TimeOf(1, QStringLiteral("Max. klouzavý (1 min)"), 1), peak);
    EXPECT_EQ(route.Cell(1, QStringLiteral("Min. klouzavý (1 min)"), 1), QStringLiteral("40.00"));

    ASSERT_TRUE(route.Settings([](CStatSettingsDlg& dialog) {
        Control<QComboBox>(dialog, 32077)->setCurrentIndex(1); // 3 min for U and I
        dialog.accept();
    }));
    // (40 + 40 + 60) / 3 = 46.67, first with the peak; 40.00 beside the
    // record without a value (26.67 if it counted as 0).
    EXPECT_EQ(route.Cell(1, QStringLiteral("Max. klouzavý (3 min)"), 1), QStringLiteral("46.67"));
    EXPECT_EQ(route.TimeOf(1, QStringLiteral("Max. klouzavý (3 min)"), 1), peak);
    EXPECT_EQ(route.Cell(1, QStringLiteral("Min. klouzavý (3 min)"), 1), QStringLiteral("40.00"));
}

// While the statistics are worked out, the wait dialog says what it waits
// for from the moment it shows, not a bare progress bar.
TEST_F(VKArchivStatisticsTest, TheWaitDialogSaysWhatItWaitsFor)
{
    WriteSteadyBlocks();
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);

    struct ShownWaits : QObject {
        QStringList texts;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                if (auto* wait = qobject_cast<ui::CWaitDlg*>(watched))
                    texts << wait->Text();
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    StatisticsRoute route(view);
    const bool computed = route.Show();
    qApp->removeEventFilter(&shown);
    ASSERT_TRUE(computed);
    ASSERT_EQ(shown.texts.size(), 1);
    EXPECT_EQ(shown.texts.front(), QStringLiteral("Načtení údajů do seznamu hodnot."));
}

// Maximised in the program's window on a 1600 × 1000 screen, the archive
// window has the room for every column of every quantity tab: none is cut
// for a sideways scroll bar, and every text fits its cell.
TEST_F(VKArchivStatisticsTest, AMaximisedWindowShowsEveryColumnWhole)
{
    WriteSteadyBlocks();
    CVKArchivView* view = OpenArchive(QStringLiteral("VKArchiv.Document"), QStringLiteral("hala.vk"),
                                      archivviewtest::kMaximisedOn1600x1000);
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    archivviewtest::ExpectEveryColumnWhole(route);
}

// The statistics settings the user typed come back with the archive: the
// line voltage and the power per phase, and what follows from them, not the
// panel's first values. U12 is 400 V and P 2 kW a phase, 6 kW in all.
TEST_F(VKArchivStatisticsTest, TheTypedNominalValuesComeBackWithTheArchive)
{
    WriteSteadyBlocks();
    TypeAndReopen<CVKArchivView>([this] { return OpenView(); }, [this] { CloseView(); },
                                 [](CVKArchivView*, StatisticsRoute<CVKArchivView>& route) {
                                     ExpectPercentsOfTheTypedValues(route);
                                 });
}

// An archive whose view record was written before the line voltage and the
// powers were kept holds the voltage line to neutral and the current the
// dialog stored for them (400 V between lines, 0.2 kVA a phase): the
// window derives the rest from those two.
TEST_F(VKArchivStatisticsTest, AnOlderRecordGivesTheNominalValuesItsVoltageAndCurrentMean)
{
    WriteSteadyBlocks();
    CVKArchivViewRecord older;
    older.nominalVoltage = 400.0f * 0.57735026f;
    older.nominalCurrent = 200.0f / older.nominalVoltage;
    ASSERT_TRUE(m_writer.WriteSettingsSection(1, older.Write().left(CVKArchivViewRecord::kStatisticsEnd)));

    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    ExpectPercentsOfTheTypedValues(route);
    EXPECT_TRUE(route.Settings(ExpectLineVoltageAndPhasePower));
}

// The energies are the powers integrated over time in the powers' own unit:
// the caption of the energy tab names that unit hour by hour, as the power
// tab names the power's. The current transformer picks the unit (the product
// of the ratios below 20: W, below 2000: kW, else MW); P is 200 W a phase
// before it, so 600 W × ratio in all, over the 1201 s of the two blocks
// (their twenty minutes and the second between them): 6000 W make 2002 Wh.
struct EnergyUnitCase {
    const char* name;
    DWORD ctRatio;
    const char* power;  // the active power's caption
    const char* energy; // the energy tab's caption
    const char* total;  // the active import energy in all, in that unit
};
class VKEnergyUnitTest : public VKArchivStatisticsTest, public ::testing::WithParamInterface<EnergyUnitCase> {};

const EnergyUnitCase kVKEnergyUnits[] = {
    {"watts", 10, "Činný výkon Import  [W]", "El. práce [Wh]", "2002"},
    {"kilowatts", 100, "Činný výkon Import  [kW]", "El. práce [kWh]", "20.017"},
    {"megawatts", 10000, "Činný výkon Import  [MW]", "El. práce [MWh]", "2.002"},
};

TEST_P(VKEnergyUnitTest, TheEnergyTabIsCaptionedInThePowersUnitHours)
{
    const EnergyUnitCase& c = GetParam();
    CVKConfig config = Installation();
    config.SetCtRatioDword(c.ctRatio);
    for (int b = 0; b < 2; ++b)
        WriteBlock(config, [](int) { return Values(40); });
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    archivviewtest::ExpectEnergyInThePowersUnit(route, c.power, c.energy, 4, c.total);
}

INSTANTIATE_TEST_SUITE_P(Scales, VKEnergyUnitTest, ::testing::ValuesIn(kVKEnergyUnits),
                         [](const auto& info) { return std::string(info.param.name); });

// One window shows a quantity in one unit, in the VK statistics as in the
// VKR and VKT ones: two blocks behind a 400 V / 100 V transformer, then one
// behind a 10 kV / 100 V one, each measuring 920 V (1.6 kV between lines),
// 40 A and 8 kW a phase. The third block's ratio puts the list's voltages in
// kV, over the whole file; a period that ends before it keeps them in V.
struct VKListedUnitsCase {
    const char* name;
    int toMinute; // the period from 08:54:00 to 09:mm:01
    const char* voltage; // the voltage tab's caption
};

class VKListedUnitsTest : public VKArchivStatisticsTest, public ::testing::WithParamInterface<VKListedUnitsCase> {};

TEST_P(VKListedUnitsTest, TheStatisticsShowTheUnitsAndFormatsOfTheValueList)
{
    const VKListedUnitsCase& c = GetParam();
    for (int b = 0; b < 2; ++b)
        WriteBlock(Installation(false), [](int) { return Values(40); });
    CVKConfig tenKilovolts = Installation(false);
    tenKilovolts.SetVtPrimary(10000);
    WriteBlock(tenKilovolts, [](int) {
        // The same primary values behind a 25 times larger voltage ratio.
        CVKAktData v = Values(40);
        for (int i = 0; i < 3; ++i) {
            v.SetU(i, 92);
            v.SetULine(i, 160);
            v.SetP(i, v.GetP(i) / 25);
            v.SetQ(i, v.GetQ(i) / 25);
            v.SetS(i, v.GetS(i) / 25);
        }
        return v;
    });
    archivviewtest::ShowOnly(QStringLiteral("Linka"), "Obecne nastaveni vk", VKQuantityNames, {"U1", "U1,2", "I1", "P1"});
    CVKArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    route.Period(At(8, 54, 0), At(9, c.toMinute, 1));
    archivviewtest::ExpectStatisticsAsListed(view, archivviewtest::kListedU1U12I1P1);
    EXPECT_EQ(route.Caption(0), QString::fromUtf8(c.voltage));
}

const VKListedUnitsCase kVKListedUnits[] = {
    {"WithTheLargerTransformer", 25, "Napětí [kV]"},
    {"BeforeIt", 14, "Napětí [V]"},
};

INSTANTIATE_TEST_SUITE_P(Periods, VKListedUnitsTest, ::testing::ValuesIn(kVKListedUnits),
                         [](const auto& info) { return std::string(info.param.name); });

class VKRArchivStatisticsTest
    : public archivviewtest::TArchivViewFixture<CVKRArchivData, CVKRArchivDoc, CVKRArchivView> {
protected:
    void SetUp() override
    {
        CreateArchive(AddVKRArchivTemplate, At(8, 54, 0), QStringLiteral("vyvod"), QStringLiteral(".vkr"),
                      QStringLiteral("Vyvod"));
        for (int b = 0; b < 2; ++b)
            WriteBlock(Wiring(), [](int) { return Steady(); });
    }

    // A star, without transformers unless `vtPrimary` (for 100 V) is given.
    static CVKRConfig Wiring(DWORD vtPrimary = CVKRConfig::kUnset)
    {
        CVKRConfig config;
        config.SetConnection(CVKRConfig::Star);
        config.SetVtPrimary(vtPrimary);
        return config;
    }

    // 230 V, 400 V between lines, 10 A and 2 kW a phase.
    static CVKRAktData Steady()
    {
        CVKRAktData values;
        for (int k = 0; k < 3; ++k) {
            values.SetUPhase(k, 230.0f);
            values.SetULine(k, 400.0f);
            values.SetI(k, 10.0f);
            values.SetP(k, 2000.0f);
        }
        return values;
    }

    CVKRArchivView* OpenView()
    {
        return OpenArchive(QStringLiteral("VKRArchiv.Document"), QStringLiteral("vyvod.vkr"), QSize(1100, 800));
    }
};

TEST_F(VKRArchivStatisticsTest, TheTypedNominalValuesComeBackWithTheArchive)
{
    TypeAndReopen<CVKRArchivView>([this] { return OpenView(); }, [this] { CloseView(); },
                                  [](CVKRArchivView* view, StatisticsRoute<CVKRArchivView>&) {
                                      const CVKRStatSettings& s = view->Stats()->GetSettings();
                                      EXPECT_EQ(s.nominalVoltageLine, 400.0f);
                                      EXPECT_EQ(s.nominalPowerPhase, 200.0f);
                                      EXPECT_EQ(s.nominalPower, 600.0f);
                                  });
}

// One window shows a quantity in one unit: the statistics in the unit and
// the format of the value list, which the window's largest transformer ratio
// chooses, whichever settings record the graph's cursor stands in. A third
// block behind a 40 kV / 100 V transformer (ratio 400, the same 230 V
// measured) puts the voltages in kV and the powers in kW, in two segments
// of statistics; the period the user sets before that block takes them back
// to V and W, in the list and in the statistics alike.
struct VKRListedUnitsCase {
    const char* name;
    int toMinute; // the period from 08:54:00 to 09:mm:01
    int segments;
    const char* voltage; // the voltage tab's caption
};

class VKRListedUnitsTest : public VKRArchivStatisticsTest, public ::testing::WithParamInterface<VKRListedUnitsCase> {};

TEST_P(VKRListedUnitsTest, TheStatisticsShowTheUnitsAndFormatsOfTheValueList)
{
    const VKRListedUnitsCase& c = GetParam();
    WriteBlock(Wiring(40000), [](int) { return Steady(); });
    archivviewtest::ShowOnly(QStringLiteral("Vyvod"), "Obecne nastaveni vkr", VKRQuantityNames, {"U1", "U1,2", "I1", "P1"});
    CVKRArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    route.Period(At(8, 54, 0), At(9, c.toMinute, 1));
    archivviewtest::ExpectStatisticsAsListed(view, archivviewtest::kListedU1U12I1P1);
    EXPECT_EQ(view->Stats()->ResultCount(), c.segments);
    EXPECT_EQ(route.Caption(0), QString::fromUtf8(c.voltage));
}

const VKRListedUnitsCase kVKRListedUnits[] = {
    {"WithTheTransformer", 25, 2, "Napětí [kV]"},
    {"BeforeTheTransformer", 14, 1, "Napětí [V]"},
};

INSTANTIATE_TEST_SUITE_P(Periods, VKRListedUnitsTest, ::testing::ValuesIn(kVKRListedUnits),
                         [](const auto& info) { return std::string(info.param.name); });

// The VKR's powers are recorded in watts here (no transformers): its energy
// tab says watt-hours, not the kilowatt-hours that would read 1000 times
// too much. 2000 W a phase over the blocks' 1201 s make 667 Wh.
TEST_F(VKRArchivStatisticsTest, TheEnergyTabIsCaptionedInWattHoursForPowersInWatts)
{
    CVKRArchivView* view = OpenView();
    ASSERT_TRUE(view);
    StatisticsRoute route(view);
    ASSERT_TRUE(route.Show());
    EXPECT_EQ(route.Caption(2), QStringLiteral("Činný výkon Import  [W]"));
    EXPECT_EQ(route.Caption(4), QStringLiteral("El. práce [Wh]"));
    EXPECT_EQ(route.Cell(4, QStringLiteral("El. práce činná import:"), 1), QStringLiteral("667"));
}

} // namespace
