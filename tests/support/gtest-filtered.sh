#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Runs a GoogleTest program on the tests a filter names, and fails unless it
# ran every one of them:
#
#   gtest-filtered.sh PROGRAM FILTER [ARG...]
#   gtest-filtered.sh --names PROGRAM FILTER...
#
# The second form runs nothing: it checks that each FILTER's patterns name
# tests of PROGRAM, for the filters CTest's discovery is given, which drops
# a renamed test as silently.
#
# FILTER is GoogleTest's (PATTERN:PATTERN...[-NEGATIVE...]; with no positive
# part, every test but the negative ones). GoogleTest exits 0 when a filter
# matches nothing, so a renamed test would otherwise pass unnoticed: each
# positive pattern must name at least one test of PROGRAM, and the run must
# report as many tests run as the whole filter lists. What the program writes
# is passed on. GoogleTest counts a skipped test as run and passed: any skip
# ends the script with status 77 (CTest's SKIP_RETURN_CODE), after a line
# "skipped: SUITE.NAME: REASON" for each skipped test and a last one
# "gtest-filtered.sh: K of the N tests that 'FILTER' lists skipped". Used by
# the Wayland, Windows and package tests.
set -euo pipefail
names=false
if [ "$1" = --names ]; then
    names=true
    shift
fi
program=$1
shift

# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

# The tests a filter lists, one Suite.Name a line.
listed() {
    "$program" --gtest_list_tests --gtest_filter="$1" | awk '
        /^[^ ]/ { suite = $1; next }
        /^  [^ ]/ { print suite $1 }'
}

# How many tests FILTER lists, once each of its positive patterns is seen to
# name one.
named() {
    local filter=$1 pattern patterns count
    local positive=${filter%%-*}
    IFS=: read -r -a patterns <<<"$positive"
    for pattern in "${patterns[@]}"; do
        [ -n "$pattern" ] || continue
        [ -n "$(listed "$pattern")" ] || fail "no test of $program is named '$pattern'"
    done
    count=$(listed "$filter" | wc -l)
    [ "$count" -gt 0 ] || fail "the filter '$filter' leaves no test of $program"
    echo "$count"
}

if $names; then
    [ $# -gt 0 ] || fail "no filter to check"
    for filter in "$@"; do
        count=$(named "$filter")
        echo "gtest-filtered.sh: '$filter' names $count tests"
    done
    exit 0
fi

filter=$1
shift
wanted=$(named "$filter")

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
"$program" --gtest_filter="$filter" --gtest_color=no "$@" 2>&1 | tee "$out" || status=$?
ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$out" | tail -n 1)
[ "$status" -eq 0 ] || exit "$status"
[ "${ran:-0}" -eq "$wanted" ] || fail "ran ${ran:-no} tests of the $wanted that '$filter' lists"
# The reason is the first line of the message after GoogleTest's "FILE:LINE:
# Skipped".
skipped=$(awk '
    /^\[ RUN      \] / { reason = "" }
    /: Skipped$/ { getline reason }
    /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print "skipped: " $4 (reason == "" ? "" : ": " reason) }' "$out")
if [ -n "$skipped" ]; then
    echo "$skipped"
    echo "gtest-filtered.sh: $(wc -l <<<"$skipped") of the $wanted tests that '$filter' lists skipped"
    exit 77
fi
echo "gtest-filtered.sh: ran the $wanted tests that '$filter' lists"
