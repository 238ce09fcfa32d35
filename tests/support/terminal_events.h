// What a terminal device makes of bytes, for the tests of what reads its
// events (the inspector, the survey).
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "keys/console_device.h"
#include "keys/key_decoder.h"
#include "keys/key_stream.h"

namespace keyecho::testing {

// The events a terminal device makes of bytes that all arrived at once and
// were followed by nothing until their delay ran out: one key press's bytes.
inline std::vector<ConsoleEvent> events_for(const std::string& bytes) {
    KeyStream stream(KeyDecoder(127));
    stream.push({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, KeyStream::Clock::time_point{});
    std::vector<ConsoleEvent> events;
    for (;;) {
        const std::span<const unsigned char> pending = stream.pending();
        const DecodeResult result = stream.next_settled();
        if (result.status == DecodeResult::NEED_MORE) return events;
        ConsoleEvent event;
        event.record = result.status == DecodeResult::KEY ? result.record : KeyRecord{false, false, 0, 0, 0};
        event.source.kept = std::min(result.consumed, event.source.bytes.size());
        event.source.total = result.consumed;
        std::copy_n(pending.begin(), event.source.kept, event.source.bytes.begin());
        events.push_back(event);
    }
}

} // namespace keyecho::testing
