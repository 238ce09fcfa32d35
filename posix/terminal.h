// The controlling terminal on POSIX systems: its descriptor, the mode it had
// at the open and raw mode, and the process that opened it. What is put when
// is the owner's to say (see terminal_owner.h): nothing here calls it.
// Async-signal-safe but open_saving_mode().
#pragma once

namespace keyecho::terminal {

// Opens the controlling terminal (never standard input), off descriptors
// 0-2, and saves its mode. Returns the descriptor, in use only once taken
// (see take()), or -1 when there is no terminal.
int open_saving_mode();
// With the owner's claim held: the descriptor opened is the terminal's, for
// this process.
void take(int fd);

// The terminal's descriptor; -1 while none is taken.
int fd();
// Whether this process took it: false in a child forked since, which shares
// the descriptor but must leave the terminal to its parent.
bool taken_here();
// Whether the process group is the terminal's foreground one.
bool in_foreground();

// Writes raw mode, or the mode the terminal had at the open; nothing in a
// forked child. TCSANOW, not TCSAFLUSH: typed-ahead input is never discarded.
void put_mode(bool raw);
// The window's size now, in character cells; false when the terminal does
// not tell it (then columns and rows are left alone).
bool window_size(int& columns, int& rows);
// The erase character of the saved mode: what the Backspace key sends.
unsigned char erase_character();

// None taken any more: the descriptor closed, or left to the process's end
// (it is ending: the descriptor goes with it, at no cost).
void close();
void leave_to_exit();

} // namespace keyecho::terminal
