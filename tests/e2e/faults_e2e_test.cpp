// The program under the things that go wrong around a terminal program:
// signals from outside, output that has nowhere to go, being stopped and
// resumed, the terminal hanging up. Whatever happens, the terminal ends up in
// the mode it had, and the program neither hangs nor spins.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "e2e/pty_session.h"

namespace keyecho::e2e {
namespace {

// Starts a session and types a couple of keys, so the program is in raw mode
// and waiting for the next one.
void start_typing(PtySession& session) {
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("ab"));
    ASSERT_TRUE(session.wait_for_screen("ab"));
}

// --- Signals that end the process by default, sent while it waits for a key.

struct FatalSignalCase {
    const char* name;
    int signal_number;
};

void PrintTo(const FatalSignalCase& c, std::ostream* os) { *os << c.name; }

// Every signal whose default action ends the process on Linux, the
// real-time ones at both ends of their range and in between.
const FatalSignalCase FATAL_SIGNAL_CASES[] = {
    {"Sighup", SIGHUP},
    {"Sigint", SIGINT},
    {"Sigquit", SIGQUIT},
    {"Sigill", SIGILL},
    {"Sigtrap", SIGTRAP},
    {"Sigabrt", SIGABRT},
    {"Sigbus", SIGBUS},
    {"Sigfpe", SIGFPE},
    {"Sigusr1", SIGUSR1},
    {"Sigsegv", SIGSEGV},
    {"Sigusr2", SIGUSR2},
    {"Sigpipe", SIGPIPE},
    {"Sigalrm", SIGALRM},
    {"Sigterm", SIGTERM},
    {"Sigstkflt", SIGSTKFLT},
    {"Sigxcpu", SIGXCPU},
    {"Sigxfsz", SIGXFSZ},
    {"Sigvtalrm", SIGVTALRM},
    {"Sigprof", SIGPROF},
    {"Sigio", SIGIO},
    {"Sigpwr", SIGPWR},
    {"Sigsys", SIGSYS},
    {"Sigrtmin", SIGRTMIN},
    {"SigrtminPlus5", SIGRTMIN + 5},
    {"SigrtmaxMinus1", SIGRTMAX - 1},
    {"Sigrtmax", SIGRTMAX},
};

class FatalSignal : public ::testing::TestWithParam<FatalSignalCase> {};

// The far end is st (by TERM), which does not say its kind and gets
// keypad-transmit once it has answered, so that the handler has a mode to
// turn off; with nothing more asked, no answer is due when the signal comes.
TEST_P(FatalSignal, RestoresTheTerminalThenDiesOfIt) {
    PtySession session({.term = "st-256color"});
    ASSERT_NO_FATAL_FAILURE(start_typing(session));
    ASSERT_TRUE(session.wait_for_control("\x1b[?1h\x1b=")) << ::testing::PrintToString(session.controls());
    session.send_signal(GetParam().signal_number);
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running after the signal";

    EXPECT_TRUE(ending->killed_by(GetParam().signal_number)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    const std::string keypad_off = "\x1b[?1l\x1b>";
    EXPECT_TRUE(session.controls().ends_with(keypad_off))
        << "keypad-transmit left on" << ::testing::PrintToString(session.controls());
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FatalSignal, ::testing::ValuesIn(FATAL_SIGNAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Output to a pipe whose reader has gone: the first write kills it.

struct BrokenPipeCase {
    const char* name;
    std::string keys;
    bool needs_last_key; // the dialogue must reach its end before anything is written
};

void PrintTo(const BrokenPipeCase& c, std::ostream* os) { *os << c.name; }

class BrokenPipe : public ::testing::TestWithParam<BrokenPipeCase> {};

TEST_P(BrokenPipe, RestoresTheTerminalThenDiesOfSigpipe) {
    PtySession session({.output = Output::BROKEN_PIPE});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.type(GetParam().keys));
    const auto ending = GetParam().needs_last_key ? session.press_until_end('q') : session.wait_for_end();
    ASSERT_TRUE(ending) << "still running";

    EXPECT_TRUE(ending->killed_by(SIGPIPE)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, BrokenPipe,
                         ::testing::Values(
                             // Output to a pipe is written in blocks: enough bells to fill one
                             // make the first write happen in the key loop, in raw mode.
                             BrokenPipeCase{"WhileReadingKeys", std::string(5000, 'x'), false},
                             // A short dialogue is written only at exit.
                             BrokenPipeCase{"AtExit", "ab~", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Output that goes nowhere: every mode still runs to its end, then says
// that its output could not be written, and fails.

struct LostOutputCase {
    const char* name;
    Output output;
    const char* reason; // as strerror() gives it
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.name; }

const LostOutputCase LOST_OUTPUTS[] = {
    {"Closed", Output::CLOSED, "Bad file descriptor"},
    {"DevFull", Output::DEV_FULL, "No space left on device"},
    // SIGPIPE ignored, as some shells and supervisors start programs.
    {"BrokenPipe", Output::BROKEN_PIPE, "Broken pipe"},
};

struct ModeCase {
    const char* name;
    const char* argument; // none for the dialogue
    const char* ready;    // on the screen before the keys are typed
    const char* keys;     // to the end of the run
};

const ModeCase MODES[] = {
    {"Dialogue", nullptr, nullptr,
     "ab\x7f"
     "c\r~"},
    {"Keys", "--keys", nullptr, "a\x03\x03"},
    {"Check", "--check=editing", "Press Enter", "\x03"},
};

class OutputGoesNowhere : public ::testing::TestWithParam<std::tuple<ModeCase, LostOutputCase>> {};

TEST_P(OutputGoesNowhere, RunGoesToItsEndAndFailsSayingWhy) {
    const auto& [mode, lost] = GetParam();
    std::vector<std::string> command = {"/bin/sh", "-c", R"(trap '' PIPE; exec "$0" "$@")", KEYECHO_BINARY};
    if (mode.argument != nullptr) command.emplace_back(mode.argument);
    PtySession session({.command = command, .output = lost.output, .errors = Output::CAPTURED});
    ASSERT_TRUE(session.wait_until_raw());
    if (mode.ready != nullptr) {
        ASSERT_TRUE(session.wait_for_screen(mode.ready)) << ::testing::PrintToString(session.screen());
    }
    ASSERT_TRUE(session.type(mode.keys));
    const auto ending = mode.argument == nullptr ? session.press_until_end('q') : session.wait_for_end();
    ASSERT_TRUE(ending) << "still running";

    EXPECT_TRUE(ending->exited_with(1)) << *ending << "; standard error: " << session.captured_errors();
    EXPECT_EQ(session.captured_errors(), std::string("keyecho: cannot write output: ") + lost.reason + "\n");
    // Nothing meant for standard output may reach the terminal, not even
    // when the terminal, opened with descriptor 1 free, could have taken it.
    if (mode.argument == nullptr) {
        EXPECT_EQ(session.screen(), "");
    }
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, OutputGoesNowhere,
                         ::testing::Combine(::testing::ValuesIn(MODES), ::testing::ValuesIn(LOST_OUTPUTS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// --- Stopped and resumed, as a shell does with a job.

// The rest of a dialogue begun by start_typing(): keys work as before (Enter
// still arrives as 13 and counts as a newline), the dialogue ends normally
// and the terminal is given back.
void finish_typing(PtySession& session) {
    ASSERT_TRUE(session.type("c\r~"));
    const auto ending = session.answer_and_wait_for_end(CLOSING_PROMPT, 'q');
    ASSERT_TRUE(ending) << "the dialogue did not end; screen: " << ::testing::PrintToString(session.screen())
                        << "; terminal raw: " << is_raw(session.mode_now());

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.screen(),
              as_shown(PROMPT + "abc\n" + report_text({"abc\n", 4, 0, 1, {3, 0, 0, 0, 3}})) + CLOSING_PROMPT);
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

TEST(StopAndContinue, TerminalIsGivenBackWhileStoppedAndTakenAgainAfter) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(start_typing(session));

    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_stopped()) << "did not stop";
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now())) << "while stopped";

    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_until_continued());
    ASSERT_TRUE(session.wait_until_raw()) << "not raw again after resuming";
    EXPECT_TRUE(is_raw(session.mode_now()));

    ASSERT_NO_FATAL_FAILURE(finish_typing(session));
    EXPECT_EQ(session.unread_input(), "");
}

// A program that leads its own session (started by a terminal emulator
// directly, with no shell) cannot be stopped: the kernel discards stop
// signals for a process group with no parent in the session to resume it.
// The program then carries on, and must carry on in raw mode.
TEST(StopAndContinue, StopThatCannotHappenLeavesTheProgramReadingRawKeys) {
    PtySession session({.launch = Launch::AS_SESSION_LEADER});
    ASSERT_NO_FATAL_FAILURE(start_typing(session));

    session.send_signal(SIGTSTP);
    // The program hands the terminal back for the stop it asks for, and must
    // take it again when the stop does not come.
    ASSERT_TRUE(session.wait_until_raw())
        << "terminal left out of raw mode after the stop signal; raw now: " << is_raw(session.mode_now());

    ASSERT_NO_FATAL_FAILURE(finish_typing(session));
}

// --- The terminal hangs up while the program waits for a key.

struct HangupCase {
    const char* name;
    ShellOnHangup shell;
};

void PrintTo(const HangupCase& c, std::ostream* os) { *os << c.name; }

class HangUp : public ::testing::TestWithParam<HangupCase> {};

TEST_P(HangUp, ProgramEndsPromptlyWithoutSpinning) {
    PtySession session({.errors = Output::CAPTURED, .on_hangup = GetParam().shell});
    ASSERT_NO_FATAL_FAILURE(start_typing(session));
    session.hang_up();
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running " << std::chrono::duration_cast<std::chrono::seconds>(HANG_TIMEOUT).count()
                        << " s after the hang-up";

    std::cerr << "[ figures  ] CPU time of the whole run, hang-up included: " << ending->cpu_seconds << " s\n";
    ::testing::Test::RecordProperty("cpu_seconds", std::to_string(ending->cpu_seconds));
    // A program polling a dead terminal would burn a second in well under
    // the time it is given.
    EXPECT_LT(ending->cpu_seconds, 1.0);

    // Without SIGHUP the program finds the terminal gone when it reads: it
    // reports, says so on one line, and ends with the status for no
    // console. A SIGHUP passed on may come first and end it instead.
    const bool sighup_may_come = GetParam().shell == ShellOnHangup::FORWARDS;
    const std::string errors = session.captured_errors();
    if (sighup_may_come && ending->killed_by(SIGHUP)) return;
    EXPECT_TRUE(ending->exited_with(1)) << *ending << "; standard error: " << errors;
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line: " << errors;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, HangUp,
                         ::testing::Values(
                             // The usual case: the shell passes SIGHUP on to its job.
                             HangupCase{"ShellForwardsSighup", ShellOnHangup::FORWARDS},
                             // Nobody signals the program.
                             HangupCase{"NobodySignalsTheProgram", ShellOnHangup::KEEPS}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace keyecho::e2e
