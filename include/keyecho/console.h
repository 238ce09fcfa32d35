/* Console key input: single key presses from the console, without echo and
 * without waiting for a line, as the same byte codes on a Windows console and
 * on a POSIX terminal. C89 or later for C; C++11 or later for the C++ part at
 * the end.
 *
 * Codes are 0 to 255. A key without a character (cursor keys, F1-F12, Alt
 * with a key) gives two codes over two reads: a lead of 0 or 224, then the
 * key's code, which the next read of any kind returns at once.
 *
 * On a POSIX terminal the first call that opens the console (any of them but
 * keyecho_key_name()) takes raw mode and asks the terminal what it supports,
 * without waiting for the answers; the close and the exit read those still
 * due, at most until 1.2 s after the questions went out. The mode, and every
 * key protocol the answers turned on, is put back by
 * keyecho_close_console_input(), at exit, before a signal at its default ends
 * the process, and while it is stopped. The key input is one process-wide
 * state: call these functions from one thread at a time.
 *
 * doc/library.md says the whole of it: what keyecho writes to the terminal
 * and every wait it adds, the Escape key, threads, signals, the background
 * and descriptors. */
#ifndef KEYECHO_CONSOLE_H
#define KEYECHO_CONSOLE_H

/* The version of keyecho this header belongs to. */
#define KEYECHO_VERSION_MAJOR 1
#define KEYECHO_VERSION_MINOR 0
#define KEYECHO_VERSION_PATCH 0

/* KEYECHO_API marks what the library exports. A shared build exports nothing
 * else. On Windows a program using the DLL defines KEYECHO_SHARED (the CMake
 * package does this for it). */
#if defined(_WIN32)
#if defined(KEYECHO_BUILDING_SHARED)
#define KEYECHO_API __declspec(dllexport)
#elif defined(KEYECHO_SHARED)
#define KEYECHO_API __declspec(dllimport)
#else
#define KEYECHO_API
#endif
#elif defined(__GNUC__)
#define KEYECHO_API __attribute__((visibility("default")))
#else
#define KEYECHO_API
#endif

/* No console, or reading it failed for good. Returned at once, every time. */
#define KEYECHO_NO_CONSOLE (-1)
/* keyecho_read_key_timeout(): no key came in the time given. */
#define KEYECHO_TIMED_OUT (-2)

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Blocks until a key is pressed and returns its code, 0 to 255, or
 * KEYECHO_NO_CONSOLE. */
KEYECHO_API int keyecho_read_key(void);

/* As keyecho_read_key(), waiting at most milliseconds for a key:
 * KEYECHO_TIMED_OUT when none came in that time. 0 only looks (never blocks);
 * a negative time waits as long as it takes. The wait sleeps in the system:
 * it costs no processor time. */
KEYECHO_API int keyecho_read_key_timeout(int milliseconds);

/* 1 when a key is waiting, so that keyecho_read_key() would return at once;
 * else 0. Never blocks and never removes a key. */
KEYECHO_API int keyecho_key_waiting(void);

/* Releases the console; on a POSIX terminal this puts back the terminal's
 * mode, keyecho's signal handlers are removed and its descriptors closed.
 * While answers to keyecho's questions are still due, it first reads the
 * terminal up to the last of them (and no further, so keys typed after it
 * stay for the shell), at most until 1.2 s after the questions went out.
 * Keys read on the way are the first keys after the next open; whatever
 * else was read and not yet returned is dropped. The next read opens the
 * console again. Safe to call more than once. */
KEYECHO_API void keyecho_close_console_input(void);

