// Helpers for the tests of keyecho --check: the events a terminal device
// makes of a key press's bytes, and the survey's keys by name.
#pragma once

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/check_keys.h"
#include "keys/console_device.h"
#include "keys/key_decoder.h"

namespace keyecho::testing {

// The events a terminal device makes of the bytes of one key press.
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

inline const std::vector<CheckKey>& all_keys() {
    static const std::vector<CheckKey> keys = check_keys(ALL_CHECK_GROUPS);
    return keys;
}

inline const CheckKey& key_named(const std::string& name) {
    const auto& keys = all_keys();
    const auto key = std::find_if(keys.begin(), keys.end(), [&name](const CheckKey& k) { return k.name == name; });
    if (key == keys.end()) throw std::invalid_argument("no key " + name);
    return *key;
}

} // namespace keyecho::testing
