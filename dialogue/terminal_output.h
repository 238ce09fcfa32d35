// How standard output is buffered.
#pragma once

#include <cstddef>
#include <cstdio>

#include "dialogue/terminal_display.h"

namespace keyecho {

// On a terminal every print and byte must show before the program next waits
// for a key, so output there is unbuffered, and what the program gathers
// itself (see output_buffer.h) leaves in one write; to a file or a pipe it
// stays buffered and is written in blocks, the rest at exit.
void make_terminal_output_immediate(std::FILE* out);

// How out shows what the dialogue writes: BYTES unless it is a terminal that
// would act on control bytes; then the encoding of the character set the
// locale environment (LC_ALL, LC_CTYPE, LANG) names for it.
DisplayEncoding terminal_display_encoding(std::FILE* out);

// Where prompts go so that the person typing sees them: out itself when it
// is a terminal; else the terminal the keys come from, opened for writing
// and unbuffered (close it with std::fclose); null when there is none.
std::FILE* open_prompt_terminal(std::FILE* out);

// The width of the terminal stream writes to, in columns; 0 where stream is
// no terminal or the terminal does not say.
std::size_t terminal_columns(std::FILE* stream);

} // namespace keyecho
