/*
 * Holds one process-wide flag word, 0 until set; relaxed access keeps it whole but orders no other
 * memory.
 */
#include "keys/event_wants.h"

#include <atomic>

namespace keyecho {

namespace {
std::atomic<unsigned long> wanted{0};
} // namespace

unsigned long wanted_events() { return wanted.load(std::memory_order_relaxed); }
void set_wanted_events(unsigned long flags_wanted) { wanted.store(flags_wanted, std::memory_order_relaxed); }

} // namespace keyecho
