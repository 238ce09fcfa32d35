// The library's C interface: every function keyecho/console.h exports, over
// the process-wide key input bound to this platform's console device.
#include "keyecho/console.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "keys/event_wants.h"
#include "keys/key_input.h"
#include "keys/key_names.h"
#include "keys/key_record.h"
#include "keys/named_keys.h"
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

// The public key constants are the named keys, one run each.
constexpr bool is_named_key(unsigned long constant, NamedKey key) { return constant == KEYECHO_KEY_BASE + key; }
static_assert(is_named_key(KEYECHO_KEY_UP, KEY_UP) && is_named_key(KEYECHO_KEY_DELETE, KEY_DELETE));
static_assert(is_named_key(KEYECHO_KEY_F1, KEY_F1) && is_named_key(KEYECHO_KEY_F12, KEY_F12));
static_assert(is_named_key(KEYECHO_KEY_ESCAPE, KEY_ESCAPE) && is_named_key(KEYECHO_KEY_BACKSPACE, KEY_BACKSPACE));
static_assert(is_named_key(KEYECHO_KEY_KEYPAD_0, KEY_KEYPAD_0) &&
              is_named_key(KEYECHO_KEY_KEYPAD_ENTER, KEY_KEYPAD_ENTER));
static_assert(is_named_key(KEYECHO_KEY_KEYPAD_UP, KEY_KEYPAD_UP) &&
              is_named_key(KEYECHO_KEY_KEYPAD_BEGIN, KEY_KEYPAD_BEGIN));
static_assert(is_named_key(KEYECHO_KEY_LEFT_SHIFT, KEY_LEFT_SHIFT));
static_assert(is_named_key(KEYECHO_KEY_SCROLL_LOCK, KEY_SCROLL_LOCK));
// Each run between the constants checked above is numbered without a gap.
static_assert(KEY_DELETE - KEY_UP == 9 && KEY_F12 - KEY_F1 == 11 && KEY_BACKSPACE - KEY_ESCAPE == 3);
static_assert(KEY_KEYPAD_ENTER - KEY_KEYPAD_0 == 15 && KEY_KEYPAD_BEGIN - KEY_KEYPAD_UP == 10);
static_assert(KEY_SCROLL_LOCK - KEY_LEFT_SHIFT == 8);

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

void keyecho_event_init(struct keyecho_event* event) {
    if (event == nullptr) return;
    std::memset(event, 0, sizeof *event);
    event->size = sizeof *event;
}

int keyecho_read_event(struct keyecho_event* event, int milliseconds) {
    if (event == nullptr) return KEYECHO_NO_CONSOLE;
    return keyecho::process_key_input().read_event(*event, milliseconds);
}

void keyecho_want_events(unsigned long wanted) {
    keyecho::set_wanted_events(wanted & (KEYECHO_WANT_RELEASES | KEYECHO_WANT_RESIZE));
}

unsigned long keyecho_console_reports(void) { return keyecho::process_key_input().reports(); }

long keyecho_read_char(void) { return keyecho::process_key_input().read_char_timeout(-1); }
long keyecho_read_char_timeout(int milliseconds) {
    return keyecho::process_key_input().read_char_timeout(milliseconds);
}

} // extern "C"
