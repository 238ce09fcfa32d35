// The program and the terminal talking: the far end of the pseudo-terminal
// plays a terminal that answers the program's questions the way kitty, xterm
// or a plain terminal does, or late, or never. The modes the answers call for
// are turned on, keys in the new forms give the console's codes, and every
// mode is put back on every way out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "e2e/pty_session.h"

namespace keyecho::e2e {
namespace {

using namespace std::string_literals;

const std::string KEYPAD_ON = "\x1b[?1h\x1b=";
const std::string KEYPAD_OFF = "\x1b[?1l\x1b>";
const std::string QUERIES = "\x1b[?u\x1b[?1036$p\x1b[c";
const std::string KITTY_PUSH = "\x1b[>1u";
const std::string KITTY_POP = "\x1b[<u";
const std::string XTERM_ON = "\x1b[>4;2m\x1b[?1036h";
const std::string XTERM_OFF = "\x1b[?1036l\x1b[>4m";

const char* const XTERM_TERM = "xterm-256color";
const char* const RXVT_TERM = "rxvt-unicode-256color";

// What each terminal answers to QUERIES.
const std::string KITTY_ANSWERS = "\x1b[?0u\x1b[?1036;0$y\x1b[?62;c";
const std::string XTERM_ANSWERS = "\x1b[?1036;2$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string PLAIN_ANSWERS = "\x1b[?6c";
const std::string RXVT_ANSWERS = "\x1b[?1;2c";

struct Step {
    std::string keys;
    std::string echo;
};

struct FarEndCase {
    const char* name;
    std::string answers;         // typed once the questions have come
    bool answer_after_first_key; // the answers come late, after a key typed meanwhile
    std::string modes_on;        // the enable sequences the answers call for
    std::string modes_off;       // and their undo, written at the end
    std::vector<Step> steps;
    Report report;
    // The terminal's name, and whether keypad-transmit is on from the start
    // there (everywhere but the rxvt family).
    struct Terminal {
        const char* term;
        bool keypad_transmit;
    } terminal = {XTERM_TERM, true};
};

void PrintTo(const FarEndCase& c, std::ostream* os) { *os << c.name; }

class FarEnd : public ::testing::TestWithParam<FarEndCase> {};

TEST_P(FarEnd, ModesFollowTheAnswersAndKeysGiveTheConsolesCodes) {
    const FarEndCase& c = GetParam();
    const std::string keypad_on = c.terminal.keypad_transmit ? KEYPAD_ON : "";
    const std::string keypad_off = c.terminal.keypad_transmit ? KEYPAD_OFF : "";
    PtySession session({.term = c.terminal.term});
    ASSERT_TRUE(session.wait_until_raw());
    // The prompt is out before anything is asked: nothing waits for answers.
    ASSERT_TRUE(session.wait_for_screen(as_shown(PROMPT)));
    ASSERT_TRUE(session.wait_for_control(keypad_on + QUERIES)) << ::testing::PrintToString(session.controls());

    std::string echo;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const bool answer_now = i == (c.answer_after_first_key ? 1 : 0);
        // Answers and keys in one write: the reply must not swallow a key.
        ASSERT_TRUE(session.type((answer_now ? c.answers : "") + c.steps[i].keys));
        if (answer_now && !c.modes_on.empty()) {
            ASSERT_TRUE(session.wait_for_control(c.modes_on));
        }
        const std::string shown = shown_as_text(c.steps[i].echo);
        ASSERT_TRUE(session.wait_for_screen(shown)) << "after typing " << ::testing::PrintToString(c.steps[i].keys)
                                                    << ", screen: " << ::testing::PrintToString(session.screen());
        echo += shown;
    }
    ASSERT_TRUE(session.type("~"));
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, 'q');
    ASSERT_TRUE(ending) << "did not end; screen: " << ::testing::PrintToString(session.screen());

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.screen(), as_shown(PROMPT) + echo + shown_as_text(report_text(c.report)) + CLOSING_PROMPT);
    EXPECT_EQ(session.controls(), keypad_on + QUERIES + c.modes_on + c.modes_off + keypad_off);
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.unread_input(), "");
}

