// The console's records as key events: one event per key, with a POSIX
// terminal's UTF-8 bytes, which come as one record each, joined into the one
// character they are.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "keyecho/console.h"
#include "keys/code_pages.h"
#include "keys/console_device.h"
#include "keys/record_codes.h"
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
    // As add(), for a byte read, which takes the first code of the first
    // event at once; an event it has begun is never read whole, so that
    // event is made as its codes alone, as give_codes() gives them. The
    // events after it are whole. Nothing may be held when it is called.
    void add_for_codes(const ConsoleEvent& event, std::vector<keyecho_event>& events);
    // The start of a character that never finished, as one event of its own.
    std::vector<keyecho_event> flush();
    void flush(std::vector<keyecho_event>& events);
    // A character's first bytes are held, waiting for the rest.
    bool holding() const { return held_count_ > 0; }
    // The codes of the one event the record would complete, where they are
    // all a byte read needs: the record joins no character and gives its
    // codes itself (not as text told only as a code point), in the code
    // page given. Nothing else. Inline: the byte read asks it for every
    // record.
    std::optional<KeyCodes> codes_alone(const KeyRecord& record, int code_page) const {
        if (holding()) return std::nullopt;
        // Most keys of a burst: an ASCII character, its byte whatever the page.
        const bool ascii = record.character != 0 && record.character < 0x80;
        if (ascii && record.is_key_event && record.key_down && (code_page == 0 || record.unicode < 0x80))
            return KeyCodes{record.character, -1};
        if (joins_as_byte(record)) return std::nullopt;
        return codes_in_code_page(record, code_page);
    }
    // The length of the whole character a terminal sent as the first of
    // records (each a byte that joins, see joins_as_byte()), its bytes put
    // in bytes; 0 where they start no character or only part of one.
    static std::size_t whole_character(std::span<const ConsoleEvent> records, std::array<unsigned char, 4>& bytes);
    // Makes the event of a character's first byte, given the bytes of the
    // whole character, the character's event: its key, its text, and its
    // codes in the code page.
    static void make_character(keyecho_event& event, const unsigned char* bytes, std::size_t count, int code_page);
    // A whole character's codes: its bytes as they came, or, with a code
    // page, its one byte there (the substitute for one the page lacks).
    static void character_codes(keyecho_event& event, const unsigned char* bytes, std::size_t count, int code_page);

    // A byte above ASCII as a terminal sends it: a record of that byte alone,
    // with no key and no code point of its own, to be joined with the other
    // bytes of its character. A console's records give the code point or
    // the key, and are never joined.
    static bool joins_as_byte(const KeyRecord& record) {
        return record.is_key_event && record.key_down && !record.repeat && record.character >= 0x80 &&
               record.unicode == 0 && record.scan_code == 0 && record.virtual_key == 0;
    }

private:
    void add_byte(const ConsoleEvent& event, std::vector<keyecho_event>& events, bool codes_only);
    void start(const ConsoleEvent& event, std::size_t length, bool codes_only);
    void append_held_as_broken(std::vector<keyecho_event>& events) const;
    void append_held_as_character(std::vector<keyecho_event>& events) const;
    // The codes of a character, U+FFFD too (then bytes are the broken ones).
    static void set_character_codes(keyecho_event& event, char32_t character, const unsigned char* bytes,
                                    std::size_t count, int code_page);

    std::array<unsigned char, 4> held_{};
    std::size_t held_count_ = 0;
    std::size_t expected_ = 0; // the whole character's length in bytes
    keyecho_event held_event_{};
    bool held_codes_only_ = false; // the character held is to be made as its codes alone
    RecordEvents made_;
};

// Fills the event's codes: those read_key() gives for the record, or, with a
// code page (code_pages.h), a character above ASCII as its one byte in that
// page.
void event_codes(keyecho_event& event, const KeyRecord& record, int code_page);

} // namespace keyecho
