// Each cause is named only where the survey saw its evidence: the 8-bit
// character an Alt key came as, the other press that shows two keys share
// bytes, a terminal known by its answers. Where nothing shows why a key sent
// nothing, the cause says just that.
#include "dialogue/survey_causes.h"

#include <algorithm>
#include <array>

#include "keys/escape_sequences.h"
#include "keys/extended_keys.h"
#include "keys/named_keys.h"

namespace keyecho {

namespace {

constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t SHIFT = SHIFT_PRESSED;
constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED;
constexpr std::uint32_t ALT = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

// One row per key a terminal was found to send as another: the key asked
// for, the key it arrives as, and why.
struct FoldedKey {
    NamedKey asked;
    std::uint32_t asked_modifiers;
    NamedKey arrives_as;
    std::uint32_t arrives_modifiers;
    Cause cause;
};

constexpr auto FOLDED_KEYS = std::to_array<FoldedKey>({
    // A terminal that sends Ctrl with the arrows in the other cursor-key
    // mode, the keypad's arrows too, where its answers did not name it.
    {KEY_UP, CTRL, KEY_UP, NONE, Cause::OTHER_CURSOR_MODE},
    {KEY_DOWN, CTRL, KEY_DOWN, NONE, Cause::OTHER_CURSOR_MODE},
    {KEY_LEFT, CTRL, KEY_LEFT, NONE, Cause::OTHER_CURSOR_MODE},
    {KEY_RIGHT, CTRL, KEY_RIGHT, NONE, Cause::OTHER_CURSOR_MODE},
    {KEY_KEYPAD_UP, CTRL, KEY_UP, NONE, Cause::OTHER_CURSOR_MODE},
    {KEY_KEYPAD_DOWN, CTRL, KEY_DOWN, NONE, Cause::OTHER_CURSOR_MODE},
    {KEY_KEYPAD_LEFT, CTRL, KEY_LEFT, NONE, Cause::OTHER_CURSOR_MODE},
    {KEY_KEYPAD_RIGHT, CTRL, KEY_RIGHT, NONE, Cause::OTHER_CURSOR_MODE},
    // The same terminal sends Ctrl+F1-F10 with Shift+F1-F10's bytes, and
    // Shift+F1 and Shift+F2 (rxvt's too) with F11's and F12's.
    {KEY_F1, SHIFT, KEY_F11, NONE, Cause::SAME_BYTES},
    {KEY_F2, SHIFT, KEY_F12, NONE, Cause::SAME_BYTES},
    {KEY_F1, CTRL, KEY_F11, NONE, Cause::SAME_BYTES},
    {KEY_F2, CTRL, KEY_F12, NONE, Cause::SAME_BYTES},
    {KEY_F3, CTRL, KEY_F3, SHIFT, Cause::SAME_BYTES},
    {KEY_F4, CTRL, KEY_F4, SHIFT, Cause::SAME_BYTES},
    {KEY_F5, CTRL, KEY_F5, SHIFT, Cause::SAME_BYTES},
    {KEY_F6, CTRL, KEY_F6, SHIFT, Cause::SAME_BYTES},
    {KEY_F7, CTRL, KEY_F7, SHIFT, Cause::SAME_BYTES},
    {KEY_F8, CTRL, KEY_F8, SHIFT, Cause::SAME_BYTES},
    {KEY_F9, CTRL, KEY_F9, SHIFT, Cause::SAME_BYTES},
    {KEY_F10, CTRL, KEY_F10, SHIFT, Cause::SAME_BYTES},
});

// Keys a terminal sends as others in every mode keyecho can set and with
// every setting keyecho knows of: xterm's Ctrl+Backspace (as Backspace) and
// its keypad with Num Lock off (as the cursor block). A group of its own
// stands for every key of that group.
struct UnsendableKey {
    std::string_view terminal;
    SurveyGroup group;
    std::string_view key; // empty: every key of the group
};

constexpr auto UNSENDABLE_KEYS = std::to_array<UnsendableKey>({
    {"xterm", SurveyGroup::EDITING, "Ctrl+Backspace"},
    {"xterm", SurveyGroup::KEYPAD, ""},
});

// Keys that are shortcuts: of one terminal, of terminals in general (empty),
// or of the desktop, which keeps them before any terminal sees them. Inside
// tmux the terminal tmux runs in cannot be told, so any terminal's count;
// the desktop's count outside a multiplexer only, where a key it does not
// keep has no other reason to send nothing.
constexpr std::string_view DESKTOP = "desktop";
struct Shortcut {
    std::string_view owner;
    std::string_view key;
};

constexpr auto SHORTCUTS = std::to_array<Shortcut>({
    {"", "Shift+Page Up"}, // scrolling back
    {"", "Shift+Page Down"},
    {"", "Shift+Insert"},    // pasting
    {"xterm", "Alt+Enter"},  // full screen
    {"kitty", "Ctrl+Tab"},   // the next tab
    {"VTE", "F10"},          // the menu
    {"VTE", "F11"},          // full screen
    {"VTE", "Ctrl+Page Up"}, // the tabs
    {"VTE", "Ctrl+Page Down"},
    {DESKTOP, "Alt+Tab"}, // switching windows
    {DESKTOP, "Alt+Escape"},
    {DESKTOP, "Alt+Space"}, // the window menu
    {DESKTOP, "Ctrl+Escape"},
    {DESKTOP, "Alt+F1"},
    {DESKTOP, "Alt+F2"},
    {DESKTOP, "Alt+F4"}, // closing the window
    {DESKTOP, "Alt+F7"}, // moving, sizing, maximizing it
    {DESKTOP, "Alt+F8"},
    {DESKTOP, "Alt+F10"},
});

// Keys a terminal keeps for itself, before any shortcut of the application
// around it, with no setting known to give them to a program: VTE's
// context-menu key (GTK's Shift+F10, which a GTK key-binding theme did not
// free), its scrolling, its pasting and copying and its font size.
struct KeptKey {
    std::string_view terminal;
    std::string_view key;
};

constexpr auto KEPT_KEYS = std::to_array<KeptKey>({
    {"VTE", "Shift+F10"},
    {"VTE", "Shift+Page Up"},
    {"VTE", "Shift+Page Down"},
    {"VTE", "Shift+Home"},
    {"VTE", "Shift+End"},
    {"VTE", "Shift+Insert"},
    {"VTE", "Ctrl+Insert"},
    {"VTE", "Ctrl+keypad Insert"},
    {"VTE", "Ctrl+keypad +"},
    {"VTE", "Ctrl+keypad -"},
});

bool same_key(const KeyRecord& record, NamedKey key, std::uint32_t modifiers) {
    constexpr std::uint32_t HELD =
        SHIFT_PRESSED | LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED | ENHANCED_KEY;
    const KeyRecord expected = key_press_record(console_key(key), modifiers);
    return record.scan_code == expected.scan_code && (record.control_state & HELD) == (expected.control_state & HELD);
}

// What the survey saw that shows the fold: another press that gave the same
// key in other bytes, or another key's press in the same bytes.
bool fold_shown(Cause cause, const SurveyedKey& k, std::span<const SurveyedKey> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](const SurveyedKey& other) {
        if (&other == &k || other.result.bytes.empty()) return false;
        if (cause == Cause::SAME_BYTES)
            return other.key->record != k.key->record && other.result.bytes == k.result.bytes;
        return other.result.arrived && *other.result.arrived == *k.result.arrived &&
               other.result.bytes != k.result.bytes;
    });
}

