#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The release's Debian packages rebuilt from its source package, as a
# rebuilder of reproducible-builds.org or any user does: sbuild builds the
# release's .dsc anew, for each architecture, in a Debian 12 chroot of its
# own, and every .deb it makes, the -dbgsym packages too, must be the
# release's bit for bit, and those the .buildinfo lists:
#
#   tests/release/check-rebuild.sh RELEASE_DIR
#
# On a difference diffoscope shows it.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
# shellcheck source=tools/trees.sh
. tools/trees.sh
# shellcheck source=tools/sbuild.sh
. tools/sbuild.sh
[ $# -eq 1 ] || { echo "usage: $0 RELEASE_DIR" >&2; exit 2; }
release=$(realpath "$1")

# shellcheck source=tests/lib.sh
. tests/lib.sh
dscs=("$release"/flag-viewer_*.dsc)
if [ ${#dscs[@]} -ne 1 ] || [ ! -f "${dscs[0]}" ]; then
    fail "no single .dsc in $release: ${dscs[*]}"
fi
flag_viewer_need "${FLAG_VIEWER_RELEASE_PACKAGES[@]}" diffoscope-minimal

flag_viewer_tree_make tmp rebuild
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
flag_viewer_tree_removed_on_exit "$tmp"
# A chroot of the run's own, unless the caller shares one.
chroots=${FLAG_VIEWER_SBUILD_CHROOTS:-$tmp}
flag_viewer_sbuild_chroot "$chroots" bookworm
flag_viewer_sbuild_all "$chroots" bookworm "${dscs[0]}" "$tmp" || fail "sbuild did not rebuild ${dscs[0]##*/}"
status=0
for arch in "${FLAG_VIEWER_DEB_ARCHITECTURES[@]}"; do
    built=("$tmp/$arch"/*.deb)
    [ -f "${built[0]}" ] || fail "sbuild made no $arch .deb"
    # What the rebuild made is what the release has and its record lists.
    listed=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\.deb\)$/\1  \2/p' \
        "$release"/flag-viewer_*_"$arch".buildinfo | LC_ALL=C sort)
    made=$(cd "$tmp/$arch" && sha256sum -- *.deb | LC_ALL=C sort)
    if [ "$listed" != "$made" ]; then
        echo "the $arch .buildinfo lists: $listed" >&2
        echo "the rebuild made:  $made" >&2
        status=1
    fi
    for deb in "${built[@]}"; do
        name=${deb##*/}
        if [ ! -f "$release/$name" ]; then
            echo "the release has no $name, which the rebuild made" >&2
            status=1
        elif ! cmp -s "$deb" "$release/$name"; then
            echo "$name differs from its rebuild:" >&2
            diffoscope --no-progress --max-diff-block-lines 40 --text "$tmp/$name.diffoscope" "$release/$name" "$deb" \
                >/dev/null 2>&1 || true
            head -n 120 "$tmp/$name.diffoscope" >&2
            status=1
        else
            echo "ok: $name, rebuilt from ${dscs[0]##*/}, is the same bytes"
        fi
    done
done
[ "$status" -eq 0 ] || fail "the release's packages are not what its source package builds"
