#pragma once

// A telephone modem that answers Hayes AT commands on a pseudo-terminal,
// kept deliberately small and separate from the instrument simulator's own
// modem front: a second, independent reading of the command set, so that a
// mistake shared by the program and one simulator does not go unseen.
//
// The program opens DevicePath() as its serial port and talks to the modem.
// A dial that connects carries the bytes both ways between the program and
// the far end: a serial device given at start (a simulated instrument's
// line), opened for the call and closed when the call ends. The "+++"
// escape between guard times brings the modem back to commands with the
// call kept; ATH ends the call. The carrier can be dropped on command, as a
// telephone line that fails under a call.
//
// Plain C++ and POSIX only.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hayes {

// What the far end does when dialled.
enum class Answer {
    Connect,
    Busy,
    NoAnswer,
    NoDialtone,
    NoCarrier,
    Silence, // the dial rings on, until the program gives up and sends a character
};

class PtyHayesModem {
public:
    // `farEnd`: the serial device that a connected call reaches.
    explicit PtyHayesModem(std::string farEnd);
    ~PtyHayesModem();
    PtyHayesModem(const PtyHayesModem&) = delete;
    PtyHayesModem& operator=(const PtyHayesModem&) = delete;

    // Silence before and after "+++" that makes it an escape (S12; 1 s on
    // a real modem). Before Start.
    void SetGuardMs(int ms) { m_guardMs = ms; }

    bool Start(std::string& error);
    void Stop();
    // The device the program opens.
    const std::string& DevicePath() const { return m_devicePath; }

    // How the next dials are answered.
    void SetAnswer(Answer answer) { m_answer = answer; }
    // Commands are heard but not answered (a modem switched off behind a
    // live cable).
    void SetDeaf(bool deaf) { m_deaf = deaf; }
    // The carrier of the call is lost now: "NO CARRIER", the modem goes on
    // hook. Nothing happens without a call.
    void DropCarrier() { m_dropRequested = true; }
    // As DropCarrier, but the "NO CARRIER" crosses the program's next bytes
    // on the line: they reach the modem on hook, where they start a command
    // line, and the result follows them.
    void DropCarrierCrossingData()
    {
        m_dropCrossing = true;
        m_dropRequested = true;
    }
    // A result of an earlier call that reaches the program late: told just
    // before the answer to the next command the modem hears.
    void SetLateResult(const std::string& text)
    {
        std::lock_guard lock(m_lock);
        m_lateResult = text;
    }

    // What happened, for the test's checks.
    struct Counts {
        int dials = 0;
        int connects = 0;
        int hangUps = 0;  // ATH (or ATZ) with a call up
        int escapes = 0;  // "+++" taken as an escape
        int drops = 0;    // carriers dropped on command
        int dataToFarEnd = 0; // bytes carried to the far end
    };
    Counts GetCounts() const;
    std::vector<std::string> Commands() const; // every command line, as received
    std::string LastNumber() const;
    bool InCall() const;   // off hook with a carrier (in data or command mode)
    bool InDataMode() const;
    // Nothing the program sent is waiting to be heard or answered, and no
    // escape or dropped carrier is still to be told. A test's clock holds
    // its time until then, so that on a loaded machine the modem's answers
    // never come after the program's countdown for them has run out.
    bool Settled() const;

private:
    enum class Mode { Command, Dialling, Data, OnlineCommand };

    void Run();
    void FromProgram(const std::uint8_t* data, std::size_t size);
    void CommandByte(std::uint8_t b);
    void Execute(const std::string& line);
    void Dial(const std::string& number);
    void EndCall(); // on hook, far end closed
    void Reply(const std::string& text);
    void Send(const std::uint8_t* data, std::size_t size);
    void Tick();
    bool OpenFarEnd();

    const std::string m_farEndPath;
    int m_guardMs = 1000;
    std::atomic<Answer> m_answer{Answer::Connect};
    std::atomic<bool> m_deaf{false};
    std::atomic<bool> m_dropRequested{false};
    std::atomic<bool> m_dropCrossing{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hearing{false}; // from the poll that saw the program's bytes until they are answered

    int m_master = -1;
    int m_slave = -1; // held so that the line stays up while the program has it closed
    int m_farEnd = -1;
    std::string m_devicePath;
    std::thread m_thread;

    mutable std::mutex m_lock; // what the accessors read
    Mode m_mode = Mode::Command;
    bool m_echo = true;
    std::string m_line;
    int m_pluses = 0;
    std::int64_t m_lastDataMs = 0;
    std::int64_t m_plusMs = 0;
    Counts m_counts;
    std::vector<std::string> m_commands;
    std::string m_lastNumber;
    std::string m_lateResult;
    bool m_noCarrierDue = false; // a dropped carrier told after the program's next bytes
};

} // namespace hayes
