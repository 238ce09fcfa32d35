// Key events from each source: a terminal's bytes, decoded as the terminal
// device decodes them, and a console's records. Each case says the whole
// event: key, modifiers, text, kind and the codes read_key() gives for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "keys/code_pages.h"
#include "keys/escape_sequences.h"
#include "keys/event_builder.h"
#include "keys/key_decoder.h"
#include "keys/key_stream.h"
#include "keys/named_keys.h"
#include "support/code_page_scope.h"

namespace keyecho {
namespace {

constexpr unsigned long SHIFT = KEYECHO_MOD_SHIFT;
constexpr unsigned long ALT = KEYECHO_MOD_ALT;
constexpr unsigned long CTRL = KEYECHO_MOD_CTRL;
constexpr unsigned long CAPS = KEYECHO_MOD_CAPS_LOCK;
constexpr unsigned long NUM = KEYECHO_MOD_NUM_LOCK;
constexpr unsigned long BROKEN = 0xFFFD;

constexpr unsigned long named(NamedKey key) { return KEYECHO_KEY_BASE + key; }

struct Expected {
    unsigned long key;
    unsigned long modifiers;
    std::vector<unsigned long> text;
    std::vector<int> codes;
    int kind = KEYECHO_PRESS;
    int type = KEYECHO_EVENT_KEY;
};

void expect_events(const std::vector<keyecho_event>& events, const std::vector<Expected>& expected,
                   const std::string& name) {
    ASSERT_EQ(events.size(), expected.size()) << name;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const keyecho_event& e = events[i];
        const Expected& x = expected[i];
        const std::string which = name + ", event " + std::to_string(i);
        EXPECT_EQ(e.size, sizeof(keyecho_event)) << which;
        EXPECT_EQ(e.type, x.type) << which;
        EXPECT_EQ(e.kind, x.kind) << which;
        EXPECT_EQ(e.key, x.key) << which;
        EXPECT_EQ(e.modifiers, x.modifiers) << which;
        EXPECT_EQ(std::vector<unsigned long>(e.text, e.text + e.text_count), x.text) << which;
        EXPECT_EQ(std::vector<int>(e.codes, e.codes + e.code_count), x.codes) << which;
        EXPECT_TRUE(std::all_of(e.codes + e.code_count, std::end(e.codes), [](int c) { return c == -1; })) << which;
    }
}

// --- A terminal's bytes.

// The events for bytes that all arrived at once, followed by nothing: what
// the terminal device makes of them (records with their bytes), then what
// the builder makes of those.
// With taken_whole, each record that starts a new read (nothing held) goes
// as a byte read hands it over, whose first event is its codes alone: each
// event's place says whether it is whole (any other).
std::vector<keyecho_event> events_for_bytes(const std::string& bytes, const char* term,
                                            std::vector<bool>* taken_whole = nullptr) {
    KeyStream stream(KeyDecoder(127, ESC_DELAY_MS, family_sequences(term)));
    stream.push({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, KeyStream::Clock::time_point{});
    EventBuilder builder;
    std::vector<keyecho_event> events;
    bool first_of_read = false; // the next event is the first of a read's
    const auto mark = [&](std::size_t from) {
        for (std::size_t i = from; taken_whole != nullptr && i < events.size(); ++i) {
            taken_whole->push_back(!first_of_read);
            first_of_read = false;
        }
    };
    for (;;) {
        const std::span<const unsigned char> pending = stream.pending();
        const DecodeResult result = stream.next_settled();
        if (result.status == DecodeResult::NEED_MORE) break;
        ConsoleEvent event;
        event.record = result.status == DecodeResult::KEY ? result.record : KeyRecord{false, false, 0, 0, 0};
        event.source.kept = std::min(result.consumed, event.source.bytes.size());
        event.source.total = result.consumed;
        std::copy_n(pending.begin(), event.source.kept, event.source.bytes.begin());
        const std::size_t before = events.size();
        if (taken_whole != nullptr && !builder.holding()) {
            first_of_read = true;
            builder.add_for_codes(event, events);
        } else {
            builder.add(event, events);
        }
        mark(before);
    }
    const std::size_t before = events.size();
    builder.flush(events);
    mark(before);
    return events;
}

struct BytesCase {
    const char* name;
    const char* term;
    std::string bytes;
    std::vector<Expected> events;
};

const BytesCase BYTES_CASES[] = {
    // Legacy bytes: modifiers as far as the byte tells them.
    {"letter", "xterm", "a", {{'a', 0, {'a'}, {'a'}}}},
    {"capital: the key is the small letter", "xterm", "A", {{'a', SHIFT, {'A'}, {'A'}}}},
    {"shifted punctuation: the key under it", "xterm", ":", {{';', SHIFT, {':'}, {':'}}}},
    {"Ctrl+A from 0x01", "xterm", "\x01", {{'a', CTRL, {}, {1}}}},
    {"Ctrl+2 from 0x00", "xterm", std::string(1, '\0'), {{'2', CTRL, {}, {0, 3}}}},
    {"Alt+a from ESC a",
     "xterm",
     "\x1b"
     "a",
     {{'a', ALT, {}, {0, 30}}}},
    {"Enter", "xterm", "\r", {{named(KEY_ENTER), 0, {}, {13}}}},
    {"Tab", "xterm", "\t", {{named(KEY_TAB), 0, {}, {9}}}},
    {"Backspace from the erase character", "xterm", "\x7f", {{named(KEY_BACKSPACE), 0, {}, {8}}}},
    {"Escape", "xterm", "\x1b", {{named(KEY_ESCAPE), 0, {}, {27}}}},
    {"Up", "xterm", "\x1b[A", {{named(KEY_UP), 0, {}, {224, 72}}}},
    {"Ctrl+Up", "xterm", "\x1b[1;5A", {{named(KEY_UP), CTRL, {}, {224, 141}}}},
    {"keypad 0 in application mode", "xterm", "\x1bOp", {{named(KEY_KEYPAD_0), 0, {'0'}, {'0'}}}},
    {"rxvt Home", "rxvt-unicode", "\x1b[7~", {{named(KEY_HOME), 0, {}, {224, 71}}}},
    {"rxvt Ctrl+Up", "rxvt-unicode", "\x1bOa", {{named(KEY_UP), CTRL, {}, {224, 141}}}},
    {"linux console F1", "linux", "\x1b[[A", {{named(KEY_F1), 0, {}, {0, 59}}}},
    {"st keypad Up", "st-256color", "\x1bOx", {{named(KEY_KEYPAD_UP), 0, {}, {0, 72}}}},
    // Keys named by number: every modifier the number tells.
    {"modifyOtherKeys Ctrl+Shift+a", "xterm", "\x1b[27;6;97~", {{'a', CTRL | SHIFT, {}, {1}}}},
    {"modifyOtherKeys Ctrl+Enter", "xterm", "\x1b[27;5;13~", {{named(KEY_ENTER), CTRL, {}, {10}}}},
    {"kitty Ctrl+Shift+a", "xterm-kitty", "\x1b[97;6u", {{'a', CTRL | SHIFT, {}, {1}}}},
    {"kitty Caps Lock+a", "xterm-kitty", "\x1b[97;65u", {{'a', CAPS, {'A'}, {'A'}}}},
    {"kitty: a key no US key types, told with its shifted '@': the byte read gets '@'",
     "xterm-kitty",
     "\x1b[5783:64;2u",
     {{'@', SHIFT, {'@'}, {'@'}}}},
    {"kitty Ctrl+Alt+a: no character, so no AltGr", "xterm-kitty", "\x1b[97;7u", {{'a', CTRL | ALT, {}, {0, 30}}}},
    // UTF-8: one event per character, its bytes as its codes.
    {"two-byte character", "xterm", "\xc3\xa9", {{0xE9, 0, {0xE9}, {0xC3, 0xA9}}}},
    {"capital: the key is the small letter", "xterm", "\xc3\x89", {{0xE9, 0, {0xC9}, {0xC3, 0x89}}}},
    {"three-byte character", "xterm", "\xe2\x82\xac", {{0x20AC, 0, {0x20AC}, {0xE2, 0x82, 0xAC}}}},
    {"four-byte character", "xterm", "\xf0\x9f\x98\x80", {{0x1F600, 0, {0x1F600}, {0xF0, 0x9F, 0x98, 0x80}}}},
    {"characters in a row",
     "xterm",
     "\xc3\xa9"
     "a\xe2\x82\xac",
     {{0xE9, 0, {0xE9}, {0xC3, 0xA9}}, {'a', 0, {'a'}, {'a'}}, {0x20AC, 0, {0x20AC}, {0xE2, 0x82, 0xAC}}}},
    // Broken UTF-8: U+FFFD for each broken piece, its bytes as the codes.
    {"a start with nothing after it", "xterm", "\xc3", {{BROKEN, 0, {BROKEN}, {0xC3}}}},
    {"a start cut short by a letter",
     "xterm",
     "\xe2\x82"
     "a",
     {{BROKEN, 0, {BROKEN}, {0xE2, 0x82}}, {'a', 0, {'a'}, {'a'}}}},
    {"a start cut short by a key",
     "xterm",
     "\xc3\x1b[A",
     {{BROKEN, 0, {BROKEN}, {0xC3}}, {named(KEY_UP), 0, {}, {224, 72}}}},
    {"a continuation alone", "xterm", "\xa9", {{BROKEN, 0, {BROKEN}, {0xA9}}}},
    {"an overlong form", "xterm", "\xc0\xaf", {{BROKEN, 0, {BROKEN}, {0xC0}}, {BROKEN, 0, {BROKEN}, {0xAF}}}},
    {"an overlong three-byte form",
     "xterm",
     "\xe0\x80\xaf",
     {{BROKEN, 0, {BROKEN}, {0xE0}}, {BROKEN, 0, {BROKEN}, {0x80}}, {BROKEN, 0, {BROKEN}, {0xAF}}}},
    {"a surrogate",
     "xterm",
     "\xed\xa0\x80",
     {{BROKEN, 0, {BROKEN}, {0xED}}, {BROKEN, 0, {BROKEN}, {0xA0}}, {BROKEN, 0, {BROKEN}, {0x80}}}},
    {"beyond U+10FFFF",
     "xterm",
     "\xf4\x90\x80\x80",
     {{BROKEN, 0, {BROKEN}, {0xF4}},
      {BROKEN, 0, {BROKEN}, {0x90}},
      {BROKEN, 0, {BROKEN}, {0x80}},
      {BROKEN, 0, {BROKEN}, {0x80}}}},
    {"a byte that starts nothing", "xterm", "\xff", {{BROKEN, 0, {BROKEN}, {0xFF}}}},
    // An unknown sequence: its bytes, nothing else.
    {"unknown sequence", "xterm", "\x1b[99;9z", {{0, 0, {}, {}, 0, KEYECHO_EVENT_UNKNOWN}}},
};

TEST(EventBuilder, TerminalBytesGiveTheWholeKey) {
    for (const BytesCase& c : BYTES_CASES) expect_events(events_for_bytes(c.bytes, c.term), c.events, c.name);
}

// The bytes the terminal sent for each event, joined characters too.
TEST(EventBuilder, EventsCarryTheirBytes) {
    const struct {
        std::string bytes;
        std::vector<std::string> sent;
    } cases[] = {
        {"\x1b[1;5A", {"\x1b[1;5A"}},
        {"\xe2\x82\xac"
         "b",
         {"\xe2\x82\xac", "b"}},
        {"\x1b[99;9z", {"\x1b[99;9z"}},
        {"\xc3"
         "a",
         {"\xc3", "a"}},
    };
    for (const auto& c : cases) {
        const std::vector<keyecho_event> events = events_for_bytes(c.bytes, "xterm");
        std::vector<std::string> sent;
        for (const keyecho_event& e : events) {
            EXPECT_LE(e.byte_count, sizeof e.bytes);
            sent.emplace_back(reinterpret_cast<const char*>(e.bytes), e.byte_count);
        }
        EXPECT_EQ(sent, c.sent);
    }
}

// A sequence longer than the event holds keeps its start and its whole count.
TEST(EventBuilder, AnOverlongSequenceKeepsItsCount) {
    ConsoleEvent overlong;
    overlong.record = KeyRecord{false, false, 0, 0, 0};
    overlong.source.kept = overlong.source.bytes.size();
    overlong.source.total = 300;
    std::fill(overlong.source.bytes.begin(), overlong.source.bytes.end(), '7');
    EventBuilder builder;
    const std::vector<keyecho_event> events = builder.add(overlong);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].type, KEYECHO_EVENT_UNKNOWN);
    EXPECT_EQ(events[0].byte_count, 300U);
    EXPECT_EQ(events[0].bytes[sizeof events[0].bytes - 1], '7');
}

