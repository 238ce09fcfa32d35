// The terminal modes (see terminal_modes.h) on a POSIX terminal: written to
// the terminal device, never to standard output, and put back on every path
// that puts the termios mode back (see posix_terminal.cpp). undo() and redo()
// are async-signal-safe: they only write() bytes fixed at compile time and
// read a lock-free atomic set of the modes that are on.
#pragma once

#include "keys/key_decoder.h"

namespace keyecho::terminal_modes {

// Turns on the modes for this terminal (modes_at_start(), term as in
// TERM) and asks the terminal what it supports. Waits for nothing; a write
// that fails (a hung-up terminal) is ignored.
void start(int terminal_fd, const char* term);

// A reply from the terminal: turns on the modes it calls for.
void on_reply(int terminal_fd, const TerminalReply& reply);

// Writes the undo of every mode that is on, last turned on first. The modes
// stay recorded as on, for redo(). Does nothing when already undone.
void undo(int terminal_fd);
// Writes the enable of every mode recorded as on again (after a stop). Does
// nothing unless undone before.
void redo(int terminal_fd);
// Forgets every mode: the terminal has been given back for good.
void forget();

} // namespace keyecho::terminal_modes
