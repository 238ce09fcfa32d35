// The simulated console and the console functions of the stand-in
// <windows.h>, which forward to it.
#include "windows_sim/simulated_console.h"

#include <algorithm>
#include <cstring>

namespace keyecho::winsim {

// A std::thread that is still joinable when destroyed ends the process, so the arrival threads are
// joined before the members they use go away.
SimulatedConsole::~SimulatedConsole() { stop_arrivals(); }

// Cuts short each pending arrival and joins its thread. arrivals_ is used here and in
// arrive_after() without the lock, so the two must not run at the same time. The caller must not
// hold mutex_.
void SimulatedConsole::stop_arrivals() {
    {
        // This lock ends with the inner block: an arrival thread needs mutex_ to wake and finish,
        // so joining with it held would deadlock.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& arrival : arrivals_) arrival.join();
    arrivals_.clear();
    std::lock_guard lock(mutex_);
    // Lowered again so that the console can be used further. Left true, it would make every later
    // arrive_after() drop its records at once.
    stopping_ = false;
    arrivals_due_ = 0;
}

void SimulatedConsole::reset(DWORD mode) {
    // Comes before the lock, because it takes mutex_ itself, and before the clearing, because a
    // thread whose delay has just run out may still add its records to input_.
    stop_arrivals();
    std::lock_guard lock(mutex_);
    input_.clear();
    typed_later_.clear();
    mode_ = mode;
    code_page_ = DEFAULT_CODE_PAGE;
    // The edges are inclusive: 120 columns and 30 rows give Right 119 and Bottom 29.
    window_ = {0, 0, DEFAULT_COLUMNS - 1, DEFAULT_ROWS - 1};
    // next_handle_ is not set back, so a handle kept from before the reset does not match one
    // opened after it.
    open_.clear();
    calls_.clear();
    faults = {};
    waited_forever_ = false;
}

void SimulatedConsole::type(const std::vector<INPUT_RECORD>& records) {
    {
        std::lock_guard lock(mutex_);
        input_.insert(input_.end(), records.begin(), records.end());
    }
    // Wakes a read or wait that is blocked in another thread; the lock is already released, so the
    // woken thread can take it at once.
    changed_.notify_all();
}

void SimulatedConsole::type_when_waited_for(std::vector<INPUT_RECORD> records) {
    std::lock_guard lock(mutex_);
    // The batch runs later with mutex_ held, so it adds to input_ directly; calling type() would
    // lock the mutex a second time.
    typed_later_.emplace_back(
        [this, records = std::move(records)] { input_.insert(input_.end(), records.begin(), records.end()); });
}

// Shares one queue with type_when_waited_for(), so resizes and keys happen in the order the test
// scripted them.
void SimulatedConsole::resize_window_when_waited_for(SHORT columns, SHORT rows) {
    std::lock_guard lock(mutex_);
    typed_later_.emplace_back([this, columns, rows] { resize_window(columns, rows); });
}

void SimulatedConsole::resize_window(SHORT columns, SHORT rows) {
    // Turns a size into inclusive edges: 100 by 40 gives Right 99 and Bottom 39. The casts are
    // needed because SHORT arithmetic yields int.
    window_ = {0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    // The window has changed even when no record tells of it. The buffer may then still be empty,
    // and type_next_batch_if_empty() goes on to the next action.
    if ((mode_ & ENABLE_WINDOW_INPUT) == 0) return;
    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    // The record carries the screen buffer's size, 120 by 9001, not the new window's. The window's
    // own size has to be asked for through screen_buffer_info().
    record.Event.WindowBufferSizeEvent.dwSize = {DEFAULT_COLUMNS, BUFFER_ROWS};
    input_.push_back(record);
}

void SimulatedConsole::set_input_code_page(UINT page) {
    std::lock_guard lock(mutex_);
    code_page_ = page;
}

void SimulatedConsole::arrive_after(std::chrono::milliseconds delay, std::vector<INPUT_RECORD> records) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the thread starts, so that a read made right after this call sees an
        // arrival due and blocks for it instead of failing as waiting for ever.
        ++arrivals_due_;
    }
    arrivals_.emplace_back([this, delay, records = std::move(records)] {
        std::unique_lock lock(mutex_);
        // Gives the predicate's value: true when stop_arrivals() ended the wait, and the records
        // are dropped; false once the delay has passed, and they are added. Notifications for
        // other reasons leave the predicate false and the wait goes on.
        if (!changed_.wait_for(lock, delay, [this] { return stopping_; }))
            input_.insert(input_.end(), records.begin(), records.end());
        // Lowered under the same lock as the insertion, so a blocked reader cannot see nothing due
        // while the records are still on their way.
        --arrivals_due_;
        lock.unlock();
        // Needed even when no record was added: a reader waiting for the last arrival must learn
        // that nothing more is due.
        changed_.notify_all();
    });
}

DWORD SimulatedConsole::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

std::size_t SimulatedConsole::waiting() const {
    std::lock_guard lock(mutex_);
    return input_.size();
}

// A copy taken under the lock; changing it does not affect the console, and later input does not
// show in it.
std::vector<INPUT_RECORD> SimulatedConsole::buffer() const {
    std::lock_guard lock(mutex_);
    return {input_.begin(), input_.end()};
}

std::vector<Call> SimulatedConsole::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> SimulatedConsole::call_names() const {
    std::vector<std::string> names;
    // calls() locks and returns a copy. Taking mutex_ here as well would deadlock, since it is not
    // recursive.
    for (const Call& call : calls()) names.push_back(call.function);
    return names;
}

// Filters a copy of the log and keeps its order; a function that was not called gives an empty
// vector.
std::vector<Call> SimulatedConsole::calls_to(const std::string& function) const {
    std::vector<Call> matching;
    for (const Call& call : calls())
        if (call.function == function) matching.push_back(call);
    return matching;
}

std::size_t SimulatedConsole::open_handles() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

bool SimulatedConsole::waited_forever() const {
    std::lock_guard lock(mutex_);
    return waited_forever_;
}

// Called with the lock held. It records mode_ as it is at this moment, so a function that changes
// the mode, or releases the lock while waiting, has to take care which mode the entry shows.
void SimulatedConsole::log(const char* function, DWORD argument, bool succeeded) {
    calls_.push_back({function, argument, mode_, succeeded});
}

// Reading, peeking and the mode need a console input handle with read
// access; the screen buffer's information a screen buffer handle with it.
bool SimulatedConsole::readable(HANDLE handle, bool screen_buffer) const {
    // The handle must be open, of the asked kind, and opened with GENERIC_READ. A closed handle,
    // or one opened with GENERIC_WRITE alone, does not pass.
    return std::any_of(open_.begin(), open_.end(), [handle, screen_buffer](const OpenHandle& open) {
        return open.handle == handle && open.screen_buffer == screen_buffer && (open.access & GENERIC_READ) != 0;
    });
}

// The user acts next when the program waits with nothing to read: a resize
// that puts no record in the buffer is followed by the next action.
void SimulatedConsole::type_next_batch_if_empty() {
    // With window input off, a resize followed by a key runs both actions in one wait. With it on,
    // the resize record ends the loop and the key stays for a later wait.
    while (input_.empty() && !typed_later_.empty()) {
        const std::function<void()> next = std::move(typed_later_.front());
        typed_later_.pop_front();
        next();
    }
}

// Blocks until the buffer holds a record; false, instead of blocking for
// ever, when it is empty and nothing is due to arrive.
bool SimulatedConsole::input_or_nothing_to_come(std::unique_lock<std::mutex>& lock) {
    // Scripted input goes first, so a batch is used up before the wait below looks at timed
    // arrivals.
    type_next_batch_if_empty();
    // The wait releases mutex_ while blocked, which lets type() and the arrival threads add
    // records. It ends when there is a record or when the last due arrival is over.
    changed_.wait(lock, [this] { return !input_.empty() || arrivals_due_ == 0; });
    // Checked before the flag is set, because the last arrival can both fill the buffer and bring
    // arrivals_due_ to zero.
    if (!input_.empty()) return true;
    waited_forever_ = true;
    return false;
}

// Only the console's input buffer and its screen buffer are known here: any
// other name is a file that does not exist.
HANDLE SimulatedConsole::create_file(LPCSTR name, DWORD access, DWORD share, DWORD disposition) {
    std::lock_guard lock(mutex_);
    const bool input = name != nullptr && std::strcmp(name, "CONIN$") == 0;
    const bool screen_buffer = name != nullptr && std::strcmp(name, "CONOUT$") == 0;
    // Names match exactly, case included. The call must also ask for OPEN_EXISTING and share
    // reading; the access asked for is not checked here but by readable() on later calls.
    const bool opened = !faults.no_console && (input || screen_buffer) && disposition == OPEN_EXISTING &&
                        (share & FILE_SHARE_READ) != 0;
    log("CreateFileA", access, opened);
    if (!opened) return INVALID_HANDLE_VALUE;
    auto* const handle = reinterpret_cast<HANDLE>(next_handle_); // NOLINT(performance-no-int-to-ptr)
    // Handles run 0x40, 0x44, 0x48 and so on. A closed handle's value is not given out again, so
    // using it later fails.
    next_handle_ += 4;
    open_.push_back({handle, access, screen_buffer});
    return handle;
}

UINT SimulatedConsole::console_code_page() {
    std::lock_guard lock(mutex_);
    log("GetConsoleCP", 0, true);
    return code_page_;
}

// The buffer is as wide as the window and holds the scrollback's rows; the
// window shows its last rows.
BOOL SimulatedConsole::screen_buffer_info(HANDLE handle, PCONSOLE_SCREEN_BUFFER_INFO info) {
    std::lock_guard lock(mutex_);
    // Needs a handle to CONOUT$; one to CONIN$ fails here, just as a CONOUT$ handle fails in the
    // input functions.
    const bool ok = !faults.screen_buffer_info && readable(handle, true) && info != nullptr;
    log("GetConsoleScreenBufferInfo", 0, ok);
    if (!ok) return FALSE;
    *info = {};
    info->dwSize = {DEFAULT_COLUMNS, BUFFER_ROWS};
    // A caller gets the visible size from these inclusive edges: 119 - 0 + 1 = 120 columns,
    // whereas dwSize holds the 9001 rows of the buffer.
    info->srWindow = window_;
    info->dwMaximumWindowSize = {DEFAULT_COLUMNS, BUFFER_ROWS};
    return TRUE;
}

// Closing a handle that is not open fails (and raises an exception under a
// debugger).
BOOL SimulatedConsole::close_handle(HANDLE handle) {
    std::lock_guard lock(mutex_);
    const auto open =
        std::find_if(open_.begin(), open_.end(), [handle](const OpenHandle& h) { return h.handle == handle; });
    const bool closed = open != open_.end();
    if (closed) open_.erase(open);
    // A second close of the same handle is logged as failed, so a test can tell it from the first.
    log("CloseHandle", 0, closed);
    return closed ? TRUE : FALSE;
}

BOOL SimulatedConsole::get_console_mode(HANDLE handle, LPDWORD mode) {
    std::lock_guard lock(mutex_);
    const bool ok = !faults.get_mode && readable(handle) && mode != nullptr;
    // On failure the caller's variable keeps its old value.
    if (ok) *mode = mode_;
    log("GetConsoleMode", 0, ok);
    return ok ? TRUE : FALSE;
}

BOOL SimulatedConsole::set_console_mode(HANDLE handle, DWORD mode) {
    std::lock_guard lock(mutex_);
    const bool ok = !faults.set_mode && readable(handle);
    // Logged before the change, so the entry holds the new mode as its argument and the old one as
    // its mode: going from the default to 0 logs argument 0 and mode 0xF7.
    log("SetConsoleMode", mode, ok);
    if (ok) mode_ = mode;
    return ok ? TRUE : FALSE;
}

// Blocks until at least one record is in the buffer, then removes up to
// `length` of them.
BOOL SimulatedConsole::read_console_input(HANDLE handle, PINPUT_RECORD buffer, DWORD length, LPDWORD read) {
    std::unique_lock lock(mutex_);
    // Cleared before the checks, so a failed call reports no records.
    if (read != nullptr) *read = 0;
    // A length of zero fails at once instead of blocking for records it could not return.
    if (faults.read || !readable(handle) || buffer == nullptr || read == nullptr || length == 0) {
        log("ReadConsoleInputW", length, false);
        return FALSE;
    }
    if (faults.read_gives_none) {
        // The fault clears itself, so a caller that simply reads again gets the real input.
        faults.read_gives_none = false;
        log("ReadConsoleInputW", length, true);
        return TRUE;
    }
    // Kept because the wait below releases the lock, and another thread could change the mode
    // before the entry is written.
    const DWORD mode_at_call = mode_;
    if (!input_or_nothing_to_come(lock)) {
        calls_.push_back({"ReadConsoleInputW", length, mode_at_call, false});
        return FALSE;
    }
    // Takes what is there without waiting for a full buffer: with a length of 8 and 3 records
    // waiting, it returns 3; with 10 waiting, it returns 8 and leaves 2.
    const DWORD taken = static_cast<DWORD>(std::min<std::size_t>(length, input_.size()));
    std::copy_n(input_.begin(), taken, buffer);
    input_.erase(input_.begin(), input_.begin() + taken);
    *read = taken;
    calls_.push_back({"ReadConsoleInputW", length, mode_at_call, true});
    return TRUE;
}

// Copies up to `length` records without removing them; returns at once.
BOOL SimulatedConsole::peek_console_input(HANDLE handle, PINPUT_RECORD buffer, DWORD length, LPDWORD read) {
    std::lock_guard lock(mutex_);
    if (read != nullptr) *read = 0;
    // A null buffer is accepted only with a length of zero. Peeking does not run scripted batches,
    // so a loop that only peeks does not make the user type.
    const bool ok = !faults.peek && readable(handle) && read != nullptr && (buffer != nullptr || length == 0);
    log("PeekConsoleInputW", length, ok);
    if (!ok) return FALSE;
    const DWORD copied = static_cast<DWORD>(std::min<std::size_t>(length, input_.size()));
    // Only this many entries are written. peek_reports_extra raises the reported count alone, so
    // the entries beyond are not filled.
    std::copy_n(input_.begin(), copied, buffer);
    *read = copied + faults.peek_reports_extra;
    return TRUE;
}

BOOL SimulatedConsole::number_of_console_input_events(HANDLE handle, LPDWORD count) {
    std::lock_guard lock(mutex_);
    const bool ok = !faults.count && readable(handle) && count != nullptr;
    // Counts only what is in the buffer now; batches and arrivals still to come are left out and
    // are not triggered.
    if (ok) *count = static_cast<DWORD>(input_.size());
    log("GetNumberOfConsoleInputEvents", 0, ok);
    return ok ? TRUE : FALSE;
}

// The console input handle is signalled while its buffer holds any record.
DWORD SimulatedConsole::wait_for_single_object(HANDLE handle, DWORD milliseconds) {
    std::unique_lock lock(mutex_);
    const DWORD mode_at_call = mode_;
    DWORD result = WAIT_FAILED;
    if (faults.wait || !readable(handle)) {
        result = WAIT_FAILED;
    } else if (milliseconds == INFINITE) {
        // With nothing to come, an endless wait fails and sets waited_forever_ instead of hanging
        // the test.
        result = input_or_nothing_to_come(lock) ? WAIT_OBJECT_0 : WAIT_FAILED;
    } else {
        // A zero timeout is a mere poll and leaves the scripted batches alone; any longer one
        // counts as the program being ready for input.
        if (milliseconds > 0) type_next_batch_if_empty();
        // Waits in real time and returns early once a record is there. The record stays in the
        // buffer for a later read.
        const bool signalled =
            changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !input_.empty(); });
        result = signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    // A timeout is logged as a success; only WAIT_FAILED counts as a failed call.
    calls_.push_back({"WaitForSingleObject", milliseconds, mode_at_call, result != WAIT_FAILED});
    return result;
}

