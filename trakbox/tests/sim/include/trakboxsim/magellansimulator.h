#pragma once

#include "trakboxsim/magellanprotocol.h"
#include "trakboxsim/pseudoterminal.h"
#include "trakboxsim/waypoint.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace trakboxsim {

struct MagellanFaults {
    bool silent = false;           // receives and logs, never sends anything
    int badChecksumOnSentence = 0; // the n-th sentence sent (from 1, PMGNCSM not counted, resends counted)
    int silentFromReceived = 0;    // from the n-th sentence received on (PMGNCSM not counted), no answer
    int silentAfterSent = 0;       // after the n-th sentence sent (PMGNCSM not counted), only acknowledgments
};

struct MagellanSentenceLogEntry {
    Direction direction = Direction::FromHost;
    std::string line; // as on the wire, CR LF included when it was there
    bool damaged = false;
};

struct MagellanConfig {
    std::string productCode = "19";
    std::string version = "3.12";
    std::string model = "SIMULATED GPS";
    std::vector<Waypoint> waypoints; // sent on PMGNCMD,WAYPOINT
    bool altitudeForm = true;        // PMGNWPL with altitude and unit, or the short form
    // The handshake at power-on, switched by PMGNCMD,HANDON and PMGNCMD,HANDOFF. While it is on,
    // the unit acknowledges every sentence with PMGNCSM and waits for the host's PMGNCSM after
    // each sentence it sends; while off, it does neither.
    bool handshake = false;
    MagellanFaults faults;
    std::function<void(const MagellanSentenceLogEntry &)> onSentence; // on the simulator's thread
    std::chrono::milliseconds ackTimeout{1000};
    int sendAttempts = 3;
};

// A Magellan receiver on its own pseudo-terminal, answering from its own thread from construction
// until destruction.
class MagellanSimulator {
public:
    explicit MagellanSimulator(MagellanConfig config);
    ~MagellanSimulator();
    MagellanSimulator(const MagellanSimulator &) = delete;
    MagellanSimulator &operator=(const MagellanSimulator &) = delete;

    const std::string &portName() const { return pty_.slaveName(); }
    const MagellanConfig &config() const { return config_; }

    std::vector<MagellanSentenceLogEntry> log() const;
    // Every PMGNWPL received, in order: the body and what it decodes to.
    std::vector<std::string> receivedSentences() const;
    std::vector<std::optional<Waypoint>> receivedWaypoints() const;
    int completedDownloads() const; // waypoint lists sent to the end sentence
    bool waitFor(const std::function<bool(const MagellanSimulator &)> &pred,
                 std::chrono::milliseconds timeout) const;

private:
    void run(std::stop_token stop);
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    void handle(const std::string &line);
    // Returns the checksum digits as they went out.
    std::string sendRaw(const std::string &body, bool acknowledgment);
    bool sendReliably(const std::string &body);
    void record(MagellanSentenceLogEntry entry);

    MagellanConfig config_;
    PseudoTerminal pty_;
    std::string buffer_;
    bool handshake_ = true;
    int receivedCount_ = 0;
    bool silenced_ = false; // a unit that stopped answering mid-transfer
    bool muted_ = false;    // one that only acknowledges
    int sentCount_ = 0;
    std::stop_token stop_;

    mutable std::mutex mutex_;
    std::vector<MagellanSentenceLogEntry> log_;
    std::vector<std::string> sentences_;
    std::vector<std::optional<Waypoint>> waypoints_;
    int downloads_ = 0;

    std::jthread thread_; // last: starts after everything it uses exists, joins first
};

} // namespace trakboxsim
