// The key numbers of the kitty keyboard protocol that are no text, one row
// per key, and the rules that give a numbered key its console record.
#include "keys/extended_keys.h"

#include <algorithm>
#include <array>
#include <span>

#include "keys/code_pair.h"
#include "keys/us_keyboard.h"

namespace keyecho {

namespace {

struct NumberedKey {
    std::uint32_t number;
    NamedKey key;
};

// The keypad with its own numbers: with Num Lock on its keys type their
// character; with Num Lock off they are the keypad's cursor keys. Numbers
// missing here (the modifier and lock keys pressed alone, F13 onwards, media
// keys, keypad '=' and separator) are keys the console reports no code for.
// clang-format off
constexpr std::array KITTY_KEYPAD = std::to_array<NumberedKey>({
    {57399, KEY_KEYPAD_0},
    {57400, KEY_KEYPAD_1},
    {57401, KEY_KEYPAD_2},
    {57402, KEY_KEYPAD_3},
    {57403, KEY_KEYPAD_4},
    {57404, KEY_KEYPAD_5},
    {57405, KEY_KEYPAD_6},
    {57406, KEY_KEYPAD_7},
    {57407, KEY_KEYPAD_8},
    {57408, KEY_KEYPAD_9},
    {57409, KEY_KEYPAD_DECIMAL},
    {57410, KEY_KEYPAD_DIVIDE},
    {57411, KEY_KEYPAD_MULTIPLY},
    {57412, KEY_KEYPAD_SUBTRACT},
    {57413, KEY_KEYPAD_ADD},
    {57414, KEY_KEYPAD_ENTER},
    {57417, KEY_KEYPAD_LEFT},
    {57418, KEY_KEYPAD_RIGHT},
    {57419, KEY_KEYPAD_UP},
    {57420, KEY_KEYPAD_DOWN},
    {57421, KEY_KEYPAD_PAGE_UP},
    {57422, KEY_KEYPAD_PAGE_DOWN},
    {57423, KEY_KEYPAD_HOME},
    {57424, KEY_KEYPAD_END},
    {57425, KEY_KEYPAD_INSERT},
    {57426, KEY_KEYPAD_DELETE},
    {57427, KEY_KEYPAD_BEGIN},
});
// clang-format on

// Keys that type a control character, named by it.
constexpr std::array CONTROL_KEYS = std::to_array<NumberedKey>({
    {8, KEY_BACKSPACE}, // where it sends Ctrl+H
    {9, KEY_TAB},
    {13, KEY_ENTER},
    {27, KEY_ESCAPE},
    {127, KEY_BACKSPACE}, // the console's Backspace types 8
});

// A table entry that is a character rather than a code pair.
unsigned char character_of(CodePair pair) {
    return pair.lead != 0 && pair.lead != 224 && pair.second == 0 ? pair.lead : 0;
}

const NumberedKey* find_numbered(std::span<const NumberedKey> table, std::uint32_t number) {
    const auto row =
        std::find_if(table.begin(), table.end(), [number](const NumberedKey& k) { return k.number == number; });
    return row == table.end() ? nullptr : &*row;
}

// Whether the key is on the keypad: the keys the table above numbers.
bool on_keypad(const KeyIdentity& key) {
    return std::any_of(KITTY_KEYPAD.begin(), KITTY_KEYPAD.end(), [&key](const NumberedKey& k) {
        const KeyIdentity& keypad = console_key(k.key);
        return keypad.scan_code == key.scan_code && keypad.enhanced == key.enhanced;
    });
}

bool is_letter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Scan codes whose Ctrl character needs Shift too: 6 (for '^') and '-' (for '_').
constexpr std::uint16_t SCAN_6 = 7;
constexpr std::uint16_t SCAN_MINUS = 12;

} // namespace

unsigned char character_with_modifiers(const KeyIdentity& key, std::uint32_t control_state) {
    const ModifierColumn column = modifier_column(control_state);
    if (column == ALT_COLUMN) return 0;
    const CodePairRow* row = find_code_pair_row(key.scan_code, key.enhanced);
    bool shift = (control_state & SHIFT_PRESSED) != 0;
    if (column == CTRL_COLUMN) {
        // A main key of a digit or punctuation mark gives its Ctrl character
        // only with Shift as the character needs it: 6 and - with Shift, [ ]
        // and backslash without (a US console gives nothing for Ctrl+Shift+[).
        // Letters give theirs either way.
        const bool needs_shift = !key.enhanced && (key.scan_code == SCAN_6 || key.scan_code == SCAN_MINUS);
        const bool symbol = key.character > ' ' && key.character < 127 && !is_letter(key.character);
        if (row == nullptr || (symbol && !on_keypad(key) && shift != needs_shift)) return 0;
        return character_of((*row)[CTRL_COLUMN]);
    }
    if (is_letter(key.character) && (control_state & CAPSLOCK_ON)) shift = !shift;
    // Shift changes no keypad key's character: the console gives '/' for
    // Shift+keypad '/' (the code table's Shift entry, '?', is the main key's
    // and is discarded there), and no character for the keypad's cursor keys.
    if (!shift || row == nullptr || on_keypad(key)) return key.character;
    return character_of((*row)[SHIFT_COLUMN]);
}

std::optional<KeyRecord> key_for_number(std::uint32_t number, std::uint32_t control_state) {
    KeyIdentity key{};
    if (const NumberedKey* row = find_numbered(KITTY_KEYPAD, number)) {
        key = console_key(row->key);
    } else if (const NumberedKey* control = find_numbered(CONTROL_KEYS, number)) {
        key = console_key(control->key);
    } else if (number >= ' ' && number < 127) {
        // A text key: the US key that types this character. xterm names it
        // by its shifted character ('A', '!'), kitty by its plain one ('a',
        // '1') with Shift in the modifiers; either way the key is the same.
        const KeyRecord typing = key_typing_byte(static_cast<unsigned char>(number));
        control_state |= typing.control_state & SHIFT_PRESSED;
        const CodePairRow* row = find_code_pair_row(typing.scan_code, false);
        key = {typing.scan_code, false, row ? character_of((*row)[PLAIN_COLUMN]) : typing.character};
    } else {
        return std::nullopt;
    }
    return key_press_record(key, control_state);
}

KeyRecord key_press_record(const KeyIdentity& key, std::uint32_t control_state) {
    KeyRecord record;
    record.scan_code = key.scan_code;
    record.control_state = control_state | (key.enhanced ? ENHANCED_KEY : 0);
    record.character = character_with_modifiers(key, control_state);
    return record;
}

} // namespace keyecho
