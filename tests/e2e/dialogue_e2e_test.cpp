// The whole dialogue on a real terminal: the bytes a terminal sends for each
// key in, the exact bytes the terminal receives out, and the terminal handed
// back in the mode it had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "e2e/pty_session.h"

namespace keyecho::e2e {
namespace {

// One key, or keys sent in one go, and what the program echoes for them. The
// echo is awaited before the next step is typed, so a lone ESC is a key of
// its own and not the start of a sequence.
struct Step {
    std::string keys;
    std::string echo; // as the terminal receives it
};

struct DialogueCase {
    const char* name;
    Input input;
    std::vector<Step> steps;
    Report report;
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

void expect_terminal_given_back(PtySession& session) {
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_FALSE(session.input_was_flushed()) << "keys typed ahead were thrown away";
}

class KeysOnTheTerminal : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(KeysOnTheTerminal, AreEchoedAndReportedExactly) {
    const DialogueCase& c = GetParam();
    PtySession session({.input = c.input});
    ASSERT_TRUE(session.wait_until_raw()) << "screen so far: " << session.screen();

    std::string echo;
    for (const Step& step : c.steps) {
        ASSERT_TRUE(session.type(step.keys));
        ASSERT_TRUE(session.wait_for_screen(step.echo)) << "after typing " << ::testing::PrintToString(step.keys)
                                                        << ", screen: " << ::testing::PrintToString(session.screen());
        echo += step.echo;
    }
    ASSERT_TRUE(session.type("~"));
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, 'q');
    ASSERT_TRUE(ending) << "did not end at the closing prompt; screen: " << ::testing::PrintToString(session.screen());

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.screen(), as_shown(PROMPT) + echo + as_shown(report_text(c.report)) + CLOSING_PROMPT);
    expect_terminal_given_back(session);
    EXPECT_EQ(session.unread_input(), "");
}

const DialogueCase DIALOGUE_CASES[] = {
    {"BackspaceTakesBackTheLastCharacter",
     Input::TERMINAL,
     {{"a", "a"}, {"b", "b"}, {"\x7f", "\b \b"}, {"c", "c"}},
     {"ac", 2, 1, 0, {3, 0, 0, 0, 3}}},
    {"BackspaceAtTheStartStillCounts",
     Input::TERMINAL,
     {{"\x7f", "\b \b"}, {"a", "a"}},
     {"a", 1, 1, 0, {1, 0, 0, 0, 1}}},
    // Enter arrives as 13 and is held, echoed and printed as a newline.
    {"EnterIsHeldAsNewline",
     Input::TERMINAL,
     {{"H", "H"}, {"i", "i"}, {"\r", "\r\n"}, {"5!", "5!"}},
     {"Hi\n5!", 5, 0, 1, {1, 1, 1, 1, 2}}},
    // On a terminal each byte shows as the console draws it (the locale is
    // C.UTF-8): 224 as its glyph, an alpha.
    {"CursorKeyGivesTwoCodes", Input::TERMINAL, {{"\x1b[A", "\xce\xb1H"}}, {"\xce\xb1H", 2, 0, 0, {0, 0, 0, 1, 1}}},
    // F1 gives 0 then 59 (';'): the 0 held (shown blank) ends the printed
    // text, while the count includes everything after it.
    {"FunctionKeyLeadZeroCutsThePrintedText",
     Input::TERMINAL,
     {{"a", "a"}, {"\x1bOP", " ;"}, {"b", "b"}},
     {"a", 4, 0, 0, {2, 0, 1, 0, 2}}},
    // With signal keys off, Ctrl+C, Ctrl+Z and Ctrl+\ are keys like any other
    // (shown as a heart, an arrow, a right angle).
    {"SignalKeysArriveAsKeys",
     Input::TERMINAL,
     {{"\x03", "\xe2\x99\xa5"}, {"\x1a", "\xe2\x86\x92"}, {"\x1c", "\xe2\x88\x9f"}, {"x", "x"}},
     {"\xe2\x99\xa5\xe2\x86\x92\xe2\x88\x9fx", 4, 0, 0, {1, 0, 0, 0, 1}}},
    // ESC with nothing after it is the Escape key, not the start of a
    // sequence (shown as a left arrow).
    {"LoneEscapeIsTheEscapeKey",
     Input::TERMINAL,
     {{"\x1b", "\xe2\x86\x90"}, {"[", "["}, {"A", "A"}},
     {"\xe2\x86\x90[A", 3, 0, 0, {0, 0, 1, 1, 1}}},
    // Keys come from the terminal itself, not from standard input.
    {"StandardInputFromDevNull",
     Input::DEV_NULL,
     {{"o", "o"}, {"k", "k"}, {"\r", "\r\n"}},
     {"ok\n", 3, 0, 1, {2, 0, 0, 0, 2}}},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, KeysOnTheTerminal, ::testing::ValuesIn(DIALOGUE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys typed after the end key must not answer the closing prompt: the
// program discards them and then waits for a fresh key.
TEST(TypedAhead, KeysAfterTheEndKeyAreDiscardedAndAFreshKeyIsAwaited) {
    PtySession session;
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.type("~xyz")); // in one write: all four are waiting together
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, 'q');
    ASSERT_TRUE(ending) << "did not end at the closing prompt; screen: " << ::testing::PrintToString(session.screen());

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.screen(), as_shown(PROMPT) + as_shown(report_text({})) + CLOSING_PROMPT);
    expect_terminal_given_back(session);
    // Had 'x' answered the prompt, 'q' would still be waiting here (or have
    // been echoed by the terminal once the program had gone).
    EXPECT_EQ(session.unread_input(), "");
}

// Output to a file: the whole dialogue goes there, byte for byte, and the
// terminal shows nothing, while keys still come from it.
TEST(RedirectedOutput, FileHoldsTheDialogueAndTheTerminalStaysBlank) {
    PtySession session({.output = Output::CAPTURED});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.type("ab\x7f"
                             "c\r~"));
    const auto ending = session.press_until_end('q');
    ASSERT_TRUE(ending) << "still running";

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.captured_output(),
              PROMPT + "ab\b \bc\n" + report_text({"ac\n", 3, 1, 1, {3, 0, 0, 0, 3}}) + CLOSING_PROMPT);
    EXPECT_EQ(session.screen(), "");
    expect_terminal_given_back(session);
}

// With no controlling terminal there is no console: the program does not
// wait for keys that can never come. It reports the empty text, says why on
// one line of standard error, and ends with status 1.
TEST(NoTerminal, EndsAtOnceWithStatusOneAndSaysWhy) {
    PtySession session({.launch = Launch::WITHOUT_TERMINAL, .output = Output::CAPTURED, .errors = Output::CAPTURED});
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "waits for keys with no terminal to read them from";

    EXPECT_TRUE(ending->exited_with(1)) << *ending;
    EXPECT_EQ(session.captured_output(), PROMPT + report_text({}));
    const std::string errors = session.captured_errors();
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line: " << errors;
    EXPECT_NE(errors.find("console"), std::string::npos) << errors;
}

} // namespace
} // namespace keyecho::e2e
