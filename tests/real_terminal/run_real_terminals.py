#!/usr/bin/env python3
"""Key presses typed into real terminal windows, the codes keyecho reads compared
with those a Windows console gives.

Starts a virtual X server (Xvfb), then for each terminal emulator opens one
window running the code recorder (code_recorder.cpp), types every key press
of key_presses.tsv into it with X key events (xdotool, through XTEST, as a
keyboard would) and reads the codes the recorder wrote to its file. After each
press it types a sentinel key, z, whose code 122 marks the end of that press's
codes; a press that should give nothing gives nothing before the sentinel.

Then, in a second window, runs keyecho's whole dialogue with its output
redirected to a file and types a few keys that read the same in every
terminal: the file must hold exactly the dialogue's bytes.

Last, in each terminal (SURVEY_TERMINALS), runs keyecho --check with its
report to a file and answers every prompt with an X key press
(survey_run.py): the report's verdicts must agree with the table's marks for
that terminal. Then the survey runs again in xterm, rxvt-unicode and kitty
with the settings its remedies name (meta-sends-escape, tmux, tmux's
extended keys, keysym resources for Ctrl keys, for the keypad and in place
of rxvt-unicode's own shortcuts, xterm with its own shortcuts given back to
the program, kitty with its shortcuts and with them unmapped:
SURVEY_VARIANTS), each report checked for a line per prompt, a summary that
counts them and the keys the setting must make exact or must leave to the
terminal (SURVEY_VARIANT_MARKS, which also holds the shortcuts stock xterm
must keep), and its summary printed beside the terminal's own.

In xterm and kitty (--event-terminals), with --event-host, the C host of the
event API reads the table's presses as events in a window of its own, each
checked against the table (event_run.py).

Prints, per terminal, "N of M key presses give exact codes, W read as another
key" (codes that are not the press's, where nothing at all would at least not
mislead), the count per key group and every miss. Exits with status 1 when a press marked "y" for that
terminal in the table misses, when a code arrives that no press explains, when
keyecho's output file is not byte-exact, or when rxvt-unicode's screen shows
anything after either window's run (neither program prints anything there, so
whatever shows is stray). Waits have deadlines only to catch hangs; nothing
here judges speed.

Usage: run_real_terminals.py --recorder PATH --keyecho PATH [--terminals xterm,kitty,urxvt,st,mlterm,xfce4]
         [--survey-variants tmux,...] [--event-host PATH [--event-terminals xterm,kitty] [--events-only]]
"""

import argparse
import os
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
from dataclasses import dataclass, field
from pathlib import Path

import event_run
import survey_run
from sentinels import GAP_BEFORE_SENTINEL_S, HANG_DEADLINE_S, SENTINEL_DEADLINE_S, settle, type_presses

