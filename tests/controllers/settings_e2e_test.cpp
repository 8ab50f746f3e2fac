// The settings sheets against simulated controllers on a pseudo-terminal:
// read, edit, send, read again.
#include "ControllerTestSupport.h"
#include "shell/SettingsRouteSupport.h"

#include "controllers/settings/DuskarDetail.h"
#include "controllers/settings/PristrojDetail.h"
#include "controllers/settings/StagePageBase.h"
#include "link/Pristroj.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace controllers;
using namespace controllers::test;
using sim::Family;

namespace {

// Plays the user through one pass of the settings loop, from the instrument
// list: edit and send, then "Přijmi"; on the sheet read again, note what
// `shown` gives and close. Returns what the re-read sheet showed.
template <class Sheet>
QString EditSendReread(routetest::ProgramWithInstrument& program, const std::function<void(Sheet&)>& edit,
                       const std::function<QString(Sheet&)>& shown)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    ScriptedFileChooser noFile{QString()}; // a silent controller must not open a file dialog
    QString after;
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int pass) {
        auto* sheet = qobject_cast<Sheet*>(&dialog);
        if (!sheet) {
            ADD_FAILURE() << "not the family's sheet: " << dialog.windowTitle().toStdString();
            routetest::ProgramWithInstrument::Close(dialog);
            return;
        }
        if (pass == 0) {
            edit(*sheet);
            sheet->Button(ui::CPropertySheet::IdApplyNow)->click(); // "Vyšli"
            sheet->Button(ui::CPropertySheet::IdOk)->click();       // "Přijmi"
            return;
        }
        after = shown(*sheet);
        sheet->Button(ui::CPropertySheet::IdCancel)->click();
    });
    EXPECT_EQ(passes, 2);
    EXPECT_GE(boxes.Requests().size(), 2u);
    for (const auto& request : boxes.Requests())
        EXPECT_NE(request.caption, QStringLiteral("CHYBA")) << request.text.toStdString();
    return after;
}

} // namespace

TEST(SettingsEndToEnd, QorinReadEditSendReread)
{
    routetest::ProgramWithInstrument program(SimController(Family::Qorin, routetest::ImageOf(SampleQorinConfig()), 4), CPristroj::kQorin);
    const QString shown = EditSendReread<CPristrojDetail>(
        program, [](CPristrojDetail& s) { s.m_data.Ctl<QLineEdit>(1032)->setText(QStringLiteral("0.97")); },
        [](CPristrojDetail& s) { return s.m_data.ControlText(1032); });
    EXPECT_EQ(shown, QStringLiteral("0.97"));
    CConfig written;
    const sim::Bytes block = program.Block(1, 0x16);
    ASSERT_EQ(block.size(), std::size_t(CConfig::kImageSize));
    written.FromRaw(block.data());
    EXPECT_EQ(written.tarif1.t0, 97);
    EXPECT_EQ(written.GetCtPrimaryCurrent(), 500);
    // The sent settings and the text record wait for the next hand-over.
    EXPECT_EQ(program.entry->GetArchivData()->HasPendingRecords(), 1);
}

TEST(SettingsEndToEnd, DuskarReadEditSendReread)
{
    routetest::ProgramWithInstrument program(SimController(Family::Duskar, routetest::ImageOf(SampleDuskarConfig()), 20),
                                             CPristroj::kDuskar);
    const QString shown = EditSendReread<CDuskarDetail>(
        program, [](CDuskarDetail& s) { Type(s.m_data, 1032, QString::fromUtf8("5°")); },
        [](CDuskarDetail& s) { return s.m_data.ControlText(1032); });
    EXPECT_EQ(shown, QString::fromUtf8("5°"));
    CDuskarConfig written;
    const sim::Bytes block = program.Block(1, 0x16);
    ASSERT_EQ(block.size(), std::size_t(CDuskarConfig::kImageSize));
    written.FromRaw(block.data());
    EXPECT_EQ(written.duskarTarif1.t0, 106);
}

