#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "dialogue/terminal_output.h"

namespace keyecho {

namespace {

// The locale the environment names for characters, as setlocale() reads it.
std::string_view environment_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
    return {};
}

// The character set of a locale named without one ("de_DE"), as the C
// library has it. The program's own locale is put back at once: only the
// name is wanted.
std::string installed_locale_charset() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string own = current != nullptr ? current : "C";
    if (std::setlocale(LC_CTYPE, "") == nullptr) return {};
    std::string charset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, own.c_str());
    return charset;
}

// The character set of the environment's locale. Most locale names carry it
// after the dot ("en_US.UTF-8"), and reading it there costs nothing at
// start-up, where loading the locale would (a few hundred microseconds); it
// holds for the terminal even when the locale is not installed here.
std::string environment_charset() {
    const std::string_view name = environment_locale_name();
    if (const std::string_view charset = charset_of_locale_name(name); !charset.empty()) return std::string(charset);
    if (name.empty() || name == "C" || name == "POSIX") return {};
    return installed_locale_charset();
}

} // namespace

void make_terminal_output_immediate(std::FILE* out) {
    if (isatty(fileno(out))) std::setvbuf(out, nullptr, _IONBF, 0);
}

std::FILE* open_prompt_terminal(std::FILE* out) {
    if (isatty(fileno(out))) return out;
    // Not handed to programs this one might start, and never made the
    // controlling terminal of a process that has none.
    int fd = ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
    // With standard output closed, the terminal would take its place, and
    // the lines meant for it would land on the screen with the prompts.
    if (fd >= 0 && fd <= STDERR_FILENO) {
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        fd = moved;
    }
    if (fd < 0) return nullptr;
    std::FILE* terminal = fdopen(fd, "w");
    if (terminal == nullptr) {
        ::close(fd);
        return nullptr;
    }
    std::setvbuf(terminal, nullptr, _IONBF, 0);
    return terminal;
}

DisplayEncoding terminal_display_encoding(std::FILE* out) {
    if (!isatty(fileno(out))) return DisplayEncoding::BYTES;
    return display_encoding_of_charset(environment_charset());
}

std::size_t terminal_columns(std::FILE* stream) {
    winsize size{};
    if (stream == nullptr || ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

} // namespace keyecho
