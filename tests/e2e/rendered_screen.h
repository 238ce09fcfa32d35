// What a terminal shows for the bytes a program sends it: a real terminal
// emulator (libvterm) fed those bytes, its screen read back row by row, with
// whatever the terminal did besides drawing (a title set, a reply sent back
// as if typed) recorded.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/utf8.h"

namespace keyecho::e2e {

class RenderedScreen {
public:
    static constexpr int ROWS = 24; // as the pseudo-terminal's size
    static constexpr int COLUMNS = 80;

    // A screen larger than the pseudo-terminal's keeps a long run's every
    // line, none scrolled away, and shows each line whole: one longer than
    // the pseudo-terminal's width is one that wrapped there.
    explicit RenderedScreen(std::string_view bytes, int rows = ROWS, int columns = COLUMNS)
        : rows_(rows), columns_(columns), terminal_(vterm_new(rows, columns)) {
        vterm_set_utf8(terminal_, 1);
        vterm_output_set_callback(terminal_, collect_reply, this);
        screen_ = vterm_obtain_screen(terminal_);
        callbacks_.settermprop = set_property;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
        vterm_input_write(terminal_, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }
    ~RenderedScreen() { vterm_free(terminal_); }
    RenderedScreen(const RenderedScreen&) = delete;
    RenderedScreen& operator=(const RenderedScreen&) = delete;

    // One row as UTF-8, blanks at its end left out.
    std::string row(int row) const {
        std::string text;
        for (int column = 0; column < columns_;) {
            VTermScreenCell cell = {};
            vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
            if (cell.chars[0] == 0) text += ' ';
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
                append_utf8(text, static_cast<char32_t>(cell.chars[i]));
            column += cell.width > 1 ? cell.width : 1;
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> all;
        all.reserve(static_cast<std::size_t>(rows_));
        for (int r = 0; r < rows_; ++r) all.push_back(row(r));
        return all;
    }

    VTermPos cursor() const {
        VTermPos position = {};
        vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
        return position;
    }

    // What the terminal sent back, as typed keys, answering a query.
    const std::string& replies() const { return replies_; }
    // The window or icon title, if anything set one.
    const std::string& title() const { return title_; }

private:
    static void collect_reply(const char* bytes, std::size_t size, void* user) {
        static_cast<RenderedScreen*>(user)->replies_.append(bytes, size);
    }

    static int set_property(VTermProp property, VTermValue* value, void* user) {
        if ((property == VTERM_PROP_TITLE || property == VTERM_PROP_ICONNAME) && value->string != nullptr)
            static_cast<RenderedScreen*>(user)->title_ += value->string;
        return 1;
    }

    int rows_;
    int columns_;
    VTerm* terminal_;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_ = {};
    std::string replies_;
    std::string title_;
};

} // namespace keyecho::e2e
