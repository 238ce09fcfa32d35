// The console's records as key events: one event per key, with a POSIX
// terminal's UTF-8 bytes, which come as one record each, joined into the one
// character they are.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/record_event.h"

namespace keyecho {

class EventBuilder {
public:
    // The events a record completes: none while it starts a character whose
    // other bytes are still to come, two when it breaks off such a start.
    std::vector<keyecho_event> add(const ConsoleEvent& event);
    // The same, appended to events: the key input's way, which allocates
    // nothing per key once events has grown.
    void add(const ConsoleEvent& event, std::vector<keyecho_event>& events);
    // The start of a character that never finished, as one event of its own.
    std::vector<keyecho_event> flush();
    void flush(std::vector<keyecho_event>& events);
    // A character's first bytes are held, waiting for the rest.
    bool holding() const { return held_count_ > 0; }

private:
    void add_byte(const ConsoleEvent& event, std::vector<keyecho_event>& events);
    void start(const ConsoleEvent& event, std::size_t length);
    void append_held_as_broken(std::vector<keyecho_event>& events) const;
    void append_held_as_character(std::vector<keyecho_event>& events) const;

    std::array<unsigned char, 4> held_{};
    std::size_t held_count_ = 0;
    std::size_t expected_ = 0; // the whole character's length in bytes
    keyecho_event held_event_{};
    RecordEvents made_;
};

// Fills the event's codes: those read_key() gives for the record, or, with a
// code page (code_pages.h), a character above ASCII as its one byte in that
// page.
void event_codes(keyecho_event& event, const KeyRecord& record, int code_page);

} // namespace keyecho
