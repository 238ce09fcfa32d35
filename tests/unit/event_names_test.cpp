// Key event names, the parser that reads them back and the matching of an
// event against a name. The events are made here by hand, as each source
// would tell the key; the names expected are written out, not derived from
// the tables, so a wrong label or a modifier in the wrong place shows up.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "keyecho/console.h"
#include "keys/event_names.h"

namespace keyecho {
namespace {

// Checks the functions that turn a key event into a name, read a name back into a key and
// modifiers, and decide whether an event answers to a name. Small builders make zeroed events with
// only the needed fields set, and the tables pair these events or names with written-out results.
// One test walks the key constants instead, sending each through naming, parsing and matching in
// turn. The last tests go through the C functions, where buffer sizes, null pointers and the
// event's own size field matter. The tests share only constant tables, so their order does not
// matter.
constexpr unsigned long SHIFT = KEYECHO_MOD_SHIFT;
constexpr unsigned long ALT = KEYECHO_MOD_ALT;
constexpr unsigned long CTRL = KEYECHO_MOD_CTRL;
constexpr unsigned long SUPER = KEYECHO_MOD_SUPER;
constexpr unsigned long HYPER = KEYECHO_MOD_HYPER;
constexpr unsigned long META = KEYECHO_MOD_META;
constexpr unsigned long CAPS_LOCK = KEYECHO_MOD_CAPS_LOCK;
constexpr unsigned long NUM_LOCK = KEYECHO_MOD_NUM_LOCK;
// The two locks are left out on purpose: they never appear in a name and are ignored in matching,
// so adding them here would say nothing about chords.
constexpr unsigned long EVERY_MODIFIER = CTRL | ALT | SHIFT | SUPER | HYPER | META;

// A key event as a source gives it: the key, the modifiers held, the text
// typed (none for a chord or a release), and whether pressed, repeated or
// released.
keyecho_event key_event(unsigned long key, unsigned long modifiers = 0, const std::u32string& text = U"",
                        int kind = KEYECHO_PRESS) {
    // Zeroing first matters: text_count must start at 0 for the loop below, and fields not set
    // here must read as absent.
    keyecho_event event{};
    // The C functions read an event only as far as its size says, so an event built without this
    // would look cut short to them.
    event.size = sizeof event;
    event.type = KEYECHO_EVENT_KEY;
    event.kind = kind;
    event.key = key;
    event.modifiers = modifiers;
    // Appends one code point at a time, text_count serving as both index and final count. Nothing
    // checks the room in event.text, so the text passed in must fit that array.
    for (const char32_t c : text) event.text[event.text_count++] = c;
    return event;
}

// A release carries no text, so its name has to come from the key and modifiers alone: ';' with
// Shift is still expected as ": released".
keyecho_event released(unsigned long key, unsigned long modifiers = 0) {
    return key_event(key, modifiers, U"", KEYECHO_RELEASE);
}

// Everything but size and type stays zero. Type 0 stands for no event at all, which is expected to
// have an empty name.
keyecho_event of_type(int type) {
    keyecho_event event{};
    event.size = sizeof event;
    event.type = type;
    return event;
}

// Sets the two fields that a resize is named from, columns first: 80 and 24 give "resize 80x24".
keyecho_event resize(int columns, int rows) {
    keyecho_event event = of_type(KEYECHO_EVENT_RESIZE);
    event.columns = columns;
    event.rows = rows;
    return event;
}

// The field what is only printed when a row fails; it takes no part in the comparison.
struct NameCase {
    const char* what;
    keyecho_event event;
    std::string name;
};

// Modifiers are expected in the order Ctrl, Alt, Shift, Super, Hyper, Meta, whatever order the row
// combines them in. Shift vanishes where the character already shows it, as in "A" or ":", but
// stays for Space, for named keys and beside Ctrl. A modifier key does not name itself twice: left
// Shift with Shift held is "left Shift". Rows that add to a constant count on consecutive numbers,
// so F1 + 4 is F5 and keypad 0 + 7 is keypad 7.
const NameCase NAME_CASES[] = {
    {"a letter typed", key_event('a', 0, U"a"), "a"},
    {"a letter with Shift", key_event('a', SHIFT, U"A"), "A"},
    {"a letter with Caps Lock", key_event('a', CAPS_LOCK | NUM_LOCK, U"A"), "A"},
    {"Ctrl and a letter", key_event('a', CTRL), "Ctrl+A"},
    {"Ctrl+Shift and a letter", key_event('a', CTRL | SHIFT), "Ctrl+Shift+A"},
    {"Alt and a letter", key_event('a', ALT, U"a"), "Alt+A"},
    {"every modifier", key_event('a', EVERY_MODIFIER), "Ctrl+Alt+Shift+Super+Hyper+Meta+A"},
    {"Super and Shift", key_event('a', SUPER | SHIFT), "Shift+Super+A"},
    {"Meta and Alt", key_event(KEYECHO_KEY_UP, META | ALT), "Alt+Meta+Up"},
    {"Hyper and Ctrl", key_event('x', HYPER | CTRL), "Ctrl+Hyper+X"},
    {"the locks are not named", key_event('s', CTRL | CAPS_LOCK | NUM_LOCK), "Ctrl+S"},
    {"a shifted symbol", key_event(';', SHIFT, U":"), ":"},
    {"a symbol", key_event(';', 0, U";"), ";"},
    {"Ctrl with a shifted symbol's key", key_event('=', CTRL | SHIFT), "Ctrl+Shift+="},
    {"a non-ASCII letter", key_event(U'é', 0, U"é"), "é"},
    {"a non-ASCII capital", key_event(U'é', SHIFT, U"É"), "É"},
    {"a character another layer types (AltGr)", key_event('e', 0, U"€"), "€"},
    {"Ctrl and a non-ASCII key", key_event(U'é', CTRL), "Ctrl+é"},
    {"Space", key_event(' ', 0, U" "), "Space"},
    {"Shift+Space", key_event(' ', SHIFT, U" "), "Shift+Space"},
    {"Ctrl+Space", key_event(' ', CTRL), "Ctrl+Space"},
    {"a repeat is named as the press", key_event('a', 0, U"a", KEYECHO_REPEAT), "a"},
    {"a release", released('a'), "a released"},
    {"a release with Shift", released('a', SHIFT), "A released"},
    {"a shifted symbol's release", released(';', SHIFT), ": released"},
    {"a chord's release", released('s', CTRL), "Ctrl+S released"},

    {"Up", key_event(KEYECHO_KEY_UP), "Up"},
    {"Shift+Page Up", key_event(KEYECHO_KEY_PAGE_UP, SHIFT), "Shift+Page Up"},
    {"Ctrl+F5", key_event(KEYECHO_KEY_F1 + 4, CTRL), "Ctrl+F5"},
    {"F12", key_event(KEYECHO_KEY_F12), "F12"},
    {"F13", key_event(KEYECHO_KEY_F13), "F13"},
    {"F24 with Alt", key_event(KEYECHO_KEY_F24, ALT), "Alt+F24"},
    {"Escape", key_event(KEYECHO_KEY_ESCAPE), "Escape"},
    {"Enter", key_event(KEYECHO_KEY_ENTER), "Enter"},
    {"Ctrl+Enter", key_event(KEYECHO_KEY_ENTER, CTRL), "Ctrl+Enter"},
    {"Shift+Tab", key_event(KEYECHO_KEY_TAB, SHIFT), "Shift+Tab"},
    {"Backspace", key_event(KEYECHO_KEY_BACKSPACE), "Backspace"},
    {"keypad 0 typing its digit", key_event(KEYECHO_KEY_KEYPAD_0, 0, U"0"), "keypad 0"},
    {"keypad 7", key_event(KEYECHO_KEY_KEYPAD_0 + 7, NUM_LOCK, U"7"), "keypad 7"},
    {"keypad point", key_event(KEYECHO_KEY_KEYPAD_DECIMAL, 0, U"."), "keypad ."},
    {"keypad plus", key_event(KEYECHO_KEY_KEYPAD_ADD, 0, U"+"), "keypad +"},
    {"keypad Enter", key_event(KEYECHO_KEY_KEYPAD_ENTER), "keypad Enter"},
    {"keypad Up (Num Lock off)", key_event(KEYECHO_KEY_KEYPAD_UP), "keypad Up"},
    {"keypad Begin", key_event(KEYECHO_KEY_KEYPAD_BEGIN), "keypad Begin"},
    {"left Shift alone", key_event(KEYECHO_KEY_LEFT_SHIFT, SHIFT), "left Shift"},
    {"left Shift's release", released(KEYECHO_KEY_LEFT_SHIFT), "left Shift released"},
    {"right Ctrl with Shift held", key_event(KEYECHO_KEY_RIGHT_CTRL, CTRL | SHIFT), "Shift+right Ctrl"},
    {"Caps Lock", key_event(KEYECHO_KEY_CAPS_LOCK, CAPS_LOCK), "Caps Lock"},

    {"an unknown sequence", of_type(KEYECHO_EVENT_UNKNOWN), "unknown sequence"},
    {"a resize", resize(80, 24), "resize 80x24"},
    {"a key past every constant", key_event(KEYECHO_KEY_BASE + 1000), "unknown key"},
    {"a key that is no character", key_event(0xD800), "unknown key"},
    {"no event at all", of_type(0), ""},
};

TEST(EventNames, NameEachEventAsItsKeyWithItsModifiersInOrder) {
    for (const NameCase& c : NAME_CASES) EXPECT_EQ(event_name(c.event), c.name) << c.what;
}

// Runs the naming table through the matcher, so a new key row there is tested here as well.
// Releases are included: the matcher must accept "a released", although the parser refuses it as a
// key's name.
TEST(EventNames, EveryKeyEventMatchesItsOwnName) {
    for (const NameCase& c : NAME_CASES) {
        // Resizes and unknown sequences have names to show but none that match, and "unknown key"
        // identifies no key, so these rows are skipped.
        if (c.event.type != KEYECHO_EVENT_KEY || c.name == "unknown key") continue;
        EXPECT_TRUE(event_matches(c.event, c.name)) << c.what;
    }
}

// In rows where names_a_key is false, the key and modifiers are placeholders that the test does
// not compare.
struct ParseCase {
    std::string name;
    bool names_a_key;
    unsigned long key;
    unsigned long modifiers;
};

// The last part of a name is the key and the parts before it are modifiers, so "Ctrl++" is '+'
// with Ctrl. "Shift+Ctrl" is left Ctrl with Shift, whereas "Ctrl+Shift" is refused, because
// "Shift" alone is not a key's name. Letters come back in lower case without Shift: "A" gives 'a'
// and 0. A shifted symbol stays as written, ':' and not ';', and it is left to the matcher to
// relate the two. Repeated modifiers and malformed UTF-8 are refused.
const ParseCase PARSE_CASES[] = {
    {"Ctrl+S", true, 's', CTRL},
    {"ctrl+s", true, 's', CTRL},
    {"SHIFT+F5", true, KEYECHO_KEY_F1 + 4, SHIFT},
    {"Shift+Alt+Ctrl+Up", true, KEYECHO_KEY_UP, CTRL | ALT | SHIFT},
    {"meta+HYPER+Super+x", true, 'x', SUPER | HYPER | META},
    {"keypad 0", true, KEYECHO_KEY_KEYPAD_0, 0},
    {"KEYPAD ENTER", true, KEYECHO_KEY_KEYPAD_ENTER, 0},
    {"page up", true, KEYECHO_KEY_PAGE_UP, 0},
    {"f13", true, KEYECHO_KEY_F13, 0},
    {"F24", true, KEYECHO_KEY_F24, 0},
    {"A", true, 'a', 0},
    {":", true, ':', 0},
    {"é", true, U'é', 0},
    {"Ctrl+€", true, U'€', CTRL},
    {"Shift+;", true, ';', SHIFT},
    {"space", true, ' ', 0},
    {"+", true, '+', 0},
    {"Ctrl++", true, '+', CTRL},
    {"keypad +", true, KEYECHO_KEY_KEYPAD_ADD, 0},
    {"Ctrl+keypad +", true, KEYECHO_KEY_KEYPAD_ADD, CTRL},
    {"left shift", true, KEYECHO_KEY_LEFT_SHIFT, 0},
    {"Shift+Ctrl", true, KEYECHO_KEY_LEFT_CTRL, SHIFT},

    {"", false, 0, 0},
    {"Ctrl+", false, 0, 0},
    {"Ctrl+Shift+", false, 0, 0},
    {"Ctrl+Ctrl+S", false, 0, 0},
    {"Shift+ctrl+SHIFT+a", false, 0, 0},
    {"Ctrl+Nothing", false, 0, 0},
    {"Ctrl+Shift", false, 0, 0},
    {"Caps Lock+A", false, 0, 0},
    {"ab", false, 0, 0},
    {"Ctrl+ S", false, 0, 0},
    {"++", false, 0, 0},
    {"F25", false, 0, 0},
    {"F0", false, 0, 0},
    {" ", false, 0, 0},
    {"\x01", false, 0, 0},
    {"\xC3", false, 0, 0},         // a character cut short
    {"\xC0\xBA", false, 0, 0},     // ':' in an overlong form
    {"\xED\xA0\x80", false, 0, 0}, // a surrogate
    {"\xC2\x85", false, 0, 0},     // a control character past ASCII
    {"a released", false, 0, 0},   // an event's name, not a key's
};

TEST(EventNames, ParseNamesCaseBlindWithModifiersInAnyOrderAndRejectTheRest) {
    for (const ParseCase& c : PARSE_CASES) {
        // Both outputs start at 7 so that a refused name can be shown to leave them untouched; an
        // accepted one must overwrite them, even where the modifiers are 0.
        unsigned long key = 7;
        unsigned long modifiers = 7;
        EXPECT_EQ(parse_key_name(c.name, key, modifiers), c.names_a_key) << c.name;
        EXPECT_EQ(key, c.names_a_key ? c.key : 7) << c.name;
        EXPECT_EQ(modifiers, c.names_a_key ? c.modifiers : 7) << c.name;
    }
}

// Every key constant has a name of its own, which reads back as that key,
// alone and with every modifier, and in capitals.
TEST(EventNames, EveryNamedKeysNameParsesBackToItself) {
    // Collects the names met so far; insert reports false for one already present, which exposes
    // two keys sharing a label.
    std::set<std::string> names;
    // Walks the constants by number, so every value from just past the base up to F24 must be a
    // named key. A constant added after F24 is not covered until this bound moves.
    for (unsigned long key = KEYECHO_KEY_BASE + 1; key <= KEYECHO_KEY_F24; ++key) {
        const std::string name = event_name(key_event(key));
        // An empty name ends the whole test here, since the checks below would have nothing to
        // work on. The number printed is the key's offset from the base.
        ASSERT_FALSE(name.empty()) << key - KEYECHO_KEY_BASE;
        EXPECT_TRUE(names.insert(name).second) << name << " names two keys";
        unsigned long parsed_key = 0;
        unsigned long parsed_modifiers = 0;
        EXPECT_TRUE(parse_key_name(name, parsed_key, parsed_modifiers)) << name;
        EXPECT_EQ(parsed_key, key) << name;
        EXPECT_EQ(parsed_modifiers, 0UL) << name;

        std::string capitals = name;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, and plain char may be signed.
        for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // parsed_key normally still holds the right key from the parse above, so the returned
        // result has to be tested along with it.
        EXPECT_TRUE(parse_key_name(capitals, parsed_key, parsed_modifiers) && parsed_key == key) << capitals;

        const keyecho_event chord = key_event(key, EVERY_MODIFIER);
        const std::string chord_name = event_name(chord);
        // Only the key is compared, not the modifiers, because a modifier key's name leaves out
        // its own modifier: left Shift with everything held does not say Shift twice.
        EXPECT_TRUE(parse_key_name(chord_name, parsed_key, parsed_modifiers) && parsed_key == key) << chord_name;
        EXPECT_TRUE(event_matches(chord, chord_name)) << chord_name;
    }
}

// Either list may be empty, in which case its loop checks nothing; an event that no name matches
// has an empty matching list.
struct MatchCase {
    const char* what;
    keyecho_event event;
    std::vector<std::string> matching;
    std::vector<std::string> not_matching;
};

// A shifted symbol answers to its character or to its key with Shift: ';' with Shift matches ":"
// and "Shift+;", but not "Shift+:", where Shift would count twice. ASCII letters typed without
// other modifiers match in either case, while "é" does not match its capital. With Ctrl held,
// Shift must be named. Text from another layer replaces the key, so 'e' typing "€" is not "e". A
// release matches only names ending in "released".
const MatchCase MATCH_CASES[] = {
    {"the ';' key with Shift, typing ':'", key_event(';', SHIFT, U":"), {":", "Shift+;", "shift+;"}, {";", "Shift+:"}},
    {"the ';' key with Shift, no text told", key_event(';', SHIFT), {":", "Shift+;"}, {";"}},
    {"the ';' key alone", key_event(';', 0, U";"), {";"}, {":", "Shift+;"}},
    {"a letter with Caps Lock", key_event('a', CAPS_LOCK, U"A"), {"a", "A"}, {"Shift+A", "Ctrl+A"}},
    {"a letter with Shift", key_event('a', SHIFT, U"A"), {"a", "A", "shift+a"}, {"Ctrl+A"}},
    {"Ctrl+S", key_event('s', CTRL), {"Ctrl+S", "ctrl+s"}, {"Ctrl+Shift+S", "S", "Alt+S"}},
    {"Ctrl+S with the locks on", key_event('s', CTRL | CAPS_LOCK | NUM_LOCK), {"Ctrl+S"}, {"Ctrl+Shift+S"}},
    {"Ctrl+Shift+S", key_event('s', CTRL | SHIFT), {"Ctrl+Shift+S", "Shift+Ctrl+S"}, {"Ctrl+S", "S"}},
    {"an S typed", key_event('s', 0, U"s"), {"s", "S"}, {"Ctrl+S"}},
    {"keypad 0", key_event(KEYECHO_KEY_KEYPAD_0, 0, U"0"), {"keypad 0", "KEYPAD 0"}, {"0", "Insert"}},
    {"the 0 key", key_event('0', 0, U"0"), {"0"}, {"keypad 0"}},
    {"a non-ASCII capital", key_event(U'é', SHIFT, U"É"), {"É", "Shift+é"}, {"é"}},
    {"a character another layer types (AltGr)", key_event('e', 0, U"€"), {"€"}, {"e", "Ctrl+Alt+E"}},
    {"Shift+F5", key_event(KEYECHO_KEY_F1 + 4, SHIFT), {"Shift+F5", "SHIFT+f5"}, {"F5"}},
    {"left Shift alone", key_event(KEYECHO_KEY_LEFT_SHIFT, SHIFT), {"left Shift", "Shift+left Shift"}, {"Shift"}},
    {"a repeat", key_event('a', 0, U"a", KEYECHO_REPEAT), {"a"}, {"a released"}},
    {"a release", released('a'), {"a released", "A RELEASED"}, {"a"}},
    {"a shifted symbol's release", released(';', SHIFT), {": released", "Shift+; released"}, {":"}},
    {"an unknown sequence", of_type(KEYECHO_EVENT_UNKNOWN), {}, {"unknown sequence", ""}},
    {"a resize", resize(80, 24), {}, {"resize 80x24"}},
    {"any key, against names that name none", key_event('a', CTRL), {}, {"", "Ctrl+", "Ctrl+Ctrl+A", "released"}},
};

TEST(EventNames, MatchNamesIgnoringLocksAndTakingAShiftedCharacterForItsKeyWithShift) {
    for (const MatchCase& c : MATCH_CASES) {
        for (const std::string& name : c.matching) EXPECT_TRUE(event_matches(c.event, name)) << c.what << ": " << name;
        for (const std::string& name : c.not_matching)
            EXPECT_FALSE(event_matches(c.event, name)) << c.what << ": " << name;
    }
}

} // namespace
} // namespace keyecho

