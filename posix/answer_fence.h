// The answers due from the terminal, up to the fence: the answer to the
// device attributes question that ends each stage of questions (see
// terminal_modes.h). When they are due and until when; where the fence
// stands in what was read, by the console device or by whoever reads to it;
// and what a stop read to the fence, kept for the console device.
// Async-signal-safe but for what is said otherwise.
#pragma once

#include <cstddef>
#include <span>

namespace keyecho::answer_fence {

// Questions go out now: their answers are due, within ANSWER_BOUND_MS.
void asked();
// No answer is due any more (the conversation has ended, or the terminal is
// given back for good), and nothing read to the fence is kept.
void settled();
void forget();

bool due();
// How long answers still due may yet take, in milliseconds: 0 when none is
// due or the bound has passed.
int due_ms();

// Reads whatever the terminal sends until the fence has come, and not a
// byte further, keeping what it read (see take()). Returns at once when no
// answer is due, past the bound, or in the background (a read there would
// stop the process). Blocks in poll(), within the bound.
void read_to_fence(int terminal_fd);
// Bytes the console device has read: when they finish the fence, nothing is
// due any more. Looks at them only while an answer is due.
void bytes_read(std::span<const unsigned char> bytes);

// Whether bytes read to the fence are kept; and takes as many as fit, to be
// decoded before anything read after them. Only with the owner's claim held,
// as read_to_fence() runs.
bool kept();
std::size_t take(std::span<unsigned char> room);

} // namespace keyecho::answer_fence
