// The table the benchmark prints: one row per figure, keyecho's value beside
// the reference's with their ratio and the target it is held to; and the
// notes printed under it.
#pragma once

#include <string>
#include <vector>

namespace keyecho_bench {

struct Row {
    std::string figure;
    std::string keyecho;
    std::string reference;
    std::string ratio;
    std::string target;
    std::string verdict;
};

// A figure as it is printed: its rows of the table, and what it has to say
// under the table (whole lines).
struct Figure {
    std::vector<Row> rows;
    std::vector<std::string> notes;
};

// value with decimals digits after the point.
std::string fixed(double value, int decimals);
// "1.05x", or "-" without a reference figure to divide by.
std::string ratio_text(double keyecho, double reference);
// Whether a figure met its target, as the result column says it.
const char* verdict(bool met);
// Text laid out as printf would print it.
[[gnu::format(printf, 1, 2)]] std::string printed(const char* format, ...);

// The rows of these figures, in this order, as one Markdown table.
void print_table(const std::vector<const Figure*>& figures);
// The notes of these figures, in this order.
void print_notes(const std::vector<const Figure*>& figures);

} // namespace keyecho_bench
