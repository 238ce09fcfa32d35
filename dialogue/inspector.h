// The key inspector: one line per key event with the name of the codes
// read_key() gives for it, the codes and what the console delivered for it
// (event_line.h), or, for programs, a line of JSON (event_json.h).
#pragma once

#include <cstdio>

#include "dialogue/output_buffer.h"
#include "keys/console_device.h"
#include "keys/terminal_modes.h"

namespace keyecho {

// How the inspector writes: a line per key event for people, or a line of
// JSON per key event for programs (see event_json.h).
enum class InspectorFormat { TEXT, JSON };

// Shows each key event on out until Ctrl+C is pressed twice in a row (with
// no other event that gives codes between the two). Returns the exit status:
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
