// Key names. A pair is named by finding it in the code tables: the row says
// which key, the column which modifier. A character is named by what it is.
#include "keys/key_names.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "keys/code_pair.h"
#include "keys/code_tables.h"
#include "keys/key_input.h"
#include "keys/named_keys.h"

namespace keyecho {

namespace {

// The name of each key of the scan-code table, by scan code; empty where no
// key has the code.
// clang-format off
constexpr std::array<std::string_view, SCAN_CODE_ROWS> SCAN_CODE_KEY_NAMES{
    "",            "Escape",     "1",           "2",           "3",          //  0- 4
    "4",           "5",          "6",           "7",           "8",          //  5- 9
    "9",           "0",          "-",           "=",           "Backspace",  // 10-14
    "Tab",         "Q",          "W",           "E",           "R",          // 15-19
    "T",           "Y",          "U",           "I",           "O",          // 20-24
    "P",           "[",          "]",           "Enter",       "Ctrl",       // 25-29
    "A",           "S",          "D",           "F",           "G",          // 30-34
    "H",           "J",          "K",           "L",           ";",          // 35-39
    "'",           "`",          "left Shift",  "\\",          "Z",          // 40-44
    "X",           "C",          "V",           "B",           "N",          // 45-49
    "M",           ",",          ".",           "/",           "right Shift", // 50-54
    "keypad *",    "Alt",        "Space",       "Caps Lock",   "F1",         // 55-59
    "F2",          "F3",         "F4",          "F5",          "F6",         // 60-64
    "F7",          "F8",         "F9",          "F10",         "Num Lock",   // 65-69
    "Scroll Lock", "keypad Home", "keypad Up",  "keypad Page Up", "keypad -", // 70-74
    "keypad Left", "keypad 5",   "keypad Right", "keypad +",   "keypad End", // 75-79
    "keypad Down", "keypad Page Down", "keypad Insert", "keypad Delete", "", // 80-84
    "",            "",           "F11",         "F12",                       // 85-88
};
// clang-format on

struct EnhancedKeyName {
    NamedKey key;
    std::string_view name;
};

// The keys the console flags as enhanced: those of the enhanced-key table,
// and the right-hand Ctrl and Alt, which give no codes.
constexpr auto ENHANCED_KEY_NAMES = std::to_array<EnhancedKeyName>({
    {KEY_KEYPAD_ENTER, "keypad Enter"},
    {KEY_RIGHT_CTRL, "right Ctrl"},
    {KEY_KEYPAD_DIVIDE, "keypad /"},
    {KEY_RIGHT_ALT, "right Alt"},
    {KEY_HOME, "Home"},
    {KEY_UP, "Up"},
    {KEY_PAGE_UP, "Page Up"},
    {KEY_LEFT, "Left"},
    {KEY_RIGHT, "Right"},
    {KEY_END, "End"},
    {KEY_DOWN, "Down"},
    {KEY_PAGE_DOWN, "Page Down"},
    {KEY_INSERT, "Insert"},
    {KEY_DELETE, "Delete"},
});

// Named keys whose record is another key's: the keypad's 5 with Num Lock off
// types nothing and is reported as the keypad's 5, yet is a key of its own
// (Begin) wherever a terminal tells it apart.
struct OwnKeyName {
    NamedKey key;
    std::string_view name;
};
constexpr auto OWN_KEY_NAMES = std::to_array<OwnKeyName>({
    {KEY_KEYPAD_BEGIN, "keypad Begin"},
});

// Characters with a name of their own. The other control bytes are named as
// Ctrl with the key that types them, and the printing ones as themselves.
struct CharacterName {
    unsigned char character;
    std::string_view name;
};
constexpr auto CHARACTER_NAMES = std::to_array<CharacterName>({
    {0, "NUL"},
    {8, "Backspace"},
    {9, "Tab"},
    {13, "Enter"},
    {27, "Escape"},
    {32, "Space"},
    {127, "Ctrl+Backspace"}, // the console's code for it; a terminal's Backspace sends it too, and gives 8
});

// The modifier a modifier key itself sets, so that pressing Shift alone is
// named "left Shift", not "Shift+left Shift". Found by scan code alone, so
// the right-hand Ctrl and Alt (the same codes, enhanced) are found too.
struct ModifierKey {
    NamedKey key;
    std::uint32_t flags;
};
constexpr auto MODIFIER_KEYS = std::to_array<ModifierKey>({
    {KEY_LEFT_CTRL, LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED},
    {KEY_LEFT_SHIFT, SHIFT_PRESSED},
    {KEY_RIGHT_SHIFT, SHIFT_PRESSED},
    {KEY_LEFT_ALT, LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED},
});

// The keypad keys that type a digit or the point with Num Lock on; their
// labels name the cursor key each is with Num Lock off.
constexpr auto KEYPAD_DIGIT_KEYS = std::to_array<NamedKey>({
    KEY_KEYPAD_0,
    KEY_KEYPAD_1,
    KEY_KEYPAD_2,
    KEY_KEYPAD_3,
    KEY_KEYPAD_4,
    KEY_KEYPAD_5,
    KEY_KEYPAD_6,
    KEY_KEYPAD_7,
    KEY_KEYPAD_8,
    KEY_KEYPAD_9,
    KEY_KEYPAD_DECIMAL,
});

constexpr std::uint32_t CTRL_FLAGS = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr std::uint32_t ALT_FLAGS = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

// The flags that select each column of the code tables.
constexpr std::array<std::uint32_t, COLUMN_COUNT> COLUMN_FLAGS{0, SHIFT_PRESSED, LEFT_CTRL_PRESSED, LEFT_ALT_PRESSED};

std::string modifier_prefix(std::uint32_t control_state) {
    std::string prefix;
    if (control_state & CTRL_FLAGS) prefix += "Ctrl+";
    if (control_state & ALT_FLAGS) prefix += "Alt+";
    if (control_state & SHIFT_PRESSED) prefix += "Shift+";
    return prefix;
}

std::string_view enhanced_key_label(NamedKey key) {
    const auto row = std::find_if(ENHANCED_KEY_NAMES.begin(), ENHANCED_KEY_NAMES.end(),
                                  [key](const EnhancedKeyName& k) { return k.key == key; });
    return row != ENHANCED_KEY_NAMES.end() ? row->name : std::string_view{};
}

std::string_view key_label(std::uint16_t scan_code, bool enhanced) {
    if (enhanced) {
        const auto row =
            std::find_if(ENHANCED_KEY_NAMES.begin(), ENHANCED_KEY_NAMES.end(), [scan_code](const EnhancedKeyName& k) {
                const KeyIdentity& key = console_key(k.key);
                return key.enhanced && key.scan_code == scan_code;
            });
        if (row != ENHANCED_KEY_NAMES.end()) return row->name;
    }
    return scan_code < SCAN_CODE_KEY_NAMES.size() ? SCAN_CODE_KEY_NAMES[scan_code] : std::string_view{};
}

// Which key has cell in the given column, in either table.
std::optional<std::string_view> key_with_cell(CodePair cell, ModifierColumn column) {
    for (const EnhancedKeyRow& row : ENHANCED_KEY_TABLE)
        if (row.pairs[column] == cell) return enhanced_key_label(row.key);
    for (std::size_t scan = 0; scan < SCAN_CODE_TABLE.size(); ++scan)
        if (SCAN_CODE_TABLE[scan][column] == cell) return key_label(static_cast<std::uint16_t>(scan), false);
    return std::nullopt;
}

std::string pair_name(CodePair pair, std::uint32_t control_state) {
    const ModifierColumn held = modifier_column(control_state);
    if (const auto key = key_with_cell(pair, held)) return modifier_prefix(control_state) + std::string(*key);
    // The modifiers given do not give this pair (or were not known): the
    // first column that does names it.
    for (int column = 0; column < COLUMN_COUNT; ++column)
        if (const auto key = key_with_cell(pair, static_cast<ModifierColumn>(column)))
            return modifier_prefix(COLUMN_FLAGS[column]) + std::string(*key);
    return {};
}

std::string character_name(unsigned char character, std::uint32_t control_state) {
    if (control_state & ENHANCED_KEY) {
        const ModifierColumn held = modifier_column(control_state);
        for (const EnhancedKeyRow& row : ENHANCED_KEY_TABLE)
            if (row.pairs[held] == CodePair{character, 0})
                return modifier_prefix(control_state) + std::string(enhanced_key_label(row.key));
    }
    const auto named = std::find_if(CHARACTER_NAMES.begin(), CHARACTER_NAMES.end(),
                                    [character](const CharacterName& c) { return c.character == character; });
    if (named != CHARACTER_NAMES.end()) return std::string(named->name);
    if (character < 32) return "Ctrl+" + std::string(1, static_cast<char>('@' + character));
    if (character < 127) return {static_cast<char>(character)};
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "byte 0x%02X", static_cast<unsigned>(character));
    return text.data();
}

std::uint32_t own_modifier(std::uint16_t scan_code) {
    const auto key = std::find_if(MODIFIER_KEYS.begin(), MODIFIER_KEYS.end(), [scan_code](const ModifierKey& k) {
        return console_key(k.key).scan_code == scan_code;
    });
    return key == MODIFIER_KEYS.end() ? 0 : key->flags;
}

bool is_keypad_digit_key(std::uint16_t scan_code) {
    return std::any_of(KEYPAD_DIGIT_KEYS.begin(), KEYPAD_DIGIT_KEYS.end(),
                       [scan_code](NamedKey key) { return console_key(key).scan_code == scan_code; });
}

// The label of the key a record reports: a keypad key that types a digit or
// the point is named by what it types, since its scan code is shared with the
// cursor key it is with Num Lock off.
std::string reported_label(std::uint16_t scan_code, bool enhanced, unsigned char character) {
    std::string label(key_label(scan_code, enhanced));
    const bool digit_or_point = (character >= '0' && character <= '9') || character == '.';
    if (!label.empty() && !enhanced && is_keypad_digit_key(scan_code) && digit_or_point)
        label = "keypad " + std::string(1, static_cast<char>(character));
    return label;
}

} // namespace

