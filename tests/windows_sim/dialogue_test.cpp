// The dialogue on the Windows console layer, as the Windows program runs it:
// the process-wide key input on the console, closed at the end. The key
// scenarios are the POSIX end-to-end tests' own, typed as console records;
// the transcript must be the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "e2e/dialogue_texts.h"
#include "keyecho/console.h"
#include "keys/key_input.h"
#include "support/captured_file.h"
#include "support/dialogue_scenarios.h"

// After the project's headers: <windows.h> defines macros named like their
// constants.
#include "windows_sim/keystrokes.h"
#include "windows_sim/simulated_console.h"

namespace keyecho::winsim {
namespace {

using e2e::as_shown;
using e2e::CLOSING_PROMPT;
using e2e::PROMPT;
using e2e::report_text;
using scenarios::DialogueScenario;

struct Transcript {
    int status;
    std::string out; // as the terminal shows it
    std::string err;
};

// The dialogue as the program's main() runs it, with a UTF-8 terminal's
// display, so that what it writes is what the POSIX tests' terminal receives.
Transcript run_program() {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = run_dialogue(process_key_input(), out, err, DisplayEncoding::UTF8);
    close_console_input();
    return {status, as_shown(testing::read_back(out)), testing::read_back(err)};
}

// The console is left as the program found it: the caller's mode, no handle
// open, each read made in raw mode, and no key typed that went unread (the
// release of the last key pressed is still on its way when the program ends).
void expect_console_given_back(const SimulatedConsole& console) {
    EXPECT_EQ(console.mode(), DEFAULT_MODE);
    EXPECT_EQ(console.open_handles(), 0U);
    EXPECT_EQ(console.calls_to("CloseHandle").size(), 1U);
    for (const Call& read : console.calls_to("ReadConsoleInputW")) EXPECT_EQ(read.mode, 0U);
    EXPECT_FALSE(console.waited_forever()) << "read when no key was coming";
    for (const INPUT_RECORD& left : console.buffer())
        EXPECT_FALSE(left.EventType == KEY_EVENT && left.Event.KeyEvent.bKeyDown) << "a key press went unread";
}

class KeysOnTheConsole : public ::testing::TestWithParam<DialogueScenario> {
protected:
    SimulatedConsole& console = simulated_console();
    void SetUp() override { console.reset(); }
    void TearDown() override { console.reset(); }
};

// Each step is typed once the program waits for it, as the POSIX tests type
// it once the program has echoed the step before.
TEST_P(KeysOnTheConsole, AreEchoedAndReportedAsOnATerminal) {
    const DialogueScenario& c = GetParam();
    std::string echo;
    for (const scenarios::Step& step : c.steps) {
        console.type_when_waited_for(keystrokes(step.keys));
        echo += step.echo;
    }
    console.type_when_waited_for(keystroke(scenarios::END_KEY.console));
    console.type_when_waited_for(keystroke(scenarios::ANSWER_KEY.console));

    const Transcript t = run_program();
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.err, "");
    EXPECT_EQ(t.out, as_shown(PROMPT) + echo + as_shown(report_text(c.report)) + CLOSING_PROMPT);
    expect_console_given_back(console);
}

INSTANTIATE_TEST_SUITE_P(WindowsConsole, KeysOnTheConsole, ::testing::ValuesIn(scenarios::dialogue_scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

class DialogueOnTheConsole : public ::testing::Test {
protected:
    SimulatedConsole& console = simulated_console();
    void SetUp() override { console.reset(); }
    void TearDown() override { console.reset(); }
};

// Keys typed with the end key, before the closing prompt, must not answer
// it: they are discarded and a fresh key is awaited.
TEST_F(DialogueOnTheConsole, KeysAfterTheEndKeyAreDiscardedAndAFreshKeyIsAwaited) {
    console.type_when_waited_for(keystrokes(scenarios::typed("~xyz")));
    console.type_when_waited_for(keystroke(scenarios::ANSWER_KEY.console));

    const Transcript t = run_program();
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.out, as_shown(PROMPT) + as_shown(report_text({})) + CLOSING_PROMPT);
    expect_console_given_back(console);
}

// Without a console (CreateFileA("CONIN$") fails, as in a process with none
// attached) the program does not wait: it reports the empty text, says why
// on one line, and ends with status 1.
TEST_F(DialogueOnTheConsole, NoConsoleEndsAtOnceWithStatusOneAndSaysWhy) {
    console.faults.no_console = true;
    const Transcript t = run_program();
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.out, as_shown(PROMPT + report_text({})));
    EXPECT_EQ(t.err, "keyecho: no console to read keys from\n");
    EXPECT_EQ(console.call_names(), std::vector<std::string>{"CreateFileA"});
}

} // namespace
} // namespace keyecho::winsim
