// Which key types a byte.
#pragma once

#include "keys/key_record.h"

namespace keyecho {

// A key press carrying byte as its character, with the scan code and
// modifiers of the US-keyboard key that types it. Bytes 128-255 have no key:
// they come with scan code 0.
KeyRecord key_typing_byte(unsigned char byte);

} // namespace keyecho
