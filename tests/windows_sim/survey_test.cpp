// keyecho --check on the Windows console layer, as the program runs it: the
// verdicts are about the console's own records, each key press arriving with
// its modifiers going down first and its release after.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dialogue/survey.h"
#include "keys/console_device.h"
#include "keys/terminal_modes.h"
#include "support/captured_file.h"
#include "support/dialogue_scenarios.h"

// After the project's headers: <windows.h> defines macros named like their
// constants.
#include "windows_sim/keystrokes.h"
#include "windows_sim/simulated_console.h"

namespace keyecho::winsim {
namespace {

class SurveyOnTheConsole : public ::testing::Test {
protected:
    SimulatedConsole& console = simulated_console();
    void SetUp() override { console.reset(); }
    void TearDown() override { console.reset(); }
};

// F1 exact; Space skips F2; F4 pressed for F3 is F4; Ctrl+F1 where Ctrl
// and F1 are both held, then Ctrl+C stops: the report of the four, the
// console as it was.
TEST_F(SurveyOnTheConsole, JudgesTheRecordsAndStopsOnCtrlC) {
    const scenarios::ConsoleKey f4{0x73, 0x3E, 0, 0};
    const scenarios::ConsoleKey f4_with_ctrl{0x73, 0x3E, 0, LEFT_CTRL_PRESSED};
    console.type_when_waited_for(keystroke(scenarios::F1.console));
    console.type_when_waited_for(keystroke(scenarios::text_key(' ').console));
    console.type_when_waited_for(keystroke(f4));
    console.type_when_waited_for(keystroke(f4_with_ctrl));
    console.type_when_waited_for(keystroke(scenarios::CTRL_C.console));

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    SurveySettings settings;
    settings.groups = group_bit(SurveyGroup::FUNCTION);
    EXPECT_EQ(run_survey(platform_console_device(), settings, out, nullptr, err), 0);
    EXPECT_EQ(testing::read_back(err), "");
    EXPECT_EQ(testing::read_back(out),
              "Terminal: TERM=(unset)\n"
              "F1                     exact           0 59       scan 59  flags 0x0000\n"
              "F2                     skipped\n"
              "F3                     arrives as F4   0 62       scan 62  flags 0x0000\n"
              "F4                     arrives as Ctrl+F4  0 97   scan 62  flags 0x0008\n"
              "\n"
              "Stopped after 4 of 48 keys.\n"
              "Key protocol: console key records\n"
              "F1-F12: 2 arrive as another key (F3, F4): the console reported these keys with\n"
              "  the codes of the keys they arrive as.\n"
              "1 exact, 2 arrive as another key, 0 give nothing, 0 not sent, 1 skipped (of 4)\n");

    EXPECT_EQ(console.mode(), DEFAULT_MODE);
    EXPECT_EQ(console.open_handles(), 0U);
    EXPECT_FALSE(console.waited_forever());
}

TEST_F(SurveyOnTheConsole, WithoutAConsoleSaysSoAndExitsWithOne) {
    console.faults.no_console = true;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(run_survey(platform_console_device(), {}, out, nullptr, err), 1);
    EXPECT_EQ(testing::read_back(out), "");
    EXPECT_EQ(testing::read_back(err), "keyecho: no console to read keys from\n");
}

} // namespace
} // namespace keyecho::winsim
