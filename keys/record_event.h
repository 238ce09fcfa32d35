// One console record as a key event: which key it is, the modifiers held and
// the text it types, the same whether a terminal's bytes or a console's
// record told of it. The codes are event_builder.h's, which knows the code
// page and joins a character's UTF-8 bytes.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "keyecho/console.h"
#include "keys/console_device.h"

namespace keyecho {

// A cleared event, its size this library's own.
keyecho_event blank_event();

// The event a record is, without its codes: a key press, repeat or release,
// a resize, or the bytes of an unknown sequence. Nothing for a record that
// tells of no key and brought no bytes (a console's mouse or focus record).
std::optional<keyecho_event> record_event(const ConsoleEvent& from);
// The same, filled into a blank event where it is to stay (a queue's):
// false, and event left as it was given, for a record that tells of nothing.
bool fill_record_event(keyecho_event& event, const ConsoleEvent& from);

// fill_record_event() and its codes (event_codes()) through a burst: the
// events of the records met last, kept by record, made again by a copy of
// what the same record from the same kind of source made before in the same
// code page. A burst repeats a few keys, and the copy costs a fraction of
// making the event afresh; what it gives is the same.
class RecordEvents {
public:
    // Replaces event with the record's, as a blank event filled by
    // fill_record_event() and given its codes; false, and event left as it
    // was, for a record that tells of nothing.
    bool fill(keyecho_event& event, const ConsoleEvent& from, int code_page);
    // The same event appended to events: copied there whole, not cleared
    // first. False, and nothing appended, for a record that tells of nothing.
    bool append(std::vector<keyecho_event>& events, const ConsoleEvent& from, int code_page);

private:
    struct Made {
        KeyRecord record;
        int code_page = 0;
        bool from_bytes = false; // an unknown key is told by its bytes
        bool filled = false;     // fill_record_event()'s answer
        bool known = false;      // the entry holds a record met before
        keyecho_event event{};   // without its bytes
    };
    // The entry for the record, made afresh unless it was met before.
    const Made& made_for(const ConsoleEvent& from, int code_page);

    std::array<Made, 32> made_{};
};

// The key a character typed with these modifiers is: its unshifted
// character, found from the letter's case or, with Shift, from the key
// (scan code) that types it.
unsigned long character_key(char32_t character, std::uint16_t scan_code, unsigned long modifiers);

// Adds source's bytes to the event's, as many as fit; byte_count counts all.
void add_source_bytes(keyecho_event& event, const SourceBytes& source);

} // namespace keyecho
