// The survey's keys as data: per group, the keys and the modifiers each is
// pressed with. Every key is described as the console records it, so its
// name and its codes come from the same tables the inspector and read_key()
// use.
#include "dialogue/survey_keys.h"

#include <algorithm>
#include <span>

#include "keys/extended_keys.h"
#include "keys/key_names.h"

namespace keyecho {

namespace {

// A key by the number kitty gives it (a character, 13 Enter, 57417 keypad
// Left), or by scan code where it has none that key_for_number() knows.
struct AskedKey {
    std::uint32_t number;
    std::uint16_t scan_code;
    bool enhanced;
};

constexpr AskedKey numbered(std::uint32_t number) { return {number, 0, false}; }
constexpr AskedKey scanned(std::uint16_t scan_code, bool enhanced) { return {0, scan_code, enhanced}; }

constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t SHIFT = SHIFT_PRESSED;
constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED;
constexpr std::uint32_t ALT = LEFT_ALT_PRESSED;

constexpr auto FUNCTION_KEYS = std::to_array<AskedKey>({
    scanned(59, false),
    scanned(60, false),
    scanned(61, false),
    scanned(62, false),
    scanned(63, false),
    scanned(64, false),
    scanned(65, false),
    scanned(66, false),
    scanned(67, false),
    scanned(68, false),
    scanned(87, false),
    scanned(88, false),
});

// Insert, Delete, Home, End, Page Up, Page Down, Up, Down, Left, Right.
constexpr auto CURSOR_KEYS = std::to_array<AskedKey>({
    scanned(82, true),
    scanned(83, true),
    scanned(71, true),
    scanned(79, true),
    scanned(73, true),
    scanned(81, true),
    scanned(72, true),
    scanned(80, true),
    scanned(75, true),
    scanned(77, true),
});

// Enter, Tab, Backspace, Escape.
constexpr auto EDITING_KEYS = std::to_array<AskedKey>({numbered(13), numbered(9), numbered(127), numbered(27)});

// Space is the skip key: only its presses that do not arrive as a plain
// space on most terminals are asked for.
constexpr auto SPACE_KEY = std::to_array<AskedKey>({numbered(' ')});

constexpr auto CTRL_KEYS = std::to_array<AskedKey>({
    numbered('1'),  numbered('2'), numbered('3'),  numbered('4'), numbered('5'), numbered('6'), numbered('7'),
    numbered('8'),  numbered('9'), numbered('0'),  numbered('-'), numbered('='), numbered('['), numbered(']'),
    numbered('\\'), numbered(';'), numbered('\''), numbered('`'), numbered(','), numbered('.'), numbered('/'),
});

constexpr auto ALT_KEYS = std::to_array<AskedKey>({
    numbered('a'), numbered('b'), numbered('c'), numbered('d'), numbered('e'), numbered('f'),
    numbered('g'), numbered('h'), numbered('i'), numbered('j'), numbered('k'), numbered('l'),
    numbered('m'), numbered('n'), numbered('o'), numbered('p'), numbered('q'), numbered('r'),
    numbered('s'), numbered('t'), numbered('u'), numbered('v'), numbered('w'), numbered('x'),
    numbered('y'), numbered('z'), numbered('1'), numbered('2'), numbered('3'), numbered('4'),
    numbered('5'), numbered('6'), numbered('7'), numbered('8'), numbered('9'), numbered('0'),
});

// The keypad with Num Lock off: its cursor keys and 5 (Begin), then its
// Enter and operators, which Num Lock leaves as they are.
constexpr auto KEYPAD_KEYS = std::to_array<AskedKey>({
    numbered(57425),
    numbered(57426),
    numbered(57423),
    numbered(57424),
    numbered(57421),
    numbered(57422),
    numbered(57419),
    numbered(57420),
    numbered(57417),
    numbered(57418),
    numbered(57427),
    numbered(57414),
    numbered(57410),
    numbered(57411),
    numbered(57412),
    numbered(57413),
});

// One run of a group: these keys, each with these modifiers.
struct SurveyRun {
    SurveyGroup group;
    std::span<const AskedKey> keys;
    std::uint32_t modifiers;
};

const auto SURVEY_RUNS = std::to_array<SurveyRun>({
    {SurveyGroup::FUNCTION, FUNCTION_KEYS, NONE},
    {SurveyGroup::FUNCTION, FUNCTION_KEYS, SHIFT},
    {SurveyGroup::FUNCTION, FUNCTION_KEYS, CTRL},
    {SurveyGroup::FUNCTION, FUNCTION_KEYS, ALT},
    {SurveyGroup::CURSOR, CURSOR_KEYS, NONE},
    {SurveyGroup::CURSOR, CURSOR_KEYS, SHIFT},
    {SurveyGroup::CURSOR, CURSOR_KEYS, CTRL},
    {SurveyGroup::CURSOR, CURSOR_KEYS, ALT},
    {SurveyGroup::EDITING, EDITING_KEYS, NONE},
    {SurveyGroup::EDITING, EDITING_KEYS, SHIFT},
    {SurveyGroup::EDITING, EDITING_KEYS, CTRL},
    {SurveyGroup::EDITING, SPACE_KEY, CTRL},
    {SurveyGroup::EDITING, EDITING_KEYS, ALT},
    {SurveyGroup::EDITING, SPACE_KEY, ALT},
    {SurveyGroup::CTRL, CTRL_KEYS, CTRL},
    {SurveyGroup::ALT, ALT_KEYS, ALT},
    {SurveyGroup::KEYPAD, KEYPAD_KEYS, NONE},
    {SurveyGroup::KEYPAD, KEYPAD_KEYS, CTRL},
});

KeyRecord console_record(const AskedKey& key, std::uint32_t modifiers) {
    if (key.number != 0) {
        if (const std::optional<KeyRecord> record = key_for_number(key.number, modifiers)) return *record;
    }
    KeyRecord record;
    record.scan_code = key.scan_code;
    record.control_state = modifiers | (key.enhanced ? ENHANCED_KEY : 0);
    record.character = character_with_modifiers({key.scan_code, key.enhanced, 0}, record.control_state);
    return record;
}

} // namespace

const std::array<SurveyGroupInfo, SURVEY_GROUP_COUNT> SURVEY_GROUPS{{
    {SurveyGroup::FUNCTION, "function", "F1-F12"},
    {SurveyGroup::CURSOR, "cursor", "cursor and editing block"},
    {SurveyGroup::EDITING, "editing", "Enter, Tab, Backspace, Escape, Space"},
    {SurveyGroup::CTRL, "ctrl", "Ctrl with digits and punctuation"},
    {SurveyGroup::ALT, "alt", "Alt with letters and digits"},
    {SurveyGroup::KEYPAD, "keypad", "keypad"},
}};

const SurveyGroupInfo& group_info(SurveyGroup group) { return SURVEY_GROUPS[static_cast<std::size_t>(group)]; }

std::optional<SurveyGroups> parse_survey_groups(std::string_view list, std::string& unknown) {
    SurveyGroups groups = 0;
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        const auto info = std::find_if(SURVEY_GROUPS.begin(), SURVEY_GROUPS.end(),
                                       [name](const SurveyGroupInfo& g) { return g.name == name; });
        if (info == SURVEY_GROUPS.end()) {
            unknown = name;
            return std::nullopt;
        }
        groups |= group_bit(info->group);
        if (comma == std::string_view::npos) return groups;
        list.remove_prefix(comma + 1);
    }
}

std::string survey_group_names() {
    std::string names;
    for (const SurveyGroupInfo& info : SURVEY_GROUPS) names += (names.empty() ? "" : ", ") + std::string(info.name);
    return names;
}

std::vector<SurveyKey> survey_keys(SurveyGroups groups) {
    std::vector<SurveyKey> keys;
    for (const SurveyRun& run : SURVEY_RUNS) {
        if ((groups & group_bit(run.group)) == 0) continue;
        for (const AskedKey& key : run.keys) {
            const KeyRecord record = console_record(key, run.modifiers);
            keys.push_back({run.group, reported_key_name(record), record, codes_for_record(record)});
        }
    }
    return keys;
}

} // namespace keyecho
