// The shapes of the terminal's answers to this program's questions (see
// terminal_modes.h), for telling whether bytes that came after a lone ESC
// may still be the rest of one. An answer split by a slow link must not have
// its tail typed; keys typed after an Escape key must not join it.
#pragma once

#include <span>

namespace keyecho {

// Whether bytes begin with one of the answers, whole, or with the start of
// one that more bytes could still complete. Bytes past a whole answer do not
// matter. Pure; no allocation.
bool may_be_answer(std::span<const unsigned char> bytes);

} // namespace keyecho
