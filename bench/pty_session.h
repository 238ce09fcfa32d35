// The harness: one run of a program on a pseudo-terminal of its own, driven
// as a user and a terminal would, with the moments that the figures are
// made of (its prompt, the terminal going raw, its end) seen as they come.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "bench/timing.h"

namespace keyecho_bench {

// The program under test and what it writes back for the keys the
// benchmark types.
struct Program {
    const char* name;
    std::string path;
    bool is_keyecho;
    std::string erase_echo;    // what a Backspace (byte 127) brings back
    std::string escape_echo;   // what the Escape key (byte 27) brings back
    std::string prompt_end;    // how its prompt ends, after the first line
    std::string argument = {}; // its one argument, if any
};

// What keyecho writes once it has ended its text and waits for the last key.
inline constexpr std::string_view KEYECHO_LAST_PROMPT = "Press any key to continue...";
// How a plain terminal answers keyecho's first questions: device attributes
// alone, which ends the conversation with nothing turned on and no answer
// left due.
inline constexpr std::string_view PLAIN_ANSWERS = "\x1b[?6c";

// The master is in packet mode, so the moment the program takes the
// terminal out of its cooked mode is seen (every program here turns off
// flow control then); keys are written only after that, never into a
// terminal that would echo them itself.
class Session {
public:
    // trace_to: run the program under strace, its count of system calls
    // going to this file.
    explicit Session(const Program& program, std::string trace_to = {});
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Stops a program still running.
    ~Session();

    pid_t pid() const { return pid_; }
    int master() const { return master_; }
    const Program& program() const { return program_; }

    // Time from the start to the end of the first prompt line, and waits
    // until the terminal is in raw mode. keyecho's questions are answered
    // as the terminal given by answers would.
    Clock::duration wait_until_ready(std::string_view answers = PLAIN_ANSWERS);

    // For a program that ends by itself: answers keyecho's questions as soon
    // as they have come (unless answers is empty: a terminal that never
    // answers), and returns the time from the program's start to its exit.
    Clock::duration time_to_exit(std::string_view answers);

    // Reads what the program has written so far, without waiting.
    void drain();

    // Lets the program run for a while, reading what it writes.
    void run_for(Clock::duration span);

    // The end of a program that ends at a key: from the key to the moment it
    // has exited, and its own time on a CPU meanwhile (schedstat, read from
    // the exited process before it is reaped; 0 without schedstat).
    struct End {
        Clock::duration wall{};
        double cpu_us = 0;
    };

    // For a program that ends at a key: types key and measures its end.
    End key_to_exit(std::string_view key);

    // Reads what the program writes until it has exited, and returns when
    // it did; the program is left to be reaped.
    Clock::time_point wait_for_end(Clock::time_point deadline);

    // Writes all of bytes; small writes, a pseudo-terminal takes them at once.
    void send(std::string_view bytes);

    // Reads until the output holds needle; keeps what came after it.
    void expect(std::string_view needle, Clock::time_point deadline, const char* what);

    // Reads exactly n bytes of output.
    std::string take(std::size_t n, Clock::time_point deadline, const char* what);

    // One read of whatever output has come, waiting until deadline. Appends
    // to the pending output unless sink is given (which counts the bytes
    // instead); false on time-out or end.
    bool read_some(Clock::time_point deadline, std::size_t* sink = nullptr);

    // The output read and not yet taken.
    std::string& pending() { return pending_; }

    // Peak resident memory so far, in KiB.
    long peak_kib() const;

    // Ends the program the way a user would and waits for it; returns its
    // peak resident memory, read just before its last key. After a burst the
    // end key has gone out already (and keyecho's closing prompt is read).
    long finish(bool end_key_sent = false);

private:
    void start();
    // Reaps the ended program; fails the run unless it exited with status 0.
    void wait_for_exit(Clock::time_point deadline);

    const Program& program_;
    std::string trace_to_;
    int master_ = -1;
    pid_t pid_ = -1;
    Clock::time_point started_;
    Clock::time_point prompt_seen_;
    bool prompt_seen_once_ = false;
    bool raw_seen_ = false;
    std::string pending_;
};

} // namespace keyecho_bench
