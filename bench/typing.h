// Keys typed into a session, and the time until what they bring back: one
// letter and its echo, the Escape key, a burst of keys as fast as the
// terminal takes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bench/pty_session.h"

namespace keyecho_bench {

// Backspace as terminals send it. keyecho holds at most 510 characters; the
// latency keys stay far below that because each one is taken back by a
// Backspace before the next.
inline constexpr char ERASE = 127;
inline constexpr char ESC = 0x1b;

// Types keys letters, one at a time, from the letter first_key after 'a'
// (round the alphabet): the time from each letter to its echo (us) goes to
// us; each is then taken back by a Backspace whose erase must be back before
// the next letter goes out.
void type_letters(Session& session, int keys, int first_key, std::vector<double>& us);

// Types the Escape key (escape_key: the bytes the terminal sends for it):
// the time to its echo (ms) goes to ms; then it is taken back like a letter.
void type_escape(Session& session, std::vector<double>& ms, std::string_view escape_key = {&ESC, 1});

// A paste or very fast typing of keys keys: characters, cursor and function
// keys in the sequences terminals send, erases and Enters; then the end key
// '~'.
std::string make_burst(int keys);

// The same keys for the key inspector, ended by Ctrl+C twice.
std::string inspector_burst(int keys);

// Writes the whole burst as fast as the terminal takes it while reading the
// output, until keyecho's closing prompt or the reference's last echo; keys
// per second. For keyecho, checks that the whole burst went through its key
// loop.
double type_burst(Session& session, const std::string& burst, int keys);

// Writes the whole burst as fast as the terminal takes it while reading the
// output, until the program has written a whole line (what it read, as it
// counts it): keys per second. The line, without its line end, goes to line.
double type_burst_to_line(Session& session, const std::string& burst, int keys, std::string& line);

// Writes bytes as fast as the terminal takes them while reading whatever
// comes back, until the program has closed the terminal.
void type_until_end(Session& session, std::string_view bytes);

} // namespace keyecho_bench
