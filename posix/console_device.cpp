// The console device on POSIX systems: the controlling terminal (its owner,
// terminal_owner.h, and the conversation with it, conversation.h), read in
// bulk (terminal_bytes.h), its bytes decoded into key records
// (record_queue.h), with a resize record among them for each window-size
// signal (resize_signal.h) when resizes are wanted. Never sleeps or spins.
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>
#if defined(__APPLE__)
#include <sys/select.h>
#endif

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/event_wants.h"
#include "keys/key_decoder.h"
#include "posix/answer_fence.h"
#include "posix/conversation.h"
#include "posix/input_watch.h"
#include "posix/pipes.h"
#include "posix/record_queue.h"
#include "posix/resize_signal.h"
#include "posix/terminal.h"
#include "posix/terminal_bytes.h"
#include "posix/terminal_owner.h"

namespace keyecho {

namespace {

using Clock = TerminalBytes::Clock;

class PosixConsoleDevice final : public ConsoleDevice {
public:
    // Keys the last close read come first, before the terminal is open and
    // anything can read to the fence.
    bool open() override {
        answer_fence::reserve_room();
        answer_fence::keep_first(typed_before_close_);
        typed_before_close_.clear();
        const int fd = terminal_owner::open();
        if (fd < 0) answer_fence::drop_kept();
        bytes_.reset(fd, fd < 0 ? -1 : pipes::resize_descriptor());
        records_.reset(KeyDecoder{127});
        if (fd < 0) return false;
#if defined(__APPLE__)
        // select() cannot watch a descriptor past its fixed set.
        if (fd >= FD_SETSIZE) {
            terminal_owner::close();
            bytes_.reset(-1);
            errno = EMFILE;
            return false;
        }
#endif
        input_watch::open(fd, pipes::continued_descriptor(), pipes::resize_descriptor());
        // Releases and repeats are asked for, and told, only for a program
        // that wants them.
        const bool key_events = (wanted_events() & KEYECHO_WANT_RELEASES) != 0;
        conversation::start(fd, std::getenv("TERM"), key_events);
        KeyDecoder decoder(terminal::erase_character(), esc_delay_from_setting(std::getenv("ESCDELAY")),
                           conversation::key_family());
        decoder.report_key_events(key_events);
        records_.reset(decoder);
        return true;
    }

    // Nothing read, queued or half-decoded before the close is kept, but
    // keys the close itself read, typed before the answers it had to read
    // out of the shell's way: those are the next open's first.
    void close() override {
        conversation::closed(terminal_owner::close());
        std::vector<unsigned char> read_to_the_fence(answer_fence::kept_size());
        read_to_the_fence.resize(terminal_owner::take_kept(read_to_the_fence));
        typed_before_close_.resize(read_to_the_fence.size());
        typed_before_close_.resize(
            records_.keys_among(read_to_the_fence, typed_before_close_, conversation::on_reply_at_close));
        input_watch::close();
        bytes_.reset(-1);
        records_.reset(KeyDecoder{127});
    }

    bool opened_by_parent() const override { return terminal_owner::forked_since_open(); }

    // Raw mode lasts from open() to close() here (see terminal_owner.h), so
    // there is no mode to switch around each read.
    bool save_mode_and_set_raw() override { return false; }
    void restore_mode() override {}

    // A resize is measured as it is read: the size it gives is the one the
    // window has now, however many signals it stands for.
    bool read_record(KeyRecord& record) override {
        if (wait_for_record(-1) != Wait::RECORD) return false;
        record = records_.pop();
        if (record.is_resize) terminal::window_size(record.columns, record.rows);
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
            records_.decode(false);
            queue_resize_noted();
            if (records_.size() > 0) return Wait::RECORD;
            if (bytes_.refused()) {
                // No key for now: wait for the continue that comes with the
                // foreground, not on a descriptor that is readable but
                // refuses to be read.
                if (!bytes_.wait_continued(TerminalBytes::time_left(deadline))) return Wait::TIMED_OUT;
                continue;
            }
            if (bytes_.ended()) {
                // Nothing more can come: an incomplete sequence is settled now.
                records_.decode(true);
                return records_.size() > 0 ? Wait::RECORD : Wait::FAILED;
            }
            const std::optional<Clock::duration> until_settled = records_.delay_left();
            const std::optional<Clock::duration> until_deadline = TerminalBytes::time_left(deadline);
            const bool settles_first = until_settled && (!until_deadline || *until_settled <= *until_deadline);
            switch (bytes_.wait_readable(settles_first ? until_settled : until_deadline)) {
            case TerminalBytes::Waited::READABLE:
                bytes_.read_available(records_.stream());
                break;
            case TerminalBytes::Waited::WOKEN:
                break; // a resize, queued as the loop goes round
            case TerminalBytes::Waited::TIMED_OUT:
                if (settles_first)
                    records_.decode(true); // the delay ran out with nothing new
                else if (!bytes_.ended())
                    return Wait::TIMED_OUT;
                break;
            }
        }
    }