HERE = Path(__file__).resolve().parent
SENTINEL_CODE = 122
LEAD_CODES = (0, 224)  # the first code of a two-code key
# Between a key press and its sentinel: longer than keyecho's wait for the
# rest of an escape sequence (25 ms), so that a lone Escape is not read as
# Alt with the sentinel, as it would be if a person typed them that fast.
# A sentinel comes within milliseconds; one not here by then was taken in by
# the key press before it (read as part of a sequence). After this many of
# those a terminal's run is given up, so a broken decoder cannot stretch it.
POLL_S = 0.01  # the recorder's file is polled: a plain file has no wake-up to wait for
SCREEN_DUMP_KEY = "F35"  # read by tests/real_terminal/screen_dump in rxvt-unicode
# keyecho --check runs in these terminals of the table, its report checked
# against that terminal's column. A key the table marks as kept ("x") is
# not pressed there: xfce4-terminal's Shift+F10 opens its context menu,
# which takes every key after it.
SURVEY_TERMINALS = ("xterm", "kitty", "urxvt", "st", "mlterm", "xfce4")
# keyecho --check also runs in these settings of xterm, rxvt-unicode and
# kitty, each the remedy the survey gives for a cause (meta-sends-escape for
# Alt as an 8-bit character, tmux's extended keys, rxvt-unicode's keysym
# resources, freeing a terminal's own shortcut) or the terminal as it comes
# before it, so that each remedy's effect is measured:
# name -> (terminal, its resources or options, tmux's configuration or None).
TMUX_PLAIN = "set -g default-terminal tmux-256color\n"
TMUX_EXTENDED_KEYS = TMUX_PLAIN + "set -s extended-keys always\nset -as terminal-features 'xterm*:extkeys'\n"
META_SENDS_ESCAPE = ["-xrm", "*metaSendsEscape: true"]
URXVT_EXTENSIONS = "screen_dump,-searchable-scrollback"
# rxvt-unicode's keysym resources sending Ctrl with Enter, Tab, Backspace and
# the digits and punctuation in xterm's modifyOtherKeys form.
RXVT_CTRL_KEYSYMS = [
    argument
    for keysym, code in (("Return", 13), ("Tab", 9), ("BackSpace", 127), ("1", 49), ("2", 50), ("3", 51),
                         ("4", 52), ("5", 53), ("6", 54), ("7", 55), ("8", 56), ("9", 57), ("0", 48), ("minus", 45),
                         ("equal", 61), ("bracketleft", 91), ("bracketright", 93), ("backslash", 92),
                         ("semicolon", 59), ("apostrophe", 39), ("grave", 96), ("comma", 44), ("period", 46),
                         ("slash", 47))
    for argument in ("-xrm", f"URxvt.keysym.C-{keysym}: \\033[27;5;{code}~")
]
# ...and its keysym resources sending the keypad's keys (Num Lock off),
# alone and with Ctrl, in the kitty keyboard protocol's form, by the
# protocol's number for each keypad key.
RXVT_KEYPAD_KEYSYMS = [
    argument
    for keysym, number in (("KP_Insert", 57425), ("KP_Delete", 57426), ("KP_Home", 57423), ("KP_End", 57424),
                           ("KP_Prior", 57421), ("KP_Next", 57422), ("KP_Up", 57419), ("KP_Down", 57420),
                           ("KP_Left", 57417), ("KP_Right", 57418), ("KP_Begin", 57427), ("KP_Enter", 57414),
                           ("KP_Divide", 57410), ("KP_Multiply", 57411), ("KP_Subtract", 57412), ("KP_Add", 57413))
    for prefix, modifier in (("", ""), ("C-", ";5"))
    for argument in ("-xrm", f"URxvt.keysym.{prefix}{keysym}: \\033[{number}{modifier}u")
]
# ...and with its own Shift+Page Up, Shift+Page Down (scrolling back) and
# Shift+Insert (pasting) given back to the program: a keysym resource comes
# before them, here sending xterm's form of each.
RXVT_SHORTCUTS_FREED = ["-xrm", "URxvt.keysym.S-Prior: \\033[5;2~", "-xrm", "URxvt.keysym.S-Next: \\033[6;2~",
                        "-xrm", "URxvt.keysym.S-Insert: \\033[2;2~"]
# xterm with its own Shift+Page Up, Shift+Page Down (scrolling back),
# Shift+Insert (pasting) and Alt+Enter (full screen) given back to the
# program: its default translations for scrolling and full screen left out
# (omitTranslation), and one of the user's in place of pasting, sending
# Shift+Insert as any other key (insert-seven-bit, the default action for a
# key press).
XTERM_SHORTCUTS_FREED = ["-xrm", "*omitTranslation: fullscreen,paging",
                         "-xrm", "*VT100.translations: #override Shift <Key>Insert: insert-seven-bit()"]
# kitty with its own shortcuts, as it comes, and with those the survey names
# as kitty's given back to the program (no_op passes the key on).
KITTY_SHORTCUTS_UNMAPPED = ["-o", "map shift+insert no_op", "-o", "map ctrl+tab no_op"]
SURVEY_VARIANTS = {
    "xterm-metaSendsEscape": ("xterm", META_SENDS_ESCAPE, None),
    "tmux": ("xterm", [], TMUX_PLAIN),
    "tmux-metaSendsEscape": ("xterm", META_SENDS_ESCAPE, TMUX_PLAIN),
    "tmux-extended-keys": ("xterm", [], TMUX_EXTENDED_KEYS),
    "tmux-extended-keys-metaSendsEscape": ("xterm", META_SENDS_ESCAPE, TMUX_EXTENDED_KEYS),
    "tmux-extended-keys-modifyOtherKeys": ("xterm", META_SENDS_ESCAPE + ["-xrm", "*modifyOtherKeys: 2"],
                                           TMUX_EXTENDED_KEYS),
    "urxvt-keysyms": ("urxvt", RXVT_CTRL_KEYSYMS, None),
    "urxvt-keypad-keysyms": ("urxvt", RXVT_KEYPAD_KEYSYMS, None),
    "urxvt-shortcuts-freed": ("urxvt", RXVT_SHORTCUTS_FREED, None),
    "xterm-shortcuts-freed": ("xterm", XTERM_SHORTCUTS_FREED, None),
    "kitty-shortcuts": ("kitty", [], None),
    "kitty-shortcuts-unmapped": ("kitty", KITTY_SHORTCUTS_UNMAPPED, None),
}

