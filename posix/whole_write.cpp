// Sequences written whole (see whole_write.h).
#include "posix/whole_write.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace keyecho {

namespace {

// How long one sequence may wait for a terminal that is not reading: long
// enough for a busy terminal, short enough that a stalled one does not hold
// up a signal that ends the process.
constexpr long WRITE_BOUND_MS = 250;

// clock_gettime, unlike the C++ clocks, is async-signal-safe by name.
long long monotonic_ms() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

bool write_whole(int fd, std::string_view bytes) {
    if (fd < 0) return false;
    const long long deadline = monotonic_ms() + WRITE_BOUND_MS;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        const long long left = deadline - monotonic_ms();
        if (left <= 0) return false;
        struct pollfd writable = {fd, POLLOUT, 0};
        if (poll(&writable, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

} // namespace keyecho
