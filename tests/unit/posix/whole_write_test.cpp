// Sequences written to a non-blocking descriptor that is full: written
// whole once it drains, or given up on, never cut in half or waited on for
// good.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <thread>

#include "posix/whole_write.h"

namespace keyecho {
namespace {

constexpr std::string_view KITTY_PUSH = "\x1b[>5u";

// A pipe with a non-blocking write end, filled until it takes no more.
struct FullPipe {
    int ends[2] = {-1, -1};
    std::size_t filled = 0;

    FullPipe() {
        if (pipe(ends) != 0) return;
        fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
        const std::array<char, 4096> block{};
        for (;;) {
            const ssize_t n = ::write(ends[1], block.data(), block.size());
            if (n > 0)
                filled += static_cast<std::size_t>(n);
            else if (errno == EAGAIN)
                break;
            else
                return;
        }
        // A pipe takes a small write whole or not at all: fill it to the byte.
        while (::write(ends[1], block.data(), 1) == 1) ++filled;
    }
    ~FullPipe() {
        for (const int fd : ends)
            if (fd >= 0) ::close(fd);
    }
    void close_write_end() {
        ::close(ends[1]);
        ends[1] = -1;
    }
};

TEST(WholeWrite, WaitsForAFullTerminalToTakeTheSequenceWhole) {
    FullPipe full;
    ASSERT_GT(full.filled, 0U);
    std::string received;
    // A slow reader, a little at a time, as a busy terminal reads.
    std::thread reader([&] {
        std::array<char, 16> chunk{};
        for (;;) {
            const ssize_t n = ::read(full.ends[0], chunk.data(), chunk.size());
            if (n > 0)
                received.append(chunk.data(), static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
    });
    const bool written = write_whole(full.ends[1], KITTY_PUSH);
    full.close_write_end();
    reader.join();

    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), full.filled + KITTY_PUSH.size());
    EXPECT_TRUE(received.ends_with(KITTY_PUSH));
}

TEST(WholeWrite, GivesUpOnATerminalThatReadsNothing) {
    FullPipe full;
    ASSERT_GT(full.filled, 0U);
    EXPECT_FALSE(write_whole(full.ends[1], KITTY_PUSH));
}

} // namespace
} // namespace keyecho
