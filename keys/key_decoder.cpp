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
constexpr unsigned char BEL = 0x07;
constexpr unsigned char CSI_INTRODUCER = '[';
constexpr unsigned char SS3_INTRODUCER = 'O';
// A string ends with BEL or ST, which is ESC and this.
constexpr unsigned char STRING_TERMINATOR_FINAL = '\\';
// An X10 mouse report: ESC [ M and three bytes of any value.
constexpr unsigned char X10_MOUSE_FINAL = 'M';
constexpr std::size_t X10_MOUSE_LENGTH = 6;
// The bytes that start a UTF-8 character of more than one byte.
constexpr unsigned char UTF8_FIRST_LEAD = 0xc2;
constexpr unsigned char UTF8_LAST_LEAD = 0xf4;

// The strings a terminal replies with to a host's queries: OSC (a colour,
// a title), DCS (a setting), APC, PM and SOS. They end with BEL or ST.
bool is_string_introducer(unsigned char b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

// Parameter bytes: digits, ';' and the private markers.
bool is_parameter_byte(unsigned char b) { return b >= 0x30 && b <= 0x3f; }
// rxvt ends its Shift forms with '$', which the general grammar would take
// for an intermediate byte; no key sequence has a real intermediate.
bool is_intermediate_byte(unsigned char b) { return b >= 0x20 && b <= 0x2f && b != '$'; }
bool is_final_byte(unsigned char b) { return (b >= 0x40 && b <= 0x7e) || b == '$'; }

DecodeResult key(std::size_t consumed, const KeyRecord& record) { return {DecodeResult::KEY, consumed, record, {}}; }
DecodeResult nothing(std::size_t consumed) { return {DecodeResult::NOTHING, consumed, {}, {}}; }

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

// ESC '[' and a private marker start a terminal's reply, never a key.
bool is_reply_start(std::span<const unsigned char> bytes) {
    return bytes.size() >= 3 && bytes[0] == ESC && bytes[1] == CSI_INTRODUCER &&
           is_private_marker(static_cast<char>(bytes[2]));
}

// A string under way: ESC and its introducer, arrived together.
bool is_string_start(std::span<const unsigned char> bytes) {
    return bytes.size() >= 2 && bytes[0] == ESC && is_string_introducer(bytes[1]);
}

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

DecodeResult KeyDecoder::need_more() const {
    DecodeResult more{DecodeResult::NEED_MORE, 0, {}, {}};
    more.settles_after_ms = esc_delay_ms_;
    return more;
}

bool KeyDecoder::lone_escape_settled(int waited_ms) const {
    return waited_ms >= std::max(esc_delay_ms_, answer_due_ms_);
}

DecodeResult KeyDecoder::lone_escape_needs_more() const {
    DecodeResult more = need_more();
    more.settles_after_ms = std::max(esc_delay_ms_, answer_due_ms_);
    return more;
}

DecodeResult KeyDecoder::decode(std::span<const unsigned char> bytes, int waited_ms, int answer_due_ms,
                                std::size_t late_from, bool answers_awaited) {
    answer_due_ms_ = answer_due_ms;
    const DecodeResult result = decode_head(bytes, waited_ms, late_from, answers_awaited);
    if (result.status != DecodeResult::NEED_MORE)
        escape_key_last_ = result.status == DecodeResult::KEY && result.consumed == 1 && bytes[0] == ESC;
    return result;
}

DecodeResult KeyDecoder::decode_head(std::span<const unsigned char> bytes, int waited_ms, std::size_t late_from,
                                     bool answers_awaited) {
    if (skipping_ != Skipping::NOTHING) {
        const DecodeResult skipped =
            skipping_ == Skipping::STRING ? skip_overlong_string(bytes, waited_ms) : skip_overlong_sequence(bytes);
        if (skipped.consumed > 0 || skipped.status == DecodeResult::NEED_MORE) return skipped;
    }
    if (escape_key_last_ && answers_awaited && bytes[0] != ESC)
        if (const std::optional<DecodeResult> answer = answer_after_escape_key(bytes, waited_ms)) return *answer;
    if (bytes[0] != ESC) return key(1, key_for_byte(bytes[0]));
    const bool late = late_from > 0 && late_from < bytes.size();
    if (answer_due_ms_ > 0)
        if (const std::size_t echo = question_echo_length(late ? bytes.first(late_from) : bytes); echo > 0)
            return nothing(echo);
    if (late) return decode_with_late_bytes(bytes, waited_ms, late_from);
    return decode_escape(bytes, waited_ms);
}

// The Escape key was decoded, and the bytes after it, with its ESC, start an
// answer still awaited: a slow link split the answer right after its ESC,
// and delivered the rest later than the Escape delay. The ESC is gone as a
// key; the rest is still the answer, never typed. Nothing when the bytes
// are no answer.
std::optional<DecodeResult> KeyDecoder::answer_after_escape_key(std::span<const unsigned char> bytes, int waited_ms) {
    std::array<unsigned char, MAX_SEQUENCE_BYTES> with_escape{ESC};
    const std::size_t length = std::min(bytes.size(), with_escape.size() - 1);
    std::copy_n(bytes.begin(), length, with_escape.begin() + 1);
    const std::span<const unsigned char> answer(with_escape.data(), length + 1);
    if (!may_be_answer(answer)) return std::nullopt;
    const Skipping was_skipping = skipping_;
    DecodeResult result = decode_escape(answer, waited_ms);
    if (result.status == DecodeResult::NEED_MORE) return result;
    const bool dropped_answer = result.status == DecodeResult::NOTHING && is_reply_start(answer.first(result.consumed));
    if (result.status != DecodeResult::REPLY && !dropped_answer) {
        skipping_ = was_skipping;
        return std::nullopt;
    }
    result.consumed -= 1;
    return result;
}

// Only an incomplete sequence is left waiting for more, and it waits past the
// Escape delay only for the rest of an answer or a string. What comes after
// that joins it if it may still make the answer (or the string, which takes
// every byte up to its end); anything else was typed, after a key that has
// waited long enough to stand alone. An answer that breaks off, or never
// ends, is dropped whole: typed from its second byte on, it would be keys
// nobody pressed.
DecodeResult KeyDecoder::decode_with_late_bytes(std::span<const unsigned char> bytes, int waited_ms,
                                                std::size_t late_from) {
    if (is_string_start(bytes.first(late_from))) return decode_escape(bytes, waited_ms);
    if (may_be_answer(bytes)) {
        const Skipping was_skipping = skipping_;
        const DecodeResult joined = decode_escape(bytes, waited_ms);
        if (joined.status == DecodeResult::REPLY || joined.status == DecodeResult::NEED_MORE) return joined;
        skipping_ = was_skipping;
    }
    // What came in time is dropped with it: it was one sequence.
    if (const std::size_t answer = std::max(answer_prefix_length(bytes), late_from);
        is_reply_start(bytes.first(answer)))
        return nothing(answer);
    answer_due_ms_ = 0;
    return decode_escape(bytes.first(late_from), MAX_DELAY_MS);
}

DecodeResult KeyDecoder::decode_escape(std::span<const unsigned char> bytes, int waited_ms) {
    const KeyRecord escape_key = key_typing_byte(ESC);
    if (bytes.size() == 1) return lone_escape_settled(waited_ms) ? key(1, escape_key) : lone_escape_needs_more();
    const unsigned char next = bytes[1];
    if (next == CSI_INTRODUCER || next == SS3_INTRODUCER) return decode_sequence(bytes, waited_ms);
    if (next == ESC) {
        // Alt with a key that sends a sequence (rxvt), or Alt+Escape.
        if (bytes.size() == 2) return waited_ms >= esc_delay_ms_ ? key(2, with_alt(escape_key)) : need_more();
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
    if (is_string_introducer(next)) return decode_string(bytes, waited_ms);
    // Alt with a character beyond ASCII: the console gives the character
    // without the Alt, so the ESC is dropped and the character's bytes come
    // through on their own, never an Escape key first. Other bytes 128-255
    // are no key of a US keyboard: the ESC stands alone.
    if (next >= UTF8_FIRST_LEAD && next <= UTF8_LAST_LEAD) return nothing(1);
    if (next >= 0x80) return key(1, escape_key);
    return key(2, with_alt(key_for_byte(next)));
}

// A string: its introducer, any bytes, and BEL or ST. Dropped whole, ended or
// broken off; only the introducer alone, with nothing after it in time (or
// another sequence), is Alt with the introducer's key.
DecodeResult KeyDecoder::decode_string(std::span<const unsigned char> bytes, int waited_ms) {
    const DecodeResult alt_with_introducer = key(2, with_alt(key_for_byte(bytes[1])));
    if (bytes.size() == 2) {
        if (waited_ms >= esc_delay_ms_) return alt_with_introducer;
        DecodeResult more = need_more();
        more.pause_ms = esc_delay_ms_;
        return more;
    }
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        if (bytes[i] == BEL) return nothing(i + 1);
        if (bytes[i] == ESC) {
            if (i + 1 == bytes.size()) break; // perhaps ST
            if (bytes[i + 1] == STRING_TERMINATOR_FINAL) return nothing(i + 2);
            // Another sequence: the string broke off before it.
            return i == 2 ? alt_with_introducer : nothing(i);
        }
        if (i + 1 == MAX_SEQUENCE_BYTES) {
            skipping_ = Skipping::STRING;
            return nothing(i + 1);
        }
    }
    if (waited_ms >= std::max(REPLY_PAUSE_MS, esc_delay_ms_)) {
        const bool introducer_then_escape = bytes.size() == 3 && bytes[2] == ESC;
        return introducer_then_escape ? alt_with_introducer : nothing(bytes.size());
    }
    DecodeResult more = need_more();
    more.pause_ms = REPLY_PAUSE_MS;
    return more;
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

    // An X10 mouse report (sent once a host turned mouse reporting on): its
    // three bytes may be anything, and are no keys.
    if (introducer == CSI_INTRODUCER && bytes[2] == X10_MOUSE_FINAL) {
        if (bytes.size() >= X10_MOUSE_LENGTH) return nothing(X10_MOUSE_LENGTH);
        return waited_ms >= esc_delay_ms_ ? nothing(bytes.size()) : need_more();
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
    // and a wait for its end as long as answers are due, and then for as long
    // as its bytes keep coming.
    const bool reply = is_reply_start(bytes);
    const int delay_ms = reply ? std::max(esc_delay_ms_, answer_due_ms_) : esc_delay_ms_;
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
            skipping_ = reply ? Skipping::REPLY : Skipping::SEQUENCE;
            return nothing(i + 1);
        }
    }
    if (waited_ms >= std::max(delay_ms, reply ? REPLY_PAUSE_MS : 0)) return nothing(bytes.size());
    DecodeResult more = need_more();
    more.settles_after_ms = delay_ms;
    if (reply) more.pause_ms = REPLY_PAUSE_MS;
    return more;
}

