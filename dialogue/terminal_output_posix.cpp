#include <unistd.h>

#include "dialogue/terminal_output.h"

namespace keyecho {

void make_terminal_output_immediate(std::FILE* out) {
    if (isatty(fileno(out))) std::setvbuf(out, nullptr, _IONBF, 0);
}

} // namespace keyecho
