// The key input as a library inside another program (tests/e2e/key_host.c, a
// C program) on a pseudo-terminal: the terminal is given back when the host
// forgets to close, the host's own signal handling is left alone, and the
// timed read and the host's own event loop on the descriptor give the keys.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/far_end_answers.h"
#include "e2e/host_session.h"
#include "e2e/pty_session.h"
#include "keys/terminal_modes.h"

namespace keyecho::e2e {
namespace {

// --- A host that never closes the console.

class HostWithoutClose : public ::testing::TestWithParam<const char*> {};

TEST_P(HostWithoutClose, GetsItsTerminalBackAtExit) {
    PtySession session({.command = host({"read", GetParam()})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    EXPECT_TRUE(is_raw(session.mode_now()));
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    quit_and_check_terminal(session);
    EXPECT_TRUE(session.mode_now().c_lflag & ICANON);
    EXPECT_TRUE(session.mode_now().c_lflag & ECHO);
}

// A child forked from the host shares the terminal, and ends while the host
// still reads keys: the terminal must stay raw for the host.
TEST(HostWithoutCloseFork, ChildThatExitsLeavesTheTerminalRawForTheHost) {
    PtySession session({.command = host({"read", "return", "fork:0"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(session.wait_for_screen("child ended")) << ::testing::PrintToString(session.screen());
    EXPECT_TRUE(is_raw(session.mode_now()));
    ASSERT_TRUE(session.type("b"));
    ASSERT_TRUE(shows_keys(session, {'b'}));
    quit_and_check_terminal(session);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, HostWithoutClose, ::testing::Values("return", "exit"), [](const auto& info) {
    return std::string(info.param) == "return" ? "ReturnFromMain" : "Exit";
});

// --- Signals the host handles, ignores or leaves at their default.

struct SignalCase {
    const char* name;
    std::string disposition; // key_host's argument, empty for none
    int signal_number;
    bool host_catches; // its handler runs and it lives on
    bool kills;        // it dies of the signal
};

const SignalCase SIGNAL_CASES[] = {
    {"OwnSigusr1Handler", "handle:10", SIGUSR1, true, false},
    {"OwnSigintHandler", "handle:2", SIGINT, true, false},
    {"OwnSigalrmHandler", "handle:14", SIGALRM, true, false},
    {"OwnSigtstpHandler", "handle:20", SIGTSTP, true, false},
    {"IgnoredSigusr2", "ignore:12", SIGUSR2, false, false},
    {"IgnoredSigint", "ignore:2", SIGINT, false, false},
    {"DefaultSigusr1", "", SIGUSR1, false, true},
    {"DefaultSigterm", "", SIGTERM, false, true},
};

inline void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class HostSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(HostSignal, HostKeepsItsDispositionAndGetsItsTerminalBack) {
    const SignalCase& c = GetParam();
    static_assert(SIGUSR1 == 10 && SIGUSR2 == 12 && SIGALRM == 14 && SIGTSTP == 20, "the numbers key_host is given");
    std::vector<std::string> command = host({"timeout", "return"});
    if (!c.disposition.empty()) command.push_back(c.disposition);
    PtySession session({.command = command});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));

    session.send_signal(c.signal_number);
    if (c.kills) {
        const auto ending = session.wait_for_end();
        ASSERT_TRUE(ending) << "still running after the signal";
        EXPECT_TRUE(ending->killed_by(c.signal_number)) << *ending;
        EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
        return;
    }
    if (c.host_catches) {
        ASSERT_TRUE(session.wait_for_screen("caught " + std::to_string(c.signal_number)))
            << ::testing::PrintToString(session.screen());
    }
    // The host lives on, still reading keys raw.
    ASSERT_TRUE(session.type("b"));
    ASSERT_TRUE(shows_keys(session, {'b'}));
    EXPECT_TRUE(is_raw(session.mode_now()));
    quit_and_check_terminal(session);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, HostSignal, ::testing::ValuesIn(SIGNAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A handler the host installs after keyecho has taken the signal replaces
// keyecho's, and closing the console leaves it in place: the host raises the
// signal after the close and must catch it.
TEST(HostSignalLate, HandlerInstalledAfterTheFirstReadSurvivesTheClose) {
    PtySession session({.command = host({"read", "close", "late:10"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    session.send_signal(SIGUSR1);
    ASSERT_TRUE(session.wait_for_screen("caught 10")) << ::testing::PrintToString(session.screen());
    ASSERT_NO_FATAL_FAILURE(quit_and_check_terminal(session));
    EXPECT_TRUE(session.wait_for_screen("caught 10")) << ::testing::PrintToString(session.screen());
}

// --- Waiting with a time limit, and on the descriptor in the host's own loop.

class HostWaits : public ::testing::TestWithParam<const char*> {};

TEST_P(HostWaits, KeysAndTwoCodeKeysAndALoneEscapeArriveWhole) {
    PtySession session({.command = host({GetParam(), "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    if (std::string(GetParam()) == "timeout") {
        ASSERT_TRUE(session.wait_for_screen("timed out")) << ::testing::PrintToString(session.screen());
    }
    ASSERT_TRUE(session.type("\x1b[Ax"));
    ASSERT_TRUE(shows_keys(session, {224, 72, 'x'}));
    ASSERT_TRUE(session.type("\x1b")); // the Escape key: decided once nothing follows
    ASSERT_TRUE(shows_keys(session, {27}));
    ASSERT_TRUE(session.type("\x1b[15~")); // F5, a sequence with parameters
    ASSERT_TRUE(shows_keys(session, {0, 63}));
    quit_and_check_terminal(session);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, HostWaits, ::testing::Values("timeout", "select"), [](const auto& info) {
    return std::string(info.param) == "timeout" ? "TimedRead" : "OwnSelectLoop";
});

bool kitty_pushed(const std::array<int, TERMINAL_MODE_COUNT>& depth) {
    for (std::size_t row = 0; row < TERMINAL_MODES.size(); ++row)
        if (pushes_kitty_flags(TERMINAL_MODES[row].mode) && depth[row] > 0) return true;
    return false;
}

// Whether every mode turned on (keypad-transmit, the kitty protocol's push,
// and the rest of the table) is turned off before it is on again, and none
// is left on: the terminal's own kitty flag stack ends as it began.
::testing::AssertionResult modes_balanced(const std::string& controls) {
    std::array<int, TERMINAL_MODE_COUNT> depth{};
    for (std::size_t at = 0; at < controls.size();) {
        bool matched = false;
        for (std::size_t row = 0; row < TERMINAL_MODES.size() && !matched; ++row) {
            for (const bool on : {true, false}) {
                // A mode whose undo writes its enable again is undone by it once on.
                const bool undoes_itself = TERMINAL_MODES[row].enable == TERMINAL_MODES[row].undo;
                if (undoes_itself && on == (depth[row] == 1)) continue;
                // The kitty pushes share their pop: it undoes the one that is on.
                if (!on && depth[row] == 0 && pushes_kitty_flags(TERMINAL_MODES[row].mode) && kitty_pushed(depth))
                    continue;
                const std::string_view bytes = on ? TERMINAL_MODES[row].enable : TERMINAL_MODES[row].undo;
                if (controls.compare(at, bytes.size(), bytes) != 0) continue;
                depth[row] += on ? 1 : -1;
                if (depth[row] < 0 || depth[row] > 1)
                    return ::testing::AssertionFailure()
                           << TERMINAL_MODES[row].name << " turned " << (on ? "on" : "off") << " twice at byte " << at
                           << " of " << ::testing::PrintToString(controls);
                at += bytes.size();
                matched = true;
                break;
            }
        }
        if (!matched) ++at; // a question to the terminal
    }
    for (std::size_t row = 0; row < TERMINAL_MODES.size(); ++row)
        if (depth[row] != 0) return ::testing::AssertionFailure() << TERMINAL_MODES[row].name << " left on";
    return ::testing::AssertionSuccess();
}

// A stack overflow in the thread that opened the console (after closing and
// opening it many times) still has a stack to restore the terminal on.
TEST(HostThreads, StackOverflowInTheReadingThreadGivesTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer moves large stack frames off the stack: nothing overflows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer moves large stack frames off the stack: nothing overflows";
#endif
#endif
    PtySession session({.command = host({"thread", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("o"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running";
    EXPECT_TRUE(ending->killed_by(SIGSEGV)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_TRUE(modes_balanced(session.controls()));
}

// --- Stops and continues in a storm, on a terminal that speaks the kitty
// protocol: however they fall, each push of its flags meets one pop.

TEST(HostStopStorm, KittyPushesMeetTheirPops) {
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"timeout", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control("\x1b[?u"));
    // The far end's answers: kitty flags 0, its kind, and the fence.
    ASSERT_TRUE(session.type("\x1b[?0u\x1b[>1;4000;29c\x1b[?62;c"));
    ASSERT_TRUE(session.wait_for_control("\x1b[>5u"));
    ASSERT_TRUE(session.type("\x1b[?1u\x1b[?62;c")); // the protocol is in effect
    for (int round = 0; round < 50; ++round) {
        session.send_signal(SIGTSTP);
        session.send_signal(SIGCONT);
    }
    // A stop may outlast the last continue; the key is read once it runs.
    ASSERT_TRUE(session.type("q"));
    std::optional<Ending> ending;
    for (const Clock::time_point deadline = Clock::now() + HANG_TIMEOUT; !ending && Clock::now() < deadline;) {
        ::kill(session.program_pid(), SIGCONT); // fails once it has ended: nothing to continue then
        ending = session.wait_for_end(milliseconds(100));
    }
    ASSERT_TRUE(ending) << "did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_TRUE(modes_balanced(session.controls()));
}

// --- Terminals with forms of their own: the codes the library gives for
// them once the far end has answered as the terminal does, and the modes
// its answers called for undone at the end.

struct OwnFormsCase {
    const char* name;
    std::string_view answers;
    std::string mode_on; // waited for before the keys are typed (empty: none)
    std::string keys;
    std::vector<int> codes;
};

void PrintTo(const OwnFormsCase& c, std::ostream* os) { *os << c.name; }

class HostOnTerminalWithOwnForms : public ::testing::TestWithParam<OwnFormsCase> {};

TEST_P(HostOnTerminalWithOwnForms, KeysGiveTheConsolesCodesAndTheModesAreUndone) {
    const OwnFormsCase& c = GetParam();
    PtySession session({.answers = Answers::SCRIPTED, .command = host({"timeout", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control("\x1b[c"));
    ASSERT_TRUE(session.type(std::string(c.answers)));
    if (!c.mode_on.empty()) {
        ASSERT_TRUE(session.wait_for_control(c.mode_on)) << ::testing::PrintToString(session.controls());
    }
    ASSERT_TRUE(session.type(c.keys));
    for (const int code : c.codes) ASSERT_TRUE(shows_keys(session, {code}));
    quit_and_check_terminal(session);
    EXPECT_TRUE(modes_balanced(session.controls()));
    EXPECT_TRUE(session.controls().ends_with(c.mode_on)) << ::testing::PrintToString(session.controls());
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, HostOnTerminalWithOwnForms,
    ::testing::Values(
        // Alt+F1 and Alt+F4 as "CSI O 3 P" and "CSI O 3 S"; a lone "CSI O"
        // before a letter is dropped and the letter kept.
        OwnFormsCase{
            "ModifierAfterCsiO", CSI_O_FUNCTION_KEYS_ANSWERS, "", "\x1b[O3P\x1b[O3S\x1b[Oa", {0, 104, 0, 107, 'a'}},
        // Ctrl+Up, Ctrl+Down, Ctrl+Right, Ctrl+Left, then Up.
        OwnFormsCase{"CtrlFlipsArrows",
                     CTRL_FLIPS_ARROWS_ANSWERS,
                     "\x1b[?1l",
                     "\x1bOA\x1bOB\x1bOC\x1bOD\x1b[A",
                     {224, 141, 224, 145, 224, 116, 224, 115, 224, 72}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Many descriptors open: the terminal's number is past what select() takes.

TEST(HostWithManyFiles, TimedReadWaitsAndGivesKeys) {
    PtySession session({.command = host({"timeout", "return", "files:1100"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_screen("timed out")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x1b[Aa"));
    ASSERT_TRUE(shows_keys(session, {224, 72, 'a'}));
    quit_and_check_terminal(session);
}

// --- In the background: the shell has taken the terminal back.

// The mode is put back from the background without the process being
// stopped for it (SIGTTOU), and the process dies of the signal.
TEST(HostInBackground, FatalSignalRestoresTheTerminalAndKills) {
    PtySession session({.command = host({"timeout", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_screen("timed out")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.move_to_background());
    session.send_signal(SIGTERM);
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running; stopped " << session.stop_count() << " times";
    EXPECT_TRUE(ending->killed_by(SIGTERM)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_TRUE(modes_balanced(session.controls()));
}

// Continued in the background (a shell's bg), the terminal stays the
// shell's; brought to the foreground, it is raw again.
TEST(HostInBackground, ContinueTakesTheTerminalOnlyInTheForeground) {
    PtySession session({.command = host({"timeout", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_stopped());
    ASSERT_TRUE(session.move_to_background());
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_until_continued());
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now())) << "taken from the background";

    ASSERT_TRUE(session.bring_to_foreground());
    ASSERT_TRUE(session.wait_until_raw()) << "not raw again in the foreground";
    ASSERT_TRUE(session.type("b"));
    ASSERT_TRUE(shows_keys(session, {'b'}));
    quit_and_check_terminal(session);
    EXPECT_EQ(session.stop_count(), 1) << "stopped again for taking the terminal in the background";
}

// A host that ignores SIGTTIN is refused its reads in the background (EIO):
// no key for now, and the key comes once it is in the foreground again.
TEST(HostInBackground, ReadRefusedThereIsNoKeyYetNotTheEnd) {
    PtySession session({.command = host({"timeout", "return", "ignore:21"})});
    static_assert(SIGTTIN == 21, "the number key_host is given");
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    ASSERT_TRUE(session.move_to_background());
    ASSERT_TRUE(session.type("x"));
    ASSERT_TRUE(session.wait_for_screen("timed out")) << ::testing::PrintToString(session.screen());

    ASSERT_TRUE(session.bring_to_foreground());
    ASSERT_TRUE(shows_keys(session, {'x'}));
    quit_and_check_terminal(session);
}

// --- Closed and opened again: nothing of the last opening carries over.

TEST(HostReopens, HalfASequenceReadBeforeTheCloseIsGone) {
    PtySession session({.command = host({"timeout", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("r\x1b["));
    ASSERT_TRUE(session.wait_for_screen("reopened")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("A"));
    ASSERT_TRUE(shows_keys(session, {'A'}));
    quit_and_check_terminal(session);
}

// --- Threads: the console opened, closed and opened again in a thread that
// is not the first, while signals reach whichever thread the system picks.

TEST(HostThreads, StopsAndAFatalSignalGiveTheTerminalBackWhileAnotherThreadReopens) {
    PtySession session({.command = host({"thread", "return"})});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    for (int round = 0; round < 5; ++round) {
        session.send_signal(SIGTSTP);
        ASSERT_TRUE(session.wait_until_stopped()) << "round " << round;
        EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now())) << "raw while stopped, round " << round;
        session.send_signal(SIGCONT);
        ASSERT_TRUE(session.wait_until_continued()) << "round " << round;
    }
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(shows_keys(session, {'a'}));
    session.send_signal(SIGTERM);
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running after the signal";
    EXPECT_TRUE(ending->killed_by(SIGTERM)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_TRUE(modes_balanced(session.controls()));
}

} // namespace
} // namespace keyecho::e2e
