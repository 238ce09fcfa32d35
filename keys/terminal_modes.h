// The modes this program turns on in the terminal, one row per mode with the
// sequence that turns it on and the one that puts it back, and the rules for
// which to turn on once the terminal has said what it supports.
//
// At first use the terminal is asked (TERMINAL_QUERIES) and nobody waits for
// the answers: they arrive among the keys, the decoder picks them out, and
// each one may turn a mode on. A terminal that never answers keeps sending
// its legacy key sequences, which are decoded as before.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "keys/key_decoder.h"

namespace keyecho {

enum class TerminalMode : std::uint8_t {
    KEYPAD_TRANSMIT,   // cursor keys and keypad send the sequences their terminal description lists
    KITTY_KEYS,        // kitty keyboard protocol: every key with its exact modifiers
    MODIFY_OTHER_KEYS, // xterm: Ctrl/Alt combinations as "CSI 27 ; m ; code ~"
    META_SENDS_ESCAPE, // xterm: Alt+key as ESC and the key, not as a character with the top bit set
};

struct TerminalModeRow {
    TerminalMode mode;
    std::string_view name;
    std::string_view enable;
    std::string_view undo;
};

inline constexpr std::size_t TERMINAL_MODE_COUNT = 4;
extern const std::array<TerminalModeRow, TERMINAL_MODE_COUNT> TERMINAL_MODES;

// Asked at first use, in this order: the kitty keyboard flags, the state of
// xterm's meta-sends-escape mode, then the primary device attributes, which
// every terminal answers, so its reply marks the end of the answers.
inline constexpr std::string_view TERMINAL_QUERIES = "\x1b[?u\x1b[?1036$p\x1b[c";

// A set of modes, one bit per mode.
using ModeSet = std::uint32_t;
constexpr ModeSet mode_bit(TerminalMode mode) { return ModeSet{1} << static_cast<unsigned>(mode); }

// The modes turned on at once, before any answer, for the terminal named by
// term (the TERM environment variable; null when unset): keypad-transmit,
// the mode the terminal descriptions (terminfo smkx) describe the keys in,
// except where a row of the table in terminal_modes.cpp withholds it.
ModeSet modes_at_start(const char* term);

// The modes a reply asks to turn on, given the modes already on:
// - kitty flags answered: the kitty protocol (pushing flag 1, see the table);
// - meta-sends-escape known to the terminal (an xterm) and no kitty protocol:
//   modifyOtherKeys level 2, and meta-sends-escape itself when it is off.
ModeSet modes_for_reply(const TerminalReply& reply, ModeSet active);

// Which key encoding the terminal is using now, for showing to people.
enum class KeyProtocol {
    LEGACY,            // the terminal's own sequences, decoded by table
    KITTY,             // the kitty keyboard protocol
    MODIFY_OTHER_KEYS, // xterm's modifyOtherKeys
    CONSOLE_RECORDS,   // a Windows console: key records, no sequences at all
};
const char* key_protocol_name(KeyProtocol protocol);

// The protocol of the console this program has open; LEGACY before it is
// opened and until the terminal answers.
KeyProtocol active_key_protocol();

} // namespace keyecho
