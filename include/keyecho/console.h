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

/* Key events: the whole key as the terminal or console told it.
 *
 * keyecho_read_key() gives byte codes; keyecho_read_event() gives the same
 * input as events, one per key press (and, when asked for, per repeat and
 * release, and per window resize): which key, the modifiers held, the text
 * it types as Unicode code points, and the byte codes keyecho_read_key()
 * gives for it. Both read from one queue: a key read by one is not read
 * again by the other. An event is the same on a Windows console and on a
 * POSIX terminal wherever the terminal tells as much (see doc/library.md). */

/* keyecho_event.type, and what keyecho_read_event() returns. */
#define KEYECHO_EVENT_KEY 1
#define KEYECHO_EVENT_RESIZE 2
/* Bytes from the terminal that are no key keyecho knows: bytes and
 * byte_count hold them; no text, no codes. */
#define KEYECHO_EVENT_UNKNOWN 3

/* keyecho_event.kind */
#define KEYECHO_PRESS 1
#define KEYECHO_REPEAT 2
#define KEYECHO_RELEASE 3

/* keyecho_event.modifiers: the modifiers held, as far as the source told
 * them (keyecho_console_reports() says how far that is). */
#define KEYECHO_MOD_SHIFT 1UL
#define KEYECHO_MOD_ALT 2UL
#define KEYECHO_MOD_CTRL 4UL
#define KEYECHO_MOD_SUPER 8UL
#define KEYECHO_MOD_HYPER 16UL
#define KEYECHO_MOD_META 32UL
#define KEYECHO_MOD_CAPS_LOCK 64UL
#define KEYECHO_MOD_NUM_LOCK 128UL

/* keyecho_event.key for keys that type no text (or type it only as a control
 * character). Every other key is its unshifted character's code point ('a'
 * for Shift+A and for Ctrl+A). The values lie above Unicode, so the two never
 * meet. */
#define KEYECHO_KEY_BASE 0x110000UL
#define KEYECHO_KEY_UP (KEYECHO_KEY_BASE + 1)
#define KEYECHO_KEY_DOWN (KEYECHO_KEY_BASE + 2)
#define KEYECHO_KEY_LEFT (KEYECHO_KEY_BASE + 3)
#define KEYECHO_KEY_RIGHT (KEYECHO_KEY_BASE + 4)
#define KEYECHO_KEY_HOME (KEYECHO_KEY_BASE + 5)
#define KEYECHO_KEY_END (KEYECHO_KEY_BASE + 6)
#define KEYECHO_KEY_PAGE_UP (KEYECHO_KEY_BASE + 7)
#define KEYECHO_KEY_PAGE_DOWN (KEYECHO_KEY_BASE + 8)
#define KEYECHO_KEY_INSERT (KEYECHO_KEY_BASE + 9)
#define KEYECHO_KEY_DELETE (KEYECHO_KEY_BASE + 10)
/* KEYECHO_KEY_F1 + n - 1 is Fn, up to F24. */
#define KEYECHO_KEY_F1 (KEYECHO_KEY_BASE + 11)
#define KEYECHO_KEY_F12 (KEYECHO_KEY_BASE + 22)
#define KEYECHO_KEY_ESCAPE (KEYECHO_KEY_BASE + 23)
#define KEYECHO_KEY_ENTER (KEYECHO_KEY_BASE + 24)
#define KEYECHO_KEY_TAB (KEYECHO_KEY_BASE + 25)
#define KEYECHO_KEY_BACKSPACE (KEYECHO_KEY_BASE + 26)
/* KEYECHO_KEY_KEYPAD_0 + n is keypad n. */
#define KEYECHO_KEY_KEYPAD_0 (KEYECHO_KEY_BASE + 27)
#define KEYECHO_KEY_KEYPAD_DECIMAL (KEYECHO_KEY_BASE + 37)
#define KEYECHO_KEY_KEYPAD_DIVIDE (KEYECHO_KEY_BASE + 38)
#define KEYECHO_KEY_KEYPAD_MULTIPLY (KEYECHO_KEY_BASE + 39)
#define KEYECHO_KEY_KEYPAD_SUBTRACT (KEYECHO_KEY_BASE + 40)
#define KEYECHO_KEY_KEYPAD_ADD (KEYECHO_KEY_BASE + 41)
#define KEYECHO_KEY_KEYPAD_ENTER (KEYECHO_KEY_BASE + 42)
/* The keypad with Num Lock off. */
#define KEYECHO_KEY_KEYPAD_UP (KEYECHO_KEY_BASE + 43)
#define KEYECHO_KEY_KEYPAD_DOWN (KEYECHO_KEY_BASE + 44)
#define KEYECHO_KEY_KEYPAD_LEFT (KEYECHO_KEY_BASE + 45)
#define KEYECHO_KEY_KEYPAD_RIGHT (KEYECHO_KEY_BASE + 46)
#define KEYECHO_KEY_KEYPAD_HOME (KEYECHO_KEY_BASE + 47)
#define KEYECHO_KEY_KEYPAD_END (KEYECHO_KEY_BASE + 48)
#define KEYECHO_KEY_KEYPAD_PAGE_UP (KEYECHO_KEY_BASE + 49)
#define KEYECHO_KEY_KEYPAD_PAGE_DOWN (KEYECHO_KEY_BASE + 50)
#define KEYECHO_KEY_KEYPAD_INSERT (KEYECHO_KEY_BASE + 51)
#define KEYECHO_KEY_KEYPAD_DELETE (KEYECHO_KEY_BASE + 52)
#define KEYECHO_KEY_KEYPAD_BEGIN (KEYECHO_KEY_BASE + 53)
/* The modifier and lock keys, which a console (and kitty) reports alone. */
#define KEYECHO_KEY_LEFT_SHIFT (KEYECHO_KEY_BASE + 54)
#define KEYECHO_KEY_RIGHT_SHIFT (KEYECHO_KEY_BASE + 55)
#define KEYECHO_KEY_LEFT_CTRL (KEYECHO_KEY_BASE + 56)
#define KEYECHO_KEY_RIGHT_CTRL (KEYECHO_KEY_BASE + 57)
#define KEYECHO_KEY_LEFT_ALT (KEYECHO_KEY_BASE + 58)
#define KEYECHO_KEY_RIGHT_ALT (KEYECHO_KEY_BASE + 59)
#define KEYECHO_KEY_CAPS_LOCK (KEYECHO_KEY_BASE + 60)
#define KEYECHO_KEY_NUM_LOCK (KEYECHO_KEY_BASE + 61)
#define KEYECHO_KEY_SCROLL_LOCK (KEYECHO_KEY_BASE + 62)
/* F13 to F24 follow F12's run: KEYECHO_KEY_F13 + n - 13 is Fn. */
#define KEYECHO_KEY_F13 (KEYECHO_KEY_BASE + 63)
#define KEYECHO_KEY_F24 (KEYECHO_KEY_BASE + 74)

