// What the program writes to the terminal, as the test reads it: the screen,
// and apart from it the control sequences that show nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace keyecho::e2e {

// What the program writes to the terminal that is not shown: its questions to
// the terminal and the modes it turns on and off. Kept apart from the screen
// (see TerminalScreen::controls()), so that the screen is compared with what the
// dialogue writes. Each is written in one go, so it arrives whole.
inline constexpr std::string_view CONTROL_SEQUENCES[] = {
    "\x1b[?1h\x1b=", // keypad-transmit on
    "\x1b[?1l\x1b>", // keypad-transmit off
    "\x1b[?1l",      // normal cursor keys (after keypad-transmit off, which starts the same)
    "\x1b[?u",       // kitty keyboard flags?
    "\x1b[>c",       // which kind of terminal?
    "\x1b[?1036$p",  // meta-sends-escape state?
    "\x1b[?4m",      // modifyOtherKeys level?
    "\x1b[c",        // device attributes?
    "\x1b[>5u",      // kitty keyboard protocol: push flags 1 and 4 (alternate keys)
    "\x1b[>7u",      // ...and 2 (event types)
    "\x1b[<u",       // kitty keyboard protocol: pop
    "\x1b[>4;2m",    // modifyOtherKeys level 2
    "\x1b[>4m",      // modifyOtherKeys back to the configured level
    "\x1b[?1036h",   // meta-sends-escape on
    "\x1b[?1036l",   // meta-sends-escape off
};

// The bytes of the control sequence at the start of text, or empty.
inline std::string_view control_sequence_at(std::string_view text) {
    for (const std::string_view sequence : CONTROL_SEQUENCES)
        if (text.substr(0, sequence.size()) == sequence) return sequence;
    return {};
}

class TerminalScreen {
public:
    // Takes what the program wrote; returns how many device attributes
    // questions were among it.
    int take(std::string_view written, std::string_view device_attributes_question) {
        int questions = 0;
        while (!written.empty()) {
            const std::string_view control = control_sequence_at(written);
            if (!control.empty()) {
                controls_ += control;
                written.remove_prefix(control.size());
                if (control == device_attributes_question) ++questions;
            } else {
                screen_ += written.front();
                written.remove_prefix(1);
            }
        }
        return questions;
    }

    // Everything written so far but the control sequences...
    const std::string& screen() const { return screen_; }
    // ...which are here, in the order written.
    const std::string& controls() const { return controls_; }

    // Whether text has shown after what earlier finds matched; a find
    // starts after its match.
    bool find_on_screen(std::string_view text) {
        const std::size_t at = screen_.find(text, screen_from_);
        if (at != std::string::npos) {
            screen_matched_ = screen_from_ = at + text.size();
            return true;
        }
        if (screen_.size() >= text.size()) screen_from_ = std::max(screen_from_, screen_.size() - text.size() + 1);
        return false;
    }
    // A new wait for the screen looks again from the last match.
    void start_screen_wait() { screen_from_ = screen_matched_; }

    // Likewise, whether the control sequence was written after what earlier
    // finds matched.
    bool find_control(std::string_view sequence) {
        const std::size_t at = controls_.find(sequence, controls_matched_);
        if (at == std::string::npos) return false;
        controls_matched_ = at + sequence.size();
        return true;
    }

private:
    std::string screen_;
    std::size_t screen_matched_ = 0;
    std::size_t screen_from_ = 0; // where the wait under way looks from
    std::string controls_;
    std::size_t controls_matched_ = 0;
};

} // namespace keyecho::e2e
