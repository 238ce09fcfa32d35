// The Windows console's input record (INPUT_RECORD) turned into the layer's
// key record. A template over the record type, so that it needs no
// <windows.h>: the Windows layer instantiates it with the real INPUT_RECORD,
// the unit tests with a look-alike struct of the same field names.
#pragma once

#include <cstdint>

#include "keys/key_record.h"

namespace keyecho {

// The EventType of a key event record (KEY_EVENT in <wincon.h>). The Windows
// layer checks at compile time that the two agree.
inline constexpr std::uint16_t WINDOWS_KEY_EVENT = 0x0001;

// The key record for one console input record. Only a key event's fields are
// read; any other event (mouse, focus, buffer size, menu) gives a record that
// is not a key event. wRepeatCount and wVirtualKeyCode are not used.
template <typename InputRecord> KeyRecord key_record_from_input_record(const InputRecord& input) {
    if (input.EventType != WINDOWS_KEY_EVENT) return KeyRecord{false, false, 0, 0, 0};
    const auto& key = input.Event.KeyEvent;
    KeyRecord record;
    record.is_key_event = true;
    record.key_down = key.bKeyDown != 0; // a BOOL: any non-zero value is a press
    record.scan_code = static_cast<std::uint16_t>(key.wVirtualScanCode);
    // AsciiChar is a CHAR, signed on Windows: a byte such as 0xE0 arrives as a
    // negative value and must come through as 224, not be sign-extended.
    record.character = static_cast<unsigned char>(key.uChar.AsciiChar);
    // The flag values are the Windows ones (key_record.h), so the state is
    // carried across unchanged, lock-key flags included; the lookup ignores
    // those.
    record.control_state = static_cast<std::uint32_t>(key.dwControlKeyState);
    return record;
}

} // namespace keyecho
