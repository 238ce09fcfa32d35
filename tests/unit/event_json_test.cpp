// keyecho --keys --json: each event's line, the escaping of its name, and the
// lines the records of a terminal's bytes make.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/event_json.h"
#include "keys/event_builder.h"
#include "keys/event_names.h"
#include "keys/key_decoder.h"

namespace keyecho {
namespace {

// Starts from a zeroed event, so whatever isn't passed in, such as the size and repeat fields,
// stays zero. The three copies check no bounds: text, codes and bytes must each fit the event's
// own arrays, and the counts are taken from what was passed.
keyecho_event key_event(unsigned long key, unsigned long modifiers, std::vector<unsigned long> text,
                        std::vector<int> codes, std::string_view bytes) {
    keyecho_event event{};
    event.size = sizeof event;
    event.type = KEYECHO_EVENT_KEY;
    event.kind = KEYECHO_PRESS;
    event.key = key;
    event.modifiers = modifiers;
    std::ranges::copy(text, event.text);
    event.text_count = static_cast<int>(text.size());
    std::ranges::copy(codes, event.codes);
    event.code_count = static_cast<int>(codes.size());
    std::ranges::copy(bytes, event.bytes);
    event.byte_count = bytes.size();
    return event;
}

// Takes its event by value, changes the copy and returns it, so it can wrap key_event() or
// with_type() inside a table row.
keyecho_event with_kind(keyecho_event event, int kind) {
    event.kind = kind;
    return event;
}

keyecho_event with_type(keyecho_event event, int type) {
    event.type = type;
    return event;
}

// Leaves kind, key and the counts at zero; the line for a resize shows none of them, only the type
// and the two sizes.
keyecho_event resize(int columns, int rows) {
    keyecho_event event{};
    event.size = sizeof event;
    event.type = KEYECHO_EVENT_RESIZE;
    event.columns = columns;
    event.rows = rows;
    return event;
}

// An unknown sequence longer than the event keeps: its first bytes, and
// how many there were.
keyecho_event long_unknown() {
    // key_event() sets the type to a key and the count to the 32 bytes it copies, so both are
    // overwritten afterwards. The count then says 40 while the array holds 32.
    keyecho_event event = key_event(0, 0, {}, {}, std::string(32, '9'));
    event.type = KEYECHO_EVENT_UNKNOWN;
    event.byte_count = 40;
    return event;
}

// Counts outside the arrays (an event filled by mistake) are kept to them.
keyecho_event with_bad_counts(keyecho_event event, int text_count, int code_count) {
    // Only the counts change and the arrays stay filled. With counts 9 and -1, the four text
    // values all come out and the codes come out as an empty list.
    event.text_count = text_count;
    event.code_count = code_count;
    return event;
}

// Zero or fewer times gives an empty string. For the long sequence, "39" (the hex of '9') 32 times
// makes the 64 digits expected.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The name is given beside the event, because event_json() takes it as an argument. The line is an
// owning string since one row joins its text at run time.
struct LineCase {
    const char* what;
    keyecho_event event;
    std::string_view name;
    std::string line;
};

// Keys, text and codes are decimal, bytes are two hex digits each: ESC [ A is "1b5b41". Up's key,
// 1114113, lies above the last Unicode code point, 1114111, so it can't be taken for a character.
// "byte_count" appears only where the event keeps fewer bytes than were sent.
TEST(EventJson, EachEventToItsLine) {
    const LineCase cases[] = {
        {"a character", key_event('a', 0, {'a'}, {'a'}, "a"), "a",
         R"({"type":"key","kind":"press","name":"a","key":97,"modifiers":0,"text":[97],"codes":[97],"bytes":"61"})"},
        {"kitty's Ctrl+Shift+A", key_event('a', 5, {}, {1}, "\x1b[97;6u"), "Ctrl+Shift+A",
         R"({"type":"key","kind":"press","name":"Ctrl+Shift+A","key":97,"modifiers":5,"text":[],"codes":[1],)"
         R"("bytes":"1b5b39373b3675"})"},
        {"a key without text", key_event(KEYECHO_KEY_UP, 0, {}, {224, 72}, "\x1b[A"), "Up",
         R"({"type":"key","kind":"press","name":"Up","key":1114113,"modifiers":0,"text":[],"codes":[224,72],)"
         R"("bytes":"1b5b41"})"},
        {"a character of several bytes", key_event(0xE9, 0, {0xE9}, {195, 169}, "\xc3\xa9"), "\xc3\xa9",
         "{\"type\":\"key\",\"kind\":\"press\",\"name\":\"\xc3\xa9\",\"key\":233,\"modifiers\":0,\"text\":[233],"
         "\"codes\":[195,169],\"bytes\":\"c3a9\"}"},
        {"a release", with_kind(key_event('a', 0, {}, {}, "\x1b[97;1:3u"), KEYECHO_RELEASE), "a",
         R"({"type":"key","kind":"release","name":"a","key":97,"modifiers":0,"text":[],"codes":[],)"
         R"("bytes":"1b5b39373b313a3375"})"},
        {"a repeat", with_kind(key_event('a', 0, {'a'}, {'a'}, ""), KEYECHO_REPEAT), "a",
         R"({"type":"key","kind":"repeat","name":"a","key":97,"modifiers":0,"text":[97],"codes":[97],"bytes":""})"},
        {"a resize", resize(132, 43), "", R"({"type":"resize","columns":132,"rows":43})"},
        {"an unknown sequence cut short", long_unknown(), "",
         R"({"type":"unknown","kind":"press","name":"","key":0,"modifiers":0,"text":[],"codes":[],"bytes":")" +
             repeated("39", 32) + R"(","byte_count":40})"},
        {"a type and kind of no known number", with_type(with_kind(key_event('a', 0, {}, {}, ""), 0), 9), "a",
         R"({"type":null,"kind":null,"name":"a","key":97,"modifiers":0,"text":[],"codes":[],"bytes":""})"},
        {"counts past the arrays", with_bad_counts(key_event('a', 0, {1, 2, 3, 4}, {5, 6, 7, 8}, ""), 9, -1), "a",
         R"({"type":"key","kind":"press","name":"a","key":97,"modifiers":0,"text":[1,2,3,4],"codes":[],"bytes":""})"},
    };
    // The whole line is compared as text, so the order of the fields and the lack of spaces are
    // part of what is tested.
    for (const LineCase& c : cases) EXPECT_EQ(event_json(c.event, c.name), c.line) << c.what;
}

