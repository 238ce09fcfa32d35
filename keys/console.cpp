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

// Each C function that touches the console goes through this one object, so they share its state
// and its device. Those that only name a key, prepare an event or store a setting don't call it,
// and so work without creating it.
KeyInput& process_key_input() {
    // A function-local static is built on the first call, once even if several threads arrive
    // together, and not while the library loads.
    static KeyInput key_input(platform_console_device());
    return key_input;
}

// The reads return KeyInput's result to C callers unchanged, so its time-out value and the public
// one must be the same number.
static_assert(KeyInput::TIMED_OUT == KEYECHO_TIMED_OUT);
// Modifier bits cross the C interface without translation: keyecho_key_name() only casts
// control_state. A bit renumbered on one side alone must therefore stop the build.
static_assert(KEYECHO_RIGHT_ALT == RIGHT_ALT_PRESSED && KEYECHO_LEFT_ALT == LEFT_ALT_PRESSED);
static_assert(KEYECHO_RIGHT_CTRL == RIGHT_CTRL_PRESSED && KEYECHO_LEFT_CTRL == LEFT_CTRL_PRESSED);
static_assert(KEYECHO_SHIFT == SHIFT_PRESSED && KEYECHO_ENHANCED == ENHANCED_KEY);

// The public key constants are the named keys: each is KEYECHO_KEY_BASE and
// its named key's number.
struct PublicKey {
    unsigned long constant;
    NamedKey key;
};
// A constant is checked only if it has a row here. F1, F12, F13 and F24 stand for the ends of
// their runs; the function keys between them are not compared.
constexpr PublicKey PUBLIC_KEYS[] = {
    {KEYECHO_KEY_UP, KEY_UP},
    {KEYECHO_KEY_DOWN, KEY_DOWN},
    {KEYECHO_KEY_LEFT, KEY_LEFT},
    {KEYECHO_KEY_RIGHT, KEY_RIGHT},
    {KEYECHO_KEY_HOME, KEY_HOME},
    {KEYECHO_KEY_END, KEY_END},
    {KEYECHO_KEY_PAGE_UP, KEY_PAGE_UP},
    {KEYECHO_KEY_PAGE_DOWN, KEY_PAGE_DOWN},
    {KEYECHO_KEY_INSERT, KEY_INSERT},
    {KEYECHO_KEY_DELETE, KEY_DELETE},
    {KEYECHO_KEY_F1, KEY_F1},
    {KEYECHO_KEY_F12, KEY_F12},
    {KEYECHO_KEY_ESCAPE, KEY_ESCAPE},
    {KEYECHO_KEY_ENTER, KEY_ENTER},
    {KEYECHO_KEY_TAB, KEY_TAB},
    {KEYECHO_KEY_BACKSPACE, KEY_BACKSPACE},
    {KEYECHO_KEY_KEYPAD_0, KEY_KEYPAD_0},
    {KEYECHO_KEY_KEYPAD_DECIMAL, KEY_KEYPAD_DECIMAL},
    {KEYECHO_KEY_KEYPAD_DIVIDE, KEY_KEYPAD_DIVIDE},
    {KEYECHO_KEY_KEYPAD_MULTIPLY, KEY_KEYPAD_MULTIPLY},
    {KEYECHO_KEY_KEYPAD_SUBTRACT, KEY_KEYPAD_SUBTRACT},
    {KEYECHO_KEY_KEYPAD_ADD, KEY_KEYPAD_ADD},
    {KEYECHO_KEY_KEYPAD_ENTER, KEY_KEYPAD_ENTER},
    {KEYECHO_KEY_KEYPAD_UP, KEY_KEYPAD_UP},
    {KEYECHO_KEY_KEYPAD_DOWN, KEY_KEYPAD_DOWN},
    {KEYECHO_KEY_KEYPAD_LEFT, KEY_KEYPAD_LEFT},
    {KEYECHO_KEY_KEYPAD_RIGHT, KEY_KEYPAD_RIGHT},
    {KEYECHO_KEY_KEYPAD_HOME, KEY_KEYPAD_HOME},
    {KEYECHO_KEY_KEYPAD_END, KEY_KEYPAD_END},
    {KEYECHO_KEY_KEYPAD_PAGE_UP, KEY_KEYPAD_PAGE_UP},
    {KEYECHO_KEY_KEYPAD_PAGE_DOWN, KEY_KEYPAD_PAGE_DOWN},
    {KEYECHO_KEY_KEYPAD_INSERT, KEY_KEYPAD_INSERT},
    {KEYECHO_KEY_KEYPAD_DELETE, KEY_KEYPAD_DELETE},
    {KEYECHO_KEY_KEYPAD_BEGIN, KEY_KEYPAD_BEGIN},
    {KEYECHO_KEY_LEFT_SHIFT, KEY_LEFT_SHIFT},
    {KEYECHO_KEY_RIGHT_SHIFT, KEY_RIGHT_SHIFT},
    {KEYECHO_KEY_LEFT_CTRL, KEY_LEFT_CTRL},
    {KEYECHO_KEY_RIGHT_CTRL, KEY_RIGHT_CTRL},
    {KEYECHO_KEY_LEFT_ALT, KEY_LEFT_ALT},
    {KEYECHO_KEY_RIGHT_ALT, KEY_RIGHT_ALT},
    {KEYECHO_KEY_CAPS_LOCK, KEY_CAPS_LOCK},
    {KEYECHO_KEY_NUM_LOCK, KEY_NUM_LOCK},
    {KEYECHO_KEY_SCROLL_LOCK, KEY_SCROLL_LOCK},
    {KEYECHO_KEY_F13, KEY_F13},
    {KEYECHO_KEY_F24, KEY_F24},
};
// Being constexpr, the comparison runs in the static_assert below and costs nothing at run time;
// one differing row is enough to fail it.
constexpr bool public_keys_are_named_keys() {
    for (const PublicKey& k : PUBLIC_KEYS)
        if (k.constant != KEYECHO_KEY_BASE + k.key) return false;
    return true;
}
static_assert(public_keys_are_named_keys());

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
    // The full name is built before the buffer is looked at, because its length is returned even
    // when the name doesn't fit.
    const std::string whole = keyecho::key_name(first, second, static_cast<std::uint32_t>(control_state));
    // With no buffer, or a size of 0, nothing is written and the caller just learns the length.
    // The size test also keeps size - 1 below from wrapping round to a huge count.
    if (size > 0 && name != nullptr) {
        // One byte is kept for the terminating NUL. A 9-character name with size 5 gives 4
        // characters, a NUL at name[4] and a return of 9; a result of size or more means the name
        // was cut.
        const std::size_t kept = std::min(whole.size(), size - 1);
        std::memcpy(name, whole.data(), kept);
        name[kept] = '\0';
    }
    return whole.size();
}

