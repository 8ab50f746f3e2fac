/*
 * Checks the VK live graph in two parts. First come the static helpers of CVKGrafAktual: layout,
 * time marker and the table of 36 quantities. Then come graphs bound to an instrument entry.
 * AttachOnline reads the entry's section "pristroje"/<name> of the settings file and creates
 * series in the entry's archive registry for the shown quantities, and Detach removes them.
 * SaveSettings writes the choice back for the next binding. The displayed-quantities dialog is
 * tested as the graph's editor: LoadFromGraph fills its boxes from a bound graph, accept checks
 * the choice, and StoreToGraph hands it back.
 */
#include "analysers_vk/VKGrafAktual.h"
#include "archive/store/VKArchivData.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using analysers_vk::CVKGrafAktual;

namespace {

// The rectangle is shrunk by a pixel on each side, so 400 x 300 gives right 398 and bottom 298
// (height 298). The band of ten 12-pixel lines needs 120 pixels below that height. At height 122
// the shrunk height is exactly 120 and fails, while 123 gives 121 and passes.
TEST(VKGrafAktual, LayoutReservesTheBandOnlyWhenTenLinesFit)
{
    // f = 96 * 9 / 72 = 12; the band needs 10 f < the shrunk height.
    const CVKGrafAktual::Layout tall = CVKGrafAktual::ComputeLayout(QRect(0, 0, 400, 300), 96, true);
    EXPECT_EQ(tall.f, 12);
    EXPECT_TRUE(tall.band);
    // Worked through with f 12: the title ends 30 pixels (two and a half lines) above 298, at 268.
    // The plot starts at left 6 and top 24, and ends 36 pixels inside the right edge, at 362.
    EXPECT_EQ(tall.title.bottom(), 298 - 5 * 12 / 2);
    EXPECT_EQ(tall.plot.left(), 6);
    EXPECT_EQ(tall.plot.top(), 1 + 18 + 5);
    EXPECT_EQ(tall.plot.right(), 398 - 36);

    EXPECT_FALSE(CVKGrafAktual::ComputeLayout(QRect(0, 0, 400, 122), 96, true).band);
    EXPECT_TRUE(CVKGrafAktual::ComputeLayout(QRect(0, 0, 400, 123), 96, true).band);
    // With the last argument false no band is reserved, even in a window tall enough for one.
    EXPECT_FALSE(CVKGrafAktual::ComputeLayout(QRect(0, 0, 400, 300), 96, false).band);
    // Larger windows take larger fonts.
    EXPECT_EQ(CVKGrafAktual::ComputeLayout(QRect(0, 0, 900, 500), 96, false).f, 16);
    EXPECT_EQ(CVKGrafAktual::ComputeLayout(QRect(0, 0, 1000, 900), 96, false).f, 18);
}

TEST(VKGrafAktual, MarkerFollowsTheTimeWithinTheAxis)
{
    // Half of a 3600 s axis puts the marker at 15000, so the whole axis is 30000. Times past the
    // end stop at 30000, times before the start stop at 0, and a zero-length axis puts the marker
    // at 0.
    EXPECT_EQ(CVKGrafAktual::MarkerPosition(1800, 3600), 15000);
    EXPECT_EQ(CVKGrafAktual::MarkerPosition(0, 3600), 0);
    EXPECT_EQ(CVKGrafAktual::MarkerPosition(7200, 3600), 30000);
    EXPECT_EQ(CVKGrafAktual::MarkerPosition(-5, 3600), 0);
    EXPECT_EQ(CVKGrafAktual::MarkerPosition(10, 0), 0);
}

TEST(VKGrafAktual, QuantityTable)
{
    EXPECT_STREQ(CVKGrafAktual::QuantityAt(11).name, "T");
    EXPECT_EQ(CVKGrafAktual::QuantityAt(11).group, 4);
    EXPECT_EQ(CVKGrafAktual::QuantityAt(11).category, 6);
    EXPECT_EQ(CVKGrafAktual::QuantityAt(18).group, 5);
    EXPECT_EQ(CVKGrafAktual::QuantityAt(18).category, 4);
    EXPECT_EQ(CVKGrafAktual::QuantityAt(30).category, 5);
    // Colours are packed with red in the low byte, green in the next and blue in the third. The
    // values-pane test unpacks them the same way.
    EXPECT_EQ(CVKGrafAktual::QuantityAt(0).colour, 132u | (13u << 8) | (8u << 16));
    EXPECT_STREQ(CVKGrafAktual::QuantityAt(36).name, "3S");
}

class VKGrafOnline : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with an empty settings file in its own folder, so the first binding
        // finds no stored choice for "Rozvodna".
        ASSERT_TRUE(dir.isValid());
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
        entry = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, dir.path(), FALSE, CPristroj::kVK);
        entry->m_nazev = QStringLiteral("Rozvodna");
    }
    void TearDown() override { platform::Settings::SetFileForTesting(QString()); }

    QTemporaryDir dir;
    std::unique_ptr<CPristroj> entry;
};