SimulatedConsole& simulated_console() {
    // Built on first use and kept until the process ends, so tests share its state and have to
    // call reset() between them.
    static SimulatedConsole console;
    return console;
}

namespace {

INPUT_RECORD key_event(bool down, WORD virtual_key, WORD scan_code, WCHAR character, DWORD state) {
    // Zeroes the whole record first, so fields not set below have known values.
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.wVirtualScanCode = scan_code;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

} // namespace

INPUT_RECORD key_down(WORD virtual_key, WORD scan_code, WCHAR character, DWORD state) {
    return key_event(true, virtual_key, scan_code, character, state);
}

INPUT_RECORD key_up(WORD virtual_key, WORD scan_code, WCHAR character, DWORD state) {
    return key_event(false, virtual_key, scan_code, character, state);
}

// Like the other record builders, this only makes a record; the console sees it once it is passed
// to type() or one of the delayed forms. dwEventFlags stays zero, which marks a button change, not
// a move.
INPUT_RECORD mouse_click() {
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwMousePosition = {3, 4};
    record.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
    return record;
}

INPUT_RECORD focus_gained() {
    INPUT_RECORD record{};
    record.EventType = FOCUS_EVENT;
    record.Event.FocusEvent.bSetFocus = TRUE;
    return record;
}

INPUT_RECORD buffer_resized() {
    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    // A fixed size, unrelated to the console's own window_, which this does not change.
    record.Event.WindowBufferSizeEvent.dwSize = {120, 30};
    return record;
}

INPUT_RECORD menu_command() {
    INPUT_RECORD record{};
    record.EventType = MENU_EVENT;
    record.Event.MenuEvent.dwCommandId = 0x0100;
    return record;
}

} // namespace keyecho::winsim

