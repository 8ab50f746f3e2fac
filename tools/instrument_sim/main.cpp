// A simulated instrument on a pseudo-terminal, for trying the program and
// its link without hardware:
//
//   instrument_sim --family vkt --address 1 [--format A|B] [--version N] [--model N]
//                  [--block CMD:HEX]...
//                  [--archive CAPACITY:SIZE:COUNT] [--meter-step N]
//                  [--current-harmonics W[,W...]] [fault...]
//                  [--modem [--dial-answer ANSWER] [--guard MS]]
//
// prints the path of the line to open as the port, then answers until
// interrupted (or until its standard input closes, with --stdin).
#include "tools/instrument_sim/PtySimulator.h"
#include "tools/instrument_sim/SimArchive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Polled by main; written by the signal handler and by the stdin watcher thread, hence atomic.
std::atomic<bool> g_quit{false};

void OnSignal(int)
{
    g_quit = true;
}

// Returns 2, the exit status main uses for every bad argument.
int Usage()
{
    std::fprintf(stderr,
                 "usage: instrument_sim --family qorin|duskar|vk|vkr|vkt [--address N] [--format A|B]\n"
                 "                      [--version N] [--model N] [--block CMD:HEX]... [--archive CAPACITY:SIZE:COUNT]\n"
                 "                      [--meter-step N] [--current-harmonics W[,W...]]\n"
                 "                      [--silence] [--late MS] [--stray N] [--bad-sum] [--wrong-address]\n"
                 "                      [--refuse] [--extra N] [--close] [--fault-replies N] [--stdin] [--log]\n"
                 "                      [--modem [--dial-answer connect|busy|no-carrier|no-dialtone|no-answer|error|silence]\n"
                 "                               [--guard MS]]\n"
                 "Faults apply to the first --fault-replies replies (default: all).\n"
                 "An analyser holds a recording of a day and both current profiles unless\n"
                 "--archive writes COUNT records of SIZE bytes into a ring of CAPACITY records.\n"
                 "--meter-step N makes an analyser's meter counters grow by N units at every reading\n"
                 "(a little more for each following energy) and a meter reset date its new period now.\n"
                 "--current-harmonics W,... gives every current harmonic of a VKT's values replies the\n"
                 "word W (units of 0.0002 A), the next reply the next word, the last one held after.\n"
                 "--modem puts a Hayes modem in front of the instrument: dial it (ATD) to reach it.\n"
                 "--log writes every request and its replies in hex to standard error.\n");
    return 2;
}

bool ParseDialAnswer(const std::string& name, sim::DialAnswer& answer)
{
    // A name that is not in the table leaves answer untouched and returns false.
    static const struct {
        const char* name;
        sim::DialAnswer answer;
    } kAnswers[] = {
        {"connect", sim::DialAnswer::Connect},       {"busy", sim::DialAnswer::Busy},
        {"no-carrier", sim::DialAnswer::NoCarrier},  {"no-dialtone", sim::DialAnswer::NoDialtone},
        {"no-answer", sim::DialAnswer::NoAnswer},    {"error", sim::DialAnswer::Error},
        {"silence", sim::DialAnswer::Silence},
    };
    for (const auto& a : kAnswers) {
        if (name == a.name) {
            answer = a.answer;
            return true;
        }
    }
    return false;
}

// Comma-separated 16-bit words.
bool ParseWords(const char* text, std::vector<std::uint16_t>& words)
{
    // Each item goes through strtoul with base 0, so "0x1F" is read as hex and "017" as octal. An
    // empty item (as in "1,,2" or a trailing comma), trailing characters or a value above 0xFFFF
    // fails the whole list. Example: "100,0x200" gives {100, 512}.
    words.clear();
    const std::string all = text;
    std::size_t from = 0;
    while (from <= all.size()) {
        // find returns npos after the last comma, which is clamped to the size; from then becomes
        // size + 1, which ends the loop, so the loop runs once more than there are commas.
        const std::size_t comma = std::min(all.find(',', from), all.size());
        const std::string item = all.substr(from, comma - from);
        char* end = nullptr;
        const unsigned long w = std::strtoul(item.c_str(), &end, 0);
        if (item.empty() || *end != '\0' || w > 0xFFFF)
            return false;
        words.push_back(std::uint16_t(w));
        from = comma + 1;
    }
    return !words.empty();
}

} // namespace

