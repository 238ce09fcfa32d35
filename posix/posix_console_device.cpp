// The console device on POSIX systems: the controlling terminal, read in bulk,
// its bytes decoded into key records. Waits in poll(), or in select() on
// macOS, whose poll() does not work on /dev/tty; never sleeps or spins.
#include <poll.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/select.h>
#define KEYECHO_WAIT_WITH_SELECT 1
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>

#include "keys/console_device.h"
#include "keys/key_decoder.h"
#include "posix/posix_terminal.h"
#include "posix/posix_terminal_modes.h"

namespace keyecho {

namespace {

using Clock = std::chrono::steady_clock;

class PosixConsoleDevice final : public ConsoleDevice {
public:
    bool open() override {
        forget_input();
        fd_ = posix_terminal::open_raw();
        if (fd_ < 0) return false;
#if defined(KEYECHO_WAIT_WITH_SELECT)
        // select() cannot watch a descriptor past its fixed set.
        if (fd_ >= FD_SETSIZE) {
            posix_terminal::restore_and_close();
            fd_ = -1;
            errno = EMFILE;
            return false;
        }
#endif
        const char* term = std::getenv("TERM");
        decoder_ = KeyDecoder(posix_terminal::erase_character(), esc_delay_from_setting(std::getenv("ESCDELAY")),
                              family_sequences(term));
        terminal_modes::start(fd_, term);
        return true;
    }

    void close() override {
        posix_terminal::restore_and_close();
        fd_ = -1;
        forget_input();
    }

    // Raw mode lasts from open() to close() here (see posix_terminal.h), so
    // there is no mode to switch around each read.
    bool save_mode_and_set_raw() override { return false; }
    void restore_mode() override {}

    bool read_record(KeyRecord& record) override {
        if (wait_for_record(-1) != Wait::RECORD) return false;
        record = queue_[queue_head_];
        queue_head_ = (queue_head_ + 1) % queue_.size();
        --queued_;
        return true;
    }

    // Reads and decodes until a record is queued, the terminal has gone, or
    // the deadline passes. An incomplete sequence is settled when its delay
    // runs out before the deadline; a deadline that comes first leaves it
    // buffered for the next call.
    Wait wait_for_record(int timeout_ms) override {
        std::optional<Clock::time_point> deadline;
        if (timeout_ms >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            decode_buffered(false);
            if (queued_ > 0) return Wait::RECORD;
            if (refused_in_background_) {
                // No key for now: wait for the continue that comes with the
                // foreground, not on a descriptor that is readable but
                // refuses to be read.
                if (!wait_continued(time_left(deadline))) return Wait::TIMED_OUT;
                continue;
            }
            if (input_ended_) {
                // Nothing more can come: an incomplete sequence is settled now.
                decode_buffered(true);
                return queued_ > 0 ? Wait::RECORD : Wait::FAILED;
            }
            const std::optional<Clock::duration> until_settled = delay_left();
            const std::optional<Clock::duration> until_deadline = time_left(deadline);
            const bool settles_first = until_settled && (!until_deadline || *until_settled <= *until_deadline);
            if (wait_readable(settles_first ? until_settled : until_deadline)) {
                read_available();
            } else if (settles_first) {
                decode_buffered(true); // the delay ran out with nothing new
            } else if (!input_ended_) {
                return Wait::TIMED_OUT;
            }
        }
    }

    // Refused in the background, the terminal polls readable but gives
    // nothing: a caller's loop waits for the continue instead, which comes
    // with the foreground.
    int input_descriptor() const override {
        const int continued = posix_terminal::continued_descriptor();
        return refused_in_background_ && continued >= 0 ? continued : fd_;
    }

    // Bytes already read that begin a sequence are decided by time, and the
    // descriptor will not show them again.
    int wait_limit_ms() override {
        std::size_t waiting = 0;
        count_waiting(waiting);
        if (waiting > 0 || input_ended_) return 0;
        if (refused_in_background_) return -1; // on the continue: see input_descriptor()
        const std::optional<Clock::duration> left = delay_left();
        if (!left) return -1;
        const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(*left).count();
        return static_cast<int>(std::max<decltype(left_ms)>(left_ms, 1));
    }

    bool count_waiting(std::size_t& count) override {
        if (refused_in_background_) wait_continued(Clock::duration::zero());
        const bool more_arrived =
            !input_ended_ && !refused_in_background_ && has_room() && wait_readable(Clock::duration::zero());
        if (more_arrived) read_available();
        decode_buffered(false);
        if (!more_arrived && delay_over()) decode_buffered(true);
        count = queued_;
        return true;
    }

    // What is decoded from bytes already read; the terminal is not looked at.
    bool count_held(std::size_t& count) override {
        decode_buffered(false);
        count = queued_;
        return true;
    }

    bool peek_waiting(std::span<KeyRecord> records, std::size_t& copied) override {
        copied = std::min(records.size(), queued_);
        for (std::size_t i = 0; i < copied; ++i) records[i] = queue_[(queue_head_ + i) % queue_.size()];
        return true;
    }

