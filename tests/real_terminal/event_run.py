"""The C host of the event API (tests/e2e/event_host.c) in a real terminal
window, every key of key_presses.tsv typed into it, each press's events
checked against the table.

The host writes one line per event to a file (its standard output): TYPE
KIND [NAME] key K modifiers M text [...] codes [...] matches [...], NAME
being keyecho_event_name()'s and the matches the lines of a file of
bindings, the name of every press of the table, that keyecho_event_matches()
takes the event for. As with the code recorder, each press is followed by
the sentinel z, whose event ends that press's events; Ctrl+Q ends the host,
which then prints what keyecho_console_reports() says the terminal tells.

Checked, for every press the table marks exact for the terminal:
- the codes of the press's events, in order, are the table's (the event read
  gives the byte read's codes);
- where the terminal tells the key, the press is one key event named as the
  press (names compared case-blind, as keyecho_event_matches() does), which
  keyecho_event_matches() takes for that name and no other press's:
  - kitty tells every key and every modifier, Super included: the name must
    hold each modifier held, and the event's modifiers must be exactly those;
  - xterm tells Ctrl, Alt and Shift with every key (modifyOtherKeys, which
    keyecho turns on) and never sends Super: the name is expected without it.
  Where a terminal sends a key as bytes another key sends too (SHARED_BYTES),
  nothing can tell the two apart: that press is checked by its codes only.
The terminal must report what the checks assume of it (REQUIRED_REPORTS).
Presses not marked exact are typed and counted, never failed.
"""

import re
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Protocol

import survey_run
from sentinels import HANG_DEADLINE_S, SENTINEL_DEADLINE_S, SENTINEL_KEY, settle, type_presses

# The terminals the event phase runs in by default: one that tells every
# modifier (kitty's protocol) and one that tells them with modifyOtherKeys.
EVENT_TERMINALS = ("xterm", "kitty")
SENTINEL_CODES = [122]
QUIT_KEY = "ctrl+q"  # the host's binding that ends it
POLL_S = 0.01
END_DEADLINE_S = 5.0  # the host's end after Ctrl+Q, the terminal's mode put back

EVENT_LINE = re.compile(r"(\w+) (\w+) \[(.*)\] key (\d+) modifiers (\d+) text \[([\d,]*)\] codes \[([-\d,]*)\]"
                        r" matches \[([\d,]*)\]")

# The table names a key as xdotool does; the event names it as keyecho's
# names do (survey_run.XDOTOOL_KEYS, read backwards). The one key the two
# sets name differently: the keypad's 5 with Num Lock off, which a console
# reports as the keypad's 5 and the survey prompts for so, is a key of its
# own in an event wherever the terminal tells it apart.
EVENT_KEY_NAMES = {xdotool: ours for ours, xdotool in survey_run.XDOTOOL_KEYS.items()} | {"KP_Begin": "keypad Begin"}
# Keys xdotool types with Shift on the US layout: the key's own name.
SHIFTED_KEYS = {"exclam": "1", "asciicircum": "6", "underscore": "minus"}
# What Shift types on those keys, where a character alone names the press.
SHIFTED_CHARACTERS = {"1": "!", "6": "^", "minus": "_"}
# event_name()'s order, and each modifier's KEYECHO_MOD_* bit.
EVENT_MODIFIERS = (("ctrl", "Ctrl", 4), ("alt", "Alt", 2), ("shift", "Shift", 1), ("super", "Super", 8))
LOCK_MODIFIERS = 64 | 128  # Caps Lock and Num Lock: in no name
# Modifiers a terminal never sends, left out of the names expected there.
UNTOLD_MODIFIERS = {"xterm": {"super"}}
# Presses a terminal sends as the bytes of another key, so that no name can
# be right for both: checked by their codes only. kitty (0.26, disambiguate
# flag) sends a keypad key that types text, without Ctrl or Alt, as that
# text: keypad / as "/", the main keyboard's slash; Shift is not told then.
SHARED_BYTES = {"kitty": {"KP_Divide", "shift+KP_Divide", "KP_Multiply", "KP_Subtract", "KP_Add"}}
# keyecho_console_reports()'s flags (KEYECHO_REPORTS_*), and those the checks
# above rely on: kitty's protocol (every modifier exact), xterm's
# modifyOtherKeys.
REPORTS_ALL_MODIFIERS = 1
REPORTS_OTHER_KEYS = 2
REPORT_NAMES = ((REPORTS_ALL_MODIFIERS, "every modifier"), (REPORTS_OTHER_KEYS, "modifyOtherKeys"), (4, "releases"),
                (8, "text"))
REQUIRED_REPORTS = {"kitty": REPORTS_ALL_MODIFIERS, "xterm": REPORTS_OTHER_KEYS}


