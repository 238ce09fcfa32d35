// What four terminals send for the keys keyecho --check asks for, once
// keyecho has talked to them: xterm with modifyOtherKeys, meta-sends-escape
// and keypad-transmit on; kitty with its keyboard protocol pushed (flags 1
// and 4, alternate keys: a US layout, so only the shifted key is added);
// rxvt-unicode as it starts, with nothing turned on; tmux in an xterm as it
// starts (tmux_in_xterm_bytes()). The keypad is pressed
// with Num Lock off, as the real-terminal job types it. A key the terminal
// keeps for itself sends nothing: Shift with Page Up, Page Down and Insert
// (scrolling and pasting) in xterm and rxvt-unicode, and Alt+Enter in
// xterm, as the real-terminal job found them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace keyecho::e2e {

enum class FarEndTerminal { XTERM, KITTY, RXVT, TMUX_IN_XTERM };

// A key name as the survey writes it, taken apart.
struct PressedKey {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    std::string base; // "F1", "Page Up", "Enter", "A", "1", "keypad Home", "keypad +"

    // The xterm modifier parameter: 1 and a bit per modifier.
    int parameter() const { return 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0); }
    bool plain() const { return parameter() == 1; }
};

inline PressedKey pressed_key(std::string_view name) {
    PressedKey key;
    for (;;) {
        if (name.size() > 5 && name.starts_with("Ctrl+")) {
            key.ctrl = true;
            name.remove_prefix(5);
        } else if (name.size() > 4 && name.starts_with("Alt+")) {
            key.alt = true;
            name.remove_prefix(4);
        } else if (name.size() > 6 && name.starts_with("Shift+")) {
            key.shift = true;
            name.remove_prefix(6);
        } else {
            break;
        }
    }
    key.base = name;
    return key;
}

// The keys of the VT220 "CSI n ~" form, and those of a final letter.
struct TildeKey {
    std::string_view name;
    int number;
};
inline constexpr std::array<TildeKey, 16> TILDE_KEYS{{
    {"F1", 11},
    {"F2", 12},
    {"F3", 13},
    {"F4", 14},
    {"F5", 15},
    {"F6", 17},
    {"F7", 18},
    {"F8", 19},
    {"F9", 20},
    {"F10", 21},
    {"F11", 23},
    {"F12", 24},
    {"Insert", 2},
    {"Delete", 3},
    {"Page Up", 5},
    {"Page Down", 6},
}};
struct LetterKey {
    std::string_view name;
    char letter;
};
inline constexpr std::array<LetterKey, 10> LETTER_KEYS{{
    {"Up", 'A'},
    {"Down", 'B'},
    {"Right", 'C'},
    {"Left", 'D'},
    {"Home", 'H'},
    {"End", 'F'},
    {"F1", 'P'},
    {"F2", 'Q'},
    {"F3", 'R'},
    {"F4", 'S'},
}};
// The keypad's keys: kitty's number, xterm's application keypad final byte,
// and the cursor-block key it is with Num Lock off (empty for the others).
struct KeypadKey {
    std::string_view name;
    int kitty;
    char application;
    std::string_view cursor;
    char character;
};
inline constexpr std::array<KeypadKey, 16> KEYPAD_KEYS{{
    {"keypad Insert", 57425, 0, "Insert", 0},
    {"keypad Delete", 57426, 0, "Delete", 0},
    {"keypad Home", 57423, 0, "Home", 0},
    {"keypad End", 57424, 0, "End", 0},
    {"keypad Page Up", 57421, 0, "Page Up", 0},
    {"keypad Page Down", 57422, 0, "Page Down", 0},
    {"keypad Up", 57419, 0, "Up", 0},
    {"keypad Down", 57420, 0, "Down", 0},
    {"keypad Left", 57417, 0, "Left", 0},
    {"keypad Right", 57418, 0, "Right", 0},
    {"keypad 5", 57427, 'E', "", 0},
    {"keypad Enter", 57414, 'M', "", '\r'},
    {"keypad /", 57410, 'o', "", '/'},
    {"keypad *", 57411, 'j', "", '*'},
    {"keypad -", 57412, 'm', "", '-'},
    {"keypad +", 57413, 'k', "", '+'},
}};

template <typename Row, std::size_t N> const Row* row_named(const std::array<Row, N>& rows, std::string_view name) {
    for (const Row& row : rows)
        if (row.name == name) return &row;
    return nullptr;
}

inline std::string csi(const std::string& body) { return "\x1b[" + body; }
inline std::string ss3(const std::string& body) { return "\x1bO" + body; }