int main(int argc, char** argv)
{
    // Only the family must be given. The value -1 marks version, model and faultReplies as not
    // given.
    sim::Family family = sim::Family::VK;
    bool familyGiven = false;
    int address = 1;
    std::string format;
    sim::Faults faults;
    int faultReplies = -1;
    bool watchStdin = false;
    bool logFrames = false;
    int version = -1;
    int meterStep = 0;
    std::vector<std::uint16_t> currentHarmonics;
    int model = -1;
    std::vector<std::pair<unsigned, sim::Bytes>> blocks;
    unsigned long capacity = 0, recordSize = 0, records = 0;
    bool modem = false;
    sim::ModemScript script;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // value() consumes the next argument, or yields null when none is left.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto number = [&](int& out) {
            const char* v = value();
            if (!v)
                return false;
            // atoi reads text that is not a number as 0, so --late x sets 0.
            out = std::atoi(v);
            return true;
        };
        if (arg == "--family") {
            const char* v = value();
            if (!v || !sim::ParseFamily(v, family))
                return Usage();
            familyGiven = true;
        } else if (arg == "--address") {
            if (!number(address) || address < 0 || address > 255)
                return Usage();
        } else if (arg == "--format") {
            const char* v = value();
            if (!v)
                return Usage();
            format = v;
        } else if (arg == "--version") {
            if (!number(version) || version < 0 || version > 0xFFFF)
                return Usage();
        } else if (arg == "--model") {
            if (!number(model) || model < 0 || model > 0xFFFF)
                return Usage();
        } else if (arg == "--block") {
            // A memory block's bytes, e.g. a controller's settings image.
            const char* v = value();
            unsigned command = 0;
            int used = 0;
            // %n stores how far the scan got only after the colon has matched, so used stays 0
            // without a colon; %n is not counted in sscanf's result, hence the check against 1.
            // Example: "A3:0102" gives command 0xA3, used 3 and hex "0102".
            if (!v || std::sscanf(v, "%x:%n", &command, &used) != 1 || used == 0 || command > 0xFF)
                return Usage();
            const std::string hex = v + used;
            // The hex must have an even number of digits; it is turned into bytes pair by pair, so
            // "0102" becomes {0x01, 0x02}.
            if (hex.empty() || hex.size() % 2 != 0
                || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return Usage();
            sim::Bytes bytes;
            for (std::size_t k = 0; k < hex.size(); k += 2)
                bytes.push_back(std::uint8_t(std::strtoul(hex.substr(k, 2).c_str(), nullptr, 16)));
            blocks.emplace_back(command, std::move(bytes));
        } else if (arg == "--archive") {
            const char* v = value();
            // All three numbers are needed, and capacity and size must be nonzero; COUNT may be 0
            // or larger than CAPACITY.
            if (!v || std::sscanf(v, "%lu:%lu:%lu", &capacity, &recordSize, &records) != 3 || capacity == 0
                || recordSize == 0)
                return Usage();
        } else if (arg == "--silence") {
            faults.silence = true;
        } else if (arg == "--late") {
            if (!number(faults.lateMs))
                return Usage();
        } else if (arg == "--stray") {
            if (!number(faults.strayBytes))
                return Usage();
        } else if (arg == "--bad-sum") {
            faults.badChecksum = true;
        } else if (arg == "--wrong-address") {
            faults.wrongAddress = true;
        } else if (arg == "--refuse") {
            faults.refusal = true;
        } else if (arg == "--extra") {
            if (!number(faults.extraBytes))
                return Usage();
        } else if (arg == "--close") {
            faults.closeLine = true;
        } else if (arg == "--fault-replies") {
            if (!number(faultReplies))
                return Usage();
        } else if (arg == "--modem") {
            // --dial-answer and --guard fill the script even without --modem, but the script is
            // only used when --modem is given.
            modem = true;
        } else if (arg == "--dial-answer") {
            const char* v = value();
            if (!v || !ParseDialAnswer(v, script.answer))
                return Usage();
        } else if (arg == "--guard") {
            if (!number(script.guardMs) || script.guardMs < 0)
                return Usage();
        } else if (arg == "--meter-step") {
            if (!number(meterStep) || meterStep < 0)
                return Usage();
        } else if (arg == "--current-harmonics") {
            // Words of 0.0002 A of the instrument's input, one per values reply.
            const char* v = value();
            if (!v || !ParseWords(v, currentHarmonics))
                return Usage();
        } else if (arg == "--log") {
            logFrames = true;
        } else if (arg == "--stdin") {
            watchStdin = true;
        } else {
            return Usage();
        }
    }
    if (!familyGiven)
        return Usage();

    // An empty --format keeps the family's default, A or B in either case overrides it, and
    // anything else is a usage error.
    sim::Format frameFormat = sim::DefaultFormat(family);
    if (format == "A" || format == "a")
        frameFormat = sim::Format::A;
    else if (format == "B" || format == "b")
        frameFormat = sim::Format::B;
    else if (!format.empty())
        return Usage();

    // The address was range-checked to 0..255, so the narrowing keeps its value.
    sim::Instrument instrument(family, std::uint8_t(address), frameFormat);
    if (version >= 0)
        instrument.SetVersion(std::uint16_t(version));
    if (model >= 0) {
        // The identification's model word, big-endian: the controllers'
        // models differ in their outputs and sections.
        instrument.identification[2] = std::uint8_t(model >> 8);
        instrument.identification[3] = std::uint8_t(model);
    }
    // The family's memory is installed before the --block replacements, because they only
    // overwrite blocks that already exist with the same size.
    sim::ServeDefaultMemory(instrument);
    instrument.meterStep = std::uint32_t(meterStep);
    instrument.currentHarmonics = currentHarmonics;
    for (auto& [command, bytes] : blocks) {
        // A block of another size than the family's would not be served.
        auto held = instrument.blocks.find(std::uint8_t(command));
        // A --block for a command the instrument holds no block for is reported as taking 0 bytes;
        // either mismatch ends the program with status 2.
        if (held == instrument.blocks.end() || held->second.size() != bytes.size()) {
            std::fprintf(stderr, "instrument_sim: block %02X takes %zu bytes\n", command,
                         held == instrument.blocks.end() ? std::size_t(0) : held->second.size());
            return 2;
        }
        held->second = std::move(bytes);
    }
    // Without --archive capacity is 0, and area 0 stays as the default memory left it.
    if (capacity > 0)
        instrument.FillArchive(0, capacity, recordSize, records);
    sim::PtySimulator line;
    line.AddInstrument(instrument);
    if (modem)
        line.UseModem(script);
    // A faultReplies of -1 (no --fault-replies) makes the faults apply to every reply, as the
    // usage text says.
    line.SetFaults(faults, faultReplies);
    if (logFrames)
        line.SetExchangeLog([](const sim::Frame& request, const std::vector<sim::Bytes>& replies) {
            std::fprintf(stderr, "> %02X %02X", unsigned(request.address), unsigned(request.command));
            for (std::uint8_t b : request.data)
                std::fprintf(stderr, " %02X", unsigned(b));
            std::fprintf(stderr, "\n");
            for (const sim::Bytes& reply : replies) {
                std::fprintf(stderr, "<");
                for (std::uint8_t b : reply)
                    std::fprintf(stderr, " %02X", unsigned(b));
                std::fprintf(stderr, "\n");
            }
            std::fflush(stderr);
        });
    std::string error;
    if (!line.Start(error)) {
        std::fprintf(stderr, "instrument_sim: %s\n", error.c_str());
        return 1;
    }
    // The path is flushed at once, so a process reading standard output can open the port while
    // the simulator keeps running.
    std::printf("%s\n", line.SlavePath().c_str());
    std::fflush(stdout);

    // The handlers are installed only after the path is printed; until then SIGINT and SIGTERM
    // keep their default action.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (watchStdin) {
        // A detached thread reads and discards standard input until end of file or an error, then
        // asks the main loop to quit, so a parent that closes the pipe stops the simulator.
        std::thread([] {
            char c;
            while (::read(STDIN_FILENO, &c, 1) > 0) {
            }
            g_quit = true;
        }).detach();
    }
    // The flag is polled every 50 ms, so Stop runs on the main thread within about that time of a
    // signal.
    while (!g_quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    line.Stop();
    return 0;
}
