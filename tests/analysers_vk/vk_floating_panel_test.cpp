/*
 * Drives the floating panel of a VK instrument entry through OpenVKPanel, FindVKPanel,
 * UpdateVKPanel and CloseVKPanel, and checks what the frame shows and what it keeps between
 * openings. Each test gets a fresh temporary folder for both the archive and the settings file. So
 * the on-top and data/instrument states written when the panel closes are read back when it is
 * opened again within the same test. The menu test sends real right clicks through the window
 * handle and picks menu items from a polling timer.
 */
#include "analysers_vk/VKHodnotyDlg.h"
#include "analysers_vk/VKPristrojPlochaFrm.h"
#include "analysers_vk/VKSeznamDlg.h"
#include "archive/store/VKArchivData.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace analysers_vk;

namespace {

class VKFloatingPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Settings go to a file inside the temporary folder, so what the panel stores on closing
        // is read back by the next opening in the same test and never reaches another test.
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
        // The entry is on COM1, address 1, with the temporary folder as its archive folder and of
        // the VK kind; the name set next is what the panel shows as its title.
        entry = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, dir.path(), FALSE, CPristroj::kVK);
        entry->m_nazev = QStringLiteral("Rozvodna");
    }
    void TearDown() override
    {
        // Any panel a test left open is closed while the settings file is still the test's own, so
        // whatever closing writes lands there.
        CloseVKPanel(*entry);
        platform::Settings::SetFileForTesting(QString());
    }

    QTemporaryDir dir;
    std::unique_ptr<CPristroj> entry;
};

TEST_F(VKFloatingPanel, FirstOpeningShowsTheInstrumentAndKeepsTheSwitchedState)
{
    OpenVKPanel(*entry);
    CVKPristrojPlochaFrm* frame = FindVKPanel(*entry);
    ASSERT_NE(frame, nullptr);
    // Opening the panel marks the entry: m_onp reads 1 afterwards.
    EXPECT_EQ(entry->m_onp, 1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Rozvodna"));
    EXPECT_FALSE(frame->OnTop());
    EXPECT_TRUE(frame->ShowsInstrument());
    // A first opening, with nothing stored, shows the instrument face and keeps the values pane
    // hidden.
    EXPECT_TRUE(frame->Values()->isHidden());

    // Shrunk below the control's least size, the control keeps 250 x 250.
    frame->resize(120, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->PanelDialog()->ControlSize(), QSize(250, 250));

    // Switching to the data mode and then to on-top gives the close below two states to store, and
    // the second opening must restore both.
    frame->ToggleData();
    EXPECT_FALSE(frame->ShowsInstrument());
    EXPECT_FALSE(frame->Values()->isHidden());
    frame->ToggleOnTop();
    OpenVKPanel(*entry); // raises the same window
    EXPECT_EQ(FindVKPanel(*entry), frame);
    CloseVKPanel(*entry);
    EXPECT_EQ(FindVKPanel(*entry), nullptr);

    OpenVKPanel(*entry);
    CVKPristrojPlochaFrm* again = FindVKPanel(*entry);
    ASSERT_NE(again, nullptr);
    // The window opened again comes up on top and in the data mode, as the first one was left.
    EXPECT_TRUE(again->OnTop());
    EXPECT_FALSE(again->ShowsInstrument());
}

TEST_F(VKFloatingPanel, ScenarioListAndMeasurementsWithoutCrash)
{
    // The record added here, with U code 2301 on the first phase, is what UpdateVKPanel puts into
    // field 1021, which the test reads as starting with "230".
    auto* data = dynamic_cast<CVKArchivData*>(entry->GetArchivData());
    ASSERT_NE(data, nullptr);
    CVKAktData values;
    values.SetU(0, 2301);
    data->AddMeasurementRecord(values);
    OpenVKPanel(*entry);
    CVKPristrojPlochaFrm* frame = FindVKPanel(*entry);
    ASSERT_NE(frame, nullptr);
    UpdateVKPanel(*entry);
    EXPECT_TRUE(frame->Values()->FieldText(1021).startsWith(QStringLiteral("230")));
    frame->PanelDialog()->ShowScenarioList();
    // The list holds 12 scenarios, and choosing one hides it again.
    EXPECT_EQ(frame->PanelDialog()->ScenarioList()->count(), 12);
    frame->PanelDialog()->ChooseScenario(2);
    EXPECT_TRUE(frame->PanelDialog()->ScenarioList()->isHidden());
    // Without an application to ask, "Konec" closes the window itself.
    frame->Request(1);
    // The window is deleted later, so posted deferred deletes are run before FindVKPanel is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FindVKPanel(*entry), nullptr);
}

// The panel's menu, reached by right clicks as the platform delivers them:
// one menu per click, gone once an item is chosen, and in the values mode
// too, so the way back and "Konec" are always at hand.
TEST_F(VKFloatingPanel, RightClickShowsOneMenuInBothModes)
{
    OpenVKPanel(*entry);
    CVKPristrojPlochaFrm* frame = FindVKPanel(*entry);
    ASSERT_NE(frame, nullptr);
    frame->resize(420, 420);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));

    // Each menu that comes up takes the next choice (none left: closed).
    QStringList choices;
    int menus = 0;
    // Every 5 ms the timer looks for an open popup menu and counts it. It clicks the item named by
    // the next choice, or closes the menu when no choice is left or no item matches.
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        ++menus;
        const QString wanted = choices.isEmpty() ? QString() : choices.takeFirst();
        for (QAction* action : menu->actions())
            if (!wanted.isEmpty() && action->text() == wanted) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        menu->close();
    });
    picker.start(5);
    const auto rightClick = [&](QWidget* on, QPoint at, const QString& choice) {
        choices = {choice};
        menus = 0;
        // The click goes to the frame's window handle at the widget's point mapped into the frame,
        // so it passes through the platform as a user's click does.
        QTest::mouseClick(frame->windowHandle(), Qt::RightButton, {}, on->mapTo(frame, at));
        // What the click posted is delivered (a second menu would come up
        // now), then the menus are gone.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            QCoreApplication::processEvents();
            return menus > 0 && !QApplication::activePopupWidget();
        }));
        return menus;
    };
    // A spot of the values with no field of its own under it.
    const auto bareSpot = [](QWidget* values) {
        // The values pane is scanned on a 3-pixel grid from (2, 2). A null point comes back if
        // every spot has a child widget, and the ASSERT below stops the test in that case.
        for (int y = 2; y < values->height(); y += 3)
            for (int x = 2; x < values->width(); x += 3)
                if (!values->childAt(x, y))
                    return QPoint(x, y);
        return QPoint();
    };

    QWidget* panel = frame->PanelDialog();
    // Exactly one menu must come up for one click; choosing "Data/Přístroj" switches the mode and
    // leaves no popup open.
    EXPECT_EQ(rightClick(panel, panel->rect().center(), QStringLiteral("Data/Přístroj")), 1);
    EXPECT_FALSE(frame->ShowsInstrument());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QWidget* values = frame->Values();
    const QPoint spot = bareSpot(values);
    ASSERT_FALSE(spot.isNull());
    EXPECT_EQ(rightClick(values, spot, QStringLiteral("Data/Přístroj")), 1);
    EXPECT_TRUE(frame->ShowsInstrument());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    frame->ToggleData();
    ASSERT_FALSE(frame->ShowsInstrument());
    // "Konec" chosen from the data mode must close the window just as it does from the instrument
    // face.
    EXPECT_EQ(rightClick(values, spot, QStringLiteral("Konec")), 1);
    picker.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FindVKPanel(*entry), nullptr);
}

} // namespace
