// Event names. A named key's label comes from the one set of key names
// (key_names.cpp), a character key's from the key-name table or the character
// itself; the modifiers go in front in one fixed order. The parser reads the
// same labels back, and matching compares what it read with the event.
#include "keys/event_names.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "keys/key_names.h"
#include "keys/named_keys.h"
#include "keys/us_keyboard.h"
#include "keys/utf8_code_points.h"

namespace keyecho {

namespace {

// The public key constants are the named keys, counted from the base.
constexpr unsigned long constant_of(NamedKey key) { return KEYECHO_KEY_BASE + key; }
static_assert(KEYECHO_KEY_UP == constant_of(KEY_UP) && KEYECHO_KEY_DELETE == constant_of(KEY_DELETE));
static_assert(KEYECHO_KEY_F1 == constant_of(KEY_F1) && KEYECHO_KEY_F12 == constant_of(KEY_F12));
static_assert(KEYECHO_KEY_BACKSPACE == constant_of(KEY_BACKSPACE));
static_assert(KEYECHO_KEY_KEYPAD_0 == constant_of(KEY_KEYPAD_0));
static_assert(KEYECHO_KEY_KEYPAD_ENTER == constant_of(KEY_KEYPAD_ENTER));
static_assert(KEYECHO_KEY_KEYPAD_BEGIN == constant_of(KEY_KEYPAD_BEGIN));
static_assert(KEYECHO_KEY_SCROLL_LOCK == constant_of(KEY_SCROLL_LOCK));

struct ModifierName {
    unsigned long modifier;
    std::string_view name;
};
// The order names are written in.
constexpr auto MODIFIER_NAMES = std::to_array<ModifierName>({
    {KEYECHO_MOD_CTRL, "Ctrl"},
    {KEYECHO_MOD_ALT, "Alt"},
    {KEYECHO_MOD_SHIFT, "Shift"},
    {KEYECHO_MOD_SUPER, "Super"},
    {KEYECHO_MOD_HYPER, "Hyper"},
    {KEYECHO_MOD_META, "Meta"},
});

// Held or not, the locks change no key's name and no binding.
constexpr unsigned long LOCK_MODIFIERS = KEYECHO_MOD_CAPS_LOCK | KEYECHO_MOD_NUM_LOCK;

// The modifier a modifier key sets itself, so that Shift pressed alone is
// "left Shift", not "Shift+left Shift".
struct ModifierKey {
    unsigned long key;
    unsigned long modifier;
};
constexpr auto MODIFIER_KEYS = std::to_array<ModifierKey>({
    {constant_of(KEY_LEFT_SHIFT), KEYECHO_MOD_SHIFT},
    {constant_of(KEY_RIGHT_SHIFT), KEYECHO_MOD_SHIFT},
    {constant_of(KEY_LEFT_CTRL), KEYECHO_MOD_CTRL},
    {constant_of(KEY_RIGHT_CTRL), KEYECHO_MOD_CTRL},
    {constant_of(KEY_LEFT_ALT), KEYECHO_MOD_ALT},
    {constant_of(KEY_RIGHT_ALT), KEYECHO_MOD_ALT},
});

constexpr std::string_view RELEASED = " released";

unsigned long own_modifier(unsigned long key) {
    const auto row =
        std::find_if(MODIFIER_KEYS.begin(), MODIFIER_KEYS.end(), [key](const ModifierKey& k) { return k.key == key; });
    return row == MODIFIER_KEYS.end() ? 0 : row->modifier;
}

// The modifiers that belong in the event's name and in a binding.
unsigned long named_modifiers(const keyecho_event& event) {
    return event.modifiers & ~LOCK_MODIFIERS & ~own_modifier(event.key);
}

std::string modifier_prefix(unsigned long modifiers) {
    std::string prefix;
    for (const ModifierName& m : MODIFIER_NAMES)
        if (modifiers & m.modifier) (prefix += m.name) += '+';
    return prefix;
}

// A character a name may be: no control character, and no space, which is
// named "Space".
bool is_nameable(unsigned long c) { return is_scalar_value(c) && c > 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0); }

bool is_ascii_capital(unsigned long c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_small(unsigned long c) { return c >= 'a' && c <= 'z'; }
unsigned long small_letter(unsigned long c) { return is_ascii_capital(c) ? c - 'A' + 'a' : c; }

// The character the key that types `unshifted` types with Shift on a US
// keyboard (':' for ';', 'A' for 'a'); 0 for none.
unsigned long us_shifted(unsigned long unshifted) {
    if (unshifted <= 0x20 || unshifted >= 0x7F) return 0;
    const KeyRecord plain = key_typing_byte(static_cast<unsigned char>(unshifted));
    if (plain.control_state != 0) return 0; // typed with Shift itself
    for (unsigned char c = 0x21; c < 0x7F; ++c) {
        const KeyRecord shifted = key_typing_byte(c);
        if (shifted.scan_code == plain.scan_code && shifted.control_state == SHIFT_PRESSED) return c;
    }
    return 0;
}

// The label of a key constant; empty for none. F13 to F24 are named by their
// number, whether or not the named keys have grown to hold them.
std::string constant_label(unsigned long key) {
    if (key >= KEYECHO_KEY_F13 && key <= KEYECHO_KEY_F24) return "F" + std::to_string(13 + key - KEYECHO_KEY_F13);
    const unsigned long index = key - KEYECHO_KEY_BASE;
    return key > KEYECHO_KEY_BASE && index < NAMED_KEY_COUNT ? named_key_name(static_cast<NamedKey>(index)) : "";
}

// The label of a character key: the key-name table's for ASCII ("Space",
// ";"), a letter as its capital where asked (as in "Ctrl+A"), any other
// character as itself.
std::string character_label(unsigned long key, bool capital) {
    if (key >= 0x80) {
        std::string label;
        if (is_scalar_value(key)) append_utf8(label, key);
        return label;
    }
    if (capital && is_ascii_small(key)) key = key - 'a' + 'A';
    return key_name(static_cast<int>(key), -1, 0);
}

// What a character key typed, named by itself: its text, or without text
// (a release) what it types with Shift on a US keyboard. Empty where the key
// is named instead: no text, or text such as a space or a control character.
std::string typed_label(const keyecho_event& event, unsigned long modifiers) {
    std::string label;
    const int count = std::clamp(event.text_count, 0, static_cast<int>(std::size(event.text)));
    const auto text = std::span(event.text).first(static_cast<std::size_t>(count));
    if (std::all_of(text.begin(), text.end(), is_nameable)) {
        for (const unsigned long c : text) append_utf8(label, c);
    }
    if (count == 0 && modifiers == KEYECHO_MOD_SHIFT) {
        if (const unsigned long shifted = us_shifted(event.key)) append_utf8(label, shifted);
    }
    return label;
}

std::string key_event_name(const keyecho_event& event) {
    unsigned long modifiers = named_modifiers(event);
    std::string label;
    if (event.key >= KEYECHO_KEY_BASE) {
        label = constant_label(event.key);
    } else {
        if ((modifiers & ~KEYECHO_MOD_SHIFT) == 0) label = typed_label(event, modifiers);
        if (!label.empty())
            modifiers = 0; // what it typed says Shift itself
        else
            label = character_label(event.key, modifiers != 0);
    }
    if (label.empty()) return "unknown key";
    std::string name = modifier_prefix(modifiers) + label;
    return event.kind == KEYECHO_RELEASE ? name + std::string(RELEASED) : name;
}

bool same_blind(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return small_letter(static_cast<unsigned char>(x)) == small_letter(static_cast<unsigned char>(y));
    });
}

