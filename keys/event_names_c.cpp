// The C interface to key event names (keyecho/console.h). Touches no console.
#include <algorithm>
#include <cstring>
#include <string>

#include "keyecho/console.h"
#include "keys/event_names.h"

namespace {

// The caller's event, read no further than the size it says it has: an older
// program's struct may be smaller than this one, and what it lacks reads as
// 0.
keyecho_event sized_copy(const keyecho_event& event) {
    keyecho_event copy{};
    std::memcpy(&copy, &event, std::min(event.size, sizeof copy));
    return copy;
}

} // namespace

extern "C" {

size_t keyecho_event_name(const struct keyecho_event* event, char* name, size_t size) {
    const std::string whole = event != nullptr ? keyecho::event_name(sized_copy(*event)) : std::string();
    if (size > 0 && name != nullptr) {
        const std::size_t kept = std::min(whole.size(), size - 1);
        std::memcpy(name, whole.data(), kept);
        name[kept] = '\0';
    }
    return whole.size();
}

int keyecho_event_matches(const struct keyecho_event* event, const char* name) {
    return event != nullptr && name != nullptr && keyecho::event_matches(sized_copy(*event), name);
}

int keyecho_parse_key_name(const char* name, unsigned long* key, unsigned long* modifiers) {
    return name != nullptr && key != nullptr && modifiers != nullptr && keyecho::parse_key_name(name, *key, *modifiers);
}

} // extern "C"
