// The Windows console's input record turned into the layer's key record
// (windows/windows_record.h), on hand-made records of a look-alike type.
#include "windows/windows_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "keys/key_input.h"
#include "keys/key_record.h"

namespace keyecho {
namespace {

// INPUT_RECORD and KEY_EVENT_RECORD of <wincon.h>, with the same field names
// and field types: BOOL, WORD, WCHAR/CHAR and DWORD. CHAR is a plain char,
// signed with the Windows compilers.
struct FakeKeyEventRecord {
    std::int32_t bKeyDown;
    std::uint16_t wRepeatCount;
    std::uint16_t wVirtualKeyCode;
    std::uint16_t wVirtualScanCode;
    union {
        wchar_t UnicodeChar;
        char AsciiChar;
    } uChar;
    std::uint32_t dwControlKeyState;
};

struct FakeMouseEventRecord {
    std::int16_t x;
    std::int16_t y;
    std::uint32_t dwButtonState;
    std::uint32_t dwControlKeyState;
    std::uint32_t dwEventFlags;
};

struct FakeInputRecord {
    std::uint16_t EventType;
    union {
        FakeKeyEventRecord KeyEvent;
        FakeMouseEventRecord MouseEvent;
    } Event;
};

// The EventType values of the other events in <wincon.h> (MOUSE_EVENT and so
// on; named apart from those macros so that this file never clashes with them).
constexpr std::uint16_t MOUSE_EVENT_TYPE = 0x0002;
constexpr std::uint16_t WINDOW_BUFFER_SIZE_EVENT_TYPE = 0x0004;
constexpr std::uint16_t MENU_EVENT_TYPE = 0x0008;
constexpr std::uint16_t FOCUS_EVENT_TYPE = 0x0010;

// Lock-key flags of dwControlKeyState (NUMLOCK_ON, CAPSLOCK_ON), which play
// no part in the lookup.
constexpr std::uint32_t NUM_LOCK_ON_FLAG = 0x0020;
constexpr std::uint32_t CAPS_LOCK_ON_FLAG = 0x0080;

// Scan codes of a US keyboard.
constexpr std::uint16_t SCAN_A = 30;
constexpr std::uint16_t SCAN_F1 = 59;
constexpr std::uint16_t SCAN_UP = 72;
constexpr std::uint16_t SCAN_LEFT_SHIFT = 42;

// A key event as the console delivers it. The repeat count and virtual-key
// code are filled with values that must not matter.
FakeInputRecord key_event(bool key_down, std::uint16_t scan_code, char character, std::uint32_t control_state = 0) {
    FakeInputRecord input{};
    input.EventType = WINDOWS_KEY_EVENT;
    input.Event.KeyEvent.bKeyDown = key_down ? 1 : 0;
    input.Event.KeyEvent.wRepeatCount = 3;
    input.Event.KeyEvent.wVirtualKeyCode = 0x41;
    input.Event.KeyEvent.wVirtualScanCode = scan_code;
    input.Event.KeyEvent.uChar.AsciiChar = character;
    input.Event.KeyEvent.dwControlKeyState = control_state;
    return input;
}

KeyRecord key(bool key_down, std::uint16_t scan_code, unsigned char character, std::uint32_t control_state = 0) {
    return KeyRecord{true, key_down, scan_code, character, control_state};
}

TEST(WindowsRecordTest, KeyDownIsAPress) {
    EXPECT_EQ(key_record_from_input_record(key_event(true, SCAN_A, 'a')), key(true, SCAN_A, 'a'));
}

TEST(WindowsRecordTest, KeyUpIsARelease) {
    EXPECT_EQ(key_record_from_input_record(key_event(false, SCAN_A, 'a')), key(false, SCAN_A, 'a'));
}

TEST(WindowsRecordTest, AnyNonZeroKeyDownIsAPress) {
    FakeInputRecord input = key_event(true, SCAN_A, 'a');
    input.Event.KeyEvent.bKeyDown = -1;
    EXPECT_TRUE(key_record_from_input_record(input).key_down);
}

TEST(WindowsRecordTest, RepeatCountAndVirtualKeyCodeAreNotUsed) {
    FakeInputRecord input = key_event(true, SCAN_A, 'a');
    input.Event.KeyEvent.wRepeatCount = 1;
    input.Event.KeyEvent.wVirtualKeyCode = 0;
    EXPECT_EQ(key_record_from_input_record(input), key_record_from_input_record(key_event(true, SCAN_A, 'a')));
}

TEST(WindowsRecordTest, ZeroCharacterStaysZero) {
    EXPECT_EQ(key_record_from_input_record(key_event(true, SCAN_F1, '\0')), key(true, SCAN_F1, 0));
}

TEST(WindowsRecordTest, EnhancedFlagIsCarried) {
    EXPECT_EQ(key_record_from_input_record(key_event(true, SCAN_UP, '\0', ENHANCED_KEY)),
              key(true, SCAN_UP, 0, ENHANCED_KEY));
}

TEST(WindowsRecordTest, EachModifierFlagIsCarried) {
    for (const std::uint32_t flag :
         {RIGHT_ALT_PRESSED, LEFT_ALT_PRESSED, RIGHT_CTRL_PRESSED, LEFT_CTRL_PRESSED, SHIFT_PRESSED, ENHANCED_KEY}) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(key_record_from_input_record(key_event(true, SCAN_F1, '\0', flag)).control_state, flag);
    }
}

TEST(WindowsRecordTest, CombinedAndLockFlagsAreCarriedUnchanged) {
    const std::uint32_t state = LEFT_CTRL_PRESSED | SHIFT_PRESSED | ENHANCED_KEY | NUM_LOCK_ON_FLAG | CAPS_LOCK_ON_FLAG;
    EXPECT_EQ(key_record_from_input_record(key_event(true, SCAN_UP, '\0', state)).control_state, state);
}

// CHAR is signed: the console's byte 0xE0 arrives as -32.
TEST(WindowsRecordTest, HighCharacterBytesAreNotSignExtended) {
    for (const int byte : {128, 160, 224, 255}) {
        SCOPED_TRACE(byte);
        const KeyRecord record = key_record_from_input_record(key_event(true, SCAN_A, static_cast<char>(byte)));
        EXPECT_EQ(record.character, byte);
    }
}

TEST(WindowsRecordTest, OtherEventsAreNotKeyEvents) {
    for (const std::uint16_t event_type :
         {MOUSE_EVENT_TYPE, WINDOW_BUFFER_SIZE_EVENT_TYPE, MENU_EVENT_TYPE, FOCUS_EVENT_TYPE}) {
        SCOPED_TRACE(event_type);
        // The key fields hold a press, which must not be read.
        FakeInputRecord input = key_event(true, SCAN_A, 'a');
        input.EventType = event_type;
        const KeyRecord record = key_record_from_input_record(input);
        EXPECT_FALSE(record.is_key_event);
        EXPECT_FALSE(codes_for_record(record));
    }
}

// The converted records through the rules of read_key().
TEST(WindowsRecordTest, EnhancedUpGivesTheCursorBlockPair) {
    const std::optional<KeyCodes> codes =
        codes_for_record(key_record_from_input_record(key_event(true, SCAN_UP, '\0', ENHANCED_KEY)));
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->first, 224);
    EXPECT_EQ(codes->second, 72);
}

TEST(WindowsRecordTest, KeypadUpGivesTheKeypadPair) {
    const std::optional<KeyCodes> codes =
        codes_for_record(key_record_from_input_record(key_event(true, SCAN_UP, '\0')));
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->first, 0);
    EXPECT_EQ(codes->second, 72);
}

TEST(WindowsRecordTest, CharacterByte224IsOneCode) {
    const std::optional<KeyCodes> codes =
        codes_for_record(key_record_from_input_record(key_event(true, SCAN_A, static_cast<char>(0xE0))));
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->first, 224);
    EXPECT_EQ(codes->second, -1);
}

TEST(WindowsRecordTest, ShiftAloneAndReleasesGiveNoCode) {
    EXPECT_FALSE(codes_for_record(key_record_from_input_record(key_event(true, SCAN_LEFT_SHIFT, '\0', SHIFT_PRESSED))));
    EXPECT_FALSE(codes_for_record(key_record_from_input_record(key_event(false, SCAN_A, 'a'))));
}

} // namespace
} // namespace keyecho
