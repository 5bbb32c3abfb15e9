/*
 * Simulates a receiver speaking the line protocol over a pseudo-terminal, on a worker thread
 * started by the constructor. run() takes whole lines from readLine(), which buffers partial input
 * and logs each line, and hands them to handle(), which stores uploaded waypoints, acknowledges
 * sentences while the handshake is on and answers version and download commands. Replies go
 * through sendReliably(), which with the handshake on waits for a PMGNCSM naming the sent checksum
 * and resends otherwise. handshake_ starts from the config and is switched by HANDON and HANDOFF;
 * fault settings make sendRaw() and handle() damage or withhold sentences at chosen counts.
 */
#include "trakboxsim/magellansimulator.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace trakboxsim {

using namespace magellan;
using namespace std::chrono_literals;

MagellanSimulator::MagellanSimulator(MagellanConfig config)
    : config_(std::move(config)), handshake_(config_.handshake),
      thread_([this](std::stop_token stop) { run(stop); })
{
}

MagellanSimulator::~MagellanSimulator()
{
    thread_.request_stop();
    thread_.join();
}

void MagellanSimulator::run(std::stop_token stop)
{
    // Kept so readLine() and sendReliably(), reached from inside handle(), see a stop request as
    // well.
    stop_ = stop;
    try {
        while (!stop.stop_requested()) {
            if (auto line = readLine(50ms))
                handle(*line);
        }
    } catch (const std::exception &) {
        // A host that stopped reading; the unit falls silent like one that was switched off.
    }
}

void MagellanSimulator::record(MagellanSentenceLogEntry entry)
{
    // The callback runs on the worker thread before mutex_ is taken; nothing is notified here, as
    // waitFor polls.
    if (config_.onSentence)
        config_.onSentence(entry);
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
}

std::optional<std::string> MagellanSimulator::readLine(std::chrono::milliseconds timeout)
{
    // buffer_ keeps bytes past the last newline between calls, so a sentence split across reads is
    // joined. A returned line starts at its "$" and still ends in its newline; a line with no "$"
    // is dropped unlogged, and one is logged as damaged when it doesn't parse or checksumOk is
    // false.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end + 1);
            buffer_.erase(0, end + 1);
            // Anything before the "$" is line noise, not part of the sentence.
            auto dollar = line.find('$');
            if (dollar == std::string::npos)
                continue;
            line.erase(0, dollar);
            auto parsed = parseLine(line);
            record({Direction::FromHost, line, !parsed || !parsed->checksumOk});
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left <= 0ms || stop_.stop_requested())
            return std::nullopt;
        // Reads last at most 50 ms so a stop request is seen quickly.
        auto bytes = pty_.read(std::min(left, 50ms));
        buffer_.append(bytes.begin(), bytes.end());
    }
}

std::string MagellanSimulator::sendRaw(const std::string &body, bool acknowledgment)
{
    std::string line = frame(body);
    // Returns the two checksum digits as put on the line, which sit just before CR LF, and the
    // damaged ones when this sentence was chosen; they come back even when nothing is sent, so
    // sendReliably always has a value to compare.
    std::string digits = line.substr(line.size() - 4, 2);
    if (config_.faults.silent || silenced_ || (muted_ && !acknowledgment))
        return digits;
    bool damaged = false;
    // The counter moves only for non-acknowledgment sentences actually sent; XOR with 0x5A always
    // changes the value, so the damaged digits never match the true ones.
    if (!acknowledgment && ++sentCount_ == config_.faults.badChecksumOnSentence) {
        char wrong[3];
        std::snprintf(wrong, sizeof wrong, "%02X", checksum(body) ^ 0x5A);
        digits = wrong;
        line.replace(line.size() - 4, 2, digits);
        damaged = true;
    }
    record({Direction::ToHost, line, damaged});
    if (!pty_.write(line))
        throw std::runtime_error("host stopped reading");
    // muted_ is set after sentence silentAfterSent goes out, so it is sent and every later one but
    // acknowledgments is dropped.
    if (!acknowledgment && sentCount_ == config_.faults.silentAfterSent)
        muted_ = true;
    return digits;
}