// Clears the caller's struct as long as it was built, which may be shorter
// (an older program) or longer (a newer one) than this library's; the reads
// fill no more than both hold.
void keyecho_event_init_size(struct keyecho_event* event, size_t size) {
    // A struct too short to hold even its size field is left untouched.
    if (event == nullptr || size < sizeof event->size) return;
    std::memset(event, 0, size);
    // Set after the clearing, which would otherwise wipe it.
    event->size = size;
}

int keyecho_read_event(struct keyecho_event* event, int milliseconds) {
    // Answered before process_key_input() is called, so a null event neither creates the key input
    // nor consumes any input.
    if (event == nullptr) return KEYECHO_NO_CONSOLE;
    return keyecho::process_key_input().read_event(*event, milliseconds);
}

void keyecho_want_events(unsigned long wanted) {
    // Bits other than these two are dropped silently, so a new kind of event has to be added to
    // this mask before callers can ask for it.
    keyecho::set_wanted_events(wanted & (KEYECHO_WANT_RELEASES | KEYECHO_WANT_RESIZE));
}

unsigned long keyecho_console_reports(void) { return keyecho::process_key_input().reports(); }

// The read without a time limit is the timed one given -1, so both take the same path through the
// key input.
long keyecho_read_char(void) { return keyecho::process_key_input().read_char_timeout(-1); }
long keyecho_read_char_timeout(int milliseconds) {
    return keyecho::process_key_input().read_char_timeout(milliseconds);
}

} // extern "C"
