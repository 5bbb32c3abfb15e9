// A simulated Garmin receiver: prints its pseudo-terminal's name and answers on it until it is
// stopped with a signal.
#include "signals.h"
#include "trakboxsim/garminsimulator.h"
#include "trakboxsim/waypointlist.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// Writes the option summary to standard error; main calls it for --help, for any unknown option
// and after any parsing error.
void usage()
{
    std::cerr << "usage: garminsim [--type N] [--product N] [--version N] [--description TEXT]\n"
                 "                 [--protocols] [--waypoints FILE] [--ack-bytes 1|2] [--silent] [--trace]\n"
                 "                 [--position LAT,LON]\n"
                 "  --type        waypoint record type, 100-109 or 150-155 except 153 (default 103)\n"
                 "  --product     product id (default 77); --version software version in hundredths (350)\n"
                 "  --protocols   send a protocol array naming the type (default: none, as old units)\n"
                 "  --waypoints   NAME,LAT,LON[,ALT[,COMMENT]] lines, sent on a download request\n"
                 "  --position    degrees, answered to a position request (default: none)\n"
                 "  --trace       every packet to stderr; what an upload brings is printed at exit\n";
}

// Prints one line per packet on standard error: "<-" for packets from the host and "->" otherwise,
// the id padded to three places, the payload length in brackets, each byte as two hex digits, then
// a mark if the packet was damaged. For example, a packet from the host with id 10 and bytes 1, 2
// prints "<-  10 [ 2] 01 02".
void printPacket(const trakboxsim::GarminPacketLogEntry &p)
{
    std::fprintf(stderr, "%s %3u [%2zu]", p.direction == trakboxsim::Direction::FromHost ? "<-" : "->", p.id,
                 p.data.size());
    for (auto b : p.data)
        std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, "%s\n", p.damaged ? " (damaged)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    trakboxsim::GarminConfig config;
    // Kept apart and applied after the loop, so the array is built from the final type whatever
    // the order of --protocols and --type.
    bool protocols = false;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            // Takes the argument after the option and moves i past it, so the loop does not read
            // it as an option. At the end of argv it throws, and the catch below turns that into
            // the usage and exit 2.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::invalid_argument(std::string(arg) + " needs a value");
                return argv[++i];
            };
            // std::stoi throws on text that is not a number or is out of int range, and the catch
            // below reports it. Versions are given in hundredths, so --version 350 is 3.50.
            if (arg == "--type")
                config.waypointType = std::stoi(value());
            else if (arg == "--product")
                config.productId = static_cast<std::uint16_t>(std::stoi(value()));
            else if (arg == "--version")
                config.softwareVersion = static_cast<std::int16_t>(std::stoi(value()));
            else if (arg == "--description")
                config.description = value();
            else if (arg == "--protocols")
                protocols = true;
            else if (arg == "--waypoints") {
                std::ifstream file(value());
                if (!file)
                    throw std::invalid_argument("cannot read the waypoint file");
                config.waypoints = trakboxsim::readWaypointList(file);
            } else if (arg == "--ack-bytes")
                config.faults.ackDataBytes = std::stoi(value());
            else if (arg == "--position") {
                const std::string text = value();
                const auto comma = text.find(',');
                if (comma == std::string::npos)
                    throw std::invalid_argument("--position needs LAT,LON");
                config.position = {std::stod(text.substr(0, comma)), std::stod(text.substr(comma + 1))};
            } else if (arg == "--silent")
                config.faults.silent = true;
            else if (arg == "--trace")
                config.onPacket = printPacket;
            else {
                usage();
                return arg == "--help" || arg == "-h" ? 0 : 2;
            }
        }
        // Checked after the loop because --type may come before or after any other option.
        if (!trakboxsim::garmin::isWaypointType(config.waypointType))
            throw std::invalid_argument("no record layout for that type");
    } catch (const std::exception &e) {
        std::cerr << "garminsim: " << e.what() << "\n";
        usage();
        return 2;
    }
    if (protocols)
        config.protocols = trakboxsim::garminProtocolsFor(config.waypointType);

    // Returns 0 after a stop signal, or 1 if the simulator throws.
    return serveUntilStopped<trakboxsim::GarminSimulator>("garminsim", config);
}
