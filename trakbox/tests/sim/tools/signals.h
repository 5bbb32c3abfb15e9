#pragma once

// Blocks SIGINT, SIGTERM and SIGHUP in every thread started afterwards; waitForStopSignal then
// takes them synchronously, so the simulator's destructor runs and the pty closes cleanly.
void blockStopSignals();
int waitForStopSignal();

#include <exception>
#include <iostream>
#include <string>

// Runs a simulated receiver until a stop signal: prints its port name first, and what an upload
// brought at the end, one waypoint a line.
template <typename Simulator, typename Config>
int serveUntilStopped(const char *program, const Config &config)
{
    blockStopSignals();
    try {
        Simulator simulator(config);
        std::cout << simulator.portName() << std::endl;
        waitForStopSignal();
        for (const auto &w : simulator.receivedWaypoints()) {
            if (w)
                std::cout << w->name << "," << w->latitude << "," << w->longitude << ","
                          << (w->altitude ? std::to_string(*w->altitude) : "") << "," << w->comment << "\n";
            else
                std::cout << "# a waypoint that does not decode\n";
        }
    } catch (const std::exception &e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