TEST_F(VKGrafOnline, FirstBindingShowsVoltagesAndCurrentsAndKeepsTheChoice)
{
    {
        CVKGrafAktual graph;
        graph.resize(600, 300);
        graph.AttachOnline(*entry);
        // The graph reports a shown flag and a colour for each of the 36 quantities.
        std::array<int, 36> shown{};
        std::array<std::uint32_t, 36> colours{};
        graph.GetAllQuantities(shown, colours);
        for (int i = 0; i < 36; ++i)
            EXPECT_EQ(shown[i], i < 6 ? 1 : 0) << i; // I4 is not in the list
        // The first binding stores "init" = 1 under the instrument's section, so a later binding
        // reads the stored choice instead of the first-time defaults.
        EXPECT_EQ(platform::Settings().GetProfileInt({QStringLiteral("pristroje"), QStringLiteral("Rozvodna")},
                                                     QStringLiteral("init"), 0),
                  1);
        EXPECT_EQ(graph.SetQuantity(10, 1, 0x0000FF), 1); // "Fr" comes
        EXPECT_EQ(graph.SetQuantity(10, 1, 0x00FF00), 0); // only a new colour
        EXPECT_EQ(graph.SetQuantity(0, 0, 0), 1);         // "U1" goes
        // Showing "Fr" makes the binding create its series in the entry's archive registry.
        EXPECT_NE(entry->GetArchivData()->SeriesRegistry().FindGraphSeries(u"Fr"), nullptr);
        graph.SaveSettings();
        // Drawn without data: the frame and axes, no crash.
        const QImage image = graph.RenderImage();
        EXPECT_EQ(image.pixelColor(0, 0).isValid(), true);
        // Detaching removes the series the binding created.
        graph.Detach();
        EXPECT_EQ(entry->GetArchivData()->SeriesRegistry().FindGraphSeries(u"Fr"), nullptr);
    }
    // A new graph bound to the same entry reads what SaveSettings wrote: "Fr" shown in green, "U1"
    // hidden.
    CVKGrafAktual again;
    again.AttachOnline(*entry);
    int shown = 0;
    std::uint32_t colour = 0;
    ASSERT_TRUE(again.GetQuantity(10, shown, colour));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(colour, 0x00FF00u);
    ASSERT_TRUE(again.GetQuantity(0, shown, colour));
    EXPECT_EQ(shown, 0);
    again.Detach();
}

// A live window of every instrument opens at the start: the graph's many
// values come from one look at the file, not one each.
TEST_F(VKGrafOnline, ABindingLooksAtTheSettingsFileOnce)
{
    // With "init" already stored, the binding takes the path that reads the stored choice.
    // FileLooks counts the reads of the settings file, and a binding may add at most one.
    platform::Settings().WriteProfileInt({QStringLiteral("pristroje"), QStringLiteral("Rozvodna")},
                                         QStringLiteral("init"), 1);
    CVKGrafAktual graph;
    const quint64 looks = platform::Settings::FileLooks();
    graph.AttachOnline(*entry);
    EXPECT_LE(platform::Settings::FileLooks() - looks, 1u);
    graph.Detach();
}

} // namespace

#include "analysers_vk/VKRangeBox.h"
#include "analysers_vk/VKZobrazeneVelicinyDlg.h"
#include "charts_core/GraphTrace.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

using analysers_vk::CVKZobrazeneVelicinyDlg;

