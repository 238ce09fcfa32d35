// The grammar of the sequences a terminal sends: the bytes of each part,
// the modifier parameter, and the key or reply a complete sequence names.
// Used by the decoder (key_decoder.cpp), which finds where a sequence
// begins and ends and how long to wait for its rest.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "keys/escape_sequences.h"
#include "keys/key_decoder.h"
#include "keys/key_record.h"

namespace keyecho::sequence_grammar {

inline constexpr unsigned char ESC = 0x1b;
inline constexpr unsigned char BEL = 0x07;
inline constexpr unsigned char CSI_INTRODUCER = '[';
inline constexpr unsigned char SS3_INTRODUCER = 'O';
// A string ends with BEL or ST, which is ESC and this.
inline constexpr unsigned char STRING_TERMINATOR_FINAL = '\\';
// An X10 mouse report: ESC [ M and three bytes of any value.
inline constexpr unsigned char X10_MOUSE_FINAL = 'M';
inline constexpr std::size_t X10_MOUSE_LENGTH = 6;
// The bytes that start a UTF-8 character of more than one byte.
inline constexpr unsigned char UTF8_FIRST_LEAD = 0xc2;
inline constexpr unsigned char UTF8_LAST_LEAD = 0xf4;

// The strings a terminal replies with to a host's queries: OSC (a colour,
// a title), DCS (a setting), APC, PM and SOS. They end with BEL or ST.
inline bool is_string_introducer(unsigned char b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

// Parameter bytes: digits, ';' and the private markers.
inline bool is_parameter_byte(unsigned char b) { return b >= 0x30 && b <= 0x3f; }
// rxvt ends its Shift forms with '$', which the general grammar would take
// for an intermediate byte; no key sequence has a real intermediate.
inline bool is_intermediate_byte(unsigned char b) { return b >= 0x20 && b <= 0x2f && b != '$'; }
inline bool is_final_byte(unsigned char b) { return (b >= 0x40 && b <= 0x7e) || b == '$'; }

inline DecodeResult key(std::size_t consumed, const KeyRecord& record) {
    return {DecodeResult::KEY, consumed, record, {}};
}
inline DecodeResult nothing(std::size_t consumed) { return {DecodeResult::NOTHING, consumed, {}, {}}; }

inline bool is_private_marker(char c) { return c == '?' || c == '>' || c == '<' || c == '='; }

// ESC in front of a key is how terminals send Alt with it. The console gives
// such a key without its character, so it is looked up in the Alt column.
KeyRecord with_alt(KeyRecord record);

// A decimal number of at most max, digits only.
bool parse_number(std::string_view digits, int max, int& value);

// ESC '[' and a private marker start a terminal's reply, never a key.
bool is_reply_start(std::span<const unsigned char> bytes);

// A string under way: ESC and its introducer, arrived together.
bool is_string_start(std::span<const unsigned char> bytes);

// A complete sequence: takes out the modifier parameter, looks up the rest,
// in the terminal family's rows first. key_events: releases and repeats are
// told as such (KeyDecoder::report_key_events()); else a release gives
// nothing and a repeat is a press.
DecodeResult finish_sequence(std::span<const unsigned char> sequence, std::span<const EscapeSequence> family,
                             bool key_events = false);

// F1-F4 with a modifier as "\x1b[O", the modifier digits and SS3's letter
// (see escape_sequences.cpp): the length of that shape at the start of
// bytes, 0 when they cannot be it, INCOMPLETE while they may still be.
inline constexpr std::size_t INCOMPLETE = static_cast<std::size_t>(-1);
inline constexpr std::size_t CSI_O_LENGTH = 3;

std::size_t modifier_after_csi_o_length(std::span<const unsigned char> bytes);

// The key of that shape, looked up with the modifier taken out
// ("\x1b[O3P" as "\x1b[OP"). Where it is no key, only "\x1b[O" is dropped,
// as an unknown sequence: the bytes after it come through on their own.
DecodeResult modifier_after_csi_o_key(std::span<const unsigned char> sequence, std::span<const EscapeSequence> family,
                                      bool key_events = false);

} // namespace keyecho::sequence_grammar
