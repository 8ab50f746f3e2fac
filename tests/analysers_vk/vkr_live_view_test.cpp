// The VKR live window: each relayed measurement into the values dialog and
// the front panel, panes from the family defaults or the instrument's key,
// and the state kept once it has shown data.
#include "LivePanesKept.h"
#include "QuantitiesRoute.h"
#include "ViewMenu.h"
#include "analysers_vk/VKRGrafAktual.h"
#include "analysers_vk/VKR01Doc.h"
#include "analysers_vk/VKRAktMer.h"
#include "analysers_vk/VKRHodnotyDlg.h"
#include "analysers_vk/VKRZobrazeneVelicinyDlg.h"
#include "analysers_vk/VKRLineGrid.h"
#include "analysers_vk/VKPaneLayout.h"
#include "archive/store/VKRArchivData.h"
#include "link/Pristroj.h"
#include "model/ScaleCategories.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DocTemplate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace analysers_vk;

namespace {

class VKRLiveView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
        AddVKRLiveTemplate(manager);
        entry = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, dir.path(), FALSE, CPristroj::kVKR);
        entry->m_nazev = QStringLiteral("Rozvodna");
        entry->m_merit = 0;
    }
    void TearDown() override { platform::Settings::SetFileForTesting(QString()); }

    CVKRAktMer* Open()
    {
        auto* view = qobject_cast<CVKRAktMer*>(OpenVKRLive(manager, *entry));
        if (view)
            view->resize(900, 700);
        return view;
    }
    // The window opened and showing its first measurement.
    CVKRAktMer* OpenMeasured()
    {
        CVKRAktMer* view = Open();
        if (!view)
            return nullptr;
        Measure(231.0f, CVKRConfig::Star);
        platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
        return view;
    }
    void Measure(float voltage, int connection)
    {
        auto* data = dynamic_cast<CVKRArchivData*>(entry->GetArchivData());
        ASSERT_NE(data, nullptr);
        CVKRConfig config;
        config.SetConnection(connection);
        data->AddConfigRecord(config);
        CVKRAktData values;
        for (int k = 0; k < 3; ++k) {
            values.SetUPhase(k, voltage + float(k));
            values.SetI(k, 10.0f);
        }
        data->AddMeasurementRecord(values);
    }
    static void Close(CVKRAktMer* view)
    {
        view->GetDocument()->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    ui::CDocManager manager;
    std::unique_ptr<CPristroj> entry;
};

TEST_F(VKRLiveView, NewDataFillsTheValuesAndSavesTheState)
{
    CVKRAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Rozvodna"));
    EXPECT_EQ(view->PaneMask(), 7);
    Measure(231.0f, CVKRConfig::Star);
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    EXPECT_TRUE(view->Initialised());
    EXPECT_TRUE(view->Values()->FieldText(1021).startsWith(QStringLiteral("231")))
        << view->Values()->FieldText(1021).toStdString();
    EXPECT_EQ(view->Values()->ConnectionType(), CVKRConfig::Star);

    // A new connection reaches the enabling of the values dialog.
    Measure(240.0f, CVKRConfig::Aron);
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    EXPECT_TRUE(view->Values()->FieldText(1021).startsWith(QStringLiteral("240")));
    EXPECT_EQ(view->Values()->ConnectionType(), CVKRConfig::Aron);
    EXPECT_FALSE(view->Values()->Field(1027)->isEnabled());

    ExpectTheAlarmsPaneStaysOffWhenOpenedAgain(view, entry->m_nazev, [this] { return Open(); }, &Close);
}

// The values dialog takes the graph's colours when the graph is bound at the
// first measurement and again when the user chooses other quantities.
TEST_F(VKRLiveView, ValueBoxesAndLineSwatchesShowTheGraphsColours)
{
    CVKRAktMer* view = OpenMeasured();
    ASSERT_NE(view, nullptr);
    CVKRHodnotyDlg* values = view->Values();
    quantitiesroute::ClickValuesTab(values, values->Tab(), QStringLiteral("THD,..."));
    // The family's defaults: the voltages and currents, no distortion.
    bool shown = false;
    quantitiesroute::BoxColour(*view->Graph(), 0, shown);
    ASSERT_TRUE(shown);
    quantitiesroute::ExpectValuesShowTheGraphsColours(values, *view->Graph(), "first measurement");

    // The user adds THDU1 and the distortion of the first line voltage.
    ASSERT_TRUE(quantitiesroute::ChooseQuantities<CVKRZobrazeneVelicinyDlg>(*view, [](CVKRZobrazeneVelicinyDlg& d) {
        clickunder::Tick(d.Box(27));
        clickunder::Tick(d.Lines()->Box(0));
    }));
    quantitiesroute::BoxColour(*view->Graph(), 27, shown);
    ASSERT_TRUE(shown);
    quantitiesroute::BoxColour(*view->Graph(), CVKRGrafAktual::kFirstLine, shown);
    ASSERT_TRUE(shown);
    quantitiesroute::ExpectValuesShowTheGraphsColours(values, *view->Graph(), "chosen again");
    Close(view);
}