// --- A console's records.

KeyRecord console_record(std::uint16_t scan_code, unsigned char character, char32_t unicode, std::uint32_t state,
                         std::uint16_t virtual_key) {
    KeyRecord record{true, true, scan_code, character, state};
    record.unicode = unicode;
    record.virtual_key = virtual_key;
    return record;
}

KeyRecord released(KeyRecord record) {
    record.key_down = false;
    return record;
}

KeyRecord repeated(KeyRecord record) {
    record.repeat = true;
    record.repeat_count = 3;
    return record;
}

KeyRecord resized(int columns, int rows) {
    KeyRecord record{false, false, 0, 0, 0};
    record.is_resize = true;
    record.columns = columns;
    record.rows = rows;
    return record;
}

constexpr std::uint32_t ALT_GR = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

struct RecordCase {
    const char* name;
    KeyRecord record;
    std::vector<Expected> events;
};

const RecordCase RECORD_CASES[] = {
    {"letter", console_record(30, 'a', 'a', 0, 'A'), {{'a', 0, {'a'}, {'a'}}}},
    {"Shift+A", console_record(30, 'A', 'A', SHIFT_PRESSED, 'A'), {{'a', SHIFT, {'A'}, {'A'}}}},
    {"Caps Lock", console_record(30, 'A', 'A', CAPSLOCK_ON, 'A'), {{'a', CAPS, {'A'}, {'A'}}}},
    {"Ctrl+A", console_record(30, 1, 1, LEFT_CTRL_PRESSED, 'A'), {{'a', CTRL, {}, {1}}}},
    {"Alt+A with the console's character",
     console_record(30, 'a', 'a', LEFT_ALT_PRESSED, 'A'),
     {{'a', ALT, {}, {'a'}}}},
    {"a character in the console's code page", console_record(3, 130, 0xE9, 0, '2'), {{0xE9, 0, {0xE9}, {130}}}},
    {"a character beyond the console's code page",
     console_record(0, '?', 0x1F600, 0, 0xE7),
     {{0x1F600, 0, {0x1F600}, {'?'}}}},
    {"a console reading UTF-8: no byte, so the character's UTF-8 bytes",
     console_record(3, 0, 0xE9, 0, '2'),
     {{0xE9, 0, {0xE9}, {0xC3, 0xA9}}}},
    {"AltGr: text, neither Ctrl nor Alt", console_record(16, '@', '@', ALT_GR, 'Q'), {{'@', 0, {'@'}, {'@'}}}},
    {"keypad 7 with Num Lock",
     console_record(71, '7', '7', NUMLOCK_ON, 0x67),
     {{named(KEY_KEYPAD_7), NUM, {'7'}, {'7'}}}},
    {"keypad Home without Num Lock", console_record(71, 0, 0, 0, 0x24), {{named(KEY_KEYPAD_HOME), 0, {}, {0, 71}}}},
    {"Home in the cursor block", console_record(71, 0, 0, ENHANCED_KEY, 0x24), {{named(KEY_HOME), 0, {}, {224, 71}}}},
    {"keypad Enter", console_record(28, 13, 13, ENHANCED_KEY, 0x0D), {{named(KEY_KEYPAD_ENTER), 0, {}, {13}}}},
    {"keypad '/'", console_record(53, '/', '/', ENHANCED_KEY, 0x6F), {{named(KEY_KEYPAD_DIVIDE), 0, {'/'}, {'/'}}}},
    {"Ctrl+Backspace",
     console_record(14, 127, 127, LEFT_CTRL_PRESSED, 0x08),
     {{named(KEY_BACKSPACE), CTRL, {}, {127}}}},
    {"Shift+F5", console_record(63, 0, 0, SHIFT_PRESSED, 0x74), {{named(KEY_F5), SHIFT, {}, {0, 88}}}},
    {"F13: a key of its own, without codes", console_record(0x64, 0, 0, 0, 0x7C), {{named(KEY_F13), 0, {}, {}}}},
    {"F24", console_record(0x76, 0, 0, SHIFT_PRESSED, 0x87), {{named(KEY_F24), SHIFT, {}, {}}}},
    {"right Ctrl alone",
     console_record(29, 0, 0, ENHANCED_KEY | RIGHT_CTRL_PRESSED, 0x11),
     {{named(KEY_RIGHT_CTRL), CTRL, {}, {}}}},
    {"a release", released(console_record(30, 'a', 'a', 0, 'A')), {{'a', 0, {}, {}, KEYECHO_RELEASE}}},
    {"a repeat: codes as a press",
     repeated(console_record(30, 'a', 'a', 0, 'A')),
     {{'a', 0, {'a'}, {'a'}, KEYECHO_REPEAT}}},
    {"a window size", resized(120, 40), {{0, 0, {}, {}, 0, KEYECHO_EVENT_RESIZE}}},
    {"a mouse or focus record", KeyRecord{false, false, 0, 0, 0}, {}},
};

