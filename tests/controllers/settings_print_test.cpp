#include "ControllerTestSupport.h"

#include "charts/PdfCheck.h"

#include "controllers/settings/DuskarDetail.h"
#include "controllers/settings/PristrojDetail.h"
#include "platform/ui/MessageBox.h"
#include "shell/SettingsRouteSupport.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace controllers;
using namespace controllers::test;

namespace {

// Prints into a PDF file instead of a printer.
struct PdfPrinter {
    explicit PdfPrinter(QString p) : path(std::move(p))
    {
        previous = SetPrinterChooser([this](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
    }
    ~PdfPrinter() { SetPrinterChooser(std::move(previous)); }
    QString path;
    PrinterChooser previous;
};

QString PdfText(const QString& path, int* pages)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Pages:")))
            *pages = line.mid(6).trimmed().toInt();
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The clock as the system gives it, in UTC. By default 9 Dec 2026 23:30
// UTC, which is 10 Dec 00:30 in Prague: the report shows the local date.
struct FixedClock {
    explicit FixedClock(qint64 utcSeconds = 1796859000)
    {
        CDetailSheetBase::SetPrintClock(
            [utcSeconds] { return QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC); });
    }
    ~FixedClock() { CDetailSheetBase::SetPrintClock({}); }
};

} // namespace

TEST(SettingsPrint, QorinReportShowsLocalTimePagesAndLimits)
{
    FixedClock clock;
    QorinStore store;
    store.SetModel(4);
    FakeIo io;
    io.qorin = SampleQorinConfig();
    io.archive = &store;
    CPristrojDetail sheet(QStringLiteral("Nastavení přístroje (rozvodna)"));
    ASSERT_TRUE(sheet.ReadFromInstrument(io, 0));
    const QStringList lines = sheet.BuildReport().PlainLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Nastavení přístroje (rozvodna)"));
    EXPECT_EQ(lines[1], QStringLiteral("10.12.26 00:30:00"));
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("150 000"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Tarif 2:")));
    EXPECT_TRUE(all.contains(QStringLiteral("C zap.")));
    EXPECT_TRUE(all.contains(QStringLiteral("7.5 %")));

    // Tariff 2 off: no tariff-2 block; a limit of 2000 groups in threes.
    sheet.m_data.Ctl<QCheckBox>(1025)->setChecked(false);
    sheet.m_alarms.Ctl<QLineEdit>(1042)->setText(QStringLiteral("2000"));
    ASSERT_TRUE(sheet.m_alarms.StoreConfig());
    const QString second = sheet.BuildReport().PlainLines().join(QLatin1Char('\n'));
    EXPECT_FALSE(second.contains(QStringLiteral("Tarif 2:")));
    EXPECT_TRUE(second.contains(QStringLiteral("2 000 000")));
    EXPECT_FALSE(second.contains(QStringLiteral(" 2 000 000 ")));
}

TEST(SettingsPrint, QorinSettingsPrintToPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    FixedClock clock;
    QTemporaryDir dir;
    QorinStore store;
    store.SetModel(1);
    FakeIo io;
    io.qorin = SampleQorinConfig();
    io.archive = &store;
    CPristrojDetail sheet(QStringLiteral("Nastavení přístroje (rozvodna)"));
    ASSERT_TRUE(sheet.ReadFromInstrument(io, 0));
    PdfPrinter pdf(dir.filePath(QStringLiteral("nastaveni.pdf")));
    sheet.OnPrint();
    int pages = 0;
    const QString text = PdfText(pdf.path, &pages);
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("10.12.26 00:30:00"))) << text.toStdString();
    // The PDF text keeps the words, not every blank between them.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("T ?1\\s+C\\s+10")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("R ?8\\s+C zap."))));
    EXPECT_TRUE(text.contains(QStringLiteral("Rychlost regulace")));
    EXPECT_TRUE(text.contains(QStringLiteral("150 000")));
    // The program's report printer: page number in the header, maker line
    // in the footer; labels are printed whole and apart from their values.
    EXPECT_TRUE(text.contains(QStringLiteral("strana 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Vytištěno programem qorin01")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Doba blokování znovuzapnutí\\s+60 s"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Typ a způsob připojení měř. napětí")));
    // Whatever the face, no text is printed over another.
    pdfcheck::ExpectNoOverlappingWords(pdfcheck::Words(pdf.path));
}