// The character a key name stands for ("A" is a, "1" is 1), or 0.
inline char text_character(const std::string& base) {
    if (base == "Space") return ' ';
    if (base.size() != 1) return 0;
    const char c = base[0];
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The control character xterm and rxvt send for Ctrl with a key, where they
// send one.
inline std::optional<char> legacy_control(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 1);
    switch (c) {
    case '2':
    case ' ':
        return '\0';
    case '[':
        return '\x1b';
    case '\\':
        return '\x1c';
    case ']':
        return '\x1d';
    default:
        return std::nullopt;
    }
}

// The keypad's cursor keys with Num Lock off send what the cursor block's
// keys of the same name send, in xterm and rxvt-unicode.
inline PressedKey as_cursor_block_key(PressedKey key) {
    const KeypadKey* pad = row_named(KEYPAD_KEYS, key.base);
    if (pad != nullptr && !pad->cursor.empty()) key.base = pad->cursor;
    return key;
}

inline std::optional<std::string> xterm_bytes(const PressedKey& pressed) {
    const PressedKey key = as_cursor_block_key(pressed);
    const bool scroll_or_paste = key.shift && !key.ctrl && !key.alt &&
                                 (key.base == "Page Up" || key.base == "Page Down" || key.base == "Insert");
    if (scroll_or_paste || (key.base == "Enter" && key.alt && !key.ctrl && !key.shift)) return std::nullopt;
    const std::string m = std::to_string(key.parameter());
    if (const LetterKey* letter = row_named(LETTER_KEYS, key.base))
        return key.plain() ? ss3(std::string(1, letter->letter)) : csi("1;" + m + letter->letter);
    if (const TildeKey* tilde = row_named(TILDE_KEYS, key.base))
        return csi(std::to_string(tilde->number) + (key.plain() ? "" : ";" + m) + "~");
    if (const KeypadKey* pad = row_named(KEYPAD_KEYS, key.base)) return ss3((key.plain() ? "" : m) + pad->application);
    const auto other_keys = [&m](int code) { return csi("27;" + m + ";" + std::to_string(code) + "~"); };
    if (key.base == "Enter") return key.plain() ? "\r" : other_keys(13);
    if (key.base == "Tab") return key.plain() ? "\t" : key.shift && !key.alt && !key.ctrl ? csi("Z") : other_keys(9);
    if (key.base == "Backspace") return key.plain() ? "\x7f" : key.ctrl && !key.alt ? "\b" : other_keys(127);
    if (key.base == "Escape") return key.plain() ? "\x1b" : key.alt ? "\x1b\x1b" : other_keys(27);
    const char c = text_character(key.base);
    if (key.alt && !key.ctrl) return "\x1b" + std::string(1, c);
    return other_keys(static_cast<unsigned char>(c));
}

// What a US key types with Shift, where that is another character, or 0.
inline char shifted_character(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    constexpr std::string_view plain = "`1234567890-=[]\\;',./";
    constexpr std::string_view shifted = "~!@#$%^&*()_+{}|:\"<>?";
    const std::size_t at = plain.find(c);
    return at == std::string_view::npos ? '\0' : shifted[at];
}

inline std::string kitty_bytes(const PressedKey& key) {
    const std::string m = key.plain() ? "" : ";" + std::to_string(key.parameter());
    const auto numbered = [&m](int number, char shifted = 0) {
        const std::string alternate = shifted != 0 ? ":" + std::to_string(static_cast<unsigned char>(shifted)) : "";
        return csi(std::to_string(number) + alternate + m + "u");
    };
    if (key.base == "F3" && !key.plain()) return csi("13" + m + "~");
    if (const LetterKey* letter = row_named(LETTER_KEYS, key.base)) {
        if (!key.plain()) return csi("1" + m + letter->letter);
        return letter->letter >= 'P' ? ss3(std::string(1, letter->letter)) : csi(std::string(1, letter->letter));
    }
    if (const TildeKey* tilde = row_named(TILDE_KEYS, key.base)) return csi(std::to_string(tilde->number) + m + "~");
    if (const KeypadKey* pad = row_named(KEYPAD_KEYS, key.base)) return numbered(pad->kitty);
    if (key.base == "Enter") return key.plain() ? "\r" : numbered(13);
    if (key.base == "Tab") return key.plain() ? "\t" : numbered(9);
    if (key.base == "Backspace") return key.plain() ? "\x7f" : numbered(127);
    if (key.base == "Escape") return numbered(27);
    const char c = text_character(key.base);
    return numbered(static_cast<unsigned char>(c), key.shift ? shifted_character(c) : '\0');
}

// rxvt's Shift forms of the function keys.
inline constexpr std::array<TildeKey, 12> RXVT_SHIFTED_F_KEYS{{
    {"F1", 23},
    {"F2", 24},
    {"F3", 25},
    {"F4", 26},
    {"F5", 28},
    {"F6", 29},
    {"F7", 31},
    {"F8", 32},
    {"F9", 33},
    {"F10", 34},
    {"F11", 23},
    {"F12", 24},
}};

