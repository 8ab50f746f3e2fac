#pragma once

// The running program driven through its own windows on a modem line: what
// the tests of an analyser behind a modem share, whichever modem answers on
// the line's pseudo-terminal.
#include "AppTestSupport.h"
#include "support/EventPass.h"

#include "app/Families.h"
#include "link/ModemLine.h"
#include "link/ModemTestSupport.h"
#include "link_ui/ModemDialTestSupport.h"
#include "link_ui/TransferProgressDlg.h"
#include "platform/Settings.h"
#include "shell/AddInstrumentDlg.h"
#include "shell/DeviceListCtrl.h"
#include "shell/GeneralSettings.h"
#include "shell/MainFrame.h"
#include "shell/ObecneNastaveni.h"
#include "shell/PristrojeDlg.h"
#include "tools/instrument_sim/PtySimulator.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace modemroute {

inline constexpr char kNumber[] = "0412345678";

template <class F>
bool Until(F done, int seconds = 120)
{
    const QDeadlineTimer deadline(seconds * 1000);
    while (!done() && !deadline.hasExpired())
        testsupport::EventPass(10);
    return done();
}

// Runs `trigger` (which opens a modal dialog of class T); `hand` is given
// the dialog once it shows and closes it. A dialog that stays open after
// the hand (its OK refused, e.g. a question answered otherwise than the
// dialog needs) is closed after a generous bound and fails the step, where
// it would otherwise keep the test waiting for ever.
template <class T>
bool WithModal(const std::function<void()>& trigger, const std::function<void(T&)>& hand)
{
    bool handled = false;
    bool stuck = false;
    QPointer<T> shown;
    QDeadlineTimer closing(QDeadlineTimer::Forever);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (handled) {
            if (shown && shown->isVisible() && closing.hasExpired()) {
                stuck = true;
                shown->close();
            }
            return;
        }
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        handled = true;
        shown = dialog;
        hand(*dialog);
        closing.setRemainingTime(60000);
    });
    timer.start(20);
    trigger();
    timer.stop();
    return handled && !stuck;
}

inline void Click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
}

// A quiet program on a machine with a serial port beside the modem: the
// general settings then show the ports.
inline CMavexApp::Environment EnvironmentWithASerialPort()
{
    CMavexApp::Environment env = shelltest::QuietEnvironment();
    env.enumeratePorts = [] {
        CSerialPortInfo port;
        port.portName = QStringLiteral("ttyS0");
        port.devicePath = QStringLiteral("/dev/ttyS0");
        return std::vector<CSerialPortInfo>{port};
    };
    return env;
}

