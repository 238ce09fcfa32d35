// Sequence grammar: ESC '[' (CSI) or ESC 'O' (SS3), parameter bytes, then a
// final byte. xterm's ";m" parameter carries the modifiers of any key; rxvt
// puts them in the final byte instead, and the sequence table has those
// forms as rows of their own.
#include "keys/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "keys/answer_shapes.h"
#include "keys/escape_sequences.h"
#include "keys/extended_keys.h"
#include "keys/us_keyboard.h"

namespace keyecho {

namespace {

constexpr unsigned char ESC = 0x1b;
constexpr unsigned char CSI_INTRODUCER = '[';
constexpr unsigned char SS3_INTRODUCER = 'O';

// Parameter bytes: digits, ';' and the private markers.
bool is_parameter_byte(unsigned char b) { return b >= 0x30 && b <= 0x3f; }
// rxvt ends its Shift forms with '$', which the general grammar would take
// for an intermediate byte; no key sequence has a real intermediate.
bool is_intermediate_byte(unsigned char b) { return b >= 0x20 && b <= 0x2f && b != '$'; }
bool is_final_byte(unsigned char b) { return (b >= 0x40 && b <= 0x7e) || b == '$'; }

DecodeResult key(std::size_t consumed, const KeyRecord& record) { return {DecodeResult::KEY, consumed, record, {}, 0}; }
DecodeResult nothing(std::size_t consumed) { return {DecodeResult::NOTHING, consumed, {}, {}, 0}; }

// kitty numbers the keys that type no text from here on.
constexpr int KITTY_FIRST_PRIVATE_NUMBER = 57344;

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

bool is_private_marker(char c) { return c == '?' || c == '>' || c == '<' || c == '='; }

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
    return {DecodeResult::REPLY, length, {}, reply, 0};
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

// F1-F4 with a modifier as "\x1b[O", the modifier digits and SS3's letter
// (see escape_sequences.cpp): the length of that shape at the start of
// bytes, 0 when they cannot be it, INCOMPLETE while they may still be.
constexpr std::size_t INCOMPLETE = static_cast<std::size_t>(-1);
constexpr std::size_t CSI_O_LENGTH = 3;
constexpr std::size_t MAX_MODIFIER_DIGITS = 3;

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

} // namespace

int esc_delay_from_setting(const char* text) {
    int delay_ms = 0;
    if (text == nullptr || !parse_number(text, MAX_DELAY_MS, delay_ms) || delay_ms < 1) return ESC_DELAY_MS;
    return delay_ms;
}

KeyRecord KeyDecoder::key_for_byte(unsigned char byte) const {
    if (byte == erase_char_) {
        // The terminal sends its erase character (usually 127) for the
        // Backspace key; the console reports Backspace as 8.
        return key_press_record(console_key(KEY_BACKSPACE), 0);
    }
    return key_typing_byte(byte);
}

DecodeResult KeyDecoder::need_more() const { return {DecodeResult::NEED_MORE, 0, {}, {}, esc_delay_ms_}; }

bool KeyDecoder::lone_escape_settled(int waited_ms) const {
    return waited_ms >= std::max(esc_delay_ms_, answer_due_ms_);
}

DecodeResult KeyDecoder::lone_escape_needs_more() const {
    DecodeResult more = need_more();
    more.settles_after_ms = std::max(esc_delay_ms_, answer_due_ms_);
    return more;
}

DecodeResult KeyDecoder::decode(std::span<const unsigned char> bytes, int waited_ms, int answer_due_ms,
                                std::size_t late_from) {
    answer_due_ms_ = answer_due_ms;
    if (skipping_overlong_) {
        const DecodeResult skipped = skip_overlong_sequence(bytes);
        if (skipped.consumed > 0) return skipped;
    }
    if (bytes[0] != ESC) return key(1, key_for_byte(bytes[0]));
    if (late_from > 0 && late_from < bytes.size()) return decode_with_late_bytes(bytes, waited_ms, late_from);
    return decode_escape(bytes, waited_ms);
}

// Only an incomplete sequence is left waiting for more, and it waits past the
// Escape delay only for the rest of an answer (or of a reply's start). What
// comes after that joins it if it may still make the answer; anything else
// was typed, after a key that has waited long enough to stand alone.
DecodeResult KeyDecoder::decode_with_late_bytes(std::span<const unsigned char> bytes, int waited_ms,
                                                std::size_t late_from) {
    if (may_be_answer(bytes)) {
        const bool was_skipping = skipping_overlong_;
        const bool was_skipping_reply = skipping_reply_;
        const DecodeResult joined = decode_escape(bytes, waited_ms);
        if (joined.status == DecodeResult::REPLY || joined.status == DecodeResult::NEED_MORE) return joined;
        // It did not come to an answer after all (it broke off, or ran
        // longer than any): nothing of it is dropped as a broken one.
        skipping_overlong_ = was_skipping;
        skipping_reply_ = was_skipping_reply;
    }
    answer_due_ms_ = 0;
    return decode_escape(bytes.first(late_from), MAX_DELAY_MS);
}

DecodeResult KeyDecoder::decode_escape(std::span<const unsigned char> bytes, int waited_ms) {
    const bool settle = waited_ms >= esc_delay_ms_;
    const KeyRecord escape_key = key_typing_byte(ESC);
    if (bytes.size() == 1) return lone_escape_settled(waited_ms) ? key(1, escape_key) : lone_escape_needs_more();
    const unsigned char next = bytes[1];
    if (next == CSI_INTRODUCER || next == SS3_INTRODUCER) return decode_sequence(bytes, waited_ms);
    if (next == ESC) {
        // Alt with a key that sends a sequence (rxvt), or Alt+Escape.
        if (bytes.size() == 2) return settle ? key(2, with_alt(escape_key)) : need_more();
        if (bytes[2] == CSI_INTRODUCER || bytes[2] == SS3_INTRODUCER) {
            DecodeResult inner = decode_sequence(bytes.subspan(1), waited_ms);
            if (inner.status == DecodeResult::NEED_MORE) return inner;
            inner.consumed += 1;
            if (inner.status == DecodeResult::KEY) inner.record = with_alt(inner.record);
            // A reply after a lone ESC: the ESC was the Escape key.
            if (inner.status == DecodeResult::REPLY) return key(1, escape_key);
            return inner;
        }
        return key(2, with_alt(escape_key));
    }
    // Bytes 128-255 are no key of a US keyboard: the ESC stands alone, and
    // the byte comes through on its own.
    if (next >= 0x80) return key(1, escape_key);
    return key(2, with_alt(key_for_byte(next)));
}

DecodeResult KeyDecoder::decode_sequence(std::span<const unsigned char> bytes, int waited_ms) {
    const unsigned char introducer = bytes[1];
    // ESC '[' or ESC 'O' with nothing after it in time is Alt with that key.
    if (bytes.size() == 2) {
        const bool may_start_answer = introducer == CSI_INTRODUCER;
        if (may_start_answer && !lone_escape_settled(waited_ms)) return lone_escape_needs_more();
        return waited_ms >= esc_delay_ms_ ? key(2, with_alt(key_for_byte(introducer))) : need_more();
    }

    // The Linux console's F1-F5: ESC '[' '[' and one letter.
    if (introducer == CSI_INTRODUCER && bytes[2] == '[') {
        if (bytes.size() < 4) return waited_ms >= esc_delay_ms_ ? nothing(bytes.size()) : need_more();
        if (bytes[3] < 0x40 || bytes[3] > 0x7e) return nothing(3);
        return finish_sequence(bytes.first(4), family_);
    }

    // F1-F4 with a modifier as ESC '[' 'O', the modifier and SS3's letter.
    // 'O' ends a CSI of its own, unknown here: only the whole form is a key.
    if (introducer == CSI_INTRODUCER && bytes[2] == SS3_INTRODUCER) {
        const std::size_t length = modifier_after_csi_o_length(bytes);
        if (length == INCOMPLETE) return waited_ms >= esc_delay_ms_ ? nothing(CSI_O_LENGTH) : need_more();
        if (length == 0) return nothing(CSI_O_LENGTH);
        return modifier_after_csi_o_key(bytes.first(length), family_);
    }

    // A terminal's reply: its own grammar ('$' is an intermediate byte there),
    // and a longer wait for its end.
    const bool reply = introducer == CSI_INTRODUCER && is_private_marker(static_cast<char>(bytes[2]));
    const int delay_ms = reply ? std::max(REPLY_DELAY_MS, esc_delay_ms_) : esc_delay_ms_;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        const bool final_byte = introducer == CSI_INTRODUCER && !reply ? is_final_byte(b) : (b >= 0x40 && b <= 0x7e);
        if (final_byte) return finish_sequence(bytes.first(i + 1), family_);
        const bool inside =
            is_parameter_byte(b) || (introducer == CSI_INTRODUCER && (is_intermediate_byte(b) || b == '$'));
        // A byte that cannot be part of a sequence ends it unfinished; the
        // byte itself is decoded next, so a key typed after it is kept. Right
        // after the introducer, the two bytes were Alt with the introducer's
        // key, typed just before another key (Alt+O then Up arrives as
        // "\x1bO\x1b[A" in one read).
        if (!inside) return i == 2 ? key(2, with_alt(key_for_byte(introducer))) : nothing(i);
        if (i + 1 == MAX_SEQUENCE_BYTES) {
            skipping_overlong_ = true;
            skipping_reply_ = reply;
            return nothing(i + 1);
        }
    }
    if (waited_ms >= delay_ms) return nothing(bytes.size());
    DecodeResult more = need_more();
    more.settles_after_ms = delay_ms;
    return more;
}

DecodeResult KeyDecoder::skip_overlong_sequence(std::span<const unsigned char> bytes) {
    std::size_t skipped = 0;
    for (const unsigned char b : bytes) {
        if (skipping_reply_ ? (b >= 0x40 && b <= 0x7e) : is_final_byte(b)) {
            skipping_overlong_ = false;
            return nothing(skipped + 1);
        }
        if (!is_parameter_byte(b) && !is_intermediate_byte(b) && !(skipping_reply_ && b == '$')) {
            skipping_overlong_ = false;
            break;
        }
        ++skipped;
    }
    return nothing(skipped);
}

} // namespace keyecho