// The time printed is the time on the user's clock, in winter and in
// summer, whichever controller the sheet is for; never the system's UTC.
TEST(SettingsPrint, PrintedTimeIsLocalTime)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const struct {
        qint64 utc;
        const char* local;
        const char* asUtc;
    } instants[] = {
        // 11 Dec 2026 14:11:48 UTC: 15:11:48 CET.
        {1796998308, "11.12.26 15:11:48", "11.12.26 14:11:48"},
        // 15 Jul 2026 22:45:10 UTC: past midnight CEST, the next day.
        {1784155510, "16.07.26 00:45:10", "15.07.26 22:45:10"},
    };
    for (const auto& instant : instants) {
        for (const bool duskar : {false, true}) {
            SCOPED_TRACE(std::string(instant.local) + (duskar ? " Duskar" : " Qorin"));
            FixedClock clock(instant.utc);
            QTemporaryDir dir;
            PdfPrinter pdf(dir.filePath(QStringLiteral("nastaveni.pdf")));
            FakeIo io;
            QorinStore qorinStore;
            DuskarStore duskarStore;
            if (duskar) {
                io.duskar = SampleDuskarConfig();
                io.iden = SampleDuskarIden(20);
                io.archive = &duskarStore;
                CDuskarDetail sheet(QStringLiteral("Nastavení přístroje (duskar)"));
                ASSERT_TRUE(sheet.ReadFromInstrument(io, 0));
                sheet.OnPrint();
            } else {
                qorinStore.SetModel(4);
                io.qorin = SampleQorinConfig();
                io.archive = &qorinStore;
                CPristrojDetail sheet(QStringLiteral("Nastavení přístroje (rozvodna)"));
                ASSERT_TRUE(sheet.ReadFromInstrument(io, 0));
                sheet.OnPrint();
            }
            int pages = 0;
            const QString text = PdfText(pdf.path, &pages);
            EXPECT_GE(pages, 1);
            EXPECT_TRUE(text.contains(QString::fromLatin1(instant.local))) << text.toStdString();
            EXPECT_FALSE(text.contains(QString::fromLatin1(instant.asUtc))) << text.toStdString();
        }
    }
}

TEST(SettingsPrint, DuskarReportStepsAndLimits)
{
    FixedClock clock;
    DuskarStore store;
    FakeIo io;
    io.duskar = SampleDuskarConfig();
    io.duskar.temperatureOutputs = 0x01; // step 13 heating
    io.duskar.switchTemperature[1] = 25;
    io.duskar.regulatedStages = 0x003F;
    io.iden = SampleDuskarIden(19); // six steps
    io.archive = &store;
    CDuskarDetail sheet(QStringLiteral("Nastavení přístroje (duskar)"));
    ASSERT_TRUE(sheet.ReadFromInstrument(io, 0));
    QStringList lines = sheet.BuildReport().PlainLines();
    QString all = lines.join(QLatin1Char('\n'));
    // Six steps only; kvar and amperes of a step.
    EXPECT_TRUE(all.contains(QStringLiteral("%1  (%2)").arg(QStringLiteral("48.000"), QStringLiteral("40.00"))))
        << all.toStdString();
    int stepLines = 0;
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("  (")))
            ++stepLines;
    }
    EXPECT_EQ(stepLines, 6);
    EXPECT_TRUE(all.contains(QStringLiteral("200 000")));
    EXPECT_TRUE(all.contains(QStringLiteral("Frekvence sítě:")));
    EXPECT_TRUE(all.contains(QStringLiteral("Stav")));

    // A 14-step model with step 13 as heating output at 25 °C.
    io.iden = SampleDuskarIden(20);
    ASSERT_TRUE(sheet.ReadFromInstrument(io, 1));
    all = sheet.BuildReport().PlainLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Topení"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("25 °C")));
}

namespace {

// The line of the printout that starts with `label`, blanks run together.
QString PrintedLine(const QString& text, const QString& label)
{
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (line.startsWith(label))
            return line;
    }
    return QString();
}

// The settings sheet of the program's one instrument, `instrument` on the
// line, opened from the instrument list and printed with its print button;
// `look` reads the sheet first. Returns the printed text.
QString PrintedFromInstrumentList(const sim::Instrument& instrument, int type,
                                  const std::function<void(QDialog& sheet)>& look)
{
    routetest::ProgramWithInstrument program(instrument, type);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    QTemporaryDir dir;
    PdfPrinter pdf(dir.filePath(QStringLiteral("nastaveni.pdf")));
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
        look(dialog);
        if (auto* print = dialog.findChild<QPushButton*>(QString::number(CSettingsSheetBase::IdPrint)))
            QTest::mouseClick(print, Qt::LeftButton);
        else
            ADD_FAILURE() << "no print button";
        routetest::ProgramWithInstrument::Close(dialog);
    });
    EXPECT_EQ(passes, 1);
    int pages = 0;
    const QString text = PdfText(pdf.path, &pages);
    pdfcheck::ExpectNoOverlappingWords(pdfcheck::Words(pdf.path));
    return text;
}

} // namespace