TEST_F(VKRLiveView, ARangeTypedInTheQuantitiesDialogReachesTheGraphAtOnce)
{
    CVKRAktMer* view = OpenMeasured();
    ASSERT_NE(view, nullptr);
    quantitiesroute::ExpectTypedRangesReachTheGraphAtOnce<CVKRZobrazeneVelicinyDlg>(*view, *entry->GetArchivData());
    Close(view);
}

// The value list's right click asks its view for the displayed quantities
// by message: the live window answers it with the same dialog, where
// "Výchozí" shows the family's defaults and "Storno" leaves the graph as it
// was.
TEST_F(VKRLiveView, QuantitiesAskedByMessageAndCancelledLeaveTheGraph)
{
    CVKRAktMer* view = OpenMeasured();
    ASSERT_NE(view, nullptr);
    platform::Settings().WriteProfileInt("Obecne nastaveni vkr", QStringLiteral("isFr"), 1);
    platform::Settings().WriteProfileInt("Obecne nastaveni vkr", QStringLiteral("isU1"), 0);
    const auto state = [view] {
        std::vector<std::pair<int, std::uint32_t>> quantities;
        for (int q = 0; q < CVKRGrafAktual::kQuantityCount; ++q) {
            int shown = 0;
            std::uint32_t colour = 0;
            view->Graph()->GetQuantity(q, shown, colour);
            quantities.emplace_back(shown, colour);
        }
        return quantities;
    };
    const auto before = state();
    const CScaleCategories categories = entry->GetArchivData()->ScaleCategories();

    bool defaultsShown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CVKRZobrazeneVelicinyDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (const char* caption : {"Výchozí", "Storno"}) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QString::fromUtf8(caption))
                    clickunder::ClickOn(button);
            if (!defaultsShown)
                defaultsShown = dialog->Box(10)->isChecked() && !dialog->Box(0)->isChecked();
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    platform::SendMessageTo(view, platform::WM_QUANTITIES_CLOSED, 0, 0);
    EXPECT_TRUE(defaultsShown) << "no dialog, or \"Výchozí\" did not show the defaults";
    EXPECT_EQ(state(), before);
    EXPECT_EQ(entry->GetArchivData()->ScaleCategories(), categories);
    Close(view);
}

// The tab the user chose stays the window's choice while the values are
// large enough to show every group without a strip, and is stored so.
TEST_F(VKRLiveView, TheValuesTabChosenOutlivesALayoutWithoutAStrip)
{
    CVKRAktMer* view = OpenMeasured();
    ASSERT_NE(view, nullptr);
    CVKRHodnotyDlg* values = view->Values();
    ASSERT_TRUE(values->Tab()->isVisibleTo(values));
    quantitiesroute::ClickValuesTab(values, values->Tab(), QStringLiteral("Výkony"));
    const int chosen = values->GetActiveTab();
    ASSERT_EQ(values->Tab()->tabText(chosen), QStringLiteral("Výkony"));
    view->resize(2400, 1800);
    ASSERT_FALSE(values->Tab()->isVisibleTo(values));
    Close(view);
    const platform::SettingsSection device({QStringLiteral("pristroje"), entry->m_nazev});
    EXPECT_EQ(platform::Settings().GetProfileInt(device, QStringLiteral("tab1"), -1), chosen);
}

TEST_F(VKRLiveView, WithoutAKeyThePanesComeFromTheFamilyDefaults)
{
    // The VK family's defaults are not the VKR's.
    platform::Settings().WriteProfileInt("Obecne nastaveni vk", QStringLiteral("isData"), 0);
    platform::Settings().WriteProfileInt("Obecne nastaveni vkr", QStringLiteral("isGraf"), 0);
    platform::Settings().WriteProfileInt("Obecne nastaveni vkr", QStringLiteral("isNahled"), 1);
    CVKRAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->PaneMask(), 14);
    Close(view);
    // Closed before its first measurement, it stores nothing.
    EXPECT_TRUE(platform::Settings().SubSections(QStringLiteral("pristroje")).isEmpty());
}

