// Code page 0 alone: characters are not mapped to any code page yet.
#include "keys/code_pages.h"

#include <atomic>

namespace keyecho {

namespace {
std::atomic<int> current_page{0};
} // namespace

bool known_code_page(int page) { return page == 0; }

int current_code_page() { return current_page.load(std::memory_order_relaxed); }

void set_current_code_page(int page) {
    if (known_code_page(page)) current_page.store(page, std::memory_order_relaxed);
}

std::optional<unsigned char> code_page_byte(int /*page*/, char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    return std::nullopt;
}

char32_t code_page_character(int /*page*/, unsigned char byte) { return byte; }

} // namespace keyecho
