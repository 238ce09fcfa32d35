// Runs inside a real terminal window for the real-terminal key tests: reads
// key codes through keyecho's key input and writes each one to the file named
// by its argument as a decimal line, flushed at once, so that the driver
// outside the terminal can watch the codes arrive. The first line is "ready"
// with the recorder's process id ("ready 1234"), written once the key input
// owns the terminal. Ends when reading fails for good (the window closed: the
// terminal hung up) or on SIGTERM, the terminal given back either way.
#include <cstdio>

#include <unistd.h>

#include <keyecho/console.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: code_recorder CODES_FILE\n");
        return 2;
    }
    std::FILE* codes = std::fopen(argv[1], "w");
    if (codes == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    // The first use of the key input opens the terminal and puts it in raw
    // mode; keys typed from now on reach read_key().
    keyecho::key_waiting();
    std::fprintf(codes, "ready %ld\n", static_cast<long>(getpid()));
    std::fflush(codes);
    for (int code = keyecho::read_key(); code != -1; code = keyecho::read_key()) {
        std::fprintf(codes, "%d\n", code);
        std::fflush(codes);
    }
    keyecho::close_console_input();
    std::fclose(codes);
    return 0;
}
