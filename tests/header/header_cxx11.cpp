// The public header compiles as C++11 with every warning fatal, and its C++
// part has each of the C functions.
#include <keyecho/console.h>

#include <cstddef>

int keyecho_header_cxx11_check();

int keyecho_header_cxx11_check() {
    char name[32];
    const std::size_t length = keyecho::key_name(0, 94, KEYECHO_LEFT_CTRL, name, sizeof name);
    const int code = keyecho::read_key_timeout(0);
    keyecho::close_console_input();
    return static_cast<int>(length) + keyecho::key_waiting() + keyecho::input_fd() + keyecho::input_wait_ms() +
           (keyecho::read_key() == keyecho::NO_CONSOLE) + (code == keyecho::TIMED_OUT);
}