/* POSIX: a descriptor for a program with its own event loop to wait on with
 * select(), poll() or epoll (opening the console, and so taking raw mode, if
 * it was not open yet); -1 with no console, and always on Windows. Read keys
 * only through keyecho, never from the descriptor. Readable does not always
 * mean a whole key, and keyecho may already hold keys, or the start of a key
 * sequence, that the descriptor will not show again. So wait on it with
 * keyecho_input_wait_ms() as the time limit, and after each wait read with
 * keyecho_read_key_timeout(0) until it gives KEYECHO_TIMED_OUT. In the
 * background, where the terminal refuses reads (SIGTTIN ignored) yet polls
 * readable, it becomes readable only when the process is continued in the
 * foreground (this needs SIGCONT at its default, for keyecho to hear of it),
 * so that the loop sleeps meanwhile instead of spinning. On Linux it is one
 * epoll descriptor, the same from the open to the close: a loop may register
 * it once. Elsewhere ask for it again before each wait (right on Linux too):
 *
 *     for (;;) {
 *         struct pollfd watch = {keyecho_input_fd(), POLLIN, 0};
 *         poll(&watch, 1, keyecho_input_wait_ms());  (with your own descriptors)
 *         int code;
 *         while ((code = keyecho_read_key_timeout(0)) >= 0) handle(code);
 *         if (code == KEYECHO_NO_CONSOLE) break;
 *     } */
KEYECHO_API int keyecho_input_fd(void);

/* How long a program may wait on keyecho_input_fd() before reading again: 0
 * when a read would return at once (a key waiting, or no console), -1 for no
 * limit, else the milliseconds until part of a key already read is decided
 * (a lone ESC is the Escape key once nothing has followed it for 25 ms, or,
 * while the terminal's answers are due, once they have come; see
 * doc/library.md). Never blocks. */
KEYECHO_API int keyecho_input_wait_ms(void);

/* POSIX: keeps keyecho to the terminal's own key sequences (legacy decoding)
 * from the next time the console is opened (call it before the first read):
 * the terminal is asked nothing and no mode is turned on, so keyecho writes
 * nothing to it but its termios mode, and the close waits for no answer. For
 * a host that negotiates with the terminal itself (its own kitty flags, its
 * own queries), or runs where any output to the terminal is unwelcome. Cannot
 * be undone. Nothing changes on Windows, where nothing is asked anyway. */
KEYECHO_API void keyecho_legacy_only(void);

/* Control-key flags for keyecho_key_name(): the Windows console's own. */
#define KEYECHO_RIGHT_ALT 0x0001UL
#define KEYECHO_LEFT_ALT 0x0002UL
#define KEYECHO_RIGHT_CTRL 0x0004UL
#define KEYECHO_LEFT_CTRL 0x0008UL
#define KEYECHO_SHIFT 0x0010UL
#define KEYECHO_ENHANCED 0x0100UL

/* The name of the key that gave the codes first and second ("Ctrl+F1",
 * "Alt+A", "keypad Enter", "a"): first is a character, with second -1, or
 * the lead (0 or 224) of a two-code key, with second its code.
 * control_state, the flags above or 0 when not known, tells apart keys that
 * share codes (Shift+Tab and Alt+Tab both give 0 15). Writes the name, cut
 * to fit and always ended by a 0 byte when size is not 0, and returns its
 * whole length; 0 when no key gives those codes. Touches no console. */
KEYECHO_API size_t keyecho_key_name(int first, int second, unsigned long control_state, char* name, size_t size);

#ifdef __cplusplus
} /* extern "C" */

/* The same functions in C++, without the prefix. */
namespace keyecho {

constexpr int NO_CONSOLE = KEYECHO_NO_CONSOLE;
constexpr int TIMED_OUT = KEYECHO_TIMED_OUT;

inline int read_key() noexcept { return keyecho_read_key(); }
inline int read_key_timeout(int milliseconds) noexcept { return keyecho_read_key_timeout(milliseconds); }
inline int key_waiting() noexcept { return keyecho_key_waiting(); }
inline void close_console_input() noexcept { keyecho_close_console_input(); }
inline int input_fd() noexcept { return keyecho_input_fd(); }
inline int input_wait_ms() noexcept { return keyecho_input_wait_ms(); }
inline void legacy_only() noexcept { keyecho_legacy_only(); }
inline size_t key_name(int first, int second, unsigned long control_state, char* name, size_t size) noexcept {
    return keyecho_key_name(first, second, control_state, name, size);
}

} // namespace keyecho
#endif

#endif /* KEYECHO_CONSOLE_H */
