#include "dialogue/terminal_display.h"

#include <algorithm>
#include <cctype>

#include "dialogue/cp437_glyphs.h"
#include "dialogue/utf8.h"
#include "keys/code_pages.h"

namespace keyecho {

namespace {

// Shown where the character set cannot draw a byte's glyph: printable in
// every character set, one column wide.
constexpr char STAND_IN = '?';

// The control bytes a terminal acts on as the console does: BEL rings,
// Backspace moves left, TAB to the next stop, LF and CR as usual.
bool acts(unsigned char byte) { return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13; }

bool printable_ascii(unsigned char byte) { return byte >= 32 && byte <= 126; }

// Character sets whose bytes 160-255 are all text, by how their names begin
// once upper-cased with '-' and '_' left out. Their bytes 128-159 are C1
// controls, or shown as such by a terminal in an 8-bit mode.
constexpr std::string_view EIGHT_BIT_CHARSETS[] = {
    "ISO8859",    // ISO-8859-1 to -16
    "LATIN",      // Latin-1 and the like, by their other names
    "KOI8",       // KOI8-R, KOI8-U
    "CP125",      // CP1250 to CP1258
    "WINDOWS125", // the same, by their other names
    "GEORGIANPS", // Georgian
    "PT154",      // Kazakh
    "TIS620",     // Thai
};

std::string normalized_charset(std::string_view charset) {
    std::string name;
    for (const char c : charset)
        if (c != '-' && c != '_') name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return name;
}

// (Not std::string{1, byte}: braces would make that the two bytes 1 and byte.)
std::string one_byte(char byte) { return {&byte, 1}; }

// A byte on its own in a single-byte character set, or in ASCII.
std::string single_byte(unsigned char byte, DisplayEncoding encoding) {
    const bool text = printable_ascii(byte) || (encoding == DisplayEncoding::EIGHT_BIT && byte >= 160);
    return one_byte(text || acts(byte) ? static_cast<char>(byte) : STAND_IN);
}

// Columns a terminal gives a character other than a glyph's one: combining
// marks and zero-width characters take none, East Asian wide characters and
// emoji two. One row per range.
struct WidthRange {
    char32_t first;
    char32_t last;
    int columns;
};
constexpr WidthRange WIDTH_RANGES[] = {
    {0x0300, 0x036F, 0},   // combining diacritical marks
    {0x1AB0, 0x1AFF, 0},   // combining diacritical marks extended
    {0x1DC0, 0x1DFF, 0},   // combining diacritical marks supplement
    {0x200B, 0x200F, 0},   // zero width space, joiners, direction marks
    {0x20D0, 0x20FF, 0},   // combining marks for symbols
    {0xFE00, 0xFE0F, 0},   // variation selectors
    {0xFE20, 0xFE2F, 0},   // combining half marks
    {0x1100, 0x115F, 2},   // Hangul Jamo leading consonants
    {0x2E80, 0x303E, 2},   // CJK radicals, symbols and punctuation
    {0x3041, 0x33FF, 2},   // Hiragana, Katakana, Bopomofo, CJK compatibility
    {0x3400, 0x4DBF, 2},   // CJK unified ideographs extension A
    {0x4E00, 0x9FFF, 2},   // CJK unified ideographs
    {0xA000, 0xA4CF, 2},   // Yi
    {0xAC00, 0xD7A3, 2},   // Hangul syllables
    {0xF900, 0xFAFF, 2},   // CJK compatibility ideographs
    {0xFE30, 0xFE4F, 2},   // CJK compatibility forms
    {0xFF00, 0xFF60, 2},   // fullwidth forms
    {0xFFE0, 0xFFE6, 2},   // fullwidth signs
    {0x1F300, 0x1F64F, 2}, // pictographs and emoticons
    {0x1F900, 0x1F9FF, 2}, // supplemental pictographs
    {0x20000, 0x2FFFD, 2}, // CJK ideographs, planes 2
    {0x30000, 0x3FFFD, 2}, // and 3
};

int columns_of(char32_t cp) {
    for (const WidthRange& range : WIDTH_RANGES)
        if (cp >= range.first && cp <= range.last) return range.columns;
    return 1;
}

// C1 controls, U+0080 to U+009F: some terminals act on them in UTF-8 too.
bool c1_control(char32_t cp) { return cp >= 0x80 && cp <= 0x9F; }

} // namespace

DisplayEncoding display_encoding_of_charset(std::string_view charset) {
    const std::string name = normalized_charset(charset);
    if (name == "UTF8") return DisplayEncoding::UTF8;
    for (const std::string_view prefix : EIGHT_BIT_CHARSETS)
        if (name.starts_with(prefix)) return DisplayEncoding::EIGHT_BIT;
    return DisplayEncoding::ASCII;
}

std::string_view charset_of_locale_name(std::string_view locale_name) {
    const std::size_t dot = locale_name.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view rest = locale_name.substr(dot + 1);
    return rest.substr(0, rest.find('@'));
}

std::string TerminalDisplay::echo(unsigned char byte, int slot) { return draw(byte, slot); }

std::string TerminalDisplay::not_echoed(int slot) {
    std::string shown = settle();
    remember(slot, Erase::ONE_COLUMN);
    return shown;
}

std::string TerminalDisplay::erase(int slot) {
    std::string shown = settle();
    const Erase erase = slot >= 0 && slot < SLOTS ? erase_[static_cast<std::size_t>(slot)] : Erase::ONE_COLUMN;
    switch (erase) {
    case Erase::ONE_COLUMN:
        shown += "\b \b";
        break;
    case Erase::TWO_COLUMNS:
        shown += "\b\b  \b\b";
        break;
    case Erase::NOTHING:
        break;
    }
    return shown;
}

std::string TerminalDisplay::bell() { return settle() + '\a'; }

std::string TerminalDisplay::settle() {
    std::string shown;
    for (int i = 0; i < held_count_; ++i) {
        shown += glyph(held_[static_cast<std::size_t>(i)]);
        remember(held_slot_ + i, Erase::ONE_COLUMN);
    }
    held_count_ = 0;
    return shown;
}

std::string TerminalDisplay::draw(unsigned char byte, int slot) {
    switch (encoding_) {
    case DisplayEncoding::BYTES:
        return one_byte(static_cast<char>(byte));
    case DisplayEncoding::UTF8:
        return code_page_ != 0 ? draw_code_page(byte, slot) : draw_utf8(byte, slot);
    case DisplayEncoding::EIGHT_BIT:
    case DisplayEncoding::ASCII:
        break;
    }
    remember(slot, Erase::ONE_COLUMN);
    return single_byte(byte, encoding_);
}

// Control bytes and 127 keep the console's pictures of them in every code
// page; without one, a byte from 128 on that is no text is drawn as the
// console's default code page, 437, draws it.
std::string TerminalDisplay::glyph(unsigned char byte) const {
    std::string out;
    append_utf8(out, byte >= 0x80 && code_page_ != 0 ? code_page_character(code_page_, byte) : cp437_glyph(byte));
    return out;
}

std::string TerminalDisplay::draw_code_page(unsigned char byte, int slot) {
    remember(slot, Erase::ONE_COLUMN);
    if (printable_ascii(byte) || acts(byte)) return one_byte(static_cast<char>(byte));
    return glyph(byte);
}

std::string TerminalDisplay::draw_utf8(unsigned char byte, int slot) {
    std::string shown;
    if (held_count_ > 0) {
        if (utf8_continues(held_[0], static_cast<std::size_t>(held_count_), byte)) {
            held_[static_cast<std::size_t>(held_count_++)] = byte;
            return held_count_ < held_length_ ? shown : complete_character(slot);
        }
        shown = settle(); // the character was broken off: its bytes are not text
    }
    if (const int length = utf8_length(byte); length > 1) {
        held_[0] = byte;
        held_count_ = 1;
        held_length_ = length;
        held_slot_ = slot;
        return shown;
    }
    remember(slot, Erase::ONE_COLUMN);
    if (printable_ascii(byte) || acts(byte)) return shown + static_cast<char>(byte);
    return shown + glyph(byte);
}

std::string TerminalDisplay::complete_character(int last_slot) {
    const char32_t cp = utf8_code_point(held_, held_length_);
    if (c1_control(cp)) return settle();
    const int columns = columns_of(cp);
    remember(held_slot_, columns == 0 ? Erase::NOTHING : columns == 2 ? Erase::TWO_COLUMNS : Erase::ONE_COLUMN);
    for (int slot = held_slot_ + 1; slot <= last_slot; ++slot) remember(slot, Erase::NOTHING);
    held_count_ = 0;
    return {held_.begin(), held_.begin() + held_length_};
}

void TerminalDisplay::remember(int slot, Erase erase) {
    if (slot >= 0 && slot < SLOTS) erase_[static_cast<std::size_t>(slot)] = erase;
}

std::string show_text(std::string_view text, DisplayEncoding encoding, int code_page) {
    if (encoding == DisplayEncoding::BYTES) return std::string(text);
    TerminalDisplay display(encoding, code_page);
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i)
        shown += display.echo(static_cast<unsigned char>(text[i]), static_cast<int>(i));
    return shown + display.settle();
}

} // namespace keyecho
