/*
 * Keeps the list of ports that links may open, guarded by m_lock, built from an injected
 * enumerator and a value reader. Build replaces the serial part and keeps the modem lines. Refresh
 * only adds ports that appeared since. Find hands out copies and adds a device-path name the first
 * time it is asked for. The modem code adds and removes its own kind-2 entries.
 */
#include "link/PortList.h"

#include "platform/Settings.h"

#include <algorithm>

CPortList::CPortList(Enumerator enumerate, ValueReader readValue)
    : m_enumerate(std::move(enumerate)), m_readValue(std::move(readValue))
{
}

CPortEntry CPortList::MakeSerialEntry(const QString& name, const QString& description, bool vktPort) const
{
    CPortEntry e;
    e.name = name;
    e.kind = vktPort ? kPortKindVkt : kPortKindSerial;
    e.description = description;
    // Values are read by the port's name: baud under "COM1" (115200 by default for a VKT port,
    // 9600 otherwise) and retries under "COM1_ks".
    e.baud = m_readValue(name, vktPort ? 115200 : 9600);
    e.retryCount = m_readValue(name + QStringLiteral("_ks"), 0);
    return e;
}

// The caller must hold m_lock. The pointer is valid only until m_entries next changes.
CPortEntry* CPortList::FindLocked(const QString& name)
{
    for (CPortEntry& e : m_entries) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

void CPortList::AddEnumerated(const std::vector<CSerialPortInfo>& ports)
{
    for (const CSerialPortInfo& info : ports) {
        // Any entry with that name blocks the port, including a modem line or a device-path entry
        // of the same name.
        if (FindLocked(info.portName))
            continue;
        m_entries.push_back(MakeSerialEntry(info.portName, info.description, IsVktPort(info)));
    }
}

void CPortList::Build()
{
    std::vector<CSerialPortInfo> ports;
    try {
        // The enumeration runs before the lock is taken, so Find and the other calls are not held
        // up while it runs.
        ports = m_enumerate();
    } catch (const QString&) {
        // A failed enumeration leaves the serial part of the list empty; the
        // ports named by device path still join on demand.
    }
    std::lock_guard lock(m_lock);
    // Device-path entries go as well; they join again on their next Find.
    std::erase_if(m_entries, [](const CPortEntry& e) { return e.kind != kPortKindModem; });
    AddEnumerated(ports);
}

void CPortList::Refresh()
{
    std::vector<CSerialPortInfo> ports;
    try {
        ports = m_enumerate();
    } catch (const QString&) {
        // A failed enumeration leaves the list exactly as it was.
        return;
    }
    std::lock_guard lock(m_lock);
    AddEnumerated(ports);
}

bool CPortList::Find(const QString& name, CPortEntry& entry)
{
    std::lock_guard lock(m_lock);
    if (const CPortEntry* e = FindLocked(name)) {
        entry = *e;
        return true;
    }
    if (!IsDevicePathName(name))
        return false;
    // The joined entry has no description and is never of the VKT kind.
    m_entries.push_back(MakeSerialEntry(name, QString(), false));
    entry = m_entries.back();
    return true;
}

void CPortList::AddModemLine(const CPortEntry& line)
{
    std::lock_guard lock(m_lock);
    // A name already listed, whatever its kind, keeps its existing entry.
    if (!FindLocked(line.name))
        m_entries.push_back(line);
}

void CPortList::RemoveModemLine(const QString& name)
{
    std::lock_guard lock(m_lock);
    std::erase_if(m_entries, [&name](const CPortEntry& e) { return e.kind == kPortKindModem && e.name == name; });
}

bool CPortList::IsListed(const QString& name) const
{
    std::lock_guard lock(m_lock);
    return std::any_of(m_entries.begin(), m_entries.end(), [&name](const CPortEntry& e) { return e.name == name; });
}

std::vector<CPortEntry> CPortList::Entries() const
{
    std::lock_guard lock(m_lock);
    return m_entries;
}

CPortList::Enumerator SystemPortEnumerator(SerialPortSources sources)
{
    return [sources = std::move(sources)] {
        std::vector<CSerialPortInfo> ports;
        EnumerateSerialPorts(ports, true, sources, OpenSystemSerialPort);
        return ports;
    };
}

CPortList::ValueReader GeneralSettingsReader()
{
    return [](const QString& valueName, int defaultValue) {
        // Each read constructs a new platform::Settings object.
        return platform::Settings().GetProfileInt("Obecne nastaveni", valueName, defaultValue);
    };
}