struct keyecho_event {
    size_t size;             /* keyecho_event_init() sets it: the struct may grow at its end, never change */
    int type;                /* KEYECHO_EVENT_KEY, KEYECHO_EVENT_RESIZE, KEYECHO_EVENT_UNKNOWN */
    int kind;                /* KEYECHO_PRESS, KEYECHO_REPEAT, KEYECHO_RELEASE */
    unsigned long key;       /* its unshifted character's code point, or a KEYECHO_KEY_* constant */
    unsigned long modifiers; /* KEYECHO_MOD_* */
    unsigned long text[4];   /* the code points the key types (none for Ctrl+S, Up, a release) */
    int text_count;
    /* What keyecho_read_key() gives for it, in order, -1 after the last:
     * {c}, {lead, code}, a character's UTF-8 bytes (or its code-page byte),
     * or none (a release, a resize, an unknown sequence). */
    int codes[4];
    int code_count;
    int columns, rows;       /* KEYECHO_EVENT_RESIZE: the window's size */
    unsigned char bytes[32]; /* POSIX: the bytes the terminal sent for it, cut to fit */
    size_t byte_count;       /* ...all of them, however many were kept */
    /* Windows: the console record's fields. POSIX: the scan code and
     * control-key state a Windows console gives for the key the bytes name
     * (0 where they name none); no virtual-key code, a repeat count of 1. */
    unsigned long control_state;
    int virtual_key;
    int scan_code;
    int repeat_count;
};

/* keyecho_event_init(event) sets event->size and clears the rest: call it
 * once on each struct before its first read. It is a macro, so that the size
 * is the one this program was built with, whatever library it runs with: a
 * later library, with a longer struct, then fills only what this program's
 * struct holds. keyecho_event_init_size() is what it calls. */
KEYECHO_API void keyecho_event_init_size(struct keyecho_event* event, size_t size);
#define keyecho_event_init(event) keyecho_event_init_size((event), sizeof *(event))

/* Waits at most milliseconds (0 only looks, negative without limit) for the
 * next event and fills event (up to event->size): returns its type, or
 * KEYECHO_TIMED_OUT, or KEYECHO_NO_CONSOLE. */
