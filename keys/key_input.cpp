// The rules of read_key(), read_event() and key_waiting(), the same on every
// platform.
#include "keys/key_input.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "keys/event_wants.h"
#include "keys/key_decoder.h"

namespace keyecho {

// A forked child's first use opens the console as its own: what its parent
// had read and not returned stays the parent's.
bool KeyInput::ensure_open() {
    if (console_input == DeviceState::OPEN && device_.opened_by_parent()) {
        queue_.clear();
        builder_ = {};
        console_input = DeviceState::NOT_OPENED;
    }
    if (console_input == DeviceState::NOT_OPENED) {
        console_input = device_.open() ? DeviceState::OPEN : DeviceState::UNAVAILABLE;
        // Unknown sequences are events too, with their bytes.
        if (console_input == DeviceState::OPEN) device_.report_sources();
    }
    return console_input == DeviceState::OPEN;
}

int KeyInput::read_key() { return read_key_timeout(-1); }

int KeyInput::read_key_timeout(int timeout_ms) {
    // A key typed ahead is at hand: the common case of a burst, taken first.
    if (const std::optional<int> next = queue_.next_code()) return *next & 0xFF;
    int code = -1;
    const Outcome outcome = read_from_console(
        [&] {
            const std::optional<int> next = queue_.next_code();
            if (next) code = *next & 0xFF;
            return next.has_value();
        },
        timeout_ms, Taking::CODES);
    return outcome == Outcome::TAKEN ? code : outcome == Outcome::TIMED_OUT ? TIMED_OUT : -1;
}

long KeyInput::read_char_timeout(int timeout_ms) {
    long character = -1;
    const Outcome outcome = read_until(
        [&] {
            const std::optional<long> next = queue_.next_char();
            if (next) character = *next;
            return next.has_value();
        },
        timeout_ms);
    return outcome == Outcome::TAKEN ? character : outcome == Outcome::TIMED_OUT ? TIMED_OUT : -1;
}

namespace {

bool holds_type(const keyecho_event& event) { return event.size >= offsetof(keyecho_event, type) + sizeof event.type; }

// Copies as much of the event as the caller's struct has room for.
void fill_to_size(keyecho_event& caller, const keyecho_event& event) {
    const std::size_t size = caller.size;
    std::memcpy(&caller, &event, std::min(size, sizeof event));
    caller.size = size;
}

} // namespace

int KeyInput::read_event(keyecho_event& event, int timeout_ms) {
    if (!holds_type(event)) return -1;
    const unsigned long wanted = wanted_events();
    int type = -1;
    const Outcome outcome = read_until(
        [&] {
            const std::optional<keyecho_event> next = queue_.next_event(wanted);
            if (next) {
                fill_to_size(event, *next);
                type = next->type;
            }
            return next.has_value();
        },
        timeout_ms);
    return outcome == Outcome::TAKEN ? type : outcome == Outcome::TIMED_OUT ? TIMED_OUT : -1;
}

// What was read before comes first, without touching the console; then the
// console is read in raw mode for the call.
template <class Take> KeyInput::Outcome KeyInput::read_until(const Take& take, int timeout_ms) {
    if (take()) return Outcome::TAKEN;
    return read_from_console(take, timeout_ms, Taking::EVENTS);
}

template <class Take> KeyInput::Outcome KeyInput::read_from_console(const Take& take, int timeout_ms, Taking taking) {
    // The clock is asked only for a read with a time limit: a burst read
    // with read_key() costs no call to it per key.
    const auto deadline = timeout_ms < 0 ? std::chrono::steady_clock::time_point{}
                                         : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    if (!ensure_open()) return Outcome::FAILED;
    const bool mode_saved = device_.save_mode_and_set_raw();
    const Outcome outcome = timeout_ms < 0 ? read_blocking(take, taking) : read_before(deadline, take, taking);
    if (mode_saved) device_.restore_mode();
    return outcome;
}

template <class Take> KeyInput::Outcome KeyInput::read_blocking(const Take& take, Taking taking) {
    for (;;) {
        if (!read_record(taking)) return Outcome::FAILED;
        if (take()) return Outcome::TAKEN;
    }
}

// Releases and other events that give nothing use up part of the time too.
template <class Take>
KeyInput::Outcome KeyInput::read_before(std::chrono::steady_clock::time_point deadline, const Take& take,
                                        Taking taking) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int left_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        switch (device_.wait_for_record(left_ms)) {
        case ConsoleDevice::Wait::TIMED_OUT:
            return Outcome::TIMED_OUT;
        case ConsoleDevice::Wait::FAILED:
            return Outcome::FAILED;
        case ConsoleDevice::Wait::RECORD:
            break;
        }
        if (!read_record(taking)) return Outcome::FAILED;
        if (take()) return Outcome::TAKEN;
    }
}