    // Refused in the background, the terminal polls readable but gives
    // nothing: a caller's loop waits for the continue instead, which comes
    // with the foreground (see input_watch.h).
    int input_descriptor() const override { return input_watch::descriptor(); }

    // Bytes already read that begin a sequence are decided by time, and the
    // descriptor will not show them again.
    int wait_limit_ms() override {
        std::size_t waiting = 0;
        count_waiting(waiting);
        if (waiting > 0 || bytes_.ended()) return 0;
        if (bytes_.refused()) return -1; // on the continue: see input_descriptor()
        const std::optional<Clock::duration> left = records_.delay_left();
        if (!left) return -1;
        const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(*left).count();
        return static_cast<int>(std::max<decltype(left_ms)>(left_ms, 1));
    }

    bool count_waiting(std::size_t& count) override {
        if (bytes_.refused()) bytes_.wait_continued(Clock::duration::zero());
        const bool more_arrived = !bytes_.ended() && !bytes_.refused() && records_.stream().has_room() &&
                                  bytes_.wait_readable(Clock::duration::zero()) == TerminalBytes::Waited::READABLE;
        if (more_arrived) bytes_.read_available(records_.stream());
        records_.decode(false);
        if (!more_arrived && records_.delay_over()) records_.decode(true);
        queue_resize_noted();
        count = records_.size();
        return true;
    }

    // What is decoded from bytes already read; the terminal is not looked at.
    bool count_held(std::size_t& count) override {
        records_.decode(false);
        queue_resize_noted();
        count = records_.size();
        return true;
    }

    bool peek_waiting(std::span<KeyRecord> records, std::size_t& copied) override {
        copied = records_.peek(records);
        return true;
    }

    // What is decoded from bytes already read, decoding more as room is made.
    std::size_t read_held(std::span<ConsoleEvent> events) override {
        records_.report_sources();
        std::size_t taken = 0;
        for (;;) {
            records_.decode(false);
            queue_resize_noted();
            const std::size_t now = records_.take(events.subspan(taken));
            taken += now;
            // Stopped by a resize, by the room given, or by nothing more decoded.
            if (now == 0 || taken == events.size() || records_.size() > 0) return taken;
        }
    }

    void report_sources() override { records_.report_sources(); }

    KeyProtocol key_protocol() override { return conversation::protocol(); }
    TerminalIdentity terminal_identity() override { return conversation::identity(); }

    // Both parts are overwritten: nothing is cleared first.
    bool read_event(ConsoleEvent& event) override {
        records_.report_sources();
        if (!read_record(event.record)) return false;
        event.source = records_.last_source();
        return true;
    }

private:
    // A resize noted by the signal joins the queue behind the keys decoded
    // before it was seen; one still queued stands for it (see
    // RecordQueue::queue_resize()). A full queue leaves it noted for later.
    void queue_resize_noted() {
        if (resize_signal::pending() && records_.queue_resize()) resize_signal::take();
    }

    TerminalBytes bytes_;
    RecordQueue records_;
    std::vector<unsigned char> typed_before_close_;
};

} // namespace

// Never destroyed, as the process-wide key input over it: a host's reading
// thread may still be in a read while the process exits.
ConsoleDevice& platform_console_device() {
    static PosixConsoleDevice& device = *new PosixConsoleDevice;
    return device;
}

} // namespace keyecho
