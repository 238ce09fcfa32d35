// The three code pages, as data: for each, the character of every byte from
// 128 to 255, one row of eight bytes per line with the characters beside it
// (nbsp and shy: the no-break space and the soft hyphen). The reverse lookup
// is each table sorted by character at compile time, searched per call.
#include "keys/code_pages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

namespace keyecho {

namespace {

using HighHalf = std::array<char32_t, 128>; // the characters of bytes 128-255

// A byte the page leaves undefined: no character gives it.
constexpr char32_t NONE = 0;

// The original PC's: letters, box drawing, Greek and mathematics.
constexpr HighHalf CP437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80 Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88 ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90 É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0 á í ó ú ñ Ñ ª º
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8 ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8 ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0 └ ┴ ┬ ├ ─ ┼ ╞ ╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8 ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8 ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0 α ß Γ π Σ σ µ τ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8 Φ Θ Ω δ ∞ φ ε ∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8 ° ∙ · √ ⁿ ² ■ nbsp
};

// 437 with most of its box drawing and Greek traded for Western European
// letters.
constexpr HighHalf CP850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80 Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88 ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90 É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 98 ÿ Ö Ü ø £ Ø × ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0 á í ó ú ñ Ñ ª º
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8 ¿ ® ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0 ░ ▒ ▓ │ ┤ Á Â À
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // B8 © ╣ ║ ╗ ╝ ¢ ¥ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0 └ ┴ ┬ ├ ─ ┼ ã Ã
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8 ╚ ╔ ╩ ╦ ╠ ═ ╬ ¤
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0 ð Ð Ê Ë È ı Í Î
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // D8 Ï ┘ ┌ █ ▄ ¦ Ì ▀
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // E0 Ó ß Ô Ò õ Õ µ þ
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // E8 Þ Ú Û Ù ý Ý ¯ ´
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0 shy ± ‗ ¾ ¶ § ÷ ¸
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8 ° ¨ · ¹ ³ ² ■ nbsp
};

// Windows' Western European: ISO 8859-1 from 160, typographic characters in
// 128-159 but for five bytes left undefined.
constexpr HighHalf CP1252 = {
    0x20AC, NONE,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80 € - ‚ ƒ „ … † ‡
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, NONE,   0x017D, NONE,   // 88 ˆ ‰ Š ‹ Œ - Ž -
    NONE,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90 - ‘ ’ “ ” • – —
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, NONE,   0x017E, 0x0178, // 98 ˜ ™ š › œ - ž Ÿ
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0 nbsp ¡ ¢ £ ¤ ¥ ¦ §
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8 ¨ © ª « ¬ shy ® ¯
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0 ° ± ² ³ ´ µ ¶ ·
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8 ¸ ¹ º » ¼ ½ ¾ ¿
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0 À Á Â Ã Ä Å Æ Ç
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // C8 È É Ê Ë Ì Í Î Ï
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // D0 Ð Ñ Ò Ó Ô Õ Ö ×
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, // D8 Ø Ù Ú Û Ü Ý Þ ß
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0 à á â ã ä å æ ç
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // E8 è é ê ë ì í î ï
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // F0 ð ñ ò ó ô õ ö ÷
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF, // F8 ø ù ú û ü ý þ ÿ
};

struct CharacterByte {
    char32_t character;
    unsigned char byte;
};
using ByCharacter = std::array<CharacterByte, 128>;

// A page's bytes in the order of their characters; undefined bytes sort
// first, as NONE, where no character from 128 on can find them.
constexpr ByCharacter sorted_by_character(const HighHalf& high) {
    ByCharacter sorted{};
    for (std::size_t i = 0; i < high.size(); ++i) sorted[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(sorted.begin(), sorted.end(),
              [](const CharacterByte& a, const CharacterByte& b) { return a.character < b.character; });
    return sorted;
}

constexpr ByCharacter CP437_BY_CHARACTER = sorted_by_character(CP437);
constexpr ByCharacter CP850_BY_CHARACTER = sorted_by_character(CP850);
constexpr ByCharacter CP1252_BY_CHARACTER = sorted_by_character(CP1252);

struct CodePage {
    int number;
    const HighHalf* high;
    const ByCharacter* by_character;
};

constexpr CodePage CODE_PAGES[] = {
    {437, &CP437, &CP437_BY_CHARACTER},
    {850, &CP850, &CP850_BY_CHARACTER},
    {1252, &CP1252, &CP1252_BY_CHARACTER},
};

// The table of a page with bytes of its own from 128 on; null for page 0 and
// for pages not known.
const CodePage* page_table(int page) {
    for (const CodePage& table : CODE_PAGES)
        if (table.number == page) return &table;
    return nullptr;
}

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Read by every byte read, set once at start by most programs: relaxed
// ordering is enough, a read sees one page or the other.
std::atomic<int> current_page{0};

} // namespace

bool known_code_page(int page) { return page == 0 || page_table(page) != nullptr; }

int current_code_page() { return current_page.load(std::memory_order_relaxed); }

void set_current_code_page(int page) {
    if (known_code_page(page)) current_page.store(page, std::memory_order_relaxed);
}

std::optional<unsigned char> code_page_byte(int page, char32_t c) {
    if (!known_code_page(page)) return std::nullopt;
    if (c < 0x80) return static_cast<unsigned char>(c);
    const CodePage* table = page_table(page);
    if (table == nullptr) return std::nullopt;
    const ByCharacter& sorted = *table->by_character;
    const auto found = std::lower_bound(sorted.begin(), sorted.end(), c,
                                        [](const CharacterByte& entry, char32_t key) { return entry.character < key; });
    if (found == sorted.end() || found->character != c) return std::nullopt;
    return found->byte;
}

char32_t code_page_character(int page, unsigned char byte) {
    if (byte < 0x80) return byte;
    const CodePage* table = page_table(page);
    if (table == nullptr) return REPLACEMENT_CHARACTER;
    const char32_t c = (*table->high)[byte - 0x80u];
    return c == NONE ? REPLACEMENT_CHARACTER : c;
}

} // namespace keyecho
