#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trakboxsim {

// The device end of a pseudo-terminal: a host under test opens slaveName() as its serial port.
// The slave side is raw and one slave descriptor stays open here, so a host that closes and
// reopens the port never makes the master see a hang-up. Throws std::system_error on failure.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    const std::string &slaveName() const { return slaveName_; }

    // Waits up to timeout for bytes from the host; empty when none came.
    std::vector<std::uint8_t> read(std::chrono::milliseconds timeout);
    // False when the host has not taken the bytes within about two seconds.
    bool write(std::span<const std::uint8_t> bytes);
    bool write(std::string_view text);
    // Whatever of the bytes the slave's queue takes now, without waiting; how many that was.
    std::size_t writeSome(std::string_view text);
    // True as soon as the slave's queue has room again, false after `timeout`.
    bool waitWritable(std::chrono::milliseconds timeout);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

} // namespace trakboxsim
