// The console device on Windows: the console's input buffer "CONIN$", read one
// input record at a time with the console API. It reads the console itself,
// so redirecting standard input does not feed it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// These come before <windows.h>: key_record.h defines constants named like
// the <wincon.h> flag macros, which would otherwise rewrite their definitions.
#include "keys/console_device.h"
#include "windows/windows_record.h"

namespace {

// The layer's flag values, taken while they can still be named; checked
// against the Windows macros below.
constexpr std::uint32_t LAYER_RIGHT_ALT = keyecho::RIGHT_ALT_PRESSED;
constexpr std::uint32_t LAYER_LEFT_ALT = keyecho::LEFT_ALT_PRESSED;
constexpr std::uint32_t LAYER_RIGHT_CTRL = keyecho::RIGHT_CTRL_PRESSED;
constexpr std::uint32_t LAYER_LEFT_CTRL = keyecho::LEFT_CTRL_PRESSED;
constexpr std::uint32_t LAYER_SHIFT = keyecho::SHIFT_PRESSED;
constexpr std::uint32_t LAYER_ENHANCED = keyecho::ENHANCED_KEY;
constexpr std::uint32_t LAYER_CAPSLOCK = keyecho::CAPSLOCK_ON;

} // namespace

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The control-key state is carried into KeyRecord unchanged, so its flags must
// be the console's own.
static_assert(LAYER_RIGHT_ALT == RIGHT_ALT_PRESSED);
static_assert(LAYER_LEFT_ALT == LEFT_ALT_PRESSED);
static_assert(LAYER_CAPSLOCK == CAPSLOCK_ON);
static_assert(LAYER_RIGHT_CTRL == RIGHT_CTRL_PRESSED);
static_assert(LAYER_LEFT_CTRL == LEFT_CTRL_PRESSED);
static_assert(LAYER_SHIFT == SHIFT_PRESSED);
static_assert(LAYER_ENHANCED == ENHANCED_KEY);
static_assert(keyecho::WINDOWS_KEY_EVENT == KEY_EVENT);

namespace keyecho {

namespace {

class WindowsConsoleDevice final : public ConsoleDevice {
public:
    // "CONIN$" for reading and writing, shared for reading and writing, as an
    // existing device.
    bool open() override {
        console_input_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        return console_input_ != INVALID_HANDLE_VALUE;
    }

    void close() override {
        if (console_input_ == INVALID_HANDLE_VALUE) return;
        CloseHandle(console_input_);
        console_input_ = INVALID_HANDLE_VALUE;
    }

    // Mode 0 clears ENABLE_LINE_INPUT (keys come one by one, not a line at a
    // time), ENABLE_ECHO_INPUT (the dialogue does its own echo) and
    // ENABLE_PROCESSED_INPUT (Ctrl+C arrives as the code 3, not as a signal).
    // If setting 0 fails the read goes on in the saved mode; restoring it then
    // changes nothing.
    bool save_mode_and_set_raw() override {
        if (!GetConsoleMode(console_input_, &saved_mode_)) return false;
        SetConsoleMode(console_input_, 0);
        return true;
    }

    void restore_mode() override { SetConsoleMode(console_input_, saved_mode_); }

    // One record per call.
    bool read_record(KeyRecord& record) override {
        INPUT_RECORD input{};
        DWORD read = 0;
        if (!ReadConsoleInputA(console_input_, &input, 1, &read) || read == 0) return false;
        record = key_record_from_input_record(input);
        return true;
    }

    // The console handle is signalled while its input buffer holds any
    // record. A record that gives no code is read and skipped by key input,
    // which then waits again with the time left.
    Wait wait_for_record(int timeout_ms) override {
        const DWORD wait_ms = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
        switch (WaitForSingleObject(console_input_, wait_ms)) {
        case WAIT_OBJECT_0:
            return Wait::RECORD;
        case WAIT_TIMEOUT:
            return Wait::TIMED_OUT;
        default:
            return Wait::FAILED;
        }
    }

    // A console handle is not a descriptor.
    int input_descriptor() const override { return -1; }
    int wait_limit_ms() override {
        std::size_t waiting = 0;
        return !count_waiting(waiting) || waiting > 0 ? 0 : -1;
    }

    bool count_waiting(std::size_t& count) override {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(console_input_, &waiting)) return false;
        count = waiting;
        return true;
    }

    // A peek that reports more records than it was asked for is passed on as
    // it is, with none converted, so that key input rejects it.
    bool peek_waiting(std::span<KeyRecord> records, std::size_t& copied) override {
        copied = 0;
        if (records.empty()) return true;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(records.size(), MAXDWORD));
        std::vector<INPUT_RECORD> buffer(asked);
        DWORD peeked = 0;
        if (!PeekConsoleInputA(console_input_, buffer.data(), asked, &peeked)) return false;
        copied = peeked;
        if (peeked > asked) return true;
        for (DWORD i = 0; i < peeked; ++i) records[i] = key_record_from_input_record(buffer[i]);
        return true;
    }

    // The console hands over key records: no protocol to negotiate (and no
    // answers to say what it is: terminal_identity() stays empty).
    KeyProtocol key_protocol() override { return KeyProtocol::CONSOLE_RECORDS; }

private:
    HANDLE console_input_ = INVALID_HANDLE_VALUE;
    DWORD saved_mode_ = 0;
};

} // namespace

ConsoleDevice& platform_console_device() {
    static WindowsConsoleDevice device;
    return device;
}

} // namespace keyecho
