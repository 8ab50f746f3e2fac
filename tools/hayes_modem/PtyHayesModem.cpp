/*
 * Emulates an AT-command modem on a pseudo-terminal: a program opens the device path and talks to
 * it as to a modem line. Start creates the pair and starts a worker thread; Run polls the master
 * side and, during a call, a far-end device, feeding the program's bytes through a four-mode state
 * machine (command, dialling, data, online command). The outcome of a dial is set by m_answer. A
 * connect opens the far-end path and relays bytes both ways until a hang-up, a drop request or a
 * "+++" escape. Counters, the command log and the mode are shared with other threads under m_lock,
 * and Stop joins the thread before closing the descriptors.
 */
#include "tools/hayes_modem/PtyHayesModem.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hayes {

namespace {

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// cfmakeraw makes the tty layer pass bytes unchanged, with no echo, line buffering or CR/LF
// translation.
bool MakeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Writes all of it, waiting a bounded time for room.
void WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    // waits is never reset on progress, so one call gives up after 200 stalled attempts of about
    // 10 ms each, roughly two seconds in all. With fd below 0, as after a call has ended, nothing
    // is written.
    std::size_t done = 0;
    int waits = 0;
    while (done < size && fd >= 0) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (++waits > 200)
            return; // nobody reads: what does not fit is lost, as on a line
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
}

constexpr const char* kConnectText = "CONNECT 9600";

} // namespace

PtyHayesModem::PtyHayesModem(std::string farEnd) : m_farEndPath(std::move(farEnd)) {}

PtyHayesModem::~PtyHayesModem()
{
    Stop();
}

bool PtyHayesModem::Start(std::string& error)
{
    // Every failure path returns with the descriptors opened so far still set; Stop, run by the
    // destructor, closes them.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        error = std::string("pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[256] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        error = "pseudo-terminal has no name";
        return false;
    }
    m_devicePath = name;
    // The slave is opened here and made raw, so the program finds a raw line; this tool keeps its
    // own descriptor open until Stop.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0 || !MakeRaw(m_slave)) {
        error = std::string("pseudo-terminal's far end: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void PtyHayesModem::Stop()
{
    // Set before the join: Run checks it at least every 5 ms, the poll timeout, so the join
    // returns promptly.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_farEnd, &m_slave, &m_master}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

PtyHayesModem::Counts PtyHayesModem::GetCounts() const
{
    std::lock_guard lock(m_lock);
    return m_counts;
}

std::vector<std::string> PtyHayesModem::Commands() const
{
    std::lock_guard lock(m_lock);
    return m_commands;
}

std::string PtyHayesModem::LastNumber() const
{
    std::lock_guard lock(m_lock);
    return m_lastNumber;
}

bool PtyHayesModem::InCall() const
{
    std::lock_guard lock(m_lock);
    return m_mode == Mode::Data || m_mode == Mode::OnlineCommand;
}

bool PtyHayesModem::InDataMode() const
{
    std::lock_guard lock(m_lock);
    return m_mode == Mode::Data;
}

bool PtyHayesModem::Settled() const
{
    // The bytes waiting first, then the flag: bytes read in between were
    // read with the flag already up.
    int waiting = 0;
    if (m_master >= 0 && ::ioctl(m_master, FIONREAD, &waiting) == 0 && waiting > 0)
        return false;
    // m_hearing covers the span between draining the master and finishing FromProgram; a pending
    // drop means Tick still has work.
    if (m_hearing || m_dropRequested)
        return false;
    std::lock_guard lock(m_lock);
    // Three held pluses are an escape that Tick has not yet completed, so the modem is not yet
    // settled.
    return !(m_mode == Mode::Data && m_pluses == 3);
}

void PtyHayesModem::Run()
{
    std::uint8_t buf[512];
    while (!m_stop) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard lock(m_lock);
            fds[1].fd = m_farEnd;
        }
        ::poll(fds, fds[1].fd >= 0 ? 2 : 1, 5);
        if (fds[0].revents & POLLIN) {
            // Raised before the read, so Settled, which checks the queued bytes first, cannot miss
            // bytes that have left the queue but are not yet processed.
            m_hearing = true;
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard lock(m_lock);
                FromProgram(buf, std::size_t(n));
            }
            m_hearing = false;
        }
        // Held through the far-end read and Tick, because FromProgram and Tick may close m_farEnd
        // or change the mode.
        std::lock_guard lock(m_lock);
        // The call may have ended (and its device closed) since the poll.
        if (fds[1].fd >= 0 && fds[1].fd == m_farEnd && (fds[1].revents & POLLIN)) {
            const ssize_t n = ::read(m_farEnd, buf, sizeof buf);
            // Only a call in data mode carries the far end's bytes.
            if (n > 0 && m_mode == Mode::Data)
                Send(buf, std::size_t(n));
        }
        Tick();
    }
}

