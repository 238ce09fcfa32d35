// strace's summary of a run, read back and sorted into reads, writes, waits
// and the rest.
#include "bench/strace_counts.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace keyecho_bench {

namespace {

constexpr std::array<std::string_view, 4> READ_CALLS{"read", "readv", "pread64", "preadv"};
constexpr std::array<std::string_view, 4> WRITE_CALLS{"write", "writev", "pwrite64", "pwritev"};
constexpr std::array<std::string_view, 6> WAIT_CALLS{"select", "pselect6",   "poll",
                                                     "ppoll",  "epoll_wait", "epoll_pwait"};

template <std::size_t N> bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

SyscallCount operator-(const SyscallCount& a, const SyscallCount& b) {
    return {a.reads - b.reads, a.writes - b.writes, a.waits - b.waits, a.other - b.other};
}

bool strace_works() {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("strace", "strace", "-f", "-qq", "-c", "-o", "/dev/null", "--", "true", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One row per system call, the number of calls in its fourth column and the
// call's name in its last.
SyscallCount read_strace_summary(const std::string& path) {
    std::ifstream in(path);
    SyscallCount count;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        // Headings, rules and the total row are not calls.
        if (fields.size() < 5 || !std::isdigit(static_cast<unsigned char>(fields[0][0])) || fields.back() == "total")
            continue;
        const long calls = std::strtol(fields[3].c_str(), nullptr, 10);
        const std::string& name = fields.back();
        long& kind = one_of(READ_CALLS, name)    ? count.reads
                     : one_of(WRITE_CALLS, name) ? count.writes
                     : one_of(WAIT_CALLS, name)  ? count.waits
                                                 : count.other;
        kind += calls;
    }
    return count;
}

} // namespace keyecho_bench