# What each remedy is measured by, beyond a line per prompt and a summary
# that counts them: keys that must be exact with it ("y"), and keys the
# terminal must keep without it ("k": pressed, and not sent). A terminal's
# own name marks its survey as the table's column runs it: xterm as it
# comes.
KEYPAD_PROMPTS = [f"{modifier}keypad {key}" for modifier in ("", "Ctrl+")
                  for key in ("Insert", "Delete", "Home", "End", "Page Up", "Page Down", "Up", "Down", "Left",
                              "Right", "5", "Enter", "/", "*", "-", "+")]
KITTY_SHORTCUT_PROMPTS = ["Shift+Insert", "Ctrl+Tab"]
XTERM_SHORTCUT_PROMPTS = ["Shift+Page Up", "Shift+Page Down", "Shift+Insert", "Alt+Enter"]
CTRL_KEYSYM_PROMPTS = ["Ctrl+Enter", "Ctrl+Tab", "Ctrl+Backspace"] + [f"Ctrl+{key}" for key in "1234567890-=[]\\;'`,./"]
SURVEY_VARIANT_MARKS = {
    "urxvt-keysyms": dict.fromkeys(CTRL_KEYSYM_PROMPTS, "y"),
    "urxvt-keypad-keysyms": dict.fromkeys(KEYPAD_PROMPTS, "y"),
    "urxvt-shortcuts-freed": dict.fromkeys(["Shift+Insert", "Shift+Page Up", "Shift+Page Down"], "y"),
    "xterm": dict.fromkeys(XTERM_SHORTCUT_PROMPTS, "k"),
    "xterm-shortcuts-freed": dict.fromkeys(XTERM_SHORTCUT_PROMPTS, "y"),
    "kitty-shortcuts": dict.fromkeys(KITTY_SHORTCUT_PROMPTS, "k"),
    "kitty-shortcuts-unmapped": dict.fromkeys(KITTY_SHORTCUT_PROMPTS, "y"),
}


class Hang(Exception):
    """Something expected did not happen before its deadline."""


@dataclass
class KeyPress:
    group: str
    key: str
    codes: list[int]
    expected_exact_in: set[str]
    kept_by: set[str]  # terminals that take the press for themselves: not typed there


@dataclass
class TerminalRun:
    name: str
    planned: int  # key presses of the table typed in this terminal
    kept: list[str]  # ...and those not typed, which the terminal takes for itself
    results: list[tuple[KeyPress, list[int] | None]] = field(default_factory=list)  # None: sentinel lost
    problems: list[str] = field(default_factory=list)
    survey_summary: str = ""  # keyecho --check's summary line, where it ran


