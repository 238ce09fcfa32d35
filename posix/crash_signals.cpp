// Crashes on POSIX systems (see crash_signals.h).
#include "posix/crash_signals.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include "posix/signals.h"

namespace keyecho::crash_signals {

namespace {

// A fault noted by the handler of the thread that took it.
struct CrashRecord {
    std::atomic<long> thread{0}; // 0: free
    siginfo_t info{};
};
// Enough for crashes on as many threads at once; a thread finding none free
// dies of its crash all the same, as raised.
std::array<CrashRecord, 8> crash_records;
static_assert(std::atomic<long>::is_always_lock_free, "used from signal handlers");

CrashRecord* crash_record_of(long thread) {
    for (CrashRecord& record : crash_records)
        if (record.thread.load() == thread) return &record;
    return nullptr;
}

} // namespace

bool is_crash(int signal_number) {
    switch (signal_number) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
        return true;
    default:
        return false;
    }
}

// Linux lets a process send itself a signal with any information, the
// kernel's codes too; elsewhere a crash is raised, with a code of its own.
void resend(int signal_number) {
#if defined(__linux__) && defined(SYS_rt_tgsigqueueinfo)
    const long thread = current_thread();
    if (CrashRecord* record = crash_record_of(thread); record != nullptr && record->info.si_signo == signal_number) {
        if (syscall(SYS_rt_tgsigqueueinfo, getpid(), thread, signal_number, &record->info) == 0) {
            signals::unblock(signal_number);
            return;
        }
    }
#endif
    signals::unblock(signal_number);
    raise(signal_number);
}

void die_of(int signal_number) {
    signals::set_default(signal_number);
    resend(signal_number);
}

void note_crash(const siginfo_t* info) {
    if (info == nullptr) return;
    const long thread = current_thread();
    for (CrashRecord& record : crash_records) {
        long free = 0;
        if (record.thread.compare_exchange_strong(free, thread)) {
            record.info = *info;
            return;
        }
    }
}

void forget_crash() {
    if (CrashRecord* record = crash_record_of(current_thread()); record != nullptr) record->thread.store(0);
}

long current_thread() {
#if defined(__linux__)
    return static_cast<long>(syscall(SYS_gettid));
#else
    return reinterpret_cast<long>(pthread_self());
#endif
}

void await_death() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    for (;;) sigsuspend(&all);
}

} // namespace keyecho::crash_signals
