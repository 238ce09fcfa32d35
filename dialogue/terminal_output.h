// How standard output is buffered.
#pragma once

#include <cstdio>

namespace keyecho {

// On a terminal every print and byte must show before the program next waits
// for a key, so output there is unbuffered; to a file or a pipe it stays
// buffered and is written in blocks, the rest at exit.
void make_terminal_output_immediate(std::FILE* out);

} // namespace keyecho