class TablePress(Protocol):
    """A row of key_presses.tsv (run_real_terminals.KeyPress)."""
    key: str
    codes: list[int]
    expected_exact_in: set[str]


@dataclass
class Event:
    type: str
    kind: str
    name: str
    key: int
    modifiers: int
    text: list[int]
    codes: list[int]
    matches: list[int]  # lines of the bindings


@dataclass
class EventRun:
    terminal: str
    planned: int  # presses typed
    bindings: list[str]  # the bindings file's names, a line each
    # Per press typed: its events, None where the sentinel was lost.
    results: list[tuple[TablePress, list[Event] | None]] = field(default_factory=list)
    reports: int | None = None  # keyecho_console_reports() at the end
    problems: list[str] = field(default_factory=list)


def numbers(listed: str) -> list[int]:
    return [int(n) for n in listed.split(",") if n]


def parse_event(line: str) -> Event | None:
    match = EVENT_LINE.fullmatch(line)
    if not match:
        return None
    type_, kind, name, key, modifiers, text, codes, matches = match.groups()
    return Event(type_, kind, name, int(key), int(modifiers), numbers(text), numbers(codes), numbers(matches))


def is_sentinel(event: Event) -> bool:
    return event.type == "key" and event.name == SENTINEL_KEY and event.codes == SENTINEL_CODES


class EventFile:
    """The host's output: "ready", one line per event, at the end "reports
    R" and "closed"."""

    def __init__(self, path: Path):
        self.path = path
        self.consumed = 0  # lines handed out so far, "ready" included

    def lines(self) -> list[str]:
        try:
            text = self.path.read_text()
        except FileNotFoundError:
            return []
        return text.split("\n")[:-1]  # complete lines only

    def take_until_sentinel(self, deadline_s: float = SENTINEL_DEADLINE_S) -> list[Event] | None:
        """The events before the next sentinel, consumed with it; None when
        no sentinel comes (taken in by the press before it)."""
        def split():
            events = []
            for used, line in enumerate(self.lines()[self.consumed:], 1):
                event = parse_event(line)
                if event is None:
                    raise RuntimeError(f"the event host printed {line!r} among the events")
                if is_sentinel(event):
                    return events, used
                events.append(event)
            return None
        found = poll_until(split, deadline_s)
        if found is None:
            return None
        events, used = found
        self.consumed += used
        return events

    def skip_to_end(self):
        self.consumed = len(self.lines())


def poll_until(condition, deadline_s: float):
    """condition()'s first true result, or None when there is none by the
    deadline. The file is polled: a plain file has no wake-up to wait for."""
    deadline = time.monotonic() + deadline_s
    while True:
        result = condition()
        if result or time.monotonic() > deadline:
            return result or None
        time.sleep(POLL_S)


def bindings(presses: list[TablePress], terminal: str) -> list[str]:
    """The presses' names in the terminal, each once (case-blind)."""
    return list({expected_name(press.key, terminal).casefold(): expected_name(press.key, terminal)
                 for press in presses}.values())


def host_command(host: Path, output: Path, bindings_file: Path) -> list[str]:
    """The host with its lines to a file, told to say when it reads keys."""
    return ["sh", "-c", 'exec "$1" ready reports "bindings:$3" >"$2"', "sh", str(host), str(output),
            str(bindings_file)]


def held_modifiers(key: str, terminal: str) -> tuple[set[str], str]:
    """The modifiers of a press as the table writes it (xdotool's
    "ctrl+shift+bracketleft") that the terminal tells, and the key's own
    name: a key xdotool types with Shift is Shift with its key."""
    *held, base = key.split("+")
    told = set(held) - UNTOLD_MODIFIERS.get(terminal, set())
    if base in SHIFTED_KEYS:
        return told | {"shift"}, SHIFTED_KEYS[base]
    return told, base


def expected_name(key: str, terminal: str) -> str:
    """The event name of a press as the table writes it."""
    held, base = held_modifiers(key, terminal)
    label = EVENT_KEY_NAMES.get(base, base)
    is_character = len(label) == 1
    if is_character and held <= {"shift"}:
        # A character key with Shift or nothing is named by what it typed.
        if "shift" not in held:
            return label
        return label.upper() if label.isalpha() else SHIFTED_CHARACTERS[base]
    prefix = "".join(f"{ours}+" for theirs, ours, _ in EVENT_MODIFIERS if theirs in held)
    return prefix + (label.upper() if is_character else label)


def expected_modifiers(key: str, terminal: str) -> int:
    held, _ = held_modifiers(key, terminal)
    return sum(bit for theirs, _, bit in EVENT_MODIFIERS if theirs in held)


