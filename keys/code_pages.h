// The single-byte code pages the byte reads can give characters in, as a
// console in that code page gives them: 437 (the original PC's), 850 (its
// Western European successor) and 1252 (Windows' Western European). Each
// page's bytes 0-127 are ASCII; bytes 128-255 are the page's own. Page 0 is
// no code page: the byte reads give a terminal's UTF-8 bytes as they come.
#pragma once

#include <optional>

namespace keyecho {

// 0, 437, 850 and 1252.
bool known_code_page(int page);

// The code page the byte reads give characters in, for the whole process:
// 0 until set. Setting a page that is not known changes nothing.
int current_code_page();
void set_current_code_page(int page);

// The byte of character c in code page `page`; nullopt when the page has no
// byte for it (every character from 128 on, in page 0) or the page is not
// known. Allocates nothing; a binary search of the page's characters.
std::optional<unsigned char> code_page_byte(int page, char32_t c);

// The one byte the byte reads give for a character its code page lacks, so
// that one character is always one byte.
inline constexpr unsigned char CODE_PAGE_SUBSTITUTE = '?';

// The character a page gives byte `byte`: ASCII below 128; U+FFFD for a byte
// the page leaves undefined (1252's 0x81, 0x8D, 0x8F, 0x90 and 0x9D), and for
// bytes from 128 on in page 0 or a page not known, none of which is a
// character on its own.
char32_t code_page_character(int page, unsigned char byte);

} // namespace keyecho
