// Keys typed, and what comes back for them, timed.
#include "bench/typing.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "bench/failure.h"

namespace keyecho_bench {

namespace {

// keyecho's report ends well within this many bytes of its closing prompt.
constexpr std::size_t TAIL_KEPT = 4096;

// The whole burst went through keyecho's key loop: its report counts every
// erase in it (a '~' taken for the end key too early would stop the count).
void check_keyecho_report(const std::string& tail, const std::string& burst) {
    const auto erases = std::count(burst.begin(), burst.end(), ERASE);
    // For 32 keys make_burst puts in 4 erases, so the report must hold ", 4 characters deleted,";
    // the leading comma and space keep a count of 14 from matching.
    const std::string expected = ", " + std::to_string(erases) + " characters deleted,";
    if (tail.find(expected) == std::string::npos) fail("keyecho's report after the burst does not count its erases");
}

// The erase of the last key typed, as the program echoes it.
void take_back(Session& session, Clock::time_point deadline) {
    // Undoes the key just timed, so the line does not grow from key to key; its echo is read here
    // so that it is not taken for the next key's.
    session.send(std::string_view(&ERASE, 1));
    if (session.take(session.program().erase_echo.size(), deadline, "erase") != session.program().erase_echo)
        fail(std::string(session.program().name) + ": wrong erase echo");
}

// Writes as much of the burst as the terminal takes now, keeping the rest.
void send_some(int master, std::string_view& unsent) {
    const ssize_t put = write(master, unsent.data(), unsent.size());
    // A full terminal (EAGAIN) or a signal is no failure: unsent stays as it was, and the caller's
    // next poll leads to another try.
    if (put > 0)
        unsent.remove_prefix(static_cast<std::size_t>(put));
    else if (put < 0 && errno != EAGAIN && errno != EINTR)
        fail("burst write failed");
}

} // namespace

// Types a letter only after the one before it has been echoed and erased, and appends one round
// trip per key to us. first_key carries the alphabet on between calls: with 25, the first letter
// is z and the second a. Output left unread from before would be taken for the first echo.
void type_letters(Session& session, int keys, int first_key, std::vector<double>& us) {
    for (int i = 0; i < keys; ++i) {
        const char letter = static_cast<char>('a' + (first_key + i) % 26);
        const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
        const Clock::time_point sent = Clock::now();
        session.send(std::string_view(&letter, 1));
        const std::string echo = session.take(1, deadline, "echo");
        const Clock::time_point back = Clock::now();
        if (echo[0] != letter) fail(std::string(session.program().name) + ": wrong echo");
        us.push_back(to_us(back - sent));
        // Comes after the clock was read, so the erase is not part of the figure; it shares the
        // letter's deadline.
        take_back(session, deadline);
    }
}

void type_escape(Session& session, std::vector<double>& ms, std::string_view escape_key) {
    const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
    const Clock::time_point sent = Clock::now();
    session.send(escape_key);
    const std::string& expected = session.program().escape_echo;
    const std::string echo = session.take(expected.size(), deadline, "echo of Escape");
    const Clock::time_point back = Clock::now();
    if (echo != expected) fail(std::string(session.program().name) + ": wrong Escape echo");
    ms.push_back(to_ms(back - sent));
    take_back(session, deadline);
}

// Gives the same bytes for the same count. Each full 16 keys hold ten plain characters, three
// escape sequences, two erases and a carriage return, 24 bytes in all. Both erases follow a plain
// character, and no plain character is a '~'.
std::string make_burst(int keys) {
    static constexpr std::string_view CHARACTERS = "abcdefXYZ0189.,;!?(";
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(keys) * 2 + 1);
    for (int i = 0; i < keys; ++i) {
        switch (i % 16) {
        case 4:
            bytes += "\x1b[A";
            break;
        case 8:
            bytes += "\x1bOP";
            break;
        case 12:
            bytes += "\x1b[15~";
            break;
        case 6:
        case 14:
            bytes += ERASE;
            break;
        case 10:
            bytes += '\r';
            break;
        default:
            bytes += CHARACTERS[static_cast<std::size_t>(i) % CHARACTERS.size()];
            break;
        }
    }
    bytes += '~';
    return bytes;
}

std::string inspector_burst(int keys) {
    std::string bytes = make_burst(keys);
    // Byte 3 replaces the closing '~' and is then added once more, so 16 keys make 26 bytes.
    bytes.back() = '\x03';
    return bytes + '\x03';
}

