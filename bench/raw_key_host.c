/* The quick host (tests/e2e/quick_host.c, with "read") without keyecho: the
 * floor for the end of that host, measured beside it by keyecho_bench. It is
 * built and linked as the host is, C linked with the C++ runtime that
 * libkeyecho brings, so that it maps the same shared libraries, and does what
 * the host does around keyecho by hand: the controlling terminal in the same
 * raw mode, one key read, "key N" printed by stdio, the mode put back by a
 * handler at exit with the terminal still open. What is left between the two
 * is keyecho's.
 *
 *   raw_key_host [poll]
 *
 * With "poll" it waits for its key in poll() and then reads it, as keyecho
 * waits for every key (with a time-out when it needs one), rather than in a
 * blocking read(): the end of a host without keyecho's close, only its wait. */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int terminal = -1;
static struct termios saved;

static void put_mode_back(void) { tcsetattr(terminal, TCSANOW, &saved); }

int main(int argc, char** argv) {
    struct termios raw;
    unsigned char key = 0;

    terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || tcgetattr(terminal, &saved) != 0) return 1;
    raw = saved;
    /* The same flags as keyecho's raw mode; output processing stays on. */
    raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (atexit(put_mode_back) != 0 || tcsetattr(terminal, TCSANOW, &raw) != 0) return 1;
    if (argc > 1 && strcmp(argv[1], "poll") == 0) {
        struct pollfd readable = {terminal, POLLIN, 0};
        if (poll(&readable, 1, -1) != 1) return 1;
    }
    if (read(terminal, &key, 1) != 1) return 1;
    printf("key %d\n", key);
    fflush(stdout);
    return 0;
}
