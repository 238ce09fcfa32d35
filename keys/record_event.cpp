// A record's key, modifiers and text (see record_event.h).
#include "keys/record_event.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "keys/event_builder.h"
#include "keys/named_keys.h"
#include "keys/us_keyboard.h"

namespace keyecho {

namespace {

constexpr std::uint32_t ALT_FLAGS = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr std::uint32_t CTRL_FLAGS = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// The modifier bits each control-key flag gives; either Alt is Alt, either
// Ctrl is Ctrl.
struct ModifierFlag {
    std::uint32_t flags;
    unsigned long modifier;
};
constexpr auto MODIFIER_FLAGS = std::to_array<ModifierFlag>({
    {SHIFT_PRESSED, KEYECHO_MOD_SHIFT},
    {ALT_FLAGS, KEYECHO_MOD_ALT},
    {CTRL_FLAGS, KEYECHO_MOD_CTRL},
    {CAPSLOCK_ON, KEYECHO_MOD_CAPS_LOCK},
    {NUMLOCK_ON, KEYECHO_MOD_NUM_LOCK},
});

// Capital letters and the distance to their small ones: the scripts whose
// keyboards type both, where Shift or Caps Lock makes the capital.
struct CaseRange {
    char32_t first;
    char32_t last;
    char32_t to_small;
};
constexpr auto CAPITALS = std::to_array<CaseRange>({
    {U'A', U'Z', 0x20},
    {0xC0, 0xD6, 0x20},   // Latin-1: À to Ö
    {0xD8, 0xDE, 0x20},   // Ø to Þ
    {0x391, 0x3A1, 0x20}, // Greek: Α to Ρ
    {0x3A3, 0x3AB, 0x20}, // Σ to Ϋ
    {0x400, 0x40F, 0x50}, // Cyrillic: Ѐ to Џ
    {0x410, 0x42F, 0x20}, // А to Я
});

char32_t small_letter(char32_t c) {
    // Most keys are ASCII, where only A to Z have small letters.
    if (c < CAPITALS[1].first) return c >= CAPITALS[0].first && c <= CAPITALS[0].last ? c + CAPITALS[0].to_small : c;
    for (const CaseRange& range : CAPITALS)
        if (c >= range.first && c <= range.last) return c + range.to_small;
    return c;
}

// The printable character each scan code types without modifiers on a US
// keyboard (0 for none): the unshifted key of a shifted character.
const std::array<char, 256>& unshifted_characters() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> characters{};
        for (unsigned char byte = 0x20; byte < 0x7F; ++byte) {
            const KeyRecord typing = key_typing_byte(byte);
            if (typing.control_state == 0 && typing.scan_code < characters.size())
                characters[typing.scan_code] = static_cast<char>(byte);
        }
        return characters;
    }();
    return table;
}

char32_t unshifted_character(std::uint16_t scan_code) {
    const std::array<char, 256>& characters = unshifted_characters();
    return scan_code < characters.size() ? static_cast<unsigned char>(characters[scan_code]) : 0;
}

bool is_printable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c <= 0x10FFFF; }

// The named key a record is about, by scan code and ENHANCED_KEY as the
// console reports it; where the keypad has a row with a character and one
// without, the record's character chooses.
NamedKey named_key_by_search(std::uint16_t scan_code, bool enhanced, bool types_character) {
    NamedKey found = KEY_NONE;
    for (int k = KEY_NONE + 1; k < NAMED_KEY_COUNT; ++k) {
        const auto key = static_cast<NamedKey>(k);
        const KeyIdentity& console = console_key(key);
        if (console.scan_code != scan_code || console.enhanced != enhanced) continue;
        if (found == KEY_NONE || (console.character != 0) == types_character) found = key;
    }
    return found;
}

