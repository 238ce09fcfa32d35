// The simulated Windows console behind the stand-in <windows.h>: one console
// input buffer, a queue of input records scripted by each test, the console's
// input mode and input code page, its window on the screen buffer, and a log
// of every console call the layer makes (the code-page conversions are no
// console calls). Written from the
// console API's documentation; where the real console would block for ever,
// it fails the call instead and says so (waited_forever()), so that a test
// never hangs.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace keyecho::winsim {

// A console's input mode as a new console has it: line input, echo, Ctrl+C
// handled by the system, mouse input, insert and quick edit.
inline constexpr DWORD DEFAULT_MODE = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                      ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE |
                                      ENABLE_EXTENDED_FLAGS;

// The code page a console starts in on a Western Windows: the OEM page.
inline constexpr UINT DEFAULT_CODE_PAGE = 437;

// The size of a new console's window, and of its screen buffer, whose rows
// are the scrollback: far more than the window shows.
inline constexpr SHORT DEFAULT_COLUMNS = 120;
inline constexpr SHORT DEFAULT_ROWS = 30;
inline constexpr SHORT BUFFER_ROWS = 9001;

// One call the layer made.
struct Call {
    std::string function;
    DWORD argument = 0; // SetConsoleMode: the mode; reads and peeks: the records asked for; waits: the time
    DWORD mode = 0;     // the console's input mode when the call was made
    bool succeeded = false;
};

class SimulatedConsole {
public:
    SimulatedConsole() = default;
    SimulatedConsole(const SimulatedConsole&) = delete;
    SimulatedConsole& operator=(const SimulatedConsole&) = delete;
    ~SimulatedConsole();

    // A console in `mode` with an empty input buffer, the default code page
    // and window, no open handle, no fault and an empty log. Records still due
    // to arrive are dropped.
    void reset(DWORD mode = DEFAULT_MODE);

    // Records that are waiting in the input buffer now, after any already there.
    void type(const std::vector<INPUT_RECORD>& records);
    // Records the user types once the program waits for input with the
    // buffer empty (a blocking read, or a wait that may take time), one batch
    // per such wait, in order: the next key typed after the program showed
    // it was ready for it.
    void type_when_waited_for(std::vector<INPUT_RECORD> records);
    // The user resizes the window once the program waits, as for
    // type_when_waited_for(): the window takes the new size (the screen
    // buffer keeps its width and rows) and, in a mode with window input, a
    // buffer-size record is put in the input buffer, as the console does.
    void resize_window_when_waited_for(SHORT columns, SHORT rows);
    // The code page GetConsoleCP() gives, as chcp or SetConsoleCP sets it.
    void set_input_code_page(UINT page);
    // Records that arrive `delay` from now, as a user typing later.
    void arrive_after(std::chrono::milliseconds delay, std::vector<INPUT_RECORD> records);

    // Faults, each making the named call fail (return FALSE, or WAIT_FAILED).
    struct Faults {
        bool no_console = false; // CreateFileA("CONIN$") fails: no console attached
        bool get_mode = false;
        bool set_mode = false;
        bool read = false;
        bool read_gives_none = false; // the next ReadConsoleInputW succeeds with no record read, once
        bool count = false;
        bool peek = false;
        DWORD peek_reports_extra = 0; // PeekConsoleInputW reports this many more records than it copied
        bool wait = false;
        bool screen_buffer_info = false;
    };
    Faults faults;

    DWORD mode() const;
    std::size_t waiting() const;
    // The records in the input buffer, oldest first.
    std::vector<INPUT_RECORD> buffer() const;
    std::vector<Call> calls() const;
    // The names of the calls made, in order.
    std::vector<std::string> call_names() const;
    // Calls to a function.
    std::vector<Call> calls_to(const std::string& function) const;
    std::size_t open_handles() const;
    // A blocking read or an endless wait found nothing in the buffer and
    // nothing due to arrive: the real console would have blocked for ever.
    bool waited_forever() const;

    // The console functions of <windows.h>, as documented.
    HANDLE create_file(LPCSTR name, DWORD access, DWORD share, DWORD disposition);
    UINT console_code_page();
    BOOL screen_buffer_info(HANDLE handle, PCONSOLE_SCREEN_BUFFER_INFO info);
    BOOL close_handle(HANDLE handle);
    BOOL get_console_mode(HANDLE handle, LPDWORD mode);
    BOOL set_console_mode(HANDLE handle, DWORD mode);
    BOOL read_console_input(HANDLE handle, PINPUT_RECORD buffer, DWORD length, LPDWORD read);
    BOOL peek_console_input(HANDLE handle, PINPUT_RECORD buffer, DWORD length, LPDWORD read);
    BOOL number_of_console_input_events(HANDLE handle, LPDWORD count);
    DWORD wait_for_single_object(HANDLE handle, DWORD milliseconds);

private:
    struct OpenHandle {
        HANDLE handle;
        DWORD access;
        bool screen_buffer; // CONOUT$, not CONIN$
    };

    bool readable(HANDLE handle, bool screen_buffer = false) const; // an open handle with read access; lock held
    void type_next_batch_if_empty();                                // lock held
    void resize_window(SHORT columns, SHORT rows);                  // lock held
    bool input_or_nothing_to_come(std::unique_lock<std::mutex>& lock);
    void log(const char* function, DWORD argument, bool succeeded);
    void stop_arrivals();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<INPUT_RECORD> input_;
    DWORD mode_ = DEFAULT_MODE;
    std::vector<OpenHandle> open_;
    std::intptr_t next_handle_ = 0x40;
    std::vector<Call> calls_;
    bool waited_forever_ = false;
    UINT code_page_ = DEFAULT_CODE_PAGE;
    SMALL_RECT window_{0, 0, DEFAULT_COLUMNS - 1, DEFAULT_ROWS - 1};
    std::deque<std::function<void()>> typed_later_; // each run with the lock held
    int arrivals_due_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> arrivals_;
};

// The one console of this process, as every console function sees it.
SimulatedConsole& simulated_console();

// Input records as the console delivers them to the Unicode calls: the
// character as one UTF-16 unit (half of it for a character beyond U+FFFF).
INPUT_RECORD key_down(WORD virtual_key, WORD scan_code, WCHAR character, DWORD state = 0);
INPUT_RECORD key_up(WORD virtual_key, WORD scan_code, WCHAR character, DWORD state = 0);
INPUT_RECORD mouse_click();
INPUT_RECORD focus_gained();
INPUT_RECORD buffer_resized(); // a buffer of 120 by 30
INPUT_RECORD menu_command();

} // namespace keyecho::winsim
