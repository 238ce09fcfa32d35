// The bytes from the terminal: bulk reads into the key stream, waited for in
// poll() (select() on macOS, whose poll() does not work on /dev/tty), and what
// the reads found: the terminal gone for good, or refusing reads for now in
// the background. Never sleeps or spins.
#pragma once

#include <chrono>
#include <optional>

#include "keys/key_stream.h"

namespace keyecho {

class TerminalBytes {
public:
    using Clock = KeyStream::Clock;

    // Starts afresh on a terminal descriptor (-1: none): a terminal that
    // ended may be there again. A wait for the terminal also ends when
    // wake_fd (-1: none) becomes readable: news that is no byte, such as a
    // resize.
    void reset(int terminal_fd, int wake_fd = -1);
    int fd() const { return fd_; }

    // Whether the terminal has something to read (or has hung up), or the
    // wake descriptor woke the wait first, waiting at most timeout (none:
    // without limit). EINTR is retried with the time left. TIMED_OUT also
    // when the terminal can no longer be waited for (ended()).
    enum class Waited { READABLE, WOKEN, TIMED_OUT };
    Waited wait_readable(std::optional<Clock::duration> timeout);
    // One read of whatever has arrived, into the stream's room. The time of
    // the read stands for the time the bytes came, as the device waits in
    // poll() while a sequence is incomplete.
    void read_available(KeyStream& into);
    // Waits for the process to be continued; false when the time ran out
    // first. A continue already told is taken too: the read is tried again.
    bool wait_continued(std::optional<Clock::duration> timeout);

    // The terminal has gone: nothing more can come.
    bool ended() const { return ended_; }
    // A read was refused with EIO in the background: no key for now.
    bool refused() const { return refused_; }

    static std::optional<Clock::duration> time_left(std::optional<Clock::time_point> deadline) {
        if (!deadline) return std::nullopt;
        return std::max(*deadline - Clock::now(), Clock::duration::zero());
    }

private:
    int fd_ = -1;
    int wake_fd_ = -1;
    bool ended_ = false;
    bool refused_ = false;
};

} // namespace keyecho
