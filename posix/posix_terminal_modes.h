// The terminal modes (see terminal_modes.h) on a POSIX terminal: written to
// the terminal device, never to standard output, and put back on every path
// that puts the termios mode back (see posix_terminal.cpp). undo() and redo()
// are async-signal-safe: they only write() bytes fixed at compile time and
// read a lock-free atomic set of the modes that are on.
#pragma once

#include "keys/key_decoder.h"

namespace keyecho::terminal_modes {

// Asks the terminal the first questions of the conversation (see
// TerminalConversation; term as in TERM). Waits for nothing; a write that
// fails (a hung-up terminal) is ignored.
void start(int terminal_fd, const char* term);

// A reply from the terminal: turns on the modes it calls for and asks the
// next questions.
void on_reply(int terminal_fd, const TerminalReply& reply);

// How long answers still due may yet take, in milliseconds: 0 when none is
// due or the bound (ANSWER_BOUND_MS after the last questions) has passed.
int answer_due_ms();

// Reads and drops whatever the terminal sends until the answer that ends
// the last questions (the fence) has come, and not a byte further: keys
// typed after it stay for whoever reads the terminal next. Returns at once
// when no answer is due, past the bound, or in the background (a read there
// would stop the process). Blocks in poll(), within the bound; for the paths
// that give the terminal back. Async-signal-safe.
void read_to_fence(int terminal_fd);

// Writes the undo of every mode that is on, last turned on first. The modes
// stay recorded as on, for redo(). Does nothing when already undone.
void undo(int terminal_fd);
// Writes the enable of every mode recorded as on again (after a stop). Does
// nothing unless undone before.
void redo(int terminal_fd);
// Forgets every mode: the terminal has been given back for good.
void forget();

} // namespace keyecho::terminal_modes
