// The process-wide code page of the byte reads, set for one scope and put
// back to the default, 0, when it ends: the tests share one process.
#pragma once

#include "keys/code_pages.h"

namespace keyecho::testing {

class CodePageScope {
public:
    explicit CodePageScope(int page) { set_current_code_page(page); }
    ~CodePageScope() { set_current_code_page(0); }
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;
};

} // namespace keyecho::testing
