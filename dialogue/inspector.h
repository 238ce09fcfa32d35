// The key inspector: one line per key press with the key's name, the codes
// read_key() gives for it and what the console delivered for it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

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

// The inspector's line for one event, without its newline: name, codes, and
// the bytes the terminal sent (or, from a console that delivers records, the
// scan code and control-key flags). Empty for events that are no key at all
// (mouse, focus and window records of a console).
std::string inspector_line(const ConsoleEvent& event);

// Shows each key press on out until Ctrl+C is pressed twice in a row (with
// no other key that gives codes between the two). Returns the exit status:
// 0, or 1 when there was no console to read keys from (reported on err).
// protocol tells the key protocol the console speaks: the first line names
// it, and a line of its own says so when the terminal's answer changes it.
// The lines of keys typed ahead are gathered and handed to out by write, in
// one call, before the inspector waits for a key not typed yet.
int run_inspector(ConsoleDevice& device, KeyProtocol (*protocol)(), std::FILE* out, std::FILE* err,
                  StreamWrite write = write_to_stream);

} // namespace keyecho
