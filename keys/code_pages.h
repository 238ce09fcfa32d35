// The single-byte code pages the byte reads can give characters in. Only
// code page 0 is known here so far: the byte reads give a terminal's bytes
// as they come.
#pragma once

#include <optional>

namespace keyecho {

// The byte read gives in place of a character its code page lacks.
inline constexpr unsigned char CODE_PAGE_SUBSTITUTE = '?';

bool known_code_page(int page);

// The code page of the byte reads, for the whole process: 0 by default.
int current_code_page();
void set_current_code_page(int page);

// The character's one byte in page; nothing when the page lacks it.
std::optional<unsigned char> code_page_byte(int page, char32_t c);

// The character a byte stands for in page.
char32_t code_page_character(int page, unsigned char byte);

} // namespace keyecho
