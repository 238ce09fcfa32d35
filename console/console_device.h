// The seam between key input and the platform: the few console operations key
// input needs, shaped like the Windows console calls. One implementation per
// platform, and a scripted one in the tests.
#pragma once

#include <cstddef>
#include <span>

#include "console/key_record.h"

namespace keyecho {

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;

    // Opens the console input device. False when there is none.
    virtual bool open() = 0;
    // Releases the device (and, on POSIX, gives the terminal its mode back).
    virtual void close() = 0;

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

    // A descriptor that becomes readable when input arrives, for a caller's
    // own event loop; -1 where there is none.
    virtual int input_descriptor() const = 0;
    // How long such a caller may wait on the descriptor before asking again:
    // 0 when a record is waiting or the device has failed, the time until
    // input already read (part of a key) is decided, or -1 for no limit.
    virtual int wait_limit_ms() = 0;
};

// The device of the platform this program was built for.
ConsoleDevice& platform_console_device();

} // namespace keyecho
