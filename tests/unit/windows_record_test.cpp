// The Windows console's input records turned into the layer's key records:
// one record's fields (windows/windows_record.h), on hand-made records of a
// look-alike type, and the records in order made whole (surrogate halves
// joined, repeats, the code-page byte: windows/record_sequence.h).
#include "windows/windows_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <vector>

#include "keys/key_input.h"
#include "keys/key_record.h"
#include "windows/record_sequence.h"

namespace keyecho {
namespace {

// INPUT_RECORD and the records in it of <wincon.h>, with the same field
// names and field types: BOOL, WORD, WCHAR (16 bits on Windows) and DWORD.
struct FakeKeyEventRecord {
    // Signed and 32 bits wide like BOOL, so a test can also store -1, which is neither 0 nor 1 yet
    // still means pressed.
    std::int32_t bKeyDown;
    std::uint16_t wRepeatCount;
    std::uint16_t wVirtualKeyCode;
    std::uint16_t wVirtualScanCode;
    // Both members share the same bytes. The helper below writes UnicodeChar, whose type is
    // unsigned, so a unit such as 0xFF21 is held as a positive number.
    union {
        char16_t UnicodeChar;
        char AsciiChar;
    } uChar;
    std::uint32_t dwControlKeyState;
};

// Signed 16-bit fields hold at most 32767, so sizes used in the tests must stay below that; 9001
// does.
struct FakeCoord {
    std::int16_t X;
    std::int16_t Y;
};

struct FakeWindowBufferSizeRecord {
    FakeCoord dwSize;
};

struct FakeInputRecord {
    std::uint16_t EventType;
    // EventType tells which member is meaningful. The two overlap, so the bytes of a key event
    // stay in place when just the type is changed, which a test below relies on.
    union {
        FakeKeyEventRecord KeyEvent;
        FakeWindowBufferSizeRecord WindowBufferSizeEvent;
    } Event;
};

// The EventType values of the other events in <wincon.h> (MOUSE_EVENT and so
// on; named apart from those macros so that this file never clashes with them).
constexpr std::uint16_t MOUSE_EVENT_TYPE = 0x0002;
constexpr std::uint16_t MENU_EVENT_TYPE = 0x0008;
constexpr std::uint16_t FOCUS_EVENT_TYPE = 0x0010;

// Scan codes of a US keyboard, and virtual-key codes.
constexpr std::uint16_t SCAN_A = 30;
// Keypad 8 has the same scan code, so cases for the arrow key add ENHANCED_KEY to tell the two
// apart.
constexpr std::uint16_t SCAN_UP = 72;
constexpr std::uint16_t VK_A_KEY = 0x41;
constexpr std::uint16_t VK_B_KEY = 0x42;
constexpr std::uint16_t VK_SHIFT_KEY = 0x10;
constexpr std::uint16_t VK_UP_KEY = 0x26;
// The virtual key Windows gives to a character injected as a keystroke. It names no physical key,
// so the records built with it here have scan code 0.
constexpr std::uint16_t VK_PACKET_KEY = 0xE7;

// Builds the input side of a case; key() below takes its arguments in the same order and builds
// the record expected from it, so a case reads as two matching calls.
FakeInputRecord key_event(bool key_down, std::uint16_t virtual_key, std::uint16_t scan_code, char16_t character,
                          std::uint32_t control_state = 0, std::uint16_t repeat_count = 1) {
    // The braces zero the type and the key event, the union's first member, so no field starts out
    // indeterminate.
    FakeInputRecord input{};
    input.EventType = WINDOWS_KEY_EVENT;
    input.Event.KeyEvent.bKeyDown = key_down ? 1 : 0;
    input.Event.KeyEvent.wRepeatCount = repeat_count;
    input.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    input.Event.KeyEvent.wVirtualScanCode = scan_code;
    input.Event.KeyEvent.uChar.UnicodeChar = character;
    input.Event.KeyEvent.dwControlKeyState = control_state;
    return input;
}

// Fields not set here keep KeyRecord's defaults. Since the tests compare whole records, a
// conversion that also touched one of those fields would fail.
KeyRecord key(bool key_down, std::uint16_t virtual_key, std::uint16_t scan_code, char32_t unicode,
              std::uint32_t control_state = 0, std::uint16_t repeat_count = 1) {
    KeyRecord record{true, key_down, scan_code, 0, control_state};
    record.virtual_key = virtual_key;
    record.unicode = unicode;
    record.repeat_count = repeat_count;
    return record;
}

// Every field of a key event is carried; the character as its UTF-16 unit,
// with no byte yet (the sequence gives it).
TEST(WindowsRecordTest, KeyEventFieldsAreCarried) {
    struct Case {
        const char* name = nullptr;
        FakeInputRecord input{};
        KeyRecord expected;
    };
    // Lock-key states are included, so a conversion that masked out NUMLOCK_ON or CAPSLOCK_ON
    // would fail the case that uses this.
    const std::uint32_t all_flags = LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED | SHIFT_PRESSED | ENHANCED_KEY | NUMLOCK_ON |
                                    CAPSLOCK_ON | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED;
    const Case cases[] = {
        {"a press", key_event(true, VK_A_KEY, SCAN_A, u'a'), key(true, VK_A_KEY, SCAN_A, U'a')},
        {"a release", key_event(false, VK_A_KEY, SCAN_A, u'a'), key(false, VK_A_KEY, SCAN_A, U'a')},
        {"a repeat count", key_event(true, VK_A_KEY, SCAN_A, u'a', 0, 3), key(true, VK_A_KEY, SCAN_A, U'a', 0, 3)},
        {"no character", key_event(true, VK_UP_KEY, SCAN_UP, 0, ENHANCED_KEY),
         key(true, VK_UP_KEY, SCAN_UP, 0, ENHANCED_KEY)},
        {"every flag, lock keys too", key_event(true, VK_UP_KEY, SCAN_UP, 0, all_flags),
         key(true, VK_UP_KEY, SCAN_UP, 0, all_flags)},
        {"a unit above 0x7FFF is not sign-extended", key_event(true, 0, 0, u'\uFF21'), key(true, 0, 0, U'\uFF21')},
        {"a surrogate half as it is", key_event(true, VK_PACKET_KEY, 0, u'\xD83D'),
         key(true, VK_PACKET_KEY, 0, 0xD83D)},
    };
    for (const Case& c : cases) EXPECT_EQ(key_record_from_input_record(c.input), c.expected) << c.name;

    FakeInputRecord any_true = key_event(true, VK_A_KEY, SCAN_A, u'a');
    // Comparing with 1 would read this press as a release; the test has to be against zero.
    any_true.Event.KeyEvent.bKeyDown = -1;
    EXPECT_TRUE(key_record_from_input_record(any_true).key_down) << "a BOOL: any non-zero value";
}

TEST(WindowsRecordTest, ABufferSizeRecordIsAResizeWithTheBufferSize) {
    FakeInputRecord input{};
    input.EventType = WINDOWS_BUFFER_SIZE_EVENT;
    // Width and height differ, so swapping X and Y would show: 120 must come out as columns and
    // 9001 as rows.
    input.Event.WindowBufferSizeEvent.dwSize = {120, 9001};
    const KeyRecord record = key_record_from_input_record(input);
    EXPECT_FALSE(record.is_key_event);
    EXPECT_TRUE(record.is_resize);
    EXPECT_EQ(record.columns, 120);
    EXPECT_EQ(record.rows, 9001);
    // A resize is still a record for the caller, but it stands for no key codes.
    EXPECT_FALSE(codes_for_record(record));
}

TEST(WindowsRecordTest, OtherEventsAreNotKeyEvents) {
    for (const std::uint16_t event_type : {MOUSE_EVENT_TYPE, MENU_EVENT_TYPE, FOCUS_EVENT_TYPE}) {
        SCOPED_TRACE(event_type);
        // The key fields hold a press, which must not be read.
        FakeInputRecord input = key_event(true, VK_A_KEY, SCAN_A, u'a');
        // Changing the type alone leaves the press of "a" in the union, so code that read the key
        // fields before checking EventType would report a key.
        input.EventType = event_type;
        const KeyRecord record = key_record_from_input_record(input);
        EXPECT_FALSE(record.is_key_event);
        EXPECT_FALSE(record.is_resize);
        EXPECT_FALSE(codes_for_record(record));
    }
}

// A code page of a few characters: ASCII, and é as in code page 437.
unsigned char byte_in_test_page(char32_t character) {
    // The range check comes before the cast, so a larger character is never cut down to a wrong
    // byte: U+20AC gives 0, not 0xAC. 0 means no byte in the page.
    if (character < 0x80) return static_cast<unsigned char>(character);
    return character == U'\u00E9' ? 0x82 : 0;
}

// What the sequence gives, in the fields it decides.
struct Given {
    bool is_key_event = true;
    bool key_down = true;
    char32_t unicode = 0;
    unsigned char character = 0;
    bool repeat = false;

