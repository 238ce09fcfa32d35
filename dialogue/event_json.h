// keyecho --keys --json: each key event as one line of JSON, for programs.
// A line holds one object: "type" ("key", "resize", "unknown"), then for a
// resize "columns" and "rows", for any other event "kind" ("press",
// "repeat", "release"), "name", "key" and "modifiers" (the numbers of
// keyecho/console.h), "text" (the code points it types), "codes" (what the
// byte read gives for it) and "bytes" (what the terminal sent, in hex, with
// "byte_count" after them when they were cut short). A value the event does
// not hold (a type or kind of no known number) is null.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/event_builder.h"

namespace keyecho {

// The event's line, without its newline: valid UTF-8 and pure ASCII but for
// the name's characters (control characters escaped, bytes that are no
// UTF-8 given as U+FFFD).
std::string event_json(const keyecho_event& event, std::string_view name);

// The text as a JSON string, quotes included.
std::string json_string(std::string_view text);

// The --keys --json lines of the records the console gives, one per event:
// the events the library's event read gives, named as it names them.
class EventJsonLines {
public:
    // The lines complete with this record: none while a character has more
    // bytes to come.
    std::vector<std::string> add(const ConsoleEvent& event);
    // The line of a character that never finished, given up now.
    std::vector<std::string> give_up();
    bool waiting() const { return builder_.holding(); }

private:
    static std::vector<std::string> lines_of(const std::vector<keyecho_event>& events);

    EventBuilder builder_;
};

} // namespace keyecho