TEST(EventBuilder, ConsoleRecordsGiveTheWholeKey) {
    for (const RecordCase& c : RECORD_CASES) {
        EventBuilder builder;
        ConsoleEvent event;
        event.record = c.record;
        expect_events(builder.add(event), c.events, c.name);
    }
}

// The byte read takes the first code of the first event a read completes at
// once, so that event is made as its codes alone: they are the whole event's
// codes, for every source above, with and without a code page, and the
// events after it are the same whole events.
TEST(EventBuilder, AByteReadsEventHasTheWholeEventsCodes) {
    const auto expect_same_codes = [](const std::vector<keyecho_event>& for_byte_read,
                                      const std::vector<bool>& taken_whole, const std::vector<keyecho_event>& whole,
                                      const std::string& name) {
        ASSERT_EQ(for_byte_read.size(), whole.size()) << name;
        const std::size_t fields = offsetof(keyecho_event, repeat_count) + sizeof(int);
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const std::string which = name + ", event " + std::to_string(i);
            EXPECT_EQ(std::vector<int>(for_byte_read[i].codes, std::end(for_byte_read[i].codes)),
                      std::vector<int>(whole[i].codes, std::end(whole[i].codes)))
                << which;
            EXPECT_EQ(for_byte_read[i].code_count, whole[i].code_count) << which;
            if (taken_whole[i]) {
                EXPECT_EQ(std::memcmp(&for_byte_read[i], &whole[i], fields), 0) << which;
            }
        }
    };
    for (const int page : {0, 437}) {
        const testing::CodePageScope scope(page);
        const std::string in_page = " (code page " + std::to_string(page) + ")";
        for (const BytesCase& c : BYTES_CASES) {
            std::vector<bool> taken_whole;
            const std::vector<keyecho_event> for_byte_read = events_for_bytes(c.bytes, c.term, &taken_whole);
            expect_same_codes(for_byte_read, taken_whole, events_for_bytes(c.bytes, c.term), c.name + in_page);
        }
        for (const RecordCase& c : RECORD_CASES) {
            ConsoleEvent event;
            event.record = c.record;
            EventBuilder for_codes;
            std::vector<keyecho_event> for_byte_read;
            for_codes.add_for_codes(event, for_byte_read);
            expect_same_codes(for_byte_read, std::vector<bool>(for_byte_read.size(), false), EventBuilder{}.add(event),
                              c.name + in_page);
        }
    }
}

