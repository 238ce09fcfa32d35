// Key codes played back to the dialogue, with a point that separates keys
// already typed when the dialogue drains its input from keys typed later.
#pragma once

#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "keys/key_source.h"

namespace keyecho::testing {

class ScriptedKeys final : public KeySource {
public:
    // codes: everything read_key() returns, in order, then -1 for ever.
    // typed_before_prompt: how many of them are already typed when the
    // dialogue looks for waiting keys; the rest come one by one later.
    ScriptedKeys(std::vector<int> codes, std::size_t typed_before_prompt)
        : codes_(std::move(codes)), typed_(typed_before_prompt) {}
    explicit ScriptedKeys(const std::vector<int>& codes) : ScriptedKeys(codes, codes.size()) {}

    int read_key() override {
        ++reads;
        if (next_ >= codes_.size()) return -1;
        if (next_ >= typed_) typed_ = next_ + 1; // the program waited for this key
        return codes_[next_++];
    }
    int key_waiting() override { return next_ < typed_ && next_ < codes_.size() ? 1 : 0; }

    std::size_t unread() const { return codes_.size() - next_; }
    int reads = 0;

private:
    std::vector<int> codes_;
    std::size_t next_ = 0;
    std::size_t typed_;
};

} // namespace keyecho::testing
