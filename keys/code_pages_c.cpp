// The library's C interface to the code page of the byte reads.
#include "keyecho/console.h"
#include "keys/code_pages.h"

extern "C" int keyecho_set_code_page(int code_page) {
    if (!keyecho::known_code_page(code_page)) return 0;
    keyecho::set_current_code_page(code_page);
    return 1;
}