// The search above for every scan code a key has, made once: every key
// press looks its key up here.
constexpr std::size_t LOOKED_UP_SCAN_CODES = 256;
using NamedKeyLookup = std::array<NamedKey, LOOKED_UP_SCAN_CODES * 4>;
const NamedKeyLookup& named_key_lookup() {
    static const NamedKeyLookup lookup = [] {
        NamedKeyLookup keys{};
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = named_key_by_search(static_cast<std::uint16_t>(i / 4), (i & 2) != 0, (i & 1) != 0);
        return keys;
    }();
    return lookup;
}

NamedKey named_key(const KeyRecord& record, char32_t character) {
    const bool enhanced = (record.control_state & ENHANCED_KEY) != 0;
    if (record.scan_code >= LOOKED_UP_SCAN_CODES)
        return named_key_by_search(record.scan_code, enhanced, character != 0);
    return named_key_lookup()[record.scan_code * 4U + (enhanced ? 2U : 0U) + (character != 0 ? 1U : 0U)];
}

unsigned long modifiers_of(const KeyRecord& record) {
    unsigned long modifiers = record.told_modifiers;
    if (record.control_state == 0) return modifiers;
    for (const ModifierFlag& flag : MODIFIER_FLAGS)
        if (record.control_state & flag.flags) modifiers |= flag.modifier;
    return modifiers;
}

// A console record names its key by virtual-key code; a terminal's never does.
bool from_console_record(const KeyRecord& record) { return record.virtual_key != 0; }

// Ctrl and Alt together with a printable character are AltGr on a Windows
// console: the character is the text, and neither modifier is held for it.
// A terminal sends AltGr's character as text, so there Ctrl+Alt is a chord.
bool is_alt_gr_character(const KeyRecord& record, unsigned long modifiers, char32_t character) {
    const unsigned long both = KEYECHO_MOD_CTRL | KEYECHO_MOD_ALT;
    return from_console_record(record) && (modifiers & both) == both && is_printable(character);
}

// Ctrl or Alt with a key make a chord, which types nothing: as on a
// terminal, where Alt+A comes as ESC a and Ctrl+A as 0x01.
bool types_text(unsigned long modifiers) { return (modifiers & (KEYECHO_MOD_CTRL | KEYECHO_MOD_ALT)) == 0; }

// The character a record types. A console record's code point is the
// character, whatever byte its code page has for it ('?' for one it lacks).
// From a terminal, a printable ASCII byte says it all, Caps Lock included
// (kitty tells the key's own code point, 'a', beside the 'A' it types);
// beyond ASCII the code point it told wins over a byte.
char32_t typed_character(const KeyRecord& record) {
    if (!from_console_record(record) && record.character >= 0x20 && record.character < 0x7F) return record.character;
    return record.unicode != 0 ? record.unicode : record.character;
}

void fill_key(keyecho_event& event, const KeyRecord& record) {
    event.type = KEYECHO_EVENT_KEY;
    event.kind = !record.key_down ? KEYECHO_RELEASE : record.repeat ? KEYECHO_REPEAT : KEYECHO_PRESS;
    event.modifiers = modifiers_of(record);
    const char32_t character = typed_character(record);
    if (is_alt_gr_character(record, event.modifiers, character))
        event.modifiers &= ~(KEYECHO_MOD_CTRL | KEYECHO_MOD_ALT);
    const NamedKey named = named_key(record, character);
    const bool text = record.key_down && is_printable(character) && types_text(event.modifiers);
    if (text) {
        event.text[0] = character;
        event.text_count = 1;
    }
    if (named != KEY_NONE) {
        event.key = KEYECHO_KEY_BASE + named;
    } else if (is_printable(character)) {
        event.key = character_key(character, record.scan_code, event.modifiers);
    } else {
        // A control character (Ctrl+A is 0x01) or none: the key that types it.
        event.key = unshifted_character(record.scan_code);
    }
    event.control_state = record.control_state;
    event.virtual_key = record.virtual_key;
    event.scan_code = record.scan_code;
    event.repeat_count = record.repeat_count;
}

} // namespace

