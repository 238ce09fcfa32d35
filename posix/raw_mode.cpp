// Raw mode (see raw_mode.h).
#include "posix/raw_mode.h"

#include <unistd.h>

namespace keyecho::raw_mode {

struct termios from(const struct termios& found) {
    struct termios raw = found;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // Enter arrives as 13, not 10
    raw.c_iflag &= ~static_cast<tcflag_t>(INLCR);  // Ctrl+J arrives as 10, not 13
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNCR);  // 13 is not dropped
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);   // Ctrl+S and Ctrl+Q are keys, not flow control
    raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF);  // and the driver sends no flow control of its own
    raw.c_iflag &= ~static_cast<tcflag_t>(ISTRIP); // bytes 128-255 keep their top bit
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT); // a break is no interrupt
    raw.c_iflag &= ~static_cast<tcflag_t>(PARMRK); // byte 255 is not doubled
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON); // keys one at a time, not lines
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);   // the program does its own echo
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHONL);
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);   // Ctrl+C, Ctrl+Z, Ctrl+\ arrive as 3, 26, 28
    raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN); // Ctrl+V and Ctrl+O arrive as 22 and 15
    raw.c_cc[VMIN] = 1;                            // a read returns what has arrived
    raw.c_cc[VTIME] = 0;
    // Output processing stays on, so a newline written starts a new line.
    return raw;
}

unsigned char erase_character(const struct termios& found) {
    const cc_t erase = found.c_cc[VERASE];
    // A disabled erase character: Backspace keys send 127 on most terminals.
    return erase == _POSIX_VDISABLE ? 127 : erase;
}

} // namespace keyecho::raw_mode
