// Key input: the console's records as key events, and the byte codes of
// those events one per call, keys without a character as two codes over two
// calls. Every read takes from one queue of events.
#pragma once

#include <array>
#include <chrono>
#include <optional>

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/event_builder.h"
#include "keys/event_queue.h"
#include "keys/key_source.h"
#include "keys/record_codes.h"

namespace keyecho {

class KeyInput final : public KeySource {
public:
    explicit KeyInput(ConsoleDevice& device) : device_(device) {}

    // Blocks until a key press and returns its code, 0 to 255; the second
    // code of a two-code key comes from the next call without touching the
    // console. Returns -1 at once when there is no console or reading failed.
    int read_key() override;

    // As read_key(), waiting at most timeout_ms for a key; TIMED_OUT when
    // none came. 0 only looks; negative waits without limit.
    static constexpr int TIMED_OUT = -2;
    int read_key_timeout(int timeout_ms);

    // As read_key_timeout(), one Unicode code point per call for text; a key
    // without text gives its codes as read_key() does.
    long read_char_timeout(int timeout_ms);

    // The next whole event within timeout_ms (as read_key_timeout()): its
    // type, TIMED_OUT, or -1. Releases, repeats and resizes as wanted
    // (event_wants.h). The rest of an event a byte read has begun is
    // dropped: it was handed out. Fills event only up to event.size, which
    // an older program's smaller struct gives; one too small to hold its
    // type is refused (-1) and takes nothing.
    int read_event(keyecho_event& event, int timeout_ms);

    // 1 when read_key() would return a key at once, else 0. Removes nothing
    // and leaves the console's mode alone.
    int key_waiting() override;
    // As key_waiting(), but only from the records the device already holds
    // (see ConsoleDevice::count_held); a device that cannot tell is asked as
    // key_waiting() asks it.
    int key_buffered() override;

    // Releases the console device at the normal end of the program, and
    // drops what was read and not returned (a two-code key's second code).
    void close();

    // The console's descriptor to wait on (opening it first), or -1.
    int input_descriptor();
    // How long a caller may wait on that descriptor before reading again: 0
    // when a read would return at once (a key, or no console), -1 for no
    // limit, else the time until part of a key already read is decided.
    int wait_limit_ms();

    // What the console's key protocol tells of a key (KEYECHO_REPORTS_*).
    unsigned long reports();

private:
    enum class DeviceState { NOT_OPENED, OPEN, UNAVAILABLE };
    enum class Outcome { TAKEN, TIMED_OUT, FAILED };
    // What the read takes: the byte read's codes, or whole events (the
    // code-point read takes text, which only an event holds).
    enum class Taking { CODES, EVENTS };

    bool ensure_open();
    // Take is a callable giving true once it has taken what the read wants
    // from the queue; a template, so that a burst's keys cost no indirect
    // call each.
    template <class Take> Outcome read_until(const Take& take, int timeout_ms);
    // read_until() for a read that has found nothing to take already.
    template <class Take> Outcome read_from_console(const Take& take, int timeout_ms, Taking taking);
    template <class Take> Outcome read_blocking(const Take& take, Taking taking);
    template <class Take>
    Outcome read_before(std::chrono::steady_clock::time_point deadline, const Take& take, Taking taking);
    bool read_record(Taking taking);
    void finish_character();
    void read_ahead();
    bool rest_of_character_comes();
    bool device_holds_a_code();

    ConsoleDevice& device_;
    EventBuilder builder_;
    EventQueue queue_;
    // Where each record is read, overwritten whole by the next: kept here,
    // not made (and cleared) afresh for every record.
    ConsoleEvent record_read_;
    DeviceState console_input = DeviceState::NOT_OPENED;
};

// The key input of this process, on the platform's console device.
KeyInput& process_key_input();

} // namespace keyecho
