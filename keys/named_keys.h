// The keys keyecho knows by name: those that type no text, the keypad's, and
// the modifier and lock keys. One name per key, whatever tells of it: an
// escape sequence, a kitty or modifyOtherKeys number, a console record. Every
// table that means one of these keys names it here. What the console reports
// for a key is the key's row in named_keys.cpp; where a table needs another
// number for it (the number kitty gives it), that number is a column of the
// table's own row.
#pragma once

#include <cstdint>

namespace keyecho {

// A key as the console would report it: scan code, whether it is one of the
// enhanced keys, and the character it types (0 for none).
struct KeyIdentity {
    std::uint16_t scan_code;
    bool enhanced;
    unsigned char character;
};

enum NamedKey : std::uint8_t {
    KEY_NONE, // no named key: a key that types text is known by its character

    // The cursor and editing block.
    KEY_UP,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_HOME,
    KEY_END,
    KEY_PAGE_UP,
    KEY_PAGE_DOWN,
    KEY_INSERT,
    KEY_DELETE,

    KEY_F1,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,

    KEY_ESCAPE,
    KEY_ENTER,
    KEY_TAB,
    KEY_BACKSPACE,

    // The keypad's keys that type a character: its digits and point with Num
    // Lock on, and its operators and Enter, which Num Lock leaves as they are.
    KEY_KEYPAD_0,
    KEY_KEYPAD_1,
    KEY_KEYPAD_2,
    KEY_KEYPAD_3,
    KEY_KEYPAD_4,
    KEY_KEYPAD_5,
    KEY_KEYPAD_6,
    KEY_KEYPAD_7,
    KEY_KEYPAD_8,
    KEY_KEYPAD_9,
    KEY_KEYPAD_DECIMAL,
    KEY_KEYPAD_DIVIDE,
    KEY_KEYPAD_MULTIPLY,
    KEY_KEYPAD_SUBTRACT,
    KEY_KEYPAD_ADD,
    KEY_KEYPAD_ENTER,

    // The keypad with Num Lock off: its cursor keys, which the console
    // reports apart from the cursor block's, and its 5, which types nothing.
    KEY_KEYPAD_UP,
    KEY_KEYPAD_DOWN,
    KEY_KEYPAD_LEFT,
    KEY_KEYPAD_RIGHT,
    KEY_KEYPAD_HOME,
    KEY_KEYPAD_END,
    KEY_KEYPAD_PAGE_UP,
    KEY_KEYPAD_PAGE_DOWN,
    KEY_KEYPAD_INSERT,
    KEY_KEYPAD_DELETE,
    KEY_KEYPAD_BEGIN,

    // The modifier and lock keys, which a console reports pressed alone.
    KEY_LEFT_SHIFT,
    KEY_RIGHT_SHIFT,
    KEY_LEFT_CTRL,
    KEY_RIGHT_CTRL,
    KEY_LEFT_ALT,
    KEY_RIGHT_ALT,
    KEY_CAPS_LOCK,
    KEY_NUM_LOCK,
    KEY_SCROLL_LOCK,

    // The function keys beyond F12, which some keyboards have; the code
    // tables give them no codes.
    KEY_F13,
    KEY_F14,
    KEY_F15,
    KEY_F16,
    KEY_F17,
    KEY_F18,
    KEY_F19,
    KEY_F20,
    KEY_F21,
    KEY_F22,
    KEY_F23,
    KEY_F24,

    NAMED_KEY_COUNT
};

// What the console reports for key.
const KeyIdentity& console_key(NamedKey key);

} // namespace keyecho
