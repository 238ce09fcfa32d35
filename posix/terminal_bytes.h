// The bytes from the terminal: one buffer, filled by bulk reads, waited for
// in poll() (select() on macOS, whose poll() does not work on /dev/tty), and
// what the reads found: the terminal gone for good, or refusing reads for now
// in the background. Never sleeps or spins.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "keys/key_decoder.h"

namespace keyecho {

class TerminalBytes {
public:
    using Clock = std::chrono::steady_clock;

    // Starts afresh on a terminal descriptor (-1: none): nothing read before
    // is kept but typed (keys typed before the last close that the close
    // read, to be read first), and a terminal that ended may be there again.
    void reset(int terminal_fd, std::span<const unsigned char> typed = {});
    int fd() const { return fd_; }

    // What has been read and not yet taken, oldest first.
    std::span<const unsigned char> pending() const { return std::span(bytes_).subspan(begin_, end_ - begin_); }
    void consume(std::size_t count) {
        begin_ += count;
        if (late_from_ != NONE_LATE && begin_ >= late_from_) late_from_ = NONE_LATE;
    }
    // Where in pending() the bytes begin that came later than the Escape
    // delay after an incomplete sequence (see read_available()): sent apart
    // from it. NONE_LATE when none did.
    std::size_t late_offset() const { return late_from_ == NONE_LATE ? NONE_LATE : late_from_ - begin_; }
    bool has_room() const { return end_ < bytes_.size() || begin_ > 0; }
    // When the bytes last came.
    Clock::time_point last_read() const { return last_read_; }

    // Whether the terminal has something to read (or has hung up), waiting
    // at most timeout (none: without limit). EINTR is retried with the time
    // left.
    bool wait_readable(std::optional<Clock::duration> timeout);
    // One read of whatever has arrived, into the free end of the buffer.
    // late_after: while the bytes pending start an incomplete sequence, the
    // time after which bytes come apart from it (its arrival plus the Escape
    // delay). The time of the read stands for the time they came, as the
    // device waits in poll() while a sequence is incomplete.
    void read_available(std::optional<Clock::time_point> late_after = std::nullopt);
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
    static constexpr std::size_t CAPACITY = 4096;

    void read_into_free_end();

    int fd_ = -1;
    std::array<unsigned char, CAPACITY> bytes_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t late_from_ = NONE_LATE; // in bytes_: where bytes read late begin
    Clock::time_point last_read_{};
    bool ended_ = false;
    bool refused_ = false;
};

} // namespace keyecho