namespace keyecho {
namespace {

// The C interface writes into the caller's buffer: never past its size,
// always ended by a 0 byte, and says how long the whole name is.
TEST(EventNamesForC, CutTheNameToTheBufferAndGiveItsWholeLength) {
    // The whole name is 12 characters, so 13 bytes are the least that hold it with its 0 byte.
    const keyecho_event event = key_event('a', CTRL | SHIFT);
    const std::string whole = "Ctrl+Shift+A";
    struct Case {
        std::size_t size;
        std::string written;
    };
    // Roomy, exact, one short and minimal sizes. With 12 bytes, 11 characters fit before the 0
    // byte, giving "Ctrl+Shift+"; with 1 byte only the 0 byte fits. The returned length stays 12
    // throughout, which lets a caller notice the cut.
    for (const Case& c : {Case{64, whole}, Case{whole.size() + 1, whole},
                          Case{whole.size(), whole.substr(0, whole.size() - 1)}, Case{1, ""}}) {
        std::string buffer(c.size + 1, '#'); // one guard byte beyond the size given
        EXPECT_EQ(keyecho_event_name(&event, buffer.data(), c.size), whole.size()) << c.size;
        // Were the 0 byte missing, find would return npos and substr would give the whole buffer
        // with its '#' guard, so the comparison would fail.
        EXPECT_EQ(buffer.substr(0, buffer.find('\0')), c.written) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "written past a buffer of " << c.size;
    }
    // A null buffer of size 0 asks for the length alone, so a caller can measure first and then
    // allocate length + 1 bytes.
    EXPECT_EQ(keyecho_event_name(&event, nullptr, 0), whole.size());
}

TEST(EventNamesForC, TakeNullPointersAsNothing) {
    // Starts with text in it, so that the empty string found afterwards proves that a null event
    // still ends the buffer at its first byte.
    char name[8] = "abc";
    EXPECT_EQ(keyecho_event_name(nullptr, name, sizeof name), 0U);
    EXPECT_STREQ(name, "");
    const keyecho_event event = key_event('s', CTRL);
    EXPECT_EQ(keyecho_event_matches(nullptr, "Ctrl+S"), 0);
    EXPECT_EQ(keyecho_event_matches(&event, nullptr), 0);
    unsigned long key = 0;
    unsigned long modifiers = 0;
    EXPECT_EQ(keyecho_parse_key_name(nullptr, &key, &modifiers), 0);
    // The name itself is valid here, so the 0 comes from the null output pointer alone.
    EXPECT_EQ(keyecho_parse_key_name("Ctrl+S", nullptr, &modifiers), 0);
    EXPECT_EQ(keyecho_parse_key_name("Ctrl+S", &key, nullptr), 0);
}

// The C functions answer with int, exactly 1 or 0, and are held to a few of the rules the tables
// above check in full.
TEST(EventNamesForC, ParseAndMatchAsTheLibraryDoes) {
    unsigned long key = 0;
    unsigned long modifiers = 0;
    EXPECT_EQ(keyecho_parse_key_name("ctrl+shift+a", &key, &modifiers), 1);
    EXPECT_EQ(key, 'a');
    EXPECT_EQ(modifiers, CTRL | SHIFT);
    EXPECT_EQ(keyecho_parse_key_name("Ctrl+", &key, &modifiers), 0);
    const keyecho_event event = key_event(';', SHIFT, U":");
    EXPECT_EQ(keyecho_event_matches(&event, ":"), 1);
    EXPECT_EQ(keyecho_event_matches(&event, ";"), 0);
}

// An older program's struct ends sooner: what lies past its size is not its
// own and must not be read as the event's.
TEST(EventNamesForC, ReadAnEventNoFurtherThanItsSize) {
    keyecho_event event = key_event('a', CTRL);
    // Ends the event just before its modifiers. Ctrl is still set in memory, so code that ignored
    // the size would name it "Ctrl+A" rather than "a".
    event.size = offsetof(keyecho_event, modifiers);
    char name[32];
    keyecho_event_name(&event, name, sizeof name);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(keyecho_event_matches(&event, "a"), 1);
    EXPECT_EQ(keyecho_event_matches(&event, "Ctrl+A"), 0);
    // With the full size back, the same untouched bytes give "Ctrl+A", which shows that only the
    // size had hidden the modifier.
    event.size = sizeof event;
    keyecho_event_name(&event, name, sizeof name);
    EXPECT_STREQ(name, "Ctrl+A");
}

} // namespace
} // namespace keyecho
