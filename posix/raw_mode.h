// Raw mode on a POSIX terminal: what keyecho changes in the terminal's mode
// for keys to arrive one at a time, exactly as typed, and nothing else.
#pragma once

#include <termios.h>

namespace keyecho::raw_mode {

// The mode found, made raw: every key as its bytes, at once, no echo, no
// signal keys, no flow control; output processing as it was.
struct termios from(const struct termios& found);

// What the Backspace key sends on a terminal in this mode.
unsigned char erase_character(const struct termios& found);

} // namespace keyecho::raw_mode
