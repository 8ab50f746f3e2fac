/*
 * Keeps each modem line's stored values in the "modemy" section, under the line's name plus a
 * suffix, and decides from the user's stored word or the system's port description which serial
 * ports carry modems. ModemLinesOf turns the machine's ports and the stored words into named
 * lines. SystemModemLineSource wraps that around a live enumeration, and EnumerateModemLines feeds
 * each line through AddModemLine into the port list. AddModemLine reuses a modem record already in
 * `owned` for the same name. SaveModemSettings later writes back only the running totals, read
 * from each modem under its state lock.
 */
#include "link/ModemSettings.h"

#include "link/SerialPortInfo.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"

namespace {

// The value's name is the line's name with the suffix appended: "COM3" and "_r" give "COM3_r".
QString ValueName(const QString& line, const char* suffix)
{
    return line + QLatin1String(suffix);
}

constexpr char kPortMarkSuffix[] = "_modem";
// The user's words; kModemByDescription is also what an older word reads.
constexpr int kNoModem = 0;
constexpr int kModemByDescription = 1;
constexpr int kModemByPort = 2;

int PortMark(const platform::Settings& settings, const QString& port)
{
    // Gives -1 when the user has stored no word for the port, which IsModemPort takes as "let the
    // description decide".
    return settings.GetProfileInt(kModemSection, ValueName(port, kPortMarkSuffix), -1);
}

bool DescribedPort(const QString& port, const QString& description)
{
    // A description equal to the port's own name adds nothing, so it counts as none: "COM5"
    // described as "COM5" is undescribed.
    return !description.isEmpty() && description != port;
}

} // namespace

ModemLineSettings ReadModemLineSettings(const platform::Settings& settings, const QString& line)
{
    ModemLineSettings v;
    // Values not yet stored come back as 9600 baud and zero for the other four.
    v.baud = settings.GetProfileInt(kModemSection, ValueName(line, "_r"), 9600);
    v.retryCount = settings.GetProfileInt(kModemSection, ValueName(line, "_ks"), 0);
    v.totalKB = DWORD(settings.GetProfileInt(kModemSection, ValueName(line, "_pc"), 0));
    v.totalSeconds = DWORD(settings.GetProfileInt(kModemSection, ValueName(line, "_dc"), 0));
    v.connectFlag = settings.GetProfileInt(kModemSection, ValueName(line, "_nav"), 0);
    return v;
}

void WriteModemLinePageSettings(platform::Settings& settings, const QString& line, int baud, int retryCount, int connectFlag)
{
    // One write of the settings file for all of them.
    platform::SettingsBatch oneWrite;
    settings.WriteProfileInt(kModemSection, ValueName(line, "_r"), baud);
    settings.WriteProfileInt(kModemSection, ValueName(line, "_ks"), retryCount);
    settings.WriteProfileInt(kModemSection, ValueName(line, "_nav"), connectFlag);
}

void WriteModemLineSettings(platform::Settings& settings, const QString& line, const ModemLineSettings& values)
{
    // One write of the settings file for all of them.
    platform::SettingsBatch oneWrite;
    WriteModemLinePageSettings(settings, line, values.baud, values.retryCount, values.connectFlag);
    settings.WriteProfileInt(kModemSection, ValueName(line, "_pc"), int(values.totalKB));
    settings.WriteProfileInt(kModemSection, ValueName(line, "_dc"), int(values.totalSeconds));
}

bool IsModemPort(const platform::Settings& settings, const QString& port, const QString& description)
{
    // A stored word overrides the description: 0 means no modem even for a port described as "USB
    // Modem", and any positive word makes it one.
    const int word = PortMark(settings, port);
    if (word >= 0)
        return word != kNoModem;
    // With no word, the text is the description and the port name joined by a space, searched
    // without regard to case: "USB Modem" on "COM4" gives "USB Modem COM4", so it is a modem.
    return (description + QLatin1Char(' ') + port).contains(QLatin1String("modem"), Qt::CaseInsensitive);
}

void MarkModemPort(platform::Settings& settings, const QString& port, const QString& description, bool modem)
{
    // A device path has no description to lose: the older word serves it.
    int word = kNoModem;
    if (modem)
        word = DescribedPort(port, description) || IsDevicePathName(port) ? kModemByDescription : kModemByPort;
    settings.WriteProfileInt(kModemSection, ValueName(port, kPortMarkSuffix), word);
}

ModemLineInfo ModemLineOnPort(const QString& port, const QString& description)
{
    const QString described =
        DescribedPort(port, description) ? description : platform::LoadString(platform::IDS_PORT_MODEM);
    // "USB Modem" on "COM4" gives the name "USB Modem (COM4)", with the port itself as the device
    // path.
    return {described + QStringLiteral(" (") + port + QLatin1Char(')'), port};
}

