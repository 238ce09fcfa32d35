/* The public header compiles as C90 with every warning fatal, and its
 * functions are what C code calls them. */
#include <keyecho/console.h>

#if KEYECHO_VERSION_MAJOR < 1 || KEYECHO_VERSION_MINOR < 0 || KEYECHO_VERSION_PATCH < 0
#error "the version macros are missing"
#endif

int keyecho_header_c90_check(void);

int keyecho_header_c90_check(void) {
    char name[32];
    size_t length = keyecho_key_name(0, 94, KEYECHO_SHIFT, name, sizeof name);
    int code = keyecho_read_key_timeout(0);
    return (int)length + code + keyecho_key_waiting() + keyecho_input_fd() + keyecho_input_wait_ms() +
           (keyecho_read_key() == KEYECHO_NO_CONSOLE) + (code == KEYECHO_TIMED_OUT);
}
