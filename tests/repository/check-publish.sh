#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# One check of tools/publish-release.sh on a copy of a release's artifacts
# (./build.sh release), read as apt and a user checking a download read it:
#
#   tests/repository/check-publish.sh CHECK RELEASE_DIR
#
#   signed    published with a throwaway key: the upload's signatures
#             (dscverify), both repositories' InRelease and Release.gpg, and
#             SHA256SUMS.asc (gpgv and sqv) hold against the keyring it
#             writes, which is that key's public half alone; the indices
#             list every package of every architecture
#   unsigned  published without a key, twice, at other paths with spaces
#             and glob characters, under other umasks, time zones and
#             locales, and once more over the first: the same bytes, dated
#             SOURCE_DATE_EPOCH, naming no path, readable by a web server,
#             no signature and no keyring, and the end of what it says is
#             that the release is unsigned; and the release's own
#             repositories and SHA256SUMS, as ./build.sh release left them
#   refused   a release that lacks a package, an upload that lacks an
#             architecture, or a key that is not in the keyring: it stops,
#             naming what is missing, and publishes nothing
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -eq 2 ] || { echo "usage: $0 signed|unsigned|refused RELEASE_DIR" >&2; exit 2; }
check=$1
release=$(realpath "$2")
# shellcheck source=tests/repository/lib.sh
. tests/repository/lib.sh

repo_release_version "$release"
archs=("${FLAG_VIEWER_DEB_ARCHITECTURES[@]}")
pool=pool/main/f/flag-viewer

sha256() {
    sha256sum <"$1" | cut -d ' ' -f 1
}

# check_archive OUT NAME SUITE PACKAGE FILE...: OUT/NAME is a repository of
# suite SUITE whose Release lists each of its indices, with their sizes and
# checksums; which lists PACKAGE for each architecture, with the checksum
# of the release's own .deb (and, for the viewer's, the source package);
# and whose pool holds the release's FILE... and nothing else.
check_archive() {
    local out=$1 name=$2 suite=$3 package=$4
    shift 4
    local indices=() dir=$out/$name dists=$out/$name/dists/$suite field value sum size index arch deb file
    local release=$dists/Release
    [ -f "$release" ] || fail "no $name/dists/$suite/Release"
    for field in "Suite $suite" "Codename $suite" "Components main" "Architectures ${archs[*]}"; do
        value=$(sed -n "s/^${field%% *}: //p" "$release")
        [ "$value" = "${field#* }" ] || fail "$name's Release has ${field%% *}: '$value', not '${field#* }'"
    done
    while read -r sum size index; do
        [ -f "$dists/$index" ] || fail "$name's Release lists $index, which is not there"
        [ "$(stat -c %s "$dists/$index") $(sha256 "$dists/$index")" = "$size $sum" ] ||
            fail "$name/dists/$suite/$index is not the file its Release lists"
    done < <(awk '/^SHA256:$/ { listed = 1; next } /^[^ ]/ { listed = 0 } listed' "$release")

    for arch in "${archs[@]}"; do
        indices+=("main/binary-$arch/Packages")
    done
    [ "$package" = flag-viewer-dbgsym ] || indices+=(main/source/Sources)
    for index in "${indices[@]}"; do
        grep -q " $index\$" "$release" || fail "$name's Release does not list $index"
        cmp -s <(xz -dc "$dists/$index.xz") "$dists/$index" || fail "$name's $index.xz is not $index"
        cmp -s <(gzip -dc "$dists/$index.gz") "$dists/$index" || fail "$name's $index.gz is not $index"
    done

    # One stanza a file: what apt reads of it, a line.
    for arch in "${archs[@]}"; do
        deb=${package}_${version}_$arch.deb
        value=$(awk -v RS= -F '\n' '{ for (i = 1; i <= NF; i++) { split($i, f, ": "); v[f[1]] = f[2] }
                print v["Package"], v["Architecture"], v["Version"], v["Filename"], v["SHA256"]; delete v }' \
            "$dists/main/binary-$arch/Packages")
        [ "$value" = "$package $arch $version $pool/$deb $(sha256 "$out/$deb")" ] ||
            fail "$name's $arch index does not list the release's $deb alone: '$value'"
    done
    if [ "$package" != flag-viewer-dbgsym ]; then
        value=$(awk -v RS= -F '\n' '{ for (i = 1; i <= NF; i++) { split($i, f, ": "); v[f[1]] = f[2] }
                print v["Package"], v["Version"], v["Directory"]; delete v }' "$dists/main/source/Sources")
        [ "$value" = "flag-viewer $version $pool" ] || fail "$name's Sources does not list the source package alone: '$value'"
        for file in "flag-viewer_$version.dsc" "flag-viewer_$upstream.orig.tar.gz" "flag-viewer_$version.debian.tar.xz"; do
            grep -q "^ $(sha256 "$out/$file") [0-9]* $file\$" "$dists/main/source/Sources" ||
                fail "$name's Sources does not give the release's $file"
        done
    fi

    for file in "$@"; do
        cmp -s "$out/$file" "$dir/$pool/$file" || fail "$name/$pool/$file is not the release's $file"
    done
    value=$(cd "$dir" && find pool -type f | LC_ALL=C sort | tr '\n' ' ')
    [ "$value" = "$(printf "$pool/%s\n" "$@" | LC_ALL=C sort | tr '\n' ' ')" ] ||
        fail "$name's pool holds other files than the release's $package packages: $value"
}

