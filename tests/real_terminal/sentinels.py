"""The sentinel handshake both recorders share: every key press is followed
by the sentinel key, and what the program reports before the sentinel is
what that press gave.

The recorder's file (the code recorder's codes, the event host's events)
offers take_until_sentinel() and skip_to_end(); the rest is here, so that
the code table and the event phase type their presses the same way.
"""

import time
from typing import Protocol

SENTINEL_KEY = "z"  # xdotool's name for it; the program reports its code 122
# Longer than keyecho's wait after a lone Escape: a press's bytes are
# decoded before the sentinel's arrive.
GAP_BEFORE_SENTINEL_S = 0.1
SENTINEL_DEADLINE_S = 2.0
LOST_SENTINELS_ALLOWED = 10
HANG_DEADLINE_S = 20.0  # for anything to happen at all; only a hang takes this long


class SentinelLost(RuntimeError):
    """The program stopped reporting the sentinel: the run cannot go on."""


class RecorderFile(Protocol):
    def take_until_sentinel(self, deadline_s: float = SENTINEL_DEADLINE_S) -> list | None: ...

    def skip_to_end(self): ...


def settle(desktop, recorder: RecorderFile, what: str, problems: list[str], describe=str):
    """Two sentinels before the table, a gap apart: the program reads keys,
    and whatever keyecho asks the terminal at its start has been answered
    and acted on. (The table starts with keys that read the same either
    way.) Anything reported before them is a problem."""
    for _ in range(2):
        time.sleep(GAP_BEFORE_SENTINEL_S)
        desktop.xdotool("key", SENTINEL_KEY)
        before = recorder.take_until_sentinel(HANG_DEADLINE_S)
        if before is None:
            raise SentinelLost(f"a sentinel typed before the table never reached the {what}")
        if before:
            problems.append(f"reported before any key of the table was pressed: {describe(before)}")


def type_presses(desktop, recorder: RecorderFile, presses: list, results: list):
    """Types each press (its xdotool name in .key) and the sentinel after
    it, appending (press, what came before the sentinel) to results; None
    for a lost sentinel, after which the sentinels are typed again until one
    comes through alone."""
    for press in presses:
        desktop.xdotool("key", press.key, "sleep", str(GAP_BEFORE_SENTINEL_S), "key", SENTINEL_KEY)
        got = recorder.take_until_sentinel()
        results.append((press, got))
        if got is None:
            if sum(reported is None for _, reported in results) > LOST_SENTINELS_ALLOWED:
                raise SentinelLost(f"more than {LOST_SENTINELS_ALLOWED} sentinels lost")
            resynchronise(desktop, recorder)


def resynchronise(desktop, recorder: RecorderFile):
    """After a lost sentinel: sentinels until one comes through alone."""
    for _ in range(3):
        time.sleep(GAP_BEFORE_SENTINEL_S)
        desktop.xdotool("key", SENTINEL_KEY)
        if recorder.take_until_sentinel() is not None:
            recorder.skip_to_end()
            return
    raise SentinelLost("the program no longer reports the sentinel")
