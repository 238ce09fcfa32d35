"""keyecho --check in a real terminal window, every prompt answered by an X
key press, its report checked against the marks of key_presses.tsv.

The survey's own list of prompts comes first, from keyecho itself: run on a
pseudo-terminal here, every prompt answered with Space (skip). Then, in the
terminal's window, keyecho --check writes its report to a file, one line per
key as it is judged: each key is pressed once the line of the one before is
in the file, so every press answers its own prompt. A key the table marks as
kept by the terminal ("x") is not pressed, and its line comes after
keyecho's wait for a kept key.

Checked: the report has a line for every prompt, in order, naming the key
prompted; every key the table marks "y" for the terminal is exact (or, where
the key gives no codes, "not sent": the recorder cannot tell the two apart)
and every one marked "x" is "not sent", as is every one marked "k" (a
shortcut the terminal keeps in a setting that measures freeing it: pressed,
and must not come through); the summary line counts the lines.
"""

import os
import pty
import re
import select
import subprocess
import time
from pathlib import Path

PROMPT = re.compile(rb"Press (.+?)  \((\d+) of (\d+)\)")
LISTING_DEADLINE_S = 60.0  # the whole listing; only a hang takes this long
# keyecho's wait for a kept key (KEYECHO_CHECK_WAIT), shorter than its 3 s:
# each press goes out as soon as the line before it is in, and comes through
# the terminal in far less.
KEPT_KEY_WAIT_MS = 1500
LINE_DEADLINE_S = 10.0  # well beyond the wait for a kept key
# Before the first press: the terminal's answers to keyecho's questions are
# in, and the modes they call for are on.
SETTLE_S = 0.5

XDOTOOL_KEYS = {
    "Page Up": "Prior", "Page Down": "Next", "Enter": "Return", "Backspace": "BackSpace", "Space": "space",
    "-": "minus", "=": "equal", "[": "bracketleft", "]": "bracketright", "\\": "backslash",
    ";": "semicolon", "'": "apostrophe", "`": "grave", ",": "comma", ".": "period", "/": "slash",
    "keypad Home": "KP_Home", "keypad Up": "KP_Up", "keypad Page Up": "KP_Prior", "keypad Left": "KP_Left",
    "keypad Right": "KP_Right", "keypad End": "KP_End", "keypad Down": "KP_Down", "keypad Page Down": "KP_Next",
    "keypad Insert": "KP_Insert", "keypad Delete": "KP_Delete", "keypad 5": "KP_Begin",
    "keypad Enter": "KP_Enter", "keypad /": "KP_Divide", "keypad *": "KP_Multiply", "keypad -": "KP_Subtract",
    "keypad +": "KP_Add",
}
MODIFIERS = (("Ctrl+", "ctrl+"), ("Alt+", "alt+"), ("Shift+", "shift+"))


def xdotool_key(name: str) -> str:
    """The xdotool key press for a key as keyecho names it."""
    prefix = ""
    progress = True
    while progress:
        progress = False
        for ours, theirs in MODIFIERS:
            if name.startswith(ours) and len(name) > len(ours):
                prefix += theirs
                name = name[len(ours):]
                progress = True
    if name in XDOTOOL_KEYS:
        return prefix + XDOTOOL_KEYS[name]
    if len(name) == 1 and name.isalpha():
        return prefix + name.lower()
    return prefix + name


def survey_prompts(keyecho: Path) -> list[str]:
    """The keys keyecho --check asks for, in order, as it names them."""
    pid, master = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "dumb"
        os.execv(str(keyecho), [str(keyecho), "--check"])
    screen = b""
    names: list[str] = []
    deadline = time.monotonic() + LISTING_DEADLINE_S
    try:
        while time.monotonic() < deadline:
            if not select.select([master], [], [], 1.0)[0]:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:  # EIO: keyecho has ended and closed the terminal
                break
            if not data:
                break
            screen += data
            for match in PROMPT.finditer(screen):
                number, total = int(match.group(2)), int(match.group(3))
                if number == len(names) + 1:
                    names.append(match.group(1).decode())
                    os.write(master, b" ")
                    if number == total:
                        deadline = time.monotonic() + LINE_DEADLINE_S
            screen = screen[screen.rfind(b"Press "):] if b"Press " in screen else b""
    finally:
        os.close(master)
        os.waitpid(pid, 0)
    if not names:
        raise RuntimeError("keyecho --check showed no prompt")
    return names


def survey_command(keyecho: Path, output: Path) -> list[str]:
    """keyecho --check with its report to a file, its process id in another."""
    return ["sh", "-c", 'echo $$ >"$1.pid" && export KEYECHO_CHECK_WAIT="$3" && exec "$2" --check >"$1"', "sh",
            str(output), str(keyecho), str(KEPT_KEY_WAIT_MS)]


def report_lines(output: Path) -> list[str]:
    """The report's key lines written so far (after the terminal's line)."""
    lines = output.read_text().split("\n")[1:-1] if output.exists() else []
    return lines[:lines.index("")] if "" in lines else lines


def run_survey(window, output: Path, prompts: list[str], marks: dict[str, str], wait_until, wait_for_raw_mode,
               problems: list[str]) -> str:
    """Answers every prompt in window; returns the summary line."""
    pid_file = output.with_name(output.name + ".pid")
    pid = int(wait_until(lambda: pid_file.exists() and pid_file.read_text().strip(), "keyecho's process id"))
    wait_for_raw_mode(pid)
    time.sleep(SETTLE_S)
    for number, name in enumerate(prompts, 1):
        if marks.get(name) != "x":
            window.desktop.xdotool("key", xdotool_key(name))
        wait_until(lambda: len(report_lines(output)) >= number, f"line {number} of the report ({name})",
                   LINE_DEADLINE_S)
    wait_until(lambda: not Path(f"/proc/{pid}").exists(), "end of keyecho --check")
    lines = report_lines(output)
    verdicts = []
    for number, (name, line) in enumerate(zip(prompts, lines), 1):
        # The fields stand two spaces apart at least; a name or a verdict
        # has single spaces only.
        fields = re.split(r" {2,}", line)
        named, verdict = fields[0], fields[1] if len(fields) > 1 else ""
        verdicts.append(verdict)
        if named != name:
            problems.append(f"--check: line {number} is for {named!r}, the prompt asked for {name!r}")
        expected = {"y": ("exact",), "n": ("exact", "not sent"), "x": ("not sent",),
                    "k": ("not sent",)}.get(marks.get(name, ""))
        if expected and verdict not in expected:
            problems.append(f"--check: {name}: {verdict!r}, the table's mark says {' or '.join(expected)!r}")
    text = output.read_text()
    summary = text.rstrip("\n").split("\n")[-1]
    count = {kind: sum(v == kind for v in verdicts) for kind in ("exact", "gives nothing", "not sent", "skipped")}
    arrives = sum(v.startswith("arrives as") for v in verdicts)
    expected_summary = (f"{count['exact']} exact, {arrives} arrive as another key, {count['gives nothing']} give "
                        f"nothing, {count['not sent']} not sent, {count['skipped']} skipped (of {len(prompts)})")
    if len(lines) != len(prompts):
        problems.append(f"--check: {len(lines)} key lines for {len(prompts)} prompts")
    if summary != expected_summary:
        problems.append(f"--check: summary {summary!r}, the lines count {expected_summary!r}")
    return summary
