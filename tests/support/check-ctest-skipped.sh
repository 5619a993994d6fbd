#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# ctest_skipped (ctest-skipped.sh), which test.sh reads the skips of its
# ctest runs with, names every test a real ctest run skipped, those whose
# names hold spaces, quotes and parentheses as a parameterised GoogleTest
# case's do, and no test that ran:
#
#   tests/support/check-ctest-skipped.sh
set -euo pipefail
# shellcheck source=tests/support/ctest-skipped.sh
. "$(dirname "$0")/ctest-skipped.sh"

# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The tests, as gtest_discover_tests writes them: NAME STATUS.
tests=(
    "plain.Passes 0"
    "plain.Skips 77"
    "plain.Fails 1"
    'robust.Lines/Bind.Case/bind  # GetParam() = "bind (x)" 77'
    'robust.Lines/Bind.Case/keep  # GetParam() = "keep" 0'
)
wanted=()
for test in "${tests[@]}"; do
    name=${test% *} status=${test##* }
    echo "add_test([=[$name]=] sh -c \"exit $status\")"
    echo "set_tests_properties([=[$name]=] PROPERTIES SKIP_RETURN_CODE 77)"
    [ "$status" -ne 77 ] || wanted+=("$name")
done >"$dir/CTestTestfile.cmake"

ctest --test-dir "$dir" >"$dir/log" 2>&1 || true
found=$(ctest_skipped "$dir/log")
[ "$found" = "$(printf '%s\n' "${wanted[@]}")" ] ||
    fail "ctest skipped:"$'\n'"$(printf '%s\n' "${wanted[@]}")"$'\n'"ctest_skipped read:"$'\n'"$found"$'\n'"from:"$'\n'"$(cat "$dir/log")"
echo "ok: ctest_skipped names the ${#wanted[@]} tests ctest skipped, and none that ran"
