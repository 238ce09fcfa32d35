// Names for what read_key() gives: "a", "Enter", "Ctrl+C", "Shift+Tab",
// "Ctrl+F1", "Alt+A", "keypad Enter". One table of key names, laid out like
// the code tables, serves every name.
#pragma once

#include <cstdint>
#include <string>

#include "keys/key_record.h"
#include "keys/named_keys.h"

namespace keyecho {

// The name of a key by the codes read_key() gives for it: first is the
// character, with second -1, or the lead (0 or 224) of a code pair, with
// second its code. control_state (the flags of key_record.h; 0 when not
// known) chooses among the keys that share a pair, such as Shift+Tab and
// Alt+Tab (0 15), and adds the modifiers held to a pair's name; a character's
// name is the character's own, except that ENHANCED_KEY names the keypad's
// Enter and '/'. Empty for a pair no key gives.
std::string key_name(int first, int second, std::uint32_t control_state);

// The name of the key a record is about, for records that give no codes as
// well: a modifier alone ("left Shift"), a release ("a released"), a key
// with no code for its modifiers ("Alt+Space"). Empty for records that are
// no key event, and for scan codes no key has.
std::string record_key_name(const KeyRecord& record);

// The key a record is about as the record itself tells it, with every
// modifier it carries, whatever codes it gives: the key a terminal reported.
// kitty's "CSI 97;6u" gives the codes of Ctrl+A and is named "Ctrl+Shift+A";
// "CSI 13;5u" gives those of Ctrl+J and is "Ctrl+Enter"; "ESC O p" gives
// those of 0 and is "keypad 0". Empty as for record_key_name().
std::string reported_key_name(const KeyRecord& record);

// The name of a named key alone, as its record is named when a terminal tells
// that key: "Up", "F5", "keypad 0", "keypad Enter", "left Shift". Every named
// key has a name of its own; empty for KEY_NONE.
std::string named_key_name(NamedKey key);

} // namespace keyecho
