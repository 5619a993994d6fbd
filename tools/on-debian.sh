#!/usr/bin/env bash
# Runs a command of the project's in a fresh, minimal Debian system: a chroot
# that mmdebstrap makes of the named release (what `--variant=apt` makes, with
# git and the machine's certificate authorities added), on a fresh clone of
# this checkout's commit. The chroot is removed afterwards.
#
#   tools/on-debian.sh [OPTION...] RELEASE COMMAND [ARG...]
#
#   RELEASE               12 (bookworm), 13 (trixie) or testing
#   --keep DIR            make the chroot in DIR, or use the one there, and
#                         leave it for the next run; its clone is brought to
#                         this commit, what git ignores there (build/) kept.
#                         Runs on one kept chroot take turns (DIR.lock)
#   --architectures LIST  add these Debian architectures (arm64,armhf) to the
#                         chroot's dpkg, for their packages to be installed
#                         beside its own (multiarch)
#   --here                run in this checkout rather than in a clone: it is
#                         bound at its own path in the chroot, so that what the
#                         command writes (build/) is written here, under the
#                         caller's umask and time zone (TZ passed on)
#   --copy-in SRC DEST    copy the host's SRC to DEST in the chroot before the
#                         command (DEST relative to the clone, or absolute)
#   --copy-out SRC DEST   copy SRC (relative to the clone, or absolute) out to
#                         the host's DEST after the command, whatever its status
#
# For example: tools/on-debian.sh 13 ./test.sh
#
# The command runs as root, in the clone, with a clean environment: PATH,
# HOME, LANG, TERM, and CI, SOURCE_DATE_EPOCH and the FLAG_VIEWER_* variables
# as the caller has them. It exits with the command's status.
#
# The chroot has file systems of its own (/proc, /sys, a /dev of a few device
# nodes, /dev/pts, /dev/shm, /tmp), never the host's /dev: so removing the
# tree removes only the tree. Everything is unmounted before it goes, and
# nothing is removed while anything is still mounted in it.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh

say() {
    echo "on-debian.sh: $*" >&2
}
usage() {
    echo "usage: $0 [--keep DIR] [--architectures LIST] [--here] [--copy-in SRC DEST]... [--copy-out SRC DEST]..." \
        "12|13|testing COMMAND [ARG...]" >&2
    exit 2
}

keep=
here=
architectures=()
copy_in=()
copy_out=()
while [ $# -gt 0 ]; do
    case "$1" in
    --keep) [ $# -ge 2 ] || usage; keep=$2; shift 2 ;;
    --architectures) [ $# -ge 2 ] || usage; IFS=, read -ra architectures <<<"$2"; shift 2 ;;
    --here) here=1; shift ;;
    --copy-in) [ $# -ge 3 ] || usage; copy_in+=("$2" "$3"); shift 3 ;;
    --copy-out) [ $# -ge 3 ] || usage; copy_out+=("$2" "$3"); shift 3 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -ge 2 ] || usage
release=$1
shift

# The suite to install, and what apt needs to be told for it. mmdebstrap adds
# the updates and security suites to a stable release's sources itself, as the
# installer does. The archive reached here is a snapshot, whose testing is past
# the Valid-Until date its Release file gives.
aptopts=()
case "$release" in
12 | bookworm) suite=bookworm ;;
13 | trixie) suite=trixie ;;
testing)
    suite=testing
    aptopts=(--aptopt='Acquire::Check-Valid-Until "false"')
    ;;
*) usage ;;
esac

[ "$(id -u)" -eq 0 ] || {
    say "a chroot's mounts need root; run it as root (sudo $0 ...)"
    exit 1
}
git rev-parse --verify --quiet HEAD >/dev/null || {
    say "the command runs on a clone of this checkout's commit: this is no git checkout"
    exit 1
}
# mount for the file systems it gives the chroot (a minimal Debian has none).
flag_viewer_need mmdebstrap mount

if [ -n "$keep" ]; then
    root=$(realpath -m "$keep")
    mkdir -p "$(dirname "$root")"
    exec 9>>"$root.lock"
    flock 9
else
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/flag-viewer-$suite.XXXXXX")
fi
clone=/root/flag-viewer

# Every mount point at or under the chroot, deepest first.
mounts_in_root() {
    awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}
