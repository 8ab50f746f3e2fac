// A Hayes modem on a pseudo-terminal in front of a serial device, for
// trying the program's modem lines without a telephone line:
//
//   hayes_modem FAR_END [--answer connect|busy|no-answer|no-dialtone|no-carrier|silence] [--guard MS]
//
// prints the path of the modem's line (the port to make a modem line), then
// answers until interrupted. A connected call reaches FAR_END, e.g. the line
// that `instrument_sim` prints.
#include "tools/hayes_modem/PtyHayesModem.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_quit{false};

void OnSignal(int)
{
    g_quit = true;
}

int Usage()
{
    std::fprintf(stderr, "usage: hayes_modem FAR_END [--answer connect|busy|no-answer|no-dialtone|no-carrier|silence]"
                         " [--guard MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return Usage();
    hayes::PtyHayesModem modem(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--answer" && i + 1 < argc) {
            const std::string a = argv[++i];
            if (a == "connect")
                modem.SetAnswer(hayes::Answer::Connect);
            else if (a == "busy")
                modem.SetAnswer(hayes::Answer::Busy);
            else if (a == "no-answer")
                modem.SetAnswer(hayes::Answer::NoAnswer);
            else if (a == "no-dialtone")
                modem.SetAnswer(hayes::Answer::NoDialtone);
            else if (a == "no-carrier")
                modem.SetAnswer(hayes::Answer::NoCarrier);
            else if (a == "silence")
                modem.SetAnswer(hayes::Answer::Silence);
            else
                return Usage();
        } else if (arg == "--guard" && i + 1 < argc) {
            modem.SetGuardMs(std::atoi(argv[++i]));
        } else {
            return Usage();
        }
    }
    std::string error;
    if (!modem.Start(error)) {
        std::fprintf(stderr, "hayes_modem: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", modem.DevicePath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    modem.Stop();
    return 0;
}
