// The terminal, the shell that runs keyecho as a job, and the far end, as
// the explorer of the terminal's owner sees them: what is written lands on
// the terminal; the shell takes the terminal at a stop or a death and
// expects it back as it left it; the far end answers every question at
// once. Each broken expectation goes to the fail function given, which ends
// the run and never returns.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "keys/terminal_modes.h"

namespace keyecho {

enum class Tty { FOUND, RAW, SHELLS_OWN };
enum class Holder { KEYECHO, SHELL };

class ShellTerminal {
public:
    explicit ShellTerminal(std::function<void(const std::string&)> fail) : fail_(std::move(fail)) {}

    Holder holder() const { return holder_; }
    bool answer_waiting() const { return answers_waiting_ > 0; }
    void answer_read() { --answers_waiting_; }
    // A crash may cut into its own thread's write.
    void crashing() { crashing_ = true; }

    // The shell's fg: it gives the job the terminal in the mode the job left
    // it in at its stop, and expects it back so.
    void foreground() {
        holder_ = Holder::KEYECHO;
        tty_ = Tty::FOUND;
        shell_expects_ = Tty::FOUND;
    }
    // After a stop, the job continued in the foreground or, the shell having
    // set a mode of its own, in the background.
    void continued(bool background) {
        if (background) {
            tty_ = Tty::SHELLS_OWN;
            shell_expects_ = Tty::SHELLS_OWN;
        } else {
            holder_ = Holder::KEYECHO;
            shell_expects_ = Tty::FOUND;
        }
    }

    // The terminal goes to the shell: from the foreground, with nothing of
    // keyecho's left on it.
    void hand_over(const std::string& what) {
        if (holder_ == Holder::KEYECHO) {
            check_as_shell_expects("after " + what);
            if (answers_waiting_ > 0) fail_("an answer is left for the shell at " + what);
        }
        holder_ = Holder::SHELL;
    }

    void check_while_shell_holds() {
        if (holder_ == Holder::SHELL) check_as_shell_expects("while the shell holds the terminal");
    }

    // A sequence written in two halves, another thread or a signal free to
    // come between them.
    void write_begins() {
        writing("a sequence");
        half_written_ = true;
    }
    void write_ends(std::string_view bytes) {
        if (holder_ != Holder::KEYECHO) fail_("a sequence finished while the shell holds the terminal");
        half_written_ = false;
        land(bytes);
    }
    void put_mode(bool raw) {
        writing(raw ? "raw mode" : "the saved mode");
        tty_ = raw ? Tty::RAW : Tty::FOUND;
    }

private:
    void check_as_shell_expects(const std::string& when) {
        if (tty_ != shell_expects_) fail_("the terminal's mode is not the shell's " + when);
        if (kitty_depth_ != 0) fail_("the kitty flags are left pushed " + when);
        if (modes_on_ != 0) fail_("a protocol mode is left on " + when);
    }

    void writing(const char* what) {
        if (holder_ != Holder::KEYECHO) fail_(std::string(what) + " written while the shell holds the terminal");
        if (half_written_ && !crashing_) fail_(std::string(what) + " written into the middle of a sequence");
    }

    // What is written lands on the terminal; each sequence is known.
    void land(std::string_view bytes) {
        for (const TerminalModeRow& row : TERMINAL_MODES) {
            const ModeSet bit = mode_bit(row.mode);
            // A mode whose undo writes its enable again (the state outside
            // full-screen programs): the same bytes turn it off once on.
            const bool undoes_itself = row.enable == row.undo && (modes_on_ & bit) != 0;
            if (bytes == row.enable && !undoes_itself) {
                if (pushes_kitty_flags(row.mode) && ++kitty_depth_ > 1) fail_("the kitty flags pushed twice");
                if (!pushes_kitty_flags(row.mode)) modes_on_ |= bit;
                return;
            }
            if (bytes == row.undo) {
                // A crash in the thread writing the push cannot wait for the
                // write to end, nor know whether it went out: it pops.
                if (pushes_kitty_flags(row.mode) && --kitty_depth_ < 0 && !crashing_)
                    fail_("the kitty flags popped twice");
                kitty_depth_ = std::max(kitty_depth_, 0);
                if (!pushes_kitty_flags(row.mode)) modes_on_ &= ~bit;
                return;
            }
        }
        for (const std::string_view questions : QUESTION_STAGES)
            if (bytes == questions) {
                ++answers_waiting_; // the far end answers at once
                return;
            }
        fail_("an unknown sequence written");
    }

    std::function<void(const std::string&)> fail_;
    Holder holder_ = Holder::KEYECHO;
    Tty tty_ = Tty::FOUND;
    Tty shell_expects_ = Tty::FOUND;
    int kitty_depth_ = 0;
    ModeSet modes_on_ = 0;
    int answers_waiting_ = 0;
    bool half_written_ = false;
    bool crashing_ = false;
};

} // namespace keyecho
