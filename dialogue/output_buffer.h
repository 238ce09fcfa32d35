// Output gathered in a fixed buffer and handed to its stream in one call, so
// that the echoes of keys typed ahead leave in one write instead of one each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace keyecho {

// Hands bytes to a stream: one call for each flush of an OutputBuffer. The
// seam through which tests see how gathered output leaves.
using StreamWrite = void (*)(std::FILE* out, std::string_view bytes);

// fwrite() of all the bytes. On an unbuffered stream (a terminal, see
// terminal_output.h) that is one write to the terminal; a buffered one keeps
// writing in its own blocks.
void write_to_stream(std::FILE* out, std::string_view bytes);

// Gathers bytes until flush(), or until they would not fit. Its size is
// fixed: the dialogue allocates nothing on the heap.
class OutputBuffer {
public:
    static constexpr std::size_t CAPACITY = 4096;

    explicit OutputBuffer(std::FILE* out, StreamWrite write = write_to_stream) : out_(out), write_(write) {}
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    // Whatever is still gathered goes out.
    ~OutputBuffer() { flush(); }

    // Adds bytes after those gathered. When they do not fit, the bytes
    // gathered go out first; more bytes than the buffer holds go out alone.
    void append(std::string_view bytes);
    // Hands every byte gathered to the stream in one call; none when empty.
    void flush();
    bool empty() const { return size_ == 0; }

private:
    std::FILE* out_;
    StreamWrite write_;
    std::array<char, CAPACITY> bytes_{};
    std::size_t size_ = 0;
};

} // namespace keyecho
