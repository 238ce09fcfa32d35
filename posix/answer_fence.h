// The answers due from the terminal, up to the fence: the answer to the
// device attributes question that ends each stage of questions (see
// terminal_modes.h). When they are due and until when; where the fence
// stands in what was read, by the console device or by whoever reads to it;
// and what was read to the fence on the way, kept for the console device.
// Async-signal-safe but for what is said otherwise.
#pragma once

#include <cstddef>
#include <span>

namespace keyecho::answer_fence {

// Questions go out now: their answers are due, within ANSWER_BOUND_MS.
void asked();
// No answer is due any more (the conversation has ended, or the terminal is
// given back for good). What was read to the fence stays kept.
void settled();
void forget();

bool due();
// How long answers still due may yet take, in milliseconds: 0 when none is
// due or the bound has passed.
int due_ms();

// Reads whatever the terminal sends until the fence has come, and not a
// byte further, keeping what it read (see take()). Returns at once when no
// answer is due, past the bound, or in the background (a read there would
// stop the process), and as soon as another thread has read the fence.
// Blocks in poll(), within the bound.
void read_to_fence(int terminal_fd);
// Bytes the console device has read: when they finish the fence, nothing is
// due any more, and a read to the fence in another thread ends.
void bytes_read(std::span<const unsigned char> bytes);

// Room for what a stop reads to the fence, made beforehand: a signal
// handler cannot allocate. Not async-signal-safe; only before the terminal
// is open.
void reserve_room();
// Whether everything read to the fence stays with the program: set by the
// close (not the exit), whose reads go to the next open, with the claim held
// and every signal blocked, where allocating is safe. Then the terminal is
// read in bulk, past the fence if keys typed after it are there already
// (they were typed to the program), and all of it is kept. Otherwise (the
// exit, a stop or a fatal signal, in a handler) no read passes the fence,
// and what is read is kept up to the room made.
void keep_all(bool all);

// Whether bytes read to the fence are kept; and takes as many as fit, to be
// decoded before anything read after them. Only with the owner's claim held,
// as read_to_fence() runs.
bool kept();
std::size_t kept_size();
std::size_t take(std::span<unsigned char> room);
// Keys the last close read, to be read first again: only while the terminal
// is not open, so that nothing reads to the fence meanwhile, and not
// async-signal-safe. Dropped, with anything else kept.
void keep_first(std::span<const unsigned char> bytes);
void drop_kept();

} // namespace keyecho::answer_fence
