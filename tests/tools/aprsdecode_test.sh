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

exit $fail
