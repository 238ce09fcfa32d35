// The mode table and the rules that pick modes from the terminal's answers.
#include "keys/terminal_modes.h"

#include <array>
#include <string_view>

#include "keys/escape_sequences.h"

namespace keyecho {

// The undo of each mode puts back what the terminal had before:
// - the kitty flags are pushed on the terminal's own stack and popped again;
// - modifyOtherKeys goes back to the terminal's configured level;
// - meta-sends-escape is only turned on when the terminal reported it off;
// - keypad-transmit off is the normal state outside full-screen programs,
//   and what full-screen programs leave behind too.
// Flag 1 of the kitty protocol (disambiguate) is the set that gives the
// console's codes: Escape, every Ctrl and Alt combination and every keypad
// key arrive as numbered keys with their modifiers, while text keeps coming
// as text (UTF-8 as typed, Caps Lock applied by the terminal) and Enter, Tab
// and Backspace keep their bytes. Flag 8 would turn text into key numbers
// too, losing non-ASCII text unless flag 16 added it back, and flags 2 and 4
// add release events and alternate keys that the console has no use for.
const std::array<TerminalModeRow, TERMINAL_MODE_COUNT> TERMINAL_MODES{{
    {TerminalMode::KEYPAD_TRANSMIT, "keypad-transmit", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
    {TerminalMode::KITTY_KEYS, "kitty keyboard protocol", "\x1b[>1u", "\x1b[<u"},
    {TerminalMode::MODIFY_OTHER_KEYS, "modifyOtherKeys", "\x1b[>4;2m", "\x1b[>4m"},
    {TerminalMode::META_SENDS_ESCAPE, "meta-sends-escape", "\x1b[?1036h", "\x1b[?1036l"},
}};

namespace {

// Terminal families, by TERM (as terminal descriptions are chosen), where a
// mode turned on at start would make keys misread.
struct ModesWithheld {
    std::string_view family;
    ModeSet modes;
};

// rxvt and its descendants (rxvt-unicode, mrxvt): their application keypad
// sends the same bytes for the keypad's cursor keys (Num Lock off) as for
// its digits ("ESC O w" for both keypad Home and 7), so with keypad-transmit
// on keypad Home would be read as '7'. Without it they send the cursor
// block's sequences there, a key of the same name. Their cursor keys read
// the same in either mode, so rxvt gains nothing from the mode.
constexpr std::array MODES_WITHHELD = std::to_array<ModesWithheld>({
    {"rxvt", mode_bit(TerminalMode::KEYPAD_TRANSMIT)},
});

constexpr ModeSet MODES_AT_START = mode_bit(TerminalMode::KEYPAD_TRANSMIT);

constexpr int META_SENDS_ESCAPE_MODE = 1036;
// DECRPM states: 0 unknown mode, 1 set, 2 reset, 3 always set, 4 always reset.
constexpr int MODE_UNKNOWN = 0;
constexpr int MODE_RESET = 2;
constexpr int MODE_ALWAYS_RESET = 4;

} // namespace

ModeSet modes_at_start(const char* term) {
    ModeSet modes = MODES_AT_START;
    const std::string_view name = term != nullptr ? term : "";
    for (const ModesWithheld& row : MODES_WITHHELD)
        if (of_family(name, row.family)) modes &= ~row.modes;
    return modes;
}

ModeSet modes_for_reply(const TerminalReply& reply, ModeSet active) {
    if (reply.kind == TerminalReply::KEYBOARD_FLAGS) return mode_bit(TerminalMode::KITTY_KEYS) & ~active;
    if (reply.kind != TerminalReply::MODE_STATE || reply.first != META_SENDS_ESCAPE_MODE) return 0;
    if (reply.second == MODE_UNKNOWN || reply.second > MODE_ALWAYS_RESET) return 0;
    if (active & mode_bit(TerminalMode::KITTY_KEYS)) return 0;
    ModeSet wanted = mode_bit(TerminalMode::MODIFY_OTHER_KEYS);
    if (reply.second == MODE_RESET) wanted |= mode_bit(TerminalMode::META_SENDS_ESCAPE);
    return wanted & ~active;
}

const char* key_protocol_name(KeyProtocol protocol) {
    switch (protocol) {
    case KeyProtocol::KITTY:
        return "kitty keyboard protocol";
    case KeyProtocol::MODIFY_OTHER_KEYS:
        return "xterm modifyOtherKeys";
    case KeyProtocol::CONSOLE_RECORDS:
        return "console key records";
    case KeyProtocol::LEGACY:
        break;
    }
    return "legacy sequences";
}

} // namespace keyecho
