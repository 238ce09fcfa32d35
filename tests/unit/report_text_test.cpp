// Lines in columns, cut to a width, and broken at word boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/report_text.h"

namespace keyecho {
namespace {

TEST(ReportText, FieldsStandTwoSpacesApart) {
    std::string line = "Ctrl+keypad Page Down";
    pad_apart(line, 10);
    EXPECT_EQ(line, "Ctrl+keypad Page Down  ");
    std::string short_line = "arrives as \xc3\xa1"; // one column for two bytes
    pad_apart(short_line, 16);
    EXPECT_EQ(short_line, "arrives as \xc3\xa1    ");
}

TEST(ReportText, ShortenedCountsCharactersNotBytes) {
    EXPECT_EQ(shortened("ESC [ 2 7 ; 5 u", 20), "ESC [ 2 7 ; 5 u");
    EXPECT_EQ(shortened("ESC [ 2 7 ; 5 u", 10), "ESC [ 2...");
    EXPECT_EQ(shortened("\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1", 4), "\xc3\xa1...");
    EXPECT_EQ(shortened("abcdef", 2), "..");
}

TEST(ReportText, WrappedAtWordBoundaries) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::size_t indent;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"short enough", 80, 2, {"short enough"}},
        {"one two three four", 10, 2, {"one two", "  three", "  four"}},
        // Every line stays shorter than the width: the last column is never
        // reached, where a terminal would wrap.
        {"abcd efgh", 10, 0, {"abcd efgh"}},
        {"abcde efgh", 10, 0, {"abcde", "efgh"}},
        // A word longer than a line is broken where the line ends.
        {"a xxxxxxxxxxxx b", 8, 2, {"a", "  xxxxx", "  xxxxx", "  xx b"}},
        {"", 10, 2, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapped(c.text, c.columns, c.indent), c.lines) << c.text;
}

} // namespace
} // namespace keyecho
