// The owner of the terminal's mode on POSIX systems. The terminal echoes and
// translates input as it arrives, not when it is read, so raw mode is entered
// once, at first use, and kept until the program ends: switching it around
// each read would echo typed-ahead keys and turn a typed-ahead Enter into a
// newline. The saved mode is put back at normal exit, before the process
// dies of any signal whose default is to end it, and while it is stopped.
// In the background (its process group not the terminal's foreground one)
// it gives the terminal back and never takes it: raw mode comes back when
// the process is in the foreground again.
#pragma once

namespace keyecho::posix_terminal {

// Opens the controlling terminal (never standard input), saves its mode and
// enters raw mode. Returns the descriptor, or -1 when there is no terminal.
int open_raw();

// The erase character of the saved mode: what the Backspace key sends.
unsigned char erase_character();

// Restores the saved mode and closes the terminal. Safe to call again.
void restore_and_close();

// Raw again, if a continue in the background left the terminal given back
// and the process is in the foreground now. Cheap when nothing is to be done.
void take_back_if_given_back();

// A read was refused with EIO in the background: the terminal is someone
// else's until the process is in the foreground again.
void read_refused();

// Readable once the process has been continued (SIGCONT, when keyecho
// handles it), as a shell does when it brings a job to the foreground; for a
// read refused in the background to wait on. -1 while the terminal is not
// open.
int continued_descriptor();

// For the mode owner (see mode_owner.h), with the claim held: does what a
// signal handler left to the holder of the claim. Async-signal-safe.
void take_up_signal(int signal_number);
// For the mode owner, with the claim held: writes raw mode, or the mode the
// terminal had at the open. Async-signal-safe.
void put_mode(bool raw);

} // namespace keyecho::posix_terminal
