// Real threads that run one at a time and hand over only where the code under
// test lets them (its seams), as a sequence of choices decides, so that every
// run can be replayed; a depth-first walk over the choices visits every
// interleaving. For the explorer of the terminal's owner.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "support/parked_threads.h"

namespace keyecho {

// Unwinds every thread of a run once it has ended (the process died, a
// check failed).
struct RunEnded {};

// The choices of one run, replayed, then the next run's, depth first.
class Choices {
public:
    int choose(int options) {
        if (options <= 1) return 0;
        if (at_ == path_.size()) {
            path_.push_back(0);
            counts_.push_back(options);
        }
        counts_[at_] = options;
        return path_[at_++];
    }
    // False once every run has been made.
    bool next() {
        at_ = 0;
        while (!path_.empty() && path_.back() + 1 >= counts_.back()) {
            path_.pop_back();
            counts_.pop_back();
        }
        if (path_.empty()) return false;
        ++path_.back();
        return true;
    }

private:
    std::vector<int> path_;
    std::vector<int> counts_;
    std::size_t at_ = 0;
};

class InterleavedThreads {
public:
    struct Thread {
        std::function<void()> script;
        bool done = false;
        bool blocked = false;
        bool forever = false; // blocked for good: never woken
        int masked = 0;       // signals blocked (in a handler, or by the code)
        int in_owner = 0;     // inside the code under test
    };

    // first_done: run in the first thread once its script is done (the
    // process's exit), before the run ends with every thread in it. The
    // first thread is the caller of run(); the others are parked's.
    InterleavedThreads(ParkedThreads& parked, std::function<void()> first_done)
        : parked_(parked), first_done_(std::move(first_done)) {}
    InterleavedThreads(const InterleavedThreads&) = delete;
    InterleavedThreads& operator=(const InterleavedThreads&) = delete;

    // The thread running now (0 the first), in the threads of the run.
    static int current() { return me; }
    Thread& self() { return *threads_[static_cast<std::size_t>(me)]; }
    const std::vector<std::unique_ptr<Thread>>& threads() const { return threads_; }
    bool runnable(std::size_t i) const { return !threads_[i]->done && !threads_[i]->blocked; }

    // A thread that runs once handed over to.
    int spawn(std::function<void()> script) {
        auto thread = std::make_unique<Thread>();
        thread->script = std::move(script);
        threads_.push_back(std::move(thread));
        const int index = static_cast<int>(threads_.size()) - 1;
        if (index > 0) parked_.give(static_cast<std::size_t>(index), [this, index] { run_thread(index); });
        return index;
    }

    // Runs the threads, the first first (in the calling thread), until the
    // run ends with every one of them done.
    void run() { run_thread(0); }

    // Hands over to another thread and waits to be handed back to. Only the
    // thread handed over to runs on: the state of the run needs no lock.
    void switch_to(int next) {
        parked_.wake(static_cast<std::size_t>(next));
        parked_.park(static_cast<std::size_t>(me));
        if (ended_) throw RunEnded{};
    }

    // Waits to be woken, as by a byte in a pipe: a wake before the wait is
    // kept for it. False when no other thread can run to wake it.
    bool wait_for_wake() {
        if (wakes_ > 0) {
            --wakes_;
            return true;
        }
        self().blocked = true;
        const int next = next_runnable();
        if (next < 0) return false;
        switch_to(next);
        return true;
    }
    void wake_all() {
        ++wakes_;
        for (const auto& thread : threads_) thread->blocked = thread->forever;
    }
    // Blocks for good; false when no other thread can run.
    bool block_forever() {
        self().blocked = true;
        self().forever = true;
        const int next = next_runnable();
        if (next < 0) return false;
        switch_to(next);
        return true;
    }

    // Ends the run: every thread unwinds at its next hand-over.
    void end() { ended_ = true; }
    bool ended() const { return ended_; }
    // Whether the run ended with threads that nobody could wake.
    bool stuck() const { return stuck_; }

private:
    int next_runnable() const {
        for (std::size_t i = 0; i < threads_.size(); ++i)
            if (runnable(i)) return static_cast<int>(i);
        return -1;
    }
    int next_not_done() const {
        for (std::size_t i = 0; i < threads_.size(); ++i)
            if (!threads_[i]->done) return static_cast<int>(i);
        return -1;
    }

    void run_thread(int index) {
        me = index;
        try {
            if (!ended_) threads_[static_cast<std::size_t>(me)]->script();
            if (me == 0 && !ended_) {
                first_done_();
                end();
            }
        } catch (const RunEnded&) {}
        threads_[static_cast<std::size_t>(me)]->done = true;
        int next = ended_ ? -1 : next_runnable();
        if (!ended_ && next < 0) {
            stuck_ = next_not_done() >= 0;
            end();
        }
        // Once ended, the threads left unwind one after another, each
        // handing over to the next as it is done; the last wakes the first,
        // which waits in run() for them all.
        if (ended_) next = next_not_done();
        if (index == 0) {
            if (next < 0) return;
            parked_.wake(static_cast<std::size_t>(next));
            parked_.park(0);
            return;
        }
        // The last look at the run: whoever is woken may end it.
        parked_.wake(static_cast<std::size_t>(next >= 0 ? next : 0));
    }

    static inline thread_local int me = 0;

    ParkedThreads& parked_;
    std::function<void()> first_done_;
    std::vector<std::unique_ptr<Thread>> threads_;
    int wakes_ = 0;
    bool ended_ = false;
    bool stuck_ = false;
};

} // namespace keyecho
