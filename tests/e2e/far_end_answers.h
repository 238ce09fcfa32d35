// The far end's answers to the program's questions, as a terminal sends
// them: at once or after a delay (as over a remote link), and written into
// the program's input as it has room.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace keyecho::e2e {

// What two terminals answer the first questions with (their kind, then the
// fence), as measured: one sends F1-F4 with a modifier as "CSI O m P"; the
// other sends Ctrl with the arrows in the other cursor-key mode.
inline constexpr std::string_view CSI_O_FUNCTION_KEYS_ANSWERS = "\x1b[>61;337;0c\x1b[?64;1;9;15;18;21;22c";
inline constexpr std::string_view CTRL_FLIPS_ARROWS_ANSWERS = "\x1b[>0;136;0c\x1b[?6c";

class FarEndAnswers {
public:
    using Clock = std::chrono::steady_clock;

    // master: the terminal's master side, -1 once it has hung up.
    explicit FarEndAnswers(const int& master) : master_(master) {}

    // Answers after delay: at once, or when send_due() finds it due.
    void answer_after(std::chrono::milliseconds delay, std::string_view bytes) {
        if (delay.count() == 0) {
            answer(bytes);
        } else {
            delayed_.push_back({Clock::now() + delay, std::string(bytes)});
        }
    }

    // Sends the delayed answers whose time has come.
    void send_due() {
        while (!delayed_.empty() && delayed_.front().due <= Clock::now()) {
            const std::string bytes = delayed_.front().bytes;
            delayed_.pop_front();
            answer(bytes);
        }
    }

    // wait_ms, or less when a delayed answer is due sooner.
    long long wait_ms_before_next(long long wait_ms) const {
        if (delayed_.empty()) return wait_ms;
        const auto until_answer =
            std::chrono::ceil<std::chrono::milliseconds>(delayed_.front().due - Clock::now()).count();
        return std::clamp<long long>(until_answer, 0, wait_ms);
    }

    // Whether answers wait for room in the program's input; keys typed then
    // go after them.
    bool waiting_for_room() const { return !unwritten_.empty(); }

    // As much of the answers due as the program's input takes now.
    void write() {
        while (!unwritten_.empty() && master_ >= 0) {
            const ssize_t n = ::write(master_, unwritten_.data(), unwritten_.size());
            if (n > 0) {
                unwritten_.erase(0, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0 && errno != EAGAIN) unwritten_.clear(); // the terminal is gone
                return;
            }
        }
    }

private:
    struct Delayed {
        Clock::time_point due;
        std::string bytes;
    };

    // Written at once where the program's input has room, else as soon as it
    // has. Never waited for here: with keys typed ahead filling the input, the
    // program may be blocked writing its echo to a far end that is not
    // reading, and would never make the room.
    void answer(std::string_view bytes) {
        unwritten_ += bytes;
        write();
    }

    const int& master_;
    std::string unwritten_;       // not yet taken by the program's input
    std::deque<Delayed> delayed_; // to go out later, the soonest first
};

} // namespace keyecho::e2e
