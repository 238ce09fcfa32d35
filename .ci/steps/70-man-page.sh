#!/usr/bin/env bash
# The manual page renders without a single warning, has the sections a manual
# page needs, and its key-code tables agree with the code tables the program
# uses (keys/code_tables.cpp).
set -euo pipefail
cd "$(dirname "$0")/../.."
page=doc/keyecho.1

bash .ci/ensure-packages.sh groff-base man-db bsdextrautils

fail() {
  echo "man page: $*" >&2
  exit 1
}

# groff: every warning on (-ww), the tables through tbl (-t).
warnings=$(groff -t -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"

# man: the page as a reader gets it, at the usual width.
export MANWIDTH=80 LC_ALL=C.UTF-8
warnings=$(man --warnings=w -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns:"$'\n'"$warnings"
rendered=$(man -l "$page" | col -b)

for section in NAME SYNOPSIS DESCRIPTION "KEY CODES" "EXIT STATUS" ENVIRONMENT FILES NOTES; do
  grep -qx "$section" <<<"$rendered" || fail "no $section section"
done
grep -q '/dev/tty' <<<"$rendered" || fail "FILES does not name /dev/tty"

# The rows of one table of the page, as "key|plain|shift|ctrl|alt" lines.
page_rows() {
  awk -v title="$1" '
    $0 == ".SS " title { in_section = 1; next }
    in_section && /^\.TS/ { in_table = 1; next }
    in_table && /^\.TE/ { exit }
    in_table && /\|/ && !/^Key\|/ && !/;$/ { print }
  ' "$page"
}

# The same rows from the source: e0(n) is "224 n", ext(n) is "0 n". A row's
# key name is its trailing comment; scan-code rows carry the scan code first.
source_rows() {
  awk -v table="$1" '
    $0 ~ table "\\{\\{" { in_table = 1; next }
    in_table && /^\}\};/ { exit }
    in_table && /\{\{/ {
      line = $0
      comment = line; sub(/.*\/\/ */, "", comment); sub(/[ \t]+$/, "", comment)
      # A row named by its key (KEY_PAGE_UP) and no comment: the name of the key
      # as people read it (Page Up; keypad keys start with "keypad").
      if (line !~ /\/\// && match(line, /KEY_[A-Z0-9_]+/)) {
        id = substr(line, RSTART + 4, RLENGTH - 4)
        keypad = sub(/^KEYPAD_/, "", id)
        count = split(tolower(id), words, "_"); comment = keypad ? "keypad" : ""
        for (w = 1; w <= count; ++w)
          comment = comment (comment == "" ? "" : " ") toupper(substr(words[w], 1, 1)) substr(words[w], 2)
      }
      body = line; sub(/\/\/.*/, "", body)
      n = 0
      while (match(body, /(e0|ext|ch)\([^)]*\)|none/)) {
        cell = substr(body, RSTART, RLENGTH); body = substr(body, RSTART + RLENGTH)
        if (cell ~ /^e0\(/) { gsub(/e0\(|\)/, "", cell); cell = "224 " cell }
        else if (cell ~ /^ext\(/) { gsub(/ext\(|\)/, "", cell); cell = "0 " cell }
        else cell = "-"
        pairs[++n] = cell
      }
      if (n == 4) print comment "|" pairs[1] "|" pairs[2] "|" pairs[3] "|" pairs[4]
    }
  ' keys/code_tables.cpp
}

# Cursor block: the enhanced-key rows from Home to Delete.
expected=$(source_rows ENHANCED_KEY_TABLE | grep -Ev '^keypad')
actual=$(page_rows "The cursor block")
[ -n "$expected" ] || fail "no cursor-block rows found in keys/code_tables.cpp"
[ "$expected" = "$actual" ] ||
  fail "the cursor-block table differs from the enhanced-key table:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

# Function keys: the scan-code rows of F1 to F12 (comments "59   F1").
expected=$(source_rows SCAN_CODE_TABLE | sed -nE 's/^[0-9]+ +(F[0-9]+)\|/\1|/p')
actual=$(page_rows "Function keys")
[ -n "$expected" ] || fail "no function-key rows found in keys/code_tables.cpp"
[ "$expected" = "$actual" ] ||
  fail "the function-key table differs from the scan-code table:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

echo "man page: renders without warnings; key-code tables match the code tables"
