#pragma once

#include "trakboxsim/garminprotocol.h"
#include "trakboxsim/pseudoterminal.h"
#include "trakboxsim/waypoint.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace trakboxsim {

struct GarminProtocolEntry {
    char tag = 'A'; // 'P', 'L', 'A', 'D', ...
    std::uint16_t number = 0;
};

// Misbehaviour on demand. Packet numbers count from 1; 0 switches the fault off.
struct GarminFaults {
    int badChecksumOnPacket = 0; // the n-th packet sent (ACK and NAK not counted, resends counted)
    int missingDleOnPacket = 0;  // likewise, sent without its leading DLE
    int nakIncomingPacket = 0;   // the n-th packet received (ACK and NAK not counted) gets a NAK
    bool silent = false;         // receives and logs, never sends anything
    int silentFromReceived = 0;  // from the n-th packet received on (ACK and NAK not counted), no answer
    int silentAfterSent = 0;     // after the n-th packet sent (ACK and NAK not counted), only acknowledgments
    int ackDataBytes = 2;        // 2: "id,0"; 1: "id"
    std::vector<std::string> extendedProductData;  // non-empty: packet 248 before the protocol array
    std::optional<std::uint16_t> announcedRecords; // records count instead of the waypoint count
};

struct GarminPacketLogEntry {
    Direction direction = Direction::FromHost;
    std::uint8_t id = 0;
    std::vector<std::uint8_t> data;
    bool damaged = false; // sent with a fault, or received with a framing or checksum error
};

struct GarminConfig {
    std::uint16_t productId = 77;
    std::int16_t softwareVersion = 350; // hundredths
    std::string description = "SIMULATED GPS 3.50";
    // Empty: the unit sends no protocol array, as old units do.
    std::vector<GarminProtocolEntry> protocols;
    int waypointType = 103;          // record layout in both directions
    std::uint8_t textFill = ' ';     // padding of fixed-width text fields
    std::vector<Waypoint> waypoints; // sent on a download request
    // Degrees, sent as a D700 record on the "transfer position" command; none: the command is only
    // acknowledged, as by a unit without a fix.
    std::optional<std::array<double, 2>> position;
    GarminFaults faults;
    // Called on the simulator's thread for every packet, both ways.
    std::function<void(const GarminPacketLogEntry &)> onPacket;
    std::chrono::milliseconds ackTimeout{1000};
    int sendAttempts = 3;
};

// The protocol array of a unit that speaks L001, A010 and A100 with the given waypoint type.
std::vector<GarminProtocolEntry> garminProtocolsFor(int waypointType);

// A Garmin receiver on its own pseudo-terminal, answering from its own thread from construction
// until destruction.
class GarminSimulator {
public:
    explicit GarminSimulator(GarminConfig config);
    ~GarminSimulator();
    GarminSimulator(const GarminSimulator &) = delete;
    GarminSimulator &operator=(const GarminSimulator &) = delete;

    const std::string &portName() const { return pty_.slaveName(); }
    const GarminConfig &config() const { return config_; }

    std::vector<GarminPacketLogEntry> log() const;
    // Every waypoint packet of every upload, in order: the raw record and what it decodes to
    // (empty when it does not decode with the configured type).
    std::vector<std::vector<std::uint8_t>> receivedRecords() const;
    std::vector<std::optional<Waypoint>> receivedWaypoints() const;
    std::vector<std::uint16_t> receivedRecordCounts() const; // the numbers of the records packets
    int completedUploads() const;                            // transfer-complete packets received
    int completedDownloads() const; // downloads sent to the end with every packet acknowledged
    // Waits until pred(*this) holds or the timeout passes; tells which.
    bool waitFor(const std::function<bool(const GarminSimulator &)> &pred,
                 std::chrono::milliseconds timeout) const;

private:
    void run(std::stop_token stop);
    std::optional<garmin::FrameResult> receive(std::chrono::milliseconds timeout);
    void handle(const garmin::FrameResult &packet);
    void sendAck(std::uint8_t id);
    void sendRaw(std::uint8_t id, const std::vector<std::uint8_t> &data, bool ack);
    bool sendReliably(std::uint8_t id, const std::vector<std::uint8_t> &data);
    void sendWaypoints();
    void record(GarminPacketLogEntry entry);

    GarminConfig config_;
    PseudoTerminal pty_;
    garmin::FrameDecoder decoder_;
    std::vector<garmin::FrameResult> pending_;
    int sentCount_ = 0;
    int receivedCount_ = 0;
    bool silenced_ = false; // a unit that stopped answering mid-transfer
    bool muted_ = false;    // one that only acknowledges
    std::stop_token stop_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<GarminPacketLogEntry> log_;
    std::vector<std::vector<std::uint8_t>> records_;
    std::vector<std::optional<Waypoint>> waypoints_;
    std::vector<std::uint16_t> recordCounts_;
    int uploads_ = 0;
    int downloads_ = 0;

    std::jthread thread_; // last: starts after everything it uses exists, joins first
};

} // namespace trakboxsim
