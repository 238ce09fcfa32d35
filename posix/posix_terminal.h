// The owner of the terminal's mode on POSIX systems. The terminal echoes and
// translates input as it arrives, not when it is read, so raw mode is entered
// once, at first use, and kept until the program ends: switching it around
// each read would echo typed-ahead keys and turn a typed-ahead Enter into a
// newline. The saved mode is put back at normal exit, before the process
// dies of any signal whose default is to end it, and while it is stopped.
#pragma once

namespace keyecho::posix_terminal {

// Opens the controlling terminal (never standard input), saves its mode and
// enters raw mode. Returns the descriptor, or -1 when there is no terminal.
int open_raw();

// The erase character of the saved mode: what the Backspace key sends.
unsigned char erase_character();

// Restores the saved mode and closes the terminal. Safe to call again.
void restore_and_close();

} // namespace keyecho::posix_terminal
