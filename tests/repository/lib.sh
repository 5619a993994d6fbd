# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# Shared by the checks of a published release (tools/publish-release.sh):
# sourced, never run, from the project's root.
#
# Each check has a tree of its own (tools/trees.sh), $repo_tmp, removed when
# it ends and by the next run if it is killed, and a GnuPG home in it for
# the throwaway keys it signs with; that home's agent is ended before the
# tree goes.

set -euo pipefail
# shellcheck source=tools/deps.sh
. tools/deps.sh
# shellcheck source=tools/trees.sh
. tools/trees.sh

# shellcheck source=tests/lib.sh
. tests/lib.sh

# repo_release_version RELEASE_DIR: sets version (the Debian one) and
# upstream from the release's source package.
repo_release_version() {
    local dscs=("$1"/flag-viewer_*.dsc)
    [ -f "${dscs[0]}" ] || fail "no release in $1: ./build.sh release makes one"
    version=$(sed -n 's/^Version: //p' "${dscs[0]}")
    # shellcheck disable=SC2034 # for the check that asks
    upstream=${version%-*}
}

flag_viewer_need "${FLAG_VIEWER_REPOSITORY_TEST_PACKAGES[@]}"
repo_tmp=
flag_viewer_tree_make repo_tmp repository
flag_viewer_tree_removed_on_exit "$repo_tmp"
export GNUPGHOME=$repo_tmp/gnupg
mkdir -m 0700 "$GNUPGHOME"
# What a check starts in the background: each a process group of its own
# (setsid), ended with the check, however it ends.
repo_pids=()
# Ends them and the GnuPG home's agent before the tree goes; keeps the status
# the script ends with for the tree's removal, which reads it.
repo_end() {
    local status=$? pid
    for pid in "${repo_pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    gpgconf --kill all 2>/dev/null || true
    return "$status"
}
trap 'repo_end; flag_viewer_exit_removing' EXIT

# repo_key NAME: makes a signing key of no passphrase for NAME and prints its
# fingerprint.
repo_key() {
    local status
    status=$(gpg --batch --status-fd 1 --passphrase '' --quick-gen-key \
        "flag-viewer test key $1 <$1@test.invalid>" ed25519 sign 1d 2>/dev/null) ||
        fail "gpg could not make a key for $1"
    sed -n 's/^\[GNUPG:\] KEY_CREATED [BP] \([0-9A-F]*\).*/\1/p' <<<"$status"
}

# repo_copy RELEASE DEST: the release's artifacts, the files directly in
# RELEASE, copied to DEST, as publish-release.sh finds them in build/release.
repo_copy() {
    mkdir -p "$2"
    find "$1" -mindepth 1 -maxdepth 1 -type f -exec cp -p -t "$2" {} +
}

# repo_publish OUT LOG [VAR=VALUE...]: publish-release.sh on OUT in the
# environment given, what it says in LOG.
repo_publish() {
    local out=$1 log=$2
    shift 2
    env "$@" tools/publish-release.sh "$out" >"$log" 2>&1
}