// A console's record keeps its own fields; a resize its size.
TEST(EventBuilder, ConsoleFieldsAndSizeAreCopied) {
    EventBuilder builder;
    ConsoleEvent key;
    key.record = repeated(console_record(30, 'a', 'a', LEFT_ALT_PRESSED | NUMLOCK_ON, 'A'));
    const std::vector<keyecho_event> events = builder.add(key);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].control_state, LEFT_ALT_PRESSED | NUMLOCK_ON);
    EXPECT_EQ(events[0].virtual_key, 'A');
    EXPECT_EQ(events[0].scan_code, 30);
    EXPECT_EQ(events[0].repeat_count, 3);
    EXPECT_EQ(events[0].byte_count, 0U);

    ConsoleEvent resize;
    resize.record = resized(132, 43);
    const std::vector<keyecho_event> sized = builder.add(resize);
    ASSERT_EQ(sized.size(), 1U);
    EXPECT_EQ(sized[0].columns, 132);
    EXPECT_EQ(sized[0].rows, 43);
}

// A console's bytes above ASCII are characters in its code page, never
// joined as UTF-8 even when they would make one.
TEST(EventBuilder, ConsoleBytesAreNeverJoined) {
    EventBuilder builder;
    std::vector<keyecho_event> events;
    for (const unsigned char byte : {0xC3, 0xA9}) {
        ConsoleEvent event;
        event.record = console_record(40, byte, 0, 0, 0xDE);
        const std::vector<keyecho_event> made = builder.add(event);
        events.insert(events.end(), made.begin(), made.end());
    }
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].codes[0], 0xC3);
    EXPECT_EQ(events[1].codes[0], 0xA9);
}