    // The record read last sits just behind the queue's head, and its bytes
    // in the same slot of sources_.
    bool read_event(ConsoleEvent& event) override {
        reporting_sources_ = true;
        event = {};
        if (!read_record(event.record)) return false;
        event.source = sources_[(queue_head_ + queue_.size() - 1) % queue_.size()];
        return true;
    }

private:
    static constexpr std::size_t READ_CAPACITY = 4096;
    static constexpr std::size_t QUEUE_CAPACITY = 256;

    void keep_source(std::size_t slot, std::span<const unsigned char> bytes) {
        SourceBytes& source = sources_[slot];
        source.kept = std::min(bytes.size(), source.bytes.size());
        source.total = bytes.size();
        std::copy_n(bytes.begin(), source.kept, source.bytes.begin());
    }

    bool has_room() const { return bytes_end_ < bytes_.size() || bytes_begin_ > 0; }

    // Decodes buffered bytes into the record queue until the queue is full or
    // the bytes left start an incomplete sequence. Settling that sequence (as
    // a lone ESC, or dropping it) is only right once a look at the terminal
    // has found nothing more: handing out queued keys can take longer than
    // the delay while the rest of the sequence waits unread.
    void decode_buffered(bool settle) {
        while (queued_ < queue_.size() && bytes_begin_ < bytes_end_) {
            const std::span<const unsigned char> pending(bytes_.data() + bytes_begin_, bytes_end_ - bytes_begin_);
            const DecodeResult result =
                settle ? decoder_.decode(pending, MAX_DELAY_MS) : decoder_.decode(pending, 0, answer_due_ms());
            if (result.status == DecodeResult::NEED_MORE) {
                if (!incomplete_since_) incomplete_since_ = last_read_;
                settles_after_ = std::chrono::milliseconds(result.settles_after_ms);
                return;
            }
            bytes_begin_ += result.consumed;
            incomplete_since_.reset();
            if (result.status == DecodeResult::REPLY) terminal_modes::on_reply(fd_, result.reply);
            if (result.other_keys_form) terminal_modes::on_other_keys_form();
            // The inspector is shown bytes that make no key too; a terminal's
            // replies are no business of its.
            const bool shown_as_nothing = reporting_sources_ && result.status == DecodeResult::NOTHING;
            if (result.status == DecodeResult::KEY || shown_as_nothing) {
                const std::size_t slot = (queue_head_ + queued_) % queue_.size();
                queue_[slot] = result.status == DecodeResult::KEY ? result.record : KeyRecord{false, false, 0, 0, 0};
                if (reporting_sources_) keep_source(slot, pending.first(result.consumed));
                ++queued_;
            }
        }
        // An overlong sequence still being dropped is incomplete too, with
        // none of its bytes left in the buffer.
        if (bytes_begin_ == bytes_end_ && decoder_.inside_overlong_sequence()) {
            if (settle) {
                decoder_.end_overlong_sequence();
                incomplete_since_.reset();
            } else if (!incomplete_since_) {
                incomplete_since_ = last_read_;
                settles_after_ = std::chrono::milliseconds(decoder_.esc_delay_ms());
            }
        }
    }

    // How long, from the arrival of the bytes waiting to be decoded, an
    // answer from the terminal may still come: an ESC among them may be the
    // start of one that a slow link split.
    int answer_due_ms() const {
        const int due_ms = terminal_modes::answer_due_ms();
        if (due_ms == 0) return 0;
        const Clock::duration since_arrival = Clock::now() - incomplete_since_.value_or(last_read_);
        return due_ms + static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_arrival).count());
    }

    // Whether an incomplete sequence has waited out its delay.
    bool delay_over() const {
        const std::optional<Clock::duration> left = delay_left();
        return left && *left == Clock::duration::zero();
    }

    // How long an incomplete sequence has still to wait for its delay (zero
    // when it is over: bytes already there still come first); nothing when
    // there is none.
    std::optional<Clock::duration> delay_left() const {
        if (!incomplete_since_) return std::nullopt;
        const Clock::duration left = *incomplete_since_ + settles_after_ - Clock::now();
        return std::max(left, Clock::duration::zero());
    }

    static std::optional<Clock::duration> time_left(std::optional<Clock::time_point> deadline) {
        if (!deadline) return std::nullopt;
        return std::max(*deadline - Clock::now(), Clock::duration::zero());
    }

    // poll()'s time-out for a deadline: -1 without one, rounded up so that a
    // wait never ends before it.
    static int poll_timeout_ms(std::optional<Clock::time_point> deadline) {
        if (!deadline) return -1;
        const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
    }

