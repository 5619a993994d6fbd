# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# Whether two builds of a release are the same: sourced by the release's
# checks.
#
#   release_differences A B
#
# prints what differs between the release folders A and B, and fails if
# anything does. Every file must be the same bytes, the apt repositories'
# too, but for the build records: a .buildinfo says when and where sbuild
# built (Build-Date, and Build-Path, which sbuild picks at random) and must
# be the same in all else, the packages each build was made with among it;
# the .changes lists the .buildinfo files' checksums, and every other file it
# lists is compared itself.
release_differences() {
    local a=$1 b=$2 differ=0 name
    diff <(grep -Ev '\.(buildinfo|changes)$' "$a/SHA256SUMS") <(grep -Ev '\.(buildinfo|changes)$' "$b/SHA256SUMS") ||
        differ=1
    while IFS= read -r -d '' name; do
        diff -u --label "$a/$name" --label "$b/$name" <(grep -Ev '^Build-(Date|Path): ' "$a/$name") \
            <(grep -Ev '^Build-(Date|Path): ' "$b/$name") || differ=1
    done < <(find "$a" -maxdepth 1 -type f -name '*.buildinfo' -printf '%f\0')
    while IFS= read -r -d '' name; do
        diff -r "$a/$name" "$b/$name" || differ=1
    done < <(find "$a" -mindepth 1 -maxdepth 1 -type d -printf '%f\0')
    return "$differ"
}
