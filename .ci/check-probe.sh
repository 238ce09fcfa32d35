# shellcheck shell=bash
# Sourced by the CI steps that build a program of another project against
# keyecho (tests/consumer's key_probe and key_probe_c, or the C probe built
# with pkg-config): check_probe PROBE runs it and judges what it prints. The
# step defines fail().

# Runs a probe without a terminal, then on a pseudo-terminal with the Up
# key's sequence and x typed: 224 and then 72, with the second code waiting in
# between, and the next key after them. (The keys may reach the terminal
# before the probe does, so what is waiting before the first read, and after
# the last, is left open.)
check_probe() {
  local probe=$1 out codes
  out=$(timeout 10 setsid -w "$probe" 2 </dev/null) || fail "$probe without a terminal failed or hung"
  [ "$out" = $'key_waiting 0\nread_key -1\nkey_waiting 0' ] ||
    fail "$probe without a terminal printed:"$'\n'"$out"
  out=$(printf '\033[Ax' | timeout 20 script -qec "$probe 3" /dev/null | tr -d '\r') ||
    fail "$probe on a pseudo-terminal failed or hung"
  codes=$(grep -oE '(read_key|key_waiting) -?[0-9]+' <<<"$out" | sed -n 2,6p | tr '\n' ' ')
  [ "$codes" = "read_key 224 key_waiting 1 read_key 72 key_waiting 1 read_key 120 " ] ||
    fail "$probe on a pseudo-terminal printed:"$'\n'"$out"
  if [[ "$probe" == *_c || "$probe" == */probe-pc-* ]]; then # the C probe
    grep -qx 'key_name Up' <<<"$out" || fail "$probe did not name the Up key:"$'\n'"$out"
  fi
}
