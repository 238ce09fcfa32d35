#include <langinfo.h>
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

// The character set of the environment's locale. The program's own locale
// is put back at once: only the name is wanted. A locale not installed here
// still names its character set, and the terminal uses it all the same.
std::string environment_charset() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string own = current != nullptr ? current : "C";
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        std::string charset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, own.c_str());
        return charset;
    }
    return std::string(charset_of_locale_name(environment_locale_name()));
}

} // namespace

void make_terminal_output_immediate(std::FILE* out) {
    if (isatty(fileno(out))) std::setvbuf(out, nullptr, _IONBF, 0);
}

DisplayEncoding terminal_display_encoding(std::FILE* out) {
    if (!isatty(fileno(out))) return DisplayEncoding::BYTES;
    return display_encoding_of_charset(environment_charset());
}

} // namespace keyecho
