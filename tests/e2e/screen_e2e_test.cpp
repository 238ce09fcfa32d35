// Keys that would be terminal commands if echoed as they are, typed into the
// real program on a pseudo-terminal, judged on what a terminal emulator then
// shows: the prompt and the typed text stay on screen, the report shows the
// text the same way, the cursor is where the text ends, and the terminal
// neither set a title nor answered anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "e2e/pty_session.h"
#include "e2e/rendered_screen.h"

namespace keyecho::e2e {
namespace {

std::string operator""_shown(const char8_t* text, std::size_t size) {
    return {reinterpret_cast<const char*>(text), size};
}

// Keys sent in one go, and bytes of their echo to wait for before the next
// step is typed (so that a lone ESC is the Escape key, not Alt with what
// follows); empty when the step's echo writes nothing to wait for.
struct Step {
    std::string keys;
    std::string echo;
};

struct ScreenCase {
    const char* name;
    const char* locale;
    std::vector<Step> steps;
    std::string typed_row; // the row the keys were echoed on, as shown
    std::string text_row;  // the text as the report shows it
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// The display width of a row of one-column characters.
int columns(const std::string& row) {
    int count = 0;
    for (const char c : row) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

class TypedKeysOnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(TypedKeysOnScreen, ShowAsTextAndNeverCommandTheTerminal) {
    const ScreenCase& c = GetParam();
    PtySession session({.locale = c.locale});
    ASSERT_TRUE(session.wait_until_raw()) << "screen so far: " << session.screen();
    for (const Step& step : c.steps) {
        ASSERT_TRUE(session.type(step.keys));
        ASSERT_TRUE(session.wait_for_screen(step.echo)) << "after typing " << ::testing::PrintToString(step.keys)
                                                        << ", screen: " << ::testing::PrintToString(session.screen());
    }

    {
        const RenderedScreen typed(session.screen());
        const std::vector<std::string> rows = typed.rows();
        EXPECT_EQ(rows[0], "Please enter some text (512 char max)a as a test of my input function.");
        EXPECT_EQ(rows[1], "Type ~ to echo the text and end the program.");
        EXPECT_EQ(rows[2], c.typed_row);
        EXPECT_EQ(typed.cursor().row, 2);
        EXPECT_EQ(typed.cursor().col, columns(c.typed_row)) << "the cursor is not where the text ends";
    }

    ASSERT_TRUE(session.type("~"));
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, 'q');
    ASSERT_TRUE(ending) << "did not end at the closing prompt; screen: " << ::testing::PrintToString(session.screen());
    EXPECT_TRUE(ending->exited_with(0)) << *ending;

    const RenderedScreen report(session.screen());
    const std::vector<std::string> rows = report.rows();
    const std::vector<std::string> expected = {
        "Please enter some text (512 char max)a as a test of my input function.",
        "Type ~ to echo the text and end the program.",
        c.typed_row,
        "",
        "You entered:",
        c.text_row,
        "",
    };
    for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << "row " << r;
    EXPECT_EQ(rows[7].substr(0, 9), "Which is ");
    EXPECT_EQ(rows[12], "Well, that's my test! I hope it worked!");
    EXPECT_EQ(rows[13], CLOSING_PROMPT);
    EXPECT_EQ(report.replies(), "") << "the terminal answered a query as if typed";
    EXPECT_EQ(report.title(), "") << "the terminal's title was set";
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

const std::string LEFT_ARROW = u8"←"_shown; // 27, the Escape key

const ScreenCase SCREEN_CASES[] = {
    // ESC c is the terminal's full reset: it would wipe the screen.
    {"EscapeThenC", "C.UTF-8", {{"hi", "hi"}, {"\x1b", LEFT_ARROW}, {"c", "c"}}, u8"hi←c"_shown, u8"hi←c"_shown},
    {"EscapeThenClearScreen",
     "C.UTF-8",
     {{"hi", "hi"}, {"\x1b", LEFT_ARROW}, {"[2J", "[2J"}},
     u8"hi←[2J"_shown,
     u8"hi←[2J"_shown},
    // ESC 7 and ESC 8 would save and restore the cursor.
    {"EscapeSevenAndEight",
     "C.UTF-8",
     {{"a", "a"}, {"\x1b", LEFT_ARROW}, {"7b", "7b"}, {"\x1b", LEFT_ARROW}, {"8c", "8c"}},
     u8"a←7b←8c"_shown,
     u8"a←7b←8c"_shown},
    // ESC [ c asks the terminal who it is; the answer would come back as keys.
    {"EscapeThenQuery", "C.UTF-8", {{"\x1b", LEFT_ARROW}, {"[c", "[c"}}, u8"←[c"_shown, u8"←[c"_shown},
    // ESC ] 0 ; ... BEL would set the window title; BEL itself still rings.
    {"EscapeThenTitleSequence",
     "C.UTF-8",
     {{"\x1b", LEFT_ARROW}, {"]0;owned\x07", "owned\x07"}, {"x", "x"}},
     u8"←]0;ownedx"_shown,
     u8"←]0;ownedx"_shown},
    // Alt+] is 0 27: the 0 held shows blank and ends the printed text.
    {"AltBracketThenText",
     "C.UTF-8",
     {{"\x1b]", LEFT_ARROW}, {"0;owned\x07", "owned\x07"}, {"x", "x"}},
     u8" ←0;ownedx"_shown,
     ""},
    // Ctrl+N and Ctrl+O would switch character sets, Ctrl+E ask for the
    // answerback; Backspace after a glyph takes back exactly its column.
    {"BackspaceAfterControlGlyphs",
     "C.UTF-8",
     {{"ab", "ab"}, {"\x0e\x0f\x05", u8"♫☼♣"_shown}, {"\x7f\x7f", "\b \b\b \b"}, {"\x7f", "\b \b"}, {"c", "c"}},
     "abc",
     "abc"},
    // A character typed whole shows whole; it goes with the Backspace that
    // takes back its first byte.
    {"TwoByteCharacterAndBackspace",
     "C.UTF-8",
     {{"x", "x"}, {"\xc3\xa9", u8"é"_shown}, {"\x7f\x7f", "\b \b"}, {"y", "y"}},
     "xy",
     "xy"},
    {"WideCharacterAndBackspace",
     "C.UTF-8",
     {{"x", "x"}, {"\xe4\xb8\xad", u8"中"_shown}, {"\x7f\x7f\x7f", "\b\b  \b\b"}, {"y", "y"}},
     "xy",
     "xy"},
    // A cursor key's lead 224 is no UTF-8 character: drawn as its glyph.
    {"CursorKeyLead", "C.UTF-8", {{"\x1b[A", u8"αH"_shown}}, u8"αH"_shown, u8"αH"_shown},
    // The character set named in the locale holds for the terminal even
    // where that locale is not installed.
    {"EscapeInALocaleNotInstalled",
     "xx_XX.UTF-8",
     {{"hi", "hi"}, {"\x1b", LEFT_ARROW}, {"c", "c"}},
     u8"hi←c"_shown,
     u8"hi←c"_shown},
    // In the C locale the terminal is shown a stand-in for every such byte.
    {"EscapeThenCInTheCLocale", "C", {{"hi", "hi"}, {"\x1b", "?"}, {"c", "c"}}, "hi?c", "hi?c"},
    {"TwoBytesAndBackspacesInTheCLocale",
     "C",
     {{"x", "x"}, {"\xc3\xa9", "??"}, {"\x7f", "\b \b"}, {"\x7f", "\b \b"}, {"y", "y"}},
     "xy",
     "xy"},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, TypedKeysOnScreen, ::testing::ValuesIn(SCREEN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace keyecho::e2e