KEYECHO_API int keyecho_read_event(struct keyecho_event* event, int milliseconds);

/* What keyecho_read_event() gives beyond key presses, from the next open of
 * the console (call it before the first read): key repeats and releases
 * (which a terminal sends only with the kitty protocol), window resizes.
 * Nothing beyond presses by default. keyecho_read_key() never sees them. */
#define KEYECHO_WANT_RELEASES 1UL
#define KEYECHO_WANT_RESIZE 2UL
KEYECHO_API void keyecho_want_events(unsigned long wanted);

/* What this console can tell of a key, as far as known now (the terminal's
 * answers may still be due): KEYECHO_REPORTS_* flags. */
#define KEYECHO_REPORTS_ALL_MODIFIERS 1UL /* every modifier exact: kitty, Windows */
#define KEYECHO_REPORTS_OTHER_KEYS 2UL    /* modifiers with every key: xterm's modifyOtherKeys */
#define KEYECHO_REPORTS_RELEASES 4UL      /* releases and repeats, when wanted */
#define KEYECHO_REPORTS_TEXT 8UL          /* text as code points from the console itself */
KEYECHO_API unsigned long keyecho_console_reports(void);

/* The event's name as keyecho --keys --json shows it ("Ctrl+Shift+A", "keypad 0",
 * "é"): modifiers in the order Ctrl, Alt, Shift, Super, Hyper, Meta, then
 * the key. Cut to fit, always ended by a 0 byte when size is not 0; returns
 * the whole length. */
KEYECHO_API size_t keyecho_event_name(const struct keyecho_event* event, char* name, size_t size);

/* 1 when event is the key name names ("Ctrl+S", "shift+f5", ":", "é"), else
 * 0 (and 0 for a name that names no key). Case-blind; Caps Lock and Num Lock
 * are ignored; a shifted character matches its own name and Shift with its
 * unshifted key ("Shift+;" and ":") where the source told both. */
KEYECHO_API int keyecho_event_matches(const struct keyecho_event* event, const char* name);

/* Reads a key name, as keyecho_event_matches() takes it, into key and
 * modifiers: 1 when it names a key, else 0. For key bindings read from a
 * file. */
KEYECHO_API int keyecho_parse_key_name(const char* name, unsigned long* key, unsigned long* modifiers);

/* One Unicode code point per call for text; a key without text gives its two
 * codes over two calls as keyecho_read_key() does (0 or 224, then the key's
 * code), so it can stand in for it where text is not ASCII. 224 then stands
 * for both a lead and U+00E0 (à): keyecho_read_event() has no such
 * ambiguity. KEYECHO_NO_CONSOLE or KEYECHO_TIMED_OUT as the byte reads. */
KEYECHO_API long keyecho_read_char(void);
KEYECHO_API long keyecho_read_char_timeout(int milliseconds);

/* The code page the byte reads give characters in: 0 (the default) gives a
 * POSIX terminal's UTF-8 bytes as they come, and a Windows console's bytes
 * in its own code page; 437, 850 or 1252 give each character as its one byte
 * in that code page, as a console in that code page does ('?' for a
 * character it lacks). It applies to keys read from the console from then
 * on: set it before the first read. Keys of a burst typed ahead that a read
 * has already taken from the console keep the page they were taken in.
 * Returns 1, or 0 for a code page it does not know. */
KEYECHO_API int keyecho_set_code_page(int code_page);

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

/* Key events. The key and modifier constants are the KEYECHO_ macros above. */
using event = keyecho_event;
inline void event_init(event* e) noexcept { keyecho_event_init(e); }
inline int read_event(event* e, int milliseconds) noexcept { return keyecho_read_event(e, milliseconds); }
inline void want_events(unsigned long wanted) noexcept { keyecho_want_events(wanted); }
inline unsigned long console_reports() noexcept { return keyecho_console_reports(); }
inline size_t event_name(const event* e, char* name, size_t size) noexcept { return keyecho_event_name(e, name, size); }
inline int event_matches(const event* e, const char* name) noexcept { return keyecho_event_matches(e, name); }
inline int parse_key_name(const char* name, unsigned long* key, unsigned long* modifiers) noexcept {
    return keyecho_parse_key_name(name, key, modifiers);
}
inline long read_char() noexcept { return keyecho_read_char(); }
inline long read_char_timeout(int milliseconds) noexcept { return keyecho_read_char_timeout(milliseconds); }
inline int set_code_page(int code_page) noexcept { return keyecho_set_code_page(code_page); }

} // namespace keyecho
#endif

#endif /* KEYECHO_CONSOLE_H */
