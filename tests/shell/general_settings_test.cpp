/*
 * Runs `CGeneralSettings` against a fresh settings store for each test: it sets values in the
 * store or on the object, loads or saves, and then reads the results back. Each check goes through
 * `Load`, one of the three saves (`SaveOnExit`, `SaveCommonPage`, `SaveFrame`), or the static span
 * table. The store and the temporary folder come from `StoreTest`, so every test starts empty.
 */
#include "ShellTestSupport.h"

#include "shell/DeviceRegistry.h"
#include "shell/GeneralSettings.h"

#include <QDir>

using namespace shelltest;

namespace {

// The default measurement folder is derived from this path: `/opt/qorin` plus the separator plus
// `mereni`.
const QString kProgram = QStringLiteral("/opt/qorin");

class GeneralSettingsTest : public StoreTest {};

} // namespace

// Loading from an empty store gives every default. Interval index 1 is 900 seconds (15 minutes),
// and the default start choice both starts the instruments and uses the plain record message.
TEST_F(GeneralSettingsTest, FreshStoreGivesTheDefaults)
{
    CGeneralSettings general(kProgram);
    general.Load(store);

    EXPECT_EQ(general.m_maximize, 1);
    EXPECT_EQ(general.m_x, CGeneralSettings::kDefaultPlacement);
    EXPECT_EQ(general.m_cy, CGeneralSettings::kDefaultPlacement);
    for (int bar : {general.m_isGrafBar, general.m_isOvlBar, general.m_isMereniBar, general.m_isPristrojBar})
        EXPECT_EQ(bar, 1);
    EXPECT_EQ(general.m_adresar, kProgram + QDir::separator() + QStringLiteral("mereni"));
    EXPECT_EQ(general.m_pouzivatPodadresare, 1);
    EXPECT_EQ(general.m_archivInterval, 1);
    EXPECT_EQ(general.GetArchiveIntervalSeconds(), 900);
    EXPECT_TRUE(general.StartsInstruments());
    EXPECT_EQ(general.ActivationMessage(), platform::WM_DEVICE_ACTIVATE_RECORD);
    EXPECT_EQ(general.m_pocetPristroju, 0);
    EXPECT_TRUE(general.m_pristrojProTQRS.isEmpty());

    // An empty store gives zero instruments and leaves the list empty.
    CDeviceRegistry::InstrumentList list;
    EXPECT_EQ(CDeviceRegistry::LoadInstruments(store, list, {}), 0);
    EXPECT_TRUE(list.empty());
}

// Only the stored value 1 picks the synchronous activation. The values 2 and 7 start with the
// plain record message, and 0 starts nothing.
TEST_F(GeneralSettingsTest, StartChoiceSelectsTheActivation)
{
    const struct {
        int stored;
        bool starts;
        platform::MessageId message;
    } cases[] = {
        {0, false, platform::WM_DEVICE_ACTIVATE_RECORD},
        {1, true, platform::WM_DEVICE_ACTIVATE_RECORD_SYNC},
        {2, true, platform::WM_DEVICE_ACTIVATE_RECORD},
        {7, true, platform::WM_DEVICE_ACTIVATE_RECORD},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same key and then loads a new object, so no value carries over
        // from the case before.
        store.WriteProfileInt(CGeneralSettings::Section(), QStringLiteral("spustit pri startu"), c.stored);
        CGeneralSettings general(kProgram);
        general.Load(store);
        EXPECT_EQ(general.StartsInstruments(), c.starts) << c.stored;
        // The message is checked only when the instruments start.
        if (c.starts) {
            EXPECT_EQ(general.ActivationMessage(), c.message) << c.stored;
        }
    }
}

// Index 0 of the span table holds -1, and indices 1 to 12 run from 900 seconds up to 2592000
// seconds (30 days).
TEST_F(GeneralSettingsTest, ArchiveSpanTableAndIndicesOutsideIt)
{
    const int expected[] = {-1,    900,   1800,   3600,   7200,    21600,  28800,
                            43200, 86400, 172800, 604800, 1209600, 2592000};
    for (int index = 0; index < CGeneralSettings::kArchiveIntervalCount; ++index)
        EXPECT_EQ(CGeneralSettings::ArchiveIntervalSeconds(index), expected[index]) << index;
    // The spans grow with the index, the month included.
    for (int index = 2; index < CGeneralSettings::kArchiveIntervalCount; ++index)
        EXPECT_GT(expected[index], expected[index - 1]);

    // Stored indices outside the table, such as -1, 13 and 1000, fall back to index 1 (900
    // seconds). This holds both after `Load` and in the static lookup.
    for (int stored : {-1, 13, 1000}) {
        store.WriteProfileInt(CGeneralSettings::Section(), QStringLiteral("archiv interval"), stored);
        CGeneralSettings general(kProgram);
        general.Load(store);
        EXPECT_EQ(general.m_archivInterval, 1) << stored;
        EXPECT_EQ(general.GetArchiveIntervalSeconds(), 900) << stored;
        EXPECT_EQ(CGeneralSettings::ArchiveIntervalSeconds(stored), 900) << stored;
    }
}

