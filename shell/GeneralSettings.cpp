/*
 * Reads and writes the values of section "Obecne nastaveni". Load reads each integer through
 * ReadProfileInt; one stored as text that is no number takes its default and is kept in
 * m_unreadValues for UnreadNotice to report. Every Save function goes through a Writer that puts
 * its values into one batched write of the settings file and asks KeepsUnreadText before each
 * integer, so unreadable text stays in the file until the user changes that value. The archive
 * span is kept as an index into a 13-entry table of seconds.
 */
#include "shell/GeneralSettings.h"

#include "archive/store/ArchivSettingsCheck.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace {

// The spans offered on the common page, "celý záznam", 15 min .. 1 month.
// The month is 30 days, as the add-instrument dialog counts it.
constexpr std::array<int, CGeneralSettings::kArchiveIntervalCount> kArchiveIntervals = {
    -1, 900, 1800, 3600, 7200, 21600, 28800, 43200, 86400, 172800, 604800, 1209600, 2592000};

bool IsArchiveIntervalIndex(int index)
{
    return index >= 0 && index < CGeneralSettings::kArchiveIntervalCount;
}

// Writes each value in turn, all in one write of the settings file; false
// when any write failed. A value read as no number that still has its
// default is left as the file holds it.
class Writer {
public:
    using KeepsText = std::function<bool(const char* name, int value)>;
    Writer(platform::Settings& settings, KeepsText keepsText)
        : m_settings(settings), m_keepsText(std::move(keepsText))
    {
    }
    void Int(const char* name, int value)
    {
        if (m_keepsText(name, value))
            return;
        // The write comes before `&& m_ok`, so one failed value does not stop the values after it
        // from being written; the failure is still remembered.
        m_ok = m_settings.WriteProfileInt(CGeneralSettings::Section(), QString::fromLatin1(name), value) && m_ok;
    }
    void String(const char* name, const QString& value)
    {
        m_ok = m_settings.WriteProfileString(CGeneralSettings::Section(), QString::fromLatin1(name), value) && m_ok;
    }
    // Ends the writing.
    bool Ok() { return m_oneWrite.Commit() && m_ok; }

private:
    // Declared first and so built before any write, so every write of this Writer falls inside one
    // batch; Ok commits it.
    platform::SettingsBatch m_oneWrite;
    platform::Settings& m_settings;
    KeepsText m_keepsText;
    bool m_ok = true;
};

} // namespace

int CGeneralSettings::ArchiveIntervalSeconds(int index)
{
    // Index 5 gives 21600 s; index 13 or -1 falls back to index 1, 900 s (15 min).
    return kArchiveIntervals[IsArchiveIntervalIndex(index) ? index : kDefaultArchiveInterval];
}

const platform::SettingsSection& CGeneralSettings::Section()
{
    // Built once on the first call; every read and write of this class names the same section
    // object.
    static const platform::SettingsSection section(QStringLiteral("Obecne nastaveni"));
    return section;
}

CGeneralSettings::CGeneralSettings(const QString& programFolder)
    : m_programFolder(programFolder)
{
    // Until Load runs, the data folder is "mereni" under the program folder; Load keeps that
    // folder as the default when the file holds none.
    m_adresar = DefaultDataFolder();
}

QString CGeneralSettings::DefaultDataFolder() const
{
    return m_programFolder + QDir::separator() + QStringLiteral("mereni");
}

void CGeneralSettings::Load(const platform::Settings& settings)
{
    // Cleared so that a second Load does not report the values of the first again.
    m_unreadValues.clear();
    auto getInt = [&](const char* name, int def) {
        const QString entry = QString::fromLatin1(name);
        const platform::StoredInt stored = settings.ReadProfileInt(Section(), entry);
        if (stored.state == platform::StoredInt::State::Number)
            return stored.value;
        // Only an Unreadable value is recorded for the notice; any other state that is not a
        // number takes the default silently.
        if (stored.state == platform::StoredInt::State::Unreadable)
            m_unreadValues.push_back({entry, stored.text, def});
        return def;
    };
    auto getString = [&](const char* name, const QString& def) {
        return settings.GetProfileString(Section(), QString::fromLatin1(name), def);
    };

    m_maximize = getInt("maximize", 1);
    m_x = getInt("x", kDefaultPlacement);
    m_y = getInt("y", kDefaultPlacement);
    m_cx = getInt("cx", kDefaultPlacement);
    m_cy = getInt("cy", kDefaultPlacement);
    m_isGrafBar = getInt("isGrafBar", 1);
    m_isOvlBar = getInt("isOvlBar", 1);
    m_isMereniBar = getInt("isMereniBar", 1);
    m_isPristrojBar = getInt("isPristrojBar", 1);

    m_spustitPriStartu = getInt("spustit pri startu", 2);
    m_pocetPristroju = getInt("pocet pristroju", 0);
    m_pouzivatPodadresare = getInt("pouzivat podadresare", 1);
    m_adresar = getString("adresar", DefaultDataFolder());
    m_archivInterval = getInt("archiv interval", kDefaultArchiveInterval);
    // An index the table does not have would select no choice on the common
    // page and no span in the archive windows.
    if (!IsArchiveIntervalIndex(m_archivInterval))
        m_archivInterval = kDefaultArchiveInterval;
    m_prehrat = getInt("prehrat", 1);
    m_restartovat = getInt("restartovat", 1);
    m_posledniPath = getString("posledniPath", QString());
    m_pristrojProTQRS = getString("pristrojProTQRS", QString());
}

