// The owner of the terminal on POSIX systems (see mode_owner.h): the one
// ModeOwner, wired to the terminal (terminal.h), the answers' fence
// (answer_fence.h), keyecho's pipes and the signals, and everything that
// feeds it events: the open, the close, the exit, the signal handlers and the
// reads the background refuses.
//
// The terminal echoes and translates input as it arrives, not when it is
// read, so raw mode is entered once, at first use, and kept until the program
// ends: switching it around each read would echo typed-ahead keys and turn a
// typed-ahead Enter into a newline. The saved mode is put back at normal
// exit, before the process dies of any signal whose default is to end it, and
// while it is stopped. In the background (its process group not the
// terminal's foreground one) it gives the terminal back and never takes it:
// raw mode comes back when the process is in the foreground again.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "keys/terminal_modes.h"

namespace keyecho::terminal_owner {

// Opens the controlling terminal, saves its mode and enters raw mode.
// Returns the descriptor, or -1 when there is no terminal.
int open();

// Puts the saved mode back, reading the answers still due up to their fence
// first, and closes the terminal. Safe to call again. True when it held the
// terminal to the end and answers were due that had not come by their
// bound: the terminal, in the foreground all along, answers nothing.
bool close();

// Raw again, if a continue in the background left the terminal given back
// and the process is in the foreground now. Cheap when nothing is to be done.
void take_back_if_given_back();

// A read was refused with EIO in the background: the terminal is someone
// else's until the process is in the foreground again.
void read_refused();

// Turns modes on and asks a stage of questions (see ModeOwner): now when the
// terminal is held and free, else by whoever takes it back or lets it go.
void turn_on(ModeSet modes);
void ask(std::string_view questions);

// A child forked while the terminal was open has let go of its parent's
// copy, without a write: the terminal stays its parent's, the modes with it,
// until the child's next use opens it as the child's own. True in such a
// child until that open.
bool forked_since_open();
// In a child forked while the terminal was open: the modes its parent had on
// at the fork, which the child leaves alone (neither turned on again nor
// undone at its close: they are the parent's); 0 elsewhere.
ModeSet parents_modes();
// True once in such a child when its parent's answers were still due at the
// fork: the next answers to come, up to their fence, are its parent's.
bool take_parents_answers_due();

// Takes as many of the bytes read to the fence (see answer_fence.h) as fit,
// with the claim held, as those reads hold it: they are to be decoded before
// anything read after them.
std::size_t take_kept(std::span<unsigned char> room);

// The claim around one read of the terminal while answers are due, so that
// whoever reads to the fence under it (the exit in another thread, say)
// never has an answer cut in two between its reads and this one. False
// when the claim could not be had.
bool hold_for_read();
void let_go_after_read();

} // namespace keyecho::terminal_owner
