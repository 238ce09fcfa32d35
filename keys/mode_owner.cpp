#include "keys/mode_owner.h"

namespace keyecho {

bool ModeOwner::claim() { return !claimed_.exchange(true); }

// A handler leaves its work and then finds the claim held; the holder lets
// the claim go and then looks for work. Whichever comes second sees the
// other's step, so no work is left behind unseen.
void ModeOwner::release() {
    for (;;) {
        claimed_.store(false);
        terminal_.claim_released();
        if (!work_left() || !claim()) return;
        take_up_left_work();
    }
}

void ModeOwner::leave_signal(int signal_number) {
    if (signal_number <= 0 || signal_number > MAX_SIGNAL) return;
    left_signals_[static_cast<std::size_t>(signal_number)].store(true);
    signal_left_.store(true);
}

void ModeOwner::turn_on(ModeSet modes) {
    waiting_modes_.fetch_or(modes);
    if (!claim()) return;
    take_up_left_work();
    release();
}

void ModeOwner::take_up_left_work() {
    const ModeSet modes = waiting_modes_.exchange(0);
    if (modes != 0) write_enables(modes & ~active_.load());
    if (!signal_left_.exchange(false)) return;
    for (int signal_number = 1; signal_number <= MAX_SIGNAL; ++signal_number)
        if (left_signals_[static_cast<std::size_t>(signal_number)].exchange(false))
            terminal_.take_up_signal(signal_number);
}

// While the terminal is given back (stopped) a mode is only recorded: the
// redo writes it with the rest.
void ModeOwner::write_enables(ModeSet modes) {
    for (const TerminalModeRow& row : TERMINAL_MODES) {
        const ModeSet bit = mode_bit(row.mode);
        if (!(modes & bit)) continue;
        if (written_.load() && !terminal_.write_whole(fd_.load(), row.enable)) continue;
        active_.fetch_or(bit);
    }
}

void ModeOwner::undo() {
    if (!written_.exchange(false)) return;
    const ModeSet on = active_.load();
    for (std::size_t i = TERMINAL_MODES.size(); i-- > 0;)
        if (on & mode_bit(TERMINAL_MODES[i].mode)) terminal_.write_whole(fd_.load(), TERMINAL_MODES[i].undo);
}

void ModeOwner::redo() {
    if (written_.exchange(true)) return;
    const ModeSet on = active_.load();
    for (const TerminalModeRow& row : TERMINAL_MODES)
        if (on & mode_bit(row.mode)) terminal_.write_whole(fd_.load(), row.enable);
}

void ModeOwner::forget() {
    active_.store(0);
    waiting_modes_.store(0);
    written_.store(true);
}

void ModeOwner::reset_in_child() {
    forget();
    for (std::atomic<bool>& left : left_signals_) left.store(false);
    signal_left_.store(false);
    claimed_.store(false);
}

} // namespace keyecho
