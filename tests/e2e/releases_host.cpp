// A host that wants keys' releases and repeats, as a program asks for them
// before its first read, and then reads codes only: prints "key N" for each
// code until 'q'. The end-to-end tests run it on a pseudo-terminal whose far
// end answers like kitty.
#include <cstdio>

#include "keyecho/console.h"
#include "keys/event_wants.h"

int main() {
    keyecho::set_wanted_events(KEYECHO_WANT_RELEASES);
    for (;;) {
        const int code = keyecho_read_key();
        std::printf("key %d\n", code);
        std::fflush(stdout);
        if (code == 'q' || code < 0) break;
    }
    keyecho_close_console_input();
    return 0;
}
