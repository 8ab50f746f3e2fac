/*
 * A port list of simulated lines for the benchmarks: Add lists a name at the baud given to the
 * constructor, and Find copies that entry out under the same mutex, so polling threads can look
 * names up while lines are still being added; Refresh changes nothing.
 */
#pragma once

#include "link/PortList.h"

#include <map>
#include <mutex>

namespace bench {

// The simulated lines as the links find them listed, each at `baud`.
class Ports : public IPortList {
public:
    explicit Ports(int baud) : m_baud(baud) {}
    void Refresh() override {}
    bool Find(const QString& name, CPortEntry& entry) override
    {
        std::lock_guard lock(m_lock);
        const auto found = m_entries.find(name);
        if (found == m_entries.end())
            return false;
        entry = found->second;
        return true;
    }
    void Add(const QString& name)
    {
        CPortEntry entry;
        entry.name = name;
        entry.baud = m_baud;
        std::lock_guard lock(m_lock);
        // Adding a name twice replaces its entry. The entry is built before the lock is taken, so
        // only the map insert is guarded.
        m_entries[name] = entry;
    }

private:
    const int m_baud;
    std::mutex m_lock;
    std::map<QString, CPortEntry> m_entries;
};

} // namespace bench
