// What a terminal is sent for each key's echo and for the printed text: the
// dialogue run over keys that arrive in bursts, in each character set.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/terminal_display.h"
#include "dialogue/utf8.h"
#include "support/captured_file.h"
#include "support/code_page_scope.h"

namespace keyecho {
namespace {

using namespace std::string_literals;

// Glyphs and characters in the expectations are written as they look.
std::string operator""_shown(const char8_t* text, std::size_t size) {
    return {reinterpret_cast<const char*>(text), size};
}

// Keys that arrive in bursts: the keys of one burst are all waiting once its
// first is read; between bursts the dialogue finds nothing waiting and
// would wait for the next key.
class KeyBursts final : public KeySource {
public:
    explicit KeyBursts(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

    int read_key() override {
        if (burst_ < bursts_.size() && at_ == bursts_[burst_].size()) {
            ++burst_;
            at_ = 0;
        }
        if (burst_ >= bursts_.size() || bursts_[burst_].empty()) return -1;
        return static_cast<unsigned char>(bursts_[burst_][at_++]);
    }
    int key_waiting() override { return burst_ < bursts_.size() && at_ < bursts_[burst_].size() ? 1 : 0; }

private:
    std::vector<std::string> bursts_;
    std::size_t burst_ = 0;
    std::size_t at_ = 0;
};

using testing::read_back;

struct Shown {
    std::string echo;    // what the key loop wrote
    std::string printed; // the text as the report printed it
};

// Runs the dialogue over the bursts; the end key is typed with the last
// burst, the key that answers the closing prompt after it.
Shown run(std::vector<std::string> bursts, DisplayEncoding encoding) {
    bursts.back() += '~';
    bursts.emplace_back("q");
    KeyBursts keys(bursts);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    run_dialogue(keys, out, err, encoding);
    read_back(err);
    const std::string all = read_back(out);
    const std::string prompt_end = "end the program.\n";
    const std::string report = "\n\nYou entered:\n";
    const std::size_t echo_start = all.find(prompt_end) + prompt_end.size();
    const std::size_t report_start = all.find(report, echo_start);
    const std::size_t printed_start = report_start + report.size();
    return {all.substr(echo_start, report_start - echo_start),
            all.substr(printed_start, all.find("\n\nWhich is ", printed_start) - printed_start)};
}

struct DisplayCase {
    const char* name;
    DisplayEncoding encoding;
    std::vector<std::string> bursts; // key codes, one per byte
    std::string echo;
    std::string printed;
};

std::string letters(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

std::vector<DisplayCase> display_cases() {
    constexpr auto UTF8 = DisplayEncoding::UTF8;
    constexpr auto EIGHT_BIT = DisplayEncoding::EIGHT_BIT;
    constexpr auto ASCII = DisplayEncoding::ASCII;
    constexpr auto BYTES = DisplayEncoding::BYTES;
    const std::string l508 = letters(508);
    return {
        // Control bytes: glyphs, but for those that act.
        {"control bytes and 127 are glyphs",
         UTF8,
         {"\x01\x02\x05\x0e\x0f\x1b\x1f\x7f"},
         u8"☺☻♣♫☼←▼⌂"_shown,
         u8"☺☻♣♫☼←▼⌂"_shown},
        {"BEL, TAB, LF act; Enter is a newline", UTF8, {"a\a\tb\n\r"}, "a\a\tb\n\n", "a\a\tb\n\n"},
        {"Escape, then c after a wait", UTF8, {"\x1b", "c"}, u8"←c"_shown, u8"←c"_shown},
        {"Escape, then [2J", UTF8, {"\x1b", "[2J"}, u8"←[2J"_shown, u8"←[2J"_shown},
        {"Alt+] (0 27), then an OSC's text and BEL", UTF8, {"x"s + '\0' + '\x1b', "0;t\a"}, u8"x ←0;t\a"_shown, "x"},
        // UTF-8 text shows as typed when its bytes arrive together.
        {"a character typed whole", UTF8, {"x\xc3\xa9y"}, u8"xéy"_shown, u8"xéy"_shown},
        {"three and four bytes", UTF8, {"\xe2\x82\xac", "\xf0\x9f\x98\x80"}, u8"€😀"_shown, u8"€😀"_shown},
        {"split by a wait: each byte a glyph; whole when printed", UTF8, {"\xc3", "\xa9"}, u8"├⌐"_shown, u8"é"_shown},
        {"split after two of three bytes", UTF8, {"\xe2\x82", "\xac"}, u8"Γé¼"_shown, u8"€"_shown},
        {"a first byte broken off by ASCII", UTF8, {"\xc3z"}, u8"├z"_shown, u8"├z"_shown},
        {"a first byte the end key breaks off", UTF8, {"\xc3"}, u8"├"_shown, u8"├"_shown},
        // Bytes that are not text in UTF-8.
        {"the lead 224 and its code", UTF8, {"\xe0H", "\xe0\x85"}, u8"αHαà"_shown, u8"αHαà"_shown},
        {"stray continuation bytes", UTF8, {"\x80", "\xbf"}, u8"Ç┐"_shown, u8"Ç┐"_shown},
        {"overlong, surrogate, past U+10FFFF, 245-255",
         UTF8,
         {"\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5\xff"},
         u8"└ÇαÇÇφáÇ⌠ÉÇÇ⌡\u00a0"_shown,
         u8"└ÇαÇÇφáÇ⌠ÉÇÇ⌡\u00a0"_shown},
        {"a C1 control encoded in UTF-8", UTF8, {"\xc2\x9b"}, u8"┬¢"_shown, u8"┬¢"_shown},
        // Backspace: one column per glyph; a character goes with its first byte.
        {"Backspace after a glyph", UTF8, {"a\x01", "\b"}, u8"a☺\b \b"_shown, "a"},
        {"Backspace after a first byte held", UTF8, {"\xc3\b"}, u8"├\b \b"_shown, ""},
        {"Backspace after a two-byte character", UTF8, {"\xc3\xa9", "\b", "\b"}, u8"é\b \b"_shown, ""},
        {"Backspace after a wide character", UTF8, {"\xe4\xb8\xad", "\b\b\b"}, u8"中\b\b  \b\b"_shown, ""},
        {"Backspace after a combining mark", UTF8, {"e\xcc\x81", "\b\b"}, u8"e\u0301"_shown, "e"},
        {"the byte that fills the text settles the one held",
         UTF8,
         {l508 + "\xc3\xa9", "\b"},
         l508 + u8"├\b \b"_shown,
         l508 + u8"├"_shown},
        // Other character sets: a stand-in where the glyph cannot be shown.
        {"8-bit: controls, 127 and C1 are stand-ins, 160-255 text",
         EIGHT_BIT,
         {"\x01\x1b\x7f\x9b\xe9\xe0H"},
         "????\xe9\xe0H",
         "????\xe9\xe0H"},
        {"ASCII: every byte above 127 is a stand-in", ASCII, {"\x1b\x01\xc3\xa9\xe0H"}, "?????H", "?????H"},
        {"not a terminal: the bytes as they are",
         BYTES,
         {"\x1b", "\x01\xc3", "\xa9\xe0H"},
         "\x1b\x01\xc3\xa9\xe0H",
         "\x1b\x01\xc3\xa9\xe0H"},
    };
}

TEST(TerminalDisplay, WhatReachesTheTerminalForEachKindOfByte) {
    for (const DisplayCase& c : display_cases()) {
        const Shown shown = run(c.bursts, c.encoding);
        EXPECT_EQ(shown.echo, c.echo) << c.name;
        EXPECT_EQ(shown.printed, c.printed) << c.name;
    }
}

struct CodePageCase {
    const char* name;
    int page;
    std::vector<std::string> bursts; // key codes, one per byte
    std::string shown;               // echoed and printed alike
};

// With a code page each byte from 128 on is that page's character on its
// own: never joined with others as UTF-8, never a C1 control.
TEST(TerminalDisplay, ACodePageByteIsThePageCharacter) {
    const CodePageCase cases[] = {
        {"437: é", 437, {"x\x82y"}, u8"xéy"_shown},
        {"1252: é, where UTF-8 would wait for more", 1252, {"\xe9", "z"}, u8"éz"_shown},
        {"1252: the bytes of UTF-8 é are two characters", 1252, {"\xc3\xa9"}, u8"Ã©"_shown},
        {"437: the same two bytes, box drawing", 437, {"\xc3\xa9"}, u8"├⌐"_shown},
        {"850: its own letters", 850, {"\xd5\x9b\xe7"}, u8"ıøþ"_shown},
        {"1252: 128-159 are text, an undefined byte the replacement", 1252, {"\x80\x9b\x81"}, u8"€›\ufffd"_shown},
        {"control bytes and 127 keep their pictures", 1252, {"\x01\x1b\x7f"}, u8"☺←⌂"_shown},
    };
    for (const CodePageCase& c : cases) {
        const testing::CodePageScope page(c.page);
        const Shown shown = run(c.bursts, DisplayEncoding::UTF8);
        EXPECT_EQ(shown.echo, c.shown) << c.name;
        EXPECT_EQ(shown.printed, c.shown) << c.name;
    }
}

// Whether bytes sent to a terminal can only be shown or do what the console
// does (BEL, BS, TAB, LF, CR): never a control byte, DEL or a C1 control,
// never an invalid or broken-off UTF-8 sequence that the terminal would join
// to what follows.
::testing::AssertionResult only_shows(const std::string& sent, DisplayEncoding encoding) {
    const auto harmless_control = [](unsigned char b) { return b == 7 || b == 8 || b == 9 || b == 10 || b == 13; };
    for (std::size_t i = 0; i < sent.size();) {
        const auto b = static_cast<unsigned char>(sent[i]);
        const auto fail = [&](const char* what) {
            return ::testing::AssertionFailure()
                   << what << " at byte " << i << " of " << ::testing::PrintToString(sent);
        };
        if (b < 32 || b == 127) {
            if (!harmless_control(b)) return fail("a control byte");
            ++i;
            continue;
        }
        if (b < 128 || (encoding == DisplayEncoding::EIGHT_BIT && b >= 160)) {
            ++i;
            continue;
        }
        if (encoding != DisplayEncoding::UTF8) return fail("a byte the character set has no text for");
        const int length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > sent.size()) return fail("not UTF-8");
        char32_t cp = b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(sent[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return fail("not UTF-8");
            cp = (cp << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return fail("not UTF-8");
        if (cp <= 0x9F) return fail("a C1 control");
        i += static_cast<std::size_t>(length);
    }
    return ::testing::AssertionSuccess();
}

// Every pair of bytes, typed together and apart, then random runs of bytes
// weighted towards UTF-8 leads and continuations, with Backspaces and waits:
// whatever is typed, the terminal is sent nothing but what it shows, and
// nothing stays held back once the loop would wait.
TEST(TerminalDisplay, NoKeysMakeTheTerminalActOnAControlSequence) {
    for (const DisplayEncoding encoding : {DisplayEncoding::UTF8, DisplayEncoding::EIGHT_BIT, DisplayEncoding::ASCII}) {
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const unsigned char pair[] = {static_cast<unsigned char>(first), static_cast<unsigned char>(second)};
                for (const bool apart : {false, true}) {
                    TerminalDisplay display(encoding);
                    std::string sent = display.echo(pair[0], 0);
                    if (apart) sent += display.settle();
                    sent += display.echo(pair[1], 1) + display.settle();
                    ASSERT_TRUE(only_shows(sent, encoding)) << first << " " << second;
                    ASSERT_TRUE(only_shows(
                        show_text(std::string_view(reinterpret_cast<const char*>(pair), 2), encoding), encoding));
                }
            }
        }
        std::mt19937 random(11);
        const unsigned char interesting[] = {0x1b, 0x9b, 0x07, 0x08, 0xc3, 0xe0, 0xed, 0xf0,
                                             0xf4, 0xa9, 0x80, 0x9d, 0xbf, 'c',  '[',  ']'};
        for (int run = 0; run < 2000; ++run) {
            TerminalDisplay display(encoding);
            std::string sent;
            int slot = 0;
            for (int event = 0; event < 40; ++event) {
                const unsigned roll = random() % 16;
                if (roll == 0) {
                    sent += display.settle();
                    EXPECT_FALSE(display.holding());
                } else if (roll == 1) {
                    sent += display.erase(slot - 1);
                    if (slot > 0) --slot;
                } else {
                    const auto byte = roll < 9 ? interesting[random() % sizeof interesting]
                                               : static_cast<unsigned char>(random() % 256);
                    sent += display.echo(byte, slot++);
                }
            }
            sent += display.settle();
            ASSERT_TRUE(only_shows(sent, encoding));
        }
    }
}

// Every byte of every code page, echoed on a UTF-8 terminal: something the
// terminal only shows, and one column that one Backspace takes back.
TEST(TerminalDisplay, EveryCodePageByteIsOneCharacterShown) {
    for (const int page : {437, 850, 1252}) {
        for (int byte = 0; byte < 256; ++byte) {
            if (byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13) continue; // they act
            TerminalDisplay display(DisplayEncoding::UTF8, page);
            const std::string sent = display.echo(static_cast<unsigned char>(byte), 0);
            EXPECT_FALSE(display.holding()) << page << " byte " << byte;
            EXPECT_TRUE(only_shows(sent, DisplayEncoding::UTF8)) << page << " byte " << byte;
            EXPECT_EQ(utf8_characters(sent), 1u) << page << " byte " << byte;
            EXPECT_EQ(display.erase(0), "\b \b") << page << " byte " << byte;
        }
    }
}

TEST(TerminalDisplay, EncodingFollowsTheCharacterSetName) {
    struct Case {
        const char* charset;
        DisplayEncoding encoding;
    };
    const Case cases[] = {
        {"UTF-8", DisplayEncoding::UTF8},
        {"utf8", DisplayEncoding::UTF8},
        {"ISO-8859-1", DisplayEncoding::EIGHT_BIT},
        {"ISO-8859-15", DisplayEncoding::EIGHT_BIT},
        {"iso88591", DisplayEncoding::EIGHT_BIT},
        {"KOI8-R", DisplayEncoding::EIGHT_BIT},
        {"CP1252", DisplayEncoding::EIGHT_BIT},
        {"ANSI_X3.4-1968", DisplayEncoding::ASCII},
        {"EUC-JP", DisplayEncoding::ASCII}, // several bytes per character, not UTF-8: not known to be text
        {"", DisplayEncoding::ASCII},
    };
    for (const Case& c : cases) EXPECT_EQ(display_encoding_of_charset(c.charset), c.encoding) << c.charset;

    struct Name {
        const char* locale;
        const char* charset;
    };
    const Name names[] = {
        {"en_US.UTF-8", "UTF-8"},
        {"C.utf8", "utf8"},
        {"de_DE.ISO-8859-15@euro", "ISO-8859-15"},
        {"sr_RS@latin", ""},
        {"C", ""},
        {"POSIX", ""},
        {"", ""},
    };
    for (const Name& n : names) EXPECT_EQ(charset_of_locale_name(n.locale), n.charset) << n.locale;
}

} // namespace
} // namespace keyecho