def read_table(path: Path, terminals: list[str]) -> list[KeyPress]:
    presses = []
    for line_number, line in enumerate(path.read_text().splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        group, key, codes, *flags = line.split()
        if len(flags) != len(terminals) or not set(flags) <= {"y", "-", "x"}:
            raise SystemExit(f"{path}:{line_number}: expected a y/-/x column for each of {' '.join(terminals)}")
        presses.append(KeyPress(group, key, [] if codes == "none" else [int(c) for c in codes.split(",")],
                                {t for t, flag in zip(terminals, flags) if flag == "y"},
                                {t for t, flag in zip(terminals, flags) if flag == "x"}))
    return presses


def table_terminals(path: Path) -> list[str]:
    """The terminal columns, named by the table's header comment line."""
    for line in path.read_text().splitlines():
        if line.startswith("# group"):
            return line.split()[4:]
    raise SystemExit(f"{path}: no '# group key codes TERMINAL...' header line")


KITTY_ENVIRONMENT = {"LIBGL_ALWAYS_SOFTWARE": "1"}  # software OpenGL for Xvfb


# How each terminal is started around a command: stock, no resources or
# configuration of the user's. The title is how the driver finds the window.
def terminal_command(name: str, title: str, command: list[str], work: Path) -> tuple[list[str], dict[str, str]]:
    if name == "xterm":
        return ["xterm", "-T", title, "-e", *command], {}
    if name in SURVEY_VARIANTS:
        # The terminal with the variant's resources or options (kitty with
        # its own shortcuts but those the variant unmaps), running the
        # command in a tmux of its own where it has one (its own server, no
        # configuration but the variant's).
        terminal, resources, tmux_configuration = SURVEY_VARIANTS[name]
        if tmux_configuration is not None:
            configuration = work / f"{name}.tmux.conf"
            configuration.write_text(tmux_configuration)
            command = ["tmux", "-L", f"keyecho-{name}", "-f", str(configuration), "new-session", *command]
        if terminal == "urxvt":
            return ["urxvt", "-pe", URXVT_EXTENSIONS, *resources, "-title", title, "-e", *command], {}
        if terminal == "kitty":
            return ["kitty", "--config", "NONE", *resources, "--title", title, *command], KITTY_ENVIRONMENT
        return [terminal, *resources, "-T", title, "-e", *command], {}
    if name == "kitty":
        # No configuration file, and none of kitty's own shortcuts, so that
        # keys like Ctrl+Tab reach the program; software OpenGL for Xvfb.
        return (["kitty", "--config", "NONE", "-o", "clear_all_shortcuts=yes", "--title", title, *command],
                KITTY_ENVIRONMENT)
    if name == "urxvt":
        # -hold keeps the window after the command ends, so that the screen
        # can be read then (screen_dump, a read-only extension).
        # Without its searchable scrollback, whose Alt+S would take every key
        # after it until an Enter.
        return ["urxvt", "-hold", "-perl-lib", str(HERE), "-pe", URXVT_EXTENSIONS, "-title", title, "-e",
                *command], {}
    if name == "st":
        # Debian's st, which sends Delete, Insert and Home as the keys of its
        # terminal description only with keypad-transmit on.
        return ["stterm", "-t", title, "-e", *command], {}
    if name == "mlterm":
        # Without its own shortcuts (mlterm/key: Ctrl+F1 would open a second
        # window running the command again, Shift+Prior scroll back...) and
        # without an input method.
        home = work / "mlterm-home"
        (home / ".mlterm").mkdir(parents=True, exist_ok=True)
        (home / ".mlterm" / "key").write_text((HERE / "mlterm" / "key").read_text())
        return ["mlterm", "--im=none", "-T", title, "-e", *command], {"HOME": str(home)}
    if name == "xfce4":
        # xfce4-terminal, a VTE terminal, as a process of its own rather than
        # one more window of a running instance (which needs no session bus);
        # without its shortcuts (xfce4/accels.scm), its menu bar, whose Alt
        # mnemonics would take Alt+A, or GTK's F10 for the menu.
        config = work / "xfce4-config"
        (config / "xfce4" / "terminal").mkdir(parents=True, exist_ok=True)
        (config / "xfce4" / "terminal" / "accels.scm").write_text((HERE / "xfce4" / "accels.scm").read_text())
        (config / "gtk-3.0").mkdir(exist_ok=True)
        (config / "gtk-3.0" / "settings.ini").write_text("[Settings]\ngtk-menu-bar-accel =\n")
        return (["xfce4-terminal", "--disable-server", "--hide-menubar", "--title", title, "-x", *command],
                {"XDG_CONFIG_HOME": str(config)})
    raise SystemExit(f"no way to start terminal {name!r}")


def wait_until(condition, what: str, deadline_s: float = HANG_DEADLINE_S):
    deadline = time.monotonic() + deadline_s
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Hang(f"no {what} within {deadline_s:.0f} s")
        time.sleep(POLL_S)


class Desktop:
    """An Xvfb server and the processes started on it, all ended by close()."""

    def __init__(self):
        self.processes: list[subprocess.Popen] = []
        self.env = dict(os.environ)

    def start_x_server(self):
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                   pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            if not select.select([display_number], [], [], HANG_DEADLINE_S)[0]:
                raise Hang("Xvfb did not say its display number")
            self.env["DISPLAY"] = ":" + display_number.readline().strip()

    def start(self, command: list[str], extra_env: dict[str, str] | None = None, log: Path | None = None,
              **options) -> subprocess.Popen:
        # In the driver's process group, so that a timeout's kill of the
        # group reaches them too.
        with open(log or os.devnull, "w") as output:
            process = subprocess.Popen(command, env=dict(self.env, **(extra_env or {})), stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT, **options)
        self.processes.append(process)
        return process

    def xdotool(self, *arguments: str) -> str:
        done = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True,
                              timeout=HANG_DEADLINE_S)
        if done.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(arguments)}: {done.stderr.strip()}")
        return done.stdout

    def stop(self, process: subprocess.Popen):
        """Ends the process; a terminal's recorder ends with it (hang-up)."""
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes.remove(process)

    def close(self):
        for process in reversed(self.processes[:]):
            self.stop(process)


