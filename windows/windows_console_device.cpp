// The console device on Windows: the console's input buffer "CONIN$", read one
// input record at a time with the console API's Unicode calls. It reads the
// console itself, so redirecting standard input does not feed it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

// These come before <windows.h>: key_record.h defines constants named like
// the <wincon.h> flag macros, which would otherwise rewrite their definitions.
#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/event_wants.h"
#include "windows/record_sequence.h"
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
static_assert(keyecho::WINDOWS_BUFFER_SIZE_EVENT == WINDOW_BUFFER_SIZE_EVENT);

namespace keyecho {

namespace {

// The byte a character has in the console's input code page now, as
// ReadConsoleInputA gives it in a single-byte code page. The byte must turn
// back into the same character: one the page lacks gets the one substitute
// byte '?', never a best-fit look-alike ('A' for an A with a macron), so the
// byte reads give one byte for it, as they do in a code page on a terminal.
// In UTF-8 (65001) ASCII is its byte and every other character 0: there the
// A calls give zeros for such a character; key input gives its UTF-8 bytes
// instead, from `unicode`: sound bytes where the console's are broken.
unsigned char byte_in_input_code_page(char32_t character) {
    const UINT page = GetConsoleCP();
    WCHAR units[2] = {};
    int unit_count = 1;
    if (character >= 0x10000) {
        units[0] = static_cast<WCHAR>(0xD800 + ((character - 0x10000) >> 10));
        units[1] = static_cast<WCHAR>(0xDC00 + ((character - 0x10000) & 0x3FF));
        unit_count = 2;
    } else {
        units[0] = static_cast<WCHAR>(character);
    }
    char bytes[4] = {};
    const int byte_count =
        WideCharToMultiByte(page, 0, units, unit_count, bytes, static_cast<int>(sizeof bytes), nullptr, nullptr);
    const unsigned char no_byte = page == CP_UTF8 ? 0 : '?';
    if (byte_count != 1 || unit_count != 1) return no_byte;
    WCHAR back[2] = {};
    if (MultiByteToWideChar(page, 0, bytes, 1, back, 2) != 1 || back[0] != units[0]) return no_byte;
    return static_cast<unsigned char>(bytes[0]);
}

// A record that stands for nothing: no key event, no resize.
constexpr KeyRecord NOTHING{false, false, 0, 0, 0};

bool resize_wanted() { return (wanted_events() & KEYECHO_WANT_RESIZE) != 0; }

class WindowsConsoleDevice final : public ConsoleDevice {
public:
    // "CONIN$" for reading and writing, shared for reading and writing, as an
    // existing device.
    bool open() override {
        console_input_ = open_console_buffer("CONIN$");
        return console_input_ != INVALID_HANDLE_VALUE;
    }

    // Records read and not yet returned, and half a character, go with the
    // console.
    void close() override {
        ready_.clear();
        sequence_.reset();
        close_handle(console_output_);
        close_handle(console_input_);
    }

    // The raw mode clears ENABLE_LINE_INPUT (keys come one by one, not a line
    // at a time), ENABLE_ECHO_INPUT (the dialogue does its own echo) and
    // ENABLE_PROCESSED_INPUT (Ctrl+C arrives as the code 3, not as a signal);
    // it sets ENABLE_WINDOW_INPUT only for a program that wants resizes, as
    // no other reader expects buffer-size records. If setting it fails the
    // read goes on in the saved mode; restoring it then changes nothing.
    bool save_mode_and_set_raw() override {
        if (!GetConsoleMode(console_input_, &saved_mode_)) return false;
        SetConsoleMode(console_input_, resize_wanted() ? ENABLE_WINDOW_INPUT : 0);
        return true;
    }

    void restore_mode() override { SetConsoleMode(console_input_, saved_mode_); }