// With a code page, a character above ASCII is one byte: its own in the
// page, or the substitute where the page lacks it; ASCII and keys without a
// character keep their codes.
TEST(EventBuilder, ACodePageGivesOneByte) {
    struct Case {
        const char* name;
        KeyRecord record;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"a character no page has", console_record(0, 0, 0x1F600, 0, 0), {CODE_PAGE_SUBSTITUTE}},
        {"ASCII", console_record(30, 'a', 'a', 0, 'A'), {'a'}},
        {"a key without a character", console_record(72, 0, 0, ENHANCED_KEY, 0x26), {224, 72}},
        {"a release", released(console_record(30, 'a', 'a', 0, 'A')), {}},
    };
    for (const int page : {437, 850, 1252}) {
        for (const Case& c : cases) {
            keyecho_event event{};
            event_codes(event, c.record, page);
            EXPECT_EQ(std::vector<int>(event.codes, event.codes + event.code_count), c.codes) << c.name << ", " << page;
        }
    }
}

// With a code page, a terminal's UTF-8 is one byte a character too: a
// broken piece is U+FFFD, which no page has, however many bytes it was.
TEST(EventBuilder, ACodePageGivesTerminalCharactersOneByte) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Expected> events;
    } cases[] = {
        {"a character the page has", "\xc3\xa9", {{0xE9, 0, {0xE9}, {0x82}}}},
        {"a character the page lacks", "\xe2\x82\xac", {{0x20AC, 0, {0x20AC}, {CODE_PAGE_SUBSTITUTE}}}},
        {"a start cut short by a letter",
         "\xe2\x82"
         "a",
         {{BROKEN, 0, {BROKEN}, {CODE_PAGE_SUBSTITUTE}}, {'a', 0, {'a'}, {'a'}}}},
        {"a byte that starts nothing", "\xff", {{BROKEN, 0, {BROKEN}, {CODE_PAGE_SUBSTITUTE}}}},
    };
    const testing::CodePageScope page(437);
    for (const auto& c : cases) expect_events(events_for_bytes(c.bytes, "xterm"), c.events, c.name);
}