    // Compares the five fields above. Scan codes, virtual keys and control states are not copied
    // into Given, so the sequence tests say nothing about them.
    friend bool operator==(const Given&, const Given&) = default;
    // Lets a failed comparison print readable records, such as "down U+1f600 byte 0". The casts
    // make the character and the byte print as numbers, both in hexadecimal, and std::dec puts the
    // stream back for what is printed next.
    friend std::ostream& operator<<(std::ostream& os, const Given& g) {
        return os << (g.is_key_event ? (g.key_down ? "down" : "up") : "no key") << " U+" << std::hex
                  << static_cast<unsigned long>(g.unicode) << " byte " << static_cast<int>(g.character)
                  << (g.repeat ? " repeat" : "") << std::dec;
    }
};

// Feeds the records in order and collects what comes out. The sequence is taken by reference, so a
// held half or held key carries over to the next call. Input and output counts can differ: a first
// half alone gives nothing yet, and the key after it then gives two records.
std::vector<Given> run(RecordSequence& sequence, const std::vector<KeyRecord>& records) {
    std::deque<KeyRecord> out;
    for (const KeyRecord& record : records) sequence.add(record, out);
    std::vector<Given> given;
    given.reserve(out.size());
    for (const KeyRecord& r : out) given.push_back({r.is_key_event, r.key_down, r.unicode, r.character, r.repeat});
    return given;
}

constexpr bool DOWN = true;
constexpr bool UP = false;
// Joined as 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) = 0x10000 + 0xF400 + 0x200 =
// 0x1F600.
constexpr char32_t HIGH = 0xD83D; // U+1F600 as UTF-16: D83D DE00
constexpr char32_t LOW = 0xDE00;
constexpr char32_t GRINNING_FACE = 0x1F600;
// What a surrogate half without its partner turns into, so that no lone half reaches the reader.
constexpr char32_t REPLACEMENT = 0xFFFD;

KeyRecord half(bool key_down, char32_t unit) { return key(key_down, VK_PACKET_KEY, 0, unit); }
KeyRecord a_key(bool key_down) { return key(key_down, VK_A_KEY, SCAN_A, U'a'); }
KeyRecord b_key(bool key_down) { return key(key_down, VK_B_KEY, 0x30, U'b'); }
// Neither a key nor a resize, as the conversion gives for mouse, menu and focus events.
KeyRecord no_key_event() { return KeyRecord{false, false, 0, 0, 0}; }

TEST(WindowsRecordSequenceTest, CharactersSurrogatesAndRepeats) {
    struct Case {
        const char* name;
        std::vector<KeyRecord> records;
        std::vector<Given> expected;
    };
    // An expected entry that leaves out the last value expects no repeat. Halves pair by
    // direction: down, up, down, up gives one press and one release of U+1F600, with byte 0
    // because the test page lacks it. A repeat is a press of the key pressed last, with no release
    // of that key between. After a, b, release of a, the last press is still b, so b repeats;
    // after a, b, the next a is new. Virtual keys 0 and VK_PACKET identify no key, so equal
    // presses in a row are separate characters.
    const Case cases[] = {
        {"a character with a byte in the code page",
         {key(DOWN, 0xDE, 0x28, U'\u00E9')},
         {{true, DOWN, U'\u00E9', 0x82}}},
        {"a character without one: 0, the character stays",
         {key(DOWN, 'E', 0x12, U'\u20AC')},
         {{true, DOWN, U'\u20AC', 0}}},
        {"a key without a character", {key(DOWN, VK_UP_KEY, SCAN_UP, 0)}, {{true, DOWN, 0, 0}}},
        {"surrogate halves, pressed", {half(DOWN, HIGH), half(DOWN, LOW)}, {{true, DOWN, GRINNING_FACE, 0}}},
        {"surrogate halves, each pressed and released",
         {half(DOWN, HIGH), half(UP, HIGH), half(DOWN, LOW), half(UP, LOW)},
         {{true, DOWN, GRINNING_FACE, 0}, {true, UP, GRINNING_FACE, 0}}},
        {"a record that is no key between the halves passes first",
         {half(DOWN, HIGH), no_key_event(), half(DOWN, LOW)},
         {{false, false, 0, 0}, {true, DOWN, GRINNING_FACE, 0}}},
        {"a first half with no second before the next key",
         {half(DOWN, HIGH), a_key(DOWN)},
         {{true, DOWN, REPLACEMENT, 0}, {true, DOWN, U'a', 'a'}}},
        {"two first halves: the first is alone",
         {half(DOWN, HIGH), half(DOWN, HIGH), half(DOWN, LOW)},
         {{true, DOWN, REPLACEMENT, 0}, {true, DOWN, GRINNING_FACE, 0}}},
        {"a second half alone", {half(DOWN, LOW)}, {{true, DOWN, REPLACEMENT, 0}}},
        {"a held key repeats until released",
         {a_key(DOWN), a_key(DOWN), a_key(DOWN), a_key(UP), a_key(DOWN)},
         {{true, DOWN, U'a', 'a'},
          {true, DOWN, U'a', 'a', true},
          {true, DOWN, U'a', 'a', true},
          {true, UP, U'a', 'a'},
          {true, DOWN, U'a', 'a'}}},
        {"the key pressed last repeats, the one released before it no matter",
         {a_key(DOWN), b_key(DOWN), a_key(UP), b_key(DOWN)},
         {{true, DOWN, U'a', 'a'}, {true, DOWN, U'b', 'b'}, {true, UP, U'a', 'a'}, {true, DOWN, U'b', 'b', true}}},
        {"a key pressed again after another is a new press",
         {a_key(DOWN), b_key(DOWN), a_key(DOWN)},
         {{true, DOWN, U'a', 'a'}, {true, DOWN, U'b', 'b'}, {true, DOWN, U'a', 'a'}}},
        {"a modifier held alone repeats",
         {key(DOWN, VK_SHIFT_KEY, 0x2A, 0, SHIFT_PRESSED), key(DOWN, VK_SHIFT_KEY, 0x2A, 0, SHIFT_PRESSED)},
         {{true, DOWN, 0, 0}, {true, DOWN, 0, 0, true}}},
        {"text sent as keystrokes never repeats",
         {key(DOWN, VK_PACKET_KEY, 0, U'e'), key(DOWN, VK_PACKET_KEY, 0, U'e'), key(DOWN, 0, 0, U'e'),
          key(DOWN, 0, 0, U'e')},
         {{true, DOWN, U'e', 'e'}, {true, DOWN, U'e', 'e'}, {true, DOWN, U'e', 'e'}, {true, DOWN, U'e', 'e'}}},
    };
    for (const Case& c : cases) {
        // A fresh sequence for each case keeps a half or key left over from one case out of the
        // next.
        RecordSequence sequence(byte_in_test_page);
        EXPECT_EQ(run(sequence, c.records), c.expected) << c.name;
    }
}

// A copy runs ahead (a peek) and leaves the original as it was; a reset
// forgets a held half and the key held down.
TEST(WindowsRecordSequenceTest, ACopyRunsAheadAndAResetStartsAfresh) {
    // The steps below share this object and depend on their order, each starting from the state
    // the one before it left.
    RecordSequence sequence(byte_in_test_page);
    // Two records go in and one comes out: "a" passes, while the first half is held back until its
    // partner arrives.
    EXPECT_TRUE(run(sequence, {a_key(DOWN), half(DOWN, HIGH)}).size() == 1);

    // Taken while a half is pending, so the copy must carry that half as well as the key pressed
    // last.
    RecordSequence ahead = sequence;
    // The second half completes the pair begun before the copy was made. The "a" after it is no
    // repeat, as the joined character was pressed in between.
    EXPECT_EQ(run(ahead, {half(DOWN, LOW), a_key(DOWN)}),
              (std::vector<Given>{{true, DOWN, GRINNING_FACE, 0}, {true, DOWN, U'a', 'a'}}));
    // Had the copy used up the original's held half, the second half would be alone here and give
    // U+FFFD.
    EXPECT_EQ(run(sequence, {half(DOWN, LOW), a_key(DOWN)}),
              (std::vector<Given>{{true, DOWN, GRINNING_FACE, 0}, {true, DOWN, U'a', 'a'}}))
        << "the copy changed the original";

    // Leaves a first half pending for the reset to drop.
    run(sequence, {half(DOWN, HIGH)});
    sequence.reset();
    // One record is expected, not two: the dropped half is not reported later as a replacement
    // character, and the second half no longer finds a partner.
    EXPECT_EQ(run(sequence, {half(DOWN, LOW)}), (std::vector<Given>{{true, DOWN, REPLACEMENT, 0}}));
    // Makes "a" the key pressed last. Without the reset that follows, the same press again would
    // be marked as a repeat.
    run(sequence, {a_key(DOWN)});
    sequence.reset();
    EXPECT_EQ(run(sequence, {a_key(DOWN)}), (std::vector<Given>{{true, DOWN, U'a', 'a'}})) << "taken as a repeat";
}

} // namespace
} // namespace keyecho
