// Each named key as the console reports it: the name the inspector gives its
// record and the codes read_key() gives for it, pressed alone. Both are
// written here from the keyboard, not from the tables, so a key whose row has
// the wrong scan code, enhanced flag or character shows up.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "keys/key_input.h"
#include "keys/key_names.h"
#include "keys/named_keys.h"

namespace keyecho {
namespace {

// Ties a key to what is expected of it alone: its name as an exact string, empty where it has
// none, and its code sequence. A character key has one code, as Escape has 27. An extended key has
// two, the first being 0 or 224, as Up has 224 then 72.
struct NamedKeyCase {
    NamedKey key;
    const char* name;
    std::vector<int> codes; // none: read_key() gives nothing for the key alone
};

// The rows may stand in any order, since the test looks each key up by its own value. An arrow and
// its keypad twin share the second code and differ in the first: Up is 224, 72 and keypad Up is 0,
// 72. Two keys are both named "keypad 5": the digit, which gives '5', and KEY_KEYPAD_BEGIN, which
// gives nothing.
const NamedKeyCase CASES[] = {
    {KEY_NONE, "", {}},

    {KEY_UP, "Up", {224, 72}},
    {KEY_DOWN, "Down", {224, 80}},
    {KEY_LEFT, "Left", {224, 75}},
    {KEY_RIGHT, "Right", {224, 77}},
    {KEY_HOME, "Home", {224, 71}},
    {KEY_END, "End", {224, 79}},
    {KEY_PAGE_UP, "Page Up", {224, 73}},
    {KEY_PAGE_DOWN, "Page Down", {224, 81}},
    {KEY_INSERT, "Insert", {224, 82}},
    {KEY_DELETE, "Delete", {224, 83}},

    {KEY_F1, "F1", {0, 59}},
    {KEY_F2, "F2", {0, 60}},
    {KEY_F3, "F3", {0, 61}},
    {KEY_F4, "F4", {0, 62}},
    {KEY_F5, "F5", {0, 63}},
    {KEY_F6, "F6", {0, 64}},
    {KEY_F7, "F7", {0, 65}},
    {KEY_F8, "F8", {0, 66}},
    {KEY_F9, "F9", {0, 67}},
    {KEY_F10, "F10", {0, 68}},
    {KEY_F11, "F11", {224, 133}},
    {KEY_F12, "F12", {224, 134}},

    {KEY_ESCAPE, "Escape", {27}},
    {KEY_ENTER, "Enter", {13}},
    {KEY_TAB, "Tab", {9}},
    {KEY_BACKSPACE, "Backspace", {8}},

    {KEY_KEYPAD_0, "keypad 0", {'0'}},
    {KEY_KEYPAD_1, "keypad 1", {'1'}},
    {KEY_KEYPAD_2, "keypad 2", {'2'}},
    {KEY_KEYPAD_3, "keypad 3", {'3'}},
    {KEY_KEYPAD_4, "keypad 4", {'4'}},
    {KEY_KEYPAD_5, "keypad 5", {'5'}},
    {KEY_KEYPAD_6, "keypad 6", {'6'}},
    {KEY_KEYPAD_7, "keypad 7", {'7'}},
    {KEY_KEYPAD_8, "keypad 8", {'8'}},
    {KEY_KEYPAD_9, "keypad 9", {'9'}},
    {KEY_KEYPAD_DECIMAL, "keypad .", {'.'}},
    {KEY_KEYPAD_DIVIDE, "keypad /", {'/'}},
    {KEY_KEYPAD_MULTIPLY, "keypad *", {'*'}},
    {KEY_KEYPAD_SUBTRACT, "keypad -", {'-'}},
    {KEY_KEYPAD_ADD, "keypad +", {'+'}},
    {KEY_KEYPAD_ENTER, "keypad Enter", {13}},

    {KEY_KEYPAD_UP, "keypad Up", {0, 72}},
    {KEY_KEYPAD_DOWN, "keypad Down", {0, 80}},
    {KEY_KEYPAD_LEFT, "keypad Left", {0, 75}},
    {KEY_KEYPAD_RIGHT, "keypad Right", {0, 77}},
    {KEY_KEYPAD_HOME, "keypad Home", {0, 71}},
    {KEY_KEYPAD_END, "keypad End", {0, 79}},
    {KEY_KEYPAD_PAGE_UP, "keypad Page Up", {0, 73}},
    {KEY_KEYPAD_PAGE_DOWN, "keypad Page Down", {0, 81}},
    {KEY_KEYPAD_INSERT, "keypad Insert", {0, 82}},
    {KEY_KEYPAD_DELETE, "keypad Delete", {0, 83}},
    {KEY_KEYPAD_BEGIN, "keypad 5", {}},

    {KEY_LEFT_SHIFT, "left Shift", {}},
    {KEY_RIGHT_SHIFT, "right Shift", {}},
    {KEY_LEFT_CTRL, "Ctrl", {}},
    {KEY_RIGHT_CTRL, "right Ctrl", {}},
    {KEY_LEFT_ALT, "Alt", {}},
    {KEY_RIGHT_ALT, "right Alt", {}},
    {KEY_CAPS_LOCK, "Caps Lock", {}},
    {KEY_NUM_LOCK, "Num Lock", {}},
    {KEY_SCROLL_LOCK, "Scroll Lock", {}},

    // Keys beyond the code tables: no codes, and no name among theirs.
    {KEY_F13, "", {}},
    {KEY_F14, "", {}},
    {KEY_F15, "", {}},
    {KEY_F16, "", {}},
    {KEY_F17, "", {}},
    {KEY_F18, "", {}},
    {KEY_F19, "", {}},
    {KEY_F20, "", {}},
    {KEY_F21, "", {}},
    {KEY_F22, "", {}},
    {KEY_F23, "", {}},
    {KEY_F24, "", {}},
};

// Flattens the optional pair into a list that compares directly with a row: no value becomes an
// empty list, as for left Shift, and F1 becomes {0, 59}.
std::vector<int> codes_of(const KeyRecord& record) {
    const std::optional<KeyCodes> codes = codes_for_record(record);
    if (!codes) return {};
    // A negative second code marks a key with one code only. Without this check Enter would come
    // out as two entries and never equal {13}.
    if (codes->second < 0) return {codes->first};
    return {codes->first, codes->second};
}

// Builds a record from each key's own identity and puts it through both lookups, the name and the
// codes, so the two are checked against the same input.
TEST(NamedKeys, EachIsReportedAsTheConsoleReportsThatKey) {
    std::set<int> checked;
    for (const NamedKeyCase& c : CASES) {
        const KeyIdentity& key = console_key(c.key);
        // The last field holds ENHANCED_KEY or zero and no other flag, which is what makes this
        // the key pressed alone.
        const KeyRecord record{true, true, key.scan_code, key.character, key.enhanced ? ENHANCED_KEY : 0U};
        EXPECT_EQ(reported_key_name(record), c.name) << c.name;
        EXPECT_EQ(codes_of(record), c.codes) << c.name;
        checked.insert(c.key);
    }
    // Counting distinct keys makes a newly added named key fail here until it gets a row. A
    // repeated row adds nothing to the set, so it can't hide a missing one. KEY_NONE has a row and
    // counts too.
    EXPECT_EQ(checked.size(), static_cast<std::size_t>(NAMED_KEY_COUNT)) << "a named key has no case here";
}

} // namespace
} // namespace keyecho