// Writes and reads in one loop: were the output left unread until the burst was out, the program
// could block on a full terminal and stop reading keys, and neither side would move. Returns keys
// per second: 5000 keys in 0.5 s give 10000.
double type_burst(Session& session, const std::string& burst, int keys) {
    const int master = session.master();
    std::string_view unsent = burst;
    // The reference echoes every byte but the final '~'.
    const std::size_t reference_bytes = burst.size() - 1;
    std::size_t reference_seen = 0;
    std::string tail; // keyecho's output, enough to find the closing prompt
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + std::chrono::seconds{60};
    bool done = false;
    while (!done) {
        // POLLOUT is asked for only while bytes are left; otherwise a writable terminal would wake
        // every poll at once and the loop would spin.
        pollfd p{master, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, poll_timeout_ms(deadline)) == 0)
            fail(std::string(session.program().name) + ": burst did not finish");
        if (!unsent.empty() && (p.revents & POLLOUT)) send_some(master, unsent);
        if (p.revents & (POLLIN | POLLHUP)) {
            if (session.program().is_keyecho) {
                // read_some appends, so without this each chunk would join tail again along with
                // the next.
                session.pending().clear();
                if (!session.read_some(Clock::now())) {
                    if (p.revents & POLLHUP) fail("keyecho ended during the burst");
                    continue;
                }
                tail += session.pending();
                if (tail.find(KEYECHO_LAST_PROMPT) != std::string::npos) done = true;
                // Cut only past 8192 bytes, to the last 4096, so a prompt split over two reads is
                // still found and the report before it is kept.
                if (tail.size() > 2 * TAIL_KEPT) tail.erase(0, tail.size() - TAIL_KEPT);
            } else {
                // The bytes are counted, not stored, and a hang-up is a failure only while echoes
                // are still due.
                if (!session.read_some(Clock::now(), &reference_seen) && (p.revents & POLLHUP) &&
                    reference_seen < reference_bytes)
                    fail("the reference ended during the burst");
                if (reference_seen >= reference_bytes) done = true;
            }
        }
    }
    const Clock::duration took = Clock::now() - started;
    session.pending().clear();
    if (session.program().is_keyecho) check_keyecho_report(tail, burst);
    return keys / std::chrono::duration<double>(took).count();
}

double type_burst_to_line(Session& session, const std::string& burst, int keys, std::string& line) {
    const int master = session.master();
    std::string_view unsent = burst;
    std::string& output = session.pending();
    // output is the session's own pending text, so an old line left in it would end the loop
    // before any key was sent.
    output.clear();
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + std::chrono::seconds{60};
    std::size_t line_end = std::string::npos;
    while (line_end == std::string::npos) {
        pollfd p{master, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, poll_timeout_ms(deadline)) == 0)
            fail(std::string(session.program().name) + ": burst did not finish");
        if (!unsent.empty() && (p.revents & POLLOUT)) send_some(master, unsent);
        if ((p.revents & (POLLIN | POLLHUP)) && !session.read_some(Clock::now()) && (p.revents & POLLHUP))
            fail(std::string(session.program().name) + ": ended during the burst");
        line_end = output.find('\n');
    }
    const Clock::duration took = Clock::now() - started;
    // Stops at a carriage return too, so "21 bytes\r\n" gives "21 bytes"; what follows the newline
    // stays pending for the next reader.
    line = output.substr(0, output.find_first_of("\r\n"));
    output.erase(0, line_end + 1);
    return keys / std::chrono::duration<double>(took).count();
}

// Unlike in the other bursts, the hang-up is the awaited end here; the output is read only to keep
// the program from blocking, and is dropped.
void type_until_end(Session& session, std::string_view bytes) {
    const int master = session.master();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds{120};
    std::size_t seen = 0;
    for (;;) {
        pollfd p{master, static_cast<short>(POLLIN | (bytes.empty() ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, poll_timeout_ms(deadline)) == 0)
            fail(std::string(session.program().name) + ": burst did not finish");
        if (!bytes.empty() && (p.revents & POLLOUT)) {
            const ssize_t put = write(master, bytes.data(), bytes.size());
            if (put > 0)
                bytes.remove_prefix(static_cast<std::size_t>(put));
            else if (put < 0 && errno != EAGAIN && errno != EINTR)
                fail("burst write failed");
        }
        // A hang-up can be reported while output is still waiting, so the end counts only once a
        // read brings nothing more.
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !session.read_some(Clock::now(), &seen) &&
            (p.revents & (POLLHUP | POLLERR))) {
            if (!bytes.empty()) fail(std::string(session.program().name) + ": ended during the burst");
            return;
        }
    }
}

} // namespace keyecho_bench