QString CGeneralSettings::UnreadNotice() const
{
    if (m_unreadValues.empty())
        return QString();
    QString notice = QString::fromUtf8("Obecná nastavení nelze v souboru nastavení přečíst celá:");
    for (const UnreadValue& v : m_unreadValues)
        notice += QString::fromUtf8("\nnastavení \"%1\" má neplatnou hodnotu %2, platí výchozí %3.")
                      .arg(v.entry, archive::ShownStoredText(v.text))
                      .arg(v.substituted);
    return notice + QString::fromUtf8("\nV souboru nastavení zůstávají hodnoty, jak jsou, dokud tato nastavení "
                                      "nezměníte.");
}

bool CGeneralSettings::KeepsUnreadText(const char* entry, int value) const
{
    const QString name = QString::fromLatin1(entry);
    const auto unread = std::find_if(m_unreadValues.begin(), m_unreadValues.end(),
                                     [&name](const UnreadValue& v) { return v.entry == name; });
    if (unread == m_unreadValues.end())
        return false;
    // Example: "x" holds text, so m_x took INT_MIN; SaveFrame with m_x still INT_MIN skips it,
    // leaving the text in the file. Once the window has moved and m_x is 120, the record is
    // dropped and 120 is written, then and at every later save.
    if (unread->substituted == value)
        return true;
    // Changed: the file holds the number from now on, whatever it becomes.
    m_unreadValues.erase(unread);
    return false;
}

bool CGeneralSettings::SaveOnExit(platform::Settings& settings) const
{
    // The Save functions are const, yet a changed value removes its record from the mutable
    // m_unreadValues through this callback.
    Writer write(settings, [this](const char* name, int value) { return KeepsUnreadText(name, value); });
    write.Int("pocet pristroju", m_pocetPristroju);
    write.Int("pouzivat podadresare", m_pouzivatPodadresare);
    write.String("adresar", m_adresar);
    return write.Ok();
}

bool CGeneralSettings::SaveCommonPage(platform::Settings& settings) const
{
    Writer write(settings, [this](const char* name, int value) { return KeepsUnreadText(name, value); });
    write.String("adresar", m_adresar);
    write.Int("pouzivat podadresare", m_pouzivatPodadresare);
    write.Int("archiv interval", m_archivInterval);
    write.Int("spustit pri startu", m_spustitPriStartu);
    write.Int("prehrat", m_prehrat);
    write.Int("restartovat", m_restartovat);
    return write.Ok();
}

bool CGeneralSettings::SaveFrame(platform::Settings& settings) const
{
    Writer write(settings, [this](const char* name, int value) { return KeepsUnreadText(name, value); });
    write.Int("maximize", m_maximize);
    write.Int("x", m_x);
    write.Int("y", m_y);
    write.Int("cx", m_cx);
    write.Int("cy", m_cy);
    write.Int("isGrafBar", m_isGrafBar);
    write.Int("isOvlBar", m_isOvlBar);
    write.Int("isMereniBar", m_isMereniBar);
    write.Int("isPristrojBar", m_isPristrojBar);
    return write.Ok();
}

bool CGeneralSettings::SaveLastPath(platform::Settings& settings) const
{
    Writer write(settings, [this](const char* name, int value) { return KeepsUnreadText(name, value); });
    write.String("posledniPath", m_posledniPath);
    return write.Ok();
}

platform::MessageId CGeneralSettings::ActivationMessage() const
{
    // A stored 1 selects the synchronised record activation; 2 (the default) and any other value
    // select the plain one. With 0 StartsInstruments is false, and this message is still returned
    // if anyone asks.
    return m_spustitPriStartu == 1 ? platform::WM_DEVICE_ACTIVATE_RECORD_SYNC : platform::WM_DEVICE_ACTIVATE_RECORD;
}
