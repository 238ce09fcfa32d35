// The terminal's answers to keyecho's questions, arriving after the program
// that asked is done: a host that returns from main() at once still reads
// them (up to the device attributes answer, the fence, and no further), so
// that none reaches the shell as typed text; the wait is bounded, counted
// from when the questions went out.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "keys/terminal_modes.h"

namespace keyecho::e2e {
namespace {

const std::string IDENTIFY(IDENTIFY_QUESTIONS);
// xterm's answers to them.
const std::string XTERM_ANSWERS = "\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

class LateAnswers : public ::testing::TestWithParam<int> {};

// Over a slow link the answers come a round trip later. Keys typed after
// them are the shell's.
TEST_P(LateAnswers, AreReadBeforeTheHostEndsAndKeysAfterThemStay) {
    PtySession session({.answers = Answers::SCRIPTED, .command = {KEYECHO_QUICK_HOST_BINARY}});
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    EXPECT_FALSE(session.wait_for_end(milliseconds(GetParam()))) << "ended before the answers came";
    ASSERT_TRUE(session.type(XTERM_ANSWERS + "ls"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running after the answers";

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.unread_input(), "ls");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, LateAnswers, ::testing::Values(30, 300, 900),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// A far end that never answers: the host still ends (after the bound), and
// waits for it without spinning.
TEST(SilentFarEnd, HostEndsWithoutSpinning) {
    PtySession session({.answers = Answers::SCRIPTED, .command = {KEYECHO_QUICK_HOST_BINARY}});
    ASSERT_TRUE(session.wait_for_control(IDENTIFY));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still waiting for answers that never come";

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_LT(ending->cpu_seconds, 0.5);
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// A host that has run longer than the bound does not wait at its end: keys
// typed as it ends are left for the shell.
TEST(SilentFarEnd, HostOlderThanTheBoundDoesNotWait) {
    PtySession session({.answers = Answers::SCRIPTED, .command = {KEYECHO_QUICK_HOST_BINARY, "read"}});
    ASSERT_TRUE(session.wait_for_control(IDENTIFY));
    ASSERT_FALSE(session.wait_for_end(milliseconds(ANSWER_BOUND_MS + 100)));
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.wait_for_screen("key 113")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("ls"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.unread_input(), "ls");
}

} // namespace
} // namespace keyecho::e2e
