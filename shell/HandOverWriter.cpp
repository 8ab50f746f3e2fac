#include "shell/HandOverWriter.h"

#include "archive/store/ArchivData.h"
#include "archive/store/ArchivHost.h"
#include "archive/store/ArchivSettingsCheck.h"
#include "link/Pristroj.h"

#include <QDir>

#include <algorithm>
#include <thread>

CHandOverWriter::CHandOverWriter(FindInstrument find, Warn warn) : m_find(std::move(find)), m_warn(std::move(warn))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { WriteNext(); });
}

void CHandOverWriter::HandOver(std::uintptr_t key, int mode)
{
    const auto queued = std::find_if(m_handedOver.begin(), m_handedOver.end(),
                                     [key](const auto& waiting) { return waiting.first == key; });
    if (queued != m_handedOver.end())
        queued->second = std::max(queued->second, mode);
    else
        m_handedOver.emplace_back(key, mode);
    if (!m_timer.isActive())
        m_timer.start();
}

void CHandOverWriter::WriteNext()
{
    // An instrument whose write is under way further down this stack (its
    // question box runs the event loop) waits its turn: its blocks stay
    // queued in its archive, and that write takes them along once answered.
    const auto next = std::find_if(m_handedOver.begin(), m_handedOver.end(),
                                   [this](const auto& waiting) { return !m_writing.contains(waiting.first); });
    if (next == m_handedOver.end())
        return;
    const auto [key, mode] = *next;
    m_handedOver.erase(next);
    if (!m_handedOver.empty())
        m_timer.start();
    // Gone meanwhile: its blocks went with it.
    CPristroj* device = m_find(key);
    CArchivData* archive = device ? device->GetArchivData() : nullptr;
    if (!archive)
        return;
    m_writing.insert(key);
    const bool written = Write(*device, *archive, mode);
    m_writing.erase(key);
    if (!m_handedOver.empty() && !m_timer.isActive())
        m_timer.start();
    if (written) {
        m_flushFailed.erase(device);
        m_refusedFile.erase(device);
    }
}

bool CHandOverWriter::Write(CPristroj& device, CArchivData& archive, int mode)
{
    for (int attempt = 0; attempt < kFlushAttempts; ++attempt) {
        if (archive.Flush(!device.m_prepisovat, mode, device.m_nazev))
            return true;
        if (const QString refused = archive.RefusedNewFile(); !refused.isEmpty()) {
            // As when the archive cannot be had at start-up: the instrument
            // measures on without recording; the blocks meant for the
            // refused file were given up rather than kept for ever. Blocks
            // handed over before the thread took that are given up quietly.
            if (std::exchange(m_refusedFile[&device], refused) != refused) {
                const bool declined = archive.RefusedNewFileDeclined();
                archive.Host().Notify(archive::CannotRecordNotice(device.m_nazev, refused, declined));
                // A No governs that file, not the instrument's settings.
                if (declined)
                    device.StopRecordingForThisRun();
                else
                    device.PostSettings(FALSE);
            }
            return false;
        }
        std::this_thread::yield();
    }
    // The block stays queued and goes with the next hand-over; the user
    // learns once per run of failures that the archive is behind, without
    // a box that would hold up this instrument's writes while it is open.
    const int queuedBlocks = archive.GetQueuedBlockCount();
    qWarning("%s: %d archive block(s) not written", qPrintable(device.m_nazev), queuedBlocks);
    if (queuedBlocks > 0 && m_flushFailed.insert(&device).second)
        m_warn(QStringLiteral("Data přístroje %1 se nepodařilo zapsat do archivu %2.\n"
                              "Zůstávají v paměti a zapíší se při dalším pokusu.")
                   .arg(device.m_nazev, QDir::toNativeSeparators(archive.GetWritePath())));
    return false;
}
