// One console record as a key event: which key it is, the modifiers held and
// the text it types, the same whether a terminal's bytes or a console's
// record told of it. The codes are event_builder.h's, which knows the code
// page and joins a character's UTF-8 bytes.
#pragma once

#include <optional>

#include "keyecho/console.h"
#include "keys/console_device.h"

namespace keyecho {

// A cleared event, its size this library's own.
keyecho_event blank_event();

// The event a record is, without its codes: a key press, repeat or release,
// a resize, or the bytes of an unknown sequence. Nothing for a record that
// tells of no key and brought no bytes (a console's mouse or focus record).
std::optional<keyecho_event> record_event(const ConsoleEvent& from);

// The key a character typed with these modifiers is: its unshifted
// character, found from the letter's case or, with Shift, from the key
// (scan code) that types it.
unsigned long character_key(char32_t character, std::uint16_t scan_code, unsigned long modifiers);

// Adds source's bytes to the event's, as many as fit; byte_count counts all.
void add_source_bytes(keyecho_event& event, const SourceBytes& source);

} // namespace keyecho
