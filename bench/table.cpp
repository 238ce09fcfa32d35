// The table of figures, aligned as Markdown.
#include "bench/table.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

namespace keyecho_bench {

// Turns numbers into text through one printf-like helper, and prints figures to standard output.
// The table takes two passes, since the column widths must be known before the first line goes
// out: all rows are gathered and measured, then the headings, the rule and the rows are printed to
// those widths.
std::string fixed(double value, int decimals) { return printed("%.*f", decimals, value); }

std::string ratio_text(double keyecho, double reference) {
    if (reference <= 0) return "-";
    return fixed(keyecho / reference, 2) + "x";
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

std::string printed(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring call uses up arguments, so the call that writes needs a copy taken before it.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // One byte more than the length, for the terminating zero that vsnprintf writes and pop_back
    // drops. A failed measurement (negative length) ends as an empty text.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.pop_back();
    return text;
}

void print_table(const std::vector<const Figure*>& figures) {
    std::vector<Row> rows;
    for (const Figure* figure : figures) rows.insert(rows.end(), figure->rows.begin(), figure->rows.end());
    const std::array<std::string, 6> heads{"figure", "keyecho", "reference", "ratio", "target", "result"};
    std::array<std::size_t, 6> width{};
    for (std::size_t c = 0; c < heads.size(); ++c) width[c] = heads[c].size();
    for (const Row& r : rows) {
        const std::array<const std::string*, 6> cells{&r.figure, &r.keyecho, &r.reference,
                                                      &r.ratio,  &r.target,  &r.verdict};
        for (std::size_t c = 0; c < cells.size(); ++c) width[c] = std::max(width[c], cells[c]->size());
    }
    // The figure and its target read left to right; numbers line up on the right.
    const auto left = [](std::size_t column) { return column == 0 || column == 4; };
    auto line = [&](const std::array<const std::string*, 6>& cells) {
        std::printf("|");
        for (std::size_t c = 0; c < cells.size(); ++c)
            std::printf(left(c) ? " %-*s |" : " %*s |", static_cast<int>(width[c]), cells[c]->c_str());
        std::printf("\n");
    };
    line({&heads[0], &heads[1], &heads[2], &heads[3], &heads[4], &heads[5]});
    std::printf("|");
    // Each rule cell is two wider than its column, like the spaces around a value, with the colon
    // on the aligned side: a left column 6 wide gives ":-------".
    for (std::size_t c = 0; c < heads.size(); ++c)
        std::printf("%s%s%s|", left(c) ? ":" : "-", std::string(width[c], '-').c_str(), left(c) ? "-" : ":");
    std::printf("\n");
    for (const Row& r : rows) line({&r.figure, &r.keyecho, &r.reference, &r.ratio, &r.target, &r.verdict});
}

void print_notes(const std::vector<const Figure*>& figures) {
    // Notes are passed as an argument, not as the format, so a percent sign in one prints as it
    // is.
    for (const Figure* figure : figures)
        for (const std::string& note : figure->notes) std::printf("%s", note.c_str());
}

} // namespace keyecho_bench