# check_published OUT: both repositories, and SHA256SUMS naming every file
# directly in OUT but itself and its signature, which sha256sum -c checks.
check_published() {
    local out=$1 debs=() dbgsyms=() arch listed present
    for arch in "${archs[@]}"; do
        debs+=("flag-viewer_${version}_$arch.deb")
        dbgsyms+=("flag-viewer-dbgsym_${version}_$arch.deb")
    done
    check_archive "$out" apt stable flag-viewer "flag-viewer_$version.dsc" "flag-viewer_$upstream.orig.tar.gz" \
        "flag-viewer_$version.debian.tar.xz" "${debs[@]}"
    check_archive "$out" apt-debug stable-debug flag-viewer-dbgsym "${dbgsyms[@]}"
    listed=$(sed 's/^[0-9a-f]\{64\}  //' "$out/SHA256SUMS" | LC_ALL=C sort)
    present=$(find "$out" -mindepth 1 -maxdepth 1 -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc -printf '%f\n' |
        LC_ALL=C sort)
    [ "$listed" = "$present" ] || fail "SHA256SUMS lists $(tr '\n' ' ' <<<"$listed"), not every file in the release: $(tr '\n' ' ' <<<"$present")"
    (cd "$out" && sha256sum --quiet --strict -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
}

case $check in
signed)
    out=$repo_tmp/signed
    repo_copy "$release" "$out"
    # Another key first, gpg's default: what is signed must be signed by
    # the key named.
    repo_key other >/dev/null
    owner=$(repo_key owner)
    repo_publish "$out" "$repo_tmp/publish.log" FLAG_VIEWER_SIGNING_KEY="$owner" ||
        { cat "$repo_tmp/publish.log" >&2; fail "publish-release.sh failed with a key"; }
    keyring=$out/flag-viewer.gpg
    [ -f "$keyring" ] || fail "no flag-viewer.gpg"
    # The public key alone, binary, as apt's Signed-By takes it.
    listing=$(gpg --batch --with-colons --show-keys "$keyring")
    keys=$(awk -F: '$1 == "pub" || $1 == "sec" { print $1 } $1 == "fpr" { print $10; exit }' <<<"$listing")
    [ "$keys" = "pub"$'\n'"$owner" ] || fail "flag-viewer.gpg is not the public key $owner alone: $keys"
    [ "$(head -c 5 "$keyring")" != "-----" ] || fail "flag-viewer.gpg is armoured, and apt's Signed-By file takes a binary keyring"
    # The upload: the .changes, the .dsc and each .buildinfo it lists,
    # signed, and their checksums in it as they now are.
    changes=$out/flag-viewer_${version}_multi.changes
    dscverify --no-conf --no-default-keyrings --keyring "$keyring" "$changes" >"$repo_tmp/dscverify.log" 2>&1 ||
        { cat "$repo_tmp/dscverify.log" >&2; fail "dscverify does not take the signed upload"; }
    for file in "$out/flag-viewer_$version.dsc" "$out"/flag-viewer_"$version"_*.buildinfo; do
        gpgv --keyring "$keyring" "$file" 2>/dev/null || fail "${file##*/} is not signed by the key"
    done
    for dists in apt/dists/stable apt-debug/dists/stable-debug; do
        gpgv --keyring "$keyring" --output "$repo_tmp/signed-text" "$out/$dists/InRelease" 2>/dev/null ||
            fail "$dists/InRelease is not signed by the key"
        cmp -s "$repo_tmp/signed-text" "$out/$dists/Release" || fail "$dists/InRelease does not sign its Release"
        gpgv --keyring "$keyring" "$out/$dists/Release.gpg" "$out/$dists/Release" 2>/dev/null ||
            fail "$dists/Release.gpg is not the key's signature of Release"
    done
    # A download checked as the README says, with either verifier.
    gpgv --keyring "$keyring" "$out/SHA256SUMS.asc" "$out/SHA256SUMS" 2>/dev/null || fail "gpgv does not take SHA256SUMS.asc"
    sqv --keyring "$keyring" "$out/SHA256SUMS.asc" "$out/SHA256SUMS" >/dev/null || fail "sqv does not take SHA256SUMS.asc"
    check_published "$out"
    echo "ok: signed with $owner: the upload, both repositories and SHA256SUMS, checked against flag-viewer.gpg"
    ;;
