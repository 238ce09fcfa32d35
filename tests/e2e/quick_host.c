/* A host program, written in C, that uses keyecho the briefest way: it asks
 * once whether a key is waiting, then returns from main() without closing
 * the console, before the terminal can have answered keyecho's questions.
 * The end-to-end tests run it on a pseudo-terminal whose far end answers
 * late, or never.
 *
 *   quick_host [read]
 *
 * With "read" it first waits for a key (keyecho_read_key()), so that it runs
 * for as long as the test likes, and prints "key N". */
#include <keyecho/console.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    (void)keyecho_key_waiting();
    if (argc > 1 && strcmp(argv[1], "read") == 0) printf("key %d\n", keyecho_read_key());
    fflush(stdout);
    return 0;
}
