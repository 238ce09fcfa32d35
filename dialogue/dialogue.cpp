// The dialogue. Results of output calls are ignored on purpose: with output
// closed or full, the dialogue still runs to its end and the keys are read.
#include "dialogue/dialogue.h"

#include "dialogue/report_text.h"
#include "keys/code_pages.h"

namespace keyecho {

KeyOutcome handle_key(DialogueState& state, int code, OutputBuffer& output) {
    unsigned char* const text = state.text;
    TerminalDisplay& display = state.display;
    if (code == -1) {
        // A failed read is not a key: nothing is stored for it.
        text[state.count] = 0;
        output.append(display.settle());
        return KeyOutcome::NO_CONSOLE;
    }
    const auto byte = static_cast<unsigned char>(code & 0xFF);
    text[state.count] = byte;
    if (byte == END_KEY) {
        text[state.count] = 0;
        output.append(display.settle());
        return KeyOutcome::ENDED;
    }
    if (state.count == FULL_COUNT && byte != BACKSPACE) {
        // Clears the character held last, not the slot just written.
        text[FULL_COUNT - 1] = 0;
        output.append(display.bell());
        return KeyOutcome::REFUSED;
    }
    if (byte == BACKSPACE) {
        output.append(display.erase(state.count - 1));
        if (state.count > 0) --state.count;
        ++state.deleted;
        return KeyOutcome::ERASED;
    }
    if (byte == ENTER) {
        text[state.count] = NEWLINE;
        ++state.newlines;
    }
    ++state.count;
    const unsigned char held = text[state.count - 1];
    // The character that fills the buffer is held but not echoed.
    const int slot = state.count - 1;
    output.append(state.count < FULL_COUNT ? display.echo(held, slot) : display.not_echoed(slot));
    tally_add(state.tally, held);
    return KeyOutcome::HELD;
}

KeyOutcome handle_key(DialogueState& state, int code, std::FILE* out) {
    OutputBuffer output(out);
    return handle_key(state, code, output);
}

namespace {

// Echoes gather while the keys that follow are already read, and go out
// together before the loop may wait for a key: a burst of keys typed ahead
// costs one write, and no echo waits unseen while nothing more is typed.
// Bytes of a character held back show before that wait too; while more keys
// are waiting at the console, the rest of it may be among them.
KeyOutcome run_key_loop(DialogueState& state, KeySource& keys, OutputBuffer& output) {
    for (;;) {
        if ((!output.empty() || state.display.holding()) && !keys.key_buffered()) {
            if (state.display.holding() && !keys.key_waiting()) output.append(state.display.settle());
            output.flush();
        }
        const KeyOutcome outcome = handle_key(state, keys.read_key(), output);
        if (outcome == KeyOutcome::ENDED || outcome == KeyOutcome::NO_CONSOLE) return outcome;
    }
}

void print_report(const DialogueState& state, std::FILE* out) {
    const char* const text = reinterpret_cast<const char*>(state.text);
    if (state.display.encoding() == DisplayEncoding::BYTES) {
        std::fprintf(out, "\n\nYou entered:\n%s\n", text);
    } else {
        // A terminal is shown the text as a whole, so that every character
        // in it shows whole; that takes a buffer of its own.
        const std::string shown =
            "\n\nYou entered:\n" + show_text(text, state.display.encoding(), state.display.code_page()) + "\n";
        std::fwrite(shown.data(), 1, shown.size(), out);
    }
    std::fprintf(out, "\nWhich is %d characters read, %d characters deleted, and %d newlines\n", state.count,
                 state.deleted, state.newlines);
    tally_report(state.tally, out);
    std::fprintf(out, "Well, that's my test! I hope it worked!\n");
}

// Keys typed ahead must not answer the closing prompt. Those already read
// from the console go without asking it again for each.
void discard_typed_ahead(KeySource& keys) {
    while (keys.key_buffered() || keys.key_waiting()) keys.read_key();
}

} // namespace

int run_dialogue(KeySource& keys, std::FILE* out, std::FILE* err, DisplayEncoding display, StreamWrite write) {
    DialogueState state;
    // The keys come in the code page of the byte reads.
    state.display = TerminalDisplay(display, current_code_page());
    std::fprintf(out, "Please enter some text (512 char max)a as a test of my input function.\n");
    std::fprintf(out, "Type %c to echo the text and end the program.\n", END_KEY);
    OutputBuffer output(out, write);
    const KeyOutcome end = run_key_loop(state, keys, output);
    output.flush(); // every echo shows before the report
    print_report(state, out);
    if (end == KeyOutcome::NO_CONSOLE) return report_no_console(err);
    discard_typed_ahead(keys);
    std::fprintf(out, "Press any key to continue...");
    if (keys.read_key() == -1) return report_no_console(err);
    return 0;
}

} // namespace keyecho
