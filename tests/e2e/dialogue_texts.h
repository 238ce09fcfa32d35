// The texts the program writes, as the tests expect them byte for byte.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "dialogue/terminal_display.h"

namespace keyecho::e2e {

inline const std::string PROMPT = "Please enter some text (512 char max)a as a test of my input function.\n"
                                  "Type ~ to echo the text and end the program.\n";
inline const std::string CLOSING_PROMPT = "Press any key to continue...";

struct Tally {
    int lowercase = 0;
    int digits = 0;
    int punctuation = 0;
    int uppercase = 0;
    int alphabetic = 0;
};

// What the program reports after the end key.
struct Report {
    std::string text; // as printed: up to the first 0 byte held
    int count = 0;
    int deleted = 0;
    int newlines = 0;
    Tally tally;
};

inline std::string count_line(const Report& report) {
    char line[160];
    std::snprintf(line, sizeof line, "Which is %d characters read, %d characters deleted, and %d newlines",
                  report.count, report.deleted, report.newlines);
    return line;
}

inline std::string tally_lines(const Tally& tally) {
    char lines[256];
    std::snprintf(lines, sizeof lines,
                  "  You entered %d lowercase characters, %d digits, %d punctuation marks,\n"
                  " %d uppercase characters, and %d alphabetic characters\n",
                  tally.lowercase, tally.digits, tally.punctuation, tally.uppercase, tally.alphabetic);
    return lines;
}

// Everything from the end key to the closing prompt, as written.
inline std::string report_text(const Report& report) {
    return "\n\nYou entered:\n" + report.text + "\n\n" + count_line(report) + "\n\nAnd some more specific info:\n" +
           tally_lines(report.tally) + "Well, that's my test! I hope it worked!\n";
}

// What the terminal shows for bytes written to it: its output processing
// starts each newline at the left edge, "\n" becomes "\r\n".
inline std::string as_shown(std::string_view written) {
    std::string shown;
    for (const char c : written) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

// What the terminal shows for bytes keyecho echoes, or prints as the text of
// its report, in the C.UTF-8 locale the sessions run in: control bytes and
// bytes that are no UTF-8 text as their glyphs. For the tests whose subject is
// which codes a key gives; what the display itself shows is tested on its own.
inline std::string shown_as_text(std::string_view written) {
    return as_shown(show_text(written, DisplayEncoding::UTF8));
}

} // namespace keyecho::e2e
