// The VK settings sheet against a simulated analyser on a pseudo-terminal:
// read, edit, send, and read again in a new sheet.
#include "link/LinkTestSupport.h"

#include "analysers_vk/VKDetail.h"
#include "analysers_vk/VKDetailInstalace.h"
#include "analysers_vk/VKDetailVystupy.h"
#include "analysers_vk/VKDetailZaznam.h"
#include "link/LinkEnvironment.h"
#include "link/Pristroj.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace analysers_vk;

// Brings up one simulated VK analyser on the pseudo-terminal line and opens a CPristroj entry on
// that line's port, so the settings I/O below talks to the simulator through the ordinary link
// code.
struct SimVK : linktest::SimLine {
    SimVK()
    {
        sim::Instrument instrument(sim::Family::VK, 1);
        instrument.identification[2] = 0x06; // COM line
        instrument.identification[3] = 0x0C; // pulse and analog outputs
        instrument.identification[5] = 48;
        instrument.SetVersion(0x23);
        // Settings within the pages' ranges (the simulator's own pattern is not).
        instrument.blocks[0x30] = sim::Bytes(30, 0);
        instrument.blocks[0x14] = sim::Bytes(52, 0);
        StartLine({instrument}, 0);
        // The manager and clock from linktest::SimLine are put on the environment before the entry
        // is built from it.
        env->SetLinkManager(&manager);
        env->SetClock(&clock);
        entry = std::make_unique<CPristroj>(env);
        entry->m_com = port;
        entry->m_nazev = QStringLiteral("rozvodna");
        entry->SetType(CPristroj::kVK, TRUE);
        EXPECT_TRUE(entry->OpenLink()) << entry->GetErrorText().toStdString();
    }
    // The entry is reset in the body so it goes while env and the SimLine base are both still
    // alive.
    ~SimVK() { entry.reset(); }

    std::shared_ptr<CLinkEnvironment> env = std::make_shared<CLinkEnvironment>();
    std::unique_ptr<CPristroj> entry;
};

// Sets the text directly rather than by keystrokes; the page finds the edit by its control id.
void SetText(controllers::CSettingsPage& page, int id, const QString& text)
{
    page.Ctl<QLineEdit>(id)->setText(text);
}

// One sheet reads, edits fields on three pages and sends three groups; a second, fresh sheet then
// reads the analyser and must show every edit.
TEST(VKSettingsEndToEndTest, EditSendAndReadAgain)
{
    SimVK sim;
    CPristrojVKSettingsIo io(*sim.entry);
    // Every box is answered Ok and recorded, so the loop at the end can report any message the
    // sheet showed.
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    {
        // Scoped so the first sheet is gone before the second one reads.
        CVKDetail sheet(CVKDetail::TitleFor(io.Name()));
        ASSERT_TRUE(sheet.ReadFromDevice(io, 0));
        sheet.show();
        sheet.SetActivePage(0);
        // Control 1021 holds the nominal power and 1026 the modem string, as the checks at the end
        // read them back.
        SetText(sheet.Instalace(), 1021, QStringLiteral("800"));
        SetText(sheet.Instalace(), 1026, QStringLiteral("ATZ"));
        sheet.SetActivePage(1);
        // The pulse constant can be typed once its output sends pulses.
        QTest::mouseClick(sheet.Vystupy().Ctl<QCheckBox>(1016), Qt::LeftButton);
        // setText would change even a disabled edit, so this check is what shows the click made
        // the field typeable.
        ASSERT_TRUE(sheet.Vystupy().Ctl<QLineEdit>(1017)->isEnabled());
        SetText(sheet.Vystupy(), 1017, QStringLiteral("12.5"));
        sheet.SetActivePage(2);
        // The same id 1017 on the recording page is the record name, not the pulse constant.
        SetText(sheet.Zaznam(), 1017, QStringLiteral("Jih"));
        // Moves the controls' values into Settings, which the three writes below send.
        sheet.StorePages();
        CVKSettings& s = sheet.Settings();
        EXPECT_TRUE(sheet.WriteInstalace(s.config, s.modem));
        EXPECT_TRUE(sheet.WriteVystupy(s.outputs));
        EXPECT_TRUE(sheet.WriteArchSettings(s.status, s.notebook));
        sheet.hide();
    }
    CVKDetail again(CVKDetail::TitleFor(io.Name()));
    ASSERT_TRUE(again.ReadFromDevice(io, 0));
    EXPECT_EQ(again.Settings().config.GetNominalPower(), 800);
    EXPECT_EQ(again.Settings().modem, QStringLiteral("ATZ"));
    EXPECT_DOUBLE_EQ(again.Settings().outputs.GetPulseConstant(0), 12.5);
    EXPECT_EQ(again.Settings().notebook.GetRecordName(), QStringLiteral("Jih"));
    for (const auto& request : boxes.Requests())
        ADD_FAILURE() << request.text.toStdString();
}

} // namespace
