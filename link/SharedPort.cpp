/*
 * Passes every device call through to the port's current device and handles a device that goes
 * away. While m_device is null, each call reports failure: false, 0, or -1 with DeviceGone. On a
 * reopening port, a read or write that fails with DeviceGone or InvalidHandle closes and drops the
 * device and restarts the back-off. The caller polls IsReopenDue and hands the result of its
 * attempt to Reopened. Close stops both the device and any later reopening.
 */
#include "link/SharedPort.h"

#include "link/LinkLog.h"

#include <algorithm>

CSharedPort::CSharedPort(std::shared_ptr<ISerialPort> device, ILinkClock& clock, const QString& name)
    : m_device(std::move(device)), m_clock(&clock), m_name(name), m_reopens(true)
{
    // A device already missing at construction starts the back-off now, so the first try comes
    // kFirstSeconds later, not at once.
    if (!m_device)
        m_backOff.Lost(m_clock->NowSeconds());
}

// This form leaves m_reopens false and m_clock null: NoteFault never drops the device, and
// IsReopenDue stops at IsGone before touching the clock.
CSharedPort::CSharedPort(std::shared_ptr<ISerialPort> modemData) : m_device(std::move(modemData)) {}

std::int64_t CReopenBackOff::PauseSeconds(int tries)
{
    // Doubles once per earlier miss: tries 0 gives 1 s, 3 gives 8 s, and 5 gives 32, capped to 30.
    // The loop stops at the cap, so a large count cannot overflow.
    std::int64_t pause = kFirstSeconds;
    for (int i = 0; i < tries && pause < kMaxSeconds; ++i)
        pause *= 2;
    return std::min(pause, kMaxSeconds);
}

bool CSharedPort::IsReopenDue() const
{
    return IsGone() && m_backOff.IsDue(m_clock->NowSeconds());
}

void CSharedPort::Reopened(std::shared_ptr<ISerialPort> device)
{
    if (!device) {
        m_backOff.Missed(m_clock->NowSeconds());
        // Tries() already includes the miss that Missed just counted, so the logged pause is the
        // one before the next try.
        qCDebug(lcLinkExchange, "%s: still missing after %d tries, next in %lld s", qPrintable(m_name),
                m_backOff.Tries(), static_cast<long long>(CReopenBackOff::PauseSeconds(m_backOff.Tries())));
        return;
    }
    // Tries() counts the misses; the +1 adds this successful try.
    qCDebug(lcLinkExchange, "%s: back after %d tries", qPrintable(m_name), m_backOff.Tries() + 1);
    m_device = std::move(device);
    // Resetting through Lost means a later loss starts again from the shortest pause.
    m_backOff.Lost(m_clock->NowSeconds());
}

void CSharedPort::NoteFault(PortFault fault)
{
    // Only the two gone faults drop the device; a timeout or any other fault leaves it open. A
    // modem data port or a closed port is never touched.
    if (!m_reopens || !m_device || (fault != PortFault::DeviceGone && fault != PortFault::InvalidHandle))
        return;
    qCDebug(lcLinkExchange, "%s: device gone, closed", qPrintable(m_name));
    m_device->Close();
    m_device.reset();
    m_backOff.Lost(m_clock->NowSeconds());
}

bool CSharedPort::SaveState(QByteArray& state)
{
    return m_device && m_device->SaveState(state);
}

bool CSharedPort::RestoreState(const QByteArray& state)
{
    return m_device && m_device->RestoreState(state);
}

bool CSharedPort::SetTimeouts(const SerialTimeouts& timeouts)
{
    return m_device && m_device->SetTimeouts(timeouts);
}

bool CSharedPort::SetLineParameters(int baud)
{
    return m_device && m_device->SetLineParameters(baud);
}

bool CSharedPort::RaiseModemLines()
{
    return m_device && m_device->RaiseModemLines();
}

bool CSharedPort::Purge()
{
    return m_device && m_device->Purge();
}

void CSharedPort::ClearError()
{
    if (m_device)
        m_device->ClearError();
}

bool CSharedPort::Write(const BYTE* data, int count, int& written, PortFault& fault)
{
    // Zeroed first, so a caller sees 0 bytes written even when the device is missing.
    written = 0;
    if (!m_device) {
        fault = PortFault::DeviceGone;
        return false;
    }
    if (m_device->Write(data, count, written, fault))
        return true;
    NoteFault(fault);
    return false;
}

int CSharedPort::Read(BYTE* data, int count, PortFault& fault)
{
    if (!m_device) {
        fault = PortFault::DeviceGone;
        return -1;
    }
    const int got = m_device->Read(data, count, fault);
    // Only a negative count is a failure; 0 and positive counts pass through unchanged.
    if (got < 0)
        NoteFault(fault);
    return got;
}

int CSharedPort::BytesWaiting()
{
    return m_device ? m_device->BytesWaiting() : 0;
}

void CSharedPort::Close()
{
    if (m_device)
        m_device->Close();
    m_device.reset();
    // Clearing m_reopens makes IsGone false from now on, so no link tries to open the device
    // again.
    m_reopens = false;
}