def miss(terminal: str, press: TablePress, events: list[Event] | None, names: list[str]) -> str | None:
    """Why the press's events are not what the table expects; None when
    they are."""
    if events is None:
        return "sentinel lost"
    codes = [code for event in events for code in event.codes]
    if codes != press.codes:
        return f"codes {codes}, expected {press.codes}"
    if press.key in SHARED_BYTES.get(terminal, set()):
        return None
    expected = expected_name(press.key, terminal)
    if len(events) != 1 or events[0].type != "key":
        return f"expected one key event named {expected!r}"
    if events[0].name.casefold() != expected.casefold():
        return f"named {events[0].name!r}, expected {expected!r}"
    modifiers = expected_modifiers(press.key, terminal)
    if REQUIRED_REPORTS.get(terminal) == REPORTS_ALL_MODIFIERS and events[0].modifiers & ~LOCK_MODIFIERS != modifiers:
        return f"modifiers {events[0].modifiers}, expected {modifiers}"
    # Case-blind, as the names: "a" and "A" are one binding, the A key's.
    taken_for = {names[line].casefold() for line in events[0].matches}
    if taken_for != {expected.casefold()}:
        return f"keyecho_event_matches() takes it for {sorted(taken_for)}, expected {expected!r} alone"
    return None


def events_text(events: list[Event] | None) -> str:
    if events is None:
        return "sentinel lost"
    return "; ".join(f"{e.type} {e.kind} [{e.name}] codes {e.codes}" for e in events) or "nothing"


def type_table(window, presses: list[TablePress], event_file: EventFile, run: EventRun):
    """Types every press, each followed by the sentinel, then Ctrl+Q, which
    ends the host."""
    desktop = window.desktop
    first = poll_until(lambda: event_file.lines()[:1], HANG_DEADLINE_S)
    if first != ["ready"]:
        raise RuntimeError(f"the event host's first line is {first}, not ready")
    event_file.consumed = 1
    settle(desktop, event_file, "event host", run.problems, events_text)
    type_presses(desktop, event_file, presses, run.results)
    end_host(desktop, event_file, run)


def end_host(desktop, event_file: EventFile, run: EventRun):
    """Ctrl+Q: the host prints its event, what the terminal reports, and
    "closed"; nothing else may come after the last press."""
    desktop.xdotool("key", QUIT_KEY)
    if not poll_until(lambda: event_file.lines()[-1:] == ["closed"], END_DEADLINE_S):
        raise RuntimeError("the event host did not end after Ctrl+Q")
    ending = event_file.lines()[event_file.consumed:]
    reports = re.fullmatch(r"reports (\d+)", ending[-2]) if len(ending) >= 2 else None
    run.reports = int(reports.group(1)) if reports else None
    if len(ending) != 3 or not ending[0].startswith("key press [Ctrl+Q] ") or reports is None:
        run.problems.append(f"after the last key press, not Ctrl+Q's event and the end: {ending}")


def run_events(window, presses: list[TablePress], output: Path, run: EventRun):
    """Types the table into window, which runs host_command(output, ...)."""
    type_table(window, presses, EventFile(output), run)


def reports_text(reports: int) -> str:
    return ", ".join(name for flag, name in REPORT_NAMES if reports & flag) or "nothing beyond the bytes"


def report(run: EventRun) -> bool:
    """Prints the phase's figures; True when every press expected exact was."""
    misses = [(press, events, miss(run.terminal, press, events, run.bindings)) for press, events in run.results]
    as_expected = sum(why is None for _, _, why in misses)
    print(f"\n== {run.terminal} events: {as_expected} of {run.planned} key presses give the events the table "
          f"expects (codes, and the name where {run.terminal} tells the key)")
    if run.reports is not None:
        print(f"   keyecho_console_reports(): {reports_text(run.reports)}")
        required = REQUIRED_REPORTS.get(run.terminal, 0)
        if run.reports & required != required:
            run.problems.append(f"the checks need the terminal to report {reports_text(required)}")
    if run.terminal in SHARED_BYTES:
        shared = " ".join(sorted(SHARED_BYTES[run.terminal]))
        print(f"   checked by codes only, sent as another key's bytes: {shared}")
    if len(run.results) < run.planned:
        print(f"   ({run.planned - len(run.results)} not typed: the run was given up)")
    failed = []
    for press, events, why in misses:
        if why is None:
            continue
        must = run.terminal in press.expected_exact_in
        print(f"   {'FAIL ' if must else '     '} {press.key}: {why} (got: {events_text(events)})")
        if must:
            failed.append(press.key)
    for problem in run.problems:
        print(f"   PROBLEM: {problem}")
    if failed:
        print(f"   {len(failed)} press(es) expected exact in {run.terminal} missed as events: {' '.join(failed)}")
    return not failed and not run.problems