// The Duskar sheet opened from the instrument list of the running program
// and printed with its print button: each line of the data page's
// transformer and limit block prints what the sheet shows on its row,
// every value of it, whatever the connection and whether the choke limit is
// on or off.
TEST(SettingsPrint, DuskarDataRowsPrintWhatTheSheetShows)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const struct {
        const char* name;
        int connection;
        int lineToNeutral;
        int choke; // stored hundredths, 127: off
    } cases[] = {
        {"line to line, choke limit on", 1, 0, -95},
        {"line to neutral, choke limit off", 3, 1, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDuskarConfig loaded = SampleDuskarConfig();
        loaded.SetVoltageConnection(c.connection, c.lineToNeutral);
        loaded.reactorLimit = static_cast<signed char>(c.choke);
        // Each row: its label and the texts the sheet shows beside it.
        std::vector<std::pair<QString, QStringList>> rows;
        const auto look = [&](QDialog& dialog) {
            auto* sheet = qobject_cast<CDuskarDetail*>(&dialog);
            ASSERT_NE(sheet, nullptr);
            const CDuskarDetailUdaj& data = sheet->m_data;
            const auto shown = [&data](int id) { return data.ControlText(id); };
            rows = {
                {shown(1226), {shown(1027) + QStringLiteral(" / ") + shown(1028)}},
                {shown(1251), {shown(1040)}},
                {shown(1252), {shown(1042) + QStringLiteral(" V")}},
                {shown(1227), {shown(1030)}},
                {shown(1228), {shown(1435), shown(1031)}},
            };
            // A limit that is off is printed without a value: none is in force.
            rows.push_back({shown(1026), data.IsChecked(1026) ? QStringList{shown(1033)} : QStringList{}});
        };
        const QString text = PrintedFromInstrumentList(
            SimController(sim::Family::Duskar, routetest::ImageOf(loaded), 20), CPristroj::kDuskar, look);
        ASSERT_EQ(rows.size(), 6u);
        for (const auto& [label, values] : rows) {
            SCOPED_TRACE(label.toStdString());
            ASSERT_FALSE(label.isEmpty());
            const QString line = PrintedLine(text, label);
            EXPECT_EQ(line, (QStringList{label} + values).join(QLatin1Char(' '))) << text.toStdString();
        }
    }
}

namespace {

// The lines of the printout from the heading bar `from` up to the heading
// bar `to`, blanks run together and empty lines left out.
QStringList PrintedBlock(const QString& text, const QString& from, const QString& to)
{
    QStringList block;
    bool inside = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (line == from && !inside) {
            inside = true;
            continue;
        }
        if (line == to && inside)
            break;
        if (inside && !line.isEmpty())
            block << line;
    }
    return block;
}

} // namespace

// The Qorin sheet opened from the instrument list of the running program
// and printed with its print button: the data page prints, line by line,
// what the page shows. A tariff the model cannot switch on and a choke limit
// switched off are greyed out on the page and are not printed as in force.
TEST(SettingsPrint, QorinDataPagePrintsWhatTheSheetShows)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const struct {
        const char* name;
        int model;
        int choke; // stored hundredths, 127: off
        bool tariff2Offered;
    } cases[] = {
        {"two tariffs, choke limit on", 4, -95, true},
        {"two tariffs, choke limit off", 4, 127, true},
        {"single-tariff model with tariff 2 on in the record", 6, -95, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig loaded = SampleQorinConfig();
        loaded.reactorLimit = static_cast<signed char>(c.choke);
        QString caption;
        QString stagesCaption;
        QStringList shownLines;
        const auto look = [&](QDialog& dialog) {
            auto* sheet = qobject_cast<CPristrojDetail*>(&dialog);
            ASSERT_NE(sheet, nullptr);
            const CDetailUdaj& data = sheet->m_data;
            caption = data.Caption();
            stagesCaption = sheet->StagePageInUse().Caption();
            const auto shown = [&data](int id) { return data.ControlText(id); };
            const auto join = [](const QString& label, const QString& value) {
                return label + QLatin1Char(' ') + value;
            };
            // A regulation time, with "lineární" when that check is offered and ticked.
            const auto time = [&](int label, int combo, int check) {
                QString line = join(shown(label), shown(combo));
                if (data.IsEnabledCtl(check) && data.IsChecked(check))
                    line += QStringLiteral(" - ") + shown(label + 1);
                return line;
            };
            const auto tariff = [&](int target, int under, int underCheck, int over, int overCheck) {
                shownLines << join(shown(1223), shown(target)) << shown(1224) << time(1230, under, underCheck)
                           << shown(1225) << time(1232, over, overCheck);
            };
            EXPECT_EQ(data.IsEnabledCtl(1025), c.tariff2Offered);
            EXPECT_TRUE(data.IsChecked(1025));
            shownLines << shown(1229);
            tariff(1032, 1021, 1016, 1023, 1034);
            if (data.IsEnabledCtl(1025) && data.IsChecked(1025)) {
                shownLines << shown(1025);
                tariff(1019, 1022, 1017, 1024, 1035);
            }
            shownLines << join(shown(1226), shown(1027) + QStringLiteral(" / ") + shown(1028))
                       << join(shown(1227), shown(1030) + QStringLiteral(" s")) << join(shown(1228), shown(1031))
                       << (data.IsChecked(1026) ? join(shown(1026), shown(1033)) : shown(1026));
            EXPECT_EQ(data.IsChecked(1026), c.choke != 127);
        };
        const QString text = PrintedFromInstrumentList(
            SimController(sim::Family::Qorin, routetest::ImageOf(loaded), c.model), CPristroj::kQorin, look);
        ASSERT_FALSE(caption.isEmpty());
        EXPECT_EQ(PrintedBlock(text, caption, stagesCaption), shownLines) << text.toStdString();
    }
}
