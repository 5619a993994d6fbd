#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Publishes a release that tools/build-release.sh has built into OUT: signs
# it, makes its apt repository, and lists its files with their checksums.
#
#   tools/publish-release.sh OUT
#
# With FLAG_VIEWER_SIGNING_KEY naming a key (its fingerprint, in the
# caller's GnuPG keyring: GNUPGHOME, or ~/.gnupg), the owners' key, it signs
# the .dsc, the .changes and the .buildinfo files it lists (debsign), the
# repositories' Release files (InRelease, Release.gpg) and SHA256SUMS
# (SHA256SUMS.asc), and writes the key's public half as a binary keyring,
# flag-viewer.gpg, for /etc/apt/keyrings. Without one it makes all the rest,
# unsigned, and says so at its end.
#
# It writes into OUT:
#
#   apt/                  the viewer's apt repository: suite stable, component
#                         main, for amd64, arm64 and armhf, and the source
#   apt-debug/            the -dbgsym packages, apart, as Debian's debug
#                         archive keeps them: suite stable-debug
#   flag-viewer.sources   both, for /etc/apt/sources.list.d (deb822), as the
#                         owners host them under the project's homepage; the
#                         debugging symbols' one is there but not enabled
#   flag-viewer.gpg       the public key, when signed
#   SHA256SUMS            the checksums of every file directly in OUT
#   SHA256SUMS.asc        their detached, armoured signature, when signed
#
# Unsigned, two runs on the same artifacts give the same bytes: the
# repositories' Release files are dated SOURCE_DATE_EPOCH (build-release.sh
# exports it; the .changes' date, from the changelog, when it is unset) and
# name no other time and no path.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/deps.sh
. "$here/tools/deps.sh"

