// One row per form of answer. In a row, '#' stands for a run (possibly
// empty) of digits and ';': the numbers an answer carries. The byte after a
// '#' is never a digit or ';', so a row is matched in one pass, byte by byte.
#include "keys/answer_shapes.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace keyecho {

namespace {

constexpr std::array<std::string_view, 5> ANSWER_FORMS = {
    "\x1b[?#u",   // kitty keyboard flags
    "\x1b[?#c",   // primary device attributes, the fence
    "\x1b[>#c",   // secondary device attributes: the terminal's kind
    "\x1b[?#$y",  // a private mode's state
    "\x1b[>4;#m", // the modifyOtherKeys level
};

bool is_number_byte(unsigned char b) { return (b >= '0' && b <= '9') || b == ';'; }

// Whether bytes match form, whole or as far as they go.
bool may_be(std::string_view form, std::span<const unsigned char> bytes) {
    std::size_t at = 0;
    for (const unsigned char b : bytes) {
        if (at == form.size()) return true; // a whole answer, with more after it
        if (form[at] == '#') {
            if (is_number_byte(b)) continue;
            ++at; // the run has ended: b must be what follows it
        }
        if (static_cast<unsigned char>(form[at]) != b) return false;
        ++at;
    }
    return true;
}

} // namespace

bool may_be_answer(std::span<const unsigned char> bytes) {
    for (const std::string_view form : ANSWER_FORMS)
        if (may_be(form, bytes)) return true;
    return false;
}

} // namespace keyecho
