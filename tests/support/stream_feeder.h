// The decoder driven as the console device drives it, through a key stream,
// for the tests of the decoder and of the stream: bytes in, with the time
// between them, codes and replies out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "keys/escape_sequences.h"
#include "keys/key_decoder.h"
#include "keys/key_input.h"
#include "keys/key_stream.h"

namespace keyecho::testing {

using Codes = std::vector<int>;

inline constexpr unsigned char ERASE_127 = 127;

// Feeds bytes the way the console device does: through a key stream,
// decoded as far as they go as each chunk arrives. Time passes only where a
// test says so; an incomplete sequence whose delay runs out meanwhile is
// settled then, as the device settles it when its wait for more ends with
// nothing. At the finish nothing more comes.
class Feeder {
public:
    explicit Feeder(unsigned char erase = ERASE_127, const char* term = nullptr)
        : stream_(KeyDecoder(erase, ESC_DELAY_MS, family_sequences(term))) {}

    // Answers to the program's questions may come for the next ms.
    void answers_due_for(int ms) {
        answers_due_until_ms_ = now_ms_ + ms;
        answers_awaited_ = true;
    }
    // Answers are awaited (or no longer), due or not.
    void answers_awaited(bool awaited) { answers_awaited_ = awaited; }

    // chunk arrives after_ms after the one before.
    void feed(const std::string& chunk, int after_ms = 0) {
        now_ms_ += after_ms;
        const std::optional<KeyStream::Clock::time_point> settles_at = stream_.settles_at();
        if (settles_at && *settles_at <= now()) decode(true);
        const auto* data = reinterpret_cast<const unsigned char*>(chunk.data());
        ASSERT_EQ(stream_.push({data, chunk.size()}, now()), chunk.size());
        decode(false);
    }
    Codes finish() {
        decode(true);
        EXPECT_TRUE(stream_.pending().empty()) << "bytes left undecoded";
        return codes_;
    }
    const std::vector<TerminalReply>& replies() const { return replies_; }

private:
    KeyStream::Clock::time_point now() const {
        return KeyStream::Clock::time_point{} + std::chrono::milliseconds(now_ms_);
    }

    void decode(bool settle) {
        for (;;) {
            const std::size_t pending = stream_.pending().size();
            const DecodeResult r =
                settle ? stream_.next_settled(answers_awaited_)
                       : stream_.next(now(), std::max(answers_due_until_ms_ - now_ms_, 0), answers_awaited_);
            if (r.status == DecodeResult::NEED_MORE) return;
            ASSERT_GT(r.consumed, 0U);
            ASSERT_LE(r.consumed, pending);
            if (r.status == DecodeResult::REPLY) replies_.push_back(r.reply);
            if (r.status != DecodeResult::KEY) continue;
            if (const auto codes = codes_for_record(r.record)) {
                codes_.push_back(codes->first);
                if (codes->second != -1) codes_.push_back(codes->second);
            }
        }
    }

    KeyStream stream_;
    int now_ms_ = 0;
    int answers_due_until_ms_ = 0;
    bool answers_awaited_ = false;
    Codes codes_;
    std::vector<TerminalReply> replies_;
};

} // namespace keyecho::testing