// rxvt-unicode without Alt; Alt sends ESC before the same bytes.
inline std::optional<std::string> rxvt_bytes_without_alt(const PressedKey& pressed) {
    const PressedKey key = as_cursor_block_key(pressed);
    if (const KeypadKey* pad = row_named(KEYPAD_KEYS, key.base)) {
        if (pad->application == 'E') return csi("E");
        return std::string(1, pad->character);
    }
    const bool function_key = key.base.size() >= 2 && key.base[0] == 'F' && key.base[1] >= '1' && key.base[1] <= '9';
    if (function_key && key.shift) {
        const int number = row_named(RXVT_SHIFTED_F_KEYS, key.base)->number;
        return csi(std::to_string(number) + (key.base == "F11" || key.base == "F12" ? "$" : "~"));
    }
    const bool ctrl_shift = key.ctrl && key.shift;
    const char suffix = ctrl_shift ? '@' : key.ctrl ? '^' : key.shift ? '$' : '~';
    if (const TildeKey* tilde = row_named(TILDE_KEYS, key.base)) {
        if (key.shift && (key.base == "Page Up" || key.base == "Page Down" || key.base == "Insert"))
            return std::nullopt;
        return csi(std::to_string(tilde->number) + suffix);
    }
    if (key.base == "Home" || key.base == "End") return csi(std::string(key.base == "Home" ? "7" : "8") + suffix);
    if (const LetterKey* letter = row_named(LETTER_KEYS, key.base)) {
        const char lower = static_cast<char>(letter->letter - 'A' + 'a');
        if (key.shift) return csi(std::string(1, lower));
        if (key.ctrl) return ss3(std::string(1, lower));
        return csi(std::string(1, letter->letter));
    }
    if (key.base == "Enter") return "\r";
    if (key.base == "Tab") return key.shift ? csi("Z") : "\t";
    if (key.base == "Backspace") return key.ctrl ? "\b" : "\x7f";
    if (key.base == "Escape") return "\x1b";
    const char c = text_character(key.base);
    if (key.ctrl)
        if (const std::optional<char> control = legacy_control(c)) return std::string(1, *control);
    return std::string(1, c);
}

inline std::optional<std::string> rxvt_bytes(PressedKey key) {
    const bool alt = key.alt;
    key.alt = false;
    std::optional<std::string> bytes = rxvt_bytes_without_alt(key);
    if (bytes && alt) bytes->insert(0, "\x1b");
    return bytes;
}

// tmux 3.3a inside an xterm as it starts: the xterm sends Alt as an 8-bit
// character, which tmux passes on in UTF-8 (Alt+A as á) and drops where it is
// a C1 control (Alt+Tab, Alt+Escape); tmux sends the other keys in xterm's
// forms, Ctrl with a character as the legacy control character or the
// character itself. The xterm keeps its own shortcuts, Alt+Enter among them.
inline std::optional<std::string> tmux_in_xterm_bytes(const PressedKey& key) {
    const char c = text_character(key.base);
    const bool alone = !key.shift && !key.ctrl && !key.alt;
    if (key.alt && !key.ctrl && !key.shift && (c != 0 || key.base == "Backspace")) {
        const int eight_bit = (key.base == "Backspace" ? 0x7f : static_cast<unsigned char>(c)) | 0x80;
        return std::string{static_cast<char>(0xC0 | (eight_bit >> 6)), static_cast<char>(0x80 | (eight_bit & 0x3F))};
    }
    if (key.alt && (key.base == "Tab" || key.base == "Escape")) return std::nullopt;
    const bool ctrl_alone = key.ctrl && !key.shift && !key.alt;
    const bool shift_alone = key.shift && !key.ctrl && !key.alt;
    if (ctrl_alone || shift_alone || alone) {
        if (key.base == "Enter") return "\r";
        if (key.base == "Tab" && !key.shift) return "\t";
        if (key.base == "Backspace") return ctrl_alone ? "\b" : "\x7f";
        if (key.base == "Escape") return "\x1b";
    }
    if (ctrl_alone && c != 0) return std::string(1, legacy_control(c).value_or(c));
    return xterm_bytes(key);
}

// The bytes terminal sends for the key named; nothing for a key it keeps.
inline std::optional<std::string> far_end_bytes(FarEndTerminal terminal, std::string_view name) {
    const PressedKey key = pressed_key(name);
    switch (terminal) {
    case FarEndTerminal::XTERM:
        return xterm_bytes(key);
    case FarEndTerminal::KITTY:
        return kitty_bytes(key);
    case FarEndTerminal::RXVT:
        return rxvt_bytes(key);
    case FarEndTerminal::TMUX_IN_XTERM:
        return tmux_in_xterm_bytes(key);
    }
    return std::nullopt;
}

} // namespace keyecho::e2e