// --- The same records again.

ConsoleEvent from_bytes(KeyRecord record, const std::string& bytes) {
    ConsoleEvent event{record, {}};
    event.source.kept = event.source.total = bytes.size();
    std::copy(bytes.begin(), bytes.end(), event.source.bytes.begin());
    return event;
}

KeyRecord resize(int columns, int rows) {
    KeyRecord record{false, false, 0, 0, 0};
    record.is_resize = true;
    record.columns = columns;
    record.rows = rows;
    return record;
}

// A builder remembers the events of the records it has met, for a burst of
// the same keys: a record met again, with other bytes, from another kind of
// source or in another code page, gives the event a builder that never met
// it gives, every field of it. Each group of records is one key.
TEST(EventBuilder, ARecordMetAgainGivesTheSameEvent) {
    struct Key {
        std::vector<ConsoleEvent> records;
        int page;
    };
    const KeyRecord a{true, true, 30, 'a', 0};
    const KeyRecord up{true, true, 72, 0, ENHANCED_KEY};
    const KeyRecord nothing{false, false, 0, 0, 0};
    const KeyRecord e_acute = console_record(0, 0xE9, 0xE9, 0, 0); // a console in code page 1252
    const std::vector<ConsoleEvent> e_acute_bytes = {from_bytes({true, true, 0, 0xC3, 0}, "\xc3"),
                                                     from_bytes({true, true, 0, 0xA9, 0}, "\xa9")};
    const std::vector<Key> keys = {
        {{from_bytes(a, "a")}, 0},
        {{from_bytes(a, "\x1b[97u")}, 0},
        {{ConsoleEvent{a, {}}}, 0},
        {{from_bytes(up, "\x1b[A")}, 0},
        {{from_bytes(up, "\x1bOA")}, 0},
        {e_acute_bytes, 0},
        {e_acute_bytes, 437},
        {{ConsoleEvent{e_acute, {}}}, 437},
        {{ConsoleEvent{e_acute, {}}}, 0},
        {{from_bytes(nothing, "\x1b[99~")}, 0},
        {{from_bytes(nothing, "\x1b[98~")}, 0},
        {{ConsoleEvent{nothing, {}}}, 0},
        {{ConsoleEvent{resize(80, 24), {}}}, 0},
        {{ConsoleEvent{resize(100, 30), {}}}, 0},
    };
    const auto add = [](EventBuilder& builder, const Key& key, std::vector<keyecho_event>& events) {
        const testing::CodePageScope page(key.page);
        for (const ConsoleEvent& record : key.records) builder.add(record, events);
        builder.flush(events);
    };
    EventBuilder met_them;
    std::vector<keyecho_event> first_time;
    for (const Key& key : keys) add(met_them, key, first_time);
    std::vector<keyecho_event> again;
    for (const Key& key : keys) add(met_them, key, again);
    std::vector<keyecho_event> never_met;
    for (const Key& key : keys) {
        EventBuilder fresh;
        add(fresh, key, never_met);
    }
    ASSERT_EQ(again.size(), never_met.size());
    ASSERT_EQ(first_time.size(), never_met.size());
    // Every field, up to the last; nothing lies between them.
    const std::size_t fields = offsetof(keyecho_event, repeat_count) + sizeof(int);
    for (std::size_t i = 0; i < never_met.size(); ++i) {
        EXPECT_EQ(std::memcmp(&first_time[i], &never_met[i], fields), 0) << "event " << i;
        EXPECT_EQ(std::memcmp(&again[i], &never_met[i], fields), 0) << "event " << i;
    }
}

} // namespace
} // namespace keyecho