class CodeFile:
    """The recorder's file: "ready PID", then one code per line."""

    def __init__(self, path: Path):
        self.path = path
        self.consumed = 0  # codes handed out so far

    def lines(self) -> list[str]:
        try:
            text = self.path.read_text()
        except FileNotFoundError:
            return []
        return text.split("\n")[:-1]  # complete lines only

    def recorder_pid(self) -> int:
        first = wait_until(lambda: self.lines()[:1], "ready line from the recorder")[0]
        return int(first.split()[1])

    def codes(self) -> list[int]:
        return [int(line) for line in self.lines()[1:]]

    def skip_to_end(self):
        self.consumed = len(self.codes())

    def take_until_sentinel(self, deadline_s: float = SENTINEL_DEADLINE_S) -> list[int] | None:
        """The codes before the next sentinel, consumed with it; None when no
        sentinel comes (a decoder waiting on the press took it in)."""
        def split():
            codes = self.codes()[self.consumed:]
            i = 0
            while i < len(codes):
                if codes[i] in LEAD_CODES and i + 1 < len(codes):
                    i += 2  # a pair: its second code is never the sentinel
                elif codes[i] == SENTINEL_CODE:
                    return codes[:i], i + 1
                else:
                    i += 1
            return None
        try:
            before, used = wait_until(split, "sentinel", deadline_s)
        except Hang:
            return None
        self.consumed += used
        return before


class Window:
    """One terminal window on the desktop running a command, focused for
    the keys typed; the terminal is ended on leaving, on every path."""

    def __init__(self, desktop: Desktop, terminal: str, phase: str, command: list[str], work: Path):
        self.desktop = desktop
        self.terminal = terminal
        self.title = f"keyecho-{phase}-{terminal}"
        self.screen_file = work / f"{phase}-{terminal}.screen"
        self.log = work / f"{phase}-{terminal}.log"
        self.command, self.extra_env = terminal_command(terminal, self.title, command, work)
        self.process = None

    def __enter__(self):
        self.process = self.desktop.start(self.command, dict(self.extra_env, KEYECHO_SCREEN_DUMP=str(self.screen_file)),
                                          self.log)
        # Only a window on the screen (mapped) can take the focus.
        window = self.desktop.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{self.title}$").split()[0]
        self.desktop.xdotool("windowfocus", "--sync", window)
        return self

    def __exit__(self, *_):
        self.desktop.stop(self.process)

    def output(self) -> str:
        """The terminal's own messages, for a run given up."""
        text = self.log.read_text().strip()[-2000:] if self.log.exists() else ""
        return f"\n   {self.terminal}'s messages:\n{text}" if text else ""

    def drawn_rows(self) -> list[str]:
        """The rows of rxvt-unicode's screen that show anything (screen_dump)."""
        self.screen_file.unlink(missing_ok=True)
        self.desktop.xdotool("key", SCREEN_DUMP_KEY)
        rows = wait_until(lambda: self.screen_file.exists() and self.screen_file.read_text().split("\n"),
                          "screen dump")
        return [f"row {i}: {row.rstrip()!r}" for i, row in enumerate(rows) if row.strip()]


GIVE_UP_ON = (Hang, RuntimeError, OSError, subprocess.TimeoutExpired)


def run_terminal(desktop: Desktop, name: str, presses: list[KeyPress], programs: argparse.Namespace,
                 work: Path, prompts: list[str]) -> TerminalRun:
    kept = [press.key for press in presses if name in press.kept_by]
    typed = [press for press in presses if name not in press.kept_by]
    run = TerminalRun(name, len(typed), kept)
    code_file = CodeFile(work / f"{name}.codes")
    window = Window(desktop, name, "recorder", [str(programs.recorder), str(code_file.path)], work)
    try:
        with window:
            type_table(window, typed, code_file, run)
    except GIVE_UP_ON as error:
        run.problems.append(f"run given up after {len(run.results)} key presses: {error}{window.output()}")
    window = Window(desktop, name, "dialogue", dialogue_command(programs.keyecho, work / f"{name}.dialogue"), work)
    try:
        with window:
            check_dialogue(window, work / f"{name}.dialogue", run)
    except GIVE_UP_ON as error:
        run.problems.append(f"keyecho's dialogue given up: {error}{window.output()}")
    # The survey gets the whole table: a key the terminal keeps is marked so
    # that it is not pressed (xfce4-terminal's Shift+F10 would open its
    # context menu, which takes every key after it).
    if name in SURVEY_TERMINALS:
        run_survey_window(desktop, name, name, presses, programs, work, prompts, run,
                          SURVEY_VARIANT_MARKS.get(name))
    return run


