// The Windows console layer, through the C interface as programs use it, on
// the simulated console: the mode around each read, the peeks behind
// keyecho_key_waiting(), records that give no key, keys that give two codes,
// the timed read, a missing console and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/terminal_modes.h"
#include "support/dialogue_scenarios.h"

// After the project's headers: <windows.h> defines macros named like their
// constants.
#include "windows_sim/keystrokes.h"
#include "windows_sim/simulated_console.h"

namespace keyecho::winsim {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// A caller's own mode, unlike a new console's: putting back a fixed mode
// instead of the saved one would show.
constexpr DWORD CALLERS_MODE = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_INSERT_MODE;

class WindowsConsole : public ::testing::Test {
protected:
    SimulatedConsole& console = simulated_console();

    void SetUp() override { console.reset(CALLERS_MODE); }
    // The process-wide key input outlives each test: it is closed, and a
    // second code left by a failing test is taken, so the next test starts
    // afresh.
    void TearDown() override {
        keyecho_close_console_input();
        console.reset();
        while (keyecho_key_waiting() != 0) keyecho_read_key();
        keyecho_close_console_input();
        console.reset();
    }

    // Every read and wait was made in raw mode (0), and the caller's mode is
    // back.
    void expect_raw_while_reading_and_mode_back(const std::string& what) {
        for (const Call& call : console.calls()) {
            if (call.function == "ReadConsoleInputW" || call.function == "WaitForSingleObject") {
                EXPECT_EQ(call.mode, 0U) << what << ": " << call.function << " in mode " << call.mode;
            }
        }
        EXPECT_EQ(console.mode(), CALLERS_MODE) << what;
    }

