// The grammar of a terminal's sequences (see sequence_grammar.h). Sequence
// grammar: ESC '[' (CSI) or ESC 'O' (SS3), parameter bytes, then a final
// byte. xterm's ";m" parameter carries the modifiers of any key; rxvt puts
// them in the final byte instead, and the sequence table has those forms as
// rows of their own.
#include "keys/sequence_grammar.h"

#include <array>
#include <optional>

#include "keys/code_pair.h"
#include "keys/escape_sequences.h"
#include "keys/extended_keys.h"
#include "keys/named_keys.h"
#include "keys/us_keyboard.h"

namespace keyecho::sequence_grammar {

namespace {

// kitty numbers the keys that type no text in the private use area, from
// here on.
constexpr int KITTY_FIRST_PRIVATE_NUMBER = 57344;
constexpr int KITTY_LAST_PRIVATE_NUMBER = 63743;
constexpr int MAX_CODE_POINT = 0x10ffff;

// The event field of kitty's modifier parameter.
constexpr int PRESS_EVENT = 1;
constexpr int REPEAT_EVENT = 2;
constexpr int RELEASE_EVENT = 3;

} // namespace

// ESC in front of a key is how terminals send Alt with it. The console gives
// such a key without its character, so it is looked up in the Alt column.
KeyRecord with_alt(KeyRecord record) {
    record.character = 0;
    record.control_state |= LEFT_ALT_PRESSED;
    return record;
}

// A decimal number of at most max, digits only.
bool parse_number(std::string_view digits, int max, int& value) {
    if (digits.empty() || digits.size() > 7) return false;
    int n = 0;
    for (const char d : digits) {
        if (d < '0' || d > '9') return false;
        n = n * 10 + (d - '0');
    }
    if (n > max) return false;
    value = n;
    return true;
}

namespace {

// The modifier parameter, "m" or kitty's "m:event". m is 1 + the modifier
// bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Super (kitty; xterm calls it Meta), 16
// Hyper, 32 Meta, 64 Caps Lock, 128 Num Lock. Meta counts as Alt. The console
// has no Super or Hyper: a key pressed with them reads as if they were not
// held, in every form, for xterm sends a Super key press as the plain key and
// kitty's bit 8 is Super, never Alt; they are told beside the console's state
// instead, with Meta. The lock keys change no code. An empty m means none
// (kitty leaves it out before its text field). The event is 1 press, 2
// repeat, 3 release.
struct Modifiers {
    std::uint32_t state = 0;
    std::uint32_t told = 0; // Super, Hyper and Meta, as their bits
    int event = PRESS_EVENT;
};

constexpr int SUPER_HYPER_META_BITS = 8 | 16 | 32;

bool parse_modifiers(std::string_view field, Modifiers& modifiers) {
    const std::size_t colon = field.find(':');
    const std::string_view mask = field.substr(0, colon);
    int m = 1;
    int event = PRESS_EVENT;
    if (!mask.empty() && (!parse_number(mask, 256, m) || m < 1)) return false;
    if (colon != std::string_view::npos &&
        (!parse_number(field.substr(colon + 1), RELEASE_EVENT, event) || event < PRESS_EVENT))
        return false;
    const int bits = m - 1;
    modifiers.state = 0;
    if (bits & 1) modifiers.state |= SHIFT_PRESSED;
    if (bits & (2 | 32)) modifiers.state |= LEFT_ALT_PRESSED;
    if (bits & 4) modifiers.state |= LEFT_CTRL_PRESSED;
    if (bits & 64) modifiers.state |= CAPSLOCK_ON;
    if (bits & 128) modifiers.state |= NUMLOCK_ON;
    modifiers.told = static_cast<std::uint32_t>(bits & SUPER_HYPER_META_BITS);
    modifiers.event = event;
    return true;
}

// The key of a sequence as its event made it: a release is a record of its
// own only where they are reported (else nothing, as the console gives no
// code for it), and a repeat is a press that says so.
DecodeResult key_event(std::size_t length, KeyRecord record, const Modifiers& modifiers, bool key_events) {
    if (modifiers.event == RELEASE_EVENT) {
        if (!key_events) return nothing(length);
        record.key_down = false;
    }
    record.repeat = key_events && modifiers.event == REPEAT_EVENT;
    record.told_modifiers = modifiers.told;
    return key(length, record);
}

// Splits parameters at the separator into at most fields.size() fields;
// false when there are more.
template <std::size_t N>
bool split_fields(std::string_view parameters, std::array<std::string_view, N>& fields, std::size_t& count,
                  char separator = ';') {
    count = 0;
    for (;;) {
        if (count == N) return false;
        const std::size_t end = parameters.find(separator);
        fields[count++] = parameters.substr(0, end);
        if (end == std::string_view::npos) return true;
        parameters.remove_prefix(end + 1);
    }
}

} // namespace

// ESC '[' and a private marker start a terminal's reply, never a key.
bool is_reply_start(std::span<const unsigned char> bytes) {
    return bytes.size() >= 3 && bytes[0] == ESC && bytes[1] == CSI_INTRODUCER &&
           is_private_marker(static_cast<char>(bytes[2]));
}

// A string under way: ESC and its introducer, arrived together.
bool is_string_start(std::span<const unsigned char> bytes) {
    return bytes.size() >= 2 && bytes[0] == ESC && is_string_introducer(bytes[1]);
}

namespace {

// A terminal's answer: a private marker, numbers, maybe '$', a final byte.
// Anything else with a private marker is no key either, and is dropped.
DecodeResult reply_or_nothing(std::size_t length, std::string_view parameters, char final_byte) {
    const char marker = parameters.front();
    parameters.remove_prefix(1);
    const bool mode_report = final_byte == 'y' && !parameters.empty() && parameters.back() == '$';
    if (mode_report) parameters.remove_suffix(1);
    std::array<std::string_view, 2> fields;
    std::size_t count = 0;
    // Device attributes list many fields: only the first two are read.
    const std::size_t second_end = parameters.find(';', parameters.find(';') + 1);
    if (!split_fields(parameters.substr(0, second_end), fields, count)) return nothing(length);
    if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) return nothing(length);
    TerminalReply reply;
    const auto number = [&](std::size_t i, int& value) {
        return i >= count || fields[i].empty() || parse_number(fields[i], 99999, value);
    };
    if (!number(0, reply.first) || !number(1, reply.second)) return nothing(length);
    if (marker == '?' && final_byte == 'u') {
        reply.kind = TerminalReply::KEYBOARD_FLAGS;
    } else if (marker == '?' && final_byte == 'c') {
        reply.kind = TerminalReply::DEVICE_ATTRIBUTES;
    } else if (marker == '>' && final_byte == 'c') {
        reply.kind = TerminalReply::SECONDARY_ATTRIBUTES;
    } else if (marker == '?' && mode_report && count == 2) {
        reply.kind = TerminalReply::MODE_STATE;
    } else if (marker == '>' && final_byte == 'm') {
        reply.kind = TerminalReply::KEY_MODIFIER_RESOURCE;
    } else {
        return nothing(length);
    }
    return {DecodeResult::REPLY, length, {}, reply};
}

// Whether a key number is a character a key types: no control character, no
// surrogate, none of kitty's numbers for keys that type nothing.
bool is_character_number(int number) {
    const bool control = number < 0x20 || (number >= 0x7f && number < 0xa0);
    const bool surrogate = number >= 0xd800 && number <= 0xdfff;
    const bool private_key = number >= KITTY_FIRST_PRIVATE_NUMBER && number <= KITTY_LAST_PRIVATE_NUMBER;
    return !control && !surrogate && !private_key;
}

// kitty's key field, "code[:shifted[:base]]": the key in the current layout,
// what it types with Shift, and the key of the same place on a US layout,
// each 0 where not given. Alternates that do not parse are none: the code
// alone names the key, as it always has.
struct KeyNumbers {
    int code = 0;
    int shifted = 0;
    int base = 0;
};

bool parse_key_numbers(std::string_view field, KeyNumbers& numbers) {
    std::array<std::string_view, 3> parts;
    std::size_t count = 0;
    const bool few_enough = split_fields(field, parts, count, ':');
    if (!parse_number(parts[0], MAX_CODE_POINT, numbers.code)) return false;
    if (!few_enough) return true;
    KeyNumbers alternates = numbers;
    const auto alternate = [&](std::size_t i, int& value) {
        return i >= count || parts[i].empty() || parse_number(parts[i], MAX_CODE_POINT, value);
    };
    if (alternate(1, alternates.shifted) && alternate(2, alternates.base)) numbers = alternates;
    return true;
}

// The first code point of kitty's text field ("cp:cp..."), 0 for none.
char32_t first_text_character(std::string_view text) {
    int character = 0;
    if (!parse_number(text.substr(0, text.find(':')), MAX_CODE_POINT, character) || !is_character_number(character))
        return 0;
    return static_cast<char32_t>(character);
}

// A character key that no US key types (e.g. e-acute): the console gives it
// no code, and neither does this record. Where the terminal named the key of
// the same place on a US layout, that is its scan code, as long as the scan
// code gives it no code of its own with these modifiers either.
KeyRecord key_beyond_us_layout(int base, std::uint32_t control_state) {
    KeyRecord record;
    record.control_state = control_state;
    if (base < 0x20 || base >= 0x7f) return record;
    const std::optional<KeyRecord> base_key = key_for_number(static_cast<std::uint32_t>(base), 0);
    if (base_key && !lookup_code_pair(base_key->scan_code, control_state)) record.scan_code = base_key->scan_code;
    return record;
}

// A key named by number: kitty's "number[:alternates] ; modifiers[:event] ;
// text u", or xterm's modifyOtherKeys "27 ; modifiers ; number ~". Numbers of
// no console key that type no character give nothing. The character the key
// types is told whole: the text field's, else the shifted key's with Shift
// held, else the key's own.
DecodeResult numbered_key(std::size_t length, std::string_view number_field, std::string_view modifier_field,
                          std::string_view text_field, bool key_events) {
    KeyNumbers numbers;
    Modifiers modifiers;
    if (!parse_key_numbers(number_field, numbers) || !parse_modifiers(modifier_field, modifiers))
        return nothing(length);
    const bool character = is_character_number(numbers.code);
    std::optional<KeyRecord> record = key_for_number(static_cast<std::uint32_t>(numbers.code), modifiers.state);
    if (!record && character) record = key_beyond_us_layout(numbers.base, modifiers.state);
    if (!record) return nothing(length);
    if (character) {
        const bool shifted = (modifiers.state & SHIFT_PRESSED) && is_character_number(numbers.shifted);
        record->unicode = static_cast<char32_t>(shifted ? numbers.shifted : numbers.code);
    }
    if (const char32_t text = first_text_character(text_field)) record->unicode = text;
    return key_event(length, *record, modifiers, key_events);
}

} // namespace

