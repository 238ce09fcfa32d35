// What every mode of keyecho writes alike: its lines in columns, the end of
// a run that has no console to read keys from, and of one whose output could
// not be written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace keyecho {

// Pads line with spaces up to column, and by one space at least, so that a
// field too long for its column still stands apart from the next.
void pad_to(std::string& line, std::size_t column);

// Pads line with spaces up to column, and by two spaces at least: fields
// that may hold spaces themselves ("arrives as Page Up") stay apart, for a
// reader and for a program that splits the line.
void pad_apart(std::string& line, std::size_t column);

// text cut to fit within columns (each UTF-8 character taking one), ending
// in "..." where it was cut.
std::string shortened(const std::string& text, std::size_t columns);

// text broken at spaces into lines of fewer than columns characters, each
// after the first indented by indent spaces; a word longer than a line is
// broken where the line ends.
std::vector<std::string> wrapped(const std::string& text, std::size_t columns, std::size_t indent);

// Says on err that there is no console to read keys from; returns the exit
// status that ends the run with it, 1.
int report_no_console(std::FILE* err);

// Flushes a stream, keeping the reason when it fails: the first one for
// report_output_failure(), as later calls overwrite errno.
void flush_output(std::FILE* out);

// Flushes out, and says on err when it, or any write to it before, failed
// (a full disk, a closed descriptor, a pipe with no reader and SIGPIPE
// ignored): returns the exit status that ends the run then, 1. The run
// itself has gone to its end all the same. A run that failed already
// (status not 0, its reason told) says nothing more: output to a terminal
// that has gone fails for the same reason.
int report_output_failure(std::FILE* out, std::FILE* err, int status);

} // namespace keyecho