    // Whether the terminal has something to read (or has hung up). EINTR is
    // retried with the time left.
    bool wait_readable(std::optional<Clock::duration> timeout) {
        posix_terminal::take_back_if_given_back();
        const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
#if !defined(KEYECHO_WAIT_WITH_SELECT)
        for (;;) {
            if (terminal_modes::has_stashed()) return true; // what a stop read first
            const int timeout_ms = poll_timeout_ms(timeout ? std::optional(deadline) : std::nullopt);
            struct pollfd readable = {fd_, POLLIN, 0};
            const int ready = poll(&readable, 1, timeout_ms);
            if (ready > 0) return true; // POLLHUP and POLLERR too: the read finds out
            if (ready == 0) {
                if (timeout_ms != 0 && Clock::now() < deadline) continue; // woke a little early
                return false;
            }
            if (errno != EINTR) {
                input_ended_ = true; // the descriptor is no longer usable
                return false;
            }
        }
#else
        for (;;) {
            if (terminal_modes::has_stashed()) return true; // what a stop read first
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd_, &readable);
            struct timeval tv = {};
            struct timeval* tv_arg = nullptr;
            if (timeout) {
                const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
                tv.tv_sec = static_cast<time_t>(us / 1000000);
                tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
                tv_arg = &tv;
            }
            const int ready = select(fd_ + 1, &readable, nullptr, nullptr, tv_arg);
            if (ready > 0) return true;
            if (ready == 0) return false;
            if (errno != EINTR) {
                input_ended_ = true; // the descriptor is no longer usable
                return false;
            }
        }
#endif
    }

    // Waits for the process to be continued; false when the time ran out
    // first. A continue already told is taken too: the read is tried again.
    bool wait_continued(std::optional<Clock::duration> timeout) {
        const int fd = posix_terminal::continued_descriptor();
        if (fd < 0) return false;
        const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
        for (;;) {
            const int timeout_ms = poll_timeout_ms(timeout ? std::optional(deadline) : std::nullopt);
            struct pollfd continued = {fd, POLLIN, 0};
            const int ready = poll(&continued, 1, timeout_ms);
            if (ready > 0) break;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0 && timeout_ms != 0 && Clock::now() < deadline) continue;
            return false;
        }
        std::array<char, 64> told{};
        while (::read(fd, told.data(), told.size()) > 0) {}
        refused_in_background_ = false;
        return true;
    }

    // One read of whatever has arrived, into the free end of the buffer.
    // 0 (end of file) and any error but EINTR/EAGAIN end the input for good:
    // a terminal that has gone away must not be polled again. The exception
    // is EIO in the background (a program that ignores SIGTTIN is refused
    // its reads there): the terminal is alive, and only refuses for now.
    void read_available() {
        if (bytes_begin_ > 0) {
            std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(bytes_begin_),
                      bytes_.begin() + static_cast<std::ptrdiff_t>(bytes_end_), bytes_.begin());
            bytes_end_ -= bytes_begin_;
            bytes_begin_ = 0;
        }
        const std::size_t stashed = terminal_modes::take_stashed(std::span(bytes_).subspan(bytes_end_));
        if (stashed > 0) {
            bytes_end_ += stashed;
            last_read_ = Clock::now();
            return;
        }
        for (;;) {
            const ssize_t got = ::read(fd_, bytes_.data() + bytes_end_, bytes_.size() - bytes_end_);
            if (got > 0) {
                terminal_modes::bytes_read(std::span(bytes_.data() + bytes_end_, static_cast<std::size_t>(got)));
                bytes_end_ += static_cast<std::size_t>(got);
                last_read_ = Clock::now();
                return;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (got < 0 && errno == EIO && tcgetpgrp(fd_) != getpgrp()) {
                posix_terminal::read_refused();
                refused_in_background_ = true;
                return;
            }
            input_ended_ = true;
            return;
        }
    }

    // A reopen starts afresh: nothing read, queued or half-decoded before the
    // close is kept, and a terminal that ended may be there again.
    void forget_input() {
        decoder_ = KeyDecoder{127};
        bytes_begin_ = bytes_end_ = 0;
        queue_head_ = queued_ = 0;
        incomplete_since_.reset();
        input_ended_ = false;
        refused_in_background_ = false;
    }

    int fd_ = -1;
    KeyDecoder decoder_{127};
    std::array<unsigned char, READ_CAPACITY> bytes_{};
    std::size_t bytes_begin_ = 0;
    std::size_t bytes_end_ = 0;
    std::array<KeyRecord, QUEUE_CAPACITY> queue_{};
    std::size_t queue_head_ = 0;
    std::size_t queued_ = 0;
    // Set by read_event(): each queued record keeps its bytes, and bytes that
    // decode to nothing are queued too, as records that are no key event.
    bool reporting_sources_ = false;
    std::array<SourceBytes, QUEUE_CAPACITY> sources_{};
    Clock::time_point last_read_{};
    std::optional<Clock::time_point> incomplete_since_;
    Clock::duration settles_after_{}; // how long the incomplete sequence may wait
    bool input_ended_ = false;
    bool refused_in_background_ = false; // a read refused by EIO in the background
};

} // namespace

ConsoleDevice& platform_console_device() {
    static PosixConsoleDevice device;
    return device;
}

} // namespace keyecho