def run_survey_variant(desktop: Desktop, name: str, presses: list[KeyPress], programs: argparse.Namespace,
                       work: Path, prompts: list[str]) -> TerminalRun:
    """keyecho --check alone in a setting of a terminal. No column of the
    table is that setting's: the report is checked for a line per prompt, a
    summary that counts them and the setting's own marks, and the summary is
    printed to compare with the terminal's."""
    run = TerminalRun(name, 0, [])
    run_survey_window(desktop, name, None, presses, programs, work, prompts, run, SURVEY_VARIANT_MARKS.get(name))
    return run


def run_survey_window(desktop: Desktop, name: str, column: str | None, presses: list[KeyPress],
                      programs: argparse.Namespace, work: Path, prompts: list[str], run: TerminalRun,
                      own_marks: dict[str, str] | None = None):
    # A press that gives no codes is exact in the recorder whether the
    # terminal sent bytes that make no key or nothing at all; the survey tells
    # the two apart ("exact" or "not sent"), and either agrees with the mark.
    table_marks = {press.key: ("y" if press.codes else "n") if column in press.expected_exact_in
                   else "x" if column in press.kept_by else "-" for press in presses}
    marks = {prompt: table_marks[survey_run.xdotool_key(prompt)] for prompt in prompts
             if survey_run.xdotool_key(prompt) in table_marks}
    marks.update(own_marks or {})
    output = work / f"{name}.survey"
    window = Window(desktop, name, "survey", survey_run.survey_command(programs.keyecho, output), work)
    try:
        with window:
            run.survey_summary = survey_run.run_survey(window, output, prompts, marks, wait_until,
                                                       wait_for_raw_mode, run.problems)
    except GIVE_UP_ON as error:
        run.problems.append(f"keyecho --check given up: {error}{window.output()}")
    if programs.reports and output.exists():
        programs.reports.mkdir(parents=True, exist_ok=True)
        (programs.reports / f"{name}.survey").write_text(output.read_text())


def type_table(window: Window, presses: list[KeyPress], code_file: CodeFile, run: TerminalRun):
    desktop = window.desktop
    recorder_pid = code_file.recorder_pid()
    settle(desktop, code_file, "recorder", run.problems)
    type_presses(desktop, code_file, presses, run.results)
    os.kill(recorder_pid, signal.SIGTERM)
    wait_until(lambda: not Path(f"/proc/{recorder_pid}").exists(), "end of the recorder after SIGTERM")
    leftover = code_file.codes()[code_file.consumed:]
    if leftover:
        run.problems.append(f"codes after the last key press: {leftover}")
    if window.terminal == "urxvt":
        drawn = window.drawn_rows()  # the recorder prints nothing
        if drawn:
            run.problems.append("the recorder's screen shows characters: " + "; ".join(drawn))


# keyecho's whole dialogue with its output redirected to a file: keys whose
# codes are the same in every terminal, whatever mode keyecho turns on, so
# the file must hold exactly these bytes, and the screen must stay blank.
DIALOGUE_KEYS = ["a", "b", "BackSpace", "c", "Up", "Escape", "asciitilde"]
DIALOGUE_OUTPUT = (b"Please enter some text (512 char max)a as a test of my input function.\n"
                   b"Type ~ to echo the text and end the program.\n"
                   b"ab\b \bc\xe0H\x1b"
                   b"\n\nYou entered:\nac\xe0H\x1b\n"
                   b"\nWhich is 5 characters read, 1 characters deleted, and 0 newlines\n"
                   b"\nAnd some more specific info:\n"
                   b"  You entered 3 lowercase characters, 0 digits, 0 punctuation marks,\n"
                   b" 1 uppercase characters, and 4 alphabetic characters\n"
                   b"Well, that's my test! I hope it worked!\n"
                   b"Press any key to continue...")
CLOSING_KEY = "x"


def dialogue_command(keyecho: Path, output: Path) -> list[str]:
    """keyecho with its output to a file, its process id in another."""
    return ["sh", "-c", 'echo $$ >"$1.pid" && exec "$2" >"$1"', "sh", str(output), str(keyecho)]