// The program with its data folder in a folder of the test's own; `pty`,
// the modem's pseudo-terminal, is set by the test's own line set-up.
class ModemRouteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("store.ini")));
        platform::Settings store;
        store.WriteProfileString(CGeneralSettings::Section(), QStringLiteral("adresar"),
                                 dir.filePath(QStringLiteral("data")));
    }
    void TearDown() override
    {
        shelltest::EndProgramAndLines(app, [this] { StopLines(); });
        platform::Settings::SetFileForTesting(QString());
        // A dial's dialog that a failed test left up would be taken for the
        // next test's.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dial = qobject_cast<CModemDialDlg*>(window))
                delete dial;
    }
    virtual void StopLines() { line.Stop(); }

    // The program started in `env`, on the line's clock; its main window shown.
    void StartProgram(CMavexApp::Environment env)
    {
        env.modemClock = &clock;
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        frame = app->MainFrame();
        frame->show();
    }

    QString LineName() const { return QStringLiteral("modem (") + pty + QLatin1Char(')'); }

    // What the dial dialog told of a dial that did not connect, and when
    // (on the line's clock) the dial command went out and the end was told.
    struct FailedDial {
        QString told;
        std::int64_t dialledAt = -1;
        std::int64_t toldAt = -1;
    };
    // `dial` starts a dial from a window; the dial dialog's button is
    // clicked once the dialog has told how the dial ended, and the dialog
    // is waited out.
    FailedDial WatchFailedDial(const std::function<void()>& dial)
    {
        FailedDial seen;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            CModemDialDlg* shown = modemdialtest::OpenDialog();
            if (!shown)
                return;
            if (seen.dialledAt < 0 && shown->StatusText() == QStringLiteral("Probíhá vytáčení modemu."))
                seen.dialledAt = clock.now;
            if (shown->IsFinished() && seen.told.isEmpty()) {
                seen.told = shown->StatusText();
                seen.toldAt = clock.now;
                modemdialtest::ClickButton(shown);
            }
        });
        tick.start(0);
        dial();
        EXPECT_TRUE(Until([] { return modemdialtest::OpenDialog() == nullptr; }, 60));
        tick.stop();
        return seen;
    }
    // A modem that stays silent is given up the connect timeout after the
    // dial command, not sooner and not much later.
    static void ExpectGivenUpAtTheConnectTimeout(const FailedDial& dial)
    {
        EXPECT_GE(dial.toldAt - dial.dialledAt, CModemPort::kConnectTimeoutSeconds);
        EXPECT_LE(dial.toldAt - dial.dialledAt, CModemPort::kConnectTimeoutSeconds + 5);
    }

    CPristroj* Instrument() const { return shelltest::InstrumentNamed(*app, QStringLiteral("Vodárna")); }

    // "Modemy": `hand` works in the dialog, which is then closed.
    void InModems(const std::function<void(CTransferProgressDlg&)>& hand)
    {
        ASSERT_TRUE(WithModal<CTransferProgressDlg>([this] { frame->Action(CMainFrame::kModems)->trigger(); },
                                                    [&](CTransferProgressDlg& dialog) {
                                                        hand(dialog);
                                                        for (QPushButton* b : dialog.findChildren<QPushButton*>())
                                                            if (b->text() == QStringLiteral("Zavřít"))
                                                                QMetaObject::invokeMethod(b, &QPushButton::click,
                                                                                          Qt::QueuedConnection);
                                                    }));
    }

    // What "Modemy" shows for the line now.
    ModemStateTexts Shown()
    {
        ModemStateTexts shown;
        InModems([&](CTransferProgressDlg& dialog) { shown = dialog.Shown(); });
        return shown;
    }

    // "Modemy": the port (the pseudo-terminal unless told) typed in and
    // marked as a modem.
    void MarkLine(const QString& typed = QString())
    {
        InModems([&](CTransferProgressDlg& dialog) {
            auto* port = dialog.findChild<QComboBox*>(QString::number(CTransferProgressDlg::IdModemPort));
            auto* onPort = dialog.findChild<QCheckBox*>(QString::number(CTransferProgressDlg::IdModemOnPort));
            port->lineEdit()->selectAll();
            QTest::keyClicks(port->lineEdit(), typed.isEmpty() ? pty : typed);
            Click(onPort);
            EXPECT_EQ(dialog.Tabs()->count(), 1);
        });
    }

    // "Obecná nastavení", page "Společná nastavení": the line's "Při
    // výpadku modemu se pokusit navázat spojení" ticked.
    void TickConnectFlag()
    {
        ASSERT_TRUE(WithModal<CObecneNastaveni>(
            [this] { frame->Action(CMainFrame::kGeneralSettings)->trigger(); }, [&](CObecneNastaveni& sheet) {
                auto* tabs = sheet.Spolecne().Control<QTabBar>(1261);
                ASSERT_NE(tabs, nullptr);
                int tab = -1;
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->tabText(i) == LineName())
                        tab = i;
                ASSERT_GE(tab, 0);
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
                auto* flag = sheet.Spolecne().Control<QCheckBox>(1026);
                ASSERT_TRUE(flag->isEnabled());
                EXPECT_FALSE(flag->isChecked());
                Click(flag);
                QMetaObject::invokeMethod(sheet.Button(ui::CPropertySheet::IdOk), &QPushButton::click,
                                          Qt::QueuedConnection);
            }));
        EXPECT_EQ(platform::Settings().GetProfileInt("modemy", LineName() + QStringLiteral("_nav"), 0), 1);
    }

    // "Seznam přístrojů": a click on the instrument's "měřit" box.
    void ToggleMeasuring()
    {
        ASSERT_TRUE(WithModal<CPristrojeDlg>([this] { frame->Action(CMainFrame::kInstrumentList)->trigger(); },
                                             [](CPristrojeDlg& list) {
                                                 CDeviceListCtrl* rows = list.List();
                                                 const QRect cell = rows->visualRect(rows->model()->index(0, 1));
                                                 QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                                                                   cell.center());
                                                 QMetaObject::invokeMethod(list.Button(CPristrojeDlg::IdEnd),
                                                                           &QPushButton::click, Qt::QueuedConnection);
                                             }));
    }

    // "Seznam přístrojů", the instrument in the first row, "Vlastnosti":
    // `edit` changes the dialog, then OK (the question that follows is
    // answered as the test's boxes say). `after` goes on in the list once
    // the change is applied, and the list is left with "Konec".
    void PropertiesFromList(const std::function<void(CAddInstrumentDlg&)>& edit,
                            const std::function<void(CPristrojeDlg&)>& after)
    {
        ASSERT_TRUE(WithModal<CPristrojeDlg>(
            [this] { frame->Action(CMainFrame::kInstrumentList)->trigger(); }, [&](CPristrojeDlg& list) {
                CDeviceListCtrl* rows = list.List();
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                                  rows->visualRect(rows->model()->index(0, 0)).center());
                EXPECT_TRUE(WithModal<CAddInstrumentDlg>(
                    [&] { QTest::mouseClick(list.Button(CPristrojeDlg::IdProperties), Qt::LeftButton); },
                    [&](CAddInstrumentDlg& dialog) {
                        edit(dialog);
                        QMetaObject::invokeMethod(dialog.Control<QPushButton>(1), &QPushButton::click,
                                                  Qt::QueuedConnection);
                    }));
                after(list);
                QMetaObject::invokeMethod(list.Button(CPristrojeDlg::IdEnd), &QPushButton::click,
                                          Qt::QueuedConnection);
            }));
    }

    // "Přidat přístroj" with the line (the pseudo-terminal's unless told),
    // the number and the address (1 unless told) filled in: `hand` goes on
    // in the dialog and closes it.
    void InAddDialog(const std::function<void(CAddInstrumentDlg&)>& hand, const QString& onLine = QString(),
                     int busAddress = 1)
    {
        ASSERT_TRUE(WithModal<CAddInstrumentDlg>(
            [this] { frame->Action(CMainFrame::kAddDevice)->trigger(); }, [&](CAddInstrumentDlg& dialog) {
                auto* port = dialog.Control<QComboBox>(CAddInstrumentDlg::IdPort);
                const int index = port->findData(onLine.isEmpty() ? LineName() : onLine);
                ASSERT_GE(index, 0);
                port->setCurrentIndex(index);
                QTest::keyClicks(dialog.Control<QLineEdit>(CAddInstrumentDlg::IdTelephone), QString::fromLatin1(kNumber));
                auto* address = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdAddress);
                address->selectAll();
                QTest::keyClicks(address, QString::number(busAddress));
                hand(dialog);
            }));
    }

    // The analyser "Vodárna" added on the line (the pseudo-terminal's unless
    // told), with the `boxes` ticked when `on`, cleared otherwise.
    void AddAnalyserWith(const std::vector<int>& boxes, bool on, const QString& onLine = QString())
    {
        InAddDialog(
            [&](CAddInstrumentDlg& dialog) {
                auto* name = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdName);
                name->selectAll();
                name->insert(QStringLiteral("Vodárna")); // typed: no key for "á"
                auto* type = dialog.Control<QComboBox>(CAddInstrumentDlg::IdType);
                type->setCurrentIndex(type->findData(CPristroj::kVK));
                for (int id : boxes) {
                    auto* box = dialog.Control<QCheckBox>(id);
                    if (box->isChecked() != on)
                        Click(box);
                }
                QMetaObject::invokeMethod(dialog.Control<QPushButton>(1), &QPushButton::click, Qt::QueuedConnection);
            },
            onLine);
    }

    QTemporaryDir dir;
    sim::PtySimulator line;
    QString pty;
    modemtest::SteppingClock clock;
    std::unique_ptr<CMavexApp> app;
    CMainFrame* frame = nullptr;
};

