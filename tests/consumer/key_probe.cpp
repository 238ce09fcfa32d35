// Reads key codes through the installed keyecho::console library and prints
// what the two operations return, one per line:
//   key_waiting <0|1>               before the first read
//   read_key <code>                 then for each read,
//   key_waiting <0|1>               and what is waiting after it
// The argument is how many codes to read (default 1); it stops after a -1.
// With no console, every read_key() returns -1 at once and key_waiting() 0.
#include <cstdio>
#include <cstdlib>

#include <keyecho/console.h>

// A consumer's include path has keyecho's public header and nothing else of
// keyecho's: its internal headers could hide or clash with the consumer's own.
#if __has_include(<keys/console_device.h>) || __has_include(<posix/terminal_owner.h>)
#error "keyecho's internal headers are on the consumer's include path"
#endif

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::atoi(argv[1]) : 1;
    std::printf("key_waiting %d\n", keyecho::key_waiting());
    for (int i = 0; i < reads; ++i) {
        const int code = keyecho::read_key();
        std::printf("read_key %d\n", code);
        std::printf("key_waiting %d\n", keyecho::key_waiting());
        if (code == -1) break;
    }
    keyecho::close_console_input();
    return 0;
}
