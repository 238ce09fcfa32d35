/* A program that waits for a key with keyecho's timed read, for the
 * benchmark to measure what waiting costs:
 *   timed_read_waiter [MILLISECONDS]
 * reads with keyecho_read_key_timeout(MILLISECONDS) (default 60000) until a
 * key comes, then says how many reads timed out. */
#include <stdio.h>
#include <stdlib.h>

#include <keyecho/console.h>

int main(int argc, char** argv) {
    const int timeout_ms = argc > 1 ? atoi(argv[1]) : 60000;
    printf("waiting for a key, %d ms at a time\n", timeout_ms);
    fflush(stdout);
    int timeouts = 0;
    int code = keyecho_read_key_timeout(timeout_ms);
    for (; code == KEYECHO_TIMED_OUT; code = keyecho_read_key_timeout(timeout_ms)) ++timeouts;
    printf("key %d after %d reads timed out\n", code, timeouts);
    return code < 0;
}
