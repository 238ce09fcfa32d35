/* The floor for a key-by-key echo, measured next to keyecho by
 * keyecho_bench: the controlling terminal in the same raw mode keyecho uses,
 * each byte read echoed at once with one write() of its own, nothing decoded.
 * '~' ends it without an echo, as it ends keyecho's input; only a '~' that
 * ends a key's escape sequence (F5 is ESC [ 1 5 ~) is echoed with the rest of
 * the sequence. Like keyecho it prints a prompt line first, so both start up
 * the same way. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

static const char PROMPT[] = "reference echo: type keys, ~ ends\n";

/* The same flags as keyecho's raw mode; output processing stays on. */
static void make_raw(struct termios* mode) {
    mode->c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
    mode->c_lflag &= ~(tcflag_t)(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode->c_cc[VMIN] = 1;
    mode->c_cc[VTIME] = 0;
}

int main(void) {
    struct termios saved;
    struct termios raw;
    unsigned char bytes[4096];
    int fd;
    int ended = 0;
    enum { TYPED, AFTER_ESC, IN_SEQUENCE } state = TYPED;

    if (write(STDOUT_FILENO, PROMPT, sizeof PROMPT - 1) < 0) return 1;
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 1;
    if (tcgetattr(fd, &saved) != 0) return 1;
    raw = saved;
    make_raw(&raw);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) return 1;

    while (!ended) {
        const ssize_t got = read(fd, bytes, sizeof bytes); /* blocks: VMIN 1 */
        ssize_t i;
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (i = 0; i < got; ++i) {
            const unsigned char b = bytes[i];
            if (b == 0x1b) {
                state = AFTER_ESC;
            } else if (state == AFTER_ESC) {
                state = (b == '[' || b == 'O') ? IN_SEQUENCE : TYPED;
            } else if (state == IN_SEQUENCE) {
                if (b >= 0x40 && b <= 0x7e) state = TYPED; /* the final byte */
            } else if (b == '~') {
                ended = 1;
                break;
            }
            if (write(STDOUT_FILENO, &bytes[i], 1) < 0) {
                ended = 1;
                break;
            }
        }
    }

    tcsetattr(fd, TCSANOW, &saved);
    close(fd);
    return 0;
}
