// What the decoder tells of a key beyond its codes, in the forms keyecho asks
// kitty for (flags 1 and 4, and 2 for a program that wants releases): the
// character as one code point, Super, Hyper and Meta, the lock keys, and
// releases and repeats. None of it may change a key's codes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "keys/key_decoder.h"
#include "keys/key_input.h"

namespace keyecho {
namespace {

using Codes = std::vector<int>;

constexpr int NO_SCAN_CHECK = -1;

// Laid out as a case reads, not to save the padding of a few test rows.
struct KittyCase { // NOLINT(clang-analyzer-optin.performance.Padding)
    const char* name;
    std::string bytes;
    bool key_events = false; // the program wants releases and repeats
    Codes codes;             // what the byte read gives
    bool recorded = true;    // a record comes out at all
    bool key_down = true;
    bool repeat = false;
    std::uint32_t told = 0; // Super, Hyper, Meta
    char32_t unicode = 0;
    std::uint32_t locks = 0; // CAPSLOCK_ON, NUMLOCK_ON
    int scan_code = NO_SCAN_CHECK;
};

constexpr std::uint32_t SUPER = 8;
constexpr std::uint32_t HYPER = 16;
constexpr std::uint32_t META = 32;
constexpr char32_t E_ACUTE = U'\u00e9';
constexpr char32_t CAPITAL_E_ACUTE = U'\u00c9';

// clang-format off
const KittyCase KITTY_CASES[] = {
    // The key's character, shifted where kitty gave the shifted key.
    {.name = "Ctrl+a", .bytes = "\x1b[97;5u", .codes = Codes{1}, .unicode = U'a'},
    {.name = "Ctrl+Shift+a, shifted key given", .bytes = "\x1b[97:65;6u", .codes = Codes{1}, .unicode = U'A'},
    {.name = "Ctrl+Shift+a, no shifted key", .bytes = "\x1b[97;6u", .codes = Codes{1}, .unicode = U'a'},
    {.name = "Alt+Shift+1", .bytes = "\x1b[49:33;4u", .codes = Codes{0, 120}, .unicode = U'!'},
    {.name = "shifted key without Shift is not typed", .bytes = "\x1b[97:65;5u", .codes = Codes{1},
     .unicode = U'a'},
    {.name = "Ctrl+Space", .bytes = "\x1b[32;5u", .codes = Codes{32}, .unicode = U' '},
    {.name = "Escape types no character", .bytes = "\x1b[27u", .codes = Codes{27}},
    {.name = "Ctrl+Enter types no character", .bytes = "\x1b[13;5u", .codes = Codes{10}},
    {.name = "keypad 1 is no character key", .bytes = "\x1b[57400;129u", .codes = Codes{'1'},
     .locks = NUMLOCK_ON},
    {.name = "associated text", .bytes = "\x1b[97;2;65u", .codes = Codes{'A'}, .unicode = U'A'},
    {.name = "associated text of two characters", .bytes = "\x1b[97;2;65:66u", .codes = Codes{'A'},
     .unicode = U'A'},
    {.name = "too many alternates: the code alone", .bytes = "\x1b[97:65:113:1;6u", .codes = Codes{1},
     .unicode = U'a'},
    {.name = "unreadable shifted key: the code alone", .bytes = "\x1b[97:99999999;6u", .codes = Codes{1},
     .unicode = U'a'},
    {.name = "modifyOtherKeys names the shifted character", .bytes = "\x1b[27;6;65~", .codes = Codes{1},
     .unicode = U'A'},
    // A key no US key types: a record without codes, as the console gives.
    {.name = "Alt+e-acute", .bytes = "\x1b[233;3u", .codes = Codes{}, .unicode = E_ACUTE, .scan_code = 0},
    {.name = "Ctrl+Shift+e-acute", .bytes = "\x1b[233:201;6u", .codes = Codes{}, .unicode = CAPITAL_E_ACUTE},
    // The base-layout key names the place, where its scan code gives no code.
    {.name = "Ctrl+e-acute where US has 1", .bytes = "\x1b[233::49;5u", .codes = Codes{}, .unicode = E_ACUTE,
     .scan_code = 2},
    {.name = "Ctrl+e-acute where US has 2", .bytes = "\x1b[233::50;5u", .codes = Codes{}, .unicode = E_ACUTE,
     .scan_code = 0},
    {.name = "Alt+a where US has q keeps a's scan code", .bytes = "\x1b[97::113;3u", .codes = Codes{0, 30},
     .unicode = U'a', .scan_code = 30},
    // Super, Hyper and Meta told beside the codes, which ignore Super and
    // Hyper and read Meta as Alt.
    {.name = "Super+a", .bytes = "\x1b[97;9u", .codes = Codes{'a'}, .told = SUPER, .unicode = U'a'},
    {.name = "Hyper+Ctrl+Up", .bytes = "\x1b[1;21A", .codes = Codes{224, 141}, .told = HYPER},
    {.name = "Meta+a", .bytes = "\x1b[97;33u", .codes = Codes{0, 30}, .told = META, .unicode = U'a'},
    {.name = "Super+Hyper+Meta+F1", .bytes = "\x1b[1;57P", .codes = Codes{0, 104}, .told = SUPER | HYPER | META},
    {.name = "Super+Delete", .bytes = "\x1b[3;9~", .codes = Codes{224, 83}, .told = SUPER},
    {.name = "modifyOtherKeys Super+Ctrl+a", .bytes = "\x1b[27;13;97~", .codes = Codes{1}, .told = SUPER,
     .unicode = U'a'},
    // The lock keys.
    {.name = "Caps Lock+Ctrl+a", .bytes = "\x1b[97;69u", .codes = Codes{1}, .unicode = U'a',
     .locks = CAPSLOCK_ON},
    {.name = "Caps and Num Lock+Ctrl+Up", .bytes = "\x1b[1;197A", .codes = Codes{224, 141},
     .locks = CAPSLOCK_ON | NUMLOCK_ON},
    // Releases and repeats, not wanted: as the byte reads always had them.
    {.name = "release, not wanted", .bytes = "\x1b[97;5:3u", .codes = Codes{}, .recorded = false},
    {.name = "repeat, not wanted", .bytes = "\x1b[97;5:2u", .codes = Codes{1}, .unicode = U'a'},
    // ...wanted: a release is a record with no codes, a repeat the press's codes.
    {.name = "release of Ctrl+a", .bytes = "\x1b[97;5:3u", .key_events = true, .codes = Codes{},
     .key_down = false, .unicode = U'a'},
    {.name = "release of a", .bytes = "\x1b[97;1:3u", .key_events = true, .codes = Codes{}, .key_down = false,
     .unicode = U'a'},
    {.name = "release of Shift+a", .bytes = "\x1b[97:65;2:3u", .key_events = true, .codes = Codes{},
     .key_down = false, .unicode = U'A'},
    {.name = "release of e-acute", .bytes = "\x1b[233;1:3u", .key_events = true, .codes = Codes{},
     .key_down = false, .unicode = E_ACUTE},
    {.name = "release of Super+Up", .bytes = "\x1b[1;9:3A", .key_events = true, .codes = Codes{},
     .key_down = false, .told = SUPER},
    {.name = "release of keypad Enter", .bytes = "\x1b[57414;1:3u", .key_events = true, .codes = Codes{},
     .key_down = false},
    {.name = "repeat of Ctrl+a", .bytes = "\x1b[97;5:2u", .key_events = true, .codes = Codes{1},
     .repeat = true, .unicode = U'a'},
    {.name = "repeat of F5", .bytes = "\x1b[15;1:2~", .key_events = true, .codes = Codes{0, 63}, .repeat = true},
    {.name = "repeat of Ctrl+Up", .bytes = "\x1b[1;5:2A", .key_events = true, .codes = Codes{224, 141},
     .repeat = true},
    {.name = "press event is no repeat", .bytes = "\x1b[97;5:1u", .key_events = true, .codes = Codes{1},
     .unicode = U'a'},
};
// clang-format on

DecodeResult decode_sequence(const std::string& bytes, bool key_events) {
    KeyDecoder decoder(127);
    decoder.report_key_events(key_events);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    return decoder.decode({data, bytes.size()}, MAX_DELAY_MS);
}

// The codes the byte read gives for what was decoded.
Codes codes_of(const DecodeResult& result) {
    if (result.status != DecodeResult::KEY) return {};
    const std::optional<KeyCodes> codes = codes_for_record(result.record);
    if (!codes) return {};
    if (codes->second == -1) return {codes->first};
    return {codes->first, codes->second};
}

TEST(KittyFields, TheWholeKeyBesideUnchangedCodes) {
    for (const KittyCase& c : KITTY_CASES) {
        SCOPED_TRACE(c.name);
        const DecodeResult result = decode_sequence(c.bytes, c.key_events);
        EXPECT_EQ(result.consumed, c.bytes.size());
        EXPECT_EQ(codes_of(result), c.codes);
        // The byte reads see what a program that wants no key events sees.
        EXPECT_EQ(codes_of(result), codes_of(decode_sequence(c.bytes, false)));
        ASSERT_EQ(result.status, c.recorded ? DecodeResult::KEY : DecodeResult::NOTHING);
        if (!c.recorded) continue;
        const KeyRecord& record = result.record;
        EXPECT_EQ(record.key_down, c.key_down);
        EXPECT_EQ(record.repeat, c.repeat);
        EXPECT_EQ(record.told_modifiers, c.told);
        EXPECT_EQ(static_cast<std::uint32_t>(record.unicode), static_cast<std::uint32_t>(c.unicode));
        EXPECT_EQ(record.control_state & (CAPSLOCK_ON | NUMLOCK_ON), c.locks);
        if (c.scan_code != NO_SCAN_CHECK) {
            EXPECT_EQ(record.scan_code, c.scan_code);
        }
    }
}

// A key whose sequence came with ESC in front (Alt) keeps what its sequence
// told; a release so sent stays a release.
TEST(KittyFields, EscapeInFrontKeepsTheToldFields) {
    const DecodeResult release = decode_sequence("\x1b\x1b[97;9:3u", true);
    ASSERT_EQ(release.status, DecodeResult::KEY);
    EXPECT_FALSE(release.record.key_down);
    EXPECT_EQ(release.record.told_modifiers, SUPER);
    EXPECT_EQ(codes_of(release), Codes{});
}

} // namespace
} // namespace keyecho