Cause fold_of(const SurveyedKey& k, std::span<const SurveyedKey> keys) {
    if (!k.result.arrived) return Cause::NONE;
    for (const FoldedKey& row : FOLDED_KEYS)
        if (same_key(k.key->record, row.asked, row.asked_modifiers) &&
            same_key(*k.result.arrived, row.arrives_as, row.arrives_modifiers) && fold_shown(row.cause, k, keys))
            return row.cause;
    return Cause::NONE;
}

bool with_alt(const SurveyedKey& k) { return (k.key->record.control_state & ALT) != 0; }

// A character 128-255 alone: one byte of an 8-bit character set, or its
// two-byte UTF-8 form (Alt+A as 0xE1, or as 0xC3 0xA1, á).
bool eight_bit_character(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() == 1) return byte(0) >= 0x80;
    return bytes.size() == 2 && (byte(0) == 0xC2 || byte(0) == 0xC3) && (byte(1) & 0xC0) == 0x80;
}

bool eight_bit_meta(const SurveyedKey& k) {
    return with_alt(k) && k.result.verdict == Verdict::ARRIVES_AS && eight_bit_character(k.result.raw);
}

bool unsendable(const SurveyedKey& k, std::string_view terminal) {
    return std::any_of(UNSENDABLE_KEYS.begin(), UNSENDABLE_KEYS.end(), [&](const UnsendableKey& row) {
        return row.terminal == terminal && row.group == k.key->group && (row.key.empty() || row.key == k.key->name);
    });
}