keyecho_event blank_event() {
    keyecho_event event{};
    event.size = sizeof event;
    std::fill(std::begin(event.codes), std::end(event.codes), -1);
    return event;
}

unsigned long character_key(char32_t character, std::uint16_t scan_code, unsigned long modifiers) {
    const char32_t small = small_letter(character);
    if (small != character || !(modifiers & KEYECHO_MOD_SHIFT)) return small;
    const char32_t unshifted = unshifted_character(scan_code);
    return unshifted != 0 ? small_letter(unshifted) : character;
}

void add_source_bytes(keyecho_event& event, const SourceBytes& source) {
    const std::size_t room = sizeof event.bytes - std::min(event.byte_count, sizeof event.bytes);
    const std::size_t copied = std::min({room, source.kept, source.bytes.size()});
    std::copy_n(source.bytes.begin(), copied, event.bytes + (sizeof event.bytes - room));
    event.byte_count += source.total;
}

bool fill_record_event(keyecho_event& event, const ConsoleEvent& from) {
    const KeyRecord& record = from.record;
    add_source_bytes(event, from.source);
    if (record.is_key_event) {
        fill_key(event, record);
        // A key known by no scan code or character, from a terminal: its
        // bytes are all that is known of it.
        if (event.key == 0 && record.character == 0 && from.source.total > 0) event.type = KEYECHO_EVENT_UNKNOWN;
        if (event.type == KEYECHO_EVENT_KEY) return true;
    } else if (record.is_resize) {
        event.type = KEYECHO_EVENT_RESIZE;
        event.columns = record.columns;
        event.rows = record.rows;
        return true;
    } else if (from.source.total == 0) {
        return false;
    }
    // Only the bytes are known: nothing the key's fields were given above.
    event = blank_event();
    event.type = KEYECHO_EVENT_UNKNOWN;
    add_source_bytes(event, from.source);
    return true;
}

std::optional<keyecho_event> record_event(const ConsoleEvent& from) {
    keyecho_event event = blank_event();
    if (!fill_record_event(event, from)) return std::nullopt;
    return event;
}

namespace {

// The bytes of an event that has none yet, as one made before is kept: a
// key's few bytes copied one by one, cheaper than a call to copy them.
void give_source_bytes(keyecho_event& event, const SourceBytes& source) {
    const std::size_t kept = std::min(source.kept, sizeof event.bytes);
    for (std::size_t i = 0; i < kept; ++i) event.bytes[i] = source.bytes[i];
    event.byte_count = source.total;
}

} // namespace

const RecordEvents::Made& RecordEvents::made_for(const ConsoleEvent& from, int code_page) {
    const KeyRecord& record = from.record;
    const bool from_bytes = from.source.total > 0;
    Made& made = made_[(record.character ^ record.scan_code) % made_.size()];
    if (made.known && made.code_page == code_page && made.from_bytes == from_bytes && made.record == record)
        return made;
    made.event = blank_event();
    made.filled = fill_record_event(made.event, from);
    if (made.filled) event_codes(made.event, record, code_page);
    // Kept without this record's bytes: each use adds its own.
    std::fill(std::begin(made.event.bytes), std::end(made.event.bytes), 0);
    made.event.byte_count = 0;
    made.record = record;
    made.code_page = code_page;
    made.from_bytes = from_bytes;
    made.known = true;
    return made;
}

bool RecordEvents::fill(keyecho_event& event, const ConsoleEvent& from, int code_page) {
    const Made& made = made_for(from, code_page);
    if (!made.filled) return false;
    event = made.event;
    give_source_bytes(event, from.source);
    return true;
}

bool RecordEvents::append(std::vector<keyecho_event>& events, const ConsoleEvent& from, int code_page) {
    const Made& made = made_for(from, code_page);
    if (!made.filled) return false;
    give_source_bytes(events.emplace_back(made.event), from.source);
    return true;
}

} // namespace keyecho
