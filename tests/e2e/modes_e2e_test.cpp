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
#include "e2e/far_end_answers.h"
#include "e2e/pty_session.h"

namespace keyecho::e2e {
namespace {

using namespace std::string_literals;

const std::string KEYPAD_ON = "\x1b[?1h\x1b=";
const std::string KEYPAD_OFF = "\x1b[?1l\x1b>";
// The questions, in stages, each ending with the device attributes question.
const std::string IDENTIFY = "\x1b[?u\x1b[>c\x1b[c";
const std::string MODES_ASKED = "\x1b[?1036$p\x1b[?4m\x1b[c";
const std::string KITTY_CHECK = "\x1b[?u\x1b[c";
const std::string OTHER_KEYS_CHECK = "\x1b[?4m\x1b[c";
const std::string KITTY_PUSH = "\x1b[>5u";
const std::string KITTY_POP = "\x1b[<u";
const std::string XTERM_ON = "\x1b[>4;2m\x1b[?1036h";
const std::string XTERM_OFF = "\x1b[?1036l\x1b[>4m";

const char* const XTERM_TERM = "xterm-256color";
const char* const RXVT_TERM = "rxvt-unicode-256color";

// One stage of the conversation: the questions, the far end's answers, and
// the modes those answers turn on.
struct Exchange {
    std::string asked;
    std::string answers;
    std::string modes_on;
};
using Conversation = std::vector<Exchange>;

// What each terminal answers, as measured.
const std::string XTERM_FENCE = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const Conversation XTERM = {
    {IDENTIFY, "\x1b[>41;379;0c" + XTERM_FENCE, KEYPAD_ON},
    {MODES_ASKED, "\x1b[?1036;2$y\x1b[>4;0m" + XTERM_FENCE, XTERM_ON},
    {OTHER_KEYS_CHECK, "\x1b[>4;2m" + XTERM_FENCE, ""},
};
const std::string KITTY_FENCE = "\x1b[?62;c";
const std::string KITTY_IDENTIFIED = "\x1b[?0u\x1b[>1;4000;29c" + KITTY_FENCE;
const Conversation KITTY = {
    {IDENTIFY, KITTY_IDENTIFIED, KITTY_PUSH},
    {KITTY_CHECK, "\x1b[?1u" + KITTY_FENCE, ""},
};
// VTE reports meta-sends-escape set, and has no modifyOtherKeys.
const Conversation VTE = {
    {IDENTIFY, "\x1b[>65;7006;1c\x1b[?65;1;9c", KEYPAD_ON},
    {MODES_ASKED, "\x1b[?1036;1$y\x1b[?65;1;9c", ""},
};
// mlterm's application keypad sends keypad 7's bytes for keypad Home; it
// reports meta-sends-escape off.
const std::string MLTERM_FENCE = "\x1b[?63;1;2;3;4;6;7;15;18;22;29c";
const Conversation MLTERM = {
    {IDENTIFY, "\x1b[>24;279;0c" + MLTERM_FENCE, ""},
    {MODES_ASKED, "\x1b[?1036;2$y" + MLTERM_FENCE, "\x1b[>4;2m\x1b[?1036h"},
};
const Conversation TMUX = {
    {IDENTIFY, "\x1b[>84;0;0c\x1b[?1;2c", KEYPAD_ON},
    {MODES_ASKED, "\x1b[?1;2c", ""},
};
const Conversation RXVT = {{IDENTIFY, "\x1b[>85;95;0c\x1b[?1;2c", ""}};
// A terminal whose parser is simpler: it is asked nothing with an
// intermediate byte, which it would print.
const Conversation SIMPLE_PARSER = {{IDENTIFY, "\x1b[>1;95;0c\x1b[?1;2c", ""}};
// st says no kind: its name decides.
const Conversation ST = {{IDENTIFY, "\x1b[?6c", KEYPAD_ON}};
const Conversation NEVER_ANSWERS = {{IDENTIFY, "", ""}};
// Sends F1-F4 with a modifier as "CSI O m P": nothing to turn on for it.
const Conversation CSI_O_FUNCTION_KEYS = {{IDENTIFY, std::string(CSI_O_FUNCTION_KEYS_ANSWERS), ""}};
// Sends Ctrl with the arrows in the other cursor-key mode: normal cursor keys
// are set for it, and set again at the end.
const std::string NORMAL_CURSOR_KEYS = "\x1b[?1l";
const Conversation CTRL_FLIPS_ARROWS = {{IDENTIFY, std::string(CTRL_FLIPS_ARROWS_ANSWERS), NORMAL_CURSOR_KEYS}};
// Kind 0 of another version is another terminal: "ESC O A" stays Up there.
const Conversation KIND_0_OTHER_VERSION = {{IDENTIFY, "\x1b[>0;95;0c\x1b[?6c", ""}};

// Everything the program writes for a conversation, the undo at the end too.
std::string controls_of(const Conversation& conversation, const std::string& modes_off) {
    std::string controls;
    for (const Exchange& exchange : conversation) controls += exchange.asked + exchange.modes_on;
    return controls + modes_off;
}

// Plays the far end: answers each stage's questions once they have come,
// the first answers in one write with keys (a reply must not swallow a key).
void play(PtySession& session, const Conversation& conversation, const std::string& keys_with_first_answers) {
    for (std::size_t i = 0; i < conversation.size(); ++i) {
        const Exchange& exchange = conversation[i];
        ASSERT_TRUE(session.wait_for_control(exchange.asked))
            << i << ": " << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type(exchange.answers + (i == 0 ? keys_with_first_answers : "")));
        if (!exchange.modes_on.empty()) {
            ASSERT_TRUE(session.wait_for_control(exchange.modes_on)) << ::testing::PrintToString(session.controls());
        }
    }
}

struct Step {
    std::string keys;
    std::string echo;
};

struct FarEndCase {
    const char* name;
    Conversation conversation;
    bool answer_after_first_key; // the answers come late, after a key typed meanwhile
    std::string modes_off;       // the undo written at the end
    std::vector<Step> steps;
    Report report;
    const char* term = XTERM_TERM;
};

void PrintTo(const FarEndCase& c, std::ostream* os) { *os << c.name; }

class FarEnd : public ::testing::TestWithParam<FarEndCase> {};

TEST_P(FarEnd, ModesFollowTheAnswersAndKeysGiveTheConsolesCodes) {
    const FarEndCase& c = GetParam();
    PtySession session({.answers = Answers::SCRIPTED, .term = c.term});
    ASSERT_TRUE(session.wait_until_raw());
    // The prompt is out before anything is answered: nothing waits for answers.
    ASSERT_TRUE(session.wait_for_screen(as_shown(PROMPT)));

    std::string echo;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        if (i == (c.answer_after_first_key ? 1 : 0)) {
            ASSERT_NO_FATAL_FAILURE(play(session, c.conversation, c.steps[i].keys));
        } else {
            ASSERT_TRUE(session.type(c.steps[i].keys));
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
    EXPECT_EQ(session.controls(), controls_of(c.conversation, c.modes_off));
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.unread_input(), "");
}

const std::vector<Step> LEGACY_STEPS = {{"\x1b[A", "\xe0H"}, {"b", "b"}};
const Report LEGACY_REPORT = {"\xe0H"
                              "b",
                              3,
                              0,
                              0,
                              {1, 0, 0, 1, 2}};

const FarEndCase FAR_END_CASES[] = {
    // kitty: Escape at once, Ctrl+Shift+A, Ctrl+Tab, keypad Enter with Alt.
    {"KittyProtocol",
     KITTY,
     false,
     KITTY_POP,
     {{"\x1b[27u", "\x1b"}, {"\x1b[97;6u", "\x01"}, {"\x1b[9;5u", "\0\x94"s}, {"x\x1b[57414;3u", "x\0\xa6"s}},
     {"\x1b\x01", 7, 0, 0, {1, 0, 0, 0, 1}}},
    // xterm: modifyOtherKeys and meta-sends-escape; Ctrl+Tab and Ctrl+Shift+A.
    {"XtermModifyOtherKeys",
     XTERM,
     false,
     XTERM_OFF + KEYPAD_OFF,
     {{"\x1b[27;5;9~", "\0\x94"s},
      {"\x1b[27;6;65~", "\x01"},
      {"\x1b"
       "a",
       "\0\x1e"s}},
     {"", 5, 0, 0, {0, 0, 0, 0, 0}}},
    {"Vte", VTE, false, KEYPAD_OFF, LEGACY_STEPS, LEGACY_REPORT},
    // mlterm: no keypad-transmit, so keypad Home comes as the cursor block's.
    {"Mlterm",
     MLTERM,
     false,
     XTERM_OFF,
     {{"\x1b[H", "\xe0G"}, {"b", "b"}},
     {"\xe0G"
      "b",
      3,
      0,
      0,
      {1, 0, 0, 1, 2}}},
    {"Tmux", TMUX, false, KEYPAD_OFF, LEGACY_STEPS, LEGACY_REPORT, "tmux-256color"},
    {"SimpleParser", SIMPLE_PARSER, false, "", LEGACY_STEPS, LEGACY_REPORT},
    // rxvt-unicode: no keypad-transmit, so keypad Home and Ctrl+keypad Home
    // come as the cursor block's (its application keypad would send keypad
    // 7's bytes for them).
    {"RxvtWithoutKeypadTransmit",
     RXVT,
     false,
     "",
     {{"\x1b[7~", "\xe0G"}, {"\x1b[7^", "\xe0w"}, {"b", "b"}},
     {"\xe0G\xe0w"
      "b",
      5,
      0,
      0,
      {2, 0, 0, 1, 3}},
     RXVT_TERM},
    // st: keypad-transmit on, so Delete comes as "CSI 3 ~" (not "CSI P", F1's),
    // and its application keypad's Up as keypad Up, never as the digit 8.
    {"StWithKeypadTransmit",
     ST,
     false,
     KEYPAD_OFF,
     {{"\x1bOx", "\0H"s}, {"\x1b[3~", "\xe0S"}, {"b", "b"}},
     {"", 5, 0, 0, {1, 0, 0, 2, 3}},
     "st-256color"},
    // A terminal that never answers: legacy keys, nothing turned on.
    {"NeverAnswers", NEVER_ANSWERS, false, "", {{"a", "a"}, {"\x1bOP", "\0;"s}}, {"a", 3, 0, 0, {1, 0, 1, 0, 1}}},
    // Alt+F1 and Ctrl+F2 as "CSI O m P", whatever the terminal.
    {"ModifierAfterCsiO",
     CSI_O_FUNCTION_KEYS,
     false,
     "",
     {{"a", "a"}, {"\x1b[O3P", "\0h"s}, {"\x1b[O5Q", "\0_"s}},
     {"a", 5, 0, 0, {2, 0, 1, 0, 2}},
     "xterm-256color"},
    // Before its answers "ESC O A" is Up; once they have named it and normal
    // cursor keys are set, it is Ctrl+Up, and "ESC O D" Ctrl+Left.
    {"CtrlFlipsArrows",
     CTRL_FLIPS_ARROWS,
     true,
     NORMAL_CURSOR_KEYS,
     {{"\x1bOA", "\xe0H"}, {"\x1b[A", "\xe0H"}, {"\x1bOA", "\xe0\x8d"}, {"\x1bOD", "\xe0s"}},
     {"\xe0H\xe0H\xe0\x8d\xe0s", 8, 0, 0, {1, 0, 0, 2, 3}},
     "xterm"},
    {"Kind0OfAnotherVersion",
     KIND_0_OTHER_VERSION,
     false,
     "",
     {{"\x1bOA", "\xe0H"}},
     {"\xe0H", 2, 0, 0, {0, 0, 0, 1, 1}},
     "xterm"},
    // The answers come after the first key, right before the next ones.
    {"KittyAnswersLate",
     KITTY,
     true,
     KITTY_POP,
     {{"a", "a"}, {"b\x1b[97;5u", "b\x01"}, {"\x1b[27;3u", "\0\x01"s}},
     {"ab\x01", 5, 0, 0, {2, 0, 0, 0, 2}}},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, FarEnd, ::testing::ValuesIn(FAR_END_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The inspector's protocol line tells the protocol in effect, as the
// terminal's answers have shown it, and nothing it was only asked for.
struct ProtocolCase {
    const char* name;
    Conversation conversation;
    const char* protocol; // the line shown before the first key; none for legacy
};

class InspectorProtocol : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(InspectorProtocol, LineClaimsOnlyAProtocolInEffect) {
    const ProtocolCase& c = GetParam();
    PtySession session({.answers = Answers::SCRIPTED, .argument = "--keys"});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.wait_for_screen(as_shown("Key protocol: legacy sequences\n")));
    ASSERT_NO_FATAL_FAILURE(play(session, c.conversation, ""));
    ASSERT_TRUE(session.type("b"));
    const std::string key_line = as_shown("b                       98          b\n");
    ASSERT_TRUE(session.wait_for_screen(key_line)) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x03\x03"));
    ASSERT_TRUE(session.wait_for_end());
    const std::string protocol_line = c.protocol ? as_shown("Key protocol: " + std::string(c.protocol) + "\n") : "";
    const std::string& screen = session.screen();
    EXPECT_EQ(screen.substr(0, screen.find(key_line)),
              as_shown("Ctrl+C twice in a row ends. Key protocol: legacy sequences\n") + protocol_line);
}

const ProtocolCase PROTOCOL_CASES[] = {
    {"Xterm", XTERM, "xterm modifyOtherKeys"},
    {"Kitty", KITTY, "kitty keyboard protocol"},
    {"Vte", VTE, nullptr},
    {"Mlterm", MLTERM, nullptr},
    {"Tmux", TMUX, nullptr},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, InspectorProtocol, ::testing::ValuesIn(PROTOCOL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// mlterm takes modifyOtherKeys without answering for it: the protocol is
// claimed when its first key in that form arrives, before that key's line.
TEST(InspectorProtocol, MltermIsClaimedAtItsFirstModifyOtherKeysKey) {
    PtySession session({.answers = Answers::SCRIPTED, .argument = "--keys"});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_NO_FATAL_FAILURE(play(session, MLTERM, ""));
    ASSERT_TRUE(session.type("b"));
    const std::string b_line = as_shown("b                       98          b\n");
    ASSERT_TRUE(session.wait_for_screen(b_line)) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x1b[27;5;9~"));
    const std::string claim = as_shown("Key protocol: xterm modifyOtherKeys\n");
    ASSERT_TRUE(session.wait_for_screen(claim + as_shown("Ctrl+Tab"))) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x03\x03"));
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.screen().find(claim), session.screen().find(b_line) + b_line.size());
}

// An answer a slow link split right after its ESC, the rest coming later
// than the Escape wait: while the answer is due the ESC waits for it, and
// the whole answer is swallowed, nothing typed.
TEST(SplitAnswer, EscWaitsForTheRestOfAnAnswerStillDue) {
    PtySession session({.answers = Answers::SCRIPTED});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.wait_for_control(IDENTIFY));
    ASSERT_TRUE(session.type("\x1b"));
    EXPECT_FALSE(session.wait_for_screen(shown_as_text("\x1b"), milliseconds(100))) << "taken as the Escape key";
    ASSERT_TRUE(session.type(KITTY_IDENTIFIED.substr(1) + "a"));
    ASSERT_TRUE(session.wait_for_control(KITTY_PUSH + KITTY_CHECK));
    ASSERT_TRUE(session.wait_for_screen("a"));
    ASSERT_TRUE(session.type("\x1b[?1u" + KITTY_FENCE + "~"));
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, 'q');
    ASSERT_TRUE(ending);
    EXPECT_EQ(session.screen(),
              as_shown(PROMPT) + "a" + shown_as_text(report_text({"a", 1, 0, 0, {1, 0, 0, 0, 1}})) + CLOSING_PROMPT);
    EXPECT_EQ(session.unread_input(), "");
}

// A host that wants releases: kitty's event types are pushed with the rest
// (the default push, without them, is in the cases above), the same pop
// undoes them, and the byte read gets no code for a release and the press's
// code for a repeat.
TEST(KittyEventTypes, PushedForAHostThatWantsReleasesWhichGiveNoCode) {
    const Conversation kitty_with_events = {
        {IDENTIFY, KITTY_IDENTIFIED, "\x1b[>7u"},
        {KITTY_CHECK, "\x1b[?7u" + KITTY_FENCE, ""},
    };
    PtySession session({.answers = Answers::SCRIPTED, .command = {KEYECHO_RELEASES_HOST_BINARY}});
    ASSERT_TRUE(session.wait_until_raw());
    // Ctrl+A pressed, repeated and let go; Up let go; q pressed.
    ASSERT_NO_FATAL_FAILURE(
        play(session, kitty_with_events, "\x1b[97;5u\x1b[97;5:2u\x1b[97;5:3u\x1b[1;1:3A\x1b[113;1:1u"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "did not end; screen: " << ::testing::PrintToString(session.screen());

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.screen(), "key 1\r\nkey 1\r\nkey 113\r\n");
    EXPECT_EQ(session.controls(), controls_of(kitty_with_events, KITTY_POP));
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// A session on a kitty-like terminal, with the protocol on and a key read.
void start_with_kitty(PtySession& session) {
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_NO_FATAL_FAILURE(play(session, KITTY, "a"));
    ASSERT_TRUE(session.wait_for_screen("a"));
}

class FatalSignalWithModes : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalWithModes, PutsTheModesBackThenDies) {
    PtySession session({.answers = Answers::SCRIPTED});
    ASSERT_NO_FATAL_FAILURE(start_with_kitty(session));
    session.send_signal(GetParam());
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running after the signal";

    EXPECT_TRUE(ending->killed_by(GetParam())) << *ending;
    EXPECT_EQ(session.controls(), controls_of(KITTY, KITTY_POP));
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
    PtySession session({.answers = Answers::SCRIPTED});
    ASSERT_NO_FATAL_FAILURE(start_with_kitty(session));
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_stopped());
    EXPECT_TRUE(session.wait_for_control(KITTY_POP)) << "modes left on while stopped";

    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_until_continued());
    ASSERT_TRUE(session.wait_for_control(KITTY_PUSH)) << "modes not on again after resuming";
    ASSERT_NO_FATAL_FAILURE(finish_with_kitty(session));
    // Each push has its pop: nothing is left on the terminal's flag stack.
    const std::string on_and_off = KITTY_PUSH + KITTY_POP;
    EXPECT_EQ(session.controls(), controls_of(KITTY, KITTY_POP) + on_and_off);
}

// A stop the kernel discards (no shell to resume the program): the modes are
// put back for it and turned on again once, not twice.
TEST(StopAndContinueWithModes, DiscardedStopTurnsTheModesOnAgainOnce) {
    PtySession session({.answers = Answers::SCRIPTED, .launch = Launch::AS_SESSION_LEADER});
    ASSERT_NO_FATAL_FAILURE(start_with_kitty(session));
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_NO_FATAL_FAILURE(finish_with_kitty(session));
    const std::string on_and_off = KITTY_PUSH + KITTY_POP;
    EXPECT_EQ(session.controls(), controls_of(KITTY, KITTY_POP) + on_and_off);
}

// Output to a file: the file holds the dialogue byte for byte, while the
// questions and modes go to the terminal, which shows nothing else.
TEST(RedirectedOutputWithModes, FileStaysExactAndControlsGoToTheTerminal) {
    PtySession session({.answers = Answers::SCRIPTED, .output = Output::CAPTURED});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_NO_FATAL_FAILURE(play(session, KITTY, "a\x1b[97;6u~"));
    const auto ending = session.press_until_end('q');
    ASSERT_TRUE(ending) << "still running";

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.captured_output(),
              PROMPT + "a\x01" + report_text({"a\x01", 2, 0, 0, {1, 0, 0, 0, 1}}) + CLOSING_PROMPT);
    EXPECT_EQ(session.screen(), "");
    EXPECT_EQ(session.controls(), controls_of(KITTY, KITTY_POP));
}

// The terminal hangs up with the protocol on: the undo has nowhere to go,
// and the program still ends promptly.
TEST(HangUpWithModes, EndsPromptly) {
    PtySession session({.answers = Answers::SCRIPTED, .errors = Output::CAPTURED});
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
    // No answer, which would end the wait at once.
    PtySession session({.answers = Answers::SCRIPTED, .environment = {"ESCDELAY=1000"}});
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
