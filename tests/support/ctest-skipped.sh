# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# What a ctest run skipped: sourced, never run.

# ctest_skipped LOG: the tests that the summary at the end of a ctest run's
# output, LOG, lists as skipped, one name a line. A name may hold spaces and
# parentheses, as a parameterised GoogleTest case's does
# ('Suite/Case.Name/bind  # GetParam() = "bind"').
ctest_skipped() {
    sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (Skipped)$/\1/p' "$1"
}
