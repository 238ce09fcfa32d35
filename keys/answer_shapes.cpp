// One row per form of answer. In a row, '#' stands for a run (possibly
// empty) of digits and ';': the numbers an answer carries. The byte after a
// '#' is never a digit or ';', so a row is matched in one pass, byte by byte.
#include "keys/answer_shapes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "keys/terminal_modes.h"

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

// How far bytes match form from their start: up to the first byte that
// does not, or to the end of a whole answer.
struct Match {
    std::size_t length = 0;
    bool whole = false; // the form ends there
};

Match match(std::string_view form, std::span<const unsigned char> bytes) {
    std::size_t at = 0;
    Match matched;
    for (const unsigned char b : bytes) {
        if (at == form.size()) break; // a whole answer, with more after it
        if (form[at] == '#') {
            if (is_number_byte(b)) {
                ++matched.length;
                continue;
            }
            ++at; // the run has ended: b must be what follows it
        }
        if (static_cast<unsigned char>(form[at]) != b) break;
        ++at;
        ++matched.length;
    }
    matched.whole = at == form.size();
    return matched;
}

// Whether bytes match form, whole or as far as they go.
bool may_be(std::string_view form, std::span<const unsigned char> bytes) {
    const Match matched = match(form, bytes);
    return matched.whole || matched.length == bytes.size();
}

} // namespace

bool may_be_answer(std::span<const unsigned char> bytes) {
    for (const std::string_view form : ANSWER_FORMS)
        if (may_be(form, bytes)) return true;
    return false;
}

std::size_t answer_prefix_length(std::span<const unsigned char> bytes) {
    std::size_t longest = 0;
    for (const std::string_view form : ANSWER_FORMS) longest = std::max(longest, match(form, bytes).length);
    return longest;
}

std::size_t question_echo_length(std::span<const unsigned char> bytes) {
    const std::string_view sent(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::string_view stage : QUESTION_STAGES) {
        // Each question runs from its ESC to the next one's.
        while (!stage.empty()) {
            const std::string_view question = stage.substr(0, stage.find('\x1b', 1));
            if (sent.starts_with(question)) return question.size();
            stage.remove_prefix(question.size());
        }
    }
    return 0;
}

} // namespace keyecho