TEST_F(VKGrafOnline, DisplayedQuantitiesDialogExchangesWithTheGraph)
{
    CVKGrafAktual graph;
    CVKZobrazeneVelicinyDlg unbound;
    // A dialog cannot load from a graph that is bound to no instrument.
    EXPECT_FALSE(unbound.LoadFromGraph(graph));

    graph.AttachOnline(*entry);
    CVKZobrazeneVelicinyDlg dialog;
    ASSERT_TRUE(dialog.LoadFromGraph(graph));
    EXPECT_TRUE(dialog.Box(0)->isChecked());
    EXPECT_TRUE(dialog.Box(5)->isChecked());
    EXPECT_FALSE(dialog.Box(10)->isChecked());
    // No identification with variant bit 0: no temperature.
    EXPECT_FALSE(dialog.Box(11)->isEnabled());
    dialog.Box(11)->setChecked(true);

    // Nothing chosen: refused with the message, U1 checked again.
    for (int i = 0; i < CVKZobrazeneVelicinyDlg::kCount; ++i)
        if (dialog.Box(i))
            dialog.Box(i)->setChecked(false);
    {
        ui::ScriptedMessageBoxes boxes;
        // With every box cleared, accept shows the message once and leaves the dialog rejected. It
        // also checks U1 again so the dialog never holds an empty choice.
        dialog.accept();
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Graf musí obsahovat minimálně jednu veličinu."));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.Box(0)->isChecked());
    }
    dialog.Box(10)->setChecked(true);
    dialog.Box(11)->setChecked(true);
    dialog.SetColour(10, 0x123456);
    dialog.ImportExport()->setChecked(true);
    dialog.StoreToGraph(graph);
    int shown = 0;
    std::uint32_t colour = 0;
    graph.GetQuantity(10, shown, colour);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(colour, 0x123456u);
    // Box 11 is disabled, so checking it does not put the temperature on the graph.
    graph.GetQuantity(11, shown, colour);
    EXPECT_EQ(shown, 0);
    // U phase quantity 3 was unchecked with all the others and, unlike 10, not checked again, so
    // the graph hides it.
    graph.GetQuantity(3, shown, colour);
    EXPECT_EQ(shown, 0);
    // The import/export box reaches the graph as IsOdbDod() returning 1.
    EXPECT_EQ(graph.IsOdbDod(), 1);
    graph.Detach();
}

} // namespace

namespace {

// Ranges the user chose for one instrument stay with it: after the window is
// closed and the instrument bound anew, the axes stand where they were set,
// while another instrument keeps the family's automatic ranges.
TEST_F(VKGrafOnline, StoredRangesComeBackWithTheInstrument)
{
    {
        CVKGrafAktual graph;
        graph.AttachOnline(*entry);
        CVKZobrazeneVelicinyDlg dialog;
        ASSERT_TRUE(dialog.LoadFromGraph(graph));
        // The ranges dialog gets a fixed range of 45 to 55 in its range row 3, with automatic
        // ranges off, and "Fr" is shown so its series exists.
        dialog.Box(10)->setChecked(true); // "Fr"
        dialog.Ranges()->Automatic()->setChecked(false);
        dialog.Ranges()->Minimum(3)->setText(QStringLiteral("45"));
        dialog.Ranges()->Maximum(3)->setText(QStringLiteral("55"));
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        dialog.StoreToGraph(graph);
        graph.SaveSettings();
        graph.Detach();
    }
    const platform::SettingsSection device({QStringLiteral("pristroje"), QStringLiteral("Rozvodna")});
    // What SaveSettings left in the instrument's section: pocetKat 14, auto 0 and typ 7.
    EXPECT_EQ(platform::Settings().GetProfileInt(device, QStringLiteral("pocetKat"), 0), 14);
    EXPECT_EQ(platform::Settings().GetProfileInt(device, QStringLiteral("auto"), 1), 0);
    EXPECT_EQ(platform::Settings().GetProfileInt(device, QStringLiteral("typ"), 0), 7);

    struct Case {
        const char* name;
        float minimum, maximum;
    };
    // "Rozvodna" gets back the range it stored. "Trafostanice" has no section of its own and gets
    // 40 to 85 for "Fr", the family's automatic range.
    const Case cases[] = {{"Rozvodna", 45.f, 55.f}, {"Trafostanice", 40.f, 85.f}};
    for (const Case& c : cases) {
        CPristroj reopened(QStringLiteral("COM1"), 1, dir.path(), FALSE, CPristroj::kVK);
        reopened.m_nazev = QString::fromLatin1(c.name);
        CVKGrafAktual graph;
        graph.AttachOnline(reopened);
        // Showing "Fr" creates its series, whose minimum and maximum are compared below.
        graph.SetQuantity(10, 1, 0x0000FF);
        const CGraphTrace* frequency = reopened.GetArchivData()->SeriesRegistry().FindGraphSeries(u"Fr");
        ASSERT_NE(frequency, nullptr) << c.name;
        EXPECT_EQ(frequency->Minimum(), c.minimum) << c.name;
        EXPECT_EQ(frequency->Maximum(), c.maximum) << c.name;
        graph.Detach();
    }
}

} // namespace
