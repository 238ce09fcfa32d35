// Why the keys of a group were not exact, in terms of the terminal, and the
// summary line of keyecho --check.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialogue/survey_advice.h"
#include "support/survey_keys.h"

namespace keyecho {
namespace {

using testing::key_events_for;
using testing::key_named;

// Turns each pair of key name and bytes into a judged key, in the order given. Bytes are decoded
// into key events first; a press without bytes is judged on no events at all, which is how a key
// that sent nothing is told from one that sent something unknown. The result keeps the address of
// the key that key_named refers to, so that key must outlive the vector.
std::vector<SurveyedKey> surveyed(const std::vector<std::pair<const char*, std::string>>& presses) {
    std::vector<SurveyedKey> keys;
    for (const auto& [name, bytes] : presses) {
        const SurveyKey& key = key_named(name);
        keys.push_back({&key, bytes.empty() ? judge_press(key, {}) : judge_press(key, key_events_for(bytes))});
    }
    return keys;
}

struct AdviceCase {
    const char* name;
    // The last string is what the terminal's answers named, apart from the flag for running inside
    // tmux: the case "tmux by its answer only" has "tmux" there with the flag false, and still
    // expects tmux's advice.
    TerminalFacts facts;
    std::vector<std::pair<const char*, std::string>> presses;
    // Their number is also the exact number of lines expected, so an empty list demands that no
    // advice is given.
    std::vector<std::string> starts; // each line's start
    // Looked for in all the lines joined together, so it may stand in any of them.
    const char* says;                // something the advice must say
};

TEST(SurveyAdvice, OneLinePerGroupAndVerdictTrueToTheTerminal) {
    // Lines follow the groups and not the order of pressing: in "kept and unknown" Shift+Insert is
    // pressed first, but its line comes after F1's, and F2, which is exact, gets none. Two
    // findings leave the groups and get a line of their own across them. With both arrow blocks,
    // Ctrl+Up, Ctrl+Left and Ctrl+keypad Up share one line, while Ctrl+keypad Delete stays in the
    // keypad's. Where function keys share bytes, F11 and Shift+F3 are exact and serve only as the
    // keys the others arrive as.
    const AdviceCase cases[] = {
        {"xterm without answers",
         {"xterm-256color", false, KeyProtocol::LEGACY, ""},
         {{"Ctrl+Enter", "\r"}, {"Ctrl+Tab", "\t"}, {"Ctrl+1", "1"}},
         {"Enter, Tab, Backspace, Escape, Space: 2 arrive as another key (Ctrl+Enter, Ctrl+Tab): ",
          "Ctrl with digits and punctuation: 1 arrives as another key (Ctrl+1): "},
         "modifyOtherKeys: 2"},
        {"tmux",
         {"tmux-256color", true, KeyProtocol::LEGACY, "tmux"},
         {{"Ctrl+Enter", "\r"}},
         {"Enter, Tab, Backspace, Escape, Space: 1 arrives as another key (Ctrl+Enter): "},
         "extended-keys"},
        {"keypad under modifyOtherKeys",
         {"xterm", false, KeyProtocol::MODIFY_OTHER_KEYS, ""},
         {{"keypad Up", "\x1bOA"}, {"keypad Down", "\x1bOB"}},
         {"keypad: 2 arrive as another key (keypad Up, keypad Down): "},
         "only the kitty keyboard protocol"},
        {"kept and unknown",
         {"rxvt-unicode-256color", false, KeyProtocol::LEGACY, "rxvt-unicode"},
         {{"Shift+Insert", ""}, {"F1", "\x1b[99x"}, {"F2", "\x1b[12~"}},
         {"F1-F12: 1 gives nothing (F1): ", "cursor and editing block: 1 not sent (Shift+Insert): "},
         "report them"},
        {"tmux by its answer only",
         {"xterm-256color", false, KeyProtocol::LEGACY, "tmux"},
         {{"Ctrl+Tab", "\t"}},
         {"Enter, Tab, Backspace, Escape, Space: 1 arrives as another key (Ctrl+Tab): "},
         "extended-keys"},
        {"VTE under xterm's name",
         {"xterm-256color", false, KeyProtocol::LEGACY, "VTE"},
         {{"Ctrl+Tab", "\t"}},
         {"Enter, Tab, Backspace, Escape, Space: 1 arrives as another key (Ctrl+Tab): "},
         "no setting of VTE"},
        {"all exact", {"xterm", false, KeyProtocol::LEGACY, "xterm"}, {{"F2", "\x1b[12~"}}, {}, ""},
        // Ctrl with the arrows in the other cursor-key mode, on a terminal
        // whose answers did not name it as one that does so.
        {"Ctrl+Up in the other cursor-key mode",
         {"xterm", false, KeyProtocol::LEGACY, ""},
         {{"Up", "\x1b[A"}, {"Ctrl+Up", "\x1bOA"}},
         {"Ctrl+Up arrives as Up: this terminal sends Ctrl with the arrows in the other cursor-key mode; "},
         "answers did not"},
        {"Ctrl with the arrows of both blocks in the other cursor-key mode",
         {"xterm", false, KeyProtocol::LEGACY, "a terminal keyecho does not know"},
         {{"Up", "\x1b[A"},
          {"Left", "\x1b[D"},
          {"Ctrl+Up", "\x1bOA"},
          {"Ctrl+Left", "\x1bOD"},
          {"Ctrl+keypad Up", "\x1bOA"},
          {"Ctrl+keypad Delete", "\x1b[3~"}},
         {"keypad: 1 arrives as another key (Ctrl+keypad Delete): ",
          "Ctrl+Up arrives as Up, Ctrl+Left as Left, Ctrl+keypad Up as Up: this terminal sends Ctrl"},
         "other cursor-key mode"},
        // The same bytes as the arrow's own: nothing shows another form.
        {"Ctrl+Up in the arrow's own bytes",
         {"linux", false, KeyProtocol::LEGACY, ""},
         {{"Up", "\x1b[A"}, {"Ctrl+Up", "\x1b[A"}},
         {"cursor and editing block: 1 arrives as another key (Ctrl+Up): "},
         "kitty keyboard protocol"},
        {"Ctrl+F1-F10 in Shift+F1-F10's bytes, Shift+F1 in F11's",
         {"xterm", false, KeyProtocol::LEGACY, ""},
         {{"F11", "\x1b[23~"},
          {"Shift+F1", "\x1b[23~"},
          {"Shift+F3", "\x1b[25~"},
          {"Ctrl+F1", "\x1b[23~"},
          {"Ctrl+F3", "\x1b[25~"}},
         {"Shift+F1 arrives as F11, Ctrl+F1 as F11, Ctrl+F3 as Shift+F3: the terminal sends the same bytes "},
         "nothing can tell them apart"},
        // Without the key it arrives as pressed, nothing shows the same bytes.
        {"Ctrl+F3 as Shift+F3 alone",
         {"xterm", false, KeyProtocol::LEGACY, ""},
         {{"Ctrl+F3", "\x1b[25~"}},
         {"F1-F12: 1 arrives as another key (Ctrl+F3): "},
         "kitty keyboard protocol"},
    };
    for (const AdviceCase& c : cases) {
        const std::vector<SurveyedKey> keys = surveyed(c.presses);
        const std::vector<std::string> lines = advice_lines(keys, c.facts);
        // This must stop the test: the loop below indexes starts by line, and one line too many
        // would read past its end.
        ASSERT_EQ(lines.size(), c.starts.size()) << c.name << ": " << ::testing::PrintToString(lines);
        std::string all;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Only the start is fixed, the group, count and keys; the wording of the advice after
            // it can change freely, apart from what says asks for.
            EXPECT_TRUE(lines[i].starts_with(c.starts[i])) << c.name << ": " << lines[i];
            all += lines[i];
        }
        EXPECT_NE(all.find(c.says), std::string::npos) << c.name << ": " << all;
    }
}

// A line names its keys: all of them, or the first few and how many more.
TEST(SurveyAdvice, LinesNameTheirKeys) {
    std::vector<std::pair<const char*, std::string>> presses;
    // The bytes are the key's own name after its first five characters: "Ctrl+1" + 5 is "1", the
    // bare digit. Ctrl is lost on each of the eight, so they all fall into one group and one
    // verdict.
    for (const char* key : {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8"})
        presses.emplace_back(key, key + 5);
    const std::vector<SurveyedKey> keys = surveyed(presses);
    const std::vector<std::string> lines = advice_lines(keys, {"linux", false, KeyProtocol::LEGACY, ""});
    ASSERT_EQ(lines.size(), 1U);
    // Six names are written out and the rest counted: 8 keys give 6 names "and 2 more". The count
    // before the names is still the full 8.
    EXPECT_TRUE(lines[0].starts_with("Ctrl with digits and punctuation: 8 arrive as another key (Ctrl+1, Ctrl+2, "
                                     "Ctrl+3, Ctrl+4, Ctrl+5, Ctrl+6 and 2 more): "))
        << lines[0];
}

// One key for each verdict and two for exact, so a count put under the wrong heading shows.
TEST(SurveyAdvice, SummaryCountsEveryVerdict) {
    std::vector<SurveyedKey> keys =
        surveyed({{"F1", "\x1bOP"}, {"F2", "\x1b[12~"}, {"Ctrl+Enter", "\r"}, {"F3", "\x1b[99x"}, {"F4", ""}});
    // A skipped key has no press to judge, so its result is added by hand and does not go through
    // surveyed().
    keys.push_back({&key_named("F5"), skipped_result()});
    // The counts add up to the total, 2 + 1 + 1 + 1 + 1 = 6. The verbs stay in the plural here
    // even for 1, unlike the advice lines, which write "1 arrives".
    EXPECT_EQ(summary_line(keys), "2 exact, 1 arrive as another key, 1 give nothing, 1 not sent, 1 skipped (of 6)");
}
} // namespace
} // namespace keyecho
