// The verdict on what a terminal sends for one key press of keyecho --check,
// its report line, and the presses that steer the survey instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/survey_verdict.h"
#include "support/survey_keys.h"

namespace keyecho {
namespace {

using namespace std::string_literals;
using testing::key_events_for;
using testing::key_named;

struct VerdictCase {
    const char* key;
    std::string bytes;
    const char* verdict;
    const char* codes;
    const char* told = "";
};

// What terminals send for keys, and what keyecho makes of it.
TEST(SurveyVerdict, ForWhatTerminalsSend) {
    const VerdictCase cases[] = {
        {"Ctrl+Enter", "\x1b[13;5u", "exact", "10"},
        {"Ctrl+Enter", "\r", "arrives as Enter", "13"},
        {"Ctrl+Backspace", "\x7f", "arrives as Backspace", "8"},
        {"Ctrl+Backspace", "\x08", "arrives as Backspace", "8"},
        {"Ctrl+Backspace", "\x1b[127;5u", "exact", "127"},
        {"Ctrl+Tab", "\t", "arrives as Tab", "9"},
        {"Ctrl+Tab", "\x1b[27;5;9~", "exact", "0 148"},
        {"Ctrl+1", "1", "arrives as 1", "49"},
        {"Ctrl+1", "\x1b[49;5u", "exact", "none, as on the console"},
        {"Ctrl+Space", "\0"s, "arrives as Ctrl+2", "0 3"},
        {"Alt+Space", "\x1b ", "exact", "none, as on the console"},
        {"Shift+F1", "\x1b[23~", "arrives as F11", "224 133"},
        {"Ctrl+F1", "\x1b[1;5P", "exact", "0 94"},
        {"keypad Up", "\x1bOA", "arrives as Up", "224 72"},
        {"keypad Up", "\x1b[57419u", "exact", "0 72"},
        {"Ctrl+keypad Enter", "\x1b[57414;5u", "exact", "10"},
        {"keypad Enter", "\r", "exact", "13"},
        {"keypad Enter", "\x1bOM", "exact", "13"},
        {"keypad Up", "\x1b[1;2A", "arrives as Shift+Up", "224 72"},
        {"keypad 5", "\x1b[E", "exact", "none, as on the console"},
        {"Alt+A",
         "\x1b"
         "a",
         "exact", "0 30"},
        {"Ctrl+[", "\x1b", "exact", "27"},
        {"Ctrl+[", "\x1b[27;5u", "exact", "27", "Ctrl+Escape"},
        // A modifier only the terminal tells of is told, and changes no code.
        {"Alt+A", "\x1b[97;11u", "exact", "0 30", "Alt+Super+A"},
        // A character kitty tells by its code point gives its UTF-8 bytes.
        {"Alt+A", "\x1b[225u", "arrives as \xc3\xa1", "195 161"},
        {"F1", "\x1b[99x", "gives nothing", "(nothing)"},
        {"Ctrl+1", "\x1b[99x", "gives nothing", "(nothing)"},
        // Two keys for one press: both named.
        {"Alt+O", "\x1bO\x1b[A", "arrives as Alt+Shift+O, Up", "0 24 224 72"},
    };
    for (const VerdictCase& c : cases) {
        const std::vector<keyecho_event> events = key_events_for(c.bytes);
        const PressResult result = judge_press(key_named(c.key), events);
        EXPECT_EQ(verdict_text(result), c.verdict) << c.key << " " << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(result.codes, c.codes) << c.key;
        EXPECT_EQ(result.told, c.told) << c.key << " " << ::testing::PrintToString(c.bytes);
    }
}

TEST(SurveyVerdict, LineHasNameVerdictCodesAndBytes) {
    const SurveyKey& key = key_named("Ctrl+Backspace");
    EXPECT_EQ(result_line(key, judge_press(key, key_events_for("\x7f"))),
              "Ctrl+Backspace         arrives as Backspace  8    DEL");
    const SurveyKey& f1 = key_named("F1");
    EXPECT_EQ(result_line(f1, judge_press(f1, key_events_for("\x1b[99x"))),
              "F1                     gives nothing   (nothing)  ESC [ 9 9 x  (unknown sequence)");
    EXPECT_EQ(result_line(f1, judge_press(f1, {})), "F1                     not sent        (nothing)");
    EXPECT_EQ(result_line(f1, skipped_result()), "F1                     skipped");
    const SurveyKey& bracket = key_named("Ctrl+[");
    EXPECT_EQ(result_line(bracket, judge_press(bracket, key_events_for("\x1b[27;5u"))),
              "Ctrl+[                 exact           27         ESC [ 2 7 ; 5 u  told as Ctrl+Escape");
}

// On a terminal every line is shorter than its width: bytes too long for the
// line go to one of their own, under the verdict, shortened where they are
// still too long; in a file the line stays whole.
TEST(SurveyVerdict, LinesWithinTheTerminalsWidth) {
    struct Case {
        const char* key;
        std::string bytes;
        std::size_t columns;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Ctrl+1",
         "\x1b[49;5u",
         80,
         {"Ctrl+1                 exact           none, as on the console  ESC [ 4 9 ; 5 u"}},
        {"Ctrl+keypad Page Down",
         "\x1b[57422;5u",
         80,
         {"Ctrl+keypad Page Down  exact           0 118      ESC [ 5 7 4 2 2 ; 5 u"}},
        {"Ctrl+keypad 5",
         "\x1b[57427;5u",
         80,
         {"Ctrl+keypad 5          exact           none, as on the console",
          "                       ESC [ 5 7 4 2 7 ; 5 u"}},
        {"Ctrl+1",
         "\x1b[49;5u",
         40,
         {"Ctrl+1                 exact        ...", "                       ESC [ 4 9 ; 5 u"}},
        {"Ctrl+[",
         "\x1b[27;5u",
         50,
         {"Ctrl+[                 exact           27", "                       ESC [ 2 7 ; 5 u  told a..."}},
    };
    for (const Case& c : cases) {
        const SurveyKey& key = key_named(c.key);
        const PressResult result = judge_press(key, key_events_for(c.bytes));
        EXPECT_EQ(result_lines_within(key, result, c.columns), c.lines) << c.key << " in " << c.columns;
        EXPECT_EQ(result_line(key, result).find('\n'), std::string::npos);
    }
}

// A character of several bytes is named as the inspector names it.
TEST(SurveyVerdict, CharactersNamedAsTheInspectorNamesThem) {
    const SurveyKey& alt_a = key_named("Alt+A");
    EXPECT_EQ(verdict_text(judge_press(alt_a, key_events_for("\xc3\xa1"))), "arrives as \xc3\xa1");
    const SurveyKey& alt_tab = key_named("Alt+Tab");
    EXPECT_EQ(verdict_text(judge_press(alt_tab, key_events_for("\xc2\x89"))), "arrives as U+0089");
    EXPECT_EQ(verdict_text(judge_press(alt_a, key_events_for("\xe1"))), "arrives as byte 0xE1");
}

TEST(SurveyVerdict, SpaceSkipsAndCtrlCStops) {
    struct Case {
        std::string bytes;
        PressRole role;
    };
    const Case cases[] = {
        {" ", PressRole::SKIP},          {"\x1b[32;2u", PressRole::SKIP},   {"\x03", PressRole::STOP},
        {"\x1b[99;5u", PressRole::STOP}, {"\x1b[32;5u", PressRole::ANSWER}, {"\x1b ", PressRole::ANSWER},
        {"  ", PressRole::ANSWER},       {"a", PressRole::ANSWER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(press_role(key_events_for(c.bytes)), c.role) << ::testing::PrintToString(c.bytes);
}

// A console of records: its releases and modifier keys alone are no part of
// a press; an unknown sequence is.
TEST(SurveyVerdict, ReleasesAndModifiersAloneAreNoPress) {
    struct Case {
        KeyRecord record;
        bool press = false;
    };
    const Case cases[] = {
        {{true, true, 59, 0, LEFT_CTRL_PRESSED}, true},   // Ctrl+F1
        {{true, false, 59, 0, LEFT_CTRL_PRESSED}, false}, // ...released
        {{true, true, 29, 0, LEFT_CTRL_PRESSED}, false},  // Ctrl alone
        {{true, true, 42, 0, SHIFT_PRESSED}, false},      // Shift alone
    };
    for (const Case& c : cases) {
        const ConsoleEvent record{c.record, {}};
        const std::vector<keyecho_event> events = testing::key_events_of({&record, 1});
        ASSERT_EQ(events.size(), 1U);
        EXPECT_EQ(is_press_event(events[0]), c.press) << c.record.scan_code << (c.record.key_down ? "" : " released");
    }
    EXPECT_TRUE(is_press_event(key_events_for("\x1b[99x")[0]));
}
} // namespace
} // namespace keyecho
