#!/usr/bin/env bash
# aprsdecode against fixtures: the rows of a line file and of a captured KISS stream, and the
# exit status and message for a file that cannot be read.
set -u
tool=$1
fixtures=$2
decode_fixtures=$(dirname "$fixtures")/../decode/fixtures
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
check() { # NAME EXPECTED ACTUAL
  if ! diff -u "$2" "$3"; then
    echo "FAIL: $1"
    fail=1
  fi
}

"$tool" "$fixtures/lines.txt" >"$out/lines.tsv"
check "rows of lines.txt" "$fixtures/lines.expected.tsv" "$out/lines.tsv"

"$tool" <"$fixtures/lines.txt" >"$out/stdin.tsv"
check "standard input reads the same" "$fixtures/lines.expected.tsv" "$out/stdin.tsv"

"$tool" --kiss "$decode_fixtures/tnc-capture.kiss" >"$out/kiss.tsv"
check "rows of a KISS capture" "$fixtures/kiss.expected.tsv" "$out/kiss.tsv"

# A missing file: named on standard error, status 1, and the other files still decoded.
"$tool" "$out/missing.txt" "$fixtures/lines.txt" >"$out/missing.tsv" 2>"$out/missing.err"
status=$?
[[ $status -eq 1 ]] || { echo "FAIL: status $status for a missing file"; fail=1; }
grep -q "missing.txt" "$out/missing.err" || { echo "FAIL: the message does not name the file"; fail=1; }
check "other files are still decoded" "$fixtures/lines.expected.tsv" "$out/missing.tsv"

"$tool" --help | grep -q "line_no ok position_valid" || { echo "FAIL: --help lacks the columns"; fail=1; }

# Lines are bounded at 2048 bytes: a longer one is a row with ok 0 however it would have decoded,
# the message names it, and the lines after it are decoded as ever.
position_line() { # LENGTH[:crlf|:none]: a position whose comment makes it LENGTH bytes, then LF
  local head='N0CALL>APRS:!4903.50N/07201.75W-' length=${1%%:*} ending=lf
  [[ $1 == *:* ]] && ending=${1#*:}
  printf '%s' "$head"
  head -c $((length - ${#head})) /dev/zero | tr '\0' x
  case $ending in crlf) printf '\r\n' ;; lf) printf '\n' ;; esac
}
ok_column() { tail -n +2 "$1" | cut -f2 | paste -sd, -; }
while read -r name expected lines; do
  for line in $lines; do position_line "$line"; done >"$out/bound.txt"
  "$tool" "$out/bound.txt" >"$out/bound.tsv" 2>"$out/bound.err"
  status=$?
  [[ $status -eq 0 ]] || { echo "FAIL: $name: status $status"; fail=1; }
  [[ "$(ok_column "$out/bound.tsv")" == "$expected" ]] ||
    { echo "FAIL: $name: ok column $(ok_column "$out/bound.tsv"), not $expected"; fail=1; }
done <<'CASES'
at-the-bound   1,1   2048 2048:crlf
one-past       0,0,1 2049 2049:crlf 40
long-last-line 1,0   40 10000000:none
CASES

# A 10 MB line with no line end for the whole of a read, then the fixture's lines.
{ position_line 10000000; cat "$fixtures/lines.txt"; } >"$out/long.txt"
"$tool" "$out/long.txt" >"$out/long.tsv" 2>"$out/long.err"
[[ "$(sed -n 2p "$out/long.tsv" | cut -f1-3)" == "$(printf '1\t0\t0')" ]] ||
  { echo "FAIL: a 10 MB line is not one row with ok 0"; fail=1; }
grep -q "line 1 is longer than 2048 bytes" "$out/long.err" || { echo "FAIL: no message for the long line"; fail=1; }
tail -n +3 "$out/long.tsv" | cut -f2- >"$out/long.rest"
tail -n +2 "$fixtures/lines.expected.tsv" | cut -f2- >"$out/expected.rest"
check "lines after a 10 MB line" "$out/expected.rest" "$out/long.rest"

# A file of several megabytes, lines crossing the blocks it is read in, an overlong line at line
# 1000: read from the file and through a pipe it gives the same rows, numbered 1 to the end
# across every new digit, and the message names line 1000.
repeat() { # COPIES: the fixture's lines over and over
  awk -v copies="$1" '{ line[NR] = $0 } END { for (c = 0; c < copies; ++c) for (i = 1; i <= NR; ++i) print line[i] }' \
    "$fixtures/lines.txt"
}
{
  repeat 100 | head -n 999
  position_line 3000
  repeat 7000
} >"$out/big.txt"
"$tool" "$out/big.txt" >"$out/big.tsv" 2>"$out/big.err"
cat "$out/big.txt" | "$tool" >"$out/big-stdin.tsv" 2>/dev/null # a pipe: read, not mapped
check "a large file read from a pipe" "$out/big.tsv" "$out/big-stdin.tsv"
lines=$(wc -l <"$out/big.txt")
[[ $(stat -c %s "$out/big.txt") -gt 3000000 ]] || { echo "FAIL: big.txt is not large enough"; fail=1; }
seq "$lines" >"$out/big.numbers"
tail -n +2 "$out/big.tsv" | cut -f1 >"$out/big.rows"
check "line numbers of a large file" "$out/big.numbers" "$out/big.rows"
grep -q "line 1000 is longer than 2048 bytes" "$out/big.err" || { echo "FAIL: the message does not name line 1000"; fail=1; }

# --compressed: compressed positions and items decode; without it they are rows with ok 0, and
# with it every other line of lines.txt gives the row it always gave.
"$tool" --compressed "$fixtures/compressed.txt" >"$out/compressed.tsv"
check "rows of compressed.txt with --compressed" "$fixtures/compressed.expected.tsv" "$out/compressed.tsv"
"$tool" --compressed --kiss "$decode_fixtures/tnc-capture.kiss" >"$out/kiss-compressed.tsv"
check "a KISS capture with --compressed" "$fixtures/kiss.expected.tsv" "$out/kiss-compressed.tsv"
"$tool" "$fixtures/compressed.txt" >"$out/uncompressed.tsv"
[[ "$(ok_column "$out/uncompressed.tsv")" == "0,0,0,0,0,0,0,0,0,0,0,1" ]] ||
  { echo "FAIL: without --compressed: ok column $(ok_column "$out/uncompressed.tsv")"; fail=1; }
"$tool" --compressed "$fixtures/lines.txt" >"$out/lines-compressed.tsv"
row=$(($(grep -n -F '/5L!!<*e7>7P[' "$fixtures/lines.txt" | cut -d: -f1) + 1))
sed "${row}d" "$fixtures/lines.expected.tsv" >"$out/lines-others.expected"
sed "${row}d" "$out/lines-compressed.tsv" >"$out/lines-others.tsv"
check "other lines of lines.txt with --compressed" "$out/lines-others.expected" "$out/lines-others.tsv"
[[ "$(sed -n "${row}p" "$out/lines-compressed.tsv" | cut -f2,3)" == "$(printf '1\t1')" ]] ||
  { echo "FAIL: the compressed line of lines.txt is not decoded with --compressed"; fail=1; }
"$tool" --help | grep -q -- "--compressed" || { echo "FAIL: --help lacks --compressed"; fail=1; }

exit $fail
