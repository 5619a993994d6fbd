#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# ShellCheck over every shell script the repository tracks, those sourced
# included: the files named *.sh, and those whose first line runs sh, bash
# or dash. Any finding fails; a rule is disabled only on the line it is for,
# with a comment saying why:
#
#   tests/support/check-shellcheck.sh
#
# Run from the checkout's top, where the scripts' "source=" directives
# start, so that -x follows them.
set -euo pipefail
cd "$(dirname "$0")/../.."

# shellcheck source=tests/lib.sh
. tests/lib.sh
command -v shellcheck >/dev/null || fail "no shellcheck (Debian: shellcheck)"
files=$(git ls-files -z | tr '\0' '\n') || fail "the scripts are found through git, and this is no git checkout"
scripts=()
while IFS= read -r file; do
    if [ ! -f "$file" ] || [ -L "$file" ]; then
        continue
    fi
    case "$file" in
    *.sh) scripts+=("$file") ;;
    *)
        first=
        { IFS= read -r first <"$file"; } 2>/dev/null || true
        [[ $first =~ ^'#!'.*[/\ ](sh|bash|dash)([[:space:]]|$) ]] && scripts+=("$file")
        ;;
    esac
done <<<"$files"
[ ${#scripts[@]} -gt 0 ] || fail "no shell scripts found"
shellcheck -x -- "${scripts[@]}" || fail "ShellCheck's findings above, in ${#scripts[@]} scripts"
echo "ok: ShellCheck finds nothing in the ${#scripts[@]} shell scripts"
