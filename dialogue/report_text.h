// What every mode of keyecho writes alike: its lines in columns, and the
// end of a run that has no console to read keys from.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace keyecho {

// Pads line with spaces up to column, and by one space at least, so that a
// field too long for its column still stands apart from the next.
void pad_to(std::string& line, std::size_t column);

// Says on err that there is no console to read keys from; returns the exit
// status that ends the run with it, 1.
int report_no_console(std::FILE* err);

} // namespace keyecho
