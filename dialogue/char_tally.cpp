// Character classes are plain ASCII, fixed for every run: no locale or code
// page changes them, so they come from a table, not from <cctype>.
#include "dialogue/char_tally.h"

#include <array>
#include <cstdint>

namespace keyecho {

namespace {

enum CharClass : std::uint8_t { LOWER = 1, DIGIT = 2, PUNCT = 4, ALPHA = 8 };

constexpr std::array<std::uint8_t, 256> make_class_table() {
    std::array<std::uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = DIGIT;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = LOWER | ALPHA;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = ALPHA;
    for (int c = 33; c <= 126; ++c)
        if (table[c] == 0) table[c] = PUNCT; // 33-47, 58-64, 91-96, 123-126
    return table;
}

constexpr std::array<std::uint8_t, 256> CHAR_CLASSES = make_class_table();

} // namespace

void tally_add(CharTally& tally, unsigned char ch) {
    const std::uint8_t classes = CHAR_CLASSES[ch];
    if (classes & LOWER) ++tally.lowercase;
    if (classes & DIGIT) ++tally.digits;
    if (classes & PUNCT) ++tally.punctuation;
    if (classes & ALPHA) ++tally.alphabetic;
}

void tally_report(const CharTally& tally, std::FILE* out) {
    std::fprintf(out, "\nAnd some more specific info:\n");
    std::fprintf(out,
                 "  You entered %d lowercase characters, %d digits, %d punctuation marks,\n"
                 " %d uppercase characters, and %d alphabetic characters\n",
                 tally.lowercase, tally.digits, tally.punctuation, tally.alphabetic - tally.lowercase,
                 tally.alphabetic);
}

} // namespace keyecho
