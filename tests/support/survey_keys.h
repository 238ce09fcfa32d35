// Helpers for the tests of keyecho --check: the survey's keys by name, and
// (support/terminal_events.h) the events a terminal device makes of a key
// press's bytes.
#pragma once

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/check_keys.h"
#include "support/terminal_events.h"

namespace keyecho::testing {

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
