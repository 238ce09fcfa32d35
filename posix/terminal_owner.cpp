// Raw mode, and what puts the terminal back: the explicit close, an exit
// handler, and signal handlers. keyecho may be a library inside another
// program, so a signal gets a handler only while its disposition is the
// default: one the program ignores or handles itself is left alone, and the
// close takes back only handlers that are still keyecho's. The handlers,
// the close and the reading thread touch the terminal only while holding the
// owner's claim (see mode_owner.h), so a handler in one thread never works on
// a descriptor another thread is closing; the handlers call only
// async-signal-safe functions (tcsetattr, tcgetpgrp, sigaction, sigprocmask,
// raise, getpid, write, poll, read).
#include "posix/terminal_owner.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "keyecho/console.h"
#include "keys/event_wants.h"
#include "keys/mode_owner.h"
#include "posix/answer_fence.h"
#include "posix/crash_signals.h"
#include "posix/input_watch.h"
#include "posix/pipes.h"
#include "posix/resize_signal.h"
#include "posix/signals.h"
#include "posix/terminal.h"
#include "posix/whole_write.h"

namespace keyecho::terminal_owner {

namespace {

void take_up_signal(int signal_number);
void no_switch() {}

// The owner, and the seam it reaches the terminal through: the terminal's
// mode (terminal.h), whole writes, the fence, keyecho's pipes and crashes in
// other threads. Its one call back, take_up_signal(), is this file's: it
// maps a signal to its event and feeds that to the owner.
constinit ModeOwner owner{{write_whole, terminal::put_mode, answer_fence::read_to_fence, answer_fence::asked,
                           take_up_signal, pipes::wake_waiter, pipes::wait_for_wake, crash_signals::current_thread,
                           crash_signals::await_death, no_switch}};

// Set when the exit let go of the terminal and left keyecho's handlers in
// place: taking them back would cost a system call each, for a process that
// is ending anyway.
std::atomic<bool> handlers_left_at_exit{false};

// An event, with the claim held. Given back for good (a signal that ends the
// process), no answer is due and none read is kept.
void handle(OwnerEvent event) {
    owner.handle(event);
    if (owner.state() == OwnerState::NOT_OPEN) answer_fence::forget();
}

// The close, with the claim held: true when the terminal was held to the
// end and answers were still due past their bound, the close having read to
// their fence.
bool handle_close(bool at_exit) {
    const bool held = owner.state() == OwnerState::HELD;
    // No handler can run here, in the close, and what it reads goes to the
    // next open; at the exit, keys typed after the fence are the shell's.
    answer_fence::keep_all(!at_exit);
    owner.handle(OwnerEvent::CLOSE);
    answer_fence::keep_all(false);
    const bool unanswered = held && answer_fence::due() && answer_fence::due_ms() == 0;
    // What the close read to the fence stays for the console device, which
    // keeps the keys among it for the next open.
    answer_fence::settled();
    return unanswered;
}

void on_signal(int signal_number, siginfo_t* info, void* context);

// A continue, or a stop the kernel discarded: raw again in the foreground,
// where putting the mode does not stop the process; given back in the
// background.
void continued() {
    handle(terminal::in_foreground() ? OwnerEvent::CONTINUE_FOREGROUND : OwnerEvent::CONTINUE_BACKGROUND);
}

// The shell gets its terminal back while this program is stopped.
void stop() {
    handle(OwnerEvent::STOP);
    signals::set_default(SIGTSTP);
    signals::unblock(SIGTSTP);
    raise(SIGTSTP); // stops here until SIGCONT
    signals::install(SIGTSTP, on_signal);
    // The kernel discards the stop when nothing could resume the process (it
    // leads its own session, or its process group is orphaned); then no
    // SIGCONT comes, and keys must still be read raw. After a real stop the
    // SIGCONT handler, when keyecho has it, finds the terminal held already.
    continued();
}

// Does what a signal handler left to the holder of the claim, with the
// claim held: the owner's seam. Async-signal-safe.
void take_up_signal(int signal_number) {
    // Handlers run with these blocked already; a signal taken up by the
    // reading thread or the close must not be interrupted either.
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &signals::handled(), &previous);
    if (terminal::fd() < 0) {
        // Left while the close gave the terminal back and took the handlers
        // away: the signal takes its course as if keyecho had never had it.
        // After the exit's let-go the handler is still keyecho's, over the
        // default.
        if (signal_number != SIGCONT && handlers_left_at_exit.load()) crash_signals::die_of(signal_number);
        if (signal_number != SIGCONT && !handlers_left_at_exit.load()) crash_signals::resend(signal_number);
    } else if (signal_number == SIGCONT) {
        continued();
        pipes::tell_continued();
    } else if (signal_number == SIGTSTP) {
        stop();
    } else {
        handle(OwnerEvent::FATAL_SIGNAL);
        crash_signals::die_of(signal_number);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Every signal keyecho handles comes here. The work is done by whoever holds
// the claim on the terminal: this handler when it is free, else the holder
// (the reading thread turning a mode on, the close, or a handler in another
// thread) as it lets go, moments later. A crash is handled in its own thread.
void on_signal(int signal_number, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    const bool crash = crash_signals::is_crash(signal_number);
    if (crash) crash_signals::note_crash(info);
    if (!terminal::taken_here()) {
        // A forked child: the terminal is its parent's, and the claim may
        // have been held by a thread the child does not have.
        if (signal_number != SIGCONT) crash_signals::die_of(signal_number);
    } else if (crash) {
        owner.crash_arrived(signal_number);
    } else {
        owner.signal_arrived(signal_number);
    }
    if (crash) crash_signals::forget_crash(); // a handler of the program's own let it live
    errno = saved_errno;
}

bool let_go(bool at_exit);

// A program that never closes the console (one written for a console, where
// nothing needs closing) still gets its terminal back when it exits.
void restore_at_exit() { let_go(true); }

void restore_at_exit_once() {
    static bool registered = false;
    if (!registered) registered = std::atexit(restore_at_exit) == 0;
}

// A forked child lets go of its copy of the terminal and of the handlers,
// leaving the terminal's mode and modes to the parent.
void let_go_in_child() {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    signals::remove(on_signal);
    resize_signal::stop();
    terminal::close();
    pipes::close_pipes_in_child();
    // The epoll descriptor is the parent's instance: the child's copy goes,
    // and its own open makes a new one.
    input_watch::close();
    answer_fence::forget();
    answer_fence::drop_kept();
    owner.reset_in_child();
    owner.attach(-1);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// What a child forked while the terminal was open found of its parent's:
// set in the child by the fork, before anything else runs there.
std::atomic<bool> forked_while_open{false};
std::atomic<ModeSet> modes_of_parent{0}; // and of the parent's own parents
std::atomic<bool> parents_answers_due{false};

// Runs in the child of every fork(), before fork() returns there. In the
// child of a threaded host only async-signal-safe calls are allowed, and
// these are (sigprocmask, sigaction, close, atomics). The claim may have
// been held by a thread the child does not have: it lets go of it without
// waiting.
void in_forked_child() {
    if (terminal::fd() < 0) return;
    const ModeSet parents_own = owner.state() == OwnerState::HELD ? owner.active() : 0;
    modes_of_parent.store(modes_of_parent.load() | parents_own);
    parents_answers_due.store(answer_fence::due());
    let_go_in_child();
    forked_while_open.store(true);
}

void let_go_in_forked_child_once() {
    static bool registered = false;
    if (!registered) registered = pthread_atfork(nullptr, nullptr, in_forked_child) == 0;
}

bool let_go(bool at_exit) {
    if (terminal::fd() < 0) return false;
    if (!terminal::taken_here()) {
        let_go_in_child();
        return false;
    }
    // A signal arriving in between is held until the mode is back and the
    // handlers are gone, then takes its default course. One whose handler
    // runs in another thread meanwhile waits for the claim, or leaves the
    // signal to be taken up as the claim is let go.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    // The wait fails only once another close has closed keyecho's pipes:
    // then there is nothing left to let go.
    if (!owner.claim_waiting()) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return false;
    }
    bool unanswered = false;
    if (terminal::fd() >= 0) {
        unanswered = handle_close(at_exit);
        owner.attach(-1);
        // The program's own window-size handler is put back on every path:
        // it may go on running after keyecho is done, the exit too.
        resize_signal::stop();
        if (at_exit) {
            // The process is ending: its handlers, pipes, stack and
            // descriptors go with it, at no cost. A signal meanwhile finds
            // the terminal let go and takes its default course.
            handlers_left_at_exit.store(true);
            terminal::leave_to_exit();
        } else {
            signals::remove(on_signal);
            pipes::close_pipes();
            terminal::close();
            signals::take_back_stack();
        }
    }
    owner.release();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return unanswered;
}

// A step the reading thread takes on the terminal, the handled signals
// blocked and only when the claim is free: a handler busy with it decides.
template <typename Step> void when_free(Step step) {
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &signals::handled(), &previous);
    if (owner.claim()) {
        step();
        owner.release();
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

int open() {
    if (terminal::fd() >= 0) return terminal::fd();
    const int fd = terminal::open_saving_mode();
    if (fd < 0) return -1;
    pipes::open_pipes();
    if (!owner.claim_waiting()) { // a close in another thread took the pipes
        ::close(fd);
        return -1;
    }
    terminal::take(fd);
    owner.attach(fd);
    restore_at_exit_once();
    let_go_in_forked_child_once();
    forked_while_open.store(false);
    signals::provide_stack();
    signals::install_over_defaults(on_signal); // keyecho's own, if the exit left them, stay
    if ((wanted_events() & KEYECHO_WANT_RESIZE) != 0) {
        pipes::open_resize_pipe();
        resize_signal::start();
    }
    handlers_left_at_exit.store(false);
    handle(OwnerEvent::OPEN);
    owner.release();
    return fd;
}

bool close() { return let_go(false); }

void take_back_if_given_back() {
    if (owner.state() != OwnerState::GIVEN_BACK) return;
    when_free([] {
        if (terminal::fd() >= 0 && terminal::in_foreground()) handle(OwnerEvent::READ_IN_FOREGROUND);
    });
}

void read_refused() {
    // A continue in the foreground may have come since the read.
    when_free([] {
        if (terminal::fd() >= 0 && !terminal::in_foreground()) handle(OwnerEvent::READ_REFUSED);
    });
}

bool forked_since_open() { return forked_while_open.load(std::memory_order_relaxed); }
ModeSet parents_modes() { return modes_of_parent.load(); }
bool take_parents_answers_due() { return parents_answers_due.exchange(false); }

void turn_on(ModeSet modes) { owner.turn_on(modes); }
void ask(std::string_view questions) { owner.ask(questions); }

bool hold_for_read() { return owner.claim_waiting(); }
void let_go_after_read() { owner.release(); }

std::size_t take_kept(std::span<unsigned char> room) {
    if (!answer_fence::kept() || !owner.claim_waiting()) return 0;
    const std::size_t taken = answer_fence::take(room);
    owner.release();
    return taken;
}

} // namespace keyecho::terminal_owner