def check_dialogue(window: Window, output: Path, run: TerminalRun):
    pid_file = output.with_name(output.name + ".pid")
    pid = int(wait_until(lambda: pid_file.exists() and pid_file.read_text().strip(), "keyecho's process id"))
    wait_for_raw_mode(pid)  # before that, the terminal driver would echo the keys
    for key in DIALOGUE_KEYS:
        window.desktop.xdotool("key", key, "sleep", str(GAP_BEFORE_SENTINEL_S))
    # Keys typed ahead of the closing prompt are discarded, so the closing key
    # is typed until keyecho ends.
    def ended() -> bool:
        if not Path(f"/proc/{pid}").exists():
            return True
        window.desktop.xdotool("key", CLOSING_KEY, "sleep", "0.2")
        return not Path(f"/proc/{pid}").exists()
    wait_until(ended, "end of keyecho's dialogue")
    written = output.read_bytes()
    if written != DIALOGUE_OUTPUT:
        run.problems.append(f"keyecho's output file is not byte-exact: {written!r}")
    if window.terminal == "urxvt":
        drawn = window.drawn_rows()  # all of keyecho's output went to the file
        if drawn:
            run.problems.append("keyecho's screen shows characters: " + "; ".join(drawn))


def wait_for_raw_mode(pid: int):
    """Until the terminal of the process's standard input echoes no more."""
    tty = os.open(os.readlink(f"/proc/{pid}/fd/0"), os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        wait_until(lambda: not termios.tcgetattr(tty)[3] & (termios.ECHO | termios.ICANON), "raw mode")
    finally:
        os.close(tty)


def codes_text(codes: list[int] | None) -> str:
    if codes is None:
        return "sentinel lost"
    return " ".join(map(str, codes)) if codes else "nothing"


def reads_as_another_key(press: KeyPress, got: list[int] | None) -> bool:
    """Codes that are not the press's: worse than nothing, which a program
    waiting for the key at least does not act on."""
    return bool(got) and got != press.codes


def report(run: TerminalRun) -> bool:
    """Prints the run's figures; True when every expected-exact press was exact."""
    exact = [press for press, got in run.results if got == press.codes]
    wrong = [press for press, got in run.results if reads_as_another_key(press, got)]
    print(f"\n== {run.name}: {len(exact)} of {run.planned} key presses give exact codes, "
          f"{len(wrong)} read as another key")
    if run.kept:
        print(f"   (not typed, taken by {run.name} for itself: {' '.join(run.kept)})")
    if len(run.results) < run.planned:
        print(f"   ({run.planned - len(run.results)} not typed: the run was given up)")
    groups: dict[str, list[int]] = {}
    for press, got in run.results:
        counts = groups.setdefault(press.group, [0, 0])
        counts[0] += got == press.codes
        counts[1] += 1
    for group, (hits, total) in groups.items():
        print(f"   {group:<18} {hits:>3} of {total}")
    failed = []
    print("   misses (key: expected -> got; 'other' where it reads as another key):")
    for press, got in run.results:
        if got != press.codes:
            must = run.name in press.expected_exact_in
            mark = "FAIL " if must else "other" if reads_as_another_key(press, got) else "     "
            print(f"   {mark} {press.key}: {codes_text(press.codes)} -> {codes_text(got)}")
            if must:
                failed.append(press.key)
    newly_exact = [press.key for press in exact if run.name not in press.expected_exact_in]
    if newly_exact:
        print(f"   exact, not yet marked 'y' for {run.name}: {' '.join(newly_exact)}")
    if run.survey_summary:
        print(f"   keyecho --check: {run.survey_summary}")
    for problem in run.problems:
        print(f"   PROBLEM: {problem}")
    if failed:
        print(f"   {len(failed)} press(es) expected exact in {run.name} missed: {' '.join(failed)}")
    return not failed and not run.problems


def mark_exact(table: Path, runs: list[TerminalRun]):
    """Marks "y" in the table every press that was exact in this run's
    terminals, so that the expected set is tightened in one step. Marks
    are only added; the rest of the table is kept as it is."""
    exact = {(run.name, press.key) for run in runs for press, got in run.results if got == press.codes}
    terminals = table_terminals(table)
    lines = table.read_text().splitlines()
    for i, line in enumerate(lines):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        group, key, codes, *flags = line.split()
        flags = ["y" if (terminal, key) in exact else flag for terminal, flag in zip(terminals, flags)]
        flag_columns = " ".join(f"{flag:<{len(terminal)}}" for terminal, flag in zip(terminals, flags))
        lines[i] = f"{group:<18} {key:<23} {codes:<9} {flag_columns}".rstrip()
    table.write_text("\n".join(lines) + "\n")


def write_results(path: Path, runs: list[TerminalRun]):
    with path.open("w") as results:
        for run in runs:
            for press, got in run.results:
                results.write(f"{run.name}\t{press.key}\t{'exact' if got == press.codes else 'miss'}\t"
                              f"{codes_text(got)}\n")


def run_event_phase(desktop: Desktop, name: str, presses: list[KeyPress], programs: argparse.Namespace,
                    work: Path) -> event_run.EventRun:
    """The C host of the event API in a window of its own (event_run.py)."""
    presses = [press for press in presses if name not in press.kept_by]
    run = event_run.EventRun(name, len(presses), event_run.bindings(presses, name))
    output = work / f"{name}.events"
    bindings = work / f"{name}.bindings"
    bindings.write_text("".join(f"{binding}\n" for binding in run.bindings))
    window = Window(desktop, name, "events", event_run.host_command(programs.event_host, output, bindings), work)
    try:
        with window:
            event_run.run_events(window, presses, output, run)
    except GIVE_UP_ON as error:
        run.problems.append(f"event host given up after {len(run.results)} key presses: {error}{window.output()}")
    return run


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--recorder", type=Path, required=True, help="the built code_recorder")
    parser.add_argument("--keyecho", type=Path, required=True, help="the built keyecho program")
    parser.add_argument("--table", type=Path, default=HERE / "key_presses.tsv")
    parser.add_argument("--terminals", help="comma-separated (empty: none); default: every terminal column of the table")
    parser.add_argument("--results", type=Path, help="also write every press's codes here: terminal, key, exact, got")
    parser.add_argument("--survey-variants", default=",".join(SURVEY_VARIANTS),
                        help="comma-separated settings of terminals to run keyecho --check in as well (empty: none); "
                             f"default: all of {', '.join(SURVEY_VARIANTS)}")
    parser.add_argument("--reports", type=Path, help="also keep each keyecho --check report here, one file each")
    parser.add_argument("--mark-exact", action="store_true",
                        help="mark in the table every press that was exact in this run (tightens the expected set)")
    parser.add_argument("--event-host", type=Path,
                        help="the built event host (tests/e2e/event_host.c), run in each of --event-terminals")
    parser.add_argument("--event-terminals", default=",".join(event_run.EVENT_TERMINALS),
                        help="comma-separated terminals of --terminals to run the event host in; "
                             f"default: {', '.join(event_run.EVENT_TERMINALS)}")
    parser.add_argument("--events-only", action="store_true",
                        help="only the event host: no code recorder, dialogue or survey in --terminals")
    arguments = parser.parse_args()

    arguments.recorder = arguments.recorder.resolve()
    arguments.keyecho = arguments.keyecho.resolve()
    if arguments.event_host:
        arguments.event_host = arguments.event_host.resolve()
    columns = table_terminals(arguments.table)
    presses = read_table(arguments.table, columns)
    chosen = [name for name in arguments.terminals.split(",") if name] if arguments.terminals is not None else columns
    unknown = set(chosen) - set(columns)
    if unknown:
        raise SystemExit(f"no column for {' '.join(sorted(unknown))} in {arguments.table}")

    # SIGTERM (from a CI timeout, say) or SIGHUP ends the run through the
    # cleanup below, as Ctrl+C (KeyboardInterrupt) does.
    for ending in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(ending, lambda number, _: sys.exit(128 + number))
    all_passed = True
    with tempfile.TemporaryDirectory(prefix="keyecho-real-terminals.") as work:
        desktop = Desktop()
        try:
            prompts = survey_run.survey_prompts(arguments.keyecho)
            desktop.start_x_server()
            runs = []
            for name in chosen:
                if not arguments.events_only:
                    runs.append(run_terminal(desktop, name, presses, arguments, Path(work), prompts))
                    all_passed &= report(runs[-1])
                if arguments.event_host and name in arguments.event_terminals.split(","):
                    all_passed &= event_run.report(run_event_phase(desktop, name, presses, arguments, Path(work)))
            for name in filter(None, arguments.survey_variants.split(",")):
                if name not in SURVEY_VARIANTS:
                    raise SystemExit(f"no survey variant {name!r}")
                all_passed &= report(run_survey_variant(desktop, name, presses, arguments, Path(work), prompts))
        finally:
            desktop.close()
    if arguments.results:
        write_results(arguments.results, runs)
    if arguments.mark_exact:
        mark_exact(arguments.table, runs)
    print("\nreal terminals:", "every expected-exact key press was exact" if all_passed else "FAILED (above)")
    return 0 if all_passed else 1


if __name__ == "__main__":
    sys.exit(main())