// A complete sequence: takes out the modifier parameter, looks up the rest,
// in the terminal family's rows first.
DecodeResult finish_sequence(std::span<const unsigned char> sequence, std::span<const EscapeSequence> family,
                             bool key_events) {
    const std::size_t length = sequence.size();
    const auto introducer = static_cast<char>(sequence[1]);
    const auto final_byte = static_cast<char>(sequence[length - 1]);
    const std::string_view parameters(reinterpret_cast<const char*>(sequence.data()) + 2, length - 3);

    if (introducer == CSI_INTRODUCER && !parameters.empty() && is_private_marker(parameters.front()))
        return reply_or_nothing(length, parameters, final_byte);

    std::array<std::string_view, 3> fields;
    std::size_t count = 0;
    if (introducer == CSI_INTRODUCER && (final_byte == 'u' || final_byte == '~')) {
        if (!split_fields(parameters, fields, count)) return nothing(length);
        if (final_byte == 'u')
            return numbered_key(length, fields[0], count > 1 ? fields[1] : "", count > 2 ? fields[2] : "", key_events);
        if (count == 3 && fields[0] == "27") {
            DecodeResult result = numbered_key(length, fields[2], fields[1], "", key_events);
            result.other_keys_form = result.status == DecodeResult::KEY;
            return result;
        }
        int number = 0;
        if (parse_number(fields[0], MAX_CODE_POINT, number) && number >= KITTY_FIRST_PRIVATE_NUMBER)
            return numbered_key(length, fields[0], count > 1 ? fields[1] : "", "", key_events);
    }

    std::string_view key_parameter = parameters;
    Modifiers modifiers;
    if (const std::size_t semicolon = parameters.find(';'); semicolon != std::string_view::npos) {
        key_parameter = parameters.substr(0, semicolon);
        const std::string_view modifier_field = parameters.substr(semicolon + 1);
        if (modifier_field.empty() || !parse_modifiers(modifier_field, modifiers)) return nothing(length);
        // "\x1b[1;5A" means "\x1b[A"; so does a 0, the default value, which
        // mlterm sends for its application keypad ("\x1bO0;5w", Ctrl+keypad 7).
        if ((key_parameter == "1" || key_parameter == "0") && final_byte != '~') key_parameter = {};
    } else if (introducer == SS3_INTRODUCER && !parameters.empty()) {
        // Older xterm: "\x1bO5P" for Ctrl+F1.
        if (!parse_modifiers(parameters, modifiers)) return nothing(length);
        key_parameter = {};
    }
    std::array<char, MAX_SEQUENCE_BYTES> plain{};
    std::size_t plain_length = 0;
    plain[plain_length++] = static_cast<char>(ESC);
    plain[plain_length++] = introducer;
    for (const char c : key_parameter) plain[plain_length++] = c;
    plain[plain_length++] = final_byte;

    const EscapeSequence* row = find_escape_sequence({plain.data(), plain_length}, family);
    if (row == nullptr) return nothing(length);
    return key_event(length, key_press_record(console_key(row->key), row->modifiers | modifiers.state), modifiers,
                     key_events);
}

