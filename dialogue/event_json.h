// keyecho --keys --json: each key event as one line of JSON, for programs.
// A line holds one object: "type" ("key", "resize", "unknown"), then for a
// resize "columns" and "rows", for any other event "kind" ("press",
// "repeat", "release"), "name", "key" and "modifiers" (the numbers of
// keyecho/console.h), "text" (the code points it types), "codes" (what the
// byte read gives for it) and "bytes" (what the terminal sent, in hex, with
// "byte_count" after them when they were cut short). A value the event does
// not hold (a type or kind of no known number) is null.
#pragma once

#include <string>
#include <string_view>

#include "keyecho/console.h"

namespace keyecho {

// The event's line, without its newline: valid UTF-8 and pure ASCII but for
// the name's characters (control characters escaped, bytes that are no
// UTF-8 given as U+FFFD).
std::string event_json(const keyecho_event& event, std::string_view name);

// The text as a JSON string, quotes included.
std::string json_string(std::string_view text);

} // namespace keyecho
