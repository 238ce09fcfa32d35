// The character tally: class counts of every character the dialogue holds.
#pragma once

#include <cstdio>

namespace keyecho {

struct CharTally {
    int lowercase = 0;
    int digits = 0;
    int punctuation = 0;
    int alphabetic = 0; // upper and lower case; uppercase is alphabetic - lowercase
};

// Raises each counter whose ASCII class holds ch. Bytes 128-255, control
// bytes and the space belong to no class.
void tally_add(CharTally& tally, unsigned char ch);

// Prints the detailed report lines.
void tally_report(const CharTally& tally, std::FILE* out);

} // namespace keyecho
