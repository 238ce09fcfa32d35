// Real threads kept from one run of the explorer to the next, each parked on
// a semaphore of its own until it is handed a job or handed over to. Making
// a thread for every thread of every run cost more than the runs themselves;
// and a semaphore per thread wakes exactly the one handed over to, where a
// shared condition variable woke them all to see whose turn it was.
// Slot 0 is the calling thread's: it parks, but has no thread made for it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace keyecho {

class ParkedThreads {
public:
    ParkedThreads() { slots_.push_back(std::make_unique<Slot>()); }
    ParkedThreads(const ParkedThreads&) = delete;
    ParkedThreads& operator=(const ParkedThreads&) = delete;
    ~ParkedThreads() {
        quitting_ = true;
        for (std::size_t i = 1; i < slots_.size(); ++i) slots_[i]->turn.release();
        for (std::size_t i = 1; i < slots_.size(); ++i) slots_[i]->thread.join();
    }

    // What slot's thread runs when next woken, its thread made if there is
    // none yet. Only while that thread is parked between jobs.
    void give(std::size_t slot, std::function<void()> job) {
        while (slots_.size() <= slot) {
            slots_.push_back(std::make_unique<Slot>());
            Slot& made = *slots_.back();
            made.thread = std::thread([this, &made] { serve(made); });
        }
        slots_[slot]->job = std::move(job);
    }

    // Lets slot's thread go on (or start its job); each wake meets one park.
    void wake(std::size_t slot) { slots_[slot]->turn.release(); }
    // The calling thread, slot's own, waits to be woken.
    void park(std::size_t slot) { slots_[slot]->turn.acquire(); }

private:
    struct Slot {
        std::binary_semaphore turn{0};
        std::function<void()> job;
        std::thread thread;
    };

    void serve(Slot& slot) const {
        for (;;) {
            slot.turn.acquire();
            if (quitting_) return;
            // Moved out: the next run may give this slot its job while this
            // one is still returning from the last.
            const std::function<void()> job = std::move(slot.job);
            job();
        }
    }

    // Only ever read by a thread woken after it was set.
    bool quitting_ = false;
    // Each slot where it was made: parked threads hold on to their own.
    std::vector<std::unique_ptr<Slot>> slots_;
};

} // namespace keyecho
