// Sequence grammar: ESC '[' (CSI) or ESC 'O' (SS3), parameter bytes, then a
// final byte. xterm's ";m" parameter carries the modifiers of any key; rxvt
// puts them in the final byte instead, and the sequence table has those
// forms as rows of their own.
#include "console/key_decoder.h"

#include <array>
#include <string_view>

#include "console/escape_sequences.h"
#include "console/us_keyboard.h"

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

DecodeResult key(std::size_t consumed, const KeyRecord& record) { return {DecodeResult::KEY, consumed, record}; }
DecodeResult nothing(std::size_t consumed) { return {DecodeResult::NOTHING, consumed, {}}; }
DecodeResult need_more() { return {DecodeResult::NEED_MORE, 0, {}}; }

// ESC in front of a key is how terminals send Alt with it. The console gives
// such a key without its character, so it is looked up in the Alt column.
KeyRecord with_alt(KeyRecord record) {
    record.character = 0;
    record.control_state |= LEFT_ALT_PRESSED;
    return record;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
bool modifiers_from_parameter(std::string_view digits, std::uint32_t& state) {
    if (digits.empty() || digits.size() > 2) return false;
    int m = 0;
    for (const char d : digits) {
        if (d < '0' || d > '9') return false;
        m = m * 10 + (d - '0');
    }
    if (m < 1 || m > 16) return false;
    const int bits = m - 1;
    state = 0;
    if (bits & 1) state |= SHIFT_PRESSED;
    if (bits & (2 | 8)) state |= LEFT_ALT_PRESSED;
    if (bits & 4) state |= LEFT_CTRL_PRESSED;
    return true;
}

// A complete sequence: takes out the modifier parameter, looks up the rest.
DecodeResult finish_sequence(std::span<const unsigned char> sequence) {
    const std::size_t length = sequence.size();
    const auto introducer = static_cast<char>(sequence[1]);
    const auto final_byte = static_cast<char>(sequence[length - 1]);
    const std::string_view parameters(reinterpret_cast<const char*>(sequence.data()) + 2, length - 3);

    std::string_view key_parameter = parameters;
    std::uint32_t modifiers = 0;
    if (const std::size_t semicolon = parameters.find(';'); semicolon != std::string_view::npos) {
        key_parameter = parameters.substr(0, semicolon);
        if (!modifiers_from_parameter(parameters.substr(semicolon + 1), modifiers)) return nothing(length);
        if (key_parameter == "1" && final_byte != '~') key_parameter = {}; // "\x1b[1;5A" means "\x1b[A"
    } else if (introducer == SS3_INTRODUCER && !parameters.empty()) {
        // Older xterm: "\x1bO5P" for Ctrl+F1.
        if (!modifiers_from_parameter(parameters, modifiers)) return nothing(length);
        key_parameter = {};
    }

    std::array<char, MAX_SEQUENCE_BYTES> plain{};
    std::size_t plain_length = 0;
    plain[plain_length++] = static_cast<char>(ESC);
    plain[plain_length++] = introducer;
    for (const char c : key_parameter) plain[plain_length++] = c;
    plain[plain_length++] = final_byte;

    const EscapeSequence* row = find_escape_sequence({plain.data(), plain_length});
    if (row == nullptr) return nothing(length);
    KeyRecord record;
    record.scan_code = row->key.scan_code;
    record.control_state = row->modifiers | modifiers | (row->key.enhanced ? ENHANCED_KEY : 0);
    // A keypad key with Ctrl or Alt comes without its character, as on the console.
    const bool ctrl_or_alt = (record.control_state & (LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED)) != 0;
    record.character = ctrl_or_alt ? 0 : row->key.character;
    return key(length, record);
}

} // namespace

