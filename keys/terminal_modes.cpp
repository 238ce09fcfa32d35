// The mode table and the conversation that picks modes from the terminal's
// answers.
#include "keys/terminal_modes.h"

#include <array>
#include <atomic>
#include <string_view>

#include "keys/escape_sequences.h"

namespace keyecho {

// The undo of each mode puts back what the terminal had before:
// - the kitty flags are pushed on the terminal's own stack and popped again;
// - modifyOtherKeys goes back to the terminal's configured level;
// - meta-sends-escape is only turned on when the terminal reported it off;
// - keypad-transmit off is the normal state outside full-screen programs,
//   and what full-screen programs leave behind too;
// - normal cursor keys are that state as well: their undo sets them again,
//   over anything that set the other mode meanwhile.
// Flag 1 of the kitty protocol (disambiguate) is the set that gives the
// console's codes: Escape, every Ctrl and Alt combination and every keypad
// key arrive as numbered keys with their modifiers, while text keeps coming
// as text (UTF-8 as typed, Caps Lock applied by the terminal) and Enter, Tab
// and Backspace keep their bytes. Flag 4 (alternate keys) adds to a numbered
// key what it types with Shift and the key of the same place on a US layout,
// and changes nothing else: it is always asked for. Flag 2 (event types)
// adds releases, which a program that reads codes only would see as keys
// nobody pressed twice over: it is asked for, in a push of its own, only by
// a program that wants them. Flag 8 would turn text into key numbers too,
// losing non-ASCII text unless flag 16 added it back, and costs dead keys and
// input methods.
const std::array<TerminalModeRow, TERMINAL_MODE_COUNT> TERMINAL_MODES{{
    {TerminalMode::KEYPAD_TRANSMIT, "keypad-transmit", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
    {TerminalMode::KITTY_KEYS, "kitty keyboard protocol", "\x1b[>5u", "\x1b[<u"},
    {TerminalMode::KITTY_KEY_EVENTS, "kitty keyboard protocol with releases", "\x1b[>7u", "\x1b[<u"},
    {TerminalMode::MODIFY_OTHER_KEYS, "modifyOtherKeys", "\x1b[>4;2m", "\x1b[>4m"},
    {TerminalMode::META_SENDS_ESCAPE, "meta-sends-escape", "\x1b[?1036h", "\x1b[?1036l"},
    {TerminalMode::NORMAL_CURSOR_KEYS, "normal cursor keys", "\x1b[?1l", "\x1b[?1l"},
}};

namespace {

// Terminal kinds, by the first number of their secondary device attributes
// answer, as measured. With keypad-transmit on, the keypad's cursor keys
// (Num Lock off) must still send sequences of their own: mlterm and
// rxvt-unicode send the keypad digits' bytes for them ("ESC O w" for both
// keypad Home and 7), so keypad Home would read as '7'. Without the mode
// they send the cursor block's sequences there, a key of the same name.
// The mode questions have an intermediate byte ('$'), which a terminal with
// a simpler parser prints: they go only to kinds that parse them. kitty
// also answers 1 here, as do terminals that parse less: it is known by its
// flags answer instead. mlterm takes modifyOtherKeys but does not answer the
// question about it; VTE answers neither and ignores the mode.
// Kind 0 is answered by many terminals: one of them is known by its version
// too (136). It sends Ctrl with the arrows in the other cursor-key mode
// ("ESC O A" for Ctrl+Up while Up is "ESC [ A"), which is only Ctrl+Up once
// normal cursor keys are known to be in force: they are set, as one more
// mode, and its own rows read the keys.
struct TerminalKind {
    int number;
    int version; // -1: any
    std::string_view name;
    bool keypad_kept_apart;
    bool parses_intermediates;
    bool other_keys_unasked; // takes modifyOtherKeys without answering for it
    bool ctrl_flips_arrows;  // sends Ctrl+arrows in the other cursor-key mode
};

constexpr std::array TERMINAL_KINDS = std::to_array<TerminalKind>({
    {41, -1, "xterm", true, true, false, false},
    {65, -1, "VTE", true, true, false, false},
    {84, -1, "tmux", true, true, false, false},
    {24, -1, "mlterm", false, true, true, false},
    {85, -1, "rxvt-unicode", false, false, false, false},
    {0, 136, "a terminal that sends Ctrl with the arrows in the other cursor-key mode", false, false, false, true},
});

const TerminalKind* find_kind(std::optional<int> number, int version) {
    if (!number || *number < 0) return nullptr;
    for (const TerminalKind& kind : TERMINAL_KINDS)
        if (kind.number == *number && (kind.version < 0 || kind.version == version)) return &kind;
    return nullptr;
}

// Terminals that do not say their kind, by TERM (as terminal descriptions
// are chosen), where keypad-transmit is needed: st sends Delete as "CSI P"
// (F1's bytes in xterm's Ctrl form) without it, and its application keypad
// keeps the cursor keys apart (its own rows in escape_sequences.cpp).
constexpr std::array KEYPAD_BY_NAME = std::to_array<std::string_view>({"st"});

constexpr int META_SENDS_ESCAPE_MODE = 1036;
constexpr int MODIFY_OTHER_KEYS_RESOURCE = 4;
constexpr int MODIFY_OTHER_KEYS_LEVEL = 2;
constexpr int KITTY_DISAMBIGUATE_FLAG = 1;
// DECRPM state: 2 reset (1 set, 3 always set, 4 always reset, 0 unknown).
constexpr int MODE_RESET = 2;

} // namespace

TerminalConversation::TerminalConversation(const char* term, bool key_events)
    : key_events_(key_events), family_(family_sequences(term)) {
    const std::string_view name = term != nullptr ? term : "";
    for (const std::string_view family : KEYPAD_BY_NAME)
        if (of_family(name, family)) keypad_by_name_ = true;
}

TerminalConversation::Step TerminalConversation::on_reply(const TerminalReply& reply) {
    switch (reply.kind) {
    case TerminalReply::KEYBOARD_FLAGS:
        if (stage_ == Stage::IDENTIFY) kitty_flags_ = true;
        if (stage_ == Stage::KITTY_CHECK && (reply.first & KITTY_DISAMBIGUATE_FLAG)) protocol_ = KeyProtocol::KITTY;
        return {};
    case TerminalReply::SECONDARY_ATTRIBUTES:
        if (stage_ == Stage::IDENTIFY) {
            kind_ = reply.first;
            version_ = reply.second;
        }
        return {};
    case TerminalReply::MODE_STATE:
        if (stage_ == Stage::MODES && reply.first == META_SENDS_ESCAPE_MODE) meta_state_ = reply.second;
        return {};
    case TerminalReply::KEY_MODIFIER_RESOURCE:
        if (reply.first != MODIFY_OTHER_KEYS_RESOURCE) return {};
        if (stage_ == Stage::MODES) other_keys_level_ = true;
        if (stage_ == Stage::OTHER_KEYS_CHECK && reply.second == MODIFY_OTHER_KEYS_LEVEL)
            protocol_ = KeyProtocol::MODIFY_OTHER_KEYS;
        return {};
    case TerminalReply::DEVICE_ATTRIBUTES:
        return end_of_stage();
    }
    return {};
}

TerminalConversation::Step TerminalConversation::end_of_stage() {
    switch (stage_) {
    case Stage::IDENTIFY: {
        if (kitty_flags_) {
            stage_ = Stage::KITTY_CHECK;
            return {mode_bit(key_events_ ? TerminalMode::KITTY_KEY_EVENTS : TerminalMode::KITTY_KEYS), KITTY_CHECK};
        }
        const TerminalKind* kind = find_kind(kind_, version_);
        const bool keypad = kind != nullptr ? kind->keypad_kept_apart : !kind_ && keypad_by_name_;
        ModeSet modes = keypad ? mode_bit(TerminalMode::KEYPAD_TRANSMIT) : 0;
        if (kind != nullptr && kind->ctrl_flips_arrows) {
            modes |= mode_bit(TerminalMode::NORMAL_CURSOR_KEYS);
            family_ = ctrl_flips_arrows_sequences();
        }
        if (kind == nullptr || !kind->parses_intermediates) {
            stage_ = Stage::DONE;
            return {modes, {}};
        }
        stage_ = Stage::MODES;
        return {modes, MODE_QUESTIONS};
    }
    case Stage::MODES: {
        const ModeSet meta = meta_state_ == MODE_RESET ? mode_bit(TerminalMode::META_SENDS_ESCAPE) : 0;
        if (!other_keys_level_) {
            stage_ = Stage::DONE;
            const TerminalKind* kind = find_kind(kind_, version_);
            if (kind == nullptr || !kind->other_keys_unasked) return {meta, {}};
            other_keys_unchecked_ = true;
            return {mode_bit(TerminalMode::MODIFY_OTHER_KEYS) | meta, {}};
        }
        stage_ = Stage::OTHER_KEYS_CHECK;
        return {mode_bit(TerminalMode::MODIFY_OTHER_KEYS) | meta, OTHER_KEYS_CHECK};
    }
    case Stage::KITTY_CHECK:
    case Stage::OTHER_KEYS_CHECK:
    case Stage::DONE:
        break;
    }
    stage_ = Stage::DONE;
    return {};
}

std::string_view TerminalConversation::asking() const {
    switch (stage_) {
    case Stage::IDENTIFY:
        return IDENTIFY_QUESTIONS;
    case Stage::MODES:
        return MODE_QUESTIONS;
    case Stage::KITTY_CHECK:
        return KITTY_CHECK;
    case Stage::OTHER_KEYS_CHECK:
        return OTHER_KEYS_CHECK;
    case Stage::DONE:
        break;
    }
    return {};
}

void TerminalConversation::on_other_keys_form() {
    if (other_keys_unchecked_) protocol_ = KeyProtocol::MODIFY_OTHER_KEYS;
}

ModeSet with_kitty_push(ModeSet modes, bool key_events) {
    constexpr ModeSet pushes = mode_bit(TerminalMode::KITTY_KEYS) | mode_bit(TerminalMode::KITTY_KEY_EVENTS);
    if (!(modes & pushes)) return modes;
    return (modes & ~pushes) | mode_bit(key_events ? TerminalMode::KITTY_KEY_EVENTS : TerminalMode::KITTY_KEYS);
}

std::string terminal_identity_text(const TerminalIdentity& identity) {
    if (const TerminalKind* kind = find_kind(identity.kind, identity.version)) return std::string(kind->name);
    // kitty answers kind 1, as terminals that parse less do.
    if (identity.kitty_flags) return "a terminal that speaks the kitty keyboard protocol";
    if (identity.kind >= 0) return "a terminal keyecho does not know";
    return {};
}

namespace {
std::atomic<bool> legacy_only_set{false};
} // namespace

void set_legacy_only() { legacy_only_set.store(true); }
bool legacy_only_chosen() { return legacy_only_set.load(); }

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