// The console functions, as the layer calls them.
HANDLE winsim_invalid_handle_value() {
    // Going through the pointer-wide signed type sets every bit of the handle, whatever the
    // pointer size.
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); // NOLINT(performance-no-int-to-ptr)
}
// The unnamed parameters, which are the security attributes, the flags and the template handle,
// are ignored and have no effect on the result.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE) {
    return keyecho::winsim::simulated_console().create_file(lpFileName, dwDesiredAccess, dwShareMode,
                                                            dwCreationDisposition);
}
BOOL WINAPI CloseHandle(HANDLE hObject) { return keyecho::winsim::simulated_console().close_handle(hObject); }
BOOL WINAPI GetConsoleMode(HANDLE hConsoleHandle, LPDWORD lpMode) {
    return keyecho::winsim::simulated_console().get_console_mode(hConsoleHandle, lpMode);
}
BOOL WINAPI SetConsoleMode(HANDLE hConsoleHandle, DWORD dwMode) {
    return keyecho::winsim::simulated_console().set_console_mode(hConsoleHandle, dwMode);
}
BOOL WINAPI ReadConsoleInputW(HANDLE hConsoleInput, PINPUT_RECORD lpBuffer, DWORD nLength,
                              LPDWORD lpNumberOfEventsRead) {
    return keyecho::winsim::simulated_console().read_console_input(hConsoleInput, lpBuffer, nLength,
                                                                   lpNumberOfEventsRead);
}
BOOL WINAPI PeekConsoleInputW(HANDLE hConsoleInput, PINPUT_RECORD lpBuffer, DWORD nLength,
                              LPDWORD lpNumberOfEventsRead) {
    return keyecho::winsim::simulated_console().peek_console_input(hConsoleInput, lpBuffer, nLength,
                                                                   lpNumberOfEventsRead);
}
BOOL WINAPI GetNumberOfConsoleInputEvents(HANDLE hConsoleInput, LPDWORD lpcNumberOfEvents) {
    return keyecho::winsim::simulated_console().number_of_console_input_events(hConsoleInput, lpcNumberOfEvents);
}
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return keyecho::winsim::simulated_console().wait_for_single_object(hHandle, dwMilliseconds);
}
UINT WINAPI GetConsoleCP() { return keyecho::winsim::simulated_console().console_code_page(); }
BOOL WINAPI GetConsoleScreenBufferInfo(HANDLE hConsoleOutput, PCONSOLE_SCREEN_BUFFER_INFO lpConsoleScreenBufferInfo) {
    return keyecho::winsim::simulated_console().screen_buffer_info(hConsoleOutput, lpConsoleScreenBufferInfo);
}
