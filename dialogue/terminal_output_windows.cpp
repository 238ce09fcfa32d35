#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <io.h>

#include "dialogue/terminal_output.h"

namespace keyecho {

// The C runtime's text mode turns each newline into 13 10 on the way out.
void make_terminal_output_immediate(std::FILE* out) {
    if (_isatty(_fileno(out))) std::setvbuf(out, nullptr, _IONBF, 0);
}

std::FILE* open_prompt_terminal(std::FILE* out) {
    if (_isatty(_fileno(out))) return out;
    std::FILE* console = std::fopen("CONOUT$", "w");
    if (console != nullptr) std::setvbuf(console, nullptr, _IONBF, 0);
    return console;
}

// The console draws every byte itself, control bytes included, as glyphs.
DisplayEncoding terminal_display_encoding(std::FILE*) { return DisplayEncoding::BYTES; }

std::size_t terminal_columns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (stream == nullptr) return 0;
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) return 0;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

} // namespace keyecho
