// Key input: one byte code per call from the console, keys without a character
// as two codes over two calls.
#pragma once

#include <chrono>
#include <optional>

#include "keys/console_device.h"
#include "keys/key_source.h"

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
    // when read_key() would return at once (a key, or no console), -1 for no
    // limit, else the time until part of a key already read is decided.
    int wait_limit_ms();

private:
    enum class DeviceState { NOT_OPENED, OPEN, UNAVAILABLE };

    bool ensure_open();
    int read_code_from_console();
    int read_code_before(std::chrono::steady_clock::time_point deadline);
    int take_codes(const KeyRecord& record);

    ConsoleDevice& device_;
    int pending_code = -1; // second code of a two-code key, -1 when empty
    DeviceState console_input = DeviceState::NOT_OPENED;
};

// The codes a record gives: the character byte alone, or a code pair for a
// key press without a character. Nothing for releases, other events and keys
// without a pair.
struct KeyCodes {
    int first;
    int second; // -1 for a key with a character
};
std::optional<KeyCodes> codes_for_record(const KeyRecord& record);

// The key input of this process, on the platform's console device.
KeyInput& process_key_input();

} // namespace keyecho
