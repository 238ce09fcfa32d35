// Keys typed while the terminal's answers are still due, through the library
// (tests/e2e/key_host.c) on a pseudo-terminal whose far end never answers or
// answers late, as over a slow link. An Escape key (or Alt+[) waits for an
// answer that may follow it, but keys typed after it read as typed: only an
// answer joins it. The far end types as a person does, the keys 300 ms apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "e2e/host_session.h"
#include "e2e/pty_session.h"
#include "keys/terminal_modes.h"

namespace keyecho::e2e {
namespace {

const std::string IDENTIFY(IDENTIFY_QUESTIONS);
// A plain terminal's answer: device attributes alone, which ends the
// conversation with nothing turned on.
const std::string PLAIN_ANSWER = "\x1b[?6c";

struct TypedCase {
    const char* name;
    std::vector<Sent> keys;
    std::vector<int> codes; // what the host reads, in order
};

const TypedCase TYPED_CASES[] = {
    {"EscapeThenLetter", {{50, "\x1b"}, {350, "a"}}, {27, 97}},
    {"EscapeThenUp", {{50, "\x1b"}, {350, "\x1b[A"}}, {27, 224, 72}},
    {"EscapeEscape", {{50, "\x1b"}, {150, "\x1b"}}, {27, 27}},
    // "ESC [ a" is another terminal's Shift+Up: never pressed here.
    {"AltBracketThenLetters", {{50, "\x1b["}, {350, "a"}, {650, "b"}}, {0, 26, 97, 98}},
};

enum class FarEnd { SILENT, ANSWERS_AFTER_400_MS };

struct WindowCase {
    TypedCase typed;
    FarEnd far_end;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.typed.name; }

class KeysWhileAnswersDue : public ::testing::TestWithParam<WindowCase> {};

TEST_P(KeysWhileAnswersDue, ReadAsTyped) {
    const WindowCase& c = GetParam();
    PtySession session({.answers = Answers::SCRIPTED, .command = {KEYECHO_HOST_BINARY, "read", "return"}});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    std::vector<Sent> pieces = c.typed.keys;
    if (c.far_end == FarEnd::ANSWERS_AFTER_400_MS) pieces.push_back({400, PLAIN_ANSWER});
    // The host ends with q, a key typed apart from the others too.
    pieces.push_back({std::ranges::max(c.typed.keys, {}, &Sent::at_ms).at_ms + 300, "q"});
    ASSERT_NO_FATAL_FAILURE(send_on_time(session, pieces));
    ASSERT_TRUE(session.wait_for_screen("key 113\r\n")) << ::testing::PrintToString(session.screen());
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";

    std::vector<int> expected = c.typed.codes;
    expected.push_back('q');
    EXPECT_EQ(codes_shown(session.screen()), expected);
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.unread_input(), "");
}

std::vector<WindowCase> window_cases() {
    std::vector<WindowCase> cases;
    for (const FarEnd far_end : {FarEnd::SILENT, FarEnd::ANSWERS_AFTER_400_MS})
        for (const TypedCase& typed : TYPED_CASES) cases.push_back({typed, far_end});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, KeysWhileAnswersDue, ::testing::ValuesIn(window_cases()), [](const auto& info) {
    const char* far_end = info.param.far_end == FarEnd::SILENT ? "SilentFarEnd" : "AnswerAfter400ms";
    return std::string(info.param.typed.name) + "_" + far_end;
});

// On a terminal that answers, an Escape key pressed while the answers are
// due comes with the last of them (the fence), not at the end of the bound
// on the wait for them.
TEST(EscapeWhileAnswersDue, ComesWithTheAnswer) {
    PtySession session({.answers = Answers::SCRIPTED, .command = {KEYECHO_HOST_BINARY, "read", "return"}});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control(IDENTIFY));
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(session.type("\x1b"));
    EXPECT_FALSE(session.wait_for_screen("key 27", milliseconds(150))) << "taken before an answer could come";
    ASSERT_TRUE(session.type(PLAIN_ANSWER));
    ASSERT_TRUE(session.wait_for_screen("key 27\r\n", milliseconds(ANSWER_BOUND_MS) / 2))
        << ::testing::PrintToString(session.screen());
    EXPECT_LT(Clock::now() - asked, milliseconds(ANSWER_BOUND_MS)) << "waited for the bound";
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.wait_for_screen("key 113\r\n"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_EQ(codes_shown(session.screen()), (std::vector<int>{27, 'q'}));
}

} // namespace
} // namespace keyecho::e2e
