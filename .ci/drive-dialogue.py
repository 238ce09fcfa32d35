"""Runs a command on a new pseudo-terminal and, when the keyecho dialogue it
starts asks for keys, types some and the last key press. Everything the
command writes is passed on to standard output; the exit status is the
command's, or 124 when it runs past the time limit.

Usage: python3 .ci/drive-dialogue.py SECONDS COMMAND...
"""
import os
import pty
import select
import signal
import sys
import time

PROMPTS = [
    # (what the dialogue shows, what a user types then)
    (b"Type ~ to echo the text and end the program.", b"Hi~"),
    (b"Press any key to continue...", b"x"),
]

limit_s = float(sys.argv[1])
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])

deadline = time.monotonic() + limit_s
seen = b""
next_prompt = 0
while True:
    left = deadline - time.monotonic()
    if left <= 0:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        print(f"\ndrive-dialogue: still running after {limit_s:.0f} s", file=sys.stderr)
        sys.exit(124)
    ready, _, _ = select.select([fd], [], [], left)
    if not ready:
        continue
    try:
        chunk = os.read(fd, 4096)
    except OSError:  # EIO: every process on the terminal has gone
        chunk = b""
    if not chunk:
        break
    sys.stdout.buffer.write(chunk)
    sys.stdout.flush()
    seen += chunk
    while next_prompt < len(PROMPTS) and PROMPTS[next_prompt][0] in seen:
        seen = seen[seen.index(PROMPTS[next_prompt][0]) + len(PROMPTS[next_prompt][0]):]
        os.write(fd, PROMPTS[next_prompt][1])
        next_prompt += 1

_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
