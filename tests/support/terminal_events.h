// What a terminal device makes of bytes, for the tests of what reads its
// events (the inspector, the survey).
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "keys/console_device.h"
#include "keys/key_decoder.h"

namespace keyecho::testing {

// The events a terminal device makes of bytes that all arrived at once and
// were followed by nothing within the Escape delay: one key press's bytes.
inline std::vector<ConsoleEvent> events_for(const std::string& bytes) {
    KeyDecoder decoder(127);
    std::vector<ConsoleEvent> events;
    std::span<const unsigned char> pending(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    while (!pending.empty()) {
        const DecodeResult result = decoder.decode(pending, ESC_DELAY_MS);
        ConsoleEvent event;
        event.record = result.status == DecodeResult::KEY ? result.record : KeyRecord{false, false, 0, 0, 0};
        event.source.kept = std::min(result.consumed, event.source.bytes.size());
        event.source.total = result.consumed;
        std::copy_n(pending.begin(), event.source.kept, event.source.bytes.begin());
        events.push_back(event);
        pending = pending.subspan(result.consumed);
    }
    return events;
}

} // namespace keyecho::testing