void PtyHayesModem::FromProgram(const std::uint8_t* data, std::size_t size)
{
    const std::int64_t now = NowMs();
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        switch (m_mode) {
        case Mode::Data:
            // The first plus counts only after a guard time of silence since the last data byte.
            // With a 1000 ms guard and data at 0, pluses at 1200 and 1250 are held, and a
            // following 'x' sends "++x". A fourth plus goes as data together with the three held
            // ones.
            if (b == '+' && m_pluses < 3 && (m_pluses > 0 || now - m_lastDataMs >= m_guardMs)) {
                ++m_pluses;
                m_plusMs = now;
                break;
            }
            // Not an escape after all: the held pluses were data.
            if (m_pluses > 0) {
                const std::uint8_t pluses[3] = {'+', '+', '+'};
                WriteAll(m_farEnd, pluses, std::size_t(m_pluses));
                m_counts.dataToFarEnd += m_pluses;
                m_pluses = 0;
            }
            WriteAll(m_farEnd, &b, 1);
            ++m_counts.dataToFarEnd;
            m_lastDataMs = now;
            break;
        case Mode::Dialling:
            // Any character stops a dial that has not connected.
            m_mode = Mode::Command;
            Reply("NO CARRIER");
            break;
        case Mode::Command:
        case Mode::OnlineCommand:
            CommandByte(b);
            break;
        }
    }
    // A NO CARRIER deferred by a drop that crossed incoming bytes is sent only after this whole
    // chunk has been handled.
    if (m_noCarrierDue) {
        m_noCarrierDue = false;
        Reply("NO CARRIER");
    }
}

void PtyHayesModem::CommandByte(std::uint8_t b)
{
    // The echo goes out before the byte is interpreted, so a carriage return is echoed before the
    // command's reply.
    if (m_echo && !m_deaf)
        Send(&b, 1);
    if (b == '\r') {
        const std::string line = m_line;
        m_line.clear();
        Execute(line);
    } else if (b == 8) {
        if (!m_line.empty())
            m_line.pop_back();
    } else if (b != '\n' && m_line.size() < 80) {
        m_line.push_back(char(b));
    }
}

void PtyHayesModem::Execute(const std::string& received)
{
    // Spaces mean nothing to a modem, and letters may come in either case.
    std::string s;
    std::copy_if(received.begin(), received.end(), std::back_inserter(s), [](char c) { return c != ' '; });
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (s.empty())
        return;
    // Every non-empty line is logged as received, including lines without "AT" and lines that
    // arrive while deaf.
    m_commands.push_back(received);
    // A command starts at its "AT": what came before it (data sent as the
    // call went down) is no part of it.
    const std::size_t at = s.find("AT");
    if (m_deaf || at == std::string::npos)
        return;
    // A result kept from earlier is delivered ahead of this command's own reply.
    if (!m_lateResult.empty()) {
        Reply(m_lateResult);
        m_lateResult.clear();
    }
    std::size_t i = at + 2;
    // Consumes the run of digits at i and returns it; an empty result means no digits were there.
    const auto digits = [&] {
        std::string d;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            d.push_back(s[i++]);
        return d;
    };
    // Taken once, at the start of the line, so a hang-up earlier in the line does not change how a
    // later command on it is treated.
    const bool offHook = m_mode == Mode::OnlineCommand;
    while (i < s.size()) {
        const char c = s[i++];
        switch (c) {
        case 'D': {
            // The rest of the line is the number, uppercased and with spaces removed. One leading
            // T or P, the dial method, is stripped.
            std::string number = s.substr(i);
            if (!number.empty() && (number[0] == 'T' || number[0] == 'P'))
                number.erase(0, 1);
            Dial(number);
            return;
        }
        case 'H':
            digits();
            if (offHook) {
                ++m_counts.hangUps;
                EndCall();
            }
            break;
        case 'Z':
            digits();
            if (offHook) {
                ++m_counts.hangUps;
                EndCall();
            }
            m_echo = true;
            break;
        case 'O':
            digits();
            if (!offHook) {
                Reply("NO CARRIER");
                return;
            }
            m_mode = Mode::Data;
            m_lastDataMs = NowMs();
            Reply(kConnectText);
            return;
        case 'E':
            // E and E1 turn echo on; only E0 turns it off.
            m_echo = digits() != "0";
            break;
        case 'V':
        case 'Q':
        case 'X':
        case 'M':
        case 'L':
            digits();
            break;
        // The character after "&" is skipped, then its digits: "AT&F0" consumes F and 0.
        case '&':
            if (i < s.size())
                ++i;
            digits();
            break;
        case 'S':
            digits();
            // Covers "S7", "S7=30" and "S7?"; the value itself is ignored.
            if (i < s.size() && (s[i] == '=' || s[i] == '?')) {
                ++i;
                digits();
            }
            break;
        // Any other character stops parsing with ERROR, so the commands before it on the line have
        // already taken effect.
        default:
            Reply("ERROR");
            return;
        }
    }
    Reply("OK");
}