// `SaveOnExit` writes only the instrument count, the subfolder flag and the folder.
TEST_F(GeneralSettingsTest, ExitWritesOnlyCounterSubFoldersAndFolder)
{
    CGeneralSettings general(kProgram);
    general.Load(store);
    general.m_pocetPristroju = 4;
    general.m_pouzivatPodadresare = 0;
    general.m_adresar = QStringLiteral("/data/měření");
    general.m_archivInterval = 5;
    general.m_maximize = 0;
    // The interval 5 and the maximize value 0 are never written, so the reload below finds the
    // defaults 1 and 1 again.
    ASSERT_TRUE(general.SaveOnExit(store));

    QStringList written = store.Entries(CGeneralSettings::Section());
    written.sort();
    EXPECT_EQ(written, (QStringList{QStringLiteral("adresar"), QStringLiteral("pocet pristroju"),
                                    QStringLiteral("pouzivat podadresare")}));

    CGeneralSettings again(kProgram);
    again.Load(store);
    EXPECT_EQ(again.m_pocetPristroju, 4);
    EXPECT_EQ(again.m_pouzivatPodadresare, 0);
    EXPECT_EQ(again.m_adresar, QStringLiteral("/data/měření"));
    EXPECT_EQ(again.m_archivInterval, 1);
    EXPECT_EQ(again.m_maximize, 1);
}

// Together, the common-page save and the frame save carry the start choice, the window placement
// and the bars. Bars left untouched read back as 1.
TEST_F(GeneralSettingsTest, CommonPageAndFrameValuesReadBack)
{
    CGeneralSettings general(kProgram);
    general.m_adresar = QStringLiteral("/srv/data");
    general.m_pouzivatPodadresare = 0;
    general.m_archivInterval = 12;
    general.m_spustitPriStartu = 0;
    general.m_prehrat = 0;
    general.m_restartovat = 0;
    general.m_maximize = 0;
    general.m_x = 10;
    general.m_y = 20;
    general.m_cx = 800;
    general.m_cy = 600;
    general.m_isOvlBar = 0;
    general.m_isPristrojBar = 0;
    ASSERT_TRUE(general.SaveCommonPage(store));
    ASSERT_TRUE(general.SaveFrame(store));

    CGeneralSettings again(kProgram);
    again.Load(store);
    EXPECT_EQ(again.m_adresar, general.m_adresar);
    EXPECT_EQ(again.m_pouzivatPodadresare, 0);
    // Index 12 is the last table entry, 2592000 seconds.
    EXPECT_EQ(again.GetArchiveIntervalSeconds(), 2592000);
    EXPECT_FALSE(again.StartsInstruments());
    EXPECT_EQ(again.m_prehrat, 0);
    EXPECT_EQ(again.m_restartovat, 0);
    EXPECT_EQ(again.m_maximize, 0);
    EXPECT_EQ(again.m_x, 10);
    EXPECT_EQ(again.m_y, 20);
    EXPECT_EQ(again.m_cx, 800);
    EXPECT_EQ(again.m_cy, 600);
    EXPECT_EQ(again.m_isGrafBar, 1);
    EXPECT_EQ(again.m_isOvlBar, 0);
    EXPECT_EQ(again.m_isMereniBar, 1);
    EXPECT_EQ(again.m_isPristrojBar, 0);
}

// Values stored as no number: the defaults stand in, the user is told of
// each with what the file holds, and the file keeps the text through every
// save until the setting itself is changed.
TEST_F(GeneralSettingsTest, UnreadableValuesAreToldOfAndKeptInTheFile)
{
    // Text stored where a number is expected falls back to the default. The readable maximize
    // value 0 loads unchanged and is missing from the notice.
    const auto& section = CGeneralSettings::Section();
    store.WriteProfileString(section, QStringLiteral("spustit pri startu"), QStringLiteral("ano"));
    store.WriteProfileString(section, QStringLiteral("pouzivat podadresare"), QStringLiteral("x1"));
    store.WriteProfileInt(section, QStringLiteral("maximize"), 0);
    CGeneralSettings general(kProgram);
    general.Load(store);
    EXPECT_EQ(general.m_spustitPriStartu, 2);
    EXPECT_EQ(general.m_pouzivatPodadresare, 1);
    EXPECT_EQ(general.m_maximize, 0);
    const QString notice = general.UnreadNotice();
    for (const char* part : {"\"spustit pri startu\" má neplatnou hodnotu „ano“, platí výchozí 2",
                             "\"pouzivat podadresare\" má neplatnou hodnotu „x1“, platí výchozí 1",
                             "zůstávají hodnoty, jak jsou"})
        EXPECT_TRUE(notice.contains(QString::fromUtf8(part))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("maximize"))) << notice.toStdString();

    const auto stored = [&](const char* name) { return store.GetProfileString(section, QString::fromLatin1(name)); };
    // None of the three saves replaces the stored text, because the loaded defaults were never
    // changed.
    ASSERT_TRUE(general.SaveOnExit(store));
    ASSERT_TRUE(general.SaveCommonPage(store));
    ASSERT_TRUE(general.SaveFrame(store));
    EXPECT_EQ(stored("spustit pri startu"), QStringLiteral("ano"));
    EXPECT_EQ(stored("pouzivat podadresare"), QStringLiteral("x1"));

    // Changed, even back to the default afterwards: the number is written.
    general.m_spustitPriStartu = 0;
    // A changed value is written as a number. Changing it back to the default 2 still writes "2",
    // not the old text.
    ASSERT_TRUE(general.SaveCommonPage(store));
    EXPECT_EQ(stored("spustit pri startu"), QStringLiteral("0"));
    general.m_spustitPriStartu = 2;
    ASSERT_TRUE(general.SaveCommonPage(store));
    EXPECT_EQ(stored("spustit pri startu"), QStringLiteral("2"));
    // The subfolder flag was not changed, so its "x1" survives this save as well.
    EXPECT_EQ(stored("pouzivat podadresare"), QStringLiteral("x1"));

    CGeneralSettings fresh(kProgram);
    // A load from a second, empty file builds an empty notice.
    fresh.Load(platform::Settings(dir.filePath(QStringLiteral("jiny.ini"))));
    EXPECT_TRUE(fresh.UnreadNotice().isEmpty());
}
