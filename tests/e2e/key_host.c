/* A host program, written in C, that uses keyecho's key input as a library
 * the way a program written for a console would, with signal handling of its
 * own. The end-to-end tests run it on a pseudo-terminal.
 *
 *   key_host LOOP ENDING [DISPOSITION...]
 *
 * LOOP, how keys are waited for:
 *   read     keyecho_read_key()
 *   timeout  keyecho_read_key_timeout(100), saying "timed out" once per run
 *            of reads that time out
 *   select   its own select() on keyecho_input_fd(), limited by
 *            keyecho_input_wait_ms(), then keyecho_read_key_timeout(0)
 *   epoll    its own epoll descriptor (Linux; select elsewhere), with
 *            keyecho_input_fd() registered in it once, limited by
 *            keyecho_input_wait_ms(), then keyecho_read_key_timeout(0)
 *   thread   in a second thread (the first only waits for it),
 *            keyecho_read_key_timeout(10), closing the console and opening
 *            it again each time it times out
 *   blocked  in a second thread, keyecho_read_key(); once it has read q
 *            the first goes on to ENDING while the second blocks in its
 *            next read
 * Each code read is printed as "key N". The key r closes the console and
 * opens it again ("reopened"); the key o overflows the reading thread's
 * stack. The key q ends the loop, then ENDING:
 *   return   return from main() without closing the console
 *   exit     exit(0) without closing the console
 *   close    keyecho_close_console_input(), print "descriptors kept N" (how
 *            many more are open than at "ready"), raise each late-handled
 *            signal, then return
 * DISPOSITION, set before the first read unless said otherwise:
 *   handle:N  a handler of its own for signal N, which writes "caught N"
 *   ignore:N  signal N ignored
 *   late:N    as handle:N, but installed after the first key is read
 *   files:N   N more descriptors open (on /dev/null) before keyecho is used
 *   closed:N  descriptor N closed before keyecho is used; after the first
 *             key, "descriptor N open" or "descriptor N closed"
 *   legacy:0  keyecho_legacy_only() before keyecho is used
 *   drop:0    after the first code of a two-code key, the console is closed
 *             and "waiting N" printed, N from keyecho_key_waiting()
 *   crash:0   with the ending close, a second thread faults (a write through
 *             a null pointer) as the close begins
 * and, after the first key is read:
 *   fork:0    a child is forked and ends at once by exit(); "child ended"
 *   reader:0  a child is forked that says "child reads", reads keys itself
 *             ("child key N") until q, and ends by exit(); "child ended"
 *   shell:0   the console is closed and a shell command run by system():
 *             "stty -a", then a line read and shown as "got [LINE]";
 *             "shell ended"
 *
 * "ready" is printed once the dispositions are set, before keyecho is used. */
#include <keyecho/console.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/epoll.h>
#endif

enum { MAX_DISPOSITIONS = 8 };

struct disposition {
    char kind[8];
    int signal_number;
};

static struct disposition dispositions[MAX_DISPOSITIONS];
static int disposition_count = 0;

/* Async-signal-safe: formats with no library call but write(). */
static void on_signal(int signal_number) {
    char text[] = "caught NN\n";
    size_t length = 7;
    if (signal_number >= 10) text[length++] = (char)('0' + signal_number / 10);
    text[length++] = (char)('0' + signal_number % 10);
    text[length++] = '\n';
    if (write(STDOUT_FILENO, text, length) < 0) return;
}

static void set_disposition(int signal_number, void (*handler)(int)) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, NULL);
}

static void apply_dispositions(const char* kind) {
    for (int i = 0; i < disposition_count; ++i) {
        if (strcmp(dispositions[i].kind, kind) != 0) continue;
        const int ignore = strcmp(kind, "ignore") == 0;
        set_disposition(dispositions[i].signal_number, ignore ? SIG_IGN : on_signal);
    }
}

/* The descriptor limit is raised as far as allowed first; each dup() then
 * takes the lowest free number, so keyecho's terminal lands above them. */
static void open_files(int count) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int fd = open("/dev/null", O_RDONLY);
    for (int i = 1; i < count; ++i)
        if (dup(fd) < 0) exit(3);
}

