# shellcheck shell=bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Debian's own way of building the viewer's packages, for the release and
# its checks: sbuild, in its unshare mode, in a clean chroot made by
# mmdebstrap. Both run as a normal user, in a user namespace of the user's
# sub-ids (/etc/subuid, /etc/subgid); root needs sub-ids of its own for it
# too (tools/on-debian.sh gives its systems' root some). Sourced after
# tools/deps.sh:
#
#   flag_viewer_sbuild_chroot DIR SUITE         makes DIR/SUITE-ARCH.tar.zst, once
#   flag_viewer_sbuild DIR SUITE ARCH DSC OUT   builds DSC's packages for ARCH into OUT
#   flag_viewer_sbuild_all DIR SUITE DSC OUT    the same for every release architecture,
#                                               side by side, into OUT/ARCH

# The chroots are of the machine's own architecture; another is cross-built.
flag_viewer_sbuild_arch=$(dpkg --print-architecture)

# The chroot's tarball for SUITE in DIR, made by mmdebstrap if it is not
# there yet: what Debian's buildds build in (the buildd variant). Builds in
# parallel take turns to make it. mmdebstrap's own temporary files are in
# DIR, which a run's tree can hold, so that a killed run leaves none
# elsewhere.
flag_viewer_sbuild_chroot() {
    local dir=$1 suite=$2 tarball lock
    tarball=$dir/$suite-$flag_viewer_sbuild_arch.tar.zst
    # In a user namespace of the same sub-ids as sbuild's, for root too: in
    # the project's Debian systems root may mount no sysfs, which mmdebstrap's
    # root mode would.
    flag_viewer_sbuild_ids_check || return 1
    # The namespace's root is one of the sub-ids, not the user, and must get
    # through to its files in DIR.
    chmod go+x "$dir"
    exec {lock}>>"$dir/$suite.lock"
    flock "$lock"
    if [ ! -s "$tarball" ]; then
        echo "flag-viewer: making sbuild's Debian $suite chroot, $tarball" >&2
        # (mmdebstrap tells a tarball by its name's ending.)
        # Off any clock that faketime gives the caller, as sbuild below: apt
        # takes the archive's dates by the real one.
        env -u LD_PRELOAD -u FAKETIME -u FAKE_UTIME TMPDIR="$dir" \
            mmdebstrap --quiet --mode=unshare --variant=buildd "$suite" "$dir/new-${tarball##*/}" ||
            { exec {lock}>&-; return 1; }
        mv "$dir/new-${tarball##*/}" "$tarball"
    fi
    exec {lock}>&-
}

# Whether this user has the sub-ids sbuild's unshare mode maps its chroot's
# users to; says how to give them if not.
flag_viewer_sbuild_ids_check() {
    local user file
    user=$(id -un)
    for file in /etc/subuid /etc/subgid; do
        # The chroot's ids run up to 65534 (nobody).
        awk -F: -v name="$user" '$1 == name && $3 >= 65535 { found = 1 } END { exit !found }' "$file" 2>/dev/null &&
            continue
        echo "flag-viewer: sbuild maps its chroot's users to sub-ids of $user's own, and $file gives $user no range of 65536;" \
            "give them one with: sudo usermod --add-subuids FIRST-LAST --add-subgids FIRST-LAST $user" \
            "(65536 ids that no other line of /etc/subuid and /etc/subgid holds)" >&2
        return 1
    done
}

# Builds the packages of the source package DSC for ARCH into OUT, with
# sbuild in DIR's chroot for SUITE: natively for the machine's architecture,
# cross-built for another. sbuild's configuration is its own (no ~/.sbuildrc)
# and unpacks the chroot in DIR. Its log goes to standard output.
flag_viewer_sbuild() {
    local dir=$1 suite=$2 arch=$3 dsc out=$5 config host=()
    dsc=$(realpath "$4")
    config=$dir/sbuild-$arch.conf
    # Perl's single quotes take any path with its own \ and ' escaped.
    local template=$dir/sbuild.XXXXXXXX
    template=${template//\\/\\\\}
    printf "\$unshare_tmpdir_template = '%s';\n1;\n" "${template//\'/\\\'}" >"$config"
    [ "$arch" = "$flag_viewer_sbuild_arch" ] || host=(--host="$arch")
    # Without the caller's SOURCE_DATE_EPOCH, which sbuild would pass on: the
    # packages' times are the changelog entry's, as in anyone's build. And
    # off any clock that faketime gives the caller (the reproducibility
    # check's): the build takes no time from it, and in Debian testing sbuild
    # under faketime never ended.
    (cd "$out" && env -u SOURCE_DATE_EPOCH -u LD_PRELOAD -u FAKETIME -u FAKE_UTIME SBUILD_CONFIG="$config" sbuild --chroot-mode=unshare --chroot="$dir/$suite-$flag_viewer_sbuild_arch.tar.zst" \
        --dist="$suite" "${host[@]}" --arch-any --no-arch-all --nolog --no-run-lintian --no-run-piuparts \
        --no-run-autopkgtest "$dsc")
}

# Builds DSC for every architecture of the release's packages
# (FLAG_VIEWER_DEB_ARCHITECTURES, tools/deps.sh) side by side, each into
# OUT/ARCH with its log in OUT/ARCH.log; shows the end of the log of each that
# fails, and fails then.
flag_viewer_sbuild_all() {
    local dir=$1 suite=$2 dsc=$3 out=$4 arch i pids=() failed=()
    for arch in "${FLAG_VIEWER_DEB_ARCHITECTURES[@]}"; do
        mkdir -p "$out/$arch"
        flag_viewer_sbuild "$dir" "$suite" "$arch" "$dsc" "$out/$arch" >"$out/$arch.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        wait "${pids[i]}" || failed+=("${FLAG_VIEWER_DEB_ARCHITECTURES[i]}")
    done
    for arch in "${failed[@]}"; do
        tail -n 40 "$out/$arch.log" >&2
        echo "flag-viewer: sbuild did not build the $arch packages of ${dsc##*/}; all it said is in $out/$arch.log" >&2
    done
    [ ${#failed[@]} -eq 0 ]
}