say() {
    echo "publish-release.sh: $*" >&2
}
die() {
    say "$*"
    exit 1
}
# quietly COMMAND...: what COMMAND says is shown only when it fails.
quietly() {
    local said
    said=$("$@" 2>&1) || { echo "$said" >&2; die "$1 failed"; }
}
[ $# -eq 1 ] || { echo "usage: $0 OUT" >&2; exit 2; }
[ -d "$1" ] || die "no release folder $1"
out=$(realpath "$1")
key=${FLAG_VIEWER_SIGNING_KEY:-}

# Where the owners host the repositories, and what apt calls them.
homepage=https://flag-viewer.example
suite=stable
component=main

needs=("${FLAG_VIEWER_PUBLISH_PACKAGES[@]}")
[ -z "$key" ] || needs+=("${FLAG_VIEWER_SIGNING_PACKAGES[@]}")
flag_viewer_need "${needs[@]}"
umask 022
export LC_ALL=C

# The key must be there, and be one key: a release meant to be signed is
# never published unsigned by mistake.
gpg_sign=()
if [ -n "$key" ]; then
    secret=$(gpg --batch --with-colons --list-secret-keys -- "$key" 2>/dev/null) ||
        die "FLAG_VIEWER_SIGNING_KEY is '$key', and ${GNUPGHOME:-~/.gnupg} holds no secret key of that name"
    [ "$(grep -c '^sec:' <<<"$secret")" -eq 1 ] ||
        die "FLAG_VIEWER_SIGNING_KEY '$key' names more than one key; give its fingerprint"
    gpg_sign=(gpg --batch --quiet --yes --local-user "$key" --digest-algo SHA512)
fi

# What build-release.sh made: the source package, and each architecture's
# packages with their debugging symbols, of one version.
dscs=("$out"/flag-viewer_*.dsc)
dsc=${dscs[0]}
[ ${#dscs[@]} -eq 1 ] || die "more than one .dsc in $out: ${dscs[*]}"
[ -f "$dsc" ] || die "no flag-viewer_*.dsc in $out"
version=$(sed -n 's/^Version: //p' "$dsc")
[ -n "$version" ] || die "$dsc gives no Version"
changes=$out/flag-viewer_${version}_multi.changes
[ -f "$changes" ] || die "no ${changes##*/} in $out"
upstream=${version%-*}
sources=("$dsc" "$out/flag-viewer_$upstream.orig.tar.gz" "$out/flag-viewer_$version.debian.tar.xz")
debs=() dbgsyms=()
for arch in "${FLAG_VIEWER_DEB_ARCHITECTURES[@]}"; do
    debs+=("$out/flag-viewer_${version}_$arch.deb")
    dbgsyms+=("$out/flag-viewer-dbgsym_${version}_$arch.deb")
done
for file in "${sources[@]}" "${debs[@]}" "${dbgsyms[@]}"; do
    [ -f "$file" ] || die "no ${file##*/} in $out: the repository would lack it"
done
architectures=$(sed -n 's/^Architecture: //p' "$changes")
for arch in source "${FLAG_VIEWER_DEB_ARCHITECTURES[@]}"; do
    [[ " $architectures " == *" $arch "* ]] || die "${changes##*/} has no $arch: it is not the whole upload"
done

# The upload signed first, as dput would want it: the .dsc, each
# .buildinfo and the .changes. debsign signs only the first .buildinfo that
# a .changes lists, so each is signed on its own first, and the .changes'
# checksums of them brought up to date (changestool) before debsign signs
# the .dsc and the .changes.
# debsign names its files and temporary files unquoted in places: it is
# given them by paths relative to OUT, which take no blank from OUT's path
# or TMPDIR's, and a temporary folder of its own there.
debsign_here() {
    (cd "$out" && mkdir -p .debsign && TMPDIR=.debsign debsign --no-conf -k"$key" --re-sign "$1"; status=$?
        rm -rf .debsign
        exit "$status")
}
if [ -n "$key" ]; then
    say "signing ${changes##*/}, the .dsc and the .buildinfo files it lists with $key"
    for arch in "${FLAG_VIEWER_DEB_ARCHITECTURES[@]}"; do
        buildinfo=flag-viewer_${version}_$arch.buildinfo
        [ -f "$out/$buildinfo" ] || die "no $buildinfo in $out"
        quietly debsign_here "$buildinfo"
    done
    quietly changestool "$changes" updatechecksums
    quietly debsign_here "${changes##*/}"
fi

date=${SOURCE_DATE_EPOCH:-$(date -u -d "$(sed -n 's/^Date: //p' "$changes")" +%s)}
[[ $date =~ ^[0-9]+$ ]] || die "SOURCE_DATE_EPOCH must be seconds since 1970, not '$date'"
release_date=$(date -u -d "@$date" '+%a, %d %b %Y %H:%M:%S UTC')

# compress FILE: FILE.gz and FILE.xz beside it, the same bytes every time.
compress() {
    gzip -9nc "$1" >"$1.gz"
    xz -9c --threads=1 "$1" >"$1.xz"
}

# archive DIR SUITE LABEL WITH_SOURCE FILE...: a repository in DIR with the
# packages FILE... in its pool, one suite of one component, its Release
# signed. apt-ftparchive reads each package's fields from the package itself.
archive() {
    local dir=$1 dist=$2 label=$3 with_source=$4
    shift 4
    local pool=pool/$component/f/flag-viewer arch index archs=${FLAG_VIEWER_DEB_ARCHITECTURES[*]}
    rm -rf "$dir"
    mkdir -p "$dir/$pool"
    cp "$@" "$dir/$pool/"
    for arch in "${FLAG_VIEWER_DEB_ARCHITECTURES[@]}"; do
        index=dists/$dist/$component/binary-$arch
        mkdir -p "$dir/$index"
        (cd "$dir" && apt-ftparchive --arch "$arch" packages "$pool") >"$dir/$index/Packages"
        compress "$dir/$index/Packages"
    done
    if [ "$with_source" = yes ]; then
        index=dists/$dist/$component/source
        mkdir -p "$dir/$index"
        (cd "$dir" && apt-ftparchive -q sources "$pool") >"$dir/$index/Sources"
        compress "$dir/$index/Sources"
    fi
    # The weak digests are left out: apt trusts neither MD5 nor SHA-1.
    (cd "$dir/dists/$dist" && apt-ftparchive -o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false \
        -o APT::FTPArchive::Release::Origin=flag-viewer -o APT::FTPArchive::Release::Label="$label" \
        -o APT::FTPArchive::Release::Suite="$dist" -o APT::FTPArchive::Release::Codename="$dist" \
        -o APT::FTPArchive::Release::Date="$release_date" \
        -o APT::FTPArchive::Release::Architectures="$archs" \
        -o APT::FTPArchive::Release::Components="$component" \
        -o APT::FTPArchive::Release::Description="$label" \
        release .) >"$dir/Release.new"
    mv "$dir/Release.new" "$dir/dists/$dist/Release"
    if [ -n "$key" ]; then
        "${gpg_sign[@]}" --clearsign --output "$dir/dists/$dist/InRelease" "$dir/dists/$dist/Release"
        "${gpg_sign[@]}" --armor --detach-sign --output "$dir/dists/$dist/Release.gpg" "$dir/dists/$dist/Release"
    fi
}

say "the apt repositories: $out/apt, and the debugging symbols' $out/apt-debug"
archive "$out/apt" "$suite" flag-viewer yes "${sources[@]}" "${debs[@]}"
archive "$out/apt-debug" "$suite-debug" "flag-viewer debugging symbols" no "${dbgsyms[@]}"

cat >"$out/flag-viewer.sources" <<EOF
# flag-viewer's apt repository, for /etc/apt/sources.list.d; its key goes to
# /etc/apt/keyrings/flag-viewer.gpg.
Types: deb deb-src
URIs: $homepage/apt
Suites: $suite
Components: $component
Signed-By: /etc/apt/keyrings/flag-viewer.gpg

# The viewer's debugging symbols (flag-viewer-dbgsym), for gdb: set Enabled
# to yes to install them.
Enabled: no
Types: deb
URIs: $homepage/apt-debug
Suites: $suite-debug
Components: $component
Signed-By: /etc/apt/keyrings/flag-viewer.gpg
EOF

rm -f "$out/flag-viewer.gpg" "$out/SHA256SUMS" "$out/SHA256SUMS.asc"
# Only the key's own signatures: what others signed it with is theirs to
# publish.
[ -z "$key" ] || gpg --batch --export --export-options export-minimal -- "$key" >"$out/flag-viewer.gpg"

files=()
while IFS= read -r -d '' file; do
    files+=("$file")
done < <(find "$out" -mindepth 1 -maxdepth 1 -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc -printf '%f\0' |
    sort -z)
(cd "$out" && sha256sum -- "${files[@]}") >"$out/SHA256SUMS"
[ -z "$key" ] || "${gpg_sign[@]}" --armor --detach-sign --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"

if [ -n "$key" ]; then
    say "signed with $key: the upload, the repositories' InRelease and Release.gpg, and SHA256SUMS.asc"
else
    say "THE RELEASE IS UNSIGNED: FLAG_VIEWER_SIGNING_KEY names no key, so nothing is signed and apt will refuse the repository until it is"
fi
