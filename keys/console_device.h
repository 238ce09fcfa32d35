// The seam between key input and the platform: the few console operations key
// input needs, shaped like the Windows console calls. One implementation per
// platform, and a scripted one in the tests.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "keyecho/console.h"
#include "keys/key_record.h"
#include "keys/terminal_modes.h"

namespace keyecho {

// The bytes a terminal sent for one record, as many as a key event holds:
// every key sequence fits; only an overlong sequence being dropped is cut
// short. More would be copied with each record only to be cut off there.
struct SourceBytes {
    static constexpr std::size_t CAPACITY = sizeof keyecho_event{}.bytes;
    std::array<unsigned char, CAPACITY> bytes{};
    std::size_t kept = 0;  // bytes held, at most CAPACITY
    std::size_t total = 0; // bytes the record was decoded from
};

// One record with where it came from. On a terminal a record that is no key
// event stands for bytes that were decoded to nothing (an unknown sequence);
// a console that delivers records itself sends no bytes.
struct ConsoleEvent {
    KeyRecord record;
    SourceBytes source;
};

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;

    // Opens the console input device. False when there is none.
    virtual bool open() = 0;
    // Releases the device (and, on POSIX, gives the terminal its mode back).
    virtual void close() = 0;
    // True in a child process forked while the device was open: the device
    // is the parent's, and is to be opened again, as the child's own, before
    // the child uses it.
    virtual bool opened_by_parent() const { return false; }

    // Saves the input mode and switches to raw key input: no line editing, no
    // echo, no signal keys. False when the mode could not be saved; then
    // restore_mode() has nothing to restore.
    virtual bool save_mode_and_set_raw() = 0;
    // Puts back the mode saved by save_mode_and_set_raw().
    virtual void restore_mode() = 0;

    // Blocks until one input record is available and removes it. False when
    // reading failed or yielded no record.
    virtual bool read_record(KeyRecord& record) = 0;

    // Waits until read_record() would return at once, for at most timeout_ms
    // (negative: without limit, 0: only looks). Removes nothing.
    enum class Wait { RECORD, TIMED_OUT, FAILED };
    virtual Wait wait_for_record(int timeout_ms) = 0;
    // The number of records waiting, without blocking. False on failure.
    virtual bool count_waiting(std::size_t& count) = 0;
    // Copies up to records.size() waiting records without removing them and
    // sets copied to their number. False on failure.
    virtual bool peek_waiting(std::span<KeyRecord> records, std::size_t& copied) = 0;
    // The number of records already read from the console and held by the
    // device for read_record(), found without asking the console (no system
    // call); more may be waiting there. peek_waiting() copies them the same
    // way. False for a device that holds none of its own, whose records wait
    // in the console: count_waiting() tells those.
    virtual bool count_held(std::size_t& /*count*/) { return false; }

    // A descriptor that becomes readable when input arrives, for a caller's
    // own event loop; -1 where there is none.
    virtual int input_descriptor() const = 0;
    // How long such a caller may wait on the descriptor before asking again:
    // 0 when a record is waiting or the device has failed, the time until
    // input already read (part of a key) is decided, or -1 for no limit.
    virtual int wait_limit_ms() = 0;

    // Like read_record(), with the bytes the record came from. Once this has
    // been called, bytes a terminal device decodes to nothing come as records
    // that are no key event (which read_record() callers skip anyway), so a
    // key inspector sees them. A device that reads records, not bytes, gives
    // no bytes.
    virtual bool read_event(ConsoleEvent& event) {
        event = {};
        return read_record(event.record);
    }
    // Removes and copies up to events.size() of the records the device holds
    // (count_held()), oldest first, each as read_event() gives it, stopping
    // before a resize, which is measured as it is read; returns how many.
    // Never waits, nor asks the console: a burst typed ahead is taken in one
    // call, not one record a call. A device that holds none takes none.
    virtual std::size_t read_held(std::span<ConsoleEvent> events) {
        std::size_t taken = 0;
        std::size_t held = 0;
        std::array<KeyRecord, 1> next{};
        std::size_t copied = 0;
        while (taken < events.size() && count_held(held) && held > 0 && peek_waiting(next, copied) && copied == 1 &&
               !next[0].is_resize && read_event(events[taken]))
            ++taken;
        return taken;
    }
    // Makes records decoded from now on keep their bytes, as read_event()
    // does, for a caller that waits (wait_for_record()) before its first
    // read_event(): without this the records decoded by that wait would come
    // without their bytes.
    virtual void report_sources() {}

    // The key protocol the console speaks now: on a terminal, LEGACY until
    // it has shown another is in effect (and before the open, after the
    // close); CONSOLE_RECORDS on a console that hands over key records.
    virtual KeyProtocol key_protocol() = 0;
    // What the terminal said it is in its answers, as far as it has
    // answered: none before that, and on a console that answers nothing.
    virtual TerminalIdentity terminal_identity() { return {}; }
};

// The device of the platform this program was built for.
ConsoleDevice& platform_console_device();

} // namespace keyecho
