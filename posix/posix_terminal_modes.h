// The terminal modes (see terminal_modes.h) on a POSIX terminal: written to
// the terminal device, never to standard output, and put back on every path
// that puts the termios mode back (see posix_terminal.cpp). Their owner (see
// mode_owner.h) also holds the claim on the terminal that the signal
// handlers and the close take turns with. Everything but start() and
// on_reply() is async-signal-safe.
#pragma once

#include <string_view>

#include "keys/key_decoder.h"

namespace keyecho::terminal_modes {

// Writes bytes whole to a non-blocking descriptor, waiting in poll() while
// it is full, but no longer than a bound (a quarter of a second): a terminal
// that reads nothing must not hold up a signal that ends the process.
// Async-signal-safe. False when the bytes could not all be written.
bool write_whole(int fd, std::string_view bytes);

// Asks the terminal the first questions of the conversation (see
// TerminalConversation; term as in TERM). Waits for nothing; a write that
// fails (a hung-up terminal) is ignored.
void start(int terminal_fd, const char* term);

// A reply from the terminal: turns on the modes it calls for and asks the
// next questions.
void on_reply(int terminal_fd, const TerminalReply& reply);

// The claim on the terminal (see ModeOwner): taken without waiting, and
// released with whatever was left to its holder done.
bool claim();
void release();
// For a signal handler that found the claim held.
void leave_signal(int signal_number);

// With the claim held:
// Sets the descriptor modes are written to (-1: none).
void attach(int terminal_fd);

// A key in modifyOtherKeys' form: may show that protocol is in effect.
void on_other_keys_form();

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
void undo();
// Writes the enable of every mode recorded as on again (after a stop). Does
// nothing unless undone before.
void redo();
// Forgets every mode: the terminal has been given back for good.
void forget();

// In a forked child: every mode forgotten and the claim free, whoever held
// it in the parent.
void reset_in_child();

} // namespace keyecho::terminal_modes
