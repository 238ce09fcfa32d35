// Resize records in the record queue: behind the keys decoded before them,
// one standing for every resize until it is popped, and none pushed into a
// full queue.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "posix/record_queue.h"

namespace keyecho {
namespace {

std::span<const unsigned char> bytes_of(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// What the queue hands out: a character per key, '~' for a resize.
std::string popped(RecordQueue& queue) {
    std::string out;
    while (queue.size() > 0) {
        const KeyRecord record = queue.pop();
        out += record.is_resize ? '~' : static_cast<char>(record.character);
    }
    return out;
}

TEST(RecordQueue, AResizeQueuedStandsForLaterOnesUntilItIsPopped) {
    RecordQueue queue;
    queue.reset(KeyDecoder{127}, bytes_of("ab"));
    queue.decode(false);
    EXPECT_TRUE(queue.queue_resize());
    EXPECT_TRUE(queue.queue_resize());
    std::vector<KeyRecord> waiting(3);
    ASSERT_EQ(queue.peek(waiting), 3U);
    EXPECT_TRUE(waiting[2].is_resize);
    EXPECT_FALSE(waiting[2].is_key_event) << "a resize is no key for the byte read";
    EXPECT_EQ(popped(queue), "ab~");
    EXPECT_TRUE(queue.queue_resize());
    EXPECT_EQ(popped(queue), "~");
}

TEST(RecordQueue, AFullQueueTakesNoResize) {
    RecordQueue queue;
    const std::string keys(300, 'k');
    queue.reset(KeyDecoder{127}, bytes_of(keys));
    queue.decode(false);
    EXPECT_FALSE(queue.queue_resize());
    queue.pop();
    EXPECT_TRUE(queue.queue_resize());
}

} // namespace
} // namespace keyecho
