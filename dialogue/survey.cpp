// The survey's loop: prompt, wait for one key press (or for the time that
// marks a key as kept), judge it, show the verdict. Every wait is the
// console device's own bounded wait; nothing sleeps.
#include "dialogue/survey.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/report_text.h"
#include "dialogue/survey_press.h"

namespace keyecho {

namespace {

void put(std::FILE* stream, const std::string& text) {
    if (stream == nullptr) return;
    std::fputs(text.c_str(), stream);
    flush_output(stream);
}

class Survey {
public:
    Survey(ConsoleDevice& device, const SurveySettings& settings, std::FILE* out, std::FILE* guide)
        : device_(device), settings_(settings), out_(out), guide_(guide), keys_(survey_keys(settings.groups)) {}

    void header() {
        shown_protocol_ = device_.key_protocol();
        put(guide_,
            on_screen("Press each key as it is asked for. Space skips a key; Ctrl+C stops and reports.") +
                on_screen("A key that sends nothing for " + seconds_text(settings_.kept_after_ms) +
                          " is marked not sent. Keypad keys with Num Lock off.") +
                on_screen("Terminal: TERM=" + term() + ", key protocol: " + key_protocol_name(shown_protocol_)));
        if (out_ != guide_) put(out_, "Terminal: TERM=" + term() + "\n");
    }

    // False when the console went away.
    bool ask_all() {
        std::vector<keyecho_event> events;
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const SurveyKey& key = keys_[i];
            const std::string prompt =
                "Press " + key.name + "  (" + std::to_string(i + 1) + " of " + std::to_string(keys_.size()) + ")";
            put(guide_, prompt);
            const PressOutcome outcome = read_press(device_, settings_.kept_after_ms, events);
            if (outcome == PressOutcome::FAILED) {
                put(guide_, "\n");
                return false;
            }
            show_answers(prompt.size());
            const PressRole role = press_role(events);
            if (role == PressRole::STOP) {
                put(guide_, "\r" + std::string(prompt.size(), ' ') + "\r");
                stopped_ = true;
                return true;
            }
            PressResult result = role == PressRole::SKIP ? skipped_result() : judge_press(key, events);
            std::string shown;
            for (const std::string& line : result_lines_within(key, result, columns()))
                shown += (shown.empty() ? "\r" + padded(line, prompt.size()) : line) + "\n";
            if (out_ != guide_) put(out_, result_line(key, result) + "\n");
            put(guide_, shown);
            surveyed_.push_back({&key, std::move(result)});
        }
        return true;
    }

    void report() {
        std::string text = "\n";
        if (stopped_)
            text += "Stopped after " + std::to_string(surveyed_.size()) + " of " + std::to_string(keys_.size()) +
                    " keys.\n";
        const TerminalFacts facts{term_view(), settings_.in_tmux, device_.key_protocol(), identity()};
        if (!facts.kind.empty())
            text += "Terminal answered as: " + facts.kind + "\n";
        else if (facts.protocol != KeyProtocol::CONSOLE_RECORDS)
            text += "Terminal answered as: (it did not say)\n";
        text += "Key protocol: " + std::string(key_protocol_name(facts.protocol)) + "\n";
        const std::vector<std::string> advice = advice_lines(surveyed_, facts);
        // In a file the summary stays one line, the last, for whoever reads it
        // by program.
        const std::string summary = summary_line(surveyed_);
        if (out_ == guide_) {
            put(out_, text + wrapped_lines(advice, columns()) + on_screen(summary));
            return;
        }
        put(out_, text + wrapped_lines(advice, DEFAULT_COLUMNS) + summary + "\n");
        put(guide_, "\n" + wrapped_lines(advice, columns()) + on_screen(summary));
    }

private:
    std::string_view term_view() const { return settings_.term != nullptr ? settings_.term : ""; }
    // TERM as it is shown: a control byte in it could make the terminal act,
    // so each is shown as '?'.
    std::string term() const {
        if (settings_.term == nullptr) return "(unset)";
        std::string shown = settings_.term;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
        return shown;
    }

    std::size_t columns() const {
        return settings_.columns == 0 ? DEFAULT_COLUMNS : std::max(settings_.columns, MIN_COLUMNS);
    }

    // A line for the terminal, wrapped at word boundaries to fit it, with its
    // newline.
    std::string on_screen(const std::string& line) const { return wrapped_lines({line}, columns(), 0); }

    // Lines wrapped at word boundaries, each continued indent spaces in.
    static std::string wrapped_lines(const std::vector<std::string>& lines, std::size_t width, std::size_t indent = 2) {
        std::string text;
        for (const std::string& line : lines)
            for (const std::string& part : wrapped(line, width, indent)) text += part + "\n";
        return text;
    }

    static std::string padded(std::string line, std::size_t width) {
        if (line.size() < width) line.resize(width, ' ');
        return line;
    }

    std::string identity() const { return terminal_identity_text(device_.terminal_identity()); }

    // The terminal's answers come after the survey has begun, and may turn a
    // protocol on: they are shown before the first key read after them.
    void show_answers(std::size_t prompt_width) {
        if (const std::string kind = identity(); kind != shown_kind_) {
            shown_kind_ = kind;
            put(guide_, "\r" + padded(shortened("Terminal answered as: " + kind, columns() - 1), prompt_width) + "\n");
        }
        const KeyProtocol now = device_.key_protocol();
        if (now == shown_protocol_) return;
        shown_protocol_ = now;
        put(guide_, "\r" + padded(std::string("Key protocol: ") + key_protocol_name(now), prompt_width) + "\n");
    }

    ConsoleDevice& device_;
    const SurveySettings& settings_;
    std::FILE* out_;
    std::FILE* guide_;
    std::vector<SurveyKey> keys_;
    std::vector<SurveyedKey> surveyed_;
    KeyProtocol shown_protocol_ = KeyProtocol::LEGACY;
    std::string shown_kind_;
    bool stopped_ = false;
};

} // namespace

int survey_wait_from_setting(const char* text) {
    // Digits only: no sign, no spaces, no unit, as ESCDELAY is read.
    const std::string_view digits = text != nullptr ? text : "";
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return KEPT_KEY_WAIT_MS;
    int wait_ms = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), wait_ms);
    if (error != std::errc{} || wait_ms < MIN_SURVEY_WAIT_MS || wait_ms > MAX_SURVEY_WAIT_MS) return KEPT_KEY_WAIT_MS;
    return wait_ms;
}

std::string seconds_text(int ms) {
    std::string text = std::to_string(ms / 1000);
    if (const int thousandths = ms % 1000; thousandths != 0) {
        std::string fraction = std::to_string(1000 + thousandths).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + (ms == 1000 ? " second" : " seconds");
}

int run_survey(ConsoleDevice& device, const SurveySettings& settings, std::FILE* out, std::FILE* guide,
               std::FILE* err) {
    if (!device.open()) return report_no_console(err);
    const bool mode_saved = device.save_mode_and_set_raw();
    device.report_sources();
    Survey survey(device, settings, out, guide);
    survey.header();
    const bool console_stayed = survey.ask_all();
    survey.report();
    if (mode_saved) device.restore_mode();
    device.close();
    return console_stayed ? 0 : report_no_console(err);
}

} // namespace keyecho
