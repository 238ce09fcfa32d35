// The conversation with the open terminal (see conversation.h).
#include "posix/conversation.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <span>
#include <string_view>
#include <utility>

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

// What the opens of the same terminal in this process have learnt so far, up
// to the last fence read, for a later open to ask nothing already known and
// wait for nothing that will not come: the conversation as it stood then,
// with the modes its answers called for. Touched by the reading thread and
// the close, never by a handler.
struct Known {
    bool valid = false;
    TerminalDevice device;
    TerminalConversation conversation{nullptr};
    ModeSet modes = 0;     // what the answers called for
    bool asks_more = true; // false once a stage went unanswered within the bound
};
Known known;
TerminalDevice open_device;
ModeSet modes_asked = 0;
// In a forked child, the fences of the answers its parent still awaited at
// the fork: those answers are the parent's, and the child acts on none. Its
// own questions go out after them, so that its answers are waited for, up
// to its own fence, as in any open.
int parents_fences = 0;
std::string_view asked_after_parents;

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

bool known_here() { return known.valid && known.device == open_device; }

// The modes a step calls for, but those a forked child's parent has on: they
// stay the parent's to undo.
void turn_on(ModeSet modes) {
    const ModeSet own = modes & ~terminal_owner::parents_modes();
    if (own != 0) terminal_owner::turn_on(own);
}

void show_what_is_known() {
    protocol_in_effect.store(conversation.protocol());
    family_in_force = conversation.key_family();
    kind_answered.store(conversation.kind_number());
    version_answered.store(conversation.version_number());
    kitty_flags_answered.store(conversation.answered_kitty_flags());
}

// Asks a stage's questions: now, or in a forked child once its parent's
// answers are through.
void ask(std::string_view questions) {
    if (parents_fences > 0)
        asked_after_parents = questions;
    else
        terminal_owner::ask(questions);
}

// Whether a reply is one of those a forked child's parent awaited.
bool parents(const TerminalReply& reply) {
    if (parents_fences == 0) return false;
    if (reply.kind == TerminalReply::DEVICE_ATTRIBUTES) --parents_fences;
    return true;
}

// A reply, whoever read it: the conversation's next step; at each fence,
// what a later open of the same terminal knows.
TerminalConversation::Step learn_from(const TerminalReply& reply) {
    const TerminalConversation::Step step = conversation.on_reply(reply);
    modes_asked |= step.turn_on;
    if (reply.kind == TerminalReply::DEVICE_ATTRIBUTES) {
        known.conversation = conversation;
        known.modes = modes_asked;
    }
    return step;
}

// Takes up the conversation where an earlier open of the same terminal left
// it: the modes turned on again, and only the stage it had not heard the end
// of asked again.
void resume(bool key_events) {
    conversation = known.conversation;
    conversation.want_key_events(key_events);
    modes_asked = with_kitty_push(known.modes, key_events);
    turn_on(modes_asked);
    show_what_is_known();
    if (known.asks_more && conversation.awaiting_answers()) ask(conversation.asking());
}

} // namespace

void start(int terminal_fd, const char* term, bool key_events) {
    conversation = TerminalConversation(term, key_events);
    protocol_in_effect.store(KeyProtocol::LEGACY);
    answer_fence::forget();
    modes_asked = 0;
    parents_fences = terminal_owner::take_parents_answers_due() ? 1 : 0;
    asked_after_parents = {};
    open_device = device_of(terminal_fd);
    family_in_force = conversation.key_family();
    if (legacy_only_chosen()) return;
    if (known_here()) {
        resume(key_events);
        return;
    }
    known = {true, open_device, conversation, 0, true};
    kind_answered.store(-1);
    version_answered.store(-1);
    kitty_flags_answered.store(false);
    ask(TerminalConversation::opening());
}

void on_reply(const TerminalReply& reply) {
    if (parents(reply)) {
        if (parents_fences == 0 && !asked_after_parents.empty())
            terminal_owner::ask(std::exchange(asked_after_parents, {}));
        return;
    }
    const TerminalConversation::Step step = learn_from(reply);
    turn_on(step.turn_on);
    if (!step.ask.empty()) ask(step.ask);
    if (!conversation.awaiting_answers()) answer_fence::settled();
    show_what_is_known();
}

void on_other_keys_form() {
    conversation.on_other_keys_form();
    if (known_here()) known.conversation.on_other_keys_form();
    protocol_in_effect.store(conversation.protocol());
}

// With the answers due read: a stage the terminal answered nothing of by the
// bound never will be answered, and is not asked again.
void closed(bool unanswered) {
    if (unanswered && known_here()) known.asks_more = false;
    protocol_in_effect.store(KeyProtocol::LEGACY);
}

void on_reply_at_close(const TerminalReply& reply) {
    if (!parents(reply)) learn_from(reply);
}

KeyProtocol protocol() { return protocol_in_effect.load(); }

TerminalIdentity identity() { return {kind_answered.load(), kitty_flags_answered.load(), version_answered.load()}; }

std::span<const EscapeSequence> key_family() { return family_in_force; }

} // namespace keyecho::conversation