/* A child shares the terminal, and keyecho's exit handler with it. */
static void fork_a_child_that_exits(void) {
    const pid_t child = fork();
    if (child == 0) exit(0);
    if (child > 0) waitpid(child, NULL, 0);
    printf("child ended\n");
    fflush(stdout);
}

static void print_key(int code) {
    printf("key %d\n", code);
    fflush(stdout);
}

/* A child that reads keys from the terminal its parent has open. */
static void fork_a_reader(void) {
    const pid_t child = fork();
    if (child == 0) {
        printf("child reads\n");
        fflush(stdout);
        for (int code = 0; code != 'q' && code != KEYECHO_NO_CONSOLE;) {
            code = keyecho_read_key();
            printf("child key %d\n", code);
            fflush(stdout);
        }
        exit(0);
    }
    if (child > 0) waitpid(child, NULL, 0);
    printf("child ended\n");
    fflush(stdout);
}

/* A shell command between two reads, the documented way: the console
 * closed before, opened again by the next read. */
static void run_a_shell_command(void) {
    keyecho_close_console_input();
    if (system("stty -a; read line; echo \"got [$line]\"") == -1) printf("no shell\n");
    printf("shell ended\n");
    fflush(stdout);
}

/* The next code by the chosen loop; KEYECHO_NO_CONSOLE ends it too. */
static int next_key(const char* loop) {
    static int timed_out = 0;
    if (strcmp(loop, "read") == 0) return keyecho_read_key();
    if (strcmp(loop, "thread") == 0) {
        for (;;) {
            const int code = keyecho_read_key_timeout(10);
            if (code != KEYECHO_TIMED_OUT) return code;
            keyecho_close_console_input();
            if (keyecho_input_fd() < 0) return KEYECHO_NO_CONSOLE;
        }
    }
    if (strcmp(loop, "timeout") == 0) {
        for (;;) {
            const int code = keyecho_read_key_timeout(100);
            if (code != KEYECHO_TIMED_OUT) {
                timed_out = 0;
                return code;
            }
            if (!timed_out) printf("timed out\n");
            fflush(stdout);
            timed_out = 1;
        }
    }
#if defined(__linux__)
    if (strcmp(loop, "epoll") == 0) {
        static int watch = -1;
        if (watch < 0) {
            struct epoll_event event = {EPOLLIN, {0}};
            watch = epoll_create1(EPOLL_CLOEXEC);
            if (watch < 0 || epoll_ctl(watch, EPOLL_CTL_ADD, keyecho_input_fd(), &event) != 0)
                return KEYECHO_NO_CONSOLE;
        }
        for (;;) {
            struct epoll_event ready;
            const int code = keyecho_read_key_timeout(0);
            if (code != KEYECHO_TIMED_OUT) return code;
            epoll_wait(watch, &ready, 1, keyecho_input_wait_ms());
        }
    }
#endif
    for (;;) {
        const int code = keyecho_read_key_timeout(0);
        if (code != KEYECHO_TIMED_OUT) return code;
        const int fd = keyecho_input_fd();
        if (fd < 0) return KEYECHO_NO_CONSOLE;
        const int wait_ms = keyecho_input_wait_ms();
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        struct timeval limit = {wait_ms / 1000, (suseconds_t)(wait_ms % 1000) * 1000};
        select(fd + 1, &readable, NULL, NULL, wait_ms < 0 ? NULL : &limit);
    }
}

/* Takes far more stack than a thread has and touches its far end: the
 * fault of a stack overflow, with the stack pointer past the stack. */
static int overflow_stack(size_t size) {
    volatile char frame[size];
    frame[0] = 1;
    return frame[0];
}

static const char* ending = "return";

/* Descriptors open now, among the first thousand (more than any test opens
 * without files:N). */
static int open_descriptors(void) {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
}

static int has_disposition(const char* kind) {
    for (int i = 0; i < disposition_count; ++i)
        if (strcmp(dispositions[i].kind, kind) == 0) return 1;
    return 0;
}