DecodeResult KeyDecoder::skip_overlong_sequence(std::span<const unsigned char> bytes) {
    const bool reply = skipping_ == Skipping::REPLY;
    std::size_t skipped = 0;
    DecodeResult dropped = nothing(0);
    dropped.continues_dropped = true;
    for (const unsigned char b : bytes) {
        if (reply ? (b >= 0x40 && b <= 0x7e) : is_final_byte(b)) {
            skipping_ = Skipping::NOTHING;
            dropped.consumed = skipped + 1;
            return dropped;
        }
        if (!is_parameter_byte(b) && !is_intermediate_byte(b) && !(reply && b == '$')) {
            skipping_ = Skipping::NOTHING;
            break;
        }
        ++skipped;
    }
    dropped.consumed = skipped;
    return dropped;
}

// A string too long to buffer, dropped up to its BEL or ST. An ESC that
// starts no ST ends it and is decoded next; one that may still start ST
// waits for the Escape delay, and is dropped with the string if nothing
// comes.
DecodeResult KeyDecoder::skip_overlong_string(std::span<const unsigned char> bytes, int waited_ms) {
    DecodeResult dropped = nothing(0);
    dropped.continues_dropped = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == BEL) {
            skipping_ = Skipping::NOTHING;
            dropped.consumed = i + 1;
            return dropped;
        }
        if (bytes[i] != ESC) continue;
        if (i + 1 == bytes.size()) {
            if (i > 0) {
                dropped.consumed = i;
                return dropped;
            }
            if (waited_ms < esc_delay_ms_) return need_more();
            skipping_ = Skipping::NOTHING;
            dropped.consumed = 1;
            return dropped;
        }
        skipping_ = Skipping::NOTHING;
        dropped.consumed = bytes[i + 1] == STRING_TERMINATOR_FINAL ? i + 2 : i;
        return dropped;
    }
    dropped.consumed = bytes.size();
    return dropped;
}

} // namespace keyecho
