// Writing a sequence to the terminal whole: its descriptor is non-blocking,
// and a terminal slow to read would otherwise be left with half a sequence,
// which it would then read together with whatever comes next.
#pragma once

#include <string_view>

namespace keyecho {

// Writes bytes whole to a non-blocking descriptor, waiting in poll() while
// it is full, but no longer than a bound (a quarter of a second): a terminal
// that reads nothing must not hold up a signal that ends the process.
// Async-signal-safe. False when the bytes could not all be written.
bool write_whole(int fd, std::string_view bytes);

} // namespace keyecho
