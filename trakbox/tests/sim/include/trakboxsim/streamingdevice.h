#pragma once

#include "trakboxsim/pseudoterminal.h"

#include <atomic>
#include <string>
#include <thread>

namespace trakboxsim {

// A device that talks without end and never listens: once the host has sent anything, it sends
// `prefix` once and then `chunk` over and over, as fast as the host takes it, until destroyed.
// What the host sends is read and dropped, so the host's writes never block.
class StreamingDevice {
public:
    StreamingDevice(std::string prefix, std::string chunk);
    ~StreamingDevice();
    StreamingDevice(const StreamingDevice &) = delete;
    StreamingDevice &operator=(const StreamingDevice &) = delete;

    const std::string &portName() const { return pty_.slaveName(); }
    // Bytes handed to the host so far.
    std::size_t bytesSent() const { return sent_.load(); }

private:
    void run(std::stop_token stop);

    PseudoTerminal pty_;
    std::string prefix_;
    std::string chunk_;
    std::atomic<std::size_t> sent_{0};
    std::jthread thread_;
};

} // namespace trakboxsim
