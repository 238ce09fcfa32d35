// What a test wrote to a temporary file standing in for an output stream.
#pragma once

#include <cstdio>
#include <string>

namespace keyecho::testing {

// Everything written to file, read back from its start; the file is closed.
inline std::string read_back(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

} // namespace keyecho::testing
