#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The release's autopkgtests (debian/tests), as Debian's CI runs them on an
# upload: its source package and its amd64 .deb, from RELEASE_DIR, tested by
# autopkgtest in a fresh Debian SUITE testbed, made by autopkgtest's unshare
# backend from a tarball that mmdebstrap makes for this run. Fails on any
# test that failed or was skipped, or that did not run.
#
#   tests/debian/autopkgtest.sh RELEASE_DIR SUITE [OUTPUT_DIR]
#
#   SUITE       12 (bookworm), 13 (trixie) or testing
#   OUTPUT_DIR  where autopkgtest's log, summary and each test's artifacts
#               (the pictures a failing test kept) are left; made anew
#
# The testbed's users are the caller's sub-ids (/etc/subuid, /etc/subgid),
# root's too: the project's Debian systems (tools/on-debian.sh) give their
# root some. The tarball and the testbed are in a tree of this run's in
# /var/tmp (tools/trees.sh), removed when it ends, or by the next run if it
# is killed.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 RELEASE_DIR 12|13|testing [OUTPUT_DIR]" >&2
    exit 2
fi
release_dir=$(realpath "$1")
output=
[ $# -lt 3 ] || output=$(realpath -m "$3")
cd "$(dirname "$0")/../.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
# shellcheck source=tools/trees.sh
. tools/trees.sh

say() {
    echo "autopkgtest.sh: $*" >&2
}

# The archive reached here is a snapshot, whose testing is past the
# Valid-Until date its Release file gives; mmdebstrap writes the option into
# the testbed's apt configuration too.
aptopts=()
case "$2" in
12) suite=bookworm ;;
13) suite=trixie ;;
testing)
    suite=testing
    aptopts=(--aptopt='Acquire::Check-Valid-Until "false"')
    ;;
*) say "no such suite: $2 (12, 13 or testing)"; exit 2 ;;
esac

arch=$(dpkg --print-architecture)
dscs=("$release_dir"/flag-viewer_*.dsc)
debs=("$release_dir"/flag-viewer_*_"$arch".deb)
if [ ${#dscs[@]} -ne 1 ] || [ ! -f "${dscs[0]}" ]; then
    say "expected one source package in $release_dir, found: ${dscs[*]}"
    exit 1
fi
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    say "expected one $arch .deb in $release_dir, found: ${debs[*]}"
    exit 1
fi

flag_viewer_need "${FLAG_VIEWER_AUTOPKGTEST_PACKAGES[@]}"
# autopkgtest's unshare backend maps the testbed's root and other users to
# the caller's sub-ids, root's own included.
if ! error=$(unshare --map-auto --map-root-user true 2>&1); then
    free=$(flag_viewer_free_subids)
    say "autopkgtest's unshare backend cannot make the testbed's user namespace here ($error):" \
        "$(id -un) needs 65536 sub-ids of their own in /etc/subuid and /etc/subgid," \
        "which no other user holds: sudo usermod --add-subuids $free --add-subgids $free $(id -un)"
    exit 1
fi
# The tree is in /var/tmp whatever TMPDIR says: mmdebstrap's root there, one
# of the sub-ids, must get through every folder above it, which a TMPDIR in
# a home, or in the tests' own tree (test.sh), does not let it.
export TMPDIR=/var/tmp
flag_viewer_trees_clean || true
flag_viewer_tree_make tree "autopkgtest-$suite"
flag_viewer_tree_removed_on_exit "$tree"
# The namespace's root, one of the sub-ids, must get through to the files
# mmdebstrap and autopkgtest keep in the tree.
chmod go+x "$tree"
export TMPDIR=$tree

mode=unshare
[ "$(id -u)" -ne 0 ] || mode=root
say "making a Debian $2 ($suite) testbed's tarball"
start=$SECONDS
mmdebstrap --quiet --mode="$mode" --variant=apt "${aptopts[@]}" "$suite" "$tree/$suite.tar"
say "the tarball took $((SECONDS - start)) s"

# autopkgtest links the .deb into its output folder, which the kernel
# refuses for a file of another user's: it is given a copy of its own.
# That folder is in the tree, copied out at the end whatever the result.
# mmdebstrap leaves no package lists in the tarball.
deb=$tree/${debs[0]##*/}
cp "${debs[0]}" "$deb"
status=0
start=$SECONDS
autopkgtest --output-dir="$tree/output" --setup-commands='apt-get update' \
    "${dscs[0]}" "$deb" -- unshare --tarball="$tree/$suite.tar" --prefix="$tree/testbed." || status=$?
say "autopkgtest took $((SECONDS - start)) s"
if [ -n "$output" ]; then
    rm -rf "$output"
    mkdir -p "$(dirname "$output")"
    cp -r "$tree/output" "$output"
fi
summary=$(cat "$tree/output/summary" 2>/dev/null || true)
say "in Debian $2: ${summary:-no summary}"
# 0: every test passed; 2: one was skipped; 4: one failed; 8: there were none.
[ "$status" -eq 0 ] || { say "autopkgtest ended with status $status"; exit 1; }
