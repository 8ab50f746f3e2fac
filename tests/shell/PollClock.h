#pragma once

#include "platform/Time32.h"
#include "shell/MavexApp.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace shelltest {

// The program's clock from `start`: it moves by the pauses the polling
// threads ask for, each waited in a `pauseShare`-th of its time. Held, a
// thread stays in its next pause until let go, and what it records stands
// still meanwhile.
class PollClock {
public:
    PollClock(platform::CTime start, int pauseShare) : m_startMs(std::int64_t(start.GetTime()) * 1000), m_share(pauseShare)
    {
    }

    void Install(CMavexApp::Environment& env)
    {
        env.nowMs = [this] { return m_startMs + m_movedMs.load(); };
        env.monotonicMs = [this] { return m_movedMs.load(); };
        env.pauseMs = [this](int ms) { return Pause(ms); };
    }
    void Hold()
    {
        std::lock_guard lock(m_lock);
        m_held = true;
        m_parked = false;
    }
    bool Parked() const
    {
        std::lock_guard lock(m_lock);
        return m_parked;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_lock);
            m_held = false;
        }
        m_wake.notify_all();
    }

private:
    int Pause(int ms)
    {
        std::unique_lock lock(m_lock);
        if (m_held) {
            m_parked = true;
            m_wake.wait(lock, [this] { return !m_held; });
            m_parked = false;
        }
        m_movedMs += ms;
        return ms / m_share;
    }

    const std::int64_t m_startMs;
    const int m_share;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_held = false;
    bool m_parked = false;
    std::atomic<std::int64_t> m_movedMs{0};
};

} // namespace shelltest
