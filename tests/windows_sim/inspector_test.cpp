// The key inspector (--keys) on the Windows console layer, as the program
// runs it: on the platform's console device, which it opens, reads and closes
// itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogue/inspector.h"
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

class InspectorOnTheConsole : public ::testing::Test {
protected:
    SimulatedConsole& console = simulated_console();
    void SetUp() override { console.reset(); }
    void TearDown() override { console.reset(); }
};

// Each record read gives one line with its scan code and control-key flags
// (records that are no key event none), and Ctrl+C twice ends it with the
// console as it was.
TEST_F(InspectorOnTheConsole, ShowsEachRecordAndEndsOnCtrlCTwice) {
    console.type_when_waited_for({down(scenarios::UP.console), mouse_click()});
    console.type_when_waited_for(keystroke(scenarios::CTRL_C.console));
    console.type_when_waited_for({down(scenarios::CTRL_C.console)});

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(run_inspector(platform_console_device(), out, err), 0);
    const std::string shown = testing::read_back(out);
    EXPECT_EQ(testing::read_back(err), "");

    const std::vector<std::string> lines = {
        "Up                      224 72      scan 72  flags 0x0100\n",
        "Ctrl                    (nothing)   scan 29  flags 0x0008\n",
        "Ctrl+C                  3           scan 46  flags 0x0008\n",
        "Ctrl+C released         (nothing)   scan 46  flags 0x0008\n",
        "Ctrl released           (nothing)   scan 29  flags 0x0000\n",
        "Ctrl+C                  3           scan 46  flags 0x0008\n",
    };
    std::string expected;
    for (const std::string& line : lines) expected += line;
    ASSERT_NE(shown.find('\n'), std::string::npos);
    EXPECT_EQ(shown.substr(shown.find('\n') + 1), expected);
    EXPECT_NE(shown.substr(0, shown.find('\n')).find("Key protocol: console key records"), std::string::npos) << shown;

    EXPECT_EQ(console.mode(), DEFAULT_MODE);
    EXPECT_EQ(console.open_handles(), 0U);
    EXPECT_EQ(console.calls_to("CloseHandle").size(), 1U);
    for (const Call& read : console.calls_to("ReadConsoleInputW")) EXPECT_EQ(read.mode, 0U);
    EXPECT_FALSE(console.waited_forever());
}

} // namespace
} // namespace keyecho::winsim
