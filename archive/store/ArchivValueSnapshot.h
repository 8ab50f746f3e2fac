#pragma once

#include <mutex>
#include <utility>

// What the live windows read of an archive while its instrument records: the
// state word of the measurement (0 after a missed poll, 1 once a measurement
// is queued, 0x10 plus a controller's state while it starts) and, in a
// family's snapshot, its newest measured values.
//
// Its lock is a leaf: nothing else is locked while it is held, so a reader
// never waits for the write lists, the ring or the file, and the measurement
// thread takes it inside the archive's queue lock without an order to keep
// beyond that.
class CArchivValueState {
public:
    CArchivValueState() = default;
    virtual ~CArchivValueState() = default;
    CArchivValueState(const CArchivValueState&) = delete;
    CArchivValueState& operator=(const CArchivValueState&) = delete;

    int State() const
    {
        std::lock_guard lock(m_lock);
        return m_state;
    }
    void SetState(int state)
    {
        std::lock_guard lock(m_lock);
        m_state = state;
    }

protected:
    mutable std::mutex m_lock;
    int m_state = 0; // m_lock
};

// A family's newest values with the state word, read and replaced together.
// They are a copy for the windows: the writer records changed fields against
// values of its own, and an object that reads a file shows here the record
// its walk stands on while the walk decodes into values of its own, so
// neither can make the other's records or rows wrong.
template <class Values>
class CArchivValueSnapshot : public CArchivValueState {
public:
    explicit CArchivValueSnapshot(Values none = Values()) : m_values(std::move(none)) {}

    void Get(Values& out, int& state) const
    {
        std::lock_guard lock(m_lock);
        out = m_values;
        state = m_state;
    }
    // `read`(values, state) with both as they stand together.
    template <class Read>
    auto With(Read read) const
    {
        std::lock_guard lock(m_lock);
        return read(std::as_const(m_values), m_state);
    }
    // A measurement was queued: the state word is 1.
    void Publish(const Values& measured)
    {
        std::lock_guard lock(m_lock);
        m_values = measured;
        m_state = 1;
    }
    // Values that are no measurement (the walk's current record); the state
    // word stays.
    void Show(const Values& values)
    {
        std::lock_guard lock(m_lock);
        m_values = values;
    }

private:
    Values m_values; // m_lock
};
