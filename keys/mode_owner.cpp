#include "keys/mode_owner.h"

namespace keyecho {

// The claim and its holder are one word: a crash signal on the holding
// thread must know it holds the claim at every instant, also between taking
// it and naming itself, or it would wait for itself.
bool ModeOwner::claim() {
    terminal_.switch_point();
    long free = 0;
    if (!holder_.compare_exchange_strong(free, terminal_.thread_id())) {
        terminal_.switch_point();
        return false;
    }
    return true;
}

bool ModeOwner::claim_waiting() {
    if (claim()) return true;
    waiting_for_claim_.fetch_add(1);
    bool claimed = false;
    while (!(claimed = claim()))
        if (!terminal_.wait_for_release()) break;
    waiting_for_claim_.fetch_sub(1);
    return claimed;
}

// A handler records its work and then tries the claim; the holder lets the
// claim go and then looks for work. Whichever comes second sees the other's
// step, so no work is left behind unseen.
void ModeOwner::release() {
    for (;;) {
        holder_.store(0);
        terminal_.switch_point();
        if (waiting_for_claim_.load() > 0) terminal_.claim_released();
        if (!work_left() || !claim()) break;
        take_up_left_work();
    }
    if (crashes_waiting_.load() > 0) terminal_.await_crash();
}

void ModeOwner::leave_signal(int signal_number) {
    if (signal_number <= 0 || signal_number > MAX_SIGNAL) return;
    left_signals_[static_cast<std::size_t>(signal_number)].store(true);
    signal_left_.store(true);
}

void ModeOwner::signal_arrived(int signal_number) {
    leave_signal(signal_number);
    if (!claim()) return;
    take_up_left_work();
    release();
}

void ModeOwner::crash_arrived(int signal_number) {
    const bool held_here = holder_.load() == terminal_.thread_id();
    bool claimed_here = false;
    if (!held_here) {
        crashes_waiting_.fetch_add(1);
        claimed_here = claim_waiting(); // failing that, the crash acts without it: it cannot wait
    }
    terminal_.take_up_signal(signal_number);
    // Back only when the signal went to a handler of the program's own,
    // which let the process live on.
    if (!held_here) crashes_waiting_.fetch_sub(1);
    if (claimed_here) release();
}

void ModeOwner::turn_on(ModeSet modes) {
    waiting_modes_.fetch_or(modes);
    if (!claim()) return;
    take_up_left_work();
    release();
}

void ModeOwner::ask(std::string_view questions) {
    for (std::size_t i = 0; i < QUESTION_STAGES.size(); ++i)
        if (QUESTION_STAGES[i] == questions) waiting_question_.store(static_cast<int>(i) + 1);
    if (!claim()) return;
    take_up_left_work();
    release();
}

// Modes and questions wait outside HELD for the take-back, which writes
// them: only signals are work then.
bool ModeOwner::work_left() const {
    if (signal_left_.load()) return true;
    return state_.load() == OwnerState::HELD && (waiting_modes_.load() != 0 || waiting_question_.load() != 0);
}

void ModeOwner::take_up_left_work() {
    if (waiting_modes_.load() != 0) handle(OwnerEvent::MODES);
    if (waiting_question_.load() != 0) handle(OwnerEvent::QUESTIONS);
    if (!signal_left_.exchange(false)) return;
    for (int signal_number = 1; signal_number <= MAX_SIGNAL; ++signal_number)
        if (left_signals_[static_cast<std::size_t>(signal_number)].exchange(false))
            terminal_.take_up_signal(signal_number);
}

void ModeOwner::handle(OwnerEvent event) {
    const OwnerTransition& row = owner_transition(state_.load(), event);
    if (row.actions & UNDO_MODES) undo();
    if (row.actions & READ_TO_FENCE) terminal_.read_to_fence(fd_.load());
    if (row.actions & PUT_SAVED_MODE) terminal_.put_mode(false);
    if (row.actions & FORGET) forget();
    if (row.actions & PUT_RAW_MODE) terminal_.put_mode(true);
    if (row.actions & REDO_MODES) redo();
    if (row.actions & WRITE_ENABLES) write_enables();
    if (row.actions & WRITE_QUESTIONS) write_questions();
    state_.store(row.to);
}

// A mode counts as on from before its enable goes out: a crash in the middle
// of the write, which cannot wait for it to end, still undoes it.
void ModeOwner::write_enables() {
    const ModeSet modes = waiting_modes_.exchange(0) & ~active_.load();
    for (const TerminalModeRow& row : TERMINAL_MODES) {
        const ModeSet bit = mode_bit(row.mode);
        if (!(modes & bit)) continue;
        active_.fetch_or(bit);
        if (!terminal_.write_whole(fd_.load(), row.enable)) active_.fetch_and(~bit);
    }
}

void ModeOwner::write_questions() {
    const int waiting = waiting_question_.exchange(0);
    if (waiting == 0) return;
    terminal_.questions_going_out();
    terminal_.write_whole(fd_.load(), QUESTION_STAGES[static_cast<std::size_t>(waiting - 1)]);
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
    waiting_question_.store(0);
    written_.store(true);
}

void ModeOwner::reset_in_child() {
    forget();
    for (std::atomic<bool>& left : left_signals_) left.store(false);
    signal_left_.store(false);
    state_.store(OwnerState::NOT_OPEN);
    holder_.store(0);
    waiting_for_claim_.store(0);
    crashes_waiting_.store(0);
}

} // namespace keyecho
