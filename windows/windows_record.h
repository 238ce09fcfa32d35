// The Windows console's input record (INPUT_RECORD, read with the Unicode
// calls) turned into the layer's key record. A template over the record type,
// so that it needs no <windows.h>: the Windows layer instantiates it with the
// real INPUT_RECORD, the unit tests with a look-alike struct of the same field
// names.
#pragma once

#include <cstdint>

#include "keys/key_record.h"

namespace keyecho {

// The EventType values of a key event and a buffer-size event (KEY_EVENT and
// WINDOW_BUFFER_SIZE_EVENT in <wincon.h>). The Windows layer checks at compile
// time that they agree.
inline constexpr std::uint16_t WINDOWS_KEY_EVENT = 0x0001;
inline constexpr std::uint16_t WINDOWS_BUFFER_SIZE_EVENT = 0x0004;

// The key record for one console input record, as the record says it. The
// character comes as its UTF-16 unit in `unicode`, a surrogate half included,
// and `character` stays 0: the byte in the console's code page, the joined
// halves and the repeats are the record sequence's work (record_sequence.h),
// which sees the records in order. A buffer-size record gives a resize with
// the buffer's size, which the layer replaces with the window's. Any other
// event (mouse, focus, menu) gives a record that is no key event.
template <typename InputRecord> KeyRecord key_record_from_input_record(const InputRecord& input) {
    KeyRecord record;
    if (input.EventType == WINDOWS_BUFFER_SIZE_EVENT) {
        record.is_key_event = false;
        record.is_resize = true;
        record.columns = input.Event.WindowBufferSizeEvent.dwSize.X;
        record.rows = input.Event.WindowBufferSizeEvent.dwSize.Y;
        return record;
    }
    if (input.EventType != WINDOWS_KEY_EVENT) return KeyRecord{false, false, 0, 0, 0};
    const auto& key = input.Event.KeyEvent;
    record.key_down = key.bKeyDown != 0; // a BOOL: any non-zero value is a press
    record.scan_code = static_cast<std::uint16_t>(key.wVirtualScanCode);
    record.virtual_key = static_cast<std::uint16_t>(key.wVirtualKeyCode);
    record.repeat_count = static_cast<std::uint16_t>(key.wRepeatCount);
    // WCHAR is 16 bits wide on Windows: read as an unsigned unit, never
    // sign-extended.
    record.unicode = static_cast<char16_t>(key.uChar.UnicodeChar);
    // The flag values are the Windows ones (key_record.h), so the state is
    // carried across unchanged, lock-key flags included; the lookup ignores
    // those.
    record.control_state = static_cast<std::uint32_t>(key.dwControlKeyState);
    return record;
}

} // namespace keyecho