// A choke typed into an output that cannot drive one (the transistor section
// of an older Qorin, the thyristor section of a Duskar) is refused as an
// impossible size is: the message, the focus back in the edit, and nothing
// of it reaches the instrument, neither when the edit is left nor on
// "Vyšli" after the message. A capacitor typed in its place then goes out.
TEST(SettingsEndToEnd, AChokeOnAnOutputWithoutChokesIsNeverSent)
{
    CDuskarConfig duskar = SampleDuskarConfig();
    duskar.thyristorSection = 4;
    const struct Case {
        const char* what;
        Family family;
        int type;
        sim::Bytes image;
        int model;
        int stage;
        const char* capacitor;
        int held; // the capacitor in the record's units (0.00025 A secondary)
    } cases[] = {
        {"Qorin model 1, T 1", Family::Qorin, CPristroj::kQorin, routetest::ImageOf(SampleQorinConfig()), 1, 0, "5",
         200},
        {"Duskar thyristor model, step 2", Family::Duskar, CPristroj::kDuskar, routetest::ImageOf(duskar), 18, 1, "24",
         400},
    };
    const QString refusal = QStringLiteral("K výstupům tranzistorové sekce nelze připojit tlumivky.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        routetest::ProgramWithInstrument program(SimController(c.family, c.image, c.model), c.type);
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
        sim::Bytes afterRefusal;
        bool focusBack = false;
        const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
            auto* sheet = qobject_cast<ui::CPropertySheet*>(&dialog);
            ASSERT_NE(sheet, nullptr);
            // The sheet in front, as the user works in it: the edits get and
            // lose the focus.
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            sheet->Tabs()->setCurrentIndex(1);
            auto* page = qobject_cast<CStagePageBase*>(sheet->Tabs()->currentWidget());
            ASSERT_NE(page, nullptr);
            auto* edit = page->Ctl<QLineEdit>(1140 + c.stage);
            routetest::TypeInto(edit, QStringLiteral("-5"));
            LeaveWithTab(edit);
            EXPECT_TRUE(routetest::Said(boxes, refusal));
            focusBack = edit->hasFocus();
            EXPECT_EQ(edit->text(), QStringLiteral("-5"));
            routetest::ProgramWithInstrument::Send(dialog);
            afterRefusal = program.Block(1, 0x16);

            routetest::TypeInto(edit, QString::fromLatin1(c.capacitor));
            LeaveWithTab(edit);
            routetest::ProgramWithInstrument::Send(dialog);
            routetest::ProgramWithInstrument::Close(dialog);
        });
        EXPECT_EQ(passes, 1);
        EXPECT_TRUE(focusBack);
        routetest::ExpectSameBytes(afterRefusal, c.image);
        const sim::Bytes sent = program.Block(1, 0x16);
        ASSERT_EQ(sent.size(), c.image.size());
        CDuskarConfig duskarSent;
        CConfig qorinSent;
        if (c.family == Family::Duskar)
            duskarSent.FromRaw(sent.data());
        else
            qorinSent.FromRaw(sent.data());
        const CConfig& written = c.family == Family::Duskar ? static_cast<const CConfig&>(duskarSent) : qorinSent;
        EXPECT_EQ(written.stageCurrents[c.stage], c.held);
    }
}

// A Duskar thyristor section grown over a choke typed while that step was
// still a relay step: the choke now sits on an output that cannot drive it,
// so "Vyšli" refuses it as it refuses a choke typed there, and the
// controller keeps its settings. A choke the controller itself holds in the
// grown section is not the user's doing and goes back as it came.
TEST(SettingsEndToEnd, AThyristorSectionGrownOverATypedChokeIsNotSent)
{
    CDuskarConfig duskar = SampleDuskarConfig();
    duskar.thyristorSection = 0;
    ASSERT_LT(duskar.stageCurrents[5], 0);
    const sim::Bytes image = routetest::ImageOf(duskar);
    routetest::ProgramWithInstrument program(SimController(Family::Duskar, image, 18), CPristroj::kDuskar);
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    const QString refusal = QStringLiteral("K výstupům tranzistorové sekce nelze připojit tlumivky.");
    sim::Bytes afterRefusal;
    bool refusedOnlyOnSend = false;
    const int passes = program.SettingsFromInstrumentList([&](QDialog& dialog, int) {
        auto* sheet = qobject_cast<CDuskarDetail*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        sheet->Tabs()->setCurrentIndex(1);
        CStagePageBase& steps = sheet->m_steps;
        auto* edit = steps.Ctl<QLineEdit>(1142);
        const QString held = edit->text();
        routetest::TypeInto(edit, QStringLiteral("-5"));
        LeaveWithTab(edit);
        refusedOnlyOnSend = !routetest::Said(boxes, refusal);
        // Six thyristor steps: steps 3 and 6 are now in the section.
        routetest::ProgramWithInstrument::Choose(steps.Ctl<QComboBox>(1060), 6);
        routetest::ProgramWithInstrument::Send(dialog);
        refusedOnlyOnSend = refusedOnlyOnSend && routetest::Said(boxes, refusal);
        afterRefusal = program.Block(1, 0x16);

        routetest::TypeInto(edit, held);
        LeaveWithTab(edit);
        routetest::ProgramWithInstrument::Send(dialog);
        routetest::ProgramWithInstrument::Close(dialog);
    });
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(refusedOnlyOnSend);
    routetest::ExpectSameBytes(afterRefusal, image);
    CDuskarConfig expected = duskar;
    expected.thyristorSection = 6;
    routetest::ExpectSameBytes(program.Block(1, 0x16), routetest::ImageOf(expected));
}
