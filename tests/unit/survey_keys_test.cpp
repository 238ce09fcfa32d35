// The keys keyecho --check asks for: every group, no key twice, names as the
// inspector writes them, the console's codes, and the group names.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "dialogue/survey_keys.h"
#include "dialogue/survey_verdict.h"
#include "keys/key_names.h"
#include "support/survey_keys.h"

namespace keyecho {
namespace {

using testing::all_keys;
using testing::key_named;

// The keys are counted in two ways, by the group each one carries and by asking survey_keys for
// that group alone, and the two must agree.
TEST(SurveyKeys, EveryGroupIsAskedForEachKeyOnce) {
    const auto& keys = all_keys();
    // A lower bound, so that adding keys does not break the test.
    EXPECT_GE(keys.size(), 80u);
    std::set<std::string> names;
    for (const SurveyKey& key : keys) {
        EXPECT_FALSE(key.name.empty());
        // insert() reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(key.name).second) << key.name << " twice";
    }
    for (const SurveyGroupInfo& info : SURVEY_GROUPS) {
        const auto in_group =
            std::count_if(keys.begin(), keys.end(), [&](const SurveyKey& k) { return k.group == info.group; });
        EXPECT_EQ(static_cast<std::size_t>(in_group), survey_keys(group_bit(info.group)).size()) << info.name;
        // Needed beside the comparison above, which an empty group would pass with 0 on both
        // sides.
        EXPECT_GT(in_group, 0) << info.name;
    }
    for (const char* name : {"Ctrl+Enter", "Shift+F1", "Ctrl+Backspace", "Ctrl+Tab", "Alt+A", "Ctrl+1",
                             "Ctrl+keypad Home", "keypad Enter", "Alt+Page Down", "Shift+Escape", "Ctrl+Space"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

// A key pressed exactly as the console has it gives its own codes and is
// named by the inspector as the prompt names it; and it can be neither the
// skip key nor the stop key.
TEST(SurveyKeys, EachKeyAsTheConsoleHasItIsExactAndNeitherSkipNorStop) {
    // The key's own record goes through the same judging as a real press, so a wrong name, record
    // or code in the list fails here under that key's name.
    for (const SurveyKey& key : all_keys()) {
        const ConsoleEvent record{key.record, {}};
        const std::vector<keyecho_event> events = testing::key_events_of({&record, 1});
        EXPECT_EQ(reported_key_name(key.record), key.name);
        EXPECT_EQ(press_role(events), PressRole::ANSWER) << key.name;
        EXPECT_EQ(judge_press(key, events).verdict, Verdict::EXACT) << key.name;
    }
}

// A key without codes is nullopt, which is not the same as a second number of -1: Ctrl+Enter has
// codes, 10 and -1, while Ctrl+1 has none.
TEST(SurveyKeys, CodesAreTheConsolesForASample) {
    struct Case {
        const char* name = nullptr;
        std::optional<KeyCodes> codes;
    };
    const Case cases[] = {
        {"Ctrl+F1", KeyCodes{0, 94}},
        {"Alt+F12", KeyCodes{224, 140}},
        {"Ctrl+Enter", KeyCodes{10, -1}},
        {"Ctrl+Tab", KeyCodes{0, 148}},
        {"Ctrl+Backspace", KeyCodes{127, -1}},
        {"Alt+Escape", KeyCodes{0, 1}},
        {"Ctrl+2", KeyCodes{0, 3}},
        {"Ctrl+1", std::nullopt},
        {"Alt+7", KeyCodes{0, 126}},
        {"keypad Up", KeyCodes{0, 72}},
        {"Ctrl+keypad Page Up", KeyCodes{0, 132}},
        {"Alt+Space", std::nullopt},
        {"keypad 5", std::nullopt},
        {"Ctrl+keypad /", KeyCodes{0, 149}},
    };
    for (const Case& c : cases) {
        const SurveyKey& key = key_named(c.name);
        // After this both sides have codes or neither has, so testing c.codes below is enough to
        // read key.codes too. Without the stop, a missing value would be dereferenced.
        ASSERT_EQ(key.codes.has_value(), c.codes.has_value()) << c.name;
        if (c.codes) {
            EXPECT_EQ(key.codes->first, c.codes->first) << c.name;
            EXPECT_EQ(key.codes->second, c.codes->second) << c.name;
        }
    }
}

// The result is a mask of group bits, so a group named twice counts once: "alt,alt" gives the bit
// of ALT alone. One bad name refuses the whole list, even after a good one, as in
// "function,pedals".
TEST(SurveyGroupsList, NamesGroupsAndRefusesTheRest) {
    std::string unknown;
    EXPECT_EQ(parse_survey_groups("function,keypad", unknown),
              group_bit(SurveyGroup::FUNCTION) | group_bit(SurveyGroup::KEYPAD));
    EXPECT_EQ(parse_survey_groups("alt,alt", unknown), group_bit(SurveyGroup::ALT));
    // Keep "function,pedals" last: unknown is shared by all these calls, and the check after the
    // loop expects the name from that list.
    for (const char* bad : {"", "function,", ",alt", "Function", "function,pedals"}) {
        EXPECT_FALSE(parse_survey_groups(bad, unknown)) << bad;
    }
    EXPECT_EQ(unknown, "pedals");
}
} // namespace
} // namespace keyecho