    std::vector<DWORD> modes_set() const {
        std::vector<DWORD> modes;
        for (const Call& call : console.calls_to("SetConsoleMode")) modes.push_back(call.argument);
        return modes;
    }
};

// The console is opened once, as the existing console input buffer.
TEST_F(WindowsConsole, OpensTheConsoleInputBufferOnceForReadingAndSettingItsMode) {
    console.type(keystroke(scenarios::text_key('a').console));
    console.type(keystroke(scenarios::text_key('b').console));
    EXPECT_EQ(keyecho_read_key(), 'a');
    EXPECT_EQ(keyecho_read_key(), 'b');
    const std::vector<Call> opens = console.calls_to("CreateFileA");
    ASSERT_EQ(opens.size(), 1U);
    EXPECT_EQ(opens[0].argument, GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(console.open_handles(), 1U);
}

TEST_F(WindowsConsole, EachReadIsRawAndPutsTheCallersModeBack) {
    struct Case {
        const char* name;
        int (*read)();
        Names calls;
    };
    // The character's byte is taken in the code page the console has when
    // the key is read.
    const Names read = {"CreateFileA",       "GetConsoleMode", "SetConsoleMode",
                        "ReadConsoleInputW", "GetConsoleCP",   "SetConsoleMode"};
    const Names wait_then_read = {"CreateFileA",       "GetConsoleMode", "SetConsoleMode", "WaitForSingleObject",
                                  "ReadConsoleInputW", "GetConsoleCP",   "SetConsoleMode"};
    const Case cases[] = {
        {"read_key", [] { return keyecho_read_key(); }, read},
        {"read_key_timeout with time", [] { return keyecho_read_key_timeout(5000); }, wait_then_read},
        {"read_key_timeout(0)", [] { return keyecho_read_key_timeout(0); }, wait_then_read},
        {"read_key_timeout(-1)", [] { return keyecho_read_key_timeout(-1); }, read},
    };
    for (const Case& c : cases) {
        console.reset(CALLERS_MODE);
        console.type({down(scenarios::text_key('z').console)});
        EXPECT_EQ(c.read(), 'z') << c.name;
        EXPECT_EQ(console.call_names(), c.calls) << c.name;
        EXPECT_EQ(modes_set(), (std::vector<DWORD>{0, CALLERS_MODE})) << c.name;
        expect_raw_while_reading_and_mode_back(c.name);
        keyecho_close_console_input();
    }
}

TEST_F(WindowsConsole, AFailedReadStillPutsTheCallersModeBack) {
    struct Case {
        const char* name;
        void (*fault)(SimulatedConsole&);
        int (*read)();
        int expected;
    };
    const Case cases[] = {
        {"ReadConsoleInputW fails", [](SimulatedConsole& c) { c.faults.read = true; },
         [] { return keyecho_read_key(); }, -1},
        {"ReadConsoleInputW reads no record", [](SimulatedConsole& c) { c.faults.read_gives_none = true; },
         [] { return keyecho_read_key(); }, -1},
        {"the console has nothing and never will", [](SimulatedConsole&) {}, [] { return keyecho_read_key(); }, -1},
        {"timed: ReadConsoleInputW fails", [](SimulatedConsole& c) { c.faults.read = true; },
         [] { return keyecho_read_key_timeout(5000); }, -1},
        {"timed: WaitForSingleObject fails", [](SimulatedConsole& c) { c.faults.wait = true; },
         [] { return keyecho_read_key_timeout(5000); }, -1},
        {"timed: nothing comes in time", [](SimulatedConsole&) {}, [] { return keyecho_read_key_timeout(10); },
         KEYECHO_TIMED_OUT},
    };
    for (const Case& c : cases) {
        console.reset(CALLERS_MODE);
        const bool nothing_to_read = std::string(c.name).find("nothing") != std::string::npos;
        if (!nothing_to_read) console.type({down(scenarios::text_key('z').console)});
        c.fault(console);
        EXPECT_EQ(c.read(), c.expected) << c.name;
        EXPECT_EQ(modes_set(), (std::vector<DWORD>{0, CALLERS_MODE})) << c.name;
        expect_raw_while_reading_and_mode_back(c.name);
        keyecho_close_console_input();
    }
}

// A mode that cannot be read is not touched; a raw mode that cannot be set
// leaves the read in the caller's mode, which is what is "put back".
TEST_F(WindowsConsole, ModeFaultsDoNotStopTheRead) {
    console.faults.get_mode = true;
    console.type({down(scenarios::text_key('g').console)});
    EXPECT_EQ(keyecho_read_key(), 'g');
    EXPECT_TRUE(console.calls_to("SetConsoleMode").empty());
    EXPECT_EQ(console.mode(), CALLERS_MODE);
    keyecho_close_console_input();

    console.reset(CALLERS_MODE);
    console.faults.set_mode = true;
    console.type({down(scenarios::text_key('s').console)});
    EXPECT_EQ(keyecho_read_key(), 's');
    EXPECT_EQ(console.mode(), CALLERS_MODE);
    EXPECT_EQ(console.calls_to("ReadConsoleInputW").at(0).mode, CALLERS_MODE);
}

TEST_F(WindowsConsole, KeyWaitingNeitherConsumesNorChangesTheMode) {
    console.type(keystroke(scenarios::UP.console));
    const std::size_t waiting = console.waiting();
    EXPECT_EQ(keyecho_key_waiting(), 1);
    EXPECT_EQ(keyecho_key_waiting(), 1);
    EXPECT_EQ(console.waiting(), waiting);
    EXPECT_EQ(console.mode(), CALLERS_MODE);
    for (const std::string& name : console.call_names()) {
        EXPECT_TRUE(name == "CreateFileA" || name == "GetNumberOfConsoleInputEvents" || name == "PeekConsoleInputW")
            << name;
    }
    EXPECT_EQ(keyecho_read_key(), 224);
    EXPECT_EQ(keyecho_read_key(), 72);
}

// Every record waiting is looked at, not only the first: a key behind
// records that give nothing is still a key waiting.
TEST_F(WindowsConsole, KeyWaitingLooksPastRecordsThatGiveNothing) {
    console.type({up(scenarios::text_key('a').console), mouse_click(), focus_gained()});
    EXPECT_EQ(keyecho_key_waiting(), 0);
    console.type({down(scenarios::text_key('k').console)});
    EXPECT_EQ(keyecho_key_waiting(), 1);
    const std::vector<Call> peeks = console.calls_to("PeekConsoleInputW");
    ASSERT_FALSE(peeks.empty());
    EXPECT_EQ(peeks.back().argument, 4U);
    EXPECT_EQ(console.waiting(), 4U);
}

TEST_F(WindowsConsole, RecordsThatGiveNoKey) {
    struct Case {
        const char* name;
        INPUT_RECORD record;
    };
    const Case cases[] = {
        {"a release", up(scenarios::text_key('a').console)},
        {"a release of a key with two codes", up(scenarios::UP.console)},
        {"Shift alone", down(SHIFT_KEY)},
        {"left Ctrl alone", down(LEFT_CTRL_KEY)},
        {"right Ctrl alone", down(RIGHT_CTRL_KEY)},
        {"left Alt alone", down(LEFT_ALT_KEY)},
        {"right Alt (AltGr) alone", down(RIGHT_ALT_KEY)},
        {"Caps Lock", down(CAPS_LOCK_KEY)},
        {"a mouse click", mouse_click()},
        {"focus", focus_gained()},
        {"a buffer size change", buffer_resized()},
        {"a menu command", menu_command()},
    };
    for (const Case& c : cases) {
        console.reset(CALLERS_MODE);
        console.type({c.record, c.record});
        EXPECT_EQ(keyecho_key_waiting(), 0) << c.name;
        EXPECT_EQ(console.waiting(), 2U) << c.name;
        EXPECT_EQ(keyecho_read_key_timeout(0), KEYECHO_TIMED_OUT) << c.name;
        console.type({c.record, down(scenarios::text_key('k').console)});
        EXPECT_EQ(keyecho_key_waiting(), 1) << c.name;
        EXPECT_EQ(keyecho_read_key(), 'k') << c.name;
        EXPECT_EQ(console.waiting(), 0U) << c.name;
        keyecho_close_console_input();
    }
}

// The second code comes from the next call without touching the console.
TEST_F(WindowsConsole, ARecordThatGivesTwoCodes) {
    struct Case {
        const char* name = nullptr;
        scenarios::ConsoleKey key;
        int first = 0;
        int second = 0;
    };
    const Case cases[] = {
        {"Up", scenarios::UP.console, 224, 72},
        {"F1", scenarios::F1.console, 0, 59},
        {"Ctrl+Left", {0x25, 0x4B, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY}, 224, 115},
        {"Alt+F4", {0x73, 0x3E, 0, LEFT_ALT_PRESSED}, 0, 107},
        {"Shift+F10", {0x79, 0x44, 0, SHIFT_PRESSED}, 0, 93},
    };
    for (const Case& c : cases) {
        console.reset(CALLERS_MODE);
        console.type(keystroke(c.key));
        EXPECT_EQ(keyecho_read_key(), c.first) << c.name;
        const std::size_t calls = console.calls().size();
        EXPECT_EQ(keyecho_key_waiting(), 1) << c.name;
        EXPECT_EQ(keyecho_input_wait_ms(), 0) << c.name;
        EXPECT_EQ(keyecho_read_key(), c.second) << c.name;
        EXPECT_EQ(console.calls().size(), calls) << c.name;
        keyecho_close_console_input();
    }
}

// AltGr is reported as Left Ctrl + Right Alt; with a character in the record
// the character is the key, not a Ctrl or Alt code pair: its byte in the
// console's code page.
TEST_F(WindowsConsole, AltGrCharactersComeThroughAsTheCharacter) {
    struct Case {
        const char* name = nullptr;
        UINT code_page = 0;
        UnicodeKey key;
        int code = 0;
    };
    constexpr DWORD ALT_GR = LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED;
    const Case cases[] = {
        {"AltGr+Q: @ (German layout)", 850, {'Q', 0x10, u'@', ALT_GR}, '@'},
        {"AltGr+7: { (German layout)", 850, {'7', 0x08, u'{', ALT_GR}, '{'},
        {"AltGr+E: the euro sign, 128 in code page 1252", 1252, {'E', 0x12, u'\u20AC', ALT_GR}, 0x80},
        {"AltGr+Shift+key: an acute accent, 180 in 1252", 1252, {0xDE, 0x28, u'\u00B4', ALT_GR | SHIFT_PRESSED}, 0xB4},
        {"AltGr+Shift+key: an acute accent, 239 in 850", 850, {0xDE, 0x28, u'\u00B4', ALT_GR | SHIFT_PRESSED}, 0xEF},
    };
    for (const Case& c : cases) {
        console.reset(CALLERS_MODE);
        console.set_input_code_page(c.code_page);
        console.type(keystroke(c.key));
        EXPECT_EQ(keyecho_key_waiting(), 1) << c.name;
        EXPECT_EQ(keyecho_read_key(), c.code) << c.name;
        EXPECT_EQ(keyecho_read_key_timeout(0), KEYECHO_TIMED_OUT) << c.name << ": a second code";
        keyecho_close_console_input();
    }
}

TEST_F(WindowsConsole, TimedReadWithNothingTypedTimesOut) {
    EXPECT_EQ(keyecho_read_key_timeout(30), KEYECHO_TIMED_OUT);
    const std::vector<Call> waits = console.calls_to("WaitForSingleObject");
    ASSERT_EQ(waits.size(), 1U);
    EXPECT_LE(waits[0].argument, 30U);
    EXPECT_TRUE(console.calls_to("ReadConsoleInputW").empty()) << "a read would block";
    EXPECT_EQ(console.mode(), CALLERS_MODE);

    EXPECT_EQ(keyecho_read_key_timeout(0), KEYECHO_TIMED_OUT);
    EXPECT_EQ(console.calls_to("WaitForSingleObject").back().argument, 0U);
    EXPECT_FALSE(console.waited_forever());
}

TEST_F(WindowsConsole, TimedReadReturnsAKeyTypedDuringTheWait) {
    console.arrive_after(20ms, keystroke(scenarios::text_key('w').console));
    EXPECT_EQ(keyecho_read_key_timeout(60'000), 'w');
    expect_raw_while_reading_and_mode_back("a key typed later");
}

// A record that gives no key wakes the wait; the wait goes on with the time
// left, not the whole time again.
TEST_F(WindowsConsole, TimedReadWaitsOnWithTheTimeLeftAfterARecordThatGivesNothing) {
    console.arrive_after(20ms, {focus_gained()});
    console.arrive_after(40ms, {down(scenarios::F1.console)});
    EXPECT_EQ(keyecho_read_key_timeout(60'000), 0);
    EXPECT_EQ(keyecho_read_key_timeout(0), 59);
    const std::vector<Call> waits = console.calls_to("WaitForSingleObject");
    ASSERT_GE(waits.size(), 2U);
    EXPECT_LE(waits[0].argument, 60'000U);
    for (std::size_t i = 1; i < waits.size(); ++i) EXPECT_LT(waits[i].argument, waits[i - 1].argument);
    expect_raw_while_reading_and_mode_back("records typed later");
}

// No console attached: every call says so at once, and nothing is asked of
// a console again until the input is closed.
TEST_F(WindowsConsole, NoConsole) {
    console.faults.no_console = true;
    EXPECT_EQ(keyecho_read_key(), -1);
    EXPECT_EQ(keyecho_read_key_timeout(1000), -1);
    EXPECT_EQ(keyecho_key_waiting(), 0);
    EXPECT_EQ(keyecho_input_wait_ms(), 0);
    EXPECT_EQ(keyecho_input_fd(), -1);
    EXPECT_EQ(console.call_names(), Names{"CreateFileA"});
    keyecho_close_console_input();
    EXPECT_EQ(console.call_names(), Names{"CreateFileA"}) << "closed a handle it never had";
}

TEST_F(WindowsConsole, CloseReleasesTheHandleOnce) {
    keyecho_close_console_input();
    EXPECT_TRUE(console.calls().empty()) << "closing before any read touches nothing";

    console.type({down(scenarios::text_key('a').console)});
    EXPECT_EQ(keyecho_read_key(), 'a');
    keyecho_close_console_input();
    keyecho_close_console_input();
    const std::vector<Call> closes = console.calls_to("CloseHandle");
    ASSERT_EQ(closes.size(), 1U);
    EXPECT_TRUE(closes[0].succeeded);
    EXPECT_EQ(console.open_handles(), 0U);

    // Reading again opens the console again.
    console.type({down(scenarios::text_key('b').console)});
    EXPECT_EQ(keyecho_read_key(), 'b');
    EXPECT_EQ(console.calls_to("CreateFileA").size(), 2U);
    keyecho_close_console_input();
    for (const Call& close : console.calls_to("CloseHandle")) EXPECT_TRUE(close.succeeded);
    EXPECT_EQ(console.open_handles(), 0U);
}

// The key inspector opens and closes the device itself.
TEST_F(WindowsConsole, TheDeviceClosesItsHandleOnceAndOnlyWhenOpen) {
    ConsoleDevice& device = platform_console_device();
    device.close();
    EXPECT_TRUE(console.calls().empty());
    ASSERT_TRUE(device.open());
    device.close();
    device.close();
    EXPECT_EQ(console.call_names(), (Names{"CreateFileA", "CloseHandle"}));
    EXPECT_TRUE(console.calls_to("CloseHandle").at(0).succeeded);

    console.faults.no_console = true;
    EXPECT_FALSE(device.open());
    device.close();
    EXPECT_EQ(console.calls_to("CloseHandle").size(), 1U) << "closed the invalid handle";
}

// A console handle is no descriptor; the wait limit tells a caller's own
// event loop whether to read now, without reading or changing the mode.
TEST_F(WindowsConsole, DescriptorAndWaitLimit) {
    EXPECT_EQ(keyecho_input_fd(), -1);
    EXPECT_EQ(keyecho_input_wait_ms(), -1);
    console.type({mouse_click()});
    EXPECT_EQ(keyecho_input_wait_ms(), 0) << "a record is waiting: read now";
    console.faults.count = true;
    EXPECT_EQ(keyecho_input_wait_ms(), 0) << "a failed console: read now, and learn of it";
    EXPECT_EQ(console.waiting(), 1U);
    EXPECT_TRUE(console.calls_to("SetConsoleMode").empty());
    EXPECT_TRUE(console.calls_to("ReadConsoleInputW").empty());
}

// A console that cannot be asked, or answers beyond what it was asked, has
// no key waiting, and keeps what it holds.
TEST_F(WindowsConsole, KeyWaitingOnAFailingConsoleIsNo) {
    struct Case {
        const char* name;
        void (*fault)(SimulatedConsole&);
    };
    const Case cases[] = {
        {"GetNumberOfConsoleInputEvents fails", [](SimulatedConsole& c) { c.faults.count = true; }},
        {"PeekConsoleInputW fails", [](SimulatedConsole& c) { c.faults.peek = true; }},
        {"PeekConsoleInputW reports more than asked", [](SimulatedConsole& c) { c.faults.peek_reports_extra = 1; }},
    };
    for (const Case& c : cases) {
        console.reset(CALLERS_MODE);
        console.type({down(scenarios::text_key('a').console)});
        c.fault(console);
        EXPECT_EQ(keyecho_key_waiting(), 0) << c.name;
        EXPECT_EQ(console.waiting(), 1U) << c.name;
        keyecho_close_console_input();
    }
}

TEST(WindowsConsoleLayer, HandsOverConsoleRecordsAndAnswersNothing) {
    EXPECT_EQ(platform_console_device().key_protocol(), KeyProtocol::CONSOLE_RECORDS);
    EXPECT_EQ(terminal_identity_text(platform_console_device().terminal_identity()), "");
}

} // namespace
} // namespace keyecho::winsim
