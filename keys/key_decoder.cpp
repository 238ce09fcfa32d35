// The decoder (see key_decoder.h): where a key, a reply or a string begins
// and ends in the bytes, how long an incomplete one waits for its rest, and
// bytes that came late. What a complete sequence means is the grammar's
// (sequence_grammar.h).
#include "keys/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "keys/answer_shapes.h"
#include "keys/escape_sequences.h"
#include "keys/extended_keys.h"
#include "keys/sequence_grammar.h"
#include "keys/us_keyboard.h"

namespace keyecho {

using namespace sequence_grammar;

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
        return finish_sequence(bytes.first(4), family_, key_events_);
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
        return modifier_after_csi_o_key(bytes.first(length), family_, key_events_);
    }

    // A terminal's reply: its own grammar ('$' is an intermediate byte there),
    // and a wait for its end as long as answers are due, and then for as long
    // as its bytes keep coming.
    const bool reply = is_reply_start(bytes);
    const int delay_ms = reply ? std::max(esc_delay_ms_, answer_due_ms_) : esc_delay_ms_;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        const bool final_byte = introducer == CSI_INTRODUCER && !reply ? is_final_byte(b) : (b >= 0x40 && b <= 0x7e);
        if (final_byte) return finish_sequence(bytes.first(i + 1), family_, key_events_);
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
