// The byte codes a key record gives the byte reads, decided by the record
// alone: what a console gives for it. The key events carry the same codes
// (event_builder.h), and a character joined from a terminal's UTF-8 bytes
// or told only as a code point gets its codes there.
#pragma once

#include <optional>

#include "keyecho/console.h"
#include "keys/key_record.h"

namespace keyecho {

// The codes a record gives: the character byte alone, or a code pair for a
// key press without a character. Nothing for releases, other events and keys
// without a pair.
struct KeyCodes {
    int first;
    int second; // -1 for a key with a character
};
// Inline: the byte read asks it for every record.
std::optional<KeyCodes> pair_codes(const KeyRecord& record);
inline std::optional<KeyCodes> codes_for_record(const KeyRecord& record) {
    if (!record.is_key_event || !record.key_down) return std::nullopt;
    if (record.character != 0) return KeyCodes{record.character, -1};
    return pair_codes(record);
}

// The same with a code page in force (code_pages.h; 0 for none): a key press
// whose code point the source told beyond ASCII gives its one byte in that
// page, whatever byte the source made of it.
std::optional<KeyCodes> code_page_codes(const KeyRecord& record, int code_page);
inline std::optional<KeyCodes> codes_in_code_page(const KeyRecord& record, int code_page) {
    if (code_page != 0 && record.unicode >= 0x80) return code_page_codes(record, code_page);
    return codes_for_record(record);
}

// Gives an event those codes: one or two, -1 after the last.
inline void give_codes(keyecho_event& event, const KeyCodes& codes) {
    event.codes[0] = codes.first;
    event.codes[1] = codes.second;
    event.codes[2] = event.codes[3] = -1;
    event.code_count = codes.second == -1 ? 1 : 2;
}

} // namespace keyecho
