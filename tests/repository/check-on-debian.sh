#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The release's apt repository as people elsewhere meet it: served from
# 127.0.0.1, to fresh, minimal Debian 12, 13 and testing systems
# (tools/on-debian.sh), side by side, each trusting the release's key alone
# through Signed-By:
#
#   tests/repository/check-on-debian.sh [RELEASE_DIR]
#
# - The release in RELEASE_DIR (build/release), published with a throwaway
#   key: apt installs the viewer from it, and its window opens; the same
#   repository signed by another key, unsigned, or with its InRelease
#   changed after signing, apt refuses (tests/repository/check-apt.sh).
# - Debian 12 with arm64 and armhf added: apt installs flag-viewer:arm64 and
#   flag-viewer:armhf from it, and, from the debugging symbols' repository,
#   flag-viewer-dbgsym.
# - The next version (tools/new-version.sh, in a scratch clone of the
#   commit, released by ./build.sh release with the same key) put in its
#   place: apt upgrade brings it, in each system.
#
# The commit is the checkout's HEAD: changes not committed are not in it.
set -euo pipefail
cd "$(dirname "$0")/../.."
release=$(realpath "${1:-build/release}")
# shellcheck source=tests/repository/lib.sh
. tests/repository/lib.sh

repo_release_version "$release"
next=${upstream%.*}.$((${upstream##*.} + 1))
releases=(12 13 testing)

say() {
    echo "check-on-debian.sh: $*" >&2
}
# started LOG COMMAND...: COMMAND in the background, in a process group of
# its own that ends with this script, what it says in LOG; $! is its pid.
started() {
    local log=$1
    shift
    setsid "$@" >"$log" 2>&1 &
    repo_pids+=($!)
}
# finished PID LOG WHAT: waits for PID; if it failed, shows the end of LOG
# and says that WHAT failed.
finished() {
    wait "$1" && return 0
    tail -n 60 "$2" >&2
    echo "FAIL: $3 (all it said: $2)" >&2
    return 1
}

owner=$(repo_key owner)
other=$(repo_key other)

# The next version, built while the systems are made and the first release
# installed in them.
say "the next version, $next, released in a scratch clone"
clone=$repo_tmp/next
git clone --quiet --no-checkout "$PWD" "$clone"
git -C "$clone" checkout --quiet --detach "$(git rev-parse HEAD)"
# shellcheck disable=SC2016 # expanded by that bash, from its arguments
started "$repo_tmp/next.log" env -u SOURCE_DATE_EPOCH FLAG_VIEWER_SIGNING_KEY="$owner" bash -c '
    cd "$1" && tools/new-version.sh "$2" "The next version." &&
        git -c user.name=flag-viewer -c user.email=flag-viewer@test.invalid commit --quiet --all -m "$2" &&
        ./build.sh release' next "$clone" "$next"
next_pid=$!

# The site: each repository apt is given, in a folder of its own.
site=$repo_tmp/site
mkdir -p "$site/tampered"
for entry in "v1 $owner" "other $other" "unsigned"; do
    read -r name key <<<"$entry"
    repo_copy "$release" "$repo_tmp/$name"
    repo_publish "$repo_tmp/$name" "$repo_tmp/$name.log" FLAG_VIEWER_SIGNING_KEY="${key:-}" ||
        { cat "$repo_tmp/$name.log" >&2; fail "publish-release.sh failed on the $name copy"; }
done
ln -s ../v1 "$site/current"
ln -s ../other "$site/other"
ln -s ../unsigned "$site/unsigned"
cp -a "$repo_tmp/v1/apt" "$site/tampered/"
inrelease=$site/tampered/apt/dists/stable/InRelease
sed -i 's/^Label: flag-viewer$/Label: flag-viewer, changed/' "$inrelease"
grep -q '^Label: flag-viewer, changed$' "$inrelease" || fail "the tampered copy's InRelease has no Label to change"

# Python's own web server, on a port it chooses and says.
flag_viewer_need python3
started "$repo_tmp/server.log" /usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory "$site" 0
deadline=$((SECONDS + 20))
until port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$repo_tmp/server.log") && [ -n "$port" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { cat "$repo_tmp/server.log" >&2; fail "the web server did not start"; }
    sleep 0.1
done
url=http://127.0.0.1:$port
say "the repositories served at $url"

# What a user downloads to add the repository.
client=$repo_tmp/client
mkdir "$client"
cp "$repo_tmp/v1/flag-viewer.gpg" "$repo_tmp/v1/flag-viewer.sources" "$client/"

# run STEP ARG...: check-apt.sh STEP in each system at once, kept between
# the steps.
run() {
    local step=$1 rel pids=() status=0 options args
    shift
    for rel in "${releases[@]}"; do
        options=(--keep "$repo_tmp/debian-$rel") args=()
        if [ "$step" = install ]; then
            options+=(--copy-in "$client" /tmp/repository-client)
            args=(/tmp/repository-client "$version")
            if [ "$rel" = 12 ]; then
                options+=(--architectures "$(IFS=, && echo "${FLAG_VIEWER_ARM_ARCHITECTURES[*]}")")
                args+=("${FLAG_VIEWER_ARM_ARCHITECTURES[@]}")
            fi
        else
            args=("$next-1")
        fi
        started "$repo_tmp/$rel-$step.log" tools/on-debian.sh "${options[@]}" "$rel" \
            tests/repository/check-apt.sh "$step" "$url" "${args[@]}"
        pids+=($!)
    done
    for i in "${!releases[@]}"; do
        rel=${releases[i]}
        if finished "${pids[i]}" "$repo_tmp/$rel-$step.log" "check-apt.sh $step in Debian $rel"; then
            grep '^ok' "$repo_tmp/$rel-$step.log" | sed "s/^/  Debian $rel: /" >&2
        else
            status=1
        fi
    done
    return "$status"
}

say "the release $version, installed from the repository in fresh Debian ${releases[*]}"
run install || exit 1

finished "$next_pid" "$repo_tmp/next.log" "the next version's release did not build" || exit 1
debs=("$clone/build/release/flag-viewer_$next-1_"*.deb)
[ -f "${debs[0]}" ] || fail "the next version's release has no $next-1 packages"
[ -f "$clone/build/release/apt/dists/stable/InRelease" ] || fail "the next version's repository is not signed"
ln -sfn "$clone/build/release" "$site/current"
say "the release $next-1 in its place, upgraded to"
run upgrade || exit 1
say "ok: the repository installs, refuses, and upgrades in Debian ${releases[*]}"