const FarEndCase FAR_END_CASES[] = {
    // kitty: Escape at once, Ctrl+Shift+A, Ctrl+Tab, keypad Enter with Alt.
    {"KittyProtocol",
     KITTY_ANSWERS,
     false,
     KITTY_PUSH,
     KITTY_POP,
     {{"\x1b[27u", "\x1b"}, {"\x1b[97;6u", "\x01"}, {"\x1b[9;5u", "\0\x94"s}, {"x\x1b[57414;3u", "x\0\xa6"s}},
     {"\x1b\x01", 7, 0, 0, {1, 0, 0, 0, 1}}},
    // xterm: modifyOtherKeys and meta-sends-escape; Ctrl+Tab and Ctrl+Shift+A.
    {"XtermModifyOtherKeys",
     XTERM_ANSWERS,
     false,
     XTERM_ON,
     XTERM_OFF,
     {{"\x1b[27;5;9~", "\0\x94"s},
      {"\x1b[27;6;65~", "\x01"},
      {"\x1b"
       "a",
       "\0\x1e"s}},
     {"", 5, 0, 0, {0, 0, 0, 0, 0}}},
    // A terminal that answers only the device attributes: keys as before.
    {"DeviceAttributesOnly",
     PLAIN_ANSWERS,
     false,
     "",
     "",
     {{"\x1b[A", "\xe0H"}, {"b", "b"}},
     {"\xe0H"
      "b",
      3,
      0,
      0,
      {1, 0, 0, 1, 2}}},
    // rxvt-unicode: no keypad-transmit, so keypad Home and Ctrl+keypad Home
    // come as the cursor block's (its application keypad would send keypad
    // 7's bytes for them).
    {"RxvtWithoutKeypadTransmit",
     RXVT_ANSWERS,
     false,
     "",
     "",
     {{"\x1b[7~", "\xe0G"}, {"\x1b[7^", "\xe0w"}, {"b", "b"}},
     {"\xe0G\xe0w"
      "b",
      5,
      0,
      0,
      {2, 0, 0, 1, 3}},
     {RXVT_TERM, false}},
    // st: keypad-transmit on, so Delete comes as "CSI 3 ~" (not "CSI P", F1's),
    // and its application keypad's Up as keypad Up, never as the digit 8.
    {"StWithKeypadTransmit",
     PLAIN_ANSWERS,
     false,
     "",
     "",
     {{"\x1bOx", "\0H"s}, {"\x1b[3~", "\xe0S"}, {"b", "b"}},
     {"", 5, 0, 0, {1, 0, 0, 2, 3}},
     {"st-256color", true}},
    // A terminal that never answers: the same, with nothing waited for.
    {"NeverAnswers", "", false, "", "", {{"a", "a"}, {"\x1bOP", "\0;"s}}, {"a", 3, 0, 0, {1, 0, 1, 0, 1}}},
    // The answers come after the first key, right before the next ones.
    {"KittyAnswersLate",
     KITTY_ANSWERS,
     true,
     KITTY_PUSH,
     KITTY_POP,
     {{"a", "a"}, {"b\x1b[97;5u", "b\x01"}, {"\x1b[27;3u", "\0\x01"s}},
     {"ab\x01", 5, 0, 0, {2, 0, 0, 0, 2}}},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, FarEnd, ::testing::ValuesIn(FAR_END_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A session on a kitty-like terminal, with the protocol on and a key read.
void start_with_kitty(PtySession& session) {
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.wait_for_control(KEYPAD_ON + QUERIES));
    ASSERT_TRUE(session.type(KITTY_ANSWERS + "a"));
    ASSERT_TRUE(session.wait_for_control(KITTY_PUSH));
    ASSERT_TRUE(session.wait_for_screen("a"));
}

class FatalSignalWithModes : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalWithModes, PutsTheModesBackThenDies) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(start_with_kitty(session));
    session.send_signal(GetParam());
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running after the signal";

    EXPECT_TRUE(ending->killed_by(GetParam())) << *ending;
    EXPECT_EQ(session.controls(), KEYPAD_ON + QUERIES + KITTY_PUSH + KITTY_POP + KEYPAD_OFF);
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FatalSignalWithModes, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The rest of the dialogue after a stop: the protocol is on again.
void finish_with_kitty(PtySession& session) {
    ASSERT_TRUE(session.type("\x1b[98;5u~")); // Ctrl+B
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, 'q');
    ASSERT_TRUE(ending) << "did not end; screen: " << ::testing::PrintToString(session.screen());
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_NE(session.screen().find(shown_as_text("a\x02")), std::string::npos)
        << ::testing::PrintToString(session.screen());
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

