// What a terminal device makes of bytes, for the tests of what reads its
// events (the inspector, the survey).
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/event_builder.h"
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

// The key events the library makes of the records a console gives, a
// character still waiting at the end given up.
inline std::vector<keyecho_event> key_events_of(std::span<const ConsoleEvent> records) {
    EventBuilder builder;
    std::vector<keyecho_event> events;
    for (const ConsoleEvent& record : records) builder.add(record, events);
    builder.flush(events);
    return events;
}

// The key events the library makes of one key press's bytes.
inline std::vector<keyecho_event> key_events_for(const std::string& bytes) { return key_events_of(events_for(bytes)); }

} // namespace keyecho::testing
