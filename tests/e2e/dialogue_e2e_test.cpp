// The whole dialogue on a real terminal: the bytes a terminal sends for each
// key in, the exact bytes the terminal receives out, and the terminal handed
// back in the mode it had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "e2e/pty_session.h"
#include "support/dialogue_scenarios.h"

namespace keyecho::e2e {
namespace {

// The scenarios are shared with the Windows layer's tests. Each step's keys
// are typed in one go, and its echo is awaited before the next step is typed,
// so a lone ESC is a key of its own and not the start of a sequence.
using scenarios::DialogueScenario;

void expect_terminal_given_back(PtySession& session) {
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_FALSE(session.input_was_flushed()) << "keys typed ahead were thrown away";
}

class KeysOnTheTerminal : public ::testing::TestWithParam<DialogueScenario> {};

TEST_P(KeysOnTheTerminal, AreEchoedAndReportedExactly) {
    const DialogueScenario& c = GetParam();
    PtySession session({.input = c.standard_input_from_dev_null ? Input::DEV_NULL : Input::TERMINAL});
    ASSERT_TRUE(session.wait_until_raw()) << "screen so far: " << session.screen();

    std::string echo;
    for (const scenarios::Step& step : c.steps) {
        const std::string keys = scenarios::terminal_bytes(step.keys);
        ASSERT_TRUE(session.type(keys));
        ASSERT_TRUE(session.wait_for_screen(step.echo)) << "after typing " << ::testing::PrintToString(keys)
                                                        << ", screen: " << ::testing::PrintToString(session.screen());
        echo += step.echo;
    }
    ASSERT_TRUE(session.type(scenarios::END_KEY.terminal_bytes));
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, scenarios::ANSWER_KEY.terminal_bytes[0]);
    ASSERT_TRUE(ending) << "did not end at the closing prompt; screen: " << ::testing::PrintToString(session.screen());

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.screen(), as_shown(PROMPT) + echo + as_shown(report_text(c.report)) + CLOSING_PROMPT);
    expect_terminal_given_back(session);
    EXPECT_EQ(session.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, KeysOnTheTerminal, ::testing::ValuesIn(scenarios::dialogue_scenarios()),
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
