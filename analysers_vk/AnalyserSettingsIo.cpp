/*
 * Helpers shared by the settings sheets: a loop that runs instrument requests for up to three
 * passes, and small adapters that give an entry's settings folder, post a resync to its thread and
 * add a text record to its archive.
 */
#include "analysers_vk/AnalyserSettingsIo.h"

#include "archive/store/ArchivData.h"
#include "link/Pristroj.h"
#include "platform/ThreadMessages.h"

#include <QFileInfo>

#include <algorithm>

namespace analysers_vk {

// Example: requests A, B and C; in pass 0, A and C succeed and B fails, so passes 1 and 2 retry
// only B. If B fails again the result is false and succeeded is {true, false, true}. An empty list
// stops at once and returns true.
bool RunPasses(const std::vector<std::function<bool()>>& requests,
               const std::function<void(int, std::size_t, bool)>& after, std::vector<bool>* succeeded)
{
    std::vector<bool> done(requests.size(), false);
    for (int pass = 0; pass < 3; ++pass) {
        if (std::all_of(done.begin(), done.end(), [](bool d) { return d; }))
            break;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (done[i])
                continue;
            done[i] = requests[i]();
            if (after)
                after(pass, i, done[i]);
        }
    }
    if (succeeded)
        *succeeded = done;
    return std::all_of(done.begin(), done.end(), [](bool d) { return d; });
}

QString EntrySettingsFolder(const CPristroj& entry)
{
    // An empty m_soubor gives an empty folder; otherwise the directory part is taken, so
    // "/data/vk/a.set" gives "/data/vk".
    return entry.m_soubor.isEmpty() ? QString() : QFileInfo(entry.m_soubor).path();
}

void PostEntryResync(CPristroj& entry)
{
    // Without a measurement thread no resync is posted.
    if (entry.GetThread())
        entry.PostToThread(platform::WM_DEVICE_RESYNC, 0, 0);
}

void QueueEntryEvent(CPristroj& entry, const QString& text)
{
    // An entry without archive data drops the event.
    if (CArchivData* store = entry.GetArchivData())
        store->AddRecord(text, 7);
}

} // namespace analysers_vk