void PtyHayesModem::Dial(const std::string& number)
{
    // The attempt and the number are recorded even when the dial is refused below.
    ++m_counts.dials;
    m_lastNumber = number;
    if (m_mode == Mode::OnlineCommand) {
        Reply("ERROR"); // a call is up already
        return;
    }
    switch (m_answer.load()) {
    case Answer::Connect:
        if (!OpenFarEnd()) {
            Reply("NO CARRIER");
            return;
        }
        ++m_counts.connects;
        m_mode = Mode::Data;
        m_pluses = 0;
        m_lastDataMs = NowMs();
        Reply(kConnectText);
        return;
    case Answer::Busy:
        Reply("BUSY");
        return;
    case Answer::NoAnswer:
        Reply("NO ANSWER");
        return;
    case Answer::NoDialtone:
        Reply("NO DIALTONE");
        return;
    case Answer::NoCarrier:
        Reply("NO CARRIER");
        return;
    case Answer::Silence:
        // No reply is sent; the next byte from the program ends the dial with NO CARRIER.
        m_mode = Mode::Dialling;
        return;
    }
}

bool PtyHayesModem::OpenFarEnd()
{
    m_farEnd = ::open(m_farEndPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_farEnd < 0)
        return false;
    // Stale bytes in both directions are flushed, so a new call starts without leftovers from an
    // earlier one.
    MakeRaw(m_farEnd);
    ::tcflush(m_farEnd, TCIOFLUSH);
    return true;
}

void PtyHayesModem::EndCall()
{
    if (m_farEnd >= 0)
        ::close(m_farEnd);
    m_farEnd = -1;
    m_mode = Mode::Command;
    m_pluses = 0;
}

void PtyHayesModem::Reply(const std::string& text)
{
    // A deaf modem sends nothing back, neither results nor, in CommandByte, echoes.
    if (m_deaf)
        return;
    // Each result is framed by CR LF before and after, e.g. "\r\nOK\r\n".
    const std::string line = "\r\n" + text + "\r\n";
    Send(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

void PtyHayesModem::Send(const std::uint8_t* data, std::size_t size)
{
    WriteAll(m_master, data, size);
}

void PtyHayesModem::Tick()
{
    // exchange takes each request exactly once. A request that arrives outside a call is discarded
    // without a reply.
    if (m_dropRequested.exchange(false)) {
        const bool crossing = m_dropCrossing.exchange(false);
        if (m_mode == Mode::Data || m_mode == Mode::OnlineCommand) {
            ++m_counts.drops;
            EndCall();
            // A drop that crossed the program's bytes defers its NO CARRIER until FromProgram next
            // finishes a chunk; otherwise the reply is sent at once.
            if (crossing)
                m_noCarrierDue = true;
            else
                Reply("NO CARRIER");
        }
    }
    // The escape completes only after a further guard time with no byte following the third plus;
    // then online command mode is entered and OK is sent.
    if (m_mode == Mode::Data && m_pluses == 3 && NowMs() - m_plusMs >= m_guardMs) {
        m_pluses = 0;
        ++m_counts.escapes;
        m_mode = Mode::OnlineCommand;
        Reply("OK");
    }
}

} // namespace hayes