ModemLineInfo ModemLineOfPort(const platform::Settings& settings, const QString& port, const QString& description)
{
    return ModemLineOnPort(port, PortMark(settings, port) == kModemByPort ? QString() : description);
}

std::vector<ModemLineInfo> ModemLinesOf(const std::vector<CSerialPortInfo>& ports,
                                        const platform::Settings& settings)
{
    std::vector<ModemLineInfo> lines;
    QStringList listed;
    for (const CSerialPortInfo& port : ports) {
        // Every listed port is noted, modems or not, so the loop over stored words below skips the
        // ports this loop has already decided.
        listed << port.portName;
        if (!IsModemPort(settings, port.portName, port.description))
            continue;
        ModemLineInfo line = ModemLineOfPort(settings, port.portName, port.description);
        // The enumeration's device path, when it has one, replaces the port name that
        // ModemLineOnPort put there.
        if (!port.devicePath.isEmpty())
            line.devicePath = port.devicePath;
        lines.push_back(line);
    }
    // A port the machine does not list now (a device path, which no
    // enumeration lists, or a port busy or away) is a modem by the user's
    // word alone; its line is there as long as its name does not need the
    // description it had.
    const QString suffix = QLatin1String(kPortMarkSuffix);
    for (const QString& value : settings.Entries(kModemSection)) {
        if (!value.endsWith(suffix))
            continue;
        const QString port = value.chopped(suffix.size());
        if (listed.contains(port))
            continue;
        const int word = PortMark(settings, port);
        // A port marked kModemByDescription that is not listed now and is no device path gives no
        // line, because its name would need the description it no longer has.
        if (word == kModemByPort || (IsDevicePathName(port) && word != kNoModem))
            lines.push_back(ModemLineOnPort(port, QString()));
    }
    return lines;
}

ModemLineSource SystemModemLineSource(SerialPortSources sources)
{
    return [sources = std::move(sources)] {
        std::vector<CSerialPortInfo> ports;
        try {
            EnumerateSerialPorts(ports, false, sources, OpenSystemSerialPort);
        } catch (const QString&) {
            // A failed enumeration counts as no ports, so only the lines made by the user's stored
            // word alone are returned.
            ports.clear();
        }
        return ModemLinesOf(ports, platform::Settings());
    };
}

bool AddModemLine(CPortList& ports, std::vector<std::unique_ptr<CModemPort>>& owned, const ModemServices& services,
                  const platform::Settings& settings, const ModemLineInfo& line)
{
    if (ports.IsListed(line.name))
        return false;
    CModemPort* modem = nullptr;
    for (const auto& known : owned) {
        // The search runs through every record and does not stop at the first match.
        if (known->GetLineName() == line.name)
            modem = known.get();
    }
    // Read even when a record is reused, but used only for a new one; a reused record keeps the
    // values it already holds.
    const ModemLineSettings values = ReadModemLineSettings(settings, line.name);
    if (!modem) {
        owned.push_back(std::make_unique<CModemPort>(line.name, line.devicePath, values, services));
        modem = owned.back().get();
    }
    CPortEntry entry;
    entry.name = line.name;
    // Only the modem's baud rate is copied. The entry's retryCount stays 0, because a modem line's
    // count belongs to its modem.
    entry.baud = modem->GetBaud();
    entry.kind = kPortKindModem;
    entry.description = platform::LoadString(platform::IDS_PORT_MODEM);
    entry.modem = modem;
    ports.AddModemLine(entry);
    return true;
}

void EnumerateModemLines(CPortList& ports, [[maybe_unused]] bool refresh,
                         std::vector<std::unique_ptr<CModemPort>>& owned,
                         const ModemServices& services, const platform::Settings& settings,
                         const ModemLineSource& source)
{
    // The source is called once per enumeration. AddModemLine skips lines already listed, so a
    // repeated run adds only the new ones.
    for (const ModemLineInfo& line : source())
        AddModemLine(ports, owned, services, settings, line);
}

void SaveModemSettings(const CPortList& ports, platform::Settings& settings)
{
    // One write of the settings file for all of them.
    platform::SettingsBatch oneWrite;
    for (const CPortEntry& entry : ports.Entries()) {
        auto* modem = dynamic_cast<CModemPort*>(entry.modem);
        if (entry.kind != kPortKindModem || !modem)
            continue;
        ModemLineSettings values;
        {
            // The state lock is held only while the snapshot is taken, not while the settings are
            // written.
            std::lock_guard lock(modem->StateLock());
            values = modem->CurrentSettings();
        }
        // Only the totals are written; baud, retries and the connect flag go through
        // WriteModemLinePageSettings.
        settings.WriteProfileInt(kModemSection, ValueName(entry.name, "_pc"), int(values.totalKB));
        settings.WriteProfileInt(kModemSection, ValueName(entry.name, "_dc"), int(values.totalSeconds));
    }
}
