// read_key() and key_waiting() over scripted console records.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "keys/event_wants.h"
#include "keys/key_decoder.h"
#include "keys/key_input.h"
#include "support/code_page_scope.h"
#include "support/scripted_console.h"

namespace keyecho {
namespace {

using testing::other_event;
using testing::press;
using testing::press_key;
using testing::release;
using testing::ScriptedConsole;

class KeyInputTest : public ::testing::Test {
protected:
    ScriptedConsole console;
    KeyInput keys{console};

    std::vector<int> read_all() {
        std::vector<int> codes;
        for (int code = keys.read_key(); code != -1; code = keys.read_key()) codes.push_back(code);
        return codes;
    }
};

constexpr std::uint16_t SCAN_LEFT_SHIFT = 42;

struct KeyCase {
    const char* name;
    KeyRecord record;
    std::vector<int> codes;
};

const KeyCase KEY_CASES[] = {
    {"letter", press('a', 30), {97}},
    {"Enter", press(13, 28), {13}},
    {"Backspace", press(8, 14), {8}},
    {"Tab", press(9, 15), {9}},
    {"Escape", press(27, 1), {27}},
    {"Ctrl+C", press(3, 46, LEFT_CTRL_PRESSED), {3}},
    {"a character wins over Alt", press('a', 30, LEFT_ALT_PRESSED), {97}},
    {"byte above 127", press(0xE9, 0), {233}},
    {"Up in the cursor block", press_key(72, ENHANCED_KEY), {224, 72}},
    {"Ctrl+Page Up in the cursor block", press_key(73, ENHANCED_KEY | LEFT_CTRL_PRESSED), {224, 134}},
    {"Ctrl+Page Up on the keypad", press_key(73, RIGHT_CTRL_PRESSED), {0, 132}},
    {"F12", press_key(88), {224, 134}},
    {"F1", press_key(59), {0, 59}},
    {"Alt+7 without a character", press_key(8, LEFT_ALT_PRESSED), {0, 126}},
    {"Shift+Tab", press_key(15, SHIFT_PRESSED), {0, 15}},
    {"keypad Enter without a character or Alt", press_key(28, ENHANCED_KEY), {}},
    {"keypad Enter with Alt", press_key(28, ENHANCED_KEY | RIGHT_ALT_PRESSED), {0, 166}},
    {"Shift alone", press_key(SCAN_LEFT_SHIFT, SHIFT_PRESSED), {}},
    {"key release", release('a', 30), {}},
    {"release of Up", KeyRecord{true, false, 72, 0, ENHANCED_KEY}, {}},
    {"not a key event", other_event(), {}},
};

TEST(KeyInput, EachKeyGivesItsCodes) {
    for (const KeyCase& c : KEY_CASES) {
        ScriptedConsole script;
        KeyInput input(script);
        script.records = {c.record};
        std::vector<int> codes;
        for (int code = input.read_key(); code != -1; code = input.read_key()) codes.push_back(code);
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

TEST_F(KeyInputTest, SecondCodeComesWithoutTouchingTheConsole) {
    console.records = {press_key(72, ENHANCED_KEY)};
    EXPECT_EQ(keys.read_key(), 224);
    const int reads = console.reads;
    const int switches = console.mode_switches;
    EXPECT_EQ(keys.key_waiting(), 1);
    EXPECT_EQ(console.peeks, 0);
    EXPECT_EQ(keys.read_key(), 72);
    EXPECT_EQ(console.reads, reads);
    EXPECT_EQ(console.mode_switches, switches);
    EXPECT_FALSE(console.raw);
}

TEST_F(KeyInputTest, ReadSetsRawModeOnlyForTheCall) {
    console.records = {press('x', 45)};
    EXPECT_EQ(keys.read_key(), 'x');
    EXPECT_EQ(console.mode_switches, 1);
    EXPECT_FALSE(console.raw);
}

TEST_F(KeyInputTest, SkipsReleasesAndModifiersUntilAKey) {
    console.records = {release('q', 16), press_key(SCAN_LEFT_SHIFT, SHIFT_PRESSED), other_event(),
                       press('A', 30, SHIFT_PRESSED), release('A', 30)};
    EXPECT_EQ(keys.read_key(), 'A');
    EXPECT_EQ(console.mode_switches, 1); // one mode switch for the whole read
    EXPECT_EQ(console.records.size(), 1U);
}

TEST_F(KeyInputTest, KeyWaitingSeesAKeyBehindReleasesAndRemovesNothing) {
    console.records = {release('a', 30), release('b', 48), other_event(), press('c', 46)};
    EXPECT_EQ(keys.key_waiting(), 1);
    EXPECT_EQ(console.records.size(), 4U);
    EXPECT_EQ(console.mode_switches, 0);
    EXPECT_EQ(keys.read_key(), 'c');
}

TEST_F(KeyInputTest, KeyWaitingIgnoresRecordsThatGiveNoCode) {
    console.records = {release('a', 30), press_key(SCAN_LEFT_SHIFT, SHIFT_PRESSED), press_key(28, ENHANCED_KEY)};
    EXPECT_EQ(keys.key_waiting(), 0);
    console.records.clear();
    EXPECT_EQ(keys.key_waiting(), 0);
}

TEST_F(KeyInputTest, KeyWaitingIsZeroWhenCountingOrPeekingFails) {
    struct Case {
        const char* name;
        bool count_succeeds;
        bool peek_succeeds;
        std::size_t peek_extra;
    };
    const Case cases[] = {
        {"count fails", false, true, 0},
        {"peek fails", true, false, 0},
        {"peek yields more than asked", true, true, 1},
    };
    for (const Case& c : cases) {
        ScriptedConsole script;
        KeyInput input(script);
        script.records = {press('a', 30)};
        script.count_succeeds = c.count_succeeds;
        script.peek_succeeds = c.peek_succeeds;
        script.peek_extra = c.peek_extra;
        EXPECT_EQ(input.key_waiting(), 0) << c.name;
    }
}

// key_buffered() answers from the records the device holds, without asking
// the console; a device that holds none of its own is asked as by
// key_waiting().
TEST(KeyInput, KeyBufferedAsksTheConsoleOnlyWhereTheDeviceCannotTell) {
    struct Case {
        const char* name;
        bool holds_records;
        std::vector<KeyRecord> records;
        int buffered;
        int counts; // times the console was asked
    };
    const Case cases[] = {
        {"a key held", true, {press('a', 30)}, 1, 0},
        {"a key held behind a release", true, {release('a', 30), press('b', 48)}, 1, 0},
        {"only a release held", true, {release('a', 30)}, 0, 0},
        {"nothing held", true, {}, 0, 0},
        {"a key at the console", false, {press('a', 30)}, 1, 1},
        {"only a release at the console", false, {release('a', 30)}, 0, 1},
        {"nothing at the console", false, {}, 0, 1},
    };
    for (const Case& c : cases) {
        ScriptedConsole script;
        KeyInput input(script);
        script.holds_records = c.holds_records;
        script.records.assign(c.records.begin(), c.records.end());
        EXPECT_EQ(input.key_buffered(), c.buffered) << c.name;
        EXPECT_EQ(script.counts, c.counts) << c.name;
        EXPECT_EQ(script.records.size(), c.records.size()) << c.name << ": removed a record";
        EXPECT_EQ(script.mode_switches, 0) << c.name;
    }
}

TEST_F(KeyInputTest, KeyBufferedHasTheSecondCodeOfAKeyWithoutTouchingTheConsole) {
    console.records = {press_key(72, ENHANCED_KEY)};
    EXPECT_EQ(keys.read_key(), 224);
    const int peeks = console.peeks;
    EXPECT_EQ(keys.key_buffered(), 1);
    EXPECT_EQ(console.counts, 0);
    EXPECT_EQ(console.peeks, peeks);
}

TEST_F(KeyInputTest, NoConsoleFailsAtOnceAndIsTriedOnlyOnce) {
    console.open_succeeds = false;
    console.records = {press('a', 30)};
    EXPECT_EQ(keys.read_key(), -1);
    EXPECT_EQ(keys.key_waiting(), 0);
    EXPECT_EQ(keys.read_key(), -1);
    EXPECT_EQ(console.open_calls, 1);
    EXPECT_EQ(console.mode_switches, 0);
    EXPECT_EQ(console.reads, 0);
}

TEST_F(KeyInputTest, OpensOnFirstUseByEitherOperation) {
    EXPECT_EQ(console.open_calls, 0);
    EXPECT_EQ(keys.key_waiting(), 0);
    EXPECT_EQ(console.open_calls, 1);
    console.records = {press('a', 30)};
    EXPECT_EQ(keys.read_key(), 'a');
    EXPECT_EQ(console.open_calls, 1);
}

TEST_F(KeyInputTest, FailedReadRestoresTheModeAndKeepsThePendingCode) {
    console.records = {press_key(80, ENHANCED_KEY)}; // Down, then nothing: the next read fails
    EXPECT_EQ(keys.read_key(), 224);
    EXPECT_EQ(keys.read_key(), 80);
    EXPECT_EQ(keys.read_key(), -1);
    EXPECT_FALSE(console.raw);
    EXPECT_EQ(keys.key_waiting(), 0);
}

TEST_F(KeyInputTest, ModeThatCannotBeSavedIsNotRestored) {
    console.save_mode_succeeds = false;
    console.records = {press('z', 44)};
    EXPECT_EQ(keys.read_key(), 'z');
    EXPECT_FALSE(console.raw);
    EXPECT_EQ(console.mode_switches, 0);
}

TEST_F(KeyInputTest, CloseReleasesAnOpenedConsoleOnly) {
    keys.close();
    EXPECT_EQ(console.close_calls, 0);
    console.records = {press('a', 30)};
    keys.read_key();
    keys.close();
    EXPECT_EQ(console.close_calls, 1);
}

TEST_F(KeyInputTest, TypedAheadKeysComeInOrder) {
    console.records = {press('h', 35), release('h', 35), press_key(75, ENHANCED_KEY), press_key(61, SHIFT_PRESSED),
                       press('!', 2, SHIFT_PRESSED)};
    EXPECT_EQ(read_all(), (std::vector<int>{'h', 224, 75, 0, 86, '!'}));
}

// --- Reading with a time limit.

struct TimeoutCase {
    const char* name;
    std::vector<KeyRecord> records;
    bool wait_fails;
    int timeout_ms;
    std::vector<int> codes; // what successive reads return
};

const TimeoutCase TIMEOUT_CASES[] = {
    {"a key waiting", {press('a', 30)}, false, 100, {'a', KeyInput::TIMED_OUT}},
    {"nothing in time", {}, false, 100, {KeyInput::TIMED_OUT, KeyInput::TIMED_OUT}},
    {"only looking", {}, false, 0, {KeyInput::TIMED_OUT}},
    {"only looking, a key waiting", {press('b', 48)}, false, 0, {'b'}},
    {"a release uses up the time, then nothing", {release('a', 30)}, false, 100, {KeyInput::TIMED_OUT}},
    {"a key behind releases and other events", {release('a', 30), other_event(), press('c', 46)}, false, 100, {'c'}},
    {"two codes: the second at once", {press_key(72, ENHANCED_KEY)}, false, 0, {224, 72, KeyInput::TIMED_OUT}},
    {"the wait fails", {press('a', 30)}, true, 100, {-1}},
    {"no limit reads as read_key()", {press('d', 32)}, false, -1, {'d', -1}},
};

TEST(KeyInputTimeout, GivesTheCodesOrTimesOut) {
    for (const TimeoutCase& c : TIMEOUT_CASES) {
        ScriptedConsole script;
        KeyInput input(script);
        script.records.assign(c.records.begin(), c.records.end());
        script.wait_fails = c.wait_fails;
        std::vector<int> codes;
        for (std::size_t i = 0; i < c.codes.size(); ++i) codes.push_back(input.read_key_timeout(c.timeout_ms));
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_FALSE(script.raw) << c.name;
        // Each wait gets what is left of the time, never more, never nothing
        // to wait on when no limit was asked for.
        for (const int waited_ms : script.wait_timeouts_ms) {
            EXPECT_LE(waited_ms, c.timeout_ms) << c.name;
            EXPECT_GE(waited_ms, 0) << c.name;
        }
        if (c.timeout_ms < 0) {
            EXPECT_TRUE(script.wait_timeouts_ms.empty()) << c.name;
        }
    }
}

TEST_F(KeyInputTest, TimedReadSharesTheSecondCodeAndKeyWaitingWithReadKey) {
    console.records = {press_key(80, ENHANCED_KEY), press('x', 45)};
    EXPECT_EQ(keys.read_key_timeout(50), 224);
    const std::size_t waits = console.wait_timeouts_ms.size();
    EXPECT_EQ(keys.key_waiting(), 1);
    EXPECT_EQ(keys.read_key(), 80); // pending from the timed read
    EXPECT_EQ(keys.read_key_timeout(50), 'x');
    console.records = {press_key(72, ENHANCED_KEY)};
    EXPECT_EQ(keys.read_key(), 224);
    EXPECT_EQ(keys.read_key_timeout(50), 72); // pending from read_key(), without a wait
    EXPECT_EQ(console.wait_timeouts_ms.size(), waits + 1);
}

TEST_F(KeyInputTest, TimedReadWithNoConsoleFailsAtOnce) {
    console.open_succeeds = false;
    EXPECT_EQ(keys.read_key_timeout(1000), -1);
    EXPECT_EQ(keys.read_key_timeout(0), -1);
    EXPECT_EQ(keys.input_descriptor(), -1);
    EXPECT_EQ(console.open_calls, 1);
    EXPECT_TRUE(console.wait_timeouts_ms.empty());
}

TEST_F(KeyInputTest, DescriptorOpensTheConsole) {
    console.descriptor = 7;
    EXPECT_EQ(keys.input_descriptor(), 7);
    EXPECT_EQ(console.open_calls, 1);
}

// How long a caller's own loop may wait on the descriptor: without limit
// only when nothing at all is held.
TEST_F(KeyInputTest, WaitLimitIsZeroWhileAnythingIsHeld) {
    EXPECT_EQ(keys.wait_limit_ms(), -1);
    console.undecided_ms = 20; // the start of a key sequence is being decided
    EXPECT_EQ(keys.wait_limit_ms(), 20);
    console.undecided_ms = -1;
    console.records = {press_key(72, ENHANCED_KEY)};
    EXPECT_EQ(keys.wait_limit_ms(), 0);
    EXPECT_EQ(keys.read_key_timeout(0), 224);
    EXPECT_EQ(keys.wait_limit_ms(), 0); // the second code
    EXPECT_EQ(keys.read_key_timeout(0), 72);
    EXPECT_EQ(keys.wait_limit_ms(), -1);
}

TEST_F(KeyInputTest, WaitLimitWithNoConsoleSendsTheCallerToReadAtOnce) {
    console.open_succeeds = false;
    EXPECT_EQ(keys.wait_limit_ms(), 0);
    EXPECT_EQ(keys.read_key_timeout(0), -1);
}

// --- Events, and the byte and code-point reads as views of them.

KeyRecord pressed_with(KeyRecord record, char32_t unicode) {
    record.unicode = unicode;
    return record;
}

KeyRecord window_size(int columns, int rows) {
    KeyRecord record = other_event();
    record.is_resize = true;
    record.columns = columns;
    record.rows = rows;
    return record;
}

keyecho_event fresh_event() {
    keyecho_event event{};
    event.size = sizeof event;
    return event;
}

// The wanted events are the process's: each test that sets them puts them
// back.
class EventReadTest : public KeyInputTest {
protected:
    void TearDown() override { set_wanted_events(0); }

    // (type, key) of each event read until none comes at once.
    std::vector<std::pair<int, unsigned long>> read_events() {
        std::vector<std::pair<int, unsigned long>> read;
        for (;;) {
            keyecho_event event = fresh_event();
            const int type = keys.read_event(event, 0);
            if (type < 0) return read;
            read.emplace_back(type, event.key);
        }
    }
};

constexpr unsigned long KEY_UP_EVENT = KEYECHO_KEY_UP;

// Both reads take from one queue: a key read by one is not read again by
// the other, and one begun by the byte read is not given whole after it.
TEST_F(EventReadTest, ByteAndEventReadsShareOneQueue) {
    console.records = {press('a', 30), press_key(72, ENHANCED_KEY), press('b', 48), press_key(80, ENHANCED_KEY),
                       press('c', 46)};
    EXPECT_EQ(keys.read_key(), 'a');
    keyecho_event event = fresh_event();
    ASSERT_EQ(keys.read_event(event, -1), KEYECHO_EVENT_KEY);
    EXPECT_EQ(event.key, KEY_UP_EVENT);
    EXPECT_EQ(std::vector<int>(event.codes, event.codes + event.code_count), (std::vector<int>{224, 72}));
    EXPECT_EQ(keys.read_key(), 'b');
    EXPECT_EQ(keys.read_key(), 224);
    ASSERT_EQ(keys.read_event(event, -1), KEYECHO_EVENT_KEY); // Down's 80 went with its 224
    EXPECT_EQ(event.key, static_cast<unsigned long>('c'));
    EXPECT_EQ(keys.read_key_timeout(0), KeyInput::TIMED_OUT);
}

// A terminal's UTF-8 bytes: the byte read gives them one per call, the
// event read one event, the code-point read one code point.
TEST_F(EventReadTest, AJoinedCharacterInEachRead) {
    const std::vector<KeyRecord> e_acute = {press(0xC3), press(0xA9)};
    console.records.assign(e_acute.begin(), e_acute.end());
    EXPECT_EQ(read_all(), (std::vector<int>{0xC3, 0xA9}));

    console.records.assign(e_acute.begin(), e_acute.end());
    keyecho_event event = fresh_event();
    ASSERT_EQ(keys.read_event(event, 0), KEYECHO_EVENT_KEY);
    ASSERT_EQ(event.text_count, 1);
    EXPECT_EQ(event.text[0], 0xE9UL);
    EXPECT_EQ(std::vector<int>(event.codes, event.codes + event.code_count), (std::vector<int>{0xC3, 0xA9}));

    console.records.assign(e_acute.begin(), e_acute.end());
    EXPECT_EQ(keys.read_char_timeout(0), 0xE9);
    EXPECT_EQ(keys.read_char_timeout(0), KeyInput::TIMED_OUT);
}

// read_char(): text as code points, a key without text as its codes over
// two calls, a control character as its code, a broken start as U+FFFD.
TEST_F(EventReadTest, CodePointReadGivesTextWholeAndKeysAsCodes) {
    console.records = {press(0xE2),
                       press(0x82),
                       press(0xAC),
                       press_key(72, ENHANCED_KEY),
                       press(3, 46, LEFT_CTRL_PRESSED),
                       release('x', 45),
                       press(0xC3),
                       press('x', 45),
                       pressed_with(press(130, 3), 0xE9)};
    std::vector<long> read;
    for (long c = keys.read_char_timeout(0); c >= 0; c = keys.read_char_timeout(0)) read.push_back(c);
    EXPECT_EQ(read, (std::vector<long>{0x20AC, 224, 72, 3, 0xFFFD, 'x', 0xE9}));
}

// The byte read before the code-point read: the rest of the character
// comes as the bytes they are, never lost and never joined twice.
TEST_F(EventReadTest, CodePointReadGoesOnWithACharacterTheByteReadBegan) {
    console.records = {press(0xE2), press(0x82), press(0xAC), press('a', 30)};
    EXPECT_EQ(keys.read_key(), 0xE2);
    EXPECT_EQ(keys.read_char_timeout(0), 0x82);
    EXPECT_EQ(keys.read_char_timeout(0), 0xAC);
    EXPECT_EQ(keys.read_char_timeout(0), 'a');
}

// A character's start waits for its other bytes within the Escape delay,
// whether or not the device already holds them: a terminal's read may cut a
// character apart. With nothing after it in that time, each read gives it
// as the bytes it is.
TEST_F(EventReadTest, AStartWaitsForTheRestOfItsCharacterWithinTheEscapeDelay) {
    const struct {
        const char* what;
        bool rest_held; // the device holds the rest, or it is still to come
    } cases[] = {{"the rest held", true}, {"the rest still to come", false}};
    for (const auto& c : cases) {
        console.holds_records = c.rest_held;
        console.records = {press(0xC3), press(0xA9)};
        keyecho_event event = fresh_event();
        ASSERT_EQ(keys.read_event(event, -1), KEYECHO_EVENT_KEY) << c.what;
        EXPECT_EQ(std::vector<unsigned long>(event.text, event.text + event.text_count),
                  (std::vector<unsigned long>{0xE9}))
            << c.what;
    }
    console.holds_records = false;
    console.wait_timeouts_ms.clear();
    console.records = {press(0xC3)};
    EXPECT_EQ(keys.read_key(), 0xC3);
    EXPECT_EQ(console.wait_timeouts_ms, (std::vector<int>{ESC_DELAY_MS}));
    EXPECT_EQ(keys.read_key(), -1); // the script is over: the read fails
    console.records = {press(0xC3)};
    keyecho_event event = fresh_event();
    ASSERT_EQ(keys.read_event(event, -1), KEYECHO_EVENT_KEY);
    EXPECT_EQ(event.text[0], 0xFFFDUL);
    EXPECT_EQ(std::vector<int>(event.codes, event.codes + event.code_count), (std::vector<int>{0xC3}));
    EXPECT_EQ(keys.wait_limit_ms(), -1);
}

// Releases and resizes only when wanted; a repeat not wanted is a press.
// The byte read never sees releases or resizes.
TEST_F(EventReadTest, ReleasesRepeatsAndResizesAsWanted) {
    KeyRecord repeat = press('a', 30);
    repeat.repeat = true;
    const std::vector<KeyRecord> script = {press('a', 30), repeat, release('a', 30), window_size(80, 24)};
    const struct {
        unsigned long wanted;
        std::vector<int> kinds;
    } cases[] = {
        {0, {KEYECHO_PRESS, KEYECHO_PRESS}},
        {KEYECHO_WANT_RELEASES, {KEYECHO_PRESS, KEYECHO_REPEAT, KEYECHO_RELEASE}},
        {KEYECHO_WANT_RESIZE, {KEYECHO_PRESS, KEYECHO_PRESS, 0}},
        {KEYECHO_WANT_RELEASES | KEYECHO_WANT_RESIZE, {KEYECHO_PRESS, KEYECHO_REPEAT, KEYECHO_RELEASE, 0}},
    };
    for (const auto& c : cases) {
        set_wanted_events(c.wanted);
        console.records.assign(script.begin(), script.end());
        std::vector<int> kinds;
        keyecho_event event = fresh_event();
        for (int type = keys.read_event(event, 0); type >= 0; type = keys.read_event(event, 0))
            kinds.push_back(type == KEYECHO_EVENT_RESIZE ? 0 : event.kind);
        EXPECT_EQ(kinds, c.kinds) << c.wanted;
        if (c.wanted & KEYECHO_WANT_RESIZE) {
            EXPECT_EQ(event.columns, 80) << c.wanted;
        }
        console.records.assign(script.begin(), script.end());
        EXPECT_EQ(read_all(), (std::vector<int>{'a', 'a'})) << c.wanted;
    }
}

// An older program's smaller struct is cleared and filled only as far as
// its size; one too small for its type takes nothing.
TEST_F(EventReadTest, ASmallerStructIsFilledOnlyToItsSize) {
    console.records = {press_key(72, ENHANCED_KEY | SHIFT_PRESSED), press('b', 48)};
    const std::size_t older = offsetof(keyecho_event, text);
    keyecho_event event{};
    std::memset(&event, 0x5A, sizeof event);
    keyecho_event_init_size(&event, older); // what the older program's keyecho_event_init() does
    ASSERT_EQ(event.size, older);
    EXPECT_EQ(event.key, 0U);
    ASSERT_EQ(keys.read_event(event, 0), KEYECHO_EVENT_KEY);
    EXPECT_EQ(event.size, older);
    EXPECT_EQ(event.key, KEY_UP_EVENT);
    EXPECT_EQ(event.modifiers, KEYECHO_MOD_SHIFT);
    const auto* beyond = reinterpret_cast<const unsigned char*>(&event) + older;
    EXPECT_TRUE(std::all_of(beyond, beyond + (sizeof event - older), [](unsigned char b) { return b == 0x5A; }));

    event.size = offsetof(keyecho_event, type);
    EXPECT_EQ(keys.read_event(event, 0), -1);
    EXPECT_EQ(keys.read_key_timeout(0), 'b');
}

// What the console can tell follows its key protocol.
TEST_F(EventReadTest, ReportsFollowTheKeyProtocol) {
    const struct {
        KeyProtocol protocol;
        unsigned long wanted;
        unsigned long reports;
    } cases[] = {
        {KeyProtocol::LEGACY, KEYECHO_WANT_RELEASES, 0},
        {KeyProtocol::MODIFY_OTHER_KEYS, 0, KEYECHO_REPORTS_OTHER_KEYS},
        {KeyProtocol::KITTY, 0, KEYECHO_REPORTS_ALL_MODIFIERS},
        {KeyProtocol::KITTY, KEYECHO_WANT_RELEASES, KEYECHO_REPORTS_ALL_MODIFIERS | KEYECHO_REPORTS_RELEASES},
        {KeyProtocol::CONSOLE_RECORDS, 0,
         KEYECHO_REPORTS_ALL_MODIFIERS | KEYECHO_REPORTS_RELEASES | KEYECHO_REPORTS_TEXT},
    };
    for (const auto& c : cases) {
        console.protocols = {c.protocol};
        set_wanted_events(c.wanted);
        EXPECT_EQ(keys.reports(), c.reports) << static_cast<int>(c.protocol);
    }
}

// An event held for the event read sends a caller's loop to read at once,
// and close drops it with the rest.
TEST_F(EventReadTest, HeldEventsAreWaitedForAndDroppedOnClose) {
    console.records = {press(0xC3), press('a', 30)}; // a broken start and the letter in one read
    EXPECT_EQ(keys.read_key(), 0xC3);
    EXPECT_EQ(keys.wait_limit_ms(), 0);
    EXPECT_EQ(keys.key_waiting(), 1);
    keys.close();
    EXPECT_EQ(keys.key_waiting(), 0);
    EXPECT_EQ(read_events(), (std::vector<std::pair<int, unsigned long>>{}));
}

// What a program sees of a script of reads: each read's answer, an event
// with every field a program reads.
std::vector<std::string> reads_seen(KeyInput& keys, const std::string& reads) {
    std::vector<std::string> seen;
    for (const char read : reads) {
        if (read == 'k') {
            seen.push_back("key " + std::to_string(keys.read_key_timeout(0)));
        } else if (read == 'c') {
            seen.push_back("char " + std::to_string(keys.read_char_timeout(0)));
        } else {
            keyecho_event e = fresh_event();
            const int type = keys.read_event(e, 0);
            std::string line = "event " + std::to_string(type);
            if (type > 0) {
                line += " kind " + std::to_string(e.kind) + " key " + std::to_string(e.key) + " modifiers " +
                        std::to_string(e.modifiers) + " size " + std::to_string(e.columns) + "x" +
                        std::to_string(e.rows) + " control " + std::to_string(e.control_state) + " scan " +
                        std::to_string(e.scan_code) + " text";
                for (int i = 0; i < e.text_count; ++i) line += " " + std::to_string(e.text[i]);
                line += " codes";
                for (int i = 0; i < e.code_count; ++i) line += " " + std::to_string(e.codes[i]);
            }
            seen.push_back(line);
        }
    }
    return seen;
}

// A device that holds its records decoded (a terminal's) lets the byte read
// take a burst typed ahead many records at a time, their events made only
// when a read asks for one whole. A program sees nothing of it: every mix of
// reads sees what it sees from a device that hands over one record a read.
TEST_F(EventReadTest, ReadingAheadChangesNothingAReadSees) {
    const KeyRecord up = press_key(72, ENHANCED_KEY);
    const KeyRecord down = press_key(80, ENHANCED_KEY);
    const struct {
        const char* name;
        std::vector<KeyRecord> records;
        std::string reads; // k: read_key(), e: read_event(), c: read_char()
        unsigned long wanted;
        int code_page;
    } cases[] = {
        {"keys and events in turn", {press('a', 30), up, press('b', 48), down, press('c', 46)}, "kekkekk", 0, 0},
        {"characters joined",
         {press(0xC3), press(0xA9), press('a', 30), press(0xE2), press(0x82), press(0xAC), up, press(0xC3)},
         "kekcccck",
         0,
         0},
        {"a code page", {press(0xC3), press(0xA9), pressed_with(press(130, 3), 0xE9), press('x', 45)}, "kekc", 0, 437},
        {"characters read ahead, as events",
         {press('a', 30), press(0xC3), press(0xA9), press(0xE2), press(0x82), press(0xAC), press(0xC3), press('b', 48)},
         "keeee",
         0,
         0},
        {"characters read ahead, in a code page",
         {press('a', 30), press(0xC3), press(0xA9), press(0xE2), press(0x82), press(0xAC), press('b', 48)},
         "kkekk",
         0,
         437},
        {"a character told only as a code point",
         {press('a', 30), pressed_with(press_key(3), 0xE9), press('b', 48)},
         "kck",
         0,
         0},
        {"releases and resizes wanted",
         {press('a', 30), release('a', 30), window_size(100, 30), press('b', 48), up, release('b', 48)},
         "keekeek",
         KEYECHO_WANT_RELEASES | KEYECHO_WANT_RESIZE,
         0},
        {"releases and resizes not wanted",
         {press('a', 30), release('a', 30), window_size(100, 30), press('b', 48), up},
         "keke",
         0,
         0},
        {"Ctrl and Alt",
         {press('a', 30), press(3, 46, LEFT_CTRL_PRESSED), press_key(30, LEFT_ALT_PRESSED)},
         "kee",
         0,
         0},
    };
    for (const auto& c : cases) {
        set_wanted_events(c.wanted);
        const testing::CodePageScope page(c.code_page);
        std::vector<std::string> seen[2];
        for (const bool holds : {false, true}) {
            ScriptedConsole device;
            device.holds_records = holds;
            device.records.assign(c.records.begin(), c.records.end());
            KeyInput input(device);
            seen[holds] = reads_seen(input, c.reads + "k");
        }
        EXPECT_EQ(seen[true], seen[false]) << c.name;
    }
}

// A resize is read alone, measured as it is read: the byte read takes the
// records in front of it and leaves it and the rest to the device.
TEST_F(EventReadTest, ReadingAheadStopsAtAResize) {
    console.holds_records = true;
    console.records = {press('a', 30), press('b', 48), window_size(80, 24), press('c', 46)};
    EXPECT_EQ(keys.read_key(), 'a');
    EXPECT_EQ(console.records.size(), 2U);
    EXPECT_EQ(read_all(), (std::vector<int>{'b', 'c'}));
}

} // namespace
} // namespace keyecho
