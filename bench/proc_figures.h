// What /proc tells of a running program (Linux only): its CPU time, context
// switches and peak memory, whether it sleeps, the libraries it maps; and of
// the machine the figures were taken on.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace keyecho_bench {

// The text of /proc/PID/file; empty when it cannot be read.
std::string read_proc(pid_t pid, const char* file);

// A "Name:   value" line of /proc/PID/status, or -1.
long status_field(pid_t pid, std::string_view name);

struct CpuSample {
    double cpu_ms = 0; // utime + stime, in clock ticks' resolution
    double run_ns = 0; // time on a CPU from schedstat, if the kernel keeps it
    bool have_run_ns = false;
    long voluntary = 0; // context switches: sleeps, i.e. wake-ups
    long involuntary = 0;
};

CpuSample sample_cpu(pid_t pid);

// Waits (up to a second) until the process sleeps: a program seen ready
// may still be on its way to its wait, and that last step would count as
// a wake-up in what follows.
void wait_until_asleep(pid_t pid);

// The shared libraries a process has mapped, by file name, sorted.
std::vector<std::string> mapped_libraries(pid_t pid);

// The names in one sorted list and not in the other, or "none".
std::string missing_from(const std::vector<std::string>& these, const std::vector<std::string>& those);

// The machine: its processor's model name, and its load averages over 1, 5
// and 15 minutes.
std::string cpu_model();
std::string load_average();

} // namespace keyecho_bench
