// The key inspector: one line per key press with the key's name, the codes
// read_key() gives for it and what the console delivered for it.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/output_buffer.h"
#include "keys/console_device.h"
#include "keys/terminal_modes.h"

namespace keyecho {

// The column the codes start in, and the one the bytes start in.
inline constexpr std::size_t CODES_COLUMN = 24;
inline constexpr std::size_t SOURCE_COLUMN = 36;

// The bytes, one token each, separated by spaces: printing characters as
// themselves, control bytes by their ASCII names (ESC, DEL, SP for the
// space), bytes 128-255 in hex. Never a raw control byte or 8-bit byte.
std::string readable_bytes(const SourceBytes& source);

// A whole character of several bytes, one event per byte, named as the
// inspector names it: the character itself, or its code point where it is a
// C1 control, never sent raw to a terminal ("U+0089").
std::string character_name(std::span<const ConsoleEvent> events);

// The key as the terminal told it, with every modifier, where that says more
// than the name of the codes it gives: "Ctrl+Shift+A" for kitty's
// "CSI 97;6u" (which gives Ctrl+A's codes), "keypad 0" for "ESC O p". Empty
// where it says nothing more, and for a single byte, whose key keyecho only
// infers (a BS may be Ctrl+H or Ctrl+Backspace).
std::string told_key_name(const ConsoleEvent& event);

// The inspector's line for one event, without its newline: name, codes, and
// the bytes the terminal sent (or, from a console that delivers records, the
// scan code and control-key flags), then "told as" and the key as the
// terminal told it, where that says more. Empty for events that are no key at all
// (mouse, focus and window records of a console).
std::string inspector_line(const ConsoleEvent& event);

// Forms the inspector's lines, one per key press. A terminal device gives a
// UTF-8 character as one event per byte; its events are gathered into one
// line with the character, all its codes and all its bytes. Bytes that are no
// whole character keep a line each.
class InspectorLines {
public:
    // The lines complete with this event, in order: none while a character
    // has more bytes to come, two when a character broken off is given up.
    std::vector<std::string> add(const ConsoleEvent& event);
    // The lines of a character still waiting for bytes, given up now (none
    // came in time).
    std::vector<std::string> give_up();
    // Whether a character is waiting for more bytes.
    bool waiting() const { return !held_.empty(); }

private:
    std::vector<ConsoleEvent> held_; // the character's bytes so far, one event each
    std::size_t length_ = 0;         // the bytes of the whole character
};

// How the inspector writes: a line per key press for people, or a line of
// JSON per key event for programs (see event_json.h).
enum class InspectorFormat { TEXT, JSON };

// Shows each key press on out until Ctrl+C is pressed twice in a row (with
// no other key that gives codes between the two). Returns the exit status:
// 0, or 1 when there was no console to read keys from (reported on err).
// The first line names the key protocol the console speaks, and a line of
// its own says so when the terminal's answer changes it.
// The lines of keys typed ahead are gathered and handed to out by write, in
// one call, before the inspector waits for a key not typed yet. guide, when
// not null and not out, is the terminal the keys are typed at, with out
// redirected: it is shown the first line too, so that whoever types knows
// how to end. In JSON, out gets the events' lines alone: the first line
// goes to guide only, or to err where there is no guide apart from out, and
// a change of protocol is not shown.
int run_inspector(ConsoleDevice& device, std::FILE* out, std::FILE* err, StreamWrite write = write_to_stream,
                  std::FILE* guide = nullptr, InspectorFormat format = InspectorFormat::TEXT);

} // namespace keyecho
