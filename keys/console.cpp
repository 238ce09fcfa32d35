// The process-wide key input, bound to this platform's console device, and the
// library's C interface to it.
#include "keyecho/console.h"

#include "keys/key_input.h"
#include "keys/terminal_modes.h"

namespace keyecho {

KeyInput& process_key_input() {
    static KeyInput key_input(platform_console_device());
    return key_input;
}

static_assert(KeyInput::TIMED_OUT == KEYECHO_TIMED_OUT);

} // namespace keyecho

extern "C" {

int keyecho_read_key(void) { return keyecho::process_key_input().read_key(); }
int keyecho_read_key_timeout(int milliseconds) { return keyecho::process_key_input().read_key_timeout(milliseconds); }
int keyecho_key_waiting(void) { return keyecho::process_key_input().key_waiting(); }
void keyecho_close_console_input(void) { keyecho::process_key_input().close(); }
int keyecho_input_fd(void) { return keyecho::process_key_input().input_descriptor(); }
int keyecho_input_wait_ms(void) { return keyecho::process_key_input().wait_limit_ms(); }
void keyecho_legacy_only(void) { keyecho::set_legacy_only(); }

} // extern "C"
