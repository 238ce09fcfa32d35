// The rules of read_key() and key_waiting(), the same on every platform.
#include "keys/key_input.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "keys/code_pair.h"

namespace keyecho {

std::optional<KeyCodes> codes_for_record(const KeyRecord& record) {
    if (!record.is_key_event || !record.key_down) return std::nullopt;
    if (record.character != 0) return KeyCodes{record.character, -1};
    const std::optional<CodePair> pair = lookup_code_pair(record.scan_code, record.control_state);
    if (!pair) return std::nullopt;
    return KeyCodes{pair->lead, pair->second};
}

// A forked child's first use opens the console as its own: what its parent
// had read and not returned stays the parent's.
bool KeyInput::ensure_open() {
    if (console_input == DeviceState::OPEN && device_.opened_by_parent()) {
        pending_code = -1;
        console_input = DeviceState::NOT_OPENED;
    }
    if (console_input == DeviceState::NOT_OPENED)
        console_input = device_.open() ? DeviceState::OPEN : DeviceState::UNAVAILABLE;
    return console_input == DeviceState::OPEN;
}

int KeyInput::read_key() {
    if (pending_code != -1) {
        const int code = pending_code & 0xFF;
        pending_code = -1;
        return code;
    }
    if (!ensure_open()) return -1;
    const bool mode_saved = device_.save_mode_and_set_raw();
    const int code = read_code_from_console();
    if (mode_saved) device_.restore_mode();
    return code;
}

int KeyInput::read_code_from_console() {
    for (;;) {
        KeyRecord record;
        if (!device_.read_record(record)) return -1;
        const int code = take_codes(record);
        if (code != -1) return code;
    }
}

// The first code of a record, keeping its second for the next read; -1 for
// releases, other events and Shift alone.
int KeyInput::take_codes(const KeyRecord& record) {
    const std::optional<KeyCodes> codes = codes_for_record(record);
    if (!codes) return -1;
    if (codes->second != -1) pending_code = codes->second;
    return codes->first;
}

int KeyInput::read_key_timeout(int timeout_ms) {
    if (timeout_ms < 0) return read_key();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    if (pending_code != -1) return read_key();
    if (!ensure_open()) return -1;
    const bool mode_saved = device_.save_mode_and_set_raw();
    const int code = read_code_before(deadline);
    if (mode_saved) device_.restore_mode();
    return code;
}

// Releases and other events that give no code use up part of the time too.
int KeyInput::read_code_before(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int left_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        switch (device_.wait_for_record(left_ms)) {
        case ConsoleDevice::Wait::TIMED_OUT:
            return TIMED_OUT;
        case ConsoleDevice::Wait::FAILED:
            return -1;
        case ConsoleDevice::Wait::RECORD:
            break;
        }
        KeyRecord record;
        if (!device_.read_record(record)) return -1;
        const int code = take_codes(record);
        if (code != -1) return code;
    }
}

int KeyInput::key_waiting() {
    if (pending_code != -1) return 1;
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
    if (pending_code != -1) return 1;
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

int KeyInput::wait_limit_ms() {
    if (pending_code != -1 || !ensure_open()) return 0;
    return device_.wait_limit_ms();
}

// A second code not yet returned was read before the close: it goes with it.
void KeyInput::close() {
    pending_code = -1;
    if (console_input == DeviceState::OPEN) device_.close();
    console_input = DeviceState::NOT_OPENED;
}

} // namespace keyecho
