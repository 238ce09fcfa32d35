// What the terminal sends back for this program's questions (see
// terminal_modes.h): the shapes of its answers, for telling whether bytes
// that came after a lone ESC may still be the rest of one (an answer split
// by a slow link must not have its tail typed; keys typed after an Escape
// key must not join it), and the questions themselves, which a terminal that
// echoes its input sends back as they were.
#pragma once

#include <cstddef>
#include <span>

namespace keyecho {

// Whether bytes begin with one of the answers, whole, or with the start of
// one that more bytes could still complete. Bytes past a whole answer do not
// matter. Pure; no allocation.
bool may_be_answer(std::span<const unsigned char> bytes);

// How many bytes at the start of bytes are one of the answers, or the start
// of one: the answer's length where it is whole.
std::size_t answer_prefix_length(std::span<const unsigned char> bytes);

// The length of the question bytes begin with, as it was sent; 0 when they
// begin with none.
std::size_t question_echo_length(std::span<const unsigned char> bytes);

} // namespace keyecho
