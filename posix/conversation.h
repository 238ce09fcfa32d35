// The conversation with the terminal that is open (see TerminalConversation
// in terminal_modes.h): the questions asked and the modes turned on through
// the owner (terminal_owner.h), the protocol and identity the answers showed,
// and what every earlier open of the same terminal learnt, stage by stage,
// for a later one to ask nothing already known. Belongs to the thread that
// reads keys; the protocol and identity may be read from any thread.
#pragma once

#include <span>

#include "keys/escape_sequences.h"
#include "keys/key_decoder.h"
#include "keys/terminal_modes.h"

namespace keyecho::conversation {

// Asks the terminal the first questions of the conversation (term as in
// TERM), unless the host said no (see set_legacy_only()), or an earlier open
// of the same terminal in this process learnt something: then turns on what
// its answers called for and asks only the stage it had not heard the end
// of (nothing, once a stage went unanswered within the bound). Waits for
// nothing; a write that fails (a hung-up terminal) is ignored. In a child
// forked while its parent's answers were due, those answers are skipped.
// key_events: the program wants keys' releases and repeats (see
// TerminalConversation).
void start(int terminal_fd, const char* term, bool key_events);

// A reply from the terminal: turns on the modes it calls for and asks the
// next questions.
void on_reply(const TerminalReply& reply);

// A key in modifyOtherKeys' form: may show that protocol is in effect.
void on_other_keys_form();

// The terminal was closed: no protocol is in effect any more. unanswered is
// what terminal_owner::close() returned: then the stage awaited is known,
// for a later open, never to be answered.
void closed(bool unanswered);

// A reply the close read to the fence: nothing is turned on or asked any
// more, but a later open knows what it said.
void on_reply_at_close(const TerminalReply& reply);

// The protocol in effect: LEGACY before the open, after the close, and until
// the terminal has shown another is in effect.
KeyProtocol protocol();
// What the terminal said it is, as far as it has answered.
TerminalIdentity identity();

// The terminal's own sequences keys are decoded with, as the conversation
// (or an earlier open of the same terminal) has found them: by TERM until
// the answers and the modes they turned on say more.
std::span<const EscapeSequence> key_family();

} // namespace keyecho::conversation
