// One row per sequence, grouped by the terminal family that sends it. Where
// rxvt uses a sequence of xterm's or VT220's for another key, the xterm and
// VT220 meaning is kept, so the sequence has one row only.
#include "keys/escape_sequences.h"

#include <algorithm>
#include <array>

#include "keys/key_record.h"

namespace keyecho {

namespace {

// The separate cursor block: enhanced keys, lead code 224.
constexpr KeyIdentity HOME{71, true, 0};
constexpr KeyIdentity UP{72, true, 0};
constexpr KeyIdentity PAGE_UP{73, true, 0};
constexpr KeyIdentity LEFT{75, true, 0};
constexpr KeyIdentity RIGHT{77, true, 0};
constexpr KeyIdentity END{79, true, 0};
constexpr KeyIdentity DOWN{80, true, 0};
constexpr KeyIdentity PAGE_DOWN{81, true, 0};
constexpr KeyIdentity INSERT{82, true, 0};
constexpr KeyIdentity DELETE{83, true, 0};

constexpr KeyIdentity F1{59, false, 0};
constexpr KeyIdentity F2{60, false, 0};
constexpr KeyIdentity F3{61, false, 0};
constexpr KeyIdentity F4{62, false, 0};
constexpr KeyIdentity F5{63, false, 0};
constexpr KeyIdentity F6{64, false, 0};
constexpr KeyIdentity F7{65, false, 0};
constexpr KeyIdentity F8{66, false, 0};
constexpr KeyIdentity F9{67, false, 0};
constexpr KeyIdentity F10{68, false, 0};
constexpr KeyIdentity F11{87, false, 0};
constexpr KeyIdentity F12{88, false, 0};

constexpr KeyIdentity TAB{15, false, 0};

// The keypad in application mode sends sequences for keys that type a
// character; the console reports them with that character.
constexpr KeyIdentity KEYPAD_ENTER{28, true, '\r'};
constexpr KeyIdentity KEYPAD_SLASH{53, true, '/'};
constexpr KeyIdentity KEYPAD_STAR{55, false, '*'};
constexpr KeyIdentity KEYPAD_MINUS{74, false, '-'};
constexpr KeyIdentity KEYPAD_PLUS{78, false, '+'};
constexpr KeyIdentity KEYPAD_DOT{83, false, '.'};
constexpr KeyIdentity KEYPAD_0{82, false, '0'};
constexpr KeyIdentity KEYPAD_1{79, false, '1'};
constexpr KeyIdentity KEYPAD_2{80, false, '2'};
constexpr KeyIdentity KEYPAD_3{81, false, '3'};
constexpr KeyIdentity KEYPAD_4{75, false, '4'};
constexpr KeyIdentity KEYPAD_5{76, false, '5'};
constexpr KeyIdentity KEYPAD_6{77, false, '6'};
constexpr KeyIdentity KEYPAD_7{71, false, '7'};
constexpr KeyIdentity KEYPAD_8{72, false, '8'};
constexpr KeyIdentity KEYPAD_9{73, false, '9'};
// The keypad's 5 with Num Lock off, which types nothing.
constexpr KeyIdentity KEYPAD_BEGIN{76, false, 0};
// The keypad's arrows with Num Lock off: no character, lead 0.
constexpr KeyIdentity KEYPAD_UP{72, false, 0};
constexpr KeyIdentity KEYPAD_LEFT{75, false, 0};
constexpr KeyIdentity KEYPAD_RIGHT{77, false, 0};
constexpr KeyIdentity KEYPAD_DOWN{80, false, 0};

constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t SHIFT = SHIFT_PRESSED;
constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED;

constexpr std::array ESCAPE_SEQUENCES = std::to_array<EscapeSequence>({
    // xterm, and terminals that follow it (VTE, Konsole, screen, tmux):
    // cursor keys in normal and application mode; with modifiers they come
    // as "\x1b[1;mA", looked up here as "\x1b[A".
    {"\x1b[A", UP, NONE},
    {"\x1b[B", DOWN, NONE},
    {"\x1b[C", RIGHT, NONE},
    {"\x1b[D", LEFT, NONE},
    {"\x1b[H", HOME, NONE},
    {"\x1b[F", END, NONE},
    {"\x1bOA", UP, NONE},
    {"\x1bOB", DOWN, NONE},
    {"\x1bOC", RIGHT, NONE},
    {"\x1bOD", LEFT, NONE},
    {"\x1bOH", HOME, NONE},
    {"\x1bOF", END, NONE},
    // xterm F1-F4: SS3 plain, "\x1b[1;mP" with modifiers. "\x1b[1;5R" is
    // Ctrl+F3, never a cursor position report: this program asks for none.
    {"\x1bOP", F1, NONE},
    {"\x1bOQ", F2, NONE},
    {"\x1bOR", F3, NONE},
    {"\x1bOS", F4, NONE},
    {"\x1b[P", F1, NONE},
    {"\x1b[Q", F2, NONE},
    {"\x1b[R", F3, NONE},
    {"\x1b[S", F4, NONE},
    {"\x1b[Z", TAB, SHIFT}, // Shift+Tab
    {"\x1b[E", KEYPAD_BEGIN, NONE},
    {"\x1bOE", KEYPAD_BEGIN, NONE},

    // VT220 style "\x1b[n~", shared by xterm, the Linux console, rxvt,
    // screen and tmux; modifiers as "\x1b[n;m~".
    {"\x1b[1~", HOME, NONE},
    {"\x1b[2~", INSERT, NONE},
    {"\x1b[3~", DELETE, NONE},
    {"\x1b[4~", END, NONE},
    {"\x1b[5~", PAGE_UP, NONE},
    {"\x1b[6~", PAGE_DOWN, NONE},
    {"\x1b[11~", F1, NONE},
    {"\x1b[12~", F2, NONE},
    {"\x1b[13~", F3, NONE},
    {"\x1b[14~", F4, NONE},
    {"\x1b[15~", F5, NONE},
    {"\x1b[17~", F6, NONE},
    {"\x1b[18~", F7, NONE},
    {"\x1b[19~", F8, NONE},
    {"\x1b[20~", F9, NONE},
    {"\x1b[21~", F10, NONE},
    {"\x1b[23~", F11, NONE},
    {"\x1b[24~", F12, NONE},

    // The Linux console: F1-F5.
    {"\x1b[[A", F1, NONE},
    {"\x1b[[B", F2, NONE},
    {"\x1b[[C", F3, NONE},
    {"\x1b[[D", F4, NONE},
    {"\x1b[[E", F5, NONE},

    // rxvt and urxvt: Home and End, and modifiers in the final byte: '$'
    // Shift, '^' Ctrl, '@' Ctrl+Shift; Shift and Ctrl cursor keys in lower
    // case. Its Shift+F1 and Shift+F2 are F11 and F12 above.
    {"\x1b[7~", HOME, NONE},
    {"\x1b[8~", END, NONE},
    {"\x1b[a", UP, SHIFT},
    {"\x1b[b", DOWN, SHIFT},
    {"\x1b[c", RIGHT, SHIFT},
    {"\x1b[d", LEFT, SHIFT},
    {"\x1bOa", UP, CTRL},
    {"\x1bOb", DOWN, CTRL},
    {"\x1bOc", RIGHT, CTRL},
    {"\x1bOd", LEFT, CTRL},
    {"\x1b[2$", INSERT, SHIFT},
    {"\x1b[3$", DELETE, SHIFT},
    {"\x1b[5$", PAGE_UP, SHIFT},
    {"\x1b[6$", PAGE_DOWN, SHIFT},
    {"\x1b[7$", HOME, SHIFT},
    {"\x1b[8$", END, SHIFT},
    {"\x1b[2^", INSERT, CTRL},
    {"\x1b[3^", DELETE, CTRL},
    {"\x1b[5^", PAGE_UP, CTRL},
    {"\x1b[6^", PAGE_DOWN, CTRL},
    {"\x1b[7^", HOME, CTRL},
    {"\x1b[8^", END, CTRL},
    {"\x1b[2@", INSERT, CTRL | SHIFT},
    {"\x1b[3@", DELETE, CTRL | SHIFT},
    {"\x1b[5@", PAGE_UP, CTRL | SHIFT},
    {"\x1b[6@", PAGE_DOWN, CTRL | SHIFT},
    {"\x1b[7@", HOME, CTRL | SHIFT},
    {"\x1b[8@", END, CTRL | SHIFT},
    {"\x1b[25~", F3, SHIFT},
    {"\x1b[26~", F4, SHIFT},
    {"\x1b[28~", F5, SHIFT},
    {"\x1b[29~", F6, SHIFT},
    {"\x1b[31~", F7, SHIFT},
    {"\x1b[32~", F8, SHIFT},
    {"\x1b[33~", F9, SHIFT},
    {"\x1b[34~", F10, SHIFT},
    {"\x1b[23$", F11, SHIFT},
    {"\x1b[24$", F12, SHIFT},
    {"\x1b[11^", F1, CTRL},
    {"\x1b[12^", F2, CTRL},
    {"\x1b[13^", F3, CTRL},
    {"\x1b[14^", F4, CTRL},
    {"\x1b[15^", F5, CTRL},
    {"\x1b[17^", F6, CTRL},
    {"\x1b[18^", F7, CTRL},
    {"\x1b[19^", F8, CTRL},
    {"\x1b[20^", F9, CTRL},
    {"\x1b[21^", F10, CTRL},
    {"\x1b[23^", F11, CTRL},
    {"\x1b[24^", F12, CTRL},
    {"\x1b[25^", F3, CTRL | SHIFT},
    {"\x1b[26^", F4, CTRL | SHIFT},
    {"\x1b[28^", F5, CTRL | SHIFT},
    {"\x1b[29^", F6, CTRL | SHIFT},
    {"\x1b[31^", F7, CTRL | SHIFT},
    {"\x1b[32^", F8, CTRL | SHIFT},
    {"\x1b[33^", F9, CTRL | SHIFT},
    {"\x1b[34^", F10, CTRL | SHIFT},
    {"\x1b[23@", F11, CTRL | SHIFT},
    {"\x1b[24@", F12, CTRL | SHIFT},

    // The keypad in application mode (xterm, rxvt, screen, tmux).
    {"\x1bOM", KEYPAD_ENTER, NONE},
    {"\x1bOo", KEYPAD_SLASH, NONE},
    {"\x1bOj", KEYPAD_STAR, NONE},
    {"\x1bOm", KEYPAD_MINUS, NONE},
    {"\x1bOk", KEYPAD_PLUS, NONE},
    {"\x1bOn", KEYPAD_DOT, NONE},
    {"\x1bOp", KEYPAD_0, NONE},
    {"\x1bOq", KEYPAD_1, NONE},
    {"\x1bOr", KEYPAD_2, NONE},
    {"\x1bOs", KEYPAD_3, NONE},
    {"\x1bOt", KEYPAD_4, NONE},
    {"\x1bOu", KEYPAD_5, NONE},
    {"\x1bOv", KEYPAD_6, NONE},
    {"\x1bOw", KEYPAD_7, NONE},
    {"\x1bOx", KEYPAD_8, NONE},
    {"\x1bOy", KEYPAD_9, NONE},
});

// st, with keypad-transmit on: its application keypad sends xterm's keypad
// digit sequences for the keypad's arrows (Num Lock off, with or without
// modifiers), while its digits keep typing digits (st's own Num Lock mode,
// on from its start).
constexpr std::array ST_SEQUENCES = std::to_array<EscapeSequence>({
    {"\x1bOx", KEYPAD_UP, NONE},
    {"\x1bOt", KEYPAD_LEFT, NONE},
    {"\x1bOv", KEYPAD_RIGHT, NONE},
    {"\x1bOr", KEYPAD_DOWN, NONE},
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

const EscapeSequence* find_escape_sequence(std::string_view bytes, std::span<const EscapeSequence> family) {
    if (const EscapeSequence* row = find_in(family, bytes)) return row;
    return find_in(ESCAPE_SEQUENCES, bytes);
}

} // namespace keyecho
