// The system calls of one run, as strace -c counts them, by kind.
#pragma once

#include <string>

namespace keyecho_bench {

struct SyscallCount {
    long reads = 0;
    long writes = 0;
    long waits = 0;
    long other = 0;
    long total() const { return reads + writes + waits + other; }
};

SyscallCount operator-(const SyscallCount& a, const SyscallCount& b);

// Whether strace is there and may trace a child here (containers may not
// allow it).
bool strace_works();

// The summary strace -c wrote to path, by kind.
SyscallCount read_strace_summary(const std::string& path);

} // namespace keyecho_bench
