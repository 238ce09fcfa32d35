// The end of a run that failed, and the programs it takes down.
#include "bench/failure.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace keyecho_bench {

namespace {

std::vector<pid_t> running_children;

} // namespace

void fail(const std::string& what) {
    std::fprintf(stderr, "keyecho_bench: %s\n", what.c_str());
    for (const pid_t pid : running_children) kill(pid, SIGKILL);
    for (const pid_t pid : running_children) waitpid(pid, nullptr, 0);
    std::exit(2);
}

void track_child(pid_t pid) { running_children.push_back(pid); }

void forget_child(pid_t pid) {
    running_children.erase(std::remove(running_children.begin(), running_children.end(), pid), running_children.end());
}

} // namespace keyecho_bench
