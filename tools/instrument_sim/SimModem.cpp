/*
 * Simulates a Hayes modem as a byte filter between the program and the instruments. Feed takes the
 * program's bytes. In command mode it echoes them and gathers a line up to CR, which Command
 * parses and answers with CR LF framed result codes. In data mode it passes bytes on to the
 * instruments, holding back up to three '+' that follow a guard-time silence. Tick, called while
 * the line is quiet, turns three held '+' into an escape once the guard time has passed since the
 * last of them. The script is read on every call, so a test can change the dial answer, the guard
 * time or a carrier drop while the line runs.
 */
#include "tools/instrument_sim/SimModem.h"

#include <cctype>

namespace sim {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The result code of a dial that does not connect; null for silence.
const char* FailureText(DialAnswer answer)
{
    // Connect also reaches the default and gets null, but Command only calls this for answers
    // other than Connect.
    switch (answer) {
    case DialAnswer::Busy:
        return "BUSY";
    case DialAnswer::NoCarrier:
        return "NO CARRIER";
    case DialAnswer::NoDialtone:
        return "NO DIALTONE";
    case DialAnswer::NoAnswer:
        return "NO ANSWER";
    case DialAnswer::Error:
        return "ERROR";
    default:
        return nullptr;
    }
}

} // namespace

void HayesModem::Result(const std::string& text, Bytes& toProgram) const
{
    // Every result is framed as CR LF, text, CR LF: "OK" goes out as the six bytes \r \n O K \r
    // \n.
    const std::string line = "\r\n" + text + "\r\n";
    toProgram.insert(toProgram.end(), line.begin(), line.end());
}

void HayesModem::GoOnHook()
{
    // A hang-up is counted only when a call was up, so ATH or ATZ on hook leaves hangUps
    // unchanged; any '+' held back is dropped with the call.
    if (m_offHook)
        ++hangUps;
    m_offHook = false;
    m_mode = Mode::Command;
    m_pluses = 0;
}

void HayesModem::DropCarrier(Bytes& toProgram)
{
    // On hook there is no carrier to lose: no NO CARRIER is sent and no hang-up is counted.
    if (!m_offHook)
        return;
    GoOnHook();
    Result("NO CARRIER", toProgram);
}

void HayesModem::Feed(const std::uint8_t* p, std::size_t n, Clock::time_point now, Bytes& toProgram,
                      Bytes& toInstruments)
{
    const auto guard = std::chrono::milliseconds(script.guardMs);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = p[i];
        if (m_mode == Mode::Data) {
            // A '+' is held back only while fewer than three are held and, for the first one, only
            // once the guard time has passed since the last data byte; a fourth '+' or a '+' right
            // after data goes on as data.
            if (b == '+' && m_pluses < 3 && (m_pluses > 0 || now - m_lastData >= guard)) {
                ++m_pluses;
                m_plusTime = now;
                continue;
            }
            // The drop is set off by the first byte not held back as an escape; the held '+' are
            // cleared by GoOnHook and never reach the instruments.
            if (script.dropOnNextData) {
                script.dropOnNextData = false;
                DropCarrier(toProgram);
                return; // the rest of the data is lost with the carrier
            }
            // Any other byte ends an escape attempt: the held '+' go out first, in order, so "++A"
            // reaches the instruments as "++A".
            toInstruments.insert(toInstruments.end(), std::size_t(m_pluses), std::uint8_t('+'));
            m_pluses = 0;
            toInstruments.push_back(b);
            m_lastData = now;
            continue;
        }
        // Echo happens only outside data mode, and silent suppresses it even with echo on.
        if (m_echo && !script.silent)
            toProgram.push_back(b);
        if (b == '\r') {
            // The line is copied and cleared before Command runs, because Command may switch to
            // data mode and the rest of this same buffer is then read as data.
            const std::string line = m_line;
            m_line.clear();
            Command(line, toProgram);
            // After CONNECT or ATO the guard time counts from that moment, so a '+' straight after
            // it is data.
            if (m_mode == Mode::Data)
                m_lastData = now;
        } else if (b != '\n' && m_line.size() < 256) {
            m_line.push_back(char(b));
        }
    }
}

void HayesModem::Tick(Clock::time_point now, Bytes& toProgram)
{
    if (script.dropNow) {
        // The flag is used up even with no call up; DropCarrier then does nothing.
        script.dropNow = false;
        DropCarrier(toProgram);
    }
    // Example: with guardMs 1000 and the third '+' at t, a Tick at t+999 ms returns here, and one
    // at t+1000 ms answers OK; a data byte arriving sooner flushes the '+' in Feed instead.
    if (m_mode != Mode::Data || m_pluses < 3 || now - m_plusTime < std::chrono::milliseconds(script.guardMs))
        return;
    m_pluses = 0;
    ++escapes;
    m_mode = Mode::OnlineCommand;
    Result("OK", toProgram);
}

void HayesModem::Command(const std::string& received, Bytes& toProgram)
{
    std::string s;
    // Spaces are removed and letters uppercased, so "at e0 h" is parsed as "ATE0H", while the
    // history keeps the line as received.
    for (char c : received) {
        if (c != ' ')
            s.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    }
    if (s.empty())
        return;
    commands.push_back(received);
    // A silent modem still records the line but answers nothing.
    if (script.silent)
        return;
    if (s.size() < 2 || s[0] != 'A' || s[1] != 'T')
        return; // not a command: a real modem ignores it
    std::size_t i = 2;
    auto skipNumber = [&] {
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    };
    while (i < s.size()) {
        const char c = s[i++];
        switch (c) {
        case 'D': {
            // D takes the whole rest of the line as the number, so nothing after it is parsed and
            // no OK follows.
            if (m_offHook) {
                Result("ERROR", toProgram);
                return;
            }
            std::string number = s.substr(i);
            // A leading T or P is dropped: "ATDT123" records "123".
            if (!number.empty() && (number[0] == 'T' || number[0] == 'P'))
                number.erase(0, 1);
            lastNumber = number;
            ++dials;
            if (script.answer == DialAnswer::Connect) {
                m_offHook = true;
                m_mode = Mode::Data;
                Result(script.connectText, toProgram);
            } else if (const char* text = FailureText(script.answer)) {
                Result(text, toProgram);
            }
            return;
        }
        case 'H':
            skipNumber();
            GoOnHook();
            break;
        case 'O':
            skipNumber();
            // ATO returns to data only after an escape with the call still up, answering with the
            // connect text; otherwise it falls through to the final OK.
            if (m_mode == Mode::OnlineCommand && m_offHook) {
                m_mode = Mode::Data;
                Result(script.connectText, toProgram);
                return;
            }
            break;
        case 'E':
            // E0 turns echo off; E, E1 or any other digit turns it on.
            m_echo = !(i < s.size() && s[i] == '0');
            skipNumber();
            break;
        case 'Z':
            skipNumber();
            GoOnHook();
            m_echo = true;
            break;
        case '&':
            // & takes one following character and then its digits, as in &F or &C1.
            if (i < s.size())
                ++i;
            skipNumber();
            break;
        case 'S':
            skipNumber();
            // S7?, S7=30 and a bare S7 are all skipped without storing anything.
            if (i < s.size() && s[i] == '?') {
                ++i;
            } else if (i < s.size() && s[i] == '=') {
                ++i;
                skipNumber();
            }
            break;
        default:
            skipNumber();
            break;
        }
    }
    // One OK answers the whole line after every command in it has been read, unless D or a
    // successful O has already answered.
    Result("OK", toProgram);
}

} // namespace sim
