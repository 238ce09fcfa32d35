// A record's byte codes (see record_codes.h).
#include "keys/record_codes.h"

#include "keys/code_pages.h"
#include "keys/code_pair.h"

namespace keyecho {

std::optional<KeyCodes> pair_codes(const KeyRecord& record) {
    const std::optional<CodePair> pair = lookup_code_pair(record.scan_code, record.control_state);
    if (!pair) return std::nullopt;
    return KeyCodes{pair->lead, pair->second};
}

// The code point, where the source gave it, is the character whatever byte
// the console's own code page made of it.
std::optional<KeyCodes> code_page_codes(const KeyRecord& record, int code_page) {
    if (!record.is_key_event || !record.key_down) return std::nullopt;
    return KeyCodes{code_page_byte(code_page, record.unicode).value_or(CODE_PAGE_SUBSTITUTE), -1};
}

} // namespace keyecho