// Reads one record into events. The byte read finds the queue empty and
// takes the first code of the first event at once, and an event it has
// begun is never read whole: that event is made as its codes alone. It
// then takes the records the device holds too (read_ahead()).
bool KeyInput::read_record(Taking taking) {
    if (!device_.read_event(record_read_)) return false;
    if (taking == Taking::CODES)
        builder_.add_for_codes(record_read_, queue_.back());
    else
        builder_.add(record_read_, queue_.back());
    finish_character();
    if (taking == Taking::CODES) read_ahead();
    return true;
}

// A character's first UTF-8 bytes wait for the rest: a terminal sends a
// character's bytes together, but its reads may still cut them apart, and
// a character cut in two would be two broken ones. A start with nothing
// after it within the Escape delay is given as the bytes it is.
void KeyInput::finish_character() {
    while (builder_.holding()) {
        if (!rest_of_character_comes() || !device_.read_event(record_read_)) {
            builder_.flush(queue_.back());
            break;
        }
        builder_.add(record_read_, queue_.back());
    }
}

// A burst typed ahead is taken from the device many records a trip, so the
// byte read's next keys are in the queue; each record that gives its codes
// alone, and each character whose bytes are all there, is queued as its
// codes, its event made only if a read asks for it whole. Resizes stay in
// the device, measured when they are read.
void KeyInput::read_ahead() {
    const std::span<ConsoleEvent> room = queue_.ahead_room();
    const std::size_t count = device_.read_held(room);
    const std::span<const ConsoleEvent> held = room.first(count);
    const int code_page = current_code_page();
    std::array<unsigned char, 4> character{};
    for (std::size_t i = 0; i < count; ++i) {
        const ConsoleEvent& from = held[i];
        if (const std::optional<KeyCodes> codes = builder_.codes_alone(from.record, code_page)) {
            queue_.push_unmade(*codes, i, code_page);
        } else if (const std::size_t length =
                       builder_.holding() ? 0 : EventBuilder::whole_character(held.subspan(i), character)) {
            queue_.push_unmade_character(i, character, length, code_page);
            i += length - 1;
        } else {
            builder_.add(from, queue_.back());
        }
    }
    finish_character();
}

// A record the device holds decoded is at hand without a look at the
// console, nor at the clock; otherwise the next may be on its way.
bool KeyInput::rest_of_character_comes() {
    std::size_t held = 0;
    if (device_.count_held(held) && held > 0) return true;
    return device_.wait_for_record(ESC_DELAY_MS) == ConsoleDevice::Wait::RECORD;
}

int KeyInput::key_waiting() {
    if (queue_.has_code()) return 1;
    if (!ensure_open()) return 0;
    std::size_t waiting = 0;
    if (!device_.count_waiting(waiting) || waiting == 0) return 0;
    std::vector<KeyRecord> records(waiting);
    std::size_t copied = 0;
    if (!device_.peek_waiting(records, copied) || copied == 0 || copied > waiting) return 0;
    for (std::size_t i = 0; i < copied; ++i)
        if (codes_for_record(records[i])) return 1;
    return 0;
}

int KeyInput::key_buffered() {
    if (queue_.has_code()) return 1;
    if (!ensure_open()) return 0;
    std::size_t held = 0;
    if (!device_.count_held(held)) return key_waiting();
    // The first few records tell for a burst of keys; records that give no
    // code in front of them all leave the answer to a later call.
    std::array<KeyRecord, 16> records{};
    std::size_t copied = 0;
    const std::span<KeyRecord> first = std::span(records).first(std::min(held, records.size()));
    if (held == 0 || !device_.peek_waiting(first, copied)) return 0;
    for (std::size_t i = 0; i < std::min(copied, first.size()); ++i)
        if (codes_for_record(records[i])) return 1;
    return 0;
}

int KeyInput::input_descriptor() { return ensure_open() ? device_.input_descriptor() : -1; }

// Any event held sends the caller to read at once: a read that takes none of
// it still removes it, so the next wait has nothing held.
int KeyInput::wait_limit_ms() {
    if (!queue_.empty() || !ensure_open()) return 0;
    return device_.wait_limit_ms();
}

unsigned long KeyInput::reports() {
    switch (device_.key_protocol()) {
    case KeyProtocol::KITTY:
        return KEYECHO_REPORTS_ALL_MODIFIERS |
               ((wanted_events() & KEYECHO_WANT_RELEASES) ? KEYECHO_REPORTS_RELEASES : 0);
    case KeyProtocol::MODIFY_OTHER_KEYS:
        return KEYECHO_REPORTS_OTHER_KEYS;
    case KeyProtocol::CONSOLE_RECORDS:
        return KEYECHO_REPORTS_ALL_MODIFIERS | KEYECHO_REPORTS_RELEASES | KEYECHO_REPORTS_TEXT;
    case KeyProtocol::LEGACY:
        break;
    }
    return 0;
}

// Whatever was read before the close and not returned goes with it.
void KeyInput::close() {
    queue_.clear();
    builder_ = {};
    if (console_input == DeviceState::OPEN) device_.close();
    console_input = DeviceState::NOT_OPENED;
}

} // namespace keyecho
