#include "trakboxsim/streamingdevice.h"

#include <chrono>

namespace trakboxsim {

StreamingDevice::StreamingDevice(std::string prefix, std::string chunk)
    : prefix_(std::move(prefix)), chunk_(std::move(chunk))
{
    // Repeated up to a few hundred bytes, so one write moves a useful amount.
    while (!chunk_.empty() && chunk_.size() < 512)
        chunk_ += chunk_;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

StreamingDevice::~StreamingDevice()
{
    thread_.request_stop();
    thread_.join();
}

void StreamingDevice::run(std::stop_token stop)
{
    using std::chrono::milliseconds;
    // A host clears its input when it opens the port: nothing is sent before it has spoken.
    while (!stop.stop_requested() && pty_.read(milliseconds(20)).empty()) {
    }
    std::string pending = prefix_;
    while (!stop.stop_requested()) {
        if (pending.empty())
            pending = chunk_;
        const std::size_t taken = pty_.writeSome(pending);
        pending.erase(0, taken);
        sent_ += taken;
        // Drops what the host says; a full queue is refilled the moment the host makes room, so
        // the line never falls quiet.
        pty_.read(milliseconds(0));
        if (taken == 0)
            pty_.waitWritable(milliseconds(5));
    }
}

} // namespace trakboxsim