KeyRecord KeyDecoder::key_for_byte(unsigned char byte) const {
    if (byte == erase_char_) {
        // The terminal sends its erase character (usually 127) for the
        // Backspace key; the console reports Backspace as 8.
        KeyRecord backspace = key_typing_byte('\b');
        backspace.scan_code = 14;
        backspace.control_state = 0;
        return backspace;
    }
    return key_typing_byte(byte);
}

DecodeResult KeyDecoder::decode(std::span<const unsigned char> bytes, int waited_ms) {
    if (skipping_overlong_) {
        const DecodeResult skipped = skip_overlong_sequence(bytes);
        if (skipped.consumed > 0) return skipped;
    }
    if (bytes[0] != ESC) return key(1, key_for_byte(bytes[0]));
    return decode_escape(bytes, waited_ms >= ESC_DELAY_MS);
}

DecodeResult KeyDecoder::decode_escape(std::span<const unsigned char> bytes, bool settle) {
    const KeyRecord escape_key = key_typing_byte(ESC);
    if (bytes.size() == 1) return settle ? key(1, escape_key) : need_more();
    const unsigned char next = bytes[1];
    if (next == CSI_INTRODUCER || next == SS3_INTRODUCER) return decode_sequence(bytes, settle);
    if (next == ESC) {
        // Alt with a key that sends a sequence (rxvt), or Alt+Escape.
        if (bytes.size() == 2) return settle ? key(2, with_alt(escape_key)) : need_more();
        if (bytes[2] == CSI_INTRODUCER || bytes[2] == SS3_INTRODUCER) {
            DecodeResult inner = decode_sequence(bytes.subspan(1), settle);
            if (inner.status == DecodeResult::NEED_MORE) return inner;
            inner.consumed += 1;
            if (inner.status == DecodeResult::KEY) inner.record = with_alt(inner.record);
            return inner;
        }
        return key(2, with_alt(escape_key));
    }
    // Bytes 128-255 are no key of a US keyboard: the ESC stands alone, and
    // the byte comes through on its own.
    if (next >= 0x80) return key(1, escape_key);
    return key(2, with_alt(key_for_byte(next)));
}

DecodeResult KeyDecoder::decode_sequence(std::span<const unsigned char> bytes, bool settle) {
    const unsigned char introducer = bytes[1];
    // ESC '[' or ESC 'O' with nothing after it in time is Alt with that key.
    if (bytes.size() == 2) return settle ? key(2, with_alt(key_for_byte(introducer))) : need_more();

    // The Linux console's F1-F5: ESC '[' '[' and one letter.
    if (introducer == CSI_INTRODUCER && bytes[2] == '[') {
        if (bytes.size() < 4) return settle ? nothing(bytes.size()) : need_more();
        if (bytes[3] < 0x40 || bytes[3] > 0x7e) return nothing(3);
        return finish_sequence(bytes.first(4));
    }

    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        const bool final_byte = introducer == CSI_INTRODUCER ? is_final_byte(b) : (b >= 0x40 && b <= 0x7e);
        if (final_byte) return finish_sequence(bytes.first(i + 1));
        const bool inside = is_parameter_byte(b) || (introducer == CSI_INTRODUCER && is_intermediate_byte(b));
        // A byte that cannot be part of a sequence ends it unfinished; the
        // byte itself is decoded next, so a key typed after it is kept.
        if (!inside) return nothing(i);
        if (i + 1 == MAX_SEQUENCE_BYTES) {
            skipping_overlong_ = true;
            return nothing(i + 1);
        }
    }
    return settle ? nothing(bytes.size()) : need_more();
}

DecodeResult KeyDecoder::skip_overlong_sequence(std::span<const unsigned char> bytes) {
    std::size_t skipped = 0;
    for (const unsigned char b : bytes) {
        if (is_final_byte(b)) {
            skipping_overlong_ = false;
            return nothing(skipped + 1);
        }
        if (!is_parameter_byte(b) && !is_intermediate_byte(b)) {
            skipping_overlong_ = false;
            break;
        }
        ++skipped;
    }
    return nothing(skipped);
}

} // namespace keyecho
