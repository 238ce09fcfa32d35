// The escape sequences terminals send for keys without a character.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "keys/named_keys.h"

namespace keyecho {

struct EscapeSequence {
    std::string_view bytes;
    NamedKey key;
    std::uint32_t modifiers; // control-key state the sequence itself implies
};

// Whether term (the TERM environment variable) names a terminal of the
// family: the family's name itself or that name, '-' and more, as in
// "rxvt-unicode-256color" for rxvt.
bool of_family(std::string_view term, std::string_view family);

// The rows a terminal family (named by term, as TERM; null when unset) sends
// for other keys than the general table says; empty for most terminals.
std::span<const EscapeSequence> family_sequences(const char* term);

// The rows of a terminal that sends Ctrl with the arrows in the other
// cursor-key mode ("\x1bOA" for Ctrl+Up while Up is "\x1b[A"); only for a
// terminal whose answers name it as one, with normal cursor keys set.
std::span<const EscapeSequence> ctrl_flips_arrows_sequences();

// The row for a sequence in its plain form, or null for an unknown sequence;
// the family's rows come first. Sequences with an xterm ";m" modifier
// parameter are looked up with that parameter taken out (see
// key_decoder.cpp): "\x1b[1;5A" as "\x1b[A".
const EscapeSequence* find_escape_sequence(std::string_view bytes, std::span<const EscapeSequence> family = {});

} // namespace keyecho
