// The Windows console layer reading the console's records as Unicode, on the
// simulated console: the key records it gives (the character as a code
// point, its byte in the console's input code page, the virtual key, repeats,
// releases, joined surrogate halves, window sizes) and the byte codes the
// byte read gives for them, which in a single-byte code page are the bytes
// the console's own byte calls give.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/event_wants.h"
#include "keys/key_record.h"

// After the project's headers: <windows.h> defines macros named like their
// constants.
#include "windows_sim/keystrokes.h"
#include "windows_sim/simulated_console.h"

namespace keyecho::winsim {
namespace {

constexpr DWORD CALLERS_MODE = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
constexpr WORD VK_PACKET_KEY = 0xE7;
constexpr DWORD ALT_GR = LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED;

class UnicodeRecords : public ::testing::Test {
protected:
    SimulatedConsole& console = simulated_console();

    void SetUp() override { console.reset(CALLERS_MODE); }
    void TearDown() override {
        set_wanted_events(0);
        keyecho_close_console_input();
        platform_console_device().close();
        console.reset();
    }

    // The next `count` records the layer gives, read in raw mode as an event
    // reader reads them; fewer if the console runs dry.
    std::vector<KeyRecord> read_records(std::size_t count) {
        ConsoleDevice& device = platform_console_device();
        EXPECT_TRUE(device.open());
        const bool saved = device.save_mode_and_set_raw();
        std::vector<KeyRecord> records;
        KeyRecord record;
        while (records.size() < count && device.read_record(record)) records.push_back(record);
        if (saved) device.restore_mode();
        device.close();
        return records;
    }