// A Qorin controller beside the analyser (address 1) behind the modem.
inline constexpr std::uint8_t kControllerAddress = 2;

// The instrument simulator's own modem on the line, an analyser and a
// controller behind it.
class SimModemRouteFixture : public ModemRouteFixture {
protected:
    void SetUp() override
    {
        ModemRouteFixture::SetUp();
        if (HasFatalFailure())
            return;
        sim::ModemScript script;
        // The simulated modem's guard times within the real part of the
        // program's (see SteppingClock).
        script.guardMs = 20;
        line.UseModem(script);
        sim::Instrument analyser(sim::Family::VK, 1);
        sim::ServeDefaultMemory(analyser);
        analyser.SetVersion(130); // a firmware the program measures
        line.AddInstrument(analyser);
        sim::Instrument controller(sim::Family::Qorin, kControllerAddress);
        controller.blocks[0x30][32] = 6; // regulating: its values are stored
        line.AddInstrument(controller);
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
        pty = QString::fromStdString(line.SlavePath());

        StartProgram(shelltest::QuietEnvironment());
    }

    sim::HayesModem Modem()
    {
        sim::HayesModem copy;
        line.WithModem([&](sim::HayesModem& m) { copy = m; });
        return copy;
    }
    template <class Fn>
    void Script(Fn&& fn)
    {
        line.WithModem([&](sim::HayesModem& m) { fn(m.script); });
    }

    // "auto" in the add dialog, which is then left with Storno; the type the
    // identification chose.
    int Identify()
    {
        int type = 0;
        InAddDialog([&](CAddInstrumentDlg& dialog) {
            dialog.Control<QPushButton>(CAddInstrumentDlg::IdIdentify)->click();
            type = dialog.Control<QComboBox>(CAddInstrumentDlg::IdType)->currentData().toInt();
            QMetaObject::invokeMethod(dialog.Control<QPushButton>(2), &QPushButton::click, Qt::QueuedConnection);
        });
        return type;
    }

    // The analyser "Vodárna" added on the line, measured or not.
    void AddAnalyser(bool measure, const QString& onLine = QString())
    {
        AddAnalyserWith({CAddInstrumentDlg::IdMeasure}, measure, onLine);
    }

    // The analyser added as measured; returns once it measures over the call.
    void AddMeasured()
    {
        AddAnalyser(true);
        ASSERT_TRUE(Until([&] { return Modem().InDataMode(); }));
        ASSERT_TRUE(Until([] { return modemdialtest::OpenDialog() == nullptr; }));
        const int before = line.RequestCount();
        ASSERT_TRUE(Until([&] { return line.RequestCount() >= before + 2; }));
    }
};

} // namespace modemroute