unsigned)
    # The Release files' date, far from any build's own.
    epoch=1500000000
    a="$repo_tmp/a path/out" b="$repo_tmp/b [*?]/out"
    repo_copy "$release" "$a"
    repo_copy "$release" "$b"
    (umask 077 && repo_publish "$a" "$repo_tmp/a.log" SOURCE_DATE_EPOCH=$epoch TZ=Pacific/Auckland LANG=C.UTF-8) ||
        { cat "$repo_tmp/a.log" >&2; fail "publish-release.sh failed without a key"; }
    repo_publish "$b" "$repo_tmp/b.log" SOURCE_DATE_EPOCH=$epoch TZ=UTC LANG= ||
        { cat "$repo_tmp/b.log" >&2; fail "publish-release.sh failed without a key"; }
    for path in apt apt-debug flag-viewer.sources SHA256SUMS; do
        diff -r "$a/$path" "$b/$path" >&2 || fail "two runs made different $path"
    done
    unreadable=$(find "$a/apt" "$a/apt-debug" \( -type f ! -perm -0444 \) -o \( -type d ! -perm -0555 \))
    [ -z "$unreadable" ] || fail "under umask 077, not readable by all, as a web server must read them: $unreadable"
    # Once more over what it made: the same again.
    repo_publish "$a" "$repo_tmp/again.log" SOURCE_DATE_EPOCH=$epoch ||
        { cat "$repo_tmp/again.log" >&2; fail "publish-release.sh failed on a release it had published"; }
    for path in apt apt-debug SHA256SUMS; do
        diff -r "$a/$path" "$b/$path" >&2 || fail "publishing again changed $path"
    done
    for dists in apt/dists/stable apt-debug/dists/stable-debug; do
        date=$(sed -n 's/^Date: //p' "$a/$dists/Release")
        [ "$date" = "Fri, 14 Jul 2017 02:40:00 UTC" ] || fail "$dists/Release is dated '$date', not SOURCE_DATE_EPOCH"
    done
    ! grep -rlF -e "$repo_tmp" -e "$release" "$a/apt/dists" "$a/apt-debug/dists" "$a/flag-viewer.sources" ||
        fail "the files above name a path of the build"
    for file in flag-viewer.gpg SHA256SUMS.asc apt/dists/stable/InRelease apt/dists/stable/Release.gpg \
        apt-debug/dists/stable-debug/InRelease apt-debug/dists/stable-debug/Release.gpg; do
        [ ! -e "$a/$file" ] || fail "unsigned, it made $file"
    done
    last=$(tail -n 1 "$repo_tmp/b.log")
    [[ $last == *"RELEASE IS UNSIGNED"* ]] || fail "its last words do not say that the release is unsigned: $last"
    check_published "$a"
    # And the release as ./build.sh release published it.
    check_published "$release"
    echo "ok: unsigned, the same bytes from two copies and from a second run, dated SOURCE_DATE_EPOCH"
    ;;
refused)
    # Each case: what is done to the release, and what the refusal must name.
    cases=(
        "rm flag-viewer_${version}_armhf.deb|flag-viewer_${version}_armhf.deb"
        "rm flag-viewer-dbgsym_${version}_arm64.deb|flag-viewer-dbgsym_${version}_arm64.deb"
        "sed -i /^Architecture:/s/arm64// flag-viewer_${version}_multi.changes|has no arm64"
        "key 0123456789ABCDEF0123456789ABCDEF01234567|no secret key"
    )
    for entry in "${cases[@]}"; do
        fault=${entry%%|*} named=${entry#*|}
        out=$repo_tmp/refused
        rm -rf "$out"
        repo_copy "$release" "$out"
        rm -rf "$out"/SHA256SUMS* "$out/flag-viewer.gpg"
        signing=()
        case $fault in
        key\ *) signing=(FLAG_VIEWER_SIGNING_KEY="${fault#key }") ;;
        *) (cd "$out" && eval "$fault") ;;
        esac
        if repo_publish "$out" "$repo_tmp/refused.log" "${signing[@]}"; then
            fail "publish-release.sh published a release after: $fault"
        fi
        grep -qF -- "$named" "$repo_tmp/refused.log" ||
            { cat "$repo_tmp/refused.log" >&2; fail "after '$fault' it did not say '$named'"; }
        for file in SHA256SUMS apt apt-debug; do
            [ ! -e "$out/$file" ] || fail "after '$fault' it still made $file"
        done
        echo "ok: refused after $fault: $(tail -n 1 "$repo_tmp/refused.log")"
    done
    ;;
*)
    fail "unknown check $check"
    ;;
esac