std::optional<unsigned long> modifier_named(std::string_view word) {
    const auto row = std::find_if(MODIFIER_NAMES.begin(), MODIFIER_NAMES.end(),
                                  [word](const ModifierName& m) { return same_blind(m.name, word); });
    return row == MODIFIER_NAMES.end() ? std::nullopt : std::optional(row->modifier);
}

struct KeyLabel {
    unsigned long key;
    std::string label;
};

// Every key constant's label, made once.
const std::vector<KeyLabel>& constant_labels() {
    static const std::vector<KeyLabel> labels = [] {
        std::vector<KeyLabel> made;
        const unsigned long last = std::max(KEYECHO_KEY_F24, KEYECHO_KEY_BASE + NAMED_KEY_COUNT - 1);
        for (unsigned long key = KEYECHO_KEY_BASE + 1; key <= last; ++key)
            if (std::string label = constant_label(key); !label.empty()) made.push_back({key, std::move(label)});
        return made;
    }();
    return labels;
}

std::optional<unsigned long> key_named(std::string_view name) {
    for (const KeyLabel& k : constant_labels())
        if (same_blind(k.label, name)) return k.key;
    if (same_blind(character_label(' ', false), name)) return ' ';
    const std::optional<unsigned long> c = only_utf8_character(name);
    if (!c || !is_nameable(*c)) return std::nullopt;
    return small_letter(*c);
}