    // One console record per call, or a record completed before. The first
    // half of a character gives a record that is no key event: the second
    // half is waited for like any next record, so a timed read keeps its time.
    bool read_record(KeyRecord& record) override {
        if (ready_.empty()) {
            INPUT_RECORD input{};
            DWORD read = 0;
            if (!ReadConsoleInputW(console_input_, &input, 1, &read) || read == 0) return false;
            add(sequence_, input, ready_);
            if (ready_.empty()) {
                record = NOTHING;
                return true;
            }
        }
        record = ready_.front();
        ready_.pop_front();
        return true;
    }

    // The console handle is signalled while its input buffer holds any
    // record. A record that gives no code is read and skipped by key input,
    // which then waits again with the time left.
    Wait wait_for_record(int timeout_ms) override {
        if (!ready_.empty()) return Wait::RECORD;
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
        count = ready_.size() + waiting;
        return true;
    }

    // The records a read would give, from a copy of the sequence. A peek
    // that reports more records than it was asked for is passed on as it
    // is, with none converted, so that key input rejects it.
    bool peek_waiting(std::span<KeyRecord> records, std::size_t& copied) override {
        copied = 0;
        if (records.empty()) return true;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(records.size(), MAXDWORD));
        std::vector<INPUT_RECORD> buffer(asked);
        DWORD peeked = 0;
        if (!PeekConsoleInputW(console_input_, buffer.data(), asked, &peeked)) return false;
        if (peeked > asked) {
            copied = ready_.size() + peeked;
            return true;
        }
        std::deque<KeyRecord> ahead = ready_;
        RecordSequence sequence = sequence_;
        for (DWORD i = 0; i < peeked; ++i) add(sequence, buffer[i], ahead);
        copied = std::min(ahead.size(), records.size());
        std::copy_n(ahead.begin(), copied, records.begin());
        return true;
    }

    // The console hands over key records: no protocol to negotiate (and no
    // answers to say what it is: terminal_identity() stays empty).
    KeyProtocol key_protocol() override { return KeyProtocol::CONSOLE_RECORDS; }

private:
    static HANDLE open_console_buffer(LPCSTR name) {
        return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }

    static void close_handle(HANDLE& handle) {
        if (handle == INVALID_HANDLE_VALUE) return;
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }

    // One console record through the sequence; a resize then measured.
    void add(RecordSequence& sequence, const INPUT_RECORD& input, std::deque<KeyRecord>& out) {
        const std::size_t before = out.size();
        sequence.add(key_record_from_input_record(input), out);
        for (std::size_t i = before; i < out.size(); ++i)
            if (out[i].is_resize) measure_window(out[i]);
    }

    // A buffer-size record says the screen buffer's size; the program wants
    // the window's, the part of the buffer on screen, as it is now. Where the
    // screen buffer cannot be asked the record's size stands. Such a record
    // that comes to a program that never asked for resizes (left waiting by
    // a mode of its own) is no resize to it.
    void measure_window(KeyRecord& record) {
        if (!resize_wanted()) {
            record = NOTHING;
            return;
        }
        if (console_output_ == INVALID_HANDLE_VALUE) console_output_ = open_console_buffer("CONOUT$");
        CONSOLE_SCREEN_BUFFER_INFO screen{};
        if (console_output_ == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console_output_, &screen)) return;
        record.columns = screen.srWindow.Right - screen.srWindow.Left + 1;
        record.rows = screen.srWindow.Bottom - screen.srWindow.Top + 1;
    }

    HANDLE console_input_ = INVALID_HANDLE_VALUE;
    HANDLE console_output_ = INVALID_HANDLE_VALUE; // opened at the first resize
    DWORD saved_mode_ = 0;
    RecordSequence sequence_{byte_in_input_code_page};
    std::deque<KeyRecord> ready_; // completed by a console record with one before it
};

} // namespace

ConsoleDevice& platform_console_device() {
    static WindowsConsoleDevice device;
    return device;
}

} // namespace keyecho
