/* Console key input: single key presses from the console, without echo and
 * without waiting for a line, as the same byte codes on a Windows console and
 * on a POSIX terminal. Usable from C and from C++.
 *
 * C89 or later for C; C++11 or later for the C++ part at the end.
 *
 * What it does to the terminal (POSIX), beyond reading it:
 * - The first call that opens the console (any of them but
 *   keyecho_key_name()) takes raw mode and writes questions to the terminal
 *   device (never to standard output): the kitty keyboard flags (CSI ? u),
 *   the terminal's kind (CSI > c) and its device attributes (CSI c), and to
 *   a terminal whose kind parses them, the state of meta-sends-escape
 *   (CSI ? 1036 $ p) and the modifyOtherKeys level (CSI ? 4 m). Nothing
 *   waits for the answers: the call goes on at once, and the answers are
 *   taken out of the input as they come, never returned as keys.
 * - By those answers it may turn on keypad-transmit (CSI ? 1 h ESC =), the
 *   kitty keyboard protocol with flag 1 (CSI > 1 u), xterm's
 *   modifyOtherKeys level 2 (CSI > 4 ; 2 m) and meta-sends-escape
 *   (CSI ? 1036 h), and asks again to see that a protocol took. Each is
 *   turned off with the raw mode wherever that is put back (see below).
 * - Waits: while an answer is due, an Escape key may wait for it (see "The
 *   Escape key" below). keyecho_close_console_input(), and the exit of a
 *   program that closed nothing, read the terminal's input up to the answer
 *   to the last question (and not past it, so keys typed after it stay for
 *   the shell), at most until 1.2 s after the questions went out: a program
 *   that has run longer never waits, one on a terminal that answers waits
 *   for its round trip, one on a terminal that never answers waits out the
 *   rest of the 1.2 s. A signal that ends the program does the same, except
 *   in the background.
 * - A later open of the same terminal in the same process asks nothing it
 *   already knows: it turns on again the modes the terminal took, and waits
 *   for nothing.
 * - keyecho_legacy_only(), called before the first read, keeps keyecho to
 *   the terminal's own key sequences: no questions, no modes, nothing written
 *   but the termios mode, no wait (the keyecho program: KEYECHO_NO_QUERIES=1).
 *
 * Codes: 0 to 255. A key without a character (cursor keys, F1-F12, Alt with
 * a key) gives two codes over two reads: a lead of 0 or 224, then the key's
 * code. The second code is returned at once by the next read of any kind.
 *
 * Threads: the key input is one process-wide state and is not safe to use
 * from several threads at the same time. Call these functions from one thread
 * at a time (any thread; hold a lock of your own if several threads read
 * keys). A read blocked in one thread must not be overlapped by any other call
 * in another. The restore at exit and the signal handling below work whatever
 * thread ends the process or receives the signal, also while another thread
 * is inside one of these functions (closing, say): a signal that arrives
 * while keyecho is writing to the terminal is handled as soon as that write
 * is done. A crash from a stack overflow needs a stack to restore the
 * terminal on: keyecho gives one to each thread that opens the console
 * (unless it has one), so such a crash restores the terminal on a thread that
 * opened the console and on one the program gave a stack of its own
 * (sigaltstack()); on any other thread it kills the process with the
 * terminal still raw. Every other crash restores it on any thread.
 *
 * The terminal's mode (POSIX): raw mode is taken at the first call that
 * touches the terminal and kept until keyecho_close_console_input() or the end
 * of the process. It is put back exactly as it was found:
 * - by keyecho_close_console_input();
 * - at exit without any call: returning from main() or calling exit() (not
 *   _exit() or quick_exit(), which run no exit handlers);
 * - before the process dies of a signal whose default action ends it: SIGHUP,
 *   SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1,
 *   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS,
 *   SIGVTALRM, SIGPROF, every real-time signal (SIGRTMIN to SIGRTMAX), on
 *   Linux also SIGIO (SIGPOLL), SIGPWR and SIGSTKFLT, and where the system
 *   has them SIGEMT and SIGLOST; SIGKILL cannot be caught and leaves the
 *   terminal raw;
 * - while it is stopped by SIGTSTP. When continued (SIGCONT) it is raw again
 *   if its process group is in the terminal's foreground; continued in the
 *   background it leaves the terminal to the shell, and takes it again once
 *   in the foreground (the next continue, or the next read). Putting the mode
 *   back from the background never stops the process.
 * keyecho handles only signals whose disposition is still the default when
 * the terminal is first touched. A signal the program ignores stays ignored; a
 * signal the program handles itself keeps its handler, which runs with the
 * terminal still raw: if the process then ends by exit() or returning from
 * main(), the terminal is put back at exit; a handler that ends the process
 * any other way (_exit(), or raising the signal again with its default
 * action) leaves the terminal raw. A handler installed after the first read
 * simply replaces keyecho's, and is left in place by the close.
 *
 * In the background (POSIX): a program that ignores SIGTTIN is refused its
 * reads there; keyecho then finds no key for now: a timed read waits out its
 * time and gives KEYECHO_TIMED_OUT, a blocking read waits until the process
 * is continued in the foreground (a shell's fg; this needs SIGCONT at its
 * default, for keyecho to hear of it). The console is not lost.
 * Closing and opening it again starts afresh: what was read from the
 * terminal but not yet returned is dropped with the close, except keys the
 * close itself read on its way to the answers it had to take out of the
 * shell's way: those are the first keys after the next open.
 *
 * The Escape key (POSIX): a lone ESC byte is the Escape key once nothing has
 * followed it for 25 ms (the ESCDELAY environment variable sets another
 * wait); in that time it may still be the start of a key's sequence. The
 * first read asks the terminal what it supports (a terminal that answers
 * may be asked again once it has), and the answers arrive among the keys.
 * While one is due, from when the questions go out until the terminal's
 * last answer (its device attributes) has come, and never longer than 1.2 s
 * after them, an Escape key waits for the answers instead, since a slow link
 * may split an answer right after its ESC: on a terminal that answers it
 * comes as soon as the last answer is read (the terminal's round trip); on
 * one that never answers, 1.2 s after the questions. Only keys typed that
 * soon after the last questions are affected. A key typed after
 * the Escape key in that time ends the wait: the Escape key comes at once
 * and the key after it, each as typed (so does Alt+[, the bytes ESC [). Only
 * bytes that may still make one of the answers join the ESC.
 *
 * Descriptors: the terminal is waited on with poll(), so any descriptor
 * number works. On macOS, whose poll() does not work on terminals, select()
 * is used, and the console cannot be opened when the terminal's descriptor
 * would be at or above FD_SETSIZE (1024): keyecho then behaves as with no
 * console and sets errno to EMFILE. */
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
 * The next read opens it again. Safe to call more than once. */
KEYECHO_API void keyecho_close_console_input(void);

/* POSIX: the terminal's descriptor, for a program with its own event loop to
 * wait on with select() or poll() (opening the console, and so taking raw
 * mode, if it was not open yet); -1 with no console, and always on Windows.
 * Read keys only through keyecho, never from the descriptor. Readable does not
 * always mean a whole key, and keyecho may already hold keys, or the start of
 * a key sequence, that the descriptor will not show again. So wait on it with
 * keyecho_input_wait_ms() as the time limit, and after each wait read with
 * keyecho_read_key_timeout(0) until it gives KEYECHO_TIMED_OUT. Ask for the
 * descriptor again before each wait: in the background, where the terminal
 * refuses reads (SIGTTIN ignored) yet polls readable, it is one that becomes
 * readable when the process is continued in the foreground (this needs
 * SIGCONT at its default, for keyecho to hear of it), so that the loop
 * sleeps meanwhile instead of spinning:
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
 * while the terminal's answers are due, once they have come; see "The
 * Escape key" above). Never blocks. */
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
