/* The floors for reading a burst of keys typed ahead, measured beside the
 * library's reads by keyecho_bench: the controlling terminal in the same raw
 * mode keyecho uses, read with read() and nothing decoded. The first '~'
 * ends it (the bursts it is typed hold no other), and it prints how many
 * bytes came before it. Like the library's host it prints a line first.
 *
 *   reference_burst_reader [one]
 *
 * Without an argument it reads 4 KiB at a time: the floor for any reader.
 * With "one" it reads one byte per read(), as a program that reads its keys
 * from the terminal itself a byte at a time does: the floor for a key-by-key
 * read, as the reference echo is for a key-by-key echo. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

/* The same flags as keyecho's raw mode; output processing stays on. */
static void make_raw(struct termios* mode) {
    mode->c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
    mode->c_lflag &= ~(tcflag_t)(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode->c_cc[VMIN] = 1;
    mode->c_cc[VTIME] = 0;
}

/* The bytes before the first '~', or -1 when the terminal ended first. */
static long count_to_end_key(int fd, size_t read_size) {
    unsigned char bytes[4096];
    long count = 0;
    for (;;) {
        const ssize_t got = read(fd, bytes, read_size); /* blocks: VMIN 1 */
        const unsigned char* end_key;
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return -1;
        end_key = memchr(bytes, '~', (size_t)got);
        if (end_key != NULL) return count + (end_key - bytes);
        count += got;
    }
}

int main(int argc, char** argv) {
    const size_t read_size = argc > 1 && strcmp(argv[1], "one") == 0 ? 1 : 4096;
    struct termios saved;
    struct termios raw;
    long count;
    int fd;

    printf("reading bytes up to ~\n");
    fflush(stdout);
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || tcgetattr(fd, &saved) != 0) return 1;
    raw = saved;
    make_raw(&raw);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) return 1;
    count = count_to_end_key(fd, read_size);
    if (count >= 0) printf("%ld bytes\n", count);
    fflush(stdout);
    tcsetattr(fd, TCSANOW, &saved);
    return count >= 0 ? 0 : 1;
}
