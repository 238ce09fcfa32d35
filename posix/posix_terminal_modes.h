// The owner of the terminal (see mode_owner.h) on a POSIX terminal, and the
// conversation it writes: the questions and the modes (see terminal_modes.h),
// written to the terminal device, never to standard output, and put back on
// every path that puts the termios mode back (see posix_terminal.cpp); what
// an earlier open of the same terminal learnt. Everything but start(),
// on_reply(), on_other_keys_form() and take_stashed() is async-signal-safe.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "keys/key_decoder.h"
#include "keys/owner_table.h"

namespace keyecho::terminal_modes {

// Writes bytes whole to a non-blocking descriptor, waiting in poll() while
// it is full, but no longer than a bound (a quarter of a second): a terminal
// that reads nothing must not hold up a signal that ends the process.
// Async-signal-safe. False when the bytes could not all be written.
bool write_whole(int fd, std::string_view bytes);

// Asks the terminal the first questions of the conversation (see
// TerminalConversation; term as in TERM), unless the host said no (see
// set_legacy_only()), or an earlier open of the same terminal learnt the
// answers (then turns on what they called for) or that none comes. Waits for
// nothing; a write that fails (a hung-up terminal) is ignored.
void start(int terminal_fd, const char* term);

// A reply from the terminal: turns on the modes it calls for and asks the
// next questions.
void on_reply(int terminal_fd, const TerminalReply& reply);

// The terminal's own sequences keys are decoded with, as the conversation
// (or an earlier open of the same terminal) has found them: by TERM until
// the answers and the modes they turned on say more.
std::span<const EscapeSequence> key_family();

// The owner of the terminal (see mode_owner.h and owner_table.h): its claim,
// taken without waiting or waiting for a holder in another thread, and
// released with whatever was left to its holder done; the signals that reach
// it; the events of its table, fed with the claim held.
bool claim();
bool claim_waiting();
void release();
void signal_arrived(int signal_number);
void crash_arrived(int signal_number);
void handle(OwnerEvent event);
OwnerState state();
// With the claim held: sets the descriptor modes are written to (-1: none).
void attach(int terminal_fd);

// A reply the close read to the fence: nothing is turned on or asked any
// more, but when it ends the conversation a later open knows the answers.
void on_reply_at_close(const TerminalReply& reply);

// A key in modifyOtherKeys' form: may show that protocol is in effect.
void on_other_keys_form();

// How long answers still due may yet take, in milliseconds: 0 when none is
// due or the bound (ANSWER_BOUND_MS after the last questions) has passed.
int answer_due_ms();

// Reads whatever the terminal sends until the answer that ends the last
// questions (the fence) has come, and not a byte further: keys typed after
// it stay for whoever reads the terminal next. What it read is kept for the
// console device (see take_stashed()) until the close: a stop reads to the
// fence too, and the keys typed before it are still to be read after it.
// Returns at once when no answer is due, past the bound, or in the background
// (a read there would stop the process). Blocks in poll(), within the bound;
// for the paths that give the terminal back. Async-signal-safe.
void read_to_fence(int terminal_fd);

// Bytes the console device has read from the terminal: when they hold the
// fence of the questions last sent, no answer is due any more (the exit need
// not wait for one already read). Looks at them only while one is due.
void bytes_read(std::span<const unsigned char> bytes);

// Whether bytes read to the fence wait for the console device; and takes as
// many of them as fit, to be decoded before anything read after them.
bool has_stashed();
std::size_t take_stashed(std::span<unsigned char> room);

// In a forked child: every mode forgotten and the claim free, whoever held
// it in the parent.
void reset_in_child();

} // namespace keyecho::terminal_modes
