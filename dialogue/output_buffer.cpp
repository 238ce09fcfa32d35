#include "dialogue/output_buffer.h"

#include <algorithm>

namespace keyecho {

// The result is ignored on purpose: with output closed or full, the dialogue
// still runs to its end and the keys are read.
void write_to_stream(std::FILE* out, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); }

void OutputBuffer::append(std::string_view bytes) {
    if (bytes.size() > CAPACITY - size_) flush();
    if (bytes.size() > CAPACITY) {
        write_(out_, bytes);
        return;
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += bytes.size();
}

void OutputBuffer::flush() {
    if (size_ == 0) return;
    write_(out_, {bytes_.data(), size_});
    size_ = 0;
}

} // namespace keyecho
