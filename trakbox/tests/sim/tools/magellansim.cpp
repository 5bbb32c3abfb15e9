// A simulated Magellan receiver: prints its pseudo-terminal's name and answers on it until it is
// stopped with a signal.
#include "signals.h"
#include "trakboxsim/magellansimulator.h"
#include "trakboxsim/waypointlist.h"

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void usage()
{
    std::cerr << "usage: magellansim [--model TEXT] [--version TEXT] [--product TEXT] [--waypoints FILE]\n"
                 "                   [--short-form] [--silent] [--trace]\n"
                 "  --waypoints   NAME,LAT,LON[,ALT[,COMMENT]] lines, sent on a download request\n"
                 "  --short-form  waypoint sentences without the altitude fields\n"
                 "  --trace       every sentence to stderr; what an upload brings is printed at exit\n";
}

void printSentence(const trakboxsim::MagellanSentenceLogEntry &s)
{
    // Trailing newlines and carriage returns are stripped, so each sentence prints as one line
    // with its direction arrow before it and any damage mark after it.
    std::string line = s.line;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::cerr << (s.direction == trakboxsim::Direction::FromHost ? "<- " : "-> ") << line
              << (s.damaged ? " (damaged)" : "") << "\n";
}

} // namespace

// Options are read in one pass into the config. Any exception, such as an unreadable waypoint
// file, ends the program with the usage and exit 2 before a pty is opened.
int main(int argc, char **argv)
{
    trakboxsim::MagellanConfig config;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            // Yields the argument after the option and moves i past it; an option at the end of
            // argv throws instead.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::invalid_argument(std::string(arg) + " needs a value");
                return argv[++i];
            };
            if (arg == "--model")
                config.model = value();
            else if (arg == "--version")
                config.version = value();
            else if (arg == "--product")
                config.productCode = value();
            else if (arg == "--waypoints") {
                // The file is opened by the name given; if it cannot be read the code throws, so a
                // missing file gives exit 2.
                std::ifstream file(value());
                if (!file)
                    throw std::invalid_argument("cannot read the waypoint file");
                config.waypoints = trakboxsim::readWaypointList(file);
            } else if (arg == "--short-form")
                config.altitudeForm = false;
            else if (arg == "--silent")
                config.faults.silent = true;
            else if (arg == "--trace")
                config.onSentence = printSentence;
            else {
                usage();
                // --help and -h exit 0 and any other unknown argument exits 2, without the
                // simulator ever being started.
                return arg == "--help" || arg == "-h" ? 0 : 2;
            }
        }
    } catch (const std::exception &e) {
        std::cerr << "magellansim: " << e.what() << "\n";
        usage();
        return 2;
    }

    // Blocks the stop signals, prints the port name, serves until SIGINT, SIGTERM or SIGHUP, then
    // prints any uploaded waypoints.
    return serveUntilStopped<trakboxsim::MagellanSimulator>("magellansim", config);
}
