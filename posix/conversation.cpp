// The conversation with the open terminal (see conversation.h).
#include "posix/conversation.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <span>

#include "posix/answer_fence.h"
#include "posix/terminal_owner.h"

namespace keyecho::conversation {

namespace {

// The conversation belongs to the thread that decodes the replies; what
// other threads may ask of it is kept in atomics.
TerminalConversation conversation{nullptr};
std::atomic<KeyProtocol> protocol_in_effect{KeyProtocol::LEGACY};
// What the terminal said it is, for whoever shows it.
std::atomic<int> kind_answered{-1};
std::atomic<int> version_answered{-1};
std::atomic<bool> kitty_flags_answered{false};
// The terminal's own rows keys are decoded with now; for the reading thread.
std::span<const EscapeSequence> family_in_force;

struct TerminalDevice {
    unsigned long long device = 0;
    pid_t session = 0;
    bool operator==(const TerminalDevice&) const = default;
};

// What an earlier open of the same terminal learnt, for a later open in this
// process to ask nothing it already knows and wait for nothing that will not
// come. Touched by the reading thread and the close, never by a handler.
struct Known {
    bool valid = false;
    TerminalDevice device;
    bool silent = false; // asked, and nothing answered within the bound
    ModeSet modes = 0;   // what the answers turned on
    KeyProtocol protocol = KeyProtocol::LEGACY;
    std::span<const EscapeSequence> family; // the rows those modes call for
};
Known known;
TerminalDevice open_device;
bool any_reply = false;
ModeSet modes_asked = 0;

// The terminal behind /dev/tty, whose own device number is the same for
// every terminal: Linux tells the real one; elsewhere the session stands in
// for it (a process changes terminals only by starting a session).
TerminalDevice device_of(int fd) {
    TerminalDevice identity{0, getsid(0)};
#if defined(TIOCGDEV)
    unsigned int device = 0;
    if (ioctl(fd, TIOCGDEV, &device) == 0) identity.device = device;
#else
    struct stat status = {};
    if (fstat(fd, &status) == 0) identity.device = status.st_rdev;
#endif
    return identity;
}

// A reply, whoever read it: the conversation's next step, and once the
// conversation has ended, what a later open of the same terminal knows.
TerminalConversation::Step learn_from(const TerminalReply& reply) {
    const TerminalConversation::Step step = conversation.on_reply(reply);
    any_reply = true;
    modes_asked |= step.turn_on;
    if (!conversation.awaiting_answers())
        known = {true, open_device, false, modes_asked, conversation.protocol(), conversation.key_family()};
    return step;
}

} // namespace

void start(int terminal_fd, const char* term) {
    conversation = TerminalConversation(term);
    protocol_in_effect.store(KeyProtocol::LEGACY);
    answer_fence::forget();
    any_reply = false;
    modes_asked = 0;
    open_device = device_of(terminal_fd);
    family_in_force = conversation.key_family();
    if (legacy_only_chosen()) return;
    if (known.valid && known.device == open_device) {
        // Asked nothing again: what the terminal said it is stays as it said.
        terminal_owner::turn_on(known.modes);
        protocol_in_effect.store(known.protocol);
        family_in_force = known.family;
        return;
    }
    kind_answered.store(-1);
    version_answered.store(-1);
    kitty_flags_answered.store(false);
    terminal_owner::ask(TerminalConversation::opening());
}

void on_reply(const TerminalReply& reply) {
    const TerminalConversation::Step step = learn_from(reply);
    terminal_owner::turn_on(step.turn_on);
    if (!step.ask.empty()) terminal_owner::ask(step.ask);
    if (!conversation.awaiting_answers()) answer_fence::settled();
    protocol_in_effect.store(conversation.protocol());
    family_in_force = conversation.key_family();
    kind_answered.store(conversation.kind_number());
    version_answered.store(conversation.version_number());
    kitty_flags_answered.store(conversation.answered_kitty_flags());
}

void on_other_keys_form() {
    conversation.on_other_keys_form();
    if (known.valid && known.device == open_device) known.protocol = conversation.protocol();
    protocol_in_effect.store(conversation.protocol());
}

// With the answers due read: a terminal that answered nothing by the bound
// never will.
void closed(bool unanswered) {
    if (!any_reply && unanswered) known = {true, open_device, true, 0, KeyProtocol::LEGACY, conversation.key_family()};
    protocol_in_effect.store(KeyProtocol::LEGACY);
}

void on_reply_at_close(const TerminalReply& reply) { learn_from(reply); }

KeyProtocol protocol() { return protocol_in_effect.load(); }

TerminalIdentity identity() { return {kind_answered.load(), kitty_flags_answered.load(), version_answered.load()}; }

std::span<const EscapeSequence> key_family() { return family_in_force; }

} // namespace keyecho::conversation