bool kept_by_terminal(const SurveyedKey& k, std::string_view terminal) {
    return std::any_of(KEPT_KEYS.begin(), KEPT_KEYS.end(),
                       [&](const KeptKey& row) { return row.terminal == terminal && row.key == k.key->name; });
}

bool known_shortcut(const SurveyedKey& k, const TerminalFacts& facts) {
    const std::string_view terminal = terminal_name(facts);
    const bool tmux = inside_tmux(facts);
    return std::any_of(SHORTCUTS.begin(), SHORTCUTS.end(), [&](const Shortcut& row) {
        if (row.key != k.key->name) return false;
        if (row.owner == DESKTOP) return !tmux;
        return row.owner.empty() || tmux || row.owner == terminal;
    });
}

Cause arrives_as_cause(const SurveyedKey& k, std::span<const SurveyedKey> keys, const TerminalFacts& facts) {
    if (eight_bit_meta(k)) return Cause::EIGHT_BIT_META;
    if (const Cause fold = fold_of(k, keys); fold != Cause::NONE) return fold;
    if (!inside_tmux(facts) && unsendable(k, terminal_name(facts))) return Cause::CANNOT_SEND_APART;
    return Cause::ENCODING;
}

// What the terminal keeps, or a shortcut, first: xterm keeps Alt+Enter
// whether it sends Alt as ESC or not.
Cause not_sent_cause(const SurveyedKey& k, std::span<const SurveyedKey> keys, const TerminalFacts& facts) {
    if (kept_by_terminal(k, terminal_name(facts))) return Cause::KEPT_BY_TERMINAL;
    if (known_shortcut(k, facts)) return Cause::SHORTCUT;
    if (with_alt(k) && inside_tmux(facts) && std::any_of(keys.begin(), keys.end(), eight_bit_meta))
        return Cause::EIGHT_BIT_META_DROPPED;
    return Cause::SENDS_NOTHING;
}

} // namespace

bool inside_tmux(const TerminalFacts& facts) { return facts.in_tmux || facts.kind == "tmux"; }

std::string_view terminal_name(const TerminalFacts& facts) {
    constexpr auto KNOWN = std::to_array<std::string_view>({"xterm", "VTE", "rxvt-unicode", "tmux", "mlterm"});
    for (const std::string_view name : KNOWN)
        if (facts.kind == name) return name;
    if (facts.kind.find("kitty") != std::string::npos || facts.term == "xterm-kitty") return "kitty";
    if (facts.kind.empty() && of_family(facts.term, "rxvt-unicode")) return "rxvt-unicode";
    return {};
}

Cause cause_of(const SurveyedKey& k, std::span<const SurveyedKey> keys, const TerminalFacts& facts) {
    switch (k.result.verdict) {
    case Verdict::ARRIVES_AS:
        return arrives_as_cause(k, keys, facts);
    case Verdict::NOT_SENT:
        return not_sent_cause(k, keys, facts);
    case Verdict::GIVES_NOTHING:
        return k.result.unknown_sequence ? Cause::UNKNOWN_SEQUENCE : Cause::NO_CODES;
    case Verdict::EXACT:
    case Verdict::SKIPPED:
        break;
    }
    return Cause::NONE;
}

} // namespace keyecho
