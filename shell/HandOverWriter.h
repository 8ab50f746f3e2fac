#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class CArchivData;
class CPristroj;

// Writes the archive blocks the measurement threads hand over to the main
// thread. A thread is released before its blocks are written and waits for
// no disk; the blocks go out later, one archive a turn of the event loop,
// oldest hand-over first, so that the window answers meanwhile.
class CHandOverWriter {
public:
    static constexpr int kFlushAttempts = 4;
    // The instrument a hand-over names, while it is still listed; else null.
    using FindInstrument = std::function<CPristroj*(std::uintptr_t key)>;
    // Tells the user, without waiting for an answer, that an archive is behind.
    using Warn = std::function<void(const QString& text)>;

    CHandOverWriter(FindInstrument find, Warn warn);

    // The blocks of the instrument `key` wait for the disk; `mode` is the
    // block action its thread ended them with. Two hand-overs before the
    // write are written as one, with the stronger action.
    void HandOver(std::uintptr_t key, int mode);
    // Blocks handed over and not yet written.
    bool HasBlocksToWrite() const { return !m_handedOver.empty(); }
    // A turn of the loop is due to write the next of them.
    bool WriteTurnDue() const { return m_timer.isActive(); }

private:
    void WriteNext();
    // True when the instrument's waiting blocks went to its archive.
    bool Write(CPristroj& device, CArchivData& archive, int mode);

    FindInstrument m_find;
    Warn m_warn;
    QTimer m_timer;
    // The instruments whose handed-over blocks wait for the disk, oldest
    // first, each with the strongest block action it was handed.
    std::vector<std::pair<std::uintptr_t, int>> m_handedOver;
    // The instruments whose hand-over is being written now.
    std::set<std::uintptr_t> m_writing;
    // Instruments whose last hand-over could not be written.
    std::set<const CPristroj*> m_flushFailed;
    // Instruments told that their recording stopped at a refused new file,
    // with that file.
    std::map<const CPristroj*, QString> m_refusedFile;
};
