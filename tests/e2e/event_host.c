/* A host program, written in C, that reads key events through keyecho's
 * library the way a program with key bindings would. The end-to-end tests run
 * it on a pseudo-terminal.
 *
 *   event_host [OPTION...]
 *
 * OPTION, each set before the first read:
 *   releases  keyecho_want_events(KEYECHO_WANT_RELEASES)
 *   page:437  keyecho_set_code_page(437): the codes in that code page
 *   chars     keyecho_read_char() instead of the event read
 *   ready     open the console first and print "ready": keys typed from
 *             then on reach the reads (for a driver outside the terminal,
 *             as the real-terminal tests run it with its output in a file)
 *   reports   at Ctrl+Q, print "reports R" first, R being
 *             keyecho_console_reports(): what the terminal turned out to tell
 *   bindings:FILE
 *             key names, one per line (at most MAX_BINDINGS), read with
 *             keyecho_parse_key_name(): a name it rejects ends the host
 *             with status 4, "no key named NAME" printed before anything;
 *             each event's line then ends in " matches [I,...]", the lines
 *             (from 0) whose names keyecho_event_matches() takes it for
 *
 * Each event read is one line:
 *   TYPE KIND [NAME] key K modifiers M text [C,...] codes [N,...]
 * TYPE is key, resize or unknown; KIND press, repeat or release; NAME is
 * keyecho_event_name()'s. With chars, each code point read is "char N".
 * The event Ctrl+Q (or the character 17 with chars) ends the loop; the
 * console is closed, "closed" printed, and main() returns 0 (1 when the
 * loop ended for want of a console). */
#include <keyecho/console.h>

#include <stdio.h>
#include <string.h>

#define CTRL_Q 17L
#define MAX_BINDINGS 256
#define MAX_BINDING_NAME 64

static char bindings[MAX_BINDINGS][MAX_BINDING_NAME];
static int binding_count;

/* Keeps every line of the file in bindings: 1 when each is a key name, else
 * 0 with the reason printed. */
static int read_bindings(const char* path) {
    FILE* file = fopen(path, "r");
    if (file == NULL) {
        printf("cannot read %s\n", path);
        return 0;
    }
    int all_read = 1;
    char line[MAX_BINDING_NAME];
    while (all_read && fgets(line, sizeof line, file) != NULL) {
        line[strcspn(line, "\n")] = '\0';
        unsigned long key = 0;
        unsigned long modifiers = 0;
        if (binding_count == MAX_BINDINGS) {
            printf("more than %d bindings\n", MAX_BINDINGS);
            all_read = 0;
        } else if (!keyecho_parse_key_name(line, &key, &modifiers)) {
            printf("no key named %s\n", line);
            all_read = 0;
        } else {
            memcpy(bindings[binding_count++], line, sizeof line);
        }
    }
    fclose(file);
    return all_read;
}

static const char* type_word(int type) {
    switch (type) {
    case KEYECHO_EVENT_KEY:
        return "key";
    case KEYECHO_EVENT_RESIZE:
        return "resize";
    case KEYECHO_EVENT_UNKNOWN:
        return "unknown";
    default:
        return "other";
    }
}

static const char* kind_word(int kind) {
    switch (kind) {
    case KEYECHO_PRESS:
        return "press";
    case KEYECHO_REPEAT:
        return "repeat";
    case KEYECHO_RELEASE:
        return "release";
    default:
        return "none";
    }
}

/* A list as "[a,b]", no longer than the array holds. */
static void print_unsigned_list(const unsigned long* values, int count, int room) {
    printf("[");
    for (int i = 0; i < count && i < room; ++i) printf(i == 0 ? "%lu" : ",%lu", values[i]);
    printf("]");
}

static void print_int_list(const int* values, int count, int room) {
    printf("[");
    for (int i = 0; i < count && i < room; ++i) printf(i == 0 ? "%d" : ",%d", values[i]);
    printf("]");
}

static void print_matches(const struct keyecho_event* ev) {
    printf(" matches [");
    int printed = 0;
    for (int i = 0; i < binding_count; ++i) {
        if (keyecho_event_matches(ev, bindings[i])) printf(printed++ == 0 ? "%d" : ",%d", i);
    }
    printf("]");
}

static void print_event(const struct keyecho_event* ev, int with_matches) {
    char name[64];
    keyecho_event_name(ev, name, sizeof name);
    printf("%s %s [%s] key %lu modifiers %lu text ", type_word(ev->type), kind_word(ev->kind), name, ev->key,
           ev->modifiers);
    print_unsigned_list(ev->text, ev->text_count, (int)(sizeof ev->text / sizeof ev->text[0]));
    printf(" codes ");
    print_int_list(ev->codes, ev->code_count, (int)(sizeof ev->codes / sizeof ev->codes[0]));
    if (with_matches) print_matches(ev);
    printf("\n");
    fflush(stdout);
}

/* 1 when it ended on Ctrl+Q, 0 with no console. */
static int read_events(int print_reports, int with_matches) {
    struct keyecho_event ev;
    keyecho_event_init(&ev);
    for (;;) {
        const int type = keyecho_read_event(&ev, -1);
        if (type < 0) return 0;
        print_event(&ev, with_matches);
        if (keyecho_event_matches(&ev, "Ctrl+Q")) {
            if (print_reports) printf("reports %lu\n", keyecho_console_reports());
            return 1;
        }
    }
}

static int read_chars(void) {
    for (;;) {
        const long c = keyecho_read_char();
        if (c < 0) return 0;
        printf("char %ld\n", c);
        fflush(stdout);
        if (c == CTRL_Q) return 1;
    }
}

int main(int argc, char** argv) {
    int chars = 0;
    int ready = 0;
    int print_reports = 0;
    int with_matches = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "releases") == 0) {
            keyecho_want_events(KEYECHO_WANT_RELEASES);
        } else if (strcmp(argv[i], "page:437") == 0) {
            if (!keyecho_set_code_page(437)) return 3;
        } else if (strcmp(argv[i], "chars") == 0) {
            chars = 1;
        } else if (strcmp(argv[i], "ready") == 0) {
            ready = 1;
        } else if (strcmp(argv[i], "reports") == 0) {
            print_reports = 1;
        } else if (strncmp(argv[i], "bindings:", 9) == 0) {
            if (!read_bindings(argv[i] + 9)) return 4;
            with_matches = 1;
        } else {
            return 2;
        }
    }
    if (ready) {
        keyecho_key_waiting(); /* opens the console: raw mode, the terminal asked */
        printf("ready\n");
        fflush(stdout);
    }
    const int ended_by_ctrl_q = chars ? read_chars() : read_events(print_reports, with_matches);
    keyecho_close_console_input();
    printf("closed\n");
    fflush(stdout);
    return ended_by_ctrl_q ? 0 : 1;
}
