// The process-wide key input, bound to this platform's console device.
#include "keyecho/console.h"

#include "console/key_input.h"

namespace keyecho {

KeyInput& process_key_input() {
    static KeyInput key_input(platform_console_device());
    return key_input;
}

int read_key() { return process_key_input().read_key(); }
int key_waiting() { return process_key_input().key_waiting(); }
void close_console_input() { process_key_input().close(); }

} // namespace keyecho
