// Keys that a terminal names by number: the kitty keyboard protocol's
// "CSI code ; modifiers u" and xterm's modifyOtherKeys "CSI 27 ; modifiers ;
// code ~". The number is a Unicode code point for keys that type text and a
// private-use number for the others (the keypad, the modifier keys, media
// keys). Both forms say exactly which modifiers were held, so the character
// is worked out here as a US keyboard gives it, not taken from the terminal.
#pragma once

#include <cstdint>
#include <optional>

#include "keys/key_record.h"
#include "keys/named_keys.h"

namespace keyecho {

// The key pressed for a key number with the given control-key state, as the
// console reports it; nothing for numbers that are no key of a US keyboard
// (modifier keys pressed alone, media keys, non-ASCII text).
std::optional<KeyRecord> key_for_number(std::uint32_t number, std::uint32_t control_state);

// The character a key types with these modifiers, as the console gives it:
// none with Alt; with Ctrl the control character of a US keyboard (letters
// 1-26, '[' 27, '\' 28, ']' 29, Ctrl+Shift+6 30, Ctrl+Shift+- 31, Space 32,
// Enter 10, Backspace 127) and none for other keys; otherwise the key's own
// character, shifted with Shift (the keypad's keys keep theirs), letters
// shifted by Caps Lock too.
unsigned char character_with_modifiers(const KeyIdentity& key, std::uint32_t control_state);

// The record of key pressed with the modifiers of control_state, as the
// console reports it: with the character it types with them.
KeyRecord key_press_record(const KeyIdentity& key, std::uint32_t control_state);

} // namespace keyecho
