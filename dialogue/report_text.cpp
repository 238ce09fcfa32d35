/*
 * Pads, cuts and wraps lines of text, and turns a missing console or failed output into a message
 * and exit status 1. Cutting and wrapping share offset_after(), which keeps a cut from landing
 * inside a UTF-8 character. Output failures pass through two file-wide variables: flush_output()
 * records the first during the run, and report_output_failure(), called at its end, reads it back.
 */
#include "dialogue/report_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dialogue/utf8.h"

namespace keyecho {

void pad_to(std::string& line, std::size_t column) { line.resize(std::max(line.size() + 1, column), ' '); }

void pad_apart(std::string& line, std::size_t column) {
    // resize() counts bytes, so the target grows by the bytes that take no column: "é" is 2 bytes
    // and 1 character, and padding it to column 5 gives 6 bytes.
    line.resize(std::max(line.size() + 2, column + (line.size() - utf8_characters(line))), ' ');
}

namespace {

// The byte offset where the first `characters` characters of text end.
std::size_t offset_after(const std::string& text, std::size_t characters) {
    std::size_t offset = 0;
    for (std::size_t seen = 0; offset < text.size(); ++offset) {
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
        // Stops at the first byte of the next character, so the last one counted is kept whole:
        // for "éa" and 1 the offset is 2.
        if (seen++ == characters) break;
    }
    return offset;
}

} // namespace

std::string shortened(const std::string& text, std::size_t columns) {
    if (utf8_characters(text) <= columns) return text;
    const std::string ellipsis = "...";
    if (columns <= ellipsis.size()) return ellipsis.substr(0, columns);
    return text.substr(0, offset_after(text, columns - ellipsis.size())) + ellipsis;
}

// columns must be greater than indent + 1. With no room left, the loop that breaks long words
// would cut off nothing and never end.
std::vector<std::string> wrapped(const std::string& text, std::size_t columns, std::size_t indent) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t word_start = 0;
    const auto room = [&] { return columns - 1 - (lines.empty() ? 0 : indent); };
    while (word_start < text.size()) {
        const std::size_t word_end = std::min(text.find(' ', word_start), text.size());
        std::string word = text.substr(word_start, word_end - word_start);
        word_start = word_end + 1;
        const std::size_t needed = utf8_characters(line) + (line.empty() ? 0 : 1) + utf8_characters(word);
        if (!line.empty() && needed > room()) {
            lines.push_back(std::move(line));
            line.clear();
        }
        // A word this long has already pushed out any line before it, so its pieces start on a
        // line of their own.
        while (utf8_characters(word) > room()) {
            const std::size_t cut = offset_after(word, room());
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    // Indenting comes last so that the counts above measure text alone; room() has already set the
    // space aside.
    for (std::size_t i = 1; i < lines.size(); ++i) lines[i].insert(0, indent, ' ');
    return lines;
}

int report_no_console(std::FILE* err) {
    std::fprintf(err, "keyecho: no console to read keys from\n");
    return 1;
}

namespace {

// The first flush that failed: the stream and why.
std::FILE* failed_stream = nullptr;
int failed_because = 0;

} // namespace

void flush_output(std::FILE* out) {
    errno = 0;
    if (std::fflush(out) == 0 || failed_stream != nullptr) return;
    failed_stream = out;
    failed_because = errno != 0 ? errno : EIO;
}

// The reason is that of the first flush that failed, or of the last: a
// stream drops what it could not write and fails again on what comes
// after, so its end meets the same fault.
int report_output_failure(std::FILE* out, std::FILE* err, int status) {
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    if (status != 0 || (flushed && std::ferror(out) == 0)) return status;
    int reason = !flushed && errno != 0 ? errno : EIO;
    // Only the pointer is compared, so a recorded stream may have been closed since. Another
    // stream's failure does not explain this one.
    if (failed_stream == out) reason = failed_because;
    std::fprintf(err, "keyecho: cannot write output: %s\n", std::strerror(reason));
    return 1;
}

} // namespace keyecho
