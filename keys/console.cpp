// The library's C interface: every function keyecho/console.h exports, over
// the process-wide key input bound to this platform's console device.
#include "keyecho/console.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "keys/key_input.h"
#include "keys/key_names.h"
#include "keys/key_record.h"
#include "keys/terminal_modes.h"

namespace keyecho {

KeyInput& process_key_input() {
    static KeyInput key_input(platform_console_device());
    return key_input;
}

static_assert(KeyInput::TIMED_OUT == KEYECHO_TIMED_OUT);
static_assert(KEYECHO_RIGHT_ALT == RIGHT_ALT_PRESSED && KEYECHO_LEFT_ALT == LEFT_ALT_PRESSED);
static_assert(KEYECHO_RIGHT_CTRL == RIGHT_CTRL_PRESSED && KEYECHO_LEFT_CTRL == LEFT_CTRL_PRESSED);
static_assert(KEYECHO_SHIFT == SHIFT_PRESSED && KEYECHO_ENHANCED == ENHANCED_KEY);

} // namespace keyecho

extern "C" {

int keyecho_read_key(void) { return keyecho::process_key_input().read_key(); }
int keyecho_read_key_timeout(int milliseconds) { return keyecho::process_key_input().read_key_timeout(milliseconds); }
int keyecho_key_waiting(void) { return keyecho::process_key_input().key_waiting(); }
void keyecho_close_console_input(void) { keyecho::process_key_input().close(); }
int keyecho_input_fd(void) { return keyecho::process_key_input().input_descriptor(); }
int keyecho_input_wait_ms(void) { return keyecho::process_key_input().wait_limit_ms(); }
void keyecho_legacy_only(void) { keyecho::set_legacy_only(); }

// Names a key from the code tables alone: the console is not opened.
size_t keyecho_key_name(int first, int second, unsigned long control_state, char* name, size_t size) {
    const std::string whole = keyecho::key_name(first, second, static_cast<std::uint32_t>(control_state));
    if (size > 0 && name != nullptr) {
        const std::size_t kept = std::min(whole.size(), size - 1);
        std::memcpy(name, whole.data(), kept);
        name[kept] = '\0';
    }
    return whole.size();
}

} // extern "C"
