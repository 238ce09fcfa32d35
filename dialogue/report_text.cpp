#include "dialogue/report_text.h"

#include <algorithm>

namespace keyecho {

void pad_to(std::string& line, std::size_t column) { line.resize(std::max(line.size() + 1, column), ' '); }

int report_no_console(std::FILE* err) {
    std::fprintf(err, "keyecho: no console to read keys from\n");
    return 1;
}

} // namespace keyecho