    // Every code the byte read gives for what is waiting.
    static std::vector<int> codes_read() {
        std::vector<int> codes;
        for (int code = keyecho_read_key_timeout(0); code >= 0; code = keyecho_read_key_timeout(0))
            codes.push_back(code);
        keyecho_close_console_input();
        return codes;
    }
};

// A key press's record in a code page: the character whole, its byte where
// the page has one ('?' where it has none; 0 for every character beyond
// ASCII in UTF-8), and the byte codes, as the console's byte calls gave them.
TEST_F(UnicodeRecords, CharactersInEachInputCodePage) {
    struct Case {
        const char* name = nullptr;
        UINT code_page = 0;
        UnicodeKey key{};
        char32_t unicode = 0;
        unsigned char byte = 0;
    };
    const Case cases[] = {
        {"a letter", 437, {'A', 0x1E, u'a', 0}, U'a', 'a'},
        {"Ctrl+A: a control character", 437, {'A', 0x1E, u'\x01', LEFT_CTRL_PRESSED}, 1, 1},
        {"e acute in 437", 437, {'2', 0x03, u'\u00E9', 0}, U'\u00E9', 0x82},
        {"e acute in 850", 850, {'2', 0x03, u'\u00E9', 0}, U'\u00E9', 0x82},
        {"e acute in 1252", 1252, {'2', 0x03, u'\u00E9', 0}, U'\u00E9', 0xE9},
        {"o slash in 850", 850, {0xDE, 0x28, u'\u00F8', 0}, U'\u00F8', 0x9B},
        {"o slash, not in 437", 437, {0xDE, 0x28, u'\u00F8', 0}, U'\u00F8', '?'},
        {"the euro sign in 1252", 1252, {'E', 0x12, u'\u20AC', ALT_GR}, U'\u20AC', 0x80},
        {"the euro sign, not in 850", 850, {'E', 0x12, u'\u20AC', ALT_GR}, U'\u20AC', '?'},
        {"AltGr+Q: @, the record's state kept", 850, {'Q', 0x10, u'@', ALT_GR}, U'@', '@'},
        {"a Greek letter, in no page here", 1252, {0, 0, u'\u03BB', 0}, U'\u03BB', '?'},
        {"UTF-8: a letter is its byte", CP_UTF8, {'A', 0x1E, u'a', 0}, U'a', 'a'},
        {"UTF-8: e acute has no one byte", CP_UTF8, {'2', 0x03, u'\u00E9', 0}, U'\u00E9', 0},
        {"UTF-8: the euro sign", CP_UTF8, {'E', 0x12, u'\u20AC', ALT_GR}, U'\u20AC', 0},
    };
    for (const Case& c : cases) {
        console.reset(CALLERS_MODE);
        console.set_input_code_page(c.code_page);
        console.type({down(c.key)});
        const std::vector<KeyRecord> records = read_records(1);
        ASSERT_EQ(records.size(), 1U) << c.name;
        const KeyRecord& r = records[0];
        EXPECT_TRUE(r.is_key_event && r.key_down) << c.name;
        EXPECT_EQ(r.unicode, c.unicode) << c.name;
        EXPECT_EQ(r.character, c.byte) << c.name;
        EXPECT_EQ(r.virtual_key, c.key.virtual_key) << c.name;
        EXPECT_EQ(r.control_state, c.key.state) << c.name;
        EXPECT_EQ(r.told_modifiers, 0U) << c.name;

        if (c.byte == 0) continue; // the event layer gives such a character's codes
        console.type({down(c.key)});
        EXPECT_EQ(codes_read(), std::vector<int>{c.byte}) << c.name;
    }
}

// The code page is the one the console has when the key is read.
TEST_F(UnicodeRecords, ACodePageChangedBetweenKeysCounts) {
    console.type({down(UnicodeKey{'2', 0x03, u'\u00E9', 0})});
    EXPECT_EQ(keyecho_read_key(), 0x82);
    console.set_input_code_page(1252);
    console.type({down(UnicodeKey{'2', 0x03, u'\u00E9', 0})});
    EXPECT_EQ(keyecho_read_key(), 0xE9);
}

// The keypad's keys tell Num Lock by their virtual key and state; the byte
// codes are those of a digit, or of the keypad's editing key.
TEST_F(UnicodeRecords, KeypadWithAndWithoutNumLock) {
    struct Case {
        const char* name;
        UnicodeKey key;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"keypad 0, Num Lock on", {0x60, 0x52, u'0', NUMLOCK_ON}, {'0'}},
        {"keypad 0, Num Lock off: Insert", {0x2D, 0x52, 0, 0}, {0, 82}},
        {"keypad 8, Num Lock on", {0x68, 0x48, u'8', NUMLOCK_ON}, {'8'}},
        {"keypad 8, Num Lock off: Up", {0x26, 0x48, 0, 0}, {0, 72}},
        {"keypad 5, Num Lock off: nothing typed", {0x0C, 0x4C, 0, 0}, {}},
        {"keypad Enter", {0x0D, 0x1C, u'\r', NUMLOCK_ON | ENHANCED_KEY}, {13}},
        {"keypad /", {0x6F, 0x35, u'/', NUMLOCK_ON | ENHANCED_KEY}, {'/'}},
    };
    for (const Case& c : cases) {
        console.reset(CALLERS_MODE);
        console.type({down(c.key)});
        const std::vector<KeyRecord> records = read_records(1);
        ASSERT_EQ(records.size(), 1U) << c.name;
        EXPECT_EQ(records[0].virtual_key, c.key.virtual_key) << c.name;
        EXPECT_EQ(records[0].scan_code, c.key.scan_code) << c.name;
        EXPECT_EQ(records[0].control_state, c.key.state) << c.name;
        EXPECT_EQ(records[0].unicode, c.key.character) << c.name;
        console.type({down(c.key)});
        EXPECT_EQ(codes_read(), c.codes) << c.name;
    }
}

// A held key: its presses after the first are repeats, each with its code
// as before; the release gives no code. The record's own repeat count is
// carried.
TEST_F(UnicodeRecords, RepeatsAndReleases) {
    const UnicodeKey a{'A', 0x1E, u'a', 0};
    const UnicodeKey shift{0x10, 0x2A, 0, SHIFT_PRESSED};
    INPUT_RECORD counted = down(a);
    counted.Event.KeyEvent.wRepeatCount = 3;
    const std::vector<INPUT_RECORD> typed = {down(shift), down(shift), down(a), down(a),  counted,
                                             up(a),       down(a),     up(a),   up(shift)};
    console.type(typed);
    const std::vector<KeyRecord> records = read_records(typed.size());
    ASSERT_EQ(records.size(), typed.size());
    const bool repeats[] = {false, true, false, true, true, false, false, false, false};
    const bool presses[] = {true, true, true, true, true, false, true, false, false};
    for (std::size_t i = 0; i < typed.size(); ++i) {
        EXPECT_EQ(records[i].repeat, repeats[i]) << "record " << i;
        EXPECT_EQ(records[i].key_down, presses[i]) << "record " << i;
    }
    EXPECT_EQ(records[4].repeat_count, 3);
    EXPECT_EQ(records[2].repeat_count, 1);

    console.type(typed);
    EXPECT_EQ(codes_read(), (std::vector<int>{'a', 'a', 'a', 'a'}));
}

// A character beyond U+FFFF comes as two records, its surrogate halves,
// pressed and released: one press and one release of the whole character
// leave the layer. A half with no partner is U+FFFD and loses no key.
TEST_F(UnicodeRecords, SurrogateHalvesAreJoined) {
    const WCHAR high = 0xD83D; // U+1F600
    const WCHAR low = 0xDE00;
    console.set_input_code_page(CP_UTF8);
    console.type({key_down(VK_PACKET_KEY, 0, high), key_up(VK_PACKET_KEY, 0, high), key_down(VK_PACKET_KEY, 0, low),
                  key_up(VK_PACKET_KEY, 0, low), key_down(VK_PACKET_KEY, 0, high),
                  down(UnicodeKey{'A', 0x1E, u'a', 0})});
    std::vector<KeyRecord> keys;
    for (const KeyRecord& record : read_records(7))
        if (record.is_key_event) keys.push_back(record);
    ASSERT_EQ(keys.size(), 4U);
    EXPECT_TRUE(keys[0].key_down);
    EXPECT_FALSE(keys[1].key_down);
    for (const std::size_t i : {0, 1}) {
        EXPECT_EQ(keys[i].unicode, U'\U0001F600') << i;
        EXPECT_EQ(keys[i].character, 0) << i;
        EXPECT_FALSE(keys[i].repeat) << i;
    }
    EXPECT_EQ(keys[2].unicode, 0xFFFDU);
    EXPECT_EQ(keys[3].unicode, U'a');
    EXPECT_EQ(keys[3].character, 'a');
}

// What key_waiting() sees through a peek is what the reads then give: the
// halves joined, the repeats marked, in the same order; the peek leaves the
// reads as they were (the key last pressed, the half held).
TEST_F(UnicodeRecords, APeekShowsWhatTheReadsGive) {
    const UnicodeKey a{'A', 0x1E, u'a', 0};
    const std::vector<INPUT_RECORD> typed = {
        down(a), down(a), key_down(VK_PACKET_KEY, 0, 0xD83D), key_down(VK_PACKET_KEY, 0, 0xDE00),
        up(a),   down(a), key_down(VK_PACKET_KEY, 0, 0xD83D)};
    console.type(typed);
    ConsoleDevice& device = platform_console_device();
    ASSERT_TRUE(device.open());
    std::vector<KeyRecord> peeked(typed.size());
    std::size_t copied = 0;
    ASSERT_TRUE(device.peek_waiting(peeked, copied));
    peeked.resize(copied);
    EXPECT_EQ(console.waiting(), typed.size()) << "the peek took records";

    console.type({key_down(VK_PACKET_KEY, 0, 0xDE00)});
    std::vector<KeyRecord> read;
    std::vector<KeyRecord> keys_read;
    KeyRecord record;
    for (std::size_t i = 0; i <= typed.size() && device.read_record(record); ++i) {
        read.push_back(record);
        if (record.is_key_event) keys_read.push_back(record);
    }
    ASSERT_EQ(read.size(), typed.size() + 1);
    EXPECT_EQ(peeked, std::vector<KeyRecord>(keys_read.begin(), keys_read.end() - 1))
        << "the last character's first half is held: no record yet";
    EXPECT_TRUE(read[1].repeat);
    EXPECT_EQ(read[2], (KeyRecord{false, false, 0, 0, 0})) << "the first half, held";
    EXPECT_EQ(read[3].unicode, U'\U0001F600');
    EXPECT_FALSE(read[5].repeat) << "a press after the release";
    EXPECT_EQ(read[7].unicode, U'\U0001F600') << "the half held across the peek";
}

// Window input is asked for only by a program that wants resizes; a resize
// then gives the window's size, measured on the screen buffer, not the
// buffer's size the record holds. The byte read never sees it.
TEST_F(UnicodeRecords, WindowSizeRecordsOnlyWhenWanted) {
    set_wanted_events(KEYECHO_WANT_RESIZE);
    console.resize_window_when_waited_for(100, 40);
    console.type_when_waited_for({down(UnicodeKey{'Q', 0x10, u'q', 0})});
    const std::vector<KeyRecord> records = read_records(2);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_FALSE(records[0].is_key_event);
    EXPECT_TRUE(records[0].is_resize);
    EXPECT_EQ(records[0].columns, 100);
    EXPECT_EQ(records[0].rows, 40);
    EXPECT_EQ(records[1].unicode, U'q');
    const std::vector<Call> modes = console.calls_to("SetConsoleMode");
    ASSERT_EQ(modes.size(), 2U);
    EXPECT_EQ(modes[0].argument, static_cast<DWORD>(ENABLE_WINDOW_INPUT));
    EXPECT_EQ(modes[1].argument, CALLERS_MODE);
    EXPECT_EQ(console.calls_to("GetConsoleScreenBufferInfo").size(), 1U);
    EXPECT_EQ(console.open_handles(), 0U) << "the screen buffer's handle is closed with the console";

    console.reset(CALLERS_MODE);
    console.resize_window_when_waited_for(90, 20);
    console.type_when_waited_for({down(UnicodeKey{'Q', 0x10, u'q', 0})});
    EXPECT_EQ(keyecho_read_key(), 'q');
    EXPECT_EQ(console.mode(), CALLERS_MODE);

    // The screen buffer cannot be asked: the record's size stands.
    console.reset(CALLERS_MODE);
    console.faults.screen_buffer_info = true;
    console.type({buffer_resized()});
    const std::vector<KeyRecord> unmeasured = read_records(1);
    ASSERT_EQ(unmeasured.size(), 1U);
    EXPECT_TRUE(unmeasured[0].is_resize);
    EXPECT_EQ(unmeasured[0].columns, 120);
    EXPECT_EQ(unmeasured[0].rows, 30);
}

// A program that never asked for resizes: raw mode without window input, so
// a resize puts no record in the buffer, and a buffer-size record its own mode
// left waiting is no resize to it.
TEST_F(UnicodeRecords, NoWindowSizeRecordsUnlessWanted) {
    console.resize_window_when_waited_for(100, 40);
    console.type_when_waited_for({buffer_resized(), down(UnicodeKey{'Q', 0x10, u'q', 0})});
    const std::vector<KeyRecord> records = read_records(2);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_FALSE(records[0].is_key_event);
    EXPECT_FALSE(records[0].is_resize);
    EXPECT_EQ(records[1].unicode, U'q');
    EXPECT_EQ(console.calls_to("SetConsoleMode").at(0).argument, 0U);
    EXPECT_TRUE(console.calls_to("GetConsoleScreenBufferInfo").empty());
    EXPECT_TRUE(console.calls_to("CreateFileA").size() == 1U) << "opened the screen buffer";
}

} // namespace
} // namespace keyecho::winsim