// Names are the user's text: a key named by a character JSON or a terminal
// treats specially comes out escaped, and bytes that are no UTF-8 never pass.
TEST(EventJson, NamesAreEscapedToValidUtf8) {
    // Invalid bytes are replaced one by one here: E2 82 before an 'x' gives two U+FFFD, and the
    // three bytes of a surrogate give three. The event builder differs, making a single U+FFFD of
    // the same E2 82.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Ctrl+S", R"("Ctrl+S")"},
        {"\"", R"("\"")"},
        {"\\", R"("\\")"},
        {"Alt+\\", R"("Alt+\\")"},
        {"\x01", R"("\u0001")"},
        {"\x1b[A", R"("\u001b[A")"},
        {"\x7f", R"("\u007f")"},
        {"\xc2\x85", R"("\u0085")"},                                  // a C1 control
        {"\xe2\x82\xac", "\"\xe2\x82\xac\""},                         // the euro sign, as it is
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},                 // beyond the 16 bits
        {"\xff", "\"\xef\xbf\xbd\""},                                 // no UTF-8: U+FFFD
        {"\xc3", "\"\xef\xbf\xbd\""},                                 // a character cut short
        {"\xe2\x82x", "\"\xef\xbf\xbd\xef\xbf\xbdx\""},               // ...with a byte after it
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""}, // a UTF-16 surrogate
    };
    // PrintToString shows control and invalid bytes readably when a case fails.
    for (const auto& [name, json] : cases) EXPECT_EQ(json_string(name), json) << ::testing::PrintToString(name);
}

