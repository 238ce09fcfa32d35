// A key event as keyecho --keys shows it, and the parts of that line
// keyecho --check shows too: the name of the codes, the codes, what the
// console delivered, and the key as the terminal told it. Everything comes
// from the one event the library's event read gives, so the inspector, the
// survey and a program reading events never disagree.
#pragma once

#include <cstddef>
#include <string>

#include "keyecho/console.h"

namespace keyecho {

// The column the codes start in, and the one the bytes start in.
inline constexpr std::size_t CODES_COLUMN = 24;
inline constexpr std::size_t SOURCE_COLUMN = 36;

// The bytes, one token each, separated by spaces: printing characters as
// themselves, control bytes by their ASCII names (ESC, DEL, SP for the
// space), bytes 128-255 in hex; then "... (N bytes)" where only the first
// were kept. Never a raw control byte or 8-bit byte.
std::string readable_bytes(const unsigned char* kept, std::size_t kept_count, std::size_t total);

// What the console delivered for the event: the terminal's bytes, or from a
// console that delivers records, the record's scan code and control-key
// flags.
std::string delivered_text(const keyecho_event& event);

// The codes the byte read gives for the event, separated by spaces;
// "(nothing)" for none.
std::string codes_text(const keyecho_event& event);

// The name of what the event's codes stand for: the key that gives them
// ("Ctrl+F1", "Shift+Tab", "a"; where keys share codes, the event's
// control-key flags, which it carries from the record on every platform,
// choose), or the character they are ("é"; a C1 control by its code point,
// never raw: "U+0089"). Bytes that made no character are named one by one
// ("byte 0xE2, byte 0x82"). Empty for an event without codes.
std::string codes_name(const keyecho_event& event);

// The key as the terminal or console told it, event_name()'s, where that
// says more than the name the event's line starts with: "Ctrl+Shift+A" for
// kitty's "CSI 97;6u" (which gives Ctrl+A's codes), "keypad 0" for
// "ESC O p". Empty where it says nothing more: for a single byte, whose key
// keyecho only infers (a BS may be Ctrl+H or Ctrl+Backspace), and where the
// character a key typed says it all.
std::string told_name(const keyecho_event& event);

// The inspector's line for the event, without its newline: the name of its
// codes (an event without codes by its own name), its codes, what the
// console delivered, then "told as" and the key as told where that says
// more. Empty for a window resize, which --keys does not show.
std::string inspector_line(const keyecho_event& event);

} // namespace keyecho
