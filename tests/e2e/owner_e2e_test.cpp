// The owner of the terminal on a pseudo-terminal under a job-control shell
// (the stand-in of pty_session.h), in the orders of events that once went
// wrong: a shell with a mode of its own after a continue in the background,
// a stop while answers are due, an event loop in the background, descriptors
// 0-2 closed, a host that closes with a code held or opens twice, a reader
// thread that took the answers, and a host that says no to the questions.
#include <gtest/gtest.h>

#include <string>

#include "e2e/host_session.h"
#include "e2e/pty_session.h"
#include "keys/terminal_modes.h"

namespace keyecho::e2e {
namespace {

const std::string IDENTIFY(IDENTIFY_QUESTIONS);

void quit(PtySession& session) {
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(shows_keys(session, {'q'}));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
}

std::size_t count_of(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

// The mode a shell (or any program in the foreground) sets for itself.
termios shells_own_mode(const termios& found) {
    termios mode = found;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    return mode;
}

// --- Continued in the background, the terminal is the shell's: neither a
// signal that ends keyecho nor its exit writes a mode over the shell's.

class GivenBackInTheBackground : public ::testing::TestWithParam<int> {};

TEST_P(GivenBackInTheBackground, ShellKeepsItsOwnMode) {
    PtySession session({.command = host({"timeout", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_screen("timed out")) << ::testing::PrintToString(session.screen());
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_stopped());
    ASSERT_TRUE(session.move_to_background());
    const termios shells = shells_own_mode(session.mode_before());
    session.set_mode(shells);
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_until_continued());

    session.send_signal(GetParam());
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running";
    EXPECT_TRUE(ending->killed_by(GetParam())) << *ending;
    EXPECT_TRUE(same_mode(shells, session.mode_now())) << "the shell's mode was written over";
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, GivenBackInTheBackground, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "Sigterm" : "Sighup"; });

// --- A stop while answers are due reads them first: none reaches the shell,
// a key typed before them is read after the continue, and what they called
// for is turned on then.

struct StopDuringAnswersCase {
    const char* name;
    const char* answers;         // what the far end sends as the stop comes
    const char* turned_on_after; // the mode they call for, written after the continue
    const char* check_answers;   // the far end's answers to the check that follows it
};

void PrintTo(const StopDuringAnswersCase& c, std::ostream* os) { *os << c.name; }

class StopDuringTheAnswerWindow : public ::testing::TestWithParam<StopDuringAnswersCase> {};

TEST_P(StopDuringTheAnswerWindow, AnswersDoNotReachTheShellAndKeysStay) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return"})});
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.type(std::string("x") + GetParam().answers));
    ASSERT_TRUE(session.wait_until_stopped());
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now())) << "raw while stopped";
    EXPECT_EQ(session.unread_input(), "") << "left in the shell's input";

    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_until_continued());
    ASSERT_TRUE(shows_keys(session, {'x'}));
    if (*GetParam().turned_on_after != '\0') {
        EXPECT_TRUE(session.wait_for_control(GetParam().turned_on_after))
            << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type(GetParam().check_answers));
    }
    quit(session);
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, StopDuringTheAnswerWindow,
                         ::testing::Values(StopDuringAnswersCase{"PlainTerminal", "\x1b[?62;c", "", ""},
                                           StopDuringAnswersCase{"KittyProtocol", "\x1b[?0u\x1b[>1;4000;29c\x1b[?62;c",
                                                                 "\x1b[>5u", "\x1b[?1u\x1b[?62;c"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A paste larger than any read comes in before the answers as the stop
// reads to them: none of it goes to the shell, and all of it is read after
// the continue.
TEST(StopDuringTheAnswerWindow, PasteBeforeTheAnswersIsReadWholeAfterTheContinue) {
    constexpr std::size_t PASTED = 10000;
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return"}), .output = Output::CAPTURED});
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.type(std::string(PASTED, 'x') + "\x1b[?62;c"));
    ASSERT_TRUE(session.wait_until_stopped());
    EXPECT_EQ(session.unread_input(), "") << "left in the shell's input";

    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_until_continued());
    ASSERT_TRUE(session.type("q"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(count_of(session.captured_output(), "key 120\n"), PASTED);
}

// --- An event loop in the background, refused its reads: it sleeps until
// the foreground, and no key typed meanwhile is lost. One that asks for the
// descriptor before each wait, and one that registered it once.

class EventLoopInTheBackground : public ::testing::TestWithParam<const char*> {};

TEST_P(EventLoopInTheBackground, SleepsUntilTheForegroundAndLosesNoKey) {
    PtySession session({.command = host({GetParam(), "return", "ignore:21"})});
    static_assert(SIGTTIN == 21, "the number key_host is given");
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    ASSERT_TRUE(session.move_to_background());
    ASSERT_TRUE(session.type("b"));
    EXPECT_FALSE(session.wait_for_end(milliseconds(500)));

    ASSERT_TRUE(session.bring_to_foreground());
    ASSERT_TRUE(shows_keys(session, {'b'}));
    ASSERT_TRUE(session.type("q"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    // A loop that spins burns the half second in the background whole.
    EXPECT_LT(ending->cpu_seconds, 0.25);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EventLoopInTheBackground, ::testing::Values("select", "epoll"),
                         [](const auto& info) { return std::string(info.param); });

// --- A crash in another thread while the close holds the terminal: it waits
// for the close, without spinning, and the process dies of it.

TEST(CrashDuringTheClose, WaitsForTheCloseWithoutSpinningAndDies) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "close", "crash:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("q"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->killed_by(SIGSEGV)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    // A handler that returned would fault again at once, for as long as the
    // close reads to the fence (up to its bound: the far end is silent).
    EXPECT_LT(ending->cpu_seconds, 0.25);
}

// --- keyecho's own descriptors never take 0-2: a host started with standard
// input closed still finds it closed.

TEST(StandardDescriptorsClosed, StayClosed) {
    PtySession session({.command = host({"read", "return", "closed:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(session.wait_for_screen("descriptor 0 closed")) << ::testing::PrintToString(session.screen());
    quit(session);
}

// --- The close takes every descriptor of keyecho's with it, also after a
// reopen.

TEST(CloseAfterAReopen, KeepsNoDescriptor) {
    PtySession session({.command = host({"read", "close"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("r"));
    ASSERT_TRUE(session.wait_for_screen("reopened")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.wait_for_screen("descriptors kept 0")) << ::testing::PrintToString(session.screen());
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
}

// --- The close drops what was read and not returned.

TEST(CloseWithASecondCodeHeld, DropsIt) {
    PtySession session({.command = host({"read", "return", "drop:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x1b[A"));
    ASSERT_TRUE(shows_keys(session, {224}));
    ASSERT_TRUE(session.wait_for_screen("waiting 0")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    quit(session);
}

// --- Opened twice: the second open asks nothing the first learnt, and its
// close waits for no answer. Keys typed as the host ends stay for the shell.

struct TwoOpensCase {
    const char* name;
    Answers answers;
};

void PrintTo(const TwoOpensCase& c, std::ostream* os) { *os << c.name; }

class TwoOpens : public ::testing::TestWithParam<TwoOpensCase> {};

TEST_P(TwoOpens, SecondAsksNothingAndWaitsForNothing) {
    PtySession session({.answers = GetParam().answers, .command = host({"read", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    // After the answer, if one comes: a key typed now is read after it.
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    ASSERT_TRUE(session.type("r"));
    ASSERT_TRUE(session.wait_for_screen("reopened")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(shows_keys(session, {'q'}));
    ASSERT_TRUE(session.type("ls"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.controls(), IDENTIFY);
    EXPECT_EQ(session.unread_input(), "ls");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, TwoOpens,
                         ::testing::Values(TwoOpensCase{"Answering", Answers::DEVICE_ATTRIBUTES},
                                           TwoOpensCase{"Silent", Answers::SCRIPTED}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- What the reader took of the answers counts: the exit waits for nothing
// already read, and reads no further than the fence, so keys typed as the
// host ends stay for the shell.

TEST(ReadByTheReader, ExitDoesNotWaitForAnAnswerAlreadyRead) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"thread", "return"})});
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(session.type("a\x1b[?62;c"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(shows_keys(session, {'q'}));
    ASSERT_TRUE(session.type("ls"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.unread_input(), "ls");
}

// A reader thread that closes and opens again at each short timeout, on a
// terminal that answers in 20 ms: the first close reads the answers due,
// and a key typed among them is read after the next open, not lost; what
// they said is known then, and no later open asks again. Typed at times
// after the question across the read, its timeout, the close and the reopen.
TEST(ReadByTheReader, KeyTypedWhileACloseReadsTheAnswersIsReadAfterTheReopen) {
    for (const int pause_ms : {0, 4, 8, 12, 16, 20, 24}) {
        PtySession session({.answer_delay = milliseconds(20), .command = host({"thread", "return"})});
        ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
        ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
        EXPECT_FALSE(session.wait_for_end(milliseconds(pause_ms)));
        ASSERT_TRUE(session.type("a"));
        ASSERT_TRUE(shows_keys(session, {'a'})) << "typed " << pause_ms << " ms after the question";
        EXPECT_FALSE(session.wait_for_end(milliseconds(50))); // five more closes and opens
        quit(session);
        EXPECT_EQ(session.controls(), IDENTIFY) << "typed " << pause_ms << " ms after the question";
        EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    }
}

// The reader has the start of the answer when a signal ends the host: the
// rest ends it.
TEST(ReadByTheReader, AnswerHalfReadIsFinishedByTheRest) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return"})});
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    ASSERT_TRUE(session.type("a\x1b[?6"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    session.send_signal(SIGTERM);
    ASSERT_TRUE(session.type("2;cls"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->killed_by(SIGTERM)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.unread_input(), "ls");
}

// A second thread blocked in a read as the host returns from main() right
// after the questions: whichever of the two reads the answers, the exit
// waits no longer for them (the bound would be 1.2 s from the questions).
TEST(ReadByTheReader, ExitWithAReaderBlockedWaitsForNothingItHas) {
    for (int run = 0; run < 20; ++run) {
        PtySession session({.answers = Answers::SCRIPTED, .command = host({"blocked", "return"})});
        ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type("q"));
        ASSERT_TRUE(shows_keys(session, {'q'}));
        EXPECT_FALSE(session.wait_for_end(milliseconds(20))) << "ended before the answers came";
        ASSERT_TRUE(session.type("\x1b[?62;c"));
        const auto ending = session.wait_for_end(milliseconds(ANSWER_BOUND_MS / 2));
        ASSERT_TRUE(ending) << "run " << run << ": the exit waited for an answer the reader had read";
        EXPECT_TRUE(ending->exited_with(0)) << *ending;
        EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    }
}

// A paste larger than any buffer comes in while a close reads to a late
// answer: every key of it is read after the reopen, none lost, none twice.
TEST(ReadByTheReader, PasteWhileACloseReadsToALateAnswerIsReadWholeAfterTheReopen) {
    constexpr std::size_t PASTED = 10000;
    PtySession session(
        {.answers = Answers::SCRIPTED, .command = host({"thread", "return"}), .output = Output::CAPTURED});
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    // The reader's read has timed out by now, and its close waits for the answers.
    EXPECT_FALSE(session.wait_for_end(milliseconds(100)));
    ASSERT_TRUE(session.type(std::string(PASTED, 'x') + "\x1b[?62;cq"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;

    const std::string output = session.captured_output();
    EXPECT_EQ(count_of(output, "key 120\n"), PASTED);
    EXPECT_NE(output.find("key 113\n"), std::string::npos);
    EXPECT_EQ(session.controls(), IDENTIFY) << "asked again after the reopen";
}

// --- A host, or the program by KEYECHO_NO_QUERIES, says no: nothing is asked
// or turned on, nothing written but the mode, and no close waits.

TEST(SaysNo, HostIsAskedNothing) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"read", "return", "legacy:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x1b[A"));
    ASSERT_TRUE(shows_keys(session, {224, 72}));
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(shows_keys(session, {'q'}));
    ASSERT_TRUE(session.type("ls"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.controls(), "");
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.unread_input(), "ls");
}

TEST(SaysNo, ProgramByItsEnvironmentIsAskedNothing) {
    PtySession session({.answers = Answers::SCRIPTED, .environment = {"KEYECHO_NO_QUERIES=1"}});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("ab~"));
    const auto ending = session.press_until_end('q');
    ASSERT_TRUE(ending) << "the program did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.controls(), "");
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

} // namespace
} // namespace keyecho::e2e
