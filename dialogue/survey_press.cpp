// One key press of keyecho --check (see survey_press.h).
#include "dialogue/survey_press.h"

#include <algorithm>
#include <iterator>

#include "dialogue/survey_verdict.h"
#include "keys/event_builder.h"

namespace keyecho {

namespace {

// More than any one key press sends: the rest are left for the next prompt.
constexpr std::size_t MAX_PRESS_EVENTS = 8;

// Whether the device already holds events it has read (the rest of what
// one read brought), without waiting for more.
bool events_held(ConsoleDevice& device) {
    std::size_t count = 0;
    return device.count_held(count) && count > 0;
}

// The key events of one key press, as the library's event read makes them
// of the console's records: those that are part of a press.
class PressEvents {
public:
    explicit PressEvents(std::vector<keyecho_event>& events) : events_(events) { events_.clear(); }

    void add(const ConsoleEvent& record) { keep(builder_.add(record)); }
    // The press is over: a character still waiting for bytes is given up.
    void end() { keep(builder_.flush()); }
    // Nothing of a press has come yet.
    bool none() const { return events_.empty() && !builder_.holding(); }
    bool full() const { return events_.size() >= MAX_PRESS_EVENTS; }

private:
    void keep(const std::vector<keyecho_event>& made) {
        std::ranges::copy_if(made, std::back_inserter(events_), is_press_event);
    }

    EventBuilder builder_;
    std::vector<keyecho_event>& events_;
};

} // namespace

PressOutcome read_press(ConsoleDevice& device, int kept_after_ms, std::vector<keyecho_event>& events) {
    PressEvents press(events);
    while (press.none()) {
        const ConsoleDevice::Wait wait = device.wait_for_record(kept_after_ms);
        if (wait == ConsoleDevice::Wait::FAILED) return PressOutcome::FAILED;
        if (wait == ConsoleDevice::Wait::TIMED_OUT) return PressOutcome::NOTHING;
        ConsoleEvent record;
        if (!device.read_event(record)) return PressOutcome::FAILED;
        press.add(record);
    }
    while (!press.full() && events_held(device)) {
        ConsoleEvent record;
        if (!device.read_event(record)) return PressOutcome::FAILED;
        press.add(record);
    }
    press.end();
    return PressOutcome::PRESSED;
}

} // namespace keyecho
