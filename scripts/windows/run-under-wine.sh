#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest:
#   run-under-wine.sh PROGRAM.exe [ARG...]
# Wine may start helper processes of its own from a program (its desktop,
# its services) that inherit the program's output and outlive it; CTest
# would wait for them to let go of its pipe until the test times out. The
# program's output goes to files instead, copied out once it has ended.
set -u
output=$(mktemp "${TMPDIR:-/tmp}/bale-wine-out.XXXXXX")
errors=$(mktemp "${TMPDIR:-/tmp}/bale-wine-err.XXXXXX")
trap 'rm -f "$output" "$errors"' EXIT
wine "$@" >"$output" 2>"$errors"
status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
