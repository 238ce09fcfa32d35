// The terminal handed to a child and taken back (tests/e2e/key_host.c on a
// pseudo-terminal whose far end answers like xterm or kitty): a shell command
// run between two reads, with the console closed before it, finds the
// terminal as the shell left it; the reopen asks nothing an earlier open
// learnt, also when the close came in the middle of the conversation; a
// forked child that reads keys opens the terminal as its own, acts on none
// of its parent's answers, and leaves no mode on.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/host_session.h"
#include "e2e/pty_session.h"
#include "keys/terminal_modes.h"

namespace keyecho::e2e {
namespace {

const std::string IDENTIFY(IDENTIFY_QUESTIONS);
const std::string MODES_ASKED(MODE_QUESTIONS);
const std::string OTHER_KEYS_ASKED(OTHER_KEYS_CHECK);
const std::string KITTY_ASKED(KITTY_CHECK);

// What xterm and kitty answer each stage with, as measured.
const std::string XTERM_FENCE = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string XTERM_IDENTIFIED = "\x1b[>41;379;0c" + XTERM_FENCE;
const std::string XTERM_MODES = "\x1b[?1036;2$y\x1b[>4;0m" + XTERM_FENCE;
const std::string XTERM_OTHER_KEYS = "\x1b[>4;2m" + XTERM_FENCE;
const std::string KITTY_FENCE = "\x1b[?62;c";
const std::string KITTY_IDENTIFIED = "\x1b[?0u\x1b[>1;4000;29c" + KITTY_FENCE;
const std::string KITTY_CHECKED = "\x1b[?1u" + KITTY_FENCE;
const std::string PLAIN_FENCE(PLAIN_DEVICE_ATTRIBUTES);

int count_of(std::string_view written, std::string_view sequence) {
    int count = 0;
    for (std::size_t at = written.find(sequence); at != std::string_view::npos; at = written.find(sequence, at + 1))
        ++count;
    return count;
}

// The names of the modes the terminal has on after everything written to
// it: the kitty flags by pushes against pops, each other mode by whether its
// enable came after its last undo.
std::string modes_left_on(const std::string& controls) {
    std::string on;
    for (const TerminalModeRow& row : TERMINAL_MODES) {
        if (row.enable == row.undo) continue; // set again as its own undo: nothing is left on
        const bool left = pushes_kitty_flags(row.mode) ? count_of(controls, row.enable) > count_of(controls, row.undo)
                                                       : controls.rfind(row.enable) != std::string::npos &&
                                                             (controls.rfind(row.undo) == std::string::npos ||
                                                              controls.rfind(row.undo) < controls.rfind(row.enable));
        if (left) on += std::string(row.name) + ";";
    }
    return on;
}

// The host's end as quit_and_check_terminal() checks it, and no mode of
// keyecho's left on, no answer left in the input.
void quit_and_check_nothing_left(PtySession& session) {
    ASSERT_NO_FATAL_FAILURE(quit_and_check_terminal(session));
    EXPECT_EQ(modes_left_on(session.controls()), "");
    EXPECT_EQ(session.unread_input(), "");
}

// --- A shell command between two reads, the console closed before it while
// xterm's answers to the second stage are still due: the command finds the
// terminal's own mode (a line ends with Enter, typed keys echo), no mode of
// keyecho's on, and no answer in its input. The next read takes up the
// conversation where it stood: the modes on again, only the last check asked.

TEST(ShellCommandBetweenReads, FindsTheTerminalAsFoundAndTheReopenAsksOnlyWhatIsUnknown) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return", "shell:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(session.type(XTERM_IDENTIFIED + "a"));
    ASSERT_TRUE(session.wait_for_control(MODES_ASKED)) << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(shows_keys(session, {'a'}));
    ASSERT_TRUE(session.type(XTERM_MODES)); // read by the close

    ASSERT_TRUE(session.wait_for_screen("icanon")) << ::testing::PrintToString(session.screen());
    EXPECT_EQ(count_of(session.screen(), "-icanon"), 0) << session.screen();
    EXPECT_EQ(count_of(session.screen(), "-echo "), 0) << session.screen();
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(modes_left_on(session.controls()), "") << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(session.type("hello\r"));
    ASSERT_TRUE(session.wait_for_screen("got [hello]")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_screen("shell ended")) << ::testing::PrintToString(session.screen());

    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control(OTHER_KEYS_ASKED)) << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(session.type(XTERM_OTHER_KEYS + "b"));
    ASSERT_TRUE(shows_keys(session, {'b'}));
    quit_and_check_nothing_left(session);
    const std::string& controls = session.controls();
    EXPECT_EQ(count_of(controls, IDENTIFY), 1) << ::testing::PrintToString(controls);
    EXPECT_EQ(count_of(controls, MODES_ASKED), 1) << ::testing::PrintToString(controls);
    EXPECT_EQ(count_of(controls, DEVICE_ATTRIBUTES_QUESTION), 3) << ::testing::PrintToString(controls);
}

// --- Closed as soon as a stage's answers are read, the next stage's
// answers read by the close: every stage is asked once in all, and every
// mode the answers called for is on again after each open.

struct Stage {
    std::string asked;
    std::string answers;
};

struct ReopenCase {
    const char* name;
    std::vector<Stage> stages;
    std::string modes_on; // written by the last open
};

void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }

