#!/usr/bin/env bash
# Key presses typed into real terminal windows: xterm, kitty, rxvt-unicode, st,
# mlterm and xfce4-terminal (VTE) on a virtual X server (Xvfb), each running
# the code recorder, driven by X key events (xdotool). Prints, per terminal,
# how many of the presses in tests/real_terminal/key_presses.tsv give exactly
# the codes a Windows console gives and how many read as another key, and
# fails if a press marked as exact for a terminal is not, if any stray code
# reaches the recorder, or if anything shows on rxvt-unicode's screen. In
# every terminal it also runs keyecho --check, answering every prompt with
# an X key press (but a key the terminal keeps), and fails if the report
# disagrees with the table; then again in the settings its remedies name
# (xterm with meta-sends-escape, tmux with and without its extended keys,
# rxvt-unicode with keysym resources for Ctrl keys, for the keypad and in
# place of its own shortcuts, xterm with its own shortcuts given back to
# the program, kitty with its shortcuts and with them unmapped), printing
# each summary and failing where a setting leaves a key it is measured by
# otherwise than its remedy says (stock xterm must keep those shortcuts).
# In xterm and kitty it also runs the C host of the event API
# (tests/e2e/event_host.c) and types the table again: every press marked
# exact there must give events with the table's codes and, where the
# terminal tells the key, the press's name, matched by the library as the
# press's binding and no other's (kitty: every modifier exact, Super
# included; xterm, modifyOtherKeys: without Super; a press sent as another
# key's bytes by codes only), printing "N of M key presses give the events
# the table expects". Builds the recorder and the host into their own
# directory, build-real-terminals.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The X server with its core fonts (xterm's), the terminals, software OpenGL
# for kitty, a font for kitty, rxvt-unicode, st, mlterm and VTE, and the key
# sender.
bash .ci/ensure-packages.sh cmake g++ make python3 xvfb xfonts-base xdotool xterm kitty rxvt-unicode stterm \
  mlterm xfce4-terminal libgl1-mesa-dri fonts-dejavu-core tmux

build_dir=build-real-terminals
cmake -S . -B "${build_dir}" -DKEYECHO_BUILD_TESTS=OFF -DKEYECHO_BUILD_REAL_TERMINAL_TESTS=ON
cmake --build "${build_dir}" -j2 --target code_recorder real_terminal_event_host keyecho

# The driver ends the X server and the terminals it started on every path,
# SIGTERM included; the deadline only catches a hang (a normal run takes
# about nine minutes on two shared cores: the table, the dialogue and a
# survey in each of the six terminals, about a minute each, then the survey
# in each of the twelve settings that measure its remedies, under half a
# minute each, and the event host in xterm and kitty, half a minute each),
# and timeout's process group reaches every process the driver started.
timeout --kill-after=15 1500 python3 tests/real_terminal/run_real_terminals.py \
  --recorder "${build_dir}/tests/real_terminal/code_recorder" --keyecho "${build_dir}/keyecho" \
  --event-host "${build_dir}/tests/real_terminal/event_host"