cleanup() {
    local status=$? pid point
    trap - EXIT INT TERM
    # A command's daemons (an X server, a browser) may outlive it; nothing may
    # still run in the chroot when its file systems go.
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
    done
    sleep 0.2
    for point in $(mounts_in_root); do
        umount "$point" 2>/dev/null || umount --lazy "$point" || true
    done
    if [ -n "$(mounts_in_root)" ]; then
        say "still mounted, so $root is left as it is: $(mounts_in_root | tr '\n' ' ')"
        exit 1
    fi
    if [ -z "$keep" ]; then
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ ! -x "$root/usr/bin/apt-get" ]; then
    say "making a minimal Debian $release ($suite) in $root"
    [ -z "$keep" ] || mkdir -p "$root"
    mmdebstrap --quiet --variant=apt --include=ca-certificates,git "${aptopts[@]}" "$suite" "$root"
fi
for architecture in "${architectures[@]}"; do
    chroot "$root" dpkg --print-foreign-architectures | grep -qx "$architecture" ||
        chroot "$root" dpkg --add-architecture "$architecture"
done

# The certificate authorities this machine trusts beyond Debian's own, as
# update-ca-certificates installs them, so that apt and npm reach what they
# reach here. Names resolve as here, localhost among them.
if [ -d /usr/local/share/ca-certificates ]; then
    cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
    chroot "$root" update-ca-certificates >/dev/null 2>&1
fi
cp /etc/hosts "$root/etc/hosts"
[ ! -e /etc/resolv.conf ] || cp -L /etc/resolv.conf "$root/etc/resolv.conf"

mount_in() {
    local point=$root/$1
    shift
    mkdir -p "$point"
    mount "$@" "$point"
}
mount_in proc -t proc proc
mount_in sys -t sysfs -o ro,nosuid,nodev,noexec sysfs
# A /dev of its own: the device nodes that programs open, and its own
# pseudo-terminals.
mount_in dev -t tmpfs -o mode=0755,nosuid tmpfs
for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    mknod -m 0666 "$root/dev/$name" c "$major" "$minor"
done
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
ln -s pts/ptmx "$root/dev/ptmx"
mount_in dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
mount_in dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs
if [ -n "$here" ]; then
    mount_in "$PWD" --bind "$PWD"
fi

# A fresh clone of the commit checked out here, on a branch of the same name
# (a kept chroot's clone is fetched into instead); or this checkout itself.
if [ -n "$here" ]; then
    clone=$PWD
else
    commit=$(git rev-parse HEAD)
    branch=$(git symbolic-ref --quiet --short HEAD || echo detached)
    if [ -z "$keep" ] || [ ! -d "$root$clone/.git" ]; then
        rm -rf "${root:?}$clone"
        git clone --quiet --no-checkout "$PWD" "$root$clone"
    else
        git -C "$root$clone" fetch --quiet "$PWD" "$commit"
    fi
    git -C "$root$clone" checkout --quiet --force -B "$branch" "$commit"
    git -C "$root$clone" clean --quiet -d --force
fi

in_root() {
    case "$1" in
    /*) echo "$root$1" ;;
    *) echo "$root$clone/$1" ;;
    esac
}
for ((i = 0; i < ${#copy_in[@]}; i += 2)); do
    dest=$(in_root "${copy_in[i + 1]}")
    mkdir -p "$(dirname "$dest")"
    cp -a "${copy_in[i]}" "$dest"
done

environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
    TERM="${TERM:-dumb}")
while IFS='=' read -r name _; do
    case "$name" in
    CI | SOURCE_DATE_EPOCH | FLAG_VIEWER_*) environment+=("$name=${!name}") ;;
    TZ) [ -z "$here" ] || environment+=("$name=${!name}") ;;
    esac
done < <(env)

say "running in Debian $release: $*"
status=0
chroot "$root" /usr/bin/env -i "${environment[@]}" /bin/sh -c 'cd "$0" && exec "$@"' "$clone" "$@" || status=$?

for ((i = 0; i < ${#copy_out[@]}; i += 2)); do
    src=$(in_root "${copy_out[i]}")
    if [ -e "$src" ]; then
        mkdir -p "$(dirname "${copy_out[i + 1]}")"
        cp -a "$src" "${copy_out[i + 1]}"
    else
        say "no ${copy_out[i]} to copy out"
        [ "$status" -ne 0 ] || status=1
    fi
done
exit "$status"