// With the handshake off a single send counts as delivered. With it on, up to sendAttempts sends
// each wait ackTimeout: a PMGNCSM with the expected digits, compared upper-cased, returns true,
// any other PMGNCSM sends again, unparseable lines are skipped, and any other sentence is handled
// and ends the transfer with false.
bool MagellanSimulator::sendReliably(const std::string &body)
{
    if (config_.faults.silent)
        return false;
    if (!handshake_) {
        sendRaw(body, false);
        return true;
    }
    for (int attempt = 0; attempt < config_.sendAttempts; ++attempt) {
        // Compared with the checksum as it went out: a host that acknowledges what a damaged
        // sentence really sums to gets it again.
        std::string expected = sendRaw(body, false);
        auto deadline = std::chrono::steady_clock::now() + config_.ackTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()));
            if (!line) {
                if (stop_.stop_requested())
                    return false;
                continue;
            }
            auto sentence = parseLine(*line);
            if (!sentence)
                continue;
            auto fields = splitFields(sentence->body);
            if (fields[0] == "PMGNCSM") {
                if (fields.size() > 1 && fields[1].size() == 2 && std::toupper(fields[1][0]) == expected[0] &&
                    std::toupper(fields[1][1]) == expected[1])
                    return true;
                break; // the host got it damaged: send again
            }
            // The host started something else: answer it and give this transfer up.
            handle(*line);
            return false;
        }
    }
    return false;
}

void MagellanSimulator::handle(const std::string &line)
{
    auto sentence = parseLine(line);
    if (!sentence)
        return;
    auto fields = splitFields(sentence->body);
    if (fields[0] == "PMGNCSM")
        return; // a late acknowledgment of something already given up
    // Sentences other than acknowledgments count from 1; silentFromReceived N silences the unit
    // from sentence N on, before it stores or answers anything.
    ++receivedCount_;
    if (config_.faults.silentFromReceived > 0 && receivedCount_ >= config_.faults.silentFromReceived)
        silenced_ = true;
    if (silenced_)
        return;
    if (fields[0] == "PMGNWPL") {
        std::lock_guard lock(mutex_);
        sentences_.push_back(sentence->body);
        // The raw body and its decoded form go in side by side, nullopt when it doesn't decode, so
        // both lists stay the same length.
        waypoints_.push_back(decodeWaypoint(sentence->body));
    }
    std::string command = fields[0] == "PMGNCMD" && fields.size() > 1 ? fields[1] : std::string();
    // With the handshake on, every sentence is acknowledged, the switching commands included
    // by the state they find: HANDOFF still gets its acknowledgment, HANDON does not. The
    // checksum is that of what arrived, so the host sees any damage.
    if (handshake_) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", checksum(sentence->body));
        sendRaw(std::string("PMGNCSM,") + digits, true);
    }
    if (command == "HANDON") {
        handshake_ = true;
    } else if (command == "HANDOFF") {
        handshake_ = false;
    } else if (command == "VERSION") {
        sendReliably("PMGNVER," + config_.productCode + "," + config_.version + "," + config_.model);
    } else if (command == "WAYPOINT") {
        // Every waypoint, then PMGNCMD,END; downloads_ grows only when all of them were delivered.
        for (const auto &w : config_.waypoints) {
            if (!sendReliably(encodeWaypoint(w, config_.altitudeForm)))
                return;
        }
        if (!sendReliably("PMGNCMD,END"))
            return;
        std::lock_guard lock(mutex_);
        ++downloads_;
    } else if (command == "ROUTE" || command == "TRACK") {
        sendReliably("PMGNCMD,END"); // nothing of these kinds stored
    }
}

std::vector<MagellanSentenceLogEntry> MagellanSimulator::log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> MagellanSimulator::receivedSentences() const
{
    std::lock_guard lock(mutex_);
    return sentences_;
}

std::vector<std::optional<Waypoint>> MagellanSimulator::receivedWaypoints() const
{
    std::lock_guard lock(mutex_);
    return waypoints_;
}

int MagellanSimulator::completedDownloads() const
{
    std::lock_guard lock(mutex_);
    return downloads_;
}

bool MagellanSimulator::waitFor(const std::function<bool(const MagellanSimulator &)> &pred,
                                std::chrono::milliseconds timeout) const
{
    // Polls pred every 20 ms, as nothing here notifies a waiter; no lock is held around pred, so
    // it may call the accessors.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred(*this)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace trakboxsim
