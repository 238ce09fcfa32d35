// A run the benchmark cannot finish: it says why and ends, taking down every
// program it started that is still running. The exit status 2 says that
// the programs could not be driven to the end; no figure ever fails a run.
#pragma once

#include <sys/types.h>

#include <string>

namespace keyecho_bench {

[[noreturn]] void fail(const std::string& what);

// The programs a failure takes down: started and not yet reaped.
void track_child(pid_t pid);
void forget_child(pid_t pid);

} // namespace keyecho_bench
