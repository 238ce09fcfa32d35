// A console device that plays back a script of input records, for testing
// key input without a console. It records how it was used, so tests can check
// when the mode was switched and whether the device was touched at all.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <vector>

#include "keys/console_device.h"

namespace keyecho::testing {

class ScriptedConsole final : public ConsoleDevice {
public:
    // Records waiting in the console, oldest first.
    std::deque<KeyRecord> records;

    bool open_succeeds = true;
    bool save_mode_succeeds = true;
    bool count_succeeds = true;
    bool peek_succeeds = true;
    bool wait_fails = false;
    int descriptor = -1;
    // A peek that reports more records than it was asked for.
    std::size_t peek_extra = 0;
    // The records are held by the device, already read from the console, as
    // a terminal device holds what it has decoded (count_held()).
    bool holds_records = false;
    // The key protocol told to each question in turn, the last one for every
    // question after it: a terminal whose answer turns a protocol on.
    std::deque<KeyProtocol> protocols{KeyProtocol::LEGACY};

    // What happened.
    int open_calls = 0;
    int close_calls = 0;
    int reads = 0;
    int peeks = 0;
    int counts = 0;                    // count_waiting() calls: the console asked
    std::vector<int> wait_timeouts_ms; // the time each wait was given
    bool raw = false;                  // the mode is set to raw right now
    int mode_switches = 0;

    bool open() override {
        ++open_calls;
        return open_succeeds;
    }
    void close() override { ++close_calls; }

    bool save_mode_and_set_raw() override {
        if (!save_mode_succeeds) return false;
        raw = true;
        ++mode_switches;
        return true;
    }
    void restore_mode() override { raw = false; }

    // An empty script stands for a failed read.
    bool read_record(KeyRecord& record) override {
        ++reads;
        if (records.empty()) return false;
        record = records.front();
        records.pop_front();
        return true;
    }

    // A record in the script is there at once; with none, a bounded wait
    // times out and an unbounded one fails, as read_record() would.
    Wait wait_for_record(int timeout_ms) override {
        wait_timeouts_ms.push_back(timeout_ms);
        if (wait_fails) return Wait::FAILED;
        if (!records.empty()) return Wait::RECORD;
        return timeout_ms < 0 ? Wait::FAILED : Wait::TIMED_OUT;
    }

    int input_descriptor() const override { return descriptor; }
    // A partial key the device is deciding on, as the time left; -1: none.
    int undecided_ms = -1;
    int wait_limit_ms() override { return records.empty() ? undecided_ms : 0; }

    bool count_waiting(std::size_t& count) override {
        ++counts;
        count = records.size();
        return count_succeeds;
    }

    bool count_held(std::size_t& count) override {
        count = records.size();
        return holds_records;
    }

    bool peek_waiting(std::span<KeyRecord> into, std::size_t& copied) override {
        ++peeks;
        if (!peek_succeeds) return false;
        copied = 0;
        for (std::size_t i = 0; i < into.size() && i < records.size(); ++i) into[copied++] = records[i];
        copied += peek_extra;
        return true;
    }

    KeyProtocol key_protocol() override {
        const KeyProtocol now = protocols.front();
        if (protocols.size() > 1) protocols.pop_front();
        return now;
    }
};

// Record builders.
inline KeyRecord press(unsigned char character, std::uint16_t scan_code = 0, std::uint32_t state = 0) {
    return KeyRecord{true, true, scan_code, character, state};
}
inline KeyRecord press_key(std::uint16_t scan_code, std::uint32_t state = 0) {
    return KeyRecord{true, true, scan_code, 0, state};
}
inline KeyRecord release(unsigned char character, std::uint16_t scan_code = 0) {
    return KeyRecord{true, false, scan_code, character, 0};
}
inline KeyRecord other_event() { return KeyRecord{false, false, 0, 0, 0}; }

} // namespace keyecho::testing
