// What a terminal is sent for the dialogue's echo and for the text of its
// report, so that no byte typed can make the terminal act on a control
// sequence. Pure: no I/O, the terminal's character set is an input.
//
// On a terminal each byte is shown the way the console draws it: BEL,
// Backspace, TAB, LF and CR act; the other control bytes, 127 and any byte
// that is not part of valid text in the terminal's character set are drawn
// as their code page 437 glyph (UTF-8), or as a stand-in where the character
// set cannot show the glyph. Output that is not a terminal gets the bytes as
// they are.
//
// With a code page (keys/code_pages.h) the bytes are that page's characters,
// one byte each, as the byte reads give them: a UTF-8 terminal is shown each
// byte from 128 on as the page's character, never as part of a UTF-8
// character.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace keyecho {

enum class DisplayEncoding {
    BYTES,     // not a terminal, or a console that draws every byte itself: the bytes as they are
    UTF8,      // a terminal whose character set is UTF-8
    EIGHT_BIT, // a single-byte character set whose bytes 160-255 are text (ISO 8859, KOI8, ...)
    ASCII,     // any other character set: only printable ASCII is known to be text
};

// The encoding for a terminal whose character set has this name, as
// nl_langinfo(CODESET) gives it or as a locale name spells it ("UTF-8",
// "utf8", "ISO-8859-1", "ANSI_X3.4-1968"); ASCII for a name not known.
DisplayEncoding display_encoding_of_charset(std::string_view charset);

// The character set part of a locale name: "UTF-8" of "en_US.UTF-8@euro";
// empty when the name has none ("C", "POSIX", "de_DE").
std::string_view charset_of_locale_name(std::string_view locale_name);

// The echo of the key loop, one call per event of the loop, each returning
// what to write to the terminal for it.
//
// In UTF-8 the first bytes of a character are held back until its last byte
// is echoed, so the terminal gets the character whole. The key loop calls
// settle() before it waits for a key, so nothing is held back while nothing
// more is typed: bytes of a character split across that wait are drawn as
// glyphs, each in a column of its own.
class TerminalDisplay {
public:
    // Slots of the text whose erasing is remembered; the text is smaller.
    static constexpr int SLOTS = 512;

    // code_page: the code page of the bytes echoed, 0 for none.
    explicit TerminalDisplay(DisplayEncoding encoding = DisplayEncoding::BYTES, int code_page = 0)
        : encoding_(encoding), code_page_(code_page) {}

    DisplayEncoding encoding() const { return encoding_; }
    int code_page() const { return code_page_; }

    // The echo of the byte just held at slot `slot` of the text.
    std::string echo(unsigned char byte, int slot);
    // The byte held at slot `slot` is not echoed (it filled the text).
    std::string not_echoed(int slot);
    // Backspace takes back the byte at slot `slot`; -1 when nothing is held.
    std::string erase(int slot);
    // A character refused.
    std::string bell();
    // The bytes held back, drawn as glyphs now.
    std::string settle();
    bool holding() const { return held_count_ > 0; }

private:
    // What a Backspace writes when it takes back the byte of a slot.
    enum class Erase : unsigned char {
        ONE_COLUMN, // "\b \b", whatever the byte was
        NOTHING,    // a later byte of a character shown whole, or a character of no width
        TWO_COLUMNS // a wide character
    };

    std::string draw(unsigned char byte, int slot);
    std::string draw_utf8(unsigned char byte, int slot);
    std::string draw_code_page(unsigned char byte, int slot);
    std::string glyph(unsigned char byte) const;
    std::string complete_character(int slot);
    void remember(int slot, Erase erase);

    DisplayEncoding encoding_;
    int code_page_;
    std::array<unsigned char, 4> held_ = {}; // the first bytes of a UTF-8 character
    int held_count_ = 0;
    int held_length_ = 0; // the length its first byte announces
    int held_slot_ = 0;   // the slot of its first byte
    std::array<Erase, SLOTS> erase_ = {};
};

// What the terminal is sent for a whole text printed at once (the report):
// every byte is there together, so every valid character shows whole.
// code_page as for TerminalDisplay.
std::string show_text(std::string_view text, DisplayEncoding encoding, int code_page = 0);

} // namespace keyecho
