/*
 * Simulates a receiver at the far end of a pseudo-terminal, speaking the framed packet protocol on
 * a worker thread started by the constructor. run() pulls decoded frames through receive(), which
 * logs each one and queues them in pending_; handle() acknowledges good packets, keeps uploaded
 * record counts and waypoints, and answers product requests and download commands through
 * sendReliably(), which waits for the host's ACK and retries on NAK. Fault settings let sendRaw()
 * and handle() damage, drop or refuse packets at chosen counts. Tests read the state through
 * locked accessors or wait on it with waitFor().
 */
#include "trakboxsim/garminsimulator.h"

#include <exception>

namespace trakboxsim {

using namespace garmin;
using namespace std::chrono_literals;

std::vector<GarminProtocolEntry> garminProtocolsFor(int waypointType)
{
    // Fixed P, L and A entries, plus a D entry carrying the given waypoint type number.
    return {{'P', 0}, {'L', 1}, {'A', 10}, {'A', 100}, {'D', static_cast<std::uint16_t>(waypointType)}};
}

GarminSimulator::GarminSimulator(GarminConfig config)
    : config_(std::move(config)), thread_([this](std::stop_token stop) { run(stop); })
{
}

GarminSimulator::~GarminSimulator()
{
    // The worker is stopped and joined first, as run() uses pty_, decoder_ and the collected
    // state.
    thread_.request_stop();
    thread_.join();
}

void GarminSimulator::run(std::stop_token stop)
{
    // Kept so receive() and sendReliably(), reached from inside handle(), see a stop request as
    // well.
    stop_ = stop;
    try {
        while (!stop.stop_requested()) {
            if (auto packet = receive(50ms))
                handle(*packet);
        }
    } catch (const std::exception &) {
        // A host that stopped reading; the unit falls silent like one that was switched off.
    }
}

void GarminSimulator::record(GarminPacketLogEntry entry)
{
    // The callback runs on the worker thread before mutex_ is taken, so it can call the accessors
    // without deadlock.
    if (config_.onPacket)
        config_.onPacket(entry);
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
    changed_.notify_all();
}

std::optional<FrameResult> GarminSimulator::receive(std::chrono::milliseconds timeout)
{
    // One read can complete several frames; all are logged, errors included, and queued in
    // pending_ so the rest wait for later calls instead of being lost. Reads last at most 50 ms so
    // a stop is seen quickly; nullopt comes back at the deadline or on stop.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pending_.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left <= 0ms || stop_.stop_requested())
            return std::nullopt;
        auto bytes = pty_.read(std::min(left, 50ms));
        for (auto &frame : decoder_.feed(bytes)) {
            record({Direction::FromHost, frame.id, frame.data, frame.error.has_value()});
            pending_.push_back(std::move(frame));
        }
    }
    FrameResult next = std::move(pending_.front());
    pending_.erase(pending_.begin());
    return next;
}

void GarminSimulator::sendRaw(std::uint8_t id, const std::vector<std::uint8_t> &data, bool ack)
{
    // ack marks ACK and NAK replies: they are not counted in sentCount_, never damaged by the
    // faults, and still go out once muted_ is set. A silent config or silenced_ suppresses
    // everything; a failed write throws and ends run()'s loop.
    if (config_.faults.silent || silenced_ || (muted_ && !ack))
        return;
    auto frame = encodeFrame(id, data);
    bool damaged = false;
    if (!ack) {
        ++sentCount_;
        // Flips bit 0 of the byte before the DLE ETX trailer; if that turns it into a DLE, bit 1
        // is flipped too, so the byte needs no doubling.
        if (sentCount_ == config_.faults.badChecksumOnPacket) {
            frame[frame.size() - 3] ^= 0x01;
            if (frame[frame.size() - 3] == Dle) // keep the damaged frame well formed
                frame[frame.size() - 3] ^= 0x03;
            damaged = true;
        }
        if (sentCount_ == config_.faults.missingDleOnPacket) {
            frame.erase(frame.begin());
            damaged = true;
        }
    }
    // The log keeps the clean payload, with only the flag telling that the frame on the line was
    // damaged.
    record({Direction::ToHost, id, data, damaged});
    if (!pty_.write(frame))
        throw std::runtime_error("host stopped reading");
    // muted_ is set after packet silentAfterSent goes out, so that packet is sent and every later
    // one except ACK and NAK is dropped.
    if (!ack && sentCount_ == config_.faults.silentAfterSent)
        muted_ = true;
}

