/* The C counterpart of key_probe.cpp: the same output, through the C
 * interface of the installed library, compiled as C. Reads with a time limit
 * long enough never to run out in the checks. After the second code of a
 * two-code key it also prints the key's name: key_name <name>. Built both by the CMake project
 * here and by a plain `cc $(pkg-config --cflags --libs keyecho)`. */
#include <stdio.h>
#include <stdlib.h>

#include <keyecho/console.h>

int main(int argc, char** argv) {
    const int reads = argc > 1 ? atoi(argv[1]) : 1;
    printf("key_waiting %d\n", keyecho_key_waiting());
    int lead = -1;
    for (int i = 0; i < reads; ++i) {
        const int code = keyecho_read_key_timeout(60000);
        printf("read_key %d\n", code);
        if (lead != -1 && code >= 0) {
            char name[32];
            keyecho_key_name(lead, code, 0, name, sizeof name);
            printf("key_name %s\n", name);
        }
        lead = (lead == -1 && (code == 0 || code == 224)) ? code : -1;
        printf("key_waiting %d\n", keyecho_key_waiting());
        if (code == KEYECHO_NO_CONSOLE || code == KEYECHO_TIMED_OUT) break;
    }
    keyecho_close_console_input();
    return 0;
}
