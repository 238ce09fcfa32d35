// A key press as the console reports it: the modifiers going down, the key
// down and up, the modifiers coming up, each as an input record of its own.
#pragma once

#include <vector>

#include "support/dialogue_scenarios.h"

#include "windows_sim/simulated_console.h"

namespace keyecho::winsim {

// The modifier keys, each alone.
// clang-format off
//                                             virtual key, scan, state while down
inline const scenarios::ConsoleKey SHIFT_KEY       {0x10, 0x2A, 0, SHIFT_PRESSED};
inline const scenarios::ConsoleKey LEFT_CTRL_KEY   {0x11, 0x1D, 0, LEFT_CTRL_PRESSED};
inline const scenarios::ConsoleKey RIGHT_CTRL_KEY  {0x11, 0x1D, 0, RIGHT_CTRL_PRESSED | ENHANCED_KEY};
inline const scenarios::ConsoleKey LEFT_ALT_KEY    {0x12, 0x38, 0, LEFT_ALT_PRESSED};
inline const scenarios::ConsoleKey RIGHT_ALT_KEY   {0x12, 0x38, 0, RIGHT_ALT_PRESSED | ENHANCED_KEY};
inline const scenarios::ConsoleKey CAPS_LOCK_KEY   {0x14, 0x3A, 0, CAPSLOCK_ON};
// clang-format on

// A key as the Unicode calls deliver it: its character is any UTF-16 unit.
// The scenarios' keys type ASCII, the same character in every code page.
struct UnicodeKey {
    WORD virtual_key = 0;
    WORD scan_code = 0;
    WCHAR character = 0;
    DWORD state = 0;
};

inline UnicodeKey unicode_key(const scenarios::ConsoleKey& key) {
    return {key.virtual_key, key.scan_code, key.character, key.state};
}

inline INPUT_RECORD down(const UnicodeKey& key) {
    return key_down(key.virtual_key, key.scan_code, key.character, key.state);
}
inline INPUT_RECORD up(const UnicodeKey& key) {
    return key_up(key.virtual_key, key.scan_code, key.character, key.state);
}
inline INPUT_RECORD down(const scenarios::ConsoleKey& key) { return down(unicode_key(key)); }
inline INPUT_RECORD up(const scenarios::ConsoleKey& key) { return up(unicode_key(key)); }

// The records of one key press with the modifiers its state names.
inline std::vector<INPUT_RECORD> keystroke(const UnicodeKey& key) {
    std::vector<const scenarios::ConsoleKey*> modifiers;
    for (const scenarios::ConsoleKey* modifier : {&SHIFT_KEY, &LEFT_CTRL_KEY, &LEFT_ALT_KEY}) {
        const DWORD flag = modifier->state;
        if ((key.state & flag) != 0) modifiers.push_back(modifier);
    }
    if ((key.state & RIGHT_CTRL_PRESSED) != 0) modifiers.push_back(&RIGHT_CTRL_KEY);
    if ((key.state & RIGHT_ALT_PRESSED) != 0) modifiers.push_back(&RIGHT_ALT_KEY);

    // Each record carries the modifiers held at that moment; ENHANCED_KEY
    // belongs to the right-hand modifier's own records only.
    std::vector<INPUT_RECORD> records;
    DWORD held = 0;
    for (const scenarios::ConsoleKey* modifier : modifiers) {
        held |= modifier->state & ~static_cast<DWORD>(ENHANCED_KEY);
        records.push_back(
            key_down(modifier->virtual_key, modifier->scan_code, 0, held | (modifier->state & ENHANCED_KEY)));
    }
    records.push_back(down(key));
    records.push_back(up(key));
    const std::vector<const scenarios::ConsoleKey*> releasing(modifiers.rbegin(), modifiers.rend());
    for (const scenarios::ConsoleKey* modifier : releasing) {
        held &= ~(modifier->state & ~static_cast<DWORD>(ENHANCED_KEY));
        records.push_back(
            key_up(modifier->virtual_key, modifier->scan_code, 0, held | (modifier->state & ENHANCED_KEY)));
    }
    return records;
}

inline std::vector<INPUT_RECORD> keystroke(const scenarios::ConsoleKey& key) { return keystroke(unicode_key(key)); }

inline std::vector<INPUT_RECORD> keystrokes(const std::vector<scenarios::Key>& keys) {
    std::vector<INPUT_RECORD> records;
    for (const scenarios::Key& key : keys) {
        const std::vector<INPUT_RECORD> one = keystroke(key.console);
        records.insert(records.end(), one.begin(), one.end());
    }
    return records;
}

} // namespace keyecho::winsim
