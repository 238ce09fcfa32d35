/* A host program on the library that reads a burst of keys typed ahead, for
 * keyecho_bench to time the two reads side by side on the same keys:
 *
 *   burst_read_host events|keys
 *
 * "events" reads with keyecho_read_event(), "keys" with keyecho_read_key(),
 * up to the end key '~'. Then it prints what it read before that key, as a
 * line the benchmark checks against the burst it typed: the events, the
 * byte codes they carry and the characters they type; or the codes. Like the
 * other hosts, it prints a line first and then opens the console, so that the
 * benchmark sees it ready and answers keyecho's questions before typing.
 *
 * It builds against an earlier library too, one without key events, for the
 * benchmark's byte read against that version's: then it reads keys alone. */
#include <keyecho/console.h>

#include <stdio.h>
#include <string.h>

#ifdef KEYECHO_EVENT_KEY
static int read_events(void) {
    struct keyecho_event event;
    long events = 0;
    long codes = 0;
    long characters = 0;
    keyecho_event_init(&event);
    for (;;) {
        const int type = keyecho_read_event(&event, -1);
        if (type == KEYECHO_NO_CONSOLE) return 1;
        if (type == KEYECHO_EVENT_KEY && event.text_count == 1 && event.text[0] == '~') break;
        ++events;
        codes += event.code_count;
        characters += event.text_count;
    }
    printf("%ld events, %ld codes, %ld characters\n", events, codes, characters);
    return 0;
}
#else
static int read_events(void) {
    printf("this library has no key events\n");
    return 1;
}
#endif

static int read_keys(void) {
    long codes = 0;
    for (;;) {
        const int code = keyecho_read_key();
        if (code == KEYECHO_NO_CONSOLE) return 1;
        if (code == '~') break;
        ++codes;
    }
    printf("%ld codes\n", codes);
    return 0;
}

int main(int argc, char** argv) {
    const int events = argc > 1 && strcmp(argv[1], "events") == 0;
    printf("reading %s up to ~\n", events ? "events" : "keys");
    fflush(stdout);
    (void)keyecho_key_waiting(); /* opens the console: raw mode, and keyecho's questions */
    const int status = events ? read_events() : read_keys();
    fflush(stdout);
    return status;
}