// What a character key typed, as one character to compare with a name (a
// letter as its small letter): its one character of text; without text (a
// release), the key itself, or with Shift what Shift makes of it on a US
// keyboard. 0 for none.
unsigned long typed_character(const keyecho_event& event, unsigned long modifiers) {
    if (event.text_count == 1) return small_letter(event.text[0]);
    if (event.text_count != 0) return 0;
    return small_letter(modifiers == KEYECHO_MOD_SHIFT ? us_shifted(event.key) : event.key);
}

bool ends_with_blind(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && same_blind(text.substr(text.size() - end.size()), end);
}

} // namespace

std::string event_name(const keyecho_event& event) {
    switch (event.type) {
    case KEYECHO_EVENT_KEY:
        return key_event_name(event);
    case KEYECHO_EVENT_RESIZE:
        return "resize " + std::to_string(event.columns) + "x" + std::to_string(event.rows);
    case KEYECHO_EVENT_UNKNOWN:
        return "unknown sequence";
    default:
        return {};
    }
}

bool parse_key_name(std::string_view name, unsigned long& key, unsigned long& modifiers) {
    unsigned long held = 0;
    // Each part up to a "+" with more after it is a modifier, until one is
    // not: the rest is the key, which may be "+" or hold one ("keypad +").
    for (std::size_t plus = name.find('+'); plus != std::string_view::npos && plus + 1 < name.size();
         plus = name.find('+')) {
        const std::optional<unsigned long> modifier = modifier_named(name.substr(0, plus));
        if (!modifier) break;
        if (held & *modifier) return false;
        held |= *modifier;
        name.remove_prefix(plus + 1);
    }
    const std::optional<unsigned long> named = key_named(name);
    if (!named) return false;
    key = *named;
    modifiers = held;
    return true;
}

bool event_matches(const keyecho_event& event, std::string_view name) {
    if (event.type != KEYECHO_EVENT_KEY) return false;
    const bool release = ends_with_blind(name, RELEASED);
    if (release) name.remove_suffix(RELEASED.size());
    if (release != (event.kind == KEYECHO_RELEASE)) return false;
    unsigned long key = 0;
    unsigned long modifiers = 0;
    if (!parse_key_name(name, key, modifiers)) return false;
    modifiers &= ~own_modifier(key);
    const unsigned long held = named_modifiers(event);
    // A character alone names what a character key typed, with Shift or
    // without: "A" the A key with Shift, ":" the ';' key with Shift, and not
    // "e" the E key where another layer of it typed '€'.
    if (modifiers == 0 && (held & ~KEYECHO_MOD_SHIFT) == 0 && event.key < KEYECHO_KEY_BASE)
        return typed_character(event, held) == key;
    return key == small_letter(event.key) && modifiers == held;
}

} // namespace keyecho
