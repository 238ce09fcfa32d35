// One input record as the console delivers it, reduced to the fields that key
// input looks at. Every platform layer produces these; the rest of key input
// never sees a platform type.
#pragma once

#include <cstdint>

namespace keyecho {

// Control-key state flags. The values are the Windows console's own, so a
// console record's state is carried across unchanged. Where the Windows
// headers are included after this one, their macros of the same names take
// over with the same values.
inline constexpr std::uint32_t RIGHT_ALT_PRESSED = 0x0001;
inline constexpr std::uint32_t LEFT_ALT_PRESSED = 0x0002;
inline constexpr std::uint32_t RIGHT_CTRL_PRESSED = 0x0004;
inline constexpr std::uint32_t LEFT_CTRL_PRESSED = 0x0008;
inline constexpr std::uint32_t SHIFT_PRESSED = 0x0010;
inline constexpr std::uint32_t NUMLOCK_ON = 0x0020;
inline constexpr std::uint32_t CAPSLOCK_ON = 0x0080;
inline constexpr std::uint32_t ENHANCED_KEY = 0x0100;

struct KeyRecord {
    bool is_key_event = true;        // false for mouse, focus, resize records
    bool key_down = true;            // false for a key release
    std::uint16_t scan_code = 0;     // the key's scan code (US layout on POSIX)
    unsigned char character = 0;     // the byte the key types, 0 for none
    std::uint32_t control_state = 0; // the flags above

    // What a source tells beyond the byte codes (key events). A source that
    // does not tell them leaves them as they are here.
    char32_t unicode = 0;             // the character as one code point, where the source gave it whole
    std::uint32_t told_modifiers = 0; // Super, Hyper, Meta as the event's modifier bits (8, 16, 32)
    bool repeat = false;              // a held key's repeat (a press that is no new press)
    std::uint16_t virtual_key = 0;    // Windows: the record's virtual-key code
    std::uint16_t repeat_count = 1;   // Windows: the record's repeat count
    bool is_resize = false;           // a window-size record (is_key_event false)
    int columns = 0;                  // ...the window's size
    int rows = 0;

    friend bool operator==(const KeyRecord&, const KeyRecord&) = default;
};

} // namespace keyecho
