// The grammar of a terminal's sequences (see sequence_grammar.h). Sequence
// grammar: ESC '[' (CSI) or ESC 'O' (SS3), parameter bytes, then a final
// byte. xterm's ";m" parameter carries the modifiers of any key; rxvt puts
// them in the final byte instead, and the sequence table has those forms as
// rows of their own.
#include "keys/sequence_grammar.h"

#include <array>

#include "keys/escape_sequences.h"
#include "keys/extended_keys.h"
#include "keys/named_keys.h"
#include "keys/us_keyboard.h"

namespace keyecho::sequence_grammar {

namespace {

// kitty numbers the keys that type no text from here on.
constexpr int KITTY_FIRST_PRIVATE_NUMBER = 57344;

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
// kitty's bit 8 is Super, never Alt. Num Lock plays no part. An empty m means
// none (kitty leaves it out before its text field). The event is 1 press, 2
// repeat, 3 release.
struct Modifiers {
    std::uint32_t state = 0;
    bool release = false;
};

bool parse_modifiers(std::string_view field, Modifiers& modifiers) {
    const std::size_t colon = field.find(':');
    const std::string_view mask = field.substr(0, colon);
    int m = 1;
    int event = 1;
    if (!mask.empty() && (!parse_number(mask, 256, m) || m < 1)) return false;
    if (colon != std::string_view::npos && (!parse_number(field.substr(colon + 1), 3, event) || event < 1))
        return false;
    const int bits = m - 1;
    modifiers.state = 0;
    if (bits & 1) modifiers.state |= SHIFT_PRESSED;
    if (bits & (2 | 32)) modifiers.state |= LEFT_ALT_PRESSED;
    if (bits & 4) modifiers.state |= LEFT_CTRL_PRESSED;
    if (bits & 64) modifiers.state |= CAPSLOCK_ON;
    modifiers.release = event == 3;
    return true;
}

// Splits parameters at ';' into at most fields.size() fields; false when
// there are more.
template <std::size_t N>
bool split_fields(std::string_view parameters, std::array<std::string_view, N>& fields, std::size_t& count) {
    count = 0;
    for (;;) {
        if (count == N) return false;
        const std::size_t semicolon = parameters.find(';');
        fields[count++] = parameters.substr(0, semicolon);
        if (semicolon == std::string_view::npos) return true;
        parameters.remove_prefix(semicolon + 1);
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

// A key named by number: kitty's "number[:alternates] ; modifiers[:event] ;
// text u", or xterm's modifyOtherKeys "27 ; modifiers ; number ~". Releases
// and numbers of no console key give nothing.
DecodeResult numbered_key(std::size_t length, std::string_view number_field, std::string_view modifier_field) {
    int number = 0;
    Modifiers modifiers;
    if (!parse_number(number_field.substr(0, number_field.find(':')), 0x10ffff, number) ||
        !parse_modifiers(modifier_field, modifiers) || modifiers.release)
        return nothing(length);
    const std::optional<KeyRecord> record = key_for_number(static_cast<std::uint32_t>(number), modifiers.state);
    return record ? key(length, *record) : nothing(length);
}

} // namespace

// A complete sequence: takes out the modifier parameter, looks up the rest,
// in the terminal family's rows first.
DecodeResult finish_sequence(std::span<const unsigned char> sequence, std::span<const EscapeSequence> family) {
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
        if (final_byte == 'u') return numbered_key(length, fields[0], count > 1 ? fields[1] : "");
        if (count == 3 && fields[0] == "27") {
            DecodeResult result = numbered_key(length, fields[2], fields[1]);
            result.other_keys_form = result.status == DecodeResult::KEY;
            return result;
        }
        int number = 0;
        if (parse_number(fields[0], 0x10ffff, number) && number >= KITTY_FIRST_PRIVATE_NUMBER)
            return numbered_key(length, fields[0], count > 1 ? fields[1] : "");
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
    if (modifiers.release) return nothing(length);

    std::array<char, MAX_SEQUENCE_BYTES> plain{};
    std::size_t plain_length = 0;
    plain[plain_length++] = static_cast<char>(ESC);
    plain[plain_length++] = introducer;
    for (const char c : key_parameter) plain[plain_length++] = c;
    plain[plain_length++] = final_byte;

    const EscapeSequence* row = find_escape_sequence({plain.data(), plain_length}, family);
    if (row == nullptr) return nothing(length);
    return key(length, key_press_record(console_key(row->key), row->modifiers | modifiers.state));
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
DecodeResult modifier_after_csi_o_key(std::span<const unsigned char> sequence, std::span<const EscapeSequence> family) {
    const std::string_view digits(reinterpret_cast<const char*>(sequence.data()) + CSI_O_LENGTH,
                                  sequence.size() - CSI_O_LENGTH - 1);
    const std::array<char, 4> plain{static_cast<char>(ESC), static_cast<char>(CSI_INTRODUCER),
                                    static_cast<char>(SS3_INTRODUCER), static_cast<char>(sequence.back())};
    const EscapeSequence* row = find_escape_sequence({plain.data(), plain.size()}, family);
    Modifiers modifiers;
    if (row == nullptr || !parse_modifiers(digits, modifiers) || modifiers.release) return nothing(CSI_O_LENGTH);
    return key(sequence.size(), key_press_record(console_key(row->key), row->modifiers | modifiers.state));
}

} // namespace keyecho::sequence_grammar