void GarminSimulator::sendAck(std::uint8_t id)
{
    std::vector<std::uint8_t> data{id};
    // With ackDataBytes of 2 or more a zero byte follows the acknowledged id; otherwise the ACK
    // carries the id alone.
    if (config_.faults.ackDataBytes >= 2)
        data.push_back(0);
    sendRaw(pid::Ack, data, true);
}

// Up to sendAttempts sends, each waiting ackTimeout. Damaged incoming frames are skipped here
// without a NAK, a NAK starts the next attempt, and any ACK counts as success whatever id it
// names. Example: with 3 attempts and a host that NAKs every time, the packet goes out three times
// and false comes back.
bool GarminSimulator::sendReliably(std::uint8_t id, const std::vector<std::uint8_t> &data)
{
    if (config_.faults.silent)
        return false;
    for (int attempt = 0; attempt < config_.sendAttempts; ++attempt) {
        sendRaw(id, data, false);
        auto deadline = std::chrono::steady_clock::now() + config_.ackTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto reply = receive(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()));
            if (!reply) {
                if (stop_.stop_requested())
                    return false;
                continue;
            }
            if (reply->error)
                continue;
            if (reply->id == pid::Ack)
                return true;
            if (reply->id == pid::Nak)
                break;
            // The host started something else: answer it and give this transfer up.
            handle(*reply);
            return false;
        }
    }
    return false;
}

void GarminSimulator::handle(const FrameResult &packet)
{
    if (packet.error) {
        // Only checksum and escape errors get a NAK; a frame with a bad trailer is dropped
        // unanswered.
        if (packet.error == FrameError::BadChecksum || packet.error == FrameError::BadEscape)
            sendRaw(pid::Nak, {packet.id, 0}, true);
        return;
    }
    if (packet.id == pid::Ack || packet.id == pid::Nak)
        return; // late or duplicate answers to something already given up
    // Accepted packets count from 1: silentFromReceived N silences the unit from packet N on,
    // before it is answered, and nakIncomingPacket N NAKs packet N instead of handling it.
    ++receivedCount_;
    if (config_.faults.silentFromReceived > 0 && receivedCount_ >= config_.faults.silentFromReceived)
        silenced_ = true;
    if (silenced_)
        return;
    if (receivedCount_ == config_.faults.nakIncomingPacket) {
        sendRaw(pid::Nak, {packet.id, 0}, true);
        return;
    }
    const auto &d = packet.data;
    // Keep what came before acknowledging, so a host that has its ACK sees the state complete.
    if (packet.id == pid::Records && d.size() >= 2) {
        std::lock_guard lock(mutex_);
        // The announced count is the first two bytes, least significant first.
        recordCounts_.push_back(static_cast<std::uint16_t>(d[0] | d[1] << 8));
    } else if (packet.id == pid::Waypoint) {
        std::lock_guard lock(mutex_);
        records_.push_back(d);
        // A record that doesn't fit the configured layout is kept as nullopt beside its raw bytes,
        // so both lists stay the same length.
        waypoints_.push_back(decodeWaypoint(config_.waypointType, d));
    } else if (packet.id == pid::TransferComplete) {
        std::lock_guard lock(mutex_);
        ++uploads_;
    }
    changed_.notify_all();
    sendAck(packet.id);

    // After the ACK: product data (product id and software version as little-endian 16-bit values,
    // then the zero-terminated description), optional extended strings each zero-terminated, then
    // the protocol array of a tag byte and a 16-bit number per entry. Each step goes out only if
    // the one before was acknowledged.
    if (packet.id == pid::ProductRequest) {
        std::vector<std::uint8_t> product{static_cast<std::uint8_t>(config_.productId),
                                          static_cast<std::uint8_t>(config_.productId >> 8),
                                          static_cast<std::uint8_t>(config_.softwareVersion),
                                          static_cast<std::uint8_t>(config_.softwareVersion >> 8)};
        product.insert(product.end(), config_.description.begin(), config_.description.end());
        product.push_back(0);
        if (!sendReliably(pid::ProductData, product))
            return;
        if (!config_.faults.extendedProductData.empty()) {
            std::vector<std::uint8_t> extended;
            for (const auto &text : config_.faults.extendedProductData) {
                extended.insert(extended.end(), text.begin(), text.end());
                extended.push_back(0);
            }
            if (!sendReliably(pid::ExtendedProductData, extended))
                return;
        }
        if (!config_.protocols.empty()) {
            std::vector<std::uint8_t> array;
            for (const auto &entry : config_.protocols) {
                array.push_back(static_cast<std::uint8_t>(entry.tag));
                array.push_back(static_cast<std::uint8_t>(entry.number));
                array.push_back(static_cast<std::uint8_t>(entry.number >> 8));
            }
            sendReliably(pid::ProtocolArray, array);
        }
    } else if (packet.id == pid::CommandData && d.size() >= 2 &&
               (d[0] | d[1] << 8) == CommandTransferWaypoints) {
        sendWaypoints();
    } else if (packet.id == pid::CommandData && d.size() >= 2 &&
               (d[0] | d[1] << 8) == CommandTransferPosition && config_.position) {
        sendReliably(pid::PositionData, encodePosition((*config_.position)[0], (*config_.position)[1]));
    }
}

