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

// A key by its name, or a key that types text by the character it types
// without modifiers.
struct AskedKey {
    NamedKey key;
    unsigned char character;
};

constexpr AskedKey named(NamedKey key) { return {key, 0}; }
constexpr AskedKey typing(unsigned char character) { return {KEY_NONE, character}; }

constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t SHIFT = SHIFT_PRESSED;
constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED;
constexpr std::uint32_t ALT = LEFT_ALT_PRESSED;

constexpr auto FUNCTION_KEYS = std::to_array<AskedKey>({
    named(KEY_F1),
    named(KEY_F2),
    named(KEY_F3),
    named(KEY_F4),
    named(KEY_F5),
    named(KEY_F6),
    named(KEY_F7),
    named(KEY_F8),
    named(KEY_F9),
    named(KEY_F10),
    named(KEY_F11),
    named(KEY_F12),
});

constexpr auto CURSOR_KEYS = std::to_array<AskedKey>({
    named(KEY_INSERT),
    named(KEY_DELETE),
    named(KEY_HOME),
    named(KEY_END),
    named(KEY_PAGE_UP),
    named(KEY_PAGE_DOWN),
    named(KEY_UP),
    named(KEY_DOWN),
    named(KEY_LEFT),
    named(KEY_RIGHT),
});

constexpr auto EDITING_KEYS = std::to_array<AskedKey>({
    named(KEY_ENTER),
    named(KEY_TAB),
    named(KEY_BACKSPACE),
    named(KEY_ESCAPE),
});

// Space is the skip key: only its presses that do not arrive as a plain
// space on most terminals are asked for.
constexpr auto SPACE_KEY = std::to_array<AskedKey>({typing(' ')});

constexpr auto CTRL_KEYS = std::to_array<AskedKey>({
    typing('1'),  typing('2'), typing('3'),  typing('4'), typing('5'), typing('6'), typing('7'),
    typing('8'),  typing('9'), typing('0'),  typing('-'), typing('='), typing('['), typing(']'),
    typing('\\'), typing(';'), typing('\''), typing('`'), typing(','), typing('.'), typing('/'),
});

constexpr auto ALT_KEYS = std::to_array<AskedKey>({
    typing('a'), typing('b'), typing('c'), typing('d'), typing('e'), typing('f'), typing('g'), typing('h'), typing('i'),
    typing('j'), typing('k'), typing('l'), typing('m'), typing('n'), typing('o'), typing('p'), typing('q'), typing('r'),
    typing('s'), typing('t'), typing('u'), typing('v'), typing('w'), typing('x'), typing('y'), typing('z'), typing('1'),
    typing('2'), typing('3'), typing('4'), typing('5'), typing('6'), typing('7'), typing('8'), typing('9'), typing('0'),
});

// The keypad with Num Lock off: its cursor keys and 5 (Begin), then its
// Enter and operators, which Num Lock leaves as they are.
constexpr auto KEYPAD_KEYS = std::to_array<AskedKey>({
    named(KEY_KEYPAD_INSERT),
    named(KEY_KEYPAD_DELETE),
    named(KEY_KEYPAD_HOME),
    named(KEY_KEYPAD_END),
    named(KEY_KEYPAD_PAGE_UP),
    named(KEY_KEYPAD_PAGE_DOWN),
    named(KEY_KEYPAD_UP),
    named(KEY_KEYPAD_DOWN),
    named(KEY_KEYPAD_LEFT),
    named(KEY_KEYPAD_RIGHT),
    named(KEY_KEYPAD_BEGIN),
    named(KEY_KEYPAD_ENTER),
    named(KEY_KEYPAD_DIVIDE),
    named(KEY_KEYPAD_MULTIPLY),
    named(KEY_KEYPAD_SUBTRACT),
    named(KEY_KEYPAD_ADD),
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
    if (key.key != KEY_NONE) return key_press_record(console_key(key.key), modifiers);
    // Every character a key types without modifiers is some US key's.
    return key_for_number(key.character, modifiers).value();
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
