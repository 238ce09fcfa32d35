// Real threads that run one at a time and hand over only where the code under
// test lets them (its seams), as a sequence of choices decides, so that every
// run can be replayed; a depth-first walk over the choices visits every
// interleaving. For the explorer of the terminal's owner.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
        std::thread thread;
        bool done = false;
        bool blocked = false;
        bool forever = false; // blocked for good: never woken
        int masked = 0;       // signals blocked (in a handler, or by the code)
        int in_owner = 0;     // inside the code under test
    };

    // first_done: run in the first thread once its script is done (the
    // process's exit), before the run ends with every thread in it.
    explicit InterleavedThreads(std::function<void()> first_done) : first_done_(std::move(first_done)) {}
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
        // Under the lock: threads ending a run look through the list.
        std::lock_guard lock(mutex_);
        threads_.push_back(std::move(thread));
        const int index = static_cast<int>(threads_.size()) - 1;
        threads_.back()->thread = std::thread([this, index] { run_thread(index); });
        return index;
    }

    // Runs the threads, the first first, until the run ends.
    void run() {
        std::unique_lock lock(mutex_);
        started_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return finished_; });
        lock.unlock();
        for (const auto& thread : threads_) thread->thread.join();
    }

    // Hands over to another thread and waits to be handed back to.
    void switch_to(int next) {
        std::unique_lock lock(mutex_);
        current_ = next;
        changed_.notify_all();
        changed_.wait(lock, [&] { return current_ == me || ended_; });
        if (ended_) throw RunEnded{};
    }

    // Waits to be woken, as by a byte in a pipe: a wake before the wait is
    // kept for it. False when no other thread can run to wake it.
    bool wait_for_wake() {
        int next = -1;
        {
            std::lock_guard lock(mutex_);
            if (wakes_ > 0) {
                --wakes_;
                return true;
            }
            self().blocked = true;
            next = next_runnable();
        }
        if (next < 0) return false;
        switch_to(next);
        return true;
    }
    void wake_all() {
        std::lock_guard lock(mutex_);
        ++wakes_;
        for (const auto& thread : threads_) thread->blocked = thread->forever;
    }
    // Blocks for good; false when no other thread can run.
    bool block_forever() {
        int next = -1;
        {
            std::lock_guard lock(mutex_);
            self().blocked = true;
            self().forever = true;
            next = next_runnable();
        }
        if (next < 0) return false;
        switch_to(next);
        return true;
    }

    // Ends the run: every thread unwinds at its next hand-over.
    void end() {
        std::lock_guard lock(mutex_);
        end_locked();
    }
    bool ended() const { return ended_; }
    // Whether the run ended with threads that nobody could wake.
    bool stuck() const { return stuck_; }

private:
    int next_runnable() const {
        for (std::size_t i = 0; i < threads_.size(); ++i)
            if (runnable(i)) return static_cast<int>(i);
        return -1;
    }

    void end_locked() {
        ended_ = true;
        finished_ = std::all_of(threads_.begin(), threads_.end(), [](const auto& t) { return t->done; });
        changed_.notify_all();
    }

    void run_thread(int index) {
        me = index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return (started_ && current_ == me) || ended_; });
        }
        try {
            if (!ended_) threads_[static_cast<std::size_t>(me)]->script();
            if (me == 0 && !ended_) {
                first_done_();
                end();
            }
        } catch (const RunEnded&) {}
        std::lock_guard lock(mutex_);
        threads_[static_cast<std::size_t>(me)]->done = true;
        if (ended_) {
            end_locked();
            return;
        }
        const int next = next_runnable();
        if (next >= 0) {
            current_ = next;
            changed_.notify_all();
            return;
        }
        stuck_ = std::any_of(threads_.begin(), threads_.end(), [](const auto& t) { return !t->done; });
        end_locked();
    }

    static inline thread_local int me = 0;

    std::function<void()> first_done_;
    std::vector<std::unique_ptr<Thread>> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int current_ = 0;
    int wakes_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool finished_ = false;
    bool stuck_ = false;
};

} // namespace keyecho
