// One row per sequence, grouped by the terminal family that sends it. Where
// rxvt uses a sequence of xterm's or VT220's for another key, the xterm and
// VT220 meaning is kept, so the sequence has one row only.
#include "keys/escape_sequences.h"

#include <algorithm>
#include <array>

#include "keys/key_record.h"

namespace keyecho {

namespace {

constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t SHIFT = SHIFT_PRESSED;
constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED;

constexpr std::array ESCAPE_SEQUENCES = std::to_array<EscapeSequence>({
    // xterm, and terminals that follow it (VTE, Konsole, screen, tmux):
    // cursor keys in normal and application mode; with modifiers they come
    // as "\x1b[1;mA", looked up here as "\x1b[A".
    {"\x1b[A", KEY_UP, NONE},
    {"\x1b[B", KEY_DOWN, NONE},
    {"\x1b[C", KEY_RIGHT, NONE},
    {"\x1b[D", KEY_LEFT, NONE},
    {"\x1b[H", KEY_HOME, NONE},
    {"\x1b[F", KEY_END, NONE},
    {"\x1bOA", KEY_UP, NONE},
    {"\x1bOB", KEY_DOWN, NONE},
    {"\x1bOC", KEY_RIGHT, NONE},
    {"\x1bOD", KEY_LEFT, NONE},
    {"\x1bOH", KEY_HOME, NONE},
    {"\x1bOF", KEY_END, NONE},
    // xterm F1-F4: SS3 plain, "\x1b[1;mP" with modifiers. "\x1b[1;5R" is
    // Ctrl+F3, never a cursor position report: this program asks for none.
    {"\x1bOP", KEY_F1, NONE},
    {"\x1bOQ", KEY_F2, NONE},
    {"\x1bOR", KEY_F3, NONE},
    {"\x1bOS", KEY_F4, NONE},
    {"\x1b[P", KEY_F1, NONE},
    {"\x1b[Q", KEY_F2, NONE},
    {"\x1b[R", KEY_F3, NONE},
    {"\x1b[S", KEY_F4, NONE},
    // F1-F4 with a modifier from a terminal that sends the older SS3 form
    // ("\x1bO3P") behind CSI: "\x1b[O3P" is Alt+F1, looked up here as
    // "\x1b[OP" (see key_decoder.cpp). Never sent without the modifier:
    // "\x1b[O" alone is no key.
    {"\x1b[OP", KEY_F1, NONE},
    {"\x1b[OQ", KEY_F2, NONE},
    {"\x1b[OR", KEY_F3, NONE},
    {"\x1b[OS", KEY_F4, NONE},
    {"\x1b[Z", KEY_TAB, SHIFT}, // Shift+Tab
    {"\x1b[E", KEY_KEYPAD_BEGIN, NONE},
    {"\x1bOE", KEY_KEYPAD_BEGIN, NONE},

    // VT220 style "\x1b[n~", shared by xterm, the Linux console, rxvt,
    // screen and tmux; modifiers as "\x1b[n;m~".
    {"\x1b[1~", KEY_HOME, NONE},
    {"\x1b[2~", KEY_INSERT, NONE},
    {"\x1b[3~", KEY_DELETE, NONE},
    {"\x1b[4~", KEY_END, NONE},
    {"\x1b[5~", KEY_PAGE_UP, NONE},
    {"\x1b[6~", KEY_PAGE_DOWN, NONE},
    {"\x1b[11~", KEY_F1, NONE},
    {"\x1b[12~", KEY_F2, NONE},
    {"\x1b[13~", KEY_F3, NONE},
    {"\x1b[14~", KEY_F4, NONE},
    {"\x1b[15~", KEY_F5, NONE},
    {"\x1b[17~", KEY_F6, NONE},
    {"\x1b[18~", KEY_F7, NONE},
    {"\x1b[19~", KEY_F8, NONE},
    {"\x1b[20~", KEY_F9, NONE},
    {"\x1b[21~", KEY_F10, NONE},
    {"\x1b[23~", KEY_F11, NONE},
    {"\x1b[24~", KEY_F12, NONE},

    // The Linux console: F1-F5.
    {"\x1b[[A", KEY_F1, NONE},
    {"\x1b[[B", KEY_F2, NONE},
    {"\x1b[[C", KEY_F3, NONE},
    {"\x1b[[D", KEY_F4, NONE},
    {"\x1b[[E", KEY_F5, NONE},

    // rxvt and urxvt: Home and End, and modifiers in the final byte: '$'
    // Shift, '^' Ctrl, '@' Ctrl+Shift; Shift and Ctrl cursor keys in lower
    // case. Its Shift+F1 and Shift+F2 are F11 and F12 above.
    {"\x1b[7~", KEY_HOME, NONE},
    {"\x1b[8~", KEY_END, NONE},
    {"\x1b[a", KEY_UP, SHIFT},
    {"\x1b[b", KEY_DOWN, SHIFT},
    {"\x1b[c", KEY_RIGHT, SHIFT},
    {"\x1b[d", KEY_LEFT, SHIFT},
    {"\x1bOa", KEY_UP, CTRL},
    {"\x1bOb", KEY_DOWN, CTRL},
    {"\x1bOc", KEY_RIGHT, CTRL},
    {"\x1bOd", KEY_LEFT, CTRL},
    {"\x1b[2$", KEY_INSERT, SHIFT},
    {"\x1b[3$", KEY_DELETE, SHIFT},
    {"\x1b[5$", KEY_PAGE_UP, SHIFT},
    {"\x1b[6$", KEY_PAGE_DOWN, SHIFT},
    {"\x1b[7$", KEY_HOME, SHIFT},
    {"\x1b[8$", KEY_END, SHIFT},
    {"\x1b[2^", KEY_INSERT, CTRL},
    {"\x1b[3^", KEY_DELETE, CTRL},
    {"\x1b[5^", KEY_PAGE_UP, CTRL},
    {"\x1b[6^", KEY_PAGE_DOWN, CTRL},
    {"\x1b[7^", KEY_HOME, CTRL},
    {"\x1b[8^", KEY_END, CTRL},
    {"\x1b[2@", KEY_INSERT, CTRL | SHIFT},
    {"\x1b[3@", KEY_DELETE, CTRL | SHIFT},
    {"\x1b[5@", KEY_PAGE_UP, CTRL | SHIFT},
    {"\x1b[6@", KEY_PAGE_DOWN, CTRL | SHIFT},
    {"\x1b[7@", KEY_HOME, CTRL | SHIFT},
    {"\x1b[8@", KEY_END, CTRL | SHIFT},
    {"\x1b[25~", KEY_F3, SHIFT},
    {"\x1b[26~", KEY_F4, SHIFT},
    {"\x1b[28~", KEY_F5, SHIFT},
    {"\x1b[29~", KEY_F6, SHIFT},
    {"\x1b[31~", KEY_F7, SHIFT},
    {"\x1b[32~", KEY_F8, SHIFT},
    {"\x1b[33~", KEY_F9, SHIFT},
    {"\x1b[34~", KEY_F10, SHIFT},
    {"\x1b[23$", KEY_F11, SHIFT},
    {"\x1b[24$", KEY_F12, SHIFT},
    {"\x1b[11^", KEY_F1, CTRL},
    {"\x1b[12^", KEY_F2, CTRL},
    {"\x1b[13^", KEY_F3, CTRL},
    {"\x1b[14^", KEY_F4, CTRL},
    {"\x1b[15^", KEY_F5, CTRL},
    {"\x1b[17^", KEY_F6, CTRL},
    {"\x1b[18^", KEY_F7, CTRL},
    {"\x1b[19^", KEY_F8, CTRL},
    {"\x1b[20^", KEY_F9, CTRL},
    {"\x1b[21^", KEY_F10, CTRL},
    {"\x1b[23^", KEY_F11, CTRL},
    {"\x1b[24^", KEY_F12, CTRL},
    {"\x1b[25^", KEY_F3, CTRL | SHIFT},
    {"\x1b[26^", KEY_F4, CTRL | SHIFT},
    {"\x1b[28^", KEY_F5, CTRL | SHIFT},
    {"\x1b[29^", KEY_F6, CTRL | SHIFT},
    {"\x1b[31^", KEY_F7, CTRL | SHIFT},
    {"\x1b[32^", KEY_F8, CTRL | SHIFT},
    {"\x1b[33^", KEY_F9, CTRL | SHIFT},
    {"\x1b[34^", KEY_F10, CTRL | SHIFT},
    {"\x1b[23@", KEY_F11, CTRL | SHIFT},
    {"\x1b[24@", KEY_F12, CTRL | SHIFT},

    // The keypad in application mode (xterm, rxvt, screen, tmux).
    {"\x1bOM", KEY_KEYPAD_ENTER, NONE},
    {"\x1bOo", KEY_KEYPAD_DIVIDE, NONE},
    {"\x1bOj", KEY_KEYPAD_MULTIPLY, NONE},
    {"\x1bOm", KEY_KEYPAD_SUBTRACT, NONE},
    {"\x1bOk", KEY_KEYPAD_ADD, NONE},
    {"\x1bOn", KEY_KEYPAD_DECIMAL, NONE},
    {"\x1bOp", KEY_KEYPAD_0, NONE},
    {"\x1bOq", KEY_KEYPAD_1, NONE},
    {"\x1bOr", KEY_KEYPAD_2, NONE},
    {"\x1bOs", KEY_KEYPAD_3, NONE},
    {"\x1bOt", KEY_KEYPAD_4, NONE},
    {"\x1bOu", KEY_KEYPAD_5, NONE},
    {"\x1bOv", KEY_KEYPAD_6, NONE},
    {"\x1bOw", KEY_KEYPAD_7, NONE},
    {"\x1bOx", KEY_KEYPAD_8, NONE},
    {"\x1bOy", KEY_KEYPAD_9, NONE},
});

// st, with keypad-transmit on: its application keypad sends xterm's keypad
// digit sequences for the keypad's arrows (Num Lock off, with or without
// modifiers), while its digits keep typing digits (st's own Num Lock mode,
// on from its start).
constexpr std::array ST_SEQUENCES = std::to_array<EscapeSequence>({
    {"\x1bOx", KEY_KEYPAD_UP, NONE},
    {"\x1bOt", KEY_KEYPAD_LEFT, NONE},
    {"\x1bOv", KEY_KEYPAD_RIGHT, NONE},
    {"\x1bOr", KEY_KEYPAD_DOWN, NONE},
});

// A terminal that sends Ctrl with the arrows in the other cursor-key mode:
// with normal cursor keys in force its arrows come as "\x1b[A" and its
// Ctrl+arrows (Ctrl+Shift+arrows, and the keypad's too) as "\x1bOA". Every
// other terminal sends "\x1bOA" for Up in application cursor mode, so these
// rows are read only where the terminal's answers have named it and normal
// cursor keys have been set (terminal_modes.cpp), never by TERM.
constexpr std::array CTRL_FLIPS_ARROWS_SEQUENCES = std::to_array<EscapeSequence>({
    {"\x1bOA", KEY_UP, CTRL},
    {"\x1bOB", KEY_DOWN, CTRL},
    {"\x1bOC", KEY_RIGHT, CTRL},
    {"\x1bOD", KEY_LEFT, CTRL},
});

struct FamilySequences {
    std::string_view family;
    std::span<const EscapeSequence> rows;
};

constexpr std::array FAMILY_SEQUENCES = std::to_array<FamilySequences>({
    {"st", ST_SEQUENCES},
});

const EscapeSequence* find_in(std::span<const EscapeSequence> rows, std::string_view bytes) {
    const auto row =
        std::find_if(rows.begin(), rows.end(), [bytes](const EscapeSequence& s) { return s.bytes == bytes; });
    return row == rows.end() ? nullptr : &*row;
}

} // namespace

bool of_family(std::string_view term, std::string_view family) {
    return term.starts_with(family) && (term.size() == family.size() || term[family.size()] == '-');
}

std::span<const EscapeSequence> family_sequences(const char* term) {
    const std::string_view name = term != nullptr ? term : "";
    for (const FamilySequences& row : FAMILY_SEQUENCES)
        if (of_family(name, row.family)) return row.rows;
    return {};
}

std::span<const EscapeSequence> ctrl_flips_arrows_sequences() { return CTRL_FLIPS_ARROWS_SEQUENCES; }

const EscapeSequence* find_escape_sequence(std::string_view bytes, std::span<const EscapeSequence> family) {
    if (const EscapeSequence* row = find_in(family, bytes)) return row;
    return find_in(ESCAPE_SEQUENCES, bytes);
}

} // namespace keyecho
