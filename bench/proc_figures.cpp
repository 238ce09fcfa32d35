// Figures of a program and of the machine, read from /proc.
#include "bench/proc_figures.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench/failure.h"
#include "bench/timing.h"

namespace keyecho_bench {

// Copies the stream to its end instead of asking for a size, since files in /proc report a length
// of 0.
std::string read_proc(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long status_field(pid_t pid, std::string_view name) {
    const std::string status = read_proc(pid, "status");
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        // The colon must follow the name directly, so a longer name with the same beginning does
        // not match; the size test keeps that index inside the line. From "VmHWM:   3120 kB"
        // strtol skips the blanks, stops at the unit and returns 3120.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':')
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
    return -1;
}

// The process may have exited but must not be reaped yet: key_to_exit samples between the two,
// while /proc still has its entry.
CpuSample sample_cpu(pid_t pid) {
    CpuSample sample;
    const std::string stat = read_proc(pid, "stat");
    // The command name may itself hold blanks and brackets, so the last ')' ends it: in "42 (a) b)
    // S 1" the fields start at S.
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) fail("cannot read /proc/" + std::to_string(pid) + "/stat");
    // Fields after the command name start at field 3 (state); utime is 14.
    std::istringstream fields(stat.substr(after_name + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
    }
    // 3 user and 2 system ticks at 100 a second make 50 ms.
    sample.cpu_ms = static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::istringstream schedstat(read_proc(pid, "schedstat"));
    unsigned long long run_ns = 0;
    // The first number is the time run. If the file is missing or empty the read fails and
    // have_run_ns stays false.
    if (schedstat >> run_ns) {
        sample.run_ns = static_cast<double>(run_ns);
        sample.have_run_ns = true;
    }
    sample.voluntary = status_field(pid, "voluntary_ctxt_switches");
    sample.involuntary = status_field(pid, "nonvoluntary_ctxt_switches");
    return sample;
}

// Returns without a word after the second is up, so a caller cannot tell a sleeper from a busy
// process.
void wait_until_asleep(pid_t pid) {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds{1};
    while (Clock::now() < give_up) {
        const std::string stat = read_proc(pid, "stat");
        const std::size_t after_name = stat.rfind(')');
        if (after_name != std::string::npos && after_name + 2 < stat.size() && stat[after_name + 2] == 'S') return;
        // With no descriptors this is just a 1 ms sleep between looks.
        poll(nullptr, 0, 1);
    }
}

std::vector<std::string> mapped_libraries(pid_t pid) {
    std::istringstream maps(read_proc(pid, "maps"));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.rfind('/');
        // Searching from the last slash ignores ".so" in directory names; anonymous mappings have
        // no slash.
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
        names.push_back(line.substr(slash + 1));
    }
    // A library is mapped in several pieces and so listed repeatedly. unique() drops only
    // neighbours, hence the sort, which missing_from also relies on.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The second list must be sorted for the binary search; the first only sets the order of the text.
// {a, b, c} against {b} gives "a, c".
std::string missing_from(const std::vector<std::string>& these, const std::vector<std::string>& those) {
    std::string text;
    for (const std::string& name : these)
        if (!std::binary_search(those.begin(), those.end(), name)) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            // Skips the colon and one blank; the bound keeps substr from throwing on a line that
            // ends at the colon.
            if (colon != std::string::npos && colon + 2 <= line.size()) return line.substr(colon + 2);
        }
    }
    return "unknown CPU";
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace keyecho_bench