std::string key_name(int first, int second, std::uint32_t control_state) {
    if (first < 0 || first > 255 || second > 255) return {};
    if (second < 0) return character_name(static_cast<unsigned char>(first), control_state);
    // Only a lead of 0 or 224 with a code after it is a pair (see code_pair.cpp).
    if ((first != 0 && first != 224) || second == 0) return {};
    return pair_name({static_cast<unsigned char>(first), static_cast<unsigned char>(second)}, control_state);
}

std::string record_key_name(const KeyRecord& record) {
    if (!record.is_key_event) return {};
    KeyRecord pressed = record;
    pressed.key_down = true;
    std::string name;
    if (const std::optional<KeyCodes> codes = codes_for_record(pressed)) {
        name = key_name(codes->first, codes->second, record.control_state);
    } else {
        const std::string_view label = key_label(record.scan_code, (record.control_state & ENHANCED_KEY) != 0);
        if (label.empty()) return {};
        name = modifier_prefix(record.control_state & ~own_modifier(record.scan_code)) + std::string(label);
    }
    return record.key_down ? name : name + " released";
}

std::string reported_key_name(const KeyRecord& record) {
    if (!record.is_key_event) return {};
    const std::string label =
        reported_label(record.scan_code, (record.control_state & ENHANCED_KEY) != 0, record.character);
    if (label.empty()) return {};
    const std::string name = modifier_prefix(record.control_state & ~own_modifier(record.scan_code)) + label;
    return record.key_down ? name : name + " released";
}

std::string named_key_name(NamedKey key) {
    const auto own =
        std::find_if(OWN_KEY_NAMES.begin(), OWN_KEY_NAMES.end(), [key](const OwnKeyName& k) { return k.key == key; });
    if (own != OWN_KEY_NAMES.end()) return std::string(own->name);
    const KeyIdentity& identity = console_key(key);
    return reported_label(identity.scan_code, identity.enhanced, identity.character);
}

} // namespace keyecho
