// The output buffer: what it hands to its stream, and in how many calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogue/output_buffer.h"

namespace keyecho {
namespace {

// The cases take their sizes from the buffer's own capacity, so they stay on its boundaries if
// that changes.
constexpr std::size_t CAPACITY = OutputBuffer::CAPACITY;

// Each call of the stream seam, in order.
std::vector<std::string> calls;
// Copies the bytes, since the view may point into storage that the buffer fills again.
void record_call(std::FILE* /*out*/, std::string_view bytes) { calls.emplace_back(bytes); }

struct AppendCase {
    const char* name;
    std::vector<std::string> appends; // then the buffer goes out of scope
    std::vector<std::string> calls;
};

// One byte decides the boundary cases: CAPACITY - 1 bytes and "x" fit exactly and leave in one
// call, while "xy" would be one too many, so the gathered bytes go first and "xy" follows.
TEST(OutputBuffer, HandsOverWhatItGatheredInOneCallAndNeverMoreThanItHolds) {
    const std::string almost_full(CAPACITY - 1, 'a');
    const std::string full(CAPACITY, 'b');
    const std::string too_much(CAPACITY + 1, 'c');
    const AppendCase cases[] = {
        {"small pieces leave together", {"ab", "\b \b", "c"}, {"ab\b \bc"}},
        {"nothing gathered, nothing written", {}, {}},
        {"an empty piece is nothing", {"", ""}, {}},
        {"exactly full", {almost_full, "x"}, {almost_full + "x"}},
        {"a piece that does not fit sends the rest ahead", {almost_full, "xy"}, {almost_full, "xy"}},
        {"a piece the size of the buffer", {"z", full}, {"z", full}},
        {"a piece larger than the buffer goes alone", {"z", too_much, "y"}, {"z", too_much, "y"}},
    };
    for (const AppendCase& c : cases) {
        // The list is shared by all cases and would otherwise still hold the previous one's calls.
        calls.clear();
        {
            // The inner scope ends the buffer's life before the comparison, because the last bytes
            // are handed over only then. The null stream is never touched: record_call ignores it.
            OutputBuffer buffer(nullptr, record_call);
            for (const std::string& piece : c.appends) buffer.append(piece);
        }
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST(OutputBuffer, FlushEmptiesItAndTheStreamGetsTheBytesInOrder) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        OutputBuffer buffer(out);
        buffer.append("one ");
        EXPECT_FALSE(buffer.empty());
        buffer.flush();
        EXPECT_TRUE(buffer.empty());
        // Flushing an empty buffer must add nothing to the stream.
        buffer.flush();
        buffer.append("two");
    }
    // C requires repositioning between writing a stream and reading it back.
    std::rewind(out);
    // Zero-filled and longer than the seven bytes expected, so the text ends in a null and surplus
    // output would raise the count.
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, out), 7U);
    EXPECT_STREQ(text, "one two");
    std::fclose(out);
}

} // namespace
} // namespace keyecho