namespace {

constexpr std::size_t MAX_MODIFIER_DIGITS = 3;

} // namespace

std::size_t modifier_after_csi_o_length(std::span<const unsigned char> bytes) {
    std::size_t i = CSI_O_LENGTH;
    while (i < bytes.size() && i < CSI_O_LENGTH + MAX_MODIFIER_DIGITS && bytes[i] >= '0' && bytes[i] <= '9') ++i;
    if (i == bytes.size()) return INCOMPLETE;
    return i > CSI_O_LENGTH && bytes[i] >= 0x40 && bytes[i] <= 0x7e ? i + 1 : 0;
}

// The key of that shape, looked up with the modifier taken out
// ("\x1b[O3P" as "\x1b[OP"). Where it is no key, only "\x1b[O" is dropped,
// as an unknown sequence: the bytes after it come through on their own.
DecodeResult modifier_after_csi_o_key(std::span<const unsigned char> sequence, std::span<const EscapeSequence> family,
                                      bool key_events) {
    const std::string_view digits(reinterpret_cast<const char*>(sequence.data()) + CSI_O_LENGTH,
                                  sequence.size() - CSI_O_LENGTH - 1);
    const std::array<char, 4> plain{static_cast<char>(ESC), static_cast<char>(CSI_INTRODUCER),
                                    static_cast<char>(SS3_INTRODUCER), static_cast<char>(sequence.back())};
    const EscapeSequence* row = find_escape_sequence({plain.data(), plain.size()}, family);
    Modifiers modifiers;
    if (row == nullptr || !parse_modifiers(digits, modifiers)) return nothing(CSI_O_LENGTH);
    return key_event(sequence.size(), key_press_record(console_key(row->key), row->modifiers | modifiers.state),
                     modifiers, key_events);
}

} // namespace keyecho::sequence_grammar
