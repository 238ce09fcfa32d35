// Helpers for the tests of keyecho --check: the survey's keys by name, and
// (support/terminal_events.h) the events a terminal device makes of a key
// press's bytes.
#pragma once

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/survey_keys.h"
#include "support/terminal_events.h"

namespace keyecho::testing {

inline const std::vector<SurveyKey>& all_keys() {
    static const std::vector<SurveyKey> keys = survey_keys(ALL_SURVEY_GROUPS);
    return keys;
}

inline const SurveyKey& key_named(const std::string& name) {
    const auto& keys = all_keys();
    const auto key = std::find_if(keys.begin(), keys.end(), [&name](const SurveyKey& k) { return k.name == name; });
    if (key == keys.end()) throw std::invalid_argument("no key " + name);
    return *key;
}

} // namespace keyecho::testing