/* Whether each descriptor closed at the start is still closed. */
static void report_closed_descriptors(void) {
    for (int i = 0; i < disposition_count; ++i) {
        if (strcmp(dispositions[i].kind, "closed") != 0) continue;
        const int fd = dispositions[i].signal_number;
        printf("descriptor %d %s\n", fd, fcntl(fd, F_GETFD) == -1 ? "closed" : "open");
    }
    fflush(stdout);
}

/* Reads keys by the chosen loop until q or no console; 1 when it ended by q. */
static int read_keys(const char* loop) {
    int keys_read = 0;
    for (;;) {
        const int code = next_key(loop);
        if (++keys_read == 1) apply_dispositions("late"); /* before the key shows */
        print_key(code);
        if (keys_read == 1) {
            if (has_disposition("fork")) fork_a_child_that_exits();
            if (has_disposition("reader")) fork_a_reader();
            if (has_disposition("shell")) run_a_shell_command();
            report_closed_descriptors();
        }
        if ((code == 0 || code == 224) && has_disposition("drop")) {
            keyecho_close_console_input();
            printf("waiting %d\n", keyecho_key_waiting());
            fflush(stdout);
        }
        if (code == 'q' || code == KEYECHO_NO_CONSOLE) return code == 'q';
        if (code == 'o') printf("overflowing %d\n", overflow_stack((size_t)1 << 26));
        if (code == 'r') {
            keyecho_close_console_input();
            if (keyecho_input_fd() < 0) return 0;
            printf("reopened\n");
            fflush(stdout);
        }
    }
}

/* A real fault, not raise(SIGSEGV): the crash must come from the kernel, in
 * this thread, as a program's own bug would. */
static void* fault(void* unused) {
    volatile int* volatile nowhere = NULL;
    *nowhere = 1; /* NOLINT(clang-analyzer-core.NullDereference): the fault is the point */
    return unused;
}

static void* read_keys_in_thread(void* loop) {
    read_keys((const char*)loop);
    return NULL;
}

/* The blocked loop's second thread: tells the first of q on this pipe. */
static int q_read[2] = {-1, -1};

static void* read_keys_until_the_end(void* unused) {
    for (;;) {
        const int code = keyecho_read_key();
        print_key(code);
        if ((code == 'q' || code == KEYECHO_NO_CONSOLE) && write(q_read[1], "q", 1) != 1) return unused;
        if (code == KEYECHO_NO_CONSOLE) return unused;
    }
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* loop = argv[1];
    ending = argv[2];
    for (int i = 3; i < argc && disposition_count < MAX_DISPOSITIONS; ++i) {
        struct disposition* d = &dispositions[disposition_count++];
        if (sscanf(argv[i], "%7[a-z]:%d", d->kind, &d->signal_number) != 2) return 2;
        if (strcmp(d->kind, "files") == 0) open_files(d->signal_number);
        if (strcmp(d->kind, "closed") == 0) close(d->signal_number);
    }
    if (has_disposition("legacy")) keyecho_legacy_only();
    apply_dispositions("handle");
    apply_dispositions("ignore");
    const int open_at_ready = open_descriptors();
    printf("ready\n");
    fflush(stdout);

    if (strcmp(loop, "thread") == 0) {
        pthread_t reader = {0};
        if (pthread_create(&reader, NULL, read_keys_in_thread, (void*)loop) != 0) return 4;
        pthread_join(reader, NULL);
    } else if (strcmp(loop, "blocked") == 0) {
        pthread_t reader = {0};
        char told = 0;
        if (pipe(q_read) != 0 || pthread_create(&reader, NULL, read_keys_until_the_end, NULL) != 0) return 4;
        if (read(q_read[0], &told, 1) != 1) return 4;
    } else {
        read_keys(loop);
    }
    if (strcmp(ending, "exit") == 0) exit(0);
    if (strcmp(ending, "close") == 0) {
        pthread_t crashing = {0};
        if (has_disposition("crash") && pthread_create(&crashing, NULL, fault, NULL) != 0) return 4;
        keyecho_close_console_input();
        printf("descriptors kept %d\n", open_descriptors() - open_at_ready);
        fflush(stdout);
        for (int i = 0; i < disposition_count; ++i)
            if (strcmp(dispositions[i].kind, "late") == 0) raise(dispositions[i].signal_number);
    }
    return 0;
}