TEST(StopAndContinueWithModes, ModesAreOffWhileStoppedAndOnAgainAfter) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(start_with_kitty(session));
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_stopped());
    EXPECT_TRUE(session.wait_for_control(KITTY_POP + KEYPAD_OFF)) << "modes left on while stopped";

    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_until_continued());
    ASSERT_TRUE(session.wait_for_control(KEYPAD_ON + KITTY_PUSH)) << "modes not on again after resuming";
    ASSERT_NO_FATAL_FAILURE(finish_with_kitty(session));
    // Each push has its pop: nothing is left on the terminal's flag stack.
    const std::string on_and_off = KEYPAD_ON + KITTY_PUSH + KITTY_POP + KEYPAD_OFF;
    EXPECT_EQ(session.controls(), KEYPAD_ON + QUERIES + KITTY_PUSH + KITTY_POP + KEYPAD_OFF + on_and_off);
}

// A stop the kernel discards (no shell to resume the program): the modes are
// put back for it and turned on again once, not twice.
TEST(StopAndContinueWithModes, DiscardedStopTurnsTheModesOnAgainOnce) {
    PtySession session({.launch = Launch::AS_SESSION_LEADER});
    ASSERT_NO_FATAL_FAILURE(start_with_kitty(session));
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_NO_FATAL_FAILURE(finish_with_kitty(session));
    const std::string on_and_off = KEYPAD_ON + KITTY_PUSH + KITTY_POP + KEYPAD_OFF;
    EXPECT_EQ(session.controls(), KEYPAD_ON + QUERIES + KITTY_PUSH + KITTY_POP + KEYPAD_OFF + on_and_off);
}

// Output to a file: the file holds the dialogue byte for byte, while the
// questions and modes go to the terminal, which shows nothing else.
TEST(RedirectedOutputWithModes, FileStaysExactAndControlsGoToTheTerminal) {
    PtySession session({.output = Output::CAPTURED});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.wait_for_control(KEYPAD_ON + QUERIES));
    ASSERT_TRUE(session.type(KITTY_ANSWERS + "a\x1b[97;6u~"));
    const auto ending = session.press_until_end('q');
    ASSERT_TRUE(ending) << "still running";

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.captured_output(),
              PROMPT + "a\x01" + report_text({"a\x01", 2, 0, 0, {1, 0, 0, 0, 1}}) + CLOSING_PROMPT);
    EXPECT_EQ(session.screen(), "");
    EXPECT_EQ(session.controls(), KEYPAD_ON + QUERIES + KITTY_PUSH + KITTY_POP + KEYPAD_OFF);
}

// The terminal hangs up with the protocol on: the undo has nowhere to go,
// and the program still ends promptly.
TEST(HangUpWithModes, EndsPromptly) {
    PtySession session({.errors = Output::CAPTURED});
    ASSERT_NO_FATAL_FAILURE(start_with_kitty(session));
    session.hang_up();
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running after the hang-up";
    EXPECT_LT(ending->cpu_seconds, 1.0);
}

// ESCDELAY lengthens the wait for the rest of a sequence: an ESC and "[A"
// typed a tenth of a second apart are still the Up key, where the default
// 25 ms would have settled the ESC as the Escape key.
TEST(EscapeDelay, IsTakenFromTheEnvironment) {
    ::setenv("ESCDELAY", "1000", 1);
    PtySession session;
    ::unsetenv("ESCDELAY");
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.type("\x1b"));
    EXPECT_FALSE(session.wait_for_screen(shown_as_text("\x1b"), milliseconds(100)))
        << "Escape settled before the delay";
    ASSERT_TRUE(session.type("[A~"));
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, 'q');
    ASSERT_TRUE(ending);
    EXPECT_EQ(session.screen(), as_shown(PROMPT) + shown_as_text("\xe0H") +
                                    shown_as_text(report_text({"\xe0H", 2, 0, 0, {0, 0, 0, 1, 1}})) + CLOSING_PROMPT);
}

} // namespace
} // namespace keyecho::e2e