// The records a terminal's bytes decode to, as the inspector reads them.
std::vector<ConsoleEvent> decoded(std::string_view bytes) {
    KeyDecoder decoder{127};
    std::vector<ConsoleEvent> events;
    std::span<const unsigned char> left(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Ends only because each decode consumes at least one byte; a result that consumed none would
    // repeat forever.
    while (!left.empty()) {
        const DecodeResult result = decoder.decode(left, MAX_DELAY_MS);
        ConsoleEvent event;
        event.record = result.record;
        // Kept and total are equal, so no record counts as cut short. The copy below relies on
        // each sequence fitting the source's array.
        event.source.kept = event.source.total = result.consumed;
        std::copy_n(left.begin(), result.consumed, event.source.bytes.begin());
        // Bytes that decode to no key still go on as a blank record with their source bytes, so
        // they aren't lost from the output.
        if (result.status == DecodeResult::NOTHING) event.record = KeyRecord{false, false, 0, 0, 0};
        events.push_back(event);
        left = left.subspan(result.consumed);
    }
    return events;
}

// The lines of the key events the library makes of the records, as the
// inspector writes them.
std::vector<std::string> lines_of(std::string_view bytes, bool give_up_at_end) {
    // One builder takes all the records, as it holds the start of a UTF-8 character until later
    // records complete it or break it off.
    EventBuilder builder;
    std::vector<keyecho_event> events;
    for (const ConsoleEvent& event : decoded(bytes)) builder.add(event, events);
    // Without this, a character still unfinished after the last record would give no event.
    if (give_up_at_end) builder.flush(events);
    std::vector<std::string> lines;
    lines.reserve(events.size());
    for (const keyecho_event& event : events) lines.push_back(event_json(event, event_name(event)));
    return lines;
}

// Six bytes make three lines. C3 and A9 are joined into one event with codes 195 and 169, and
// since A9 completes the character, no flush is needed.
TEST(EventJsonLines, AKeyALineAndACharacterOfSeveralBytesOne) {
    EXPECT_EQ(lines_of("\x03\x1b[A\xc3\xa9", false),
              (std::vector<std::string>{
                  R"({"type":"key","kind":"press","name":"Ctrl+C","key":99,"modifiers":4,"text":[],"codes":[3],)"
                  R"("bytes":"03"})",
                  R"({"type":"key","kind":"press","name":"Up","key":1114113,"modifiers":0,"text":[],)"
                  R"("codes":[224,72],"bytes":"1b5b41"})",
                  "{\"type\":\"key\",\"kind\":\"press\",\"name\":\"\xc3\xa9\",\"key\":233,\"modifiers\":0,"
                  "\"text\":[233],\"codes\":[195,169],\"bytes\":\"c3a9\"}",
              }));
}

TEST(EventJsonLines, ACharacterBrokenOffTypesTheReplacementCharacter) {
    // 65533 is U+FFFD, and the name is its UTF-8 form, EF BF BD. The codes 226 and 130 are the
    // bytes that really came, E2 82. This isn't a raw string because the name needs its escapes
    // read.
    const std::string broken = "{\"type\":\"key\",\"kind\":\"press\",\"name\":\"\xef\xbf\xbd\",\"key\":65533,"
                               "\"modifiers\":0,\"text\":[65533],\"codes\":[226,130],\"bytes\":\"e282\"}";
    const std::string a =
        R"({"type":"key","kind":"press","name":"a","key":97,"modifiers":0,"text":[97],"codes":[97],"bytes":"61"})";
    // The 'a' can't continue the character, so it forces the held piece out ahead of itself. The
    // literal is split because \x82a would be read as one hex escape.
    EXPECT_EQ(lines_of("\xe2\x82"
                       "a",
                       false),
              (std::vector<std::string>{broken, a}));
    // Nothing follows the piece here, so only the flush brings it out, as the same line.
    EXPECT_EQ(lines_of("\xe2\x82", true), (std::vector<std::string>{broken}));
}

} // namespace
} // namespace keyecho
