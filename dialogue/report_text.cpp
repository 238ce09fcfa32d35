#include "dialogue/report_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace keyecho {

void pad_to(std::string& line, std::size_t column) { line.resize(std::max(line.size() + 1, column), ' '); }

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
    if (failed_stream == out) reason = failed_because;
    std::fprintf(err, "keyecho: cannot write output: %s\n", std::strerror(reason));
    return 1;
}

} // namespace keyecho