void GarminSimulator::sendWaypoints()
{
    // announcedRecords can make the count differ from the records that follow. An unacknowledged
    // packet ends the transfer, and downloads_ grows only when TransferComplete, carrying the
    // command's low byte and a zero, is acknowledged.
    auto count =
        config_.faults.announcedRecords.value_or(static_cast<std::uint16_t>(config_.waypoints.size()));
    if (!sendReliably(pid::Records,
                      {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)}))
        return;
    for (const auto &w : config_.waypoints) {
        if (!sendReliably(pid::Waypoint, encodeWaypoint(config_.waypointType, w, config_.textFill)))
            return;
    }
    if (!sendReliably(pid::TransferComplete, {static_cast<std::uint8_t>(CommandTransferWaypoints), 0}))
        return;
    std::lock_guard lock(mutex_);
    ++downloads_;
    changed_.notify_all();
}

std::vector<GarminPacketLogEntry> GarminSimulator::log() const
{
    // Each accessor returns a copy taken under mutex_, so tests can read while the worker keeps
    // changing the state.
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::vector<std::uint8_t>> GarminSimulator::receivedRecords() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::optional<Waypoint>> GarminSimulator::receivedWaypoints() const
{
    std::lock_guard lock(mutex_);
    return waypoints_;
}

std::vector<std::uint16_t> GarminSimulator::receivedRecordCounts() const
{
    std::lock_guard lock(mutex_);
    return recordCounts_;
}

int GarminSimulator::completedUploads() const
{
    std::lock_guard lock(mutex_);
    return uploads_;
}

int GarminSimulator::completedDownloads() const
{
    std::lock_guard lock(mutex_);
    return downloads_;
}

bool GarminSimulator::waitFor(const std::function<bool(const GarminSimulator &)> &pred,
                              std::chrono::milliseconds timeout) const
{
    // The predicate takes the lock itself, so wake up now and then rather than risk a missed notify.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred(*this)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Each round waits at most 20 ms and the deadline is checked only between rounds, so a
        // call can overrun timeout by about one round and one pred call.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20ms);
    }
    return true;
}

} // namespace trakboxsim
