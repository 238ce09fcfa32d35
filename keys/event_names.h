// Names of key events, the same strings on every platform and terminal, and
// the reading of such names back into a key: a program's key bindings
// ("Ctrl+S", "Shift+F5", ":") come from a file as names and are tested
// against the events read.
#pragma once

#include <string>
#include <string_view>

#include "keyecho/console.h"

namespace keyecho {

// The event's name as keyecho --keys shows the key: the modifiers held in
// the order Ctrl, Alt, Shift, Super, Hyper, Meta (never Caps Lock or Num
// Lock), then the key ("Ctrl+Shift+A", "keypad 0", "F13"). A key typing text
// with no modifier but Shift is named by its text ("a", "A", ":", "é"); a
// letter with other modifiers by its capital ("Ctrl+A"). A release ends in
// " released"; a repeat is named as the press. An unknown sequence is
// "unknown sequence", a resize "resize 80x24"; empty for an event of no type.
std::string event_name(const keyecho_event& event);

// Reads a key name as event_name() writes it, without the " released":
// modifiers in any order, then one key, each part case-blind ("ctrl+s" is
// "Ctrl+S"); "+" is a key too ("Ctrl++"), and so is any one character
// (":", "é"). A letter's key is its small letter. False, leaving key and
// modifiers as they were, for an empty name, an unknown key, a modifier
// named twice or a trailing "+".
bool parse_key_name(std::string_view name, unsigned long& key, unsigned long& modifiers);

// Whether the event is the key the name names, as parse_key_name() reads it;
// a name ending in " released" names that key's release, any other its press
// and repeats. Caps Lock and Num Lock are ignored. A character alone names
// what a character key typed, with Shift or without, as the event's text
// tells it (without text, as Shift types on a US keyboard): ":" matches the
// ';' key with Shift, as "Shift+;" does, and a letter matches either case
// ("a" and "A" alike). Modifiers are otherwise matched exactly: "Ctrl+S" is
// not Ctrl+Shift+S.
bool event_matches(const keyecho_event& event, std::string_view name);

} // namespace keyecho
