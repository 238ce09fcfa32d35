// The key stream: when bytes came, as the decoder is told it. What the
// decoder makes of bytes is its own tests' business (key_decoder_test.cpp);
// these are the times the stream keeps for it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "keys/key_stream.h"
#include "support/stream_feeder.h"

namespace keyecho {
namespace {

using testing::Codes;
using testing::Feeder;
using Clock = KeyStream::Clock;

Clock::time_point at_ms(int ms) { return Clock::time_point{} + std::chrono::milliseconds(ms); }

std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The waits are counted from when the head was first found incomplete: not
// from an earlier key, and not again at each arrival, but again at each
// piece of an overlong sequence dropped as it comes. Bytes are late only
// after the head they came late for.
TEST(KeyStream, WaitsCountFromTheHeadFoundIncomplete) {
    constexpr int DUE_MS = 600;
    const std::string overlong = "\x1b[" + std::string(MAX_SEQUENCE_BYTES, '1');
    const struct {
        const char* name;
        int answers_due_ms;
        std::vector<std::pair<int, std::string>> arrivals; // each after_ms after the one before
        Codes codes;
    } cases[] = {
        {"a key before the ESC starts no wait", DUE_MS, {{0, "a"}, {100, "\x1b"}, {10, "[A"}}, {'a', 224, 72}},
        {"a late mark ends with the bytes it marked",
         DUE_MS,
         {{0, "\x1b"}, {30, "x"}, {10, "\x1b"}, {5, "[A"}},
         {27, 'x', 224, 72}},
        {"more of a sequence does not restart its wait", 0, {{0, "\x1b["}, {20, "1"}, {20, ";5A"}}, {';', '5', 'A'}},
        {"an overlong sequence waits from its last piece",
         0,
         {{0, overlong}, {20, "111"}, {20, "2a"}, {30, "b"}},
         {'b'}},
    };
    for (const auto& c : cases) {
        Feeder feeder;
        feeder.answers_due_for(c.answers_due_ms);
        for (const auto& [after_ms, bytes] : c.arrivals) feeder.feed(bytes, after_ms);
        EXPECT_EQ(feeder.finish(), c.codes) << c.name;
    }
}

// Answers still due are counted from now, the wait from the head's arrival:
// an ESC waits until the answers are no longer due, whenever it is asked.
TEST(KeyStream, AnEscWaitsUntilAnswersAreNoLongerDue) {
    KeyStream stream;
    stream.push(bytes_of("\x1b"), at_ms(100));
    EXPECT_EQ(stream.next(at_ms(150), 300).status, DecodeResult::NEED_MORE);
    EXPECT_EQ(stream.settles_at(), at_ms(450));
    stream.next(at_ms(200), 250);
    EXPECT_EQ(stream.settles_at(), at_ms(450));
    // No longer due: the Escape delay, long over, is all it waits.
    stream.next(at_ms(460), 0);
    EXPECT_EQ(stream.settles_at(), at_ms(100 + ESC_DELAY_MS));
    EXPECT_EQ(stream.next_settled().status, DecodeResult::KEY);
    EXPECT_EQ(stream.settles_at(), std::nullopt);
}

TEST(KeyStream, TakesOnlyWhatFits) {
    KeyStream stream;
    const std::string flood(KeyStream::CAPACITY + 10, 'a');
    EXPECT_EQ(stream.push(bytes_of(flood), at_ms(0)), KeyStream::CAPACITY);
    EXPECT_FALSE(stream.has_room());
    EXPECT_EQ(stream.push(bytes_of("b"), at_ms(0)), 0U);
    EXPECT_EQ(stream.next(at_ms(0), 0).consumed, 1U);
    EXPECT_TRUE(stream.has_room());
    EXPECT_EQ(stream.push(bytes_of("b"), at_ms(0)), 1U);
    EXPECT_EQ(stream.pending().size(), KeyStream::CAPACITY);
    EXPECT_EQ(stream.pending().back(), 'b');
}

} // namespace
} // namespace keyecho