class ReopenAtEveryStage : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(ReopenAtEveryStage, AsksEachStageOnce) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    const std::vector<Stage>& stages = GetParam().stages;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        ASSERT_TRUE(session.wait_for_control(stages[i].asked)) << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type(stages[i].answers + "r"));
        if (++i < stages.size()) { // asked as the key came: the close reads the answers
            ASSERT_TRUE(session.wait_for_control(stages[i].asked)) << ::testing::PrintToString(session.controls());
            ASSERT_TRUE(session.type(stages[i].answers));
        }
        ASSERT_TRUE(session.wait_for_screen("reopened")) << ::testing::PrintToString(session.screen());
    }
    ASSERT_TRUE(session.wait_for_control(GetParam().modes_on)) << ::testing::PrintToString(session.controls());
    quit_and_check_nothing_left(session);
    const std::string& controls = session.controls();
    EXPECT_EQ(count_of(controls, IDENTIFY), 1) << ::testing::PrintToString(controls);
    EXPECT_EQ(count_of(controls, DEVICE_ATTRIBUTES_QUESTION), stages.size()) << ::testing::PrintToString(controls);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ReopenAtEveryStage,
    ::testing::Values(
        ReopenCase{"Xterm",
                   {{IDENTIFY, XTERM_IDENTIFIED}, {MODES_ASKED, XTERM_MODES}, {OTHER_KEYS_ASKED, XTERM_OTHER_KEYS}},
                   "\x1b[?1h\x1b=\x1b[>4;2m\x1b[?1036h"},
        ReopenCase{"Kitty", {{IDENTIFY, KITTY_IDENTIFIED}, {KITTY_ASKED, KITTY_CHECKED}}, "\x1b[>5u"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A forked child that reads keys: it opens the terminal as its own, so
// the answers its parent awaits are not its own to act on, and whatever it
// turns on it puts back; the modes its parent has on stay the parent's.

// The parent asked, and its answers come only once the child reads: the
// child asks its own questions and goes by its own answers alone.
struct ForkedReaderCase {
    const char* name;
    std::string parents_answers;
    std::vector<Stage> childs_stages;
    std::string childs_controls; // after its parent's questions
};

void PrintTo(const ForkedReaderCase& c, std::ostream* os) { *os << c.name; }

class ForkedReaderWhileAnswersAreDue : public ::testing::TestWithParam<ForkedReaderCase> {};

TEST_P(ForkedReaderWhileAnswersAreDue, GoesByItsOwnAnswersAndPutsBackWhatItTurnedOn) {
    const ForkedReaderCase& c = GetParam();
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return", "reader:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    ASSERT_TRUE(session.wait_for_screen("child reads")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type(c.parents_answers));
    for (const Stage& stage : c.childs_stages) {
        ASSERT_TRUE(session.wait_for_control(stage.asked)) << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type(stage.answers));
    }
    ASSERT_TRUE(session.type("b"));
    ASSERT_TRUE(session.wait_for_screen("child key 98")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.wait_for_screen("child ended")) << ::testing::PrintToString(session.screen());
    EXPECT_EQ(session.controls(), IDENTIFY + c.childs_controls);
    EXPECT_TRUE(is_raw(session.mode_now())) << "the parent's terminal was given back under it";
    ASSERT_TRUE(session.type("c"));
    ASSERT_TRUE(shows_keys(session, {'c'}));
    quit_and_check_nothing_left(session);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ForkedReaderWhileAnswersAreDue,
    ::testing::Values(
        // The parent's answers call for keypad-transmit and more questions;
        // the child's, for nothing.
        ForkedReaderCase{"ParentsAnswersCallForModes", XTERM_IDENTIFIED, {{IDENTIFY, PLAIN_FENCE}}, IDENTIFY},
        // The other way round: the child turns on keypad-transmit, and puts
        // it back as it ends.
        ForkedReaderCase{"ChildsAnswersCallForModes",
                         PLAIN_FENCE,
                         {{IDENTIFY, XTERM_IDENTIFIED}, {MODES_ASKED, "\x1b[?1036;1$y" + XTERM_FENCE}},
                         IDENTIFY + "\x1b[?1h\x1b=" + MODES_ASKED + "\x1b[?1l\x1b>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The parent knows its terminal: the child asks nothing.
TEST(ForkedReader, AsksNothingItsParentKnew) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return", "reader:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(session.type(PLAIN_FENCE + "a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    ASSERT_TRUE(session.wait_for_screen("child reads")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("bq"));
    ASSERT_TRUE(session.wait_for_screen("child ended")) << ::testing::PrintToString(session.screen());
    EXPECT_EQ(session.controls(), IDENTIFY);
    quit_and_check_nothing_left(session);
}

// The parent's modes are on: the child neither turns them on again nor puts
// them back under its parent.
TEST(ForkedReader, LeavesItsParentsModesToTheParent) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return", "reader:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    for (const auto& [asked, answers] : {std::pair{IDENTIFY, XTERM_IDENTIFIED}, std::pair{MODES_ASKED, XTERM_MODES}}) {
        ASSERT_TRUE(session.wait_for_control(asked)) << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type(answers));
    }
    ASSERT_TRUE(session.wait_for_control(OTHER_KEYS_ASKED)) << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(session.type(XTERM_OTHER_KEYS + "a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    const std::string parents = session.controls();
    ASSERT_TRUE(session.wait_for_screen("child reads")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("bq"));
    ASSERT_TRUE(session.wait_for_screen("child ended")) << ::testing::PrintToString(session.screen());
    EXPECT_EQ(session.controls(), parents) << "the child wrote to its parent's terminal";
    quit_and_check_nothing_left(session);
}

} // namespace
} // namespace keyecho::e2e