TEST_F(VKRLiveView, MenuOffersTheInstrumentCommandsAndTheGraphTools)
{
    CVKRAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    Measure(231.0f, CVKRConfig::Star);
    platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
    QMenu menu;
    view->FillMenu(menu);
    QStringList texts;
    QAction* grid = nullptr;
    QAction* quantities = nullptr;
    for (QAction* action : menu.actions()) {
        texts << action->text();
        if (action->text() == QStringLiteral("Rastr"))
            grid = action;
        if (action->text() == QStringLiteral("Zobrazené veličiny ..."))
            quantities = action;
    }
    for (const char* expected : {"Panel &přístroje", "Vertikální lupa", "Časová lupa", "Zobrazené veličiny ...",
                                 "Nastavení &přístroje...", "Informace o přístroji", "Vypnout plovoucí okno",
                                 "Otevři soubor dle přístroje ...", "&Nezobrazovat\tCtrl+Z"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // The VK's clock and energy-meter commands are not the VKR's.
    EXPECT_FALSE(texts.contains(QStringLiteral("Nastavení času ...")));
    ASSERT_NE(grid, nullptr);
    const bool before = view->Graph()->Grid();
    grid->trigger();
    EXPECT_NE(view->Graph()->Grid(), before);

    // The displayed quantities are chosen in the VKR's own dialog.
    ASSERT_NE(quantities, nullptr);
    ASSERT_TRUE(quantities->isEnabled());
    bool vkr = false;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        shown = modal != nullptr;
        // The VKR dialog derives from the VK one: the class itself must be the VKR's.
        vkr = modal && modal->metaObject() == &CVKRZobrazeneVelicinyDlg::staticMetaObject;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    quantities->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(vkr);
    Close(view);
}

} // namespace

#include "archive_docs/ArchivDocHooks.h"
#include "archive/store/VKArchivData.h"
#include "platform/ui/MessageBox.h"
#include "support/FakeClock.h"
#include "support/ScriptedMessageBoxes.h"

#include <QDir>
#include <QFileInfo>

namespace {

// One block of ten measurements beginning at `start`, written by the
// family's own store as `name` + `extension` in `folder`.
template <class Store, class Values>
void WriteArchive(const QString& folder, const QString& name, const QString& extension, std::int64_t start)
{
    testsupport::FakeClock clock;
    clock.Set(platform::CTime(platform::CTime::time_type(start)));
    Store store;
    store.SetTimeSource(clock.Source());
    ASSERT_EQ(store.Create(600, 10, 60, folder + QLatin1Char('/') + name, extension, TRUE, TRUE, name), 1);
    for (int i = 0; i < 10; ++i) {
        clock.Advance(60);
        store.AddMeasurementRecord(Values());
    }
    clock.Advance(1);
    const int mode = store.EndBlock(FALSE, TRUE, 60);
    ASSERT_EQ(store.Flush(FALSE, mode, name), 1);
    store.Close();
}

// Descriptors the process holds on files of `folder`.
int OpenFilesIn(const QString& folder)
{
    int count = 0;
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget().startsWith(prefix))
            ++count;
    return count;
}

TEST_F(VKRLiveView, PreviousFileIsTheNewestVkrArchiveBeganBeforeTheCurrentOne)
{
    const QString folder = dir.filePath(QStringLiteral("archiv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::int64_t day = 86400;
    const std::int64_t base = 1233478800; // 2009-02-01 10:00 local
    WriteArchive<CVKRArchivData, CVKRAktData>(folder, QStringLiteral("oldest"), QStringLiteral(".vkr"), base);
    WriteArchive<CVKRArchivData, CVKRAktData>(folder, QStringLiteral("older"), QStringLiteral(".vkr"), base + day);
    WriteArchive<CVKRArchivData, CVKRAktData>(folder, QStringLiteral("current"), QStringLiteral(".vkr"),
                                              base + 3 * day);
    WriteArchive<CVKRArchivData, CVKRAktData>(folder, QStringLiteral("later"), QStringLiteral(".vkr"),
                                              base + 4 * day);
    // A VK archive between the two is another family's file.
    WriteArchive<CVKArchivData, CVKAktData>(folder, QStringLiteral("vk"), QStringLiteral(".vk"), base + 2 * day);

    const QString current = folder + QStringLiteral("/current.vkr");
    const std::int64_t reference = base + 3 * day + 60;
    const int openBefore = OpenFilesIn(folder);
    EXPECT_EQ(QFileInfo(CVK01Doc::FindPreviousArchive(folder, current, reference, CPristroj::kVKR)).fileName(),
              QStringLiteral("older.vkr"));
    EXPECT_EQ(QFileInfo(CVK01Doc::FindPreviousArchive(folder, current, reference, CPristroj::kVK)).fileName(),
              QStringLiteral("vk.vk"));
    EXPECT_TRUE(CVK01Doc::FindPreviousArchive(folder, current, base, CPristroj::kVKR).isEmpty());
    EXPECT_EQ(OpenFilesIn(folder), openBefore);

    // From the live window's menu: the found file goes to the application.
    CVKRAktMer* view = Open();
    ASSERT_NE(view, nullptr);
    entry->m_soubor = folder;
    QString opened;
    auto& hooks = CArchivDocHooks::Instance();
    const auto saved = hooks.openArchiveFile;
    hooks.openArchiveFile = [&opened](const QString& path) { opened = path; };
    QMenu menu;
    QAction* previous = ViewMenuAction(*view, menu, QStringLiteral("Otevřít předchozí soubor"));
    ASSERT_NE(previous, nullptr);
    ui::ScriptedMessageBoxes boxes;
    previous->trigger();
    hooks.openArchiveFile = saved;
    // Nothing is being written yet: every archive began before now, the latest wins.
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("later.vkr"));
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_EQ(OpenFilesIn(folder), openBefore);
    Close(view);
}

} // namespace
