#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Runs a command of the project's in a fresh, minimal Debian system (what
# mmdebstrap's `--variant=apt` makes, with git, mount and the machine's certificate
# authorities added), on a fresh clone of this checkout's commit. The system
# is removed afterwards.
#
#   tools/on-debian.sh [OPTION...] RELEASE COMMAND [ARG...]
#   tools/on-debian.sh --clean [DIR...]
#
#   RELEASE               12 (bookworm), 13 (trixie) or testing
#   --keep DIR            make the system in DIR, or use the one there (of
#                         the same release), and leave it for the next run;
#                         its clone is brought to this commit, what git
#                         ignores there (build/) kept. Runs on one kept
#                         system take turns (DIR.lock)
#   --architectures LIST  add these Debian architectures (arm64,armhf) to the
#                         system's dpkg, for their packages to be installed
#                         beside its own (multiarch)
#   --here                run in this checkout rather than in a clone: it is
#                         bound at its own path in the system, so that what
#                         the command writes (build/) is written here, under
#                         the caller's umask and time zone (TZ passed on)
#   --copy-in SRC DEST    copy the host's SRC to DEST in the system before the
#                         command (DEST relative to the clone, or absolute)
#   --copy-out SRC DEST   copy SRC (relative to the clone, or absolute) out to
#                         the host's DEST after the command, whatever its status
#   --clean [DIR...]      remove what killed runs left: the systems and other
#                         trees of this user's runs in ${TMPDIR:-/var/tmp}
#                         that no run holds any more, or the kept systems DIR
#
# For example: tools/on-debian.sh 13 ./test.sh
#
# It runs as a normal user, and needs no root: the system is made and run in
# a user namespace, where the user is its root and their sub-ids
# (/etc/subuid, /etc/subgid) its other users. Run as root, it uses root's own
# ids instead. Either way the system's file systems (/proc, /sys, a /dev of a
# few device nodes, /dev/pts, /dev/shm, /tmp, the checkout for --here) are
# mounted in a mount namespace of its own, and the command runs in a PID
# namespace of its own: when its first process ends, or is killed, so does
# everything it started, and its mounts with them. Nothing is ever mounted
# where the host sees it, and the system is entered through a mount of its
# own, so that its / is a mount point and the command can run this tool again
# inside it. The namespaces' first process is killed with SIGKILL when this
# script ends, however it ends, so that nothing of a system outlives it; the
# temporary files of its making (mmdebstrap's among them) are kept in a tree
# of the run's (tools/trees.sh), which a run killed outright leaves for the
# next run, or --clean, to remove.
#
# The command runs as the system's root, in the clone, with a clean
# environment: PATH, HOME, LANG, TERM, and CI, SOURCE_DATE_EPOCH and the
# FLAG_VIEWER_* variables as the caller has them. It exits with the command's
# status.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
# shellcheck source=tools/trees.sh
. tools/trees.sh

say() {
    echo "on-debian.sh: $*" >&2
}
usage() {
    echo "usage: $0 [--keep DIR] [--architectures LIST] [--here] [--copy-in SRC DEST]... [--copy-out SRC DEST]..." \
        "12|13|testing COMMAND [ARG...]" >&2
    echo "       $0 --clean [DIR...]" >&2
    exit 2
}

# Set, by this script itself, when it runs again inside the namespaces: the
# system's folder, and the run's folder for temporary files.
inside=
if [ "${1:-}" = --in-namespace ]; then
    inside=$2
    temporary=$3
    shift 3
fi
arguments=("$@")

if [ "${1:-}" = --clean ]; then
    shift
    if [ $# -eq 0 ]; then
        flag_viewer_trees_clean
        exit
    fi
    status=0
    for dir in "$@"; do
        dir=$(realpath -m "$dir")
        exec {lock}>>"$dir.lock"
        if ! flock --nonblock --exclusive "$lock"; then
            say "$dir is in use by another run; left as it is"
            status=1
            continue
        fi
        if flag_viewer_tree_remove "$dir"; then
            rm -f "$dir.lock"
        else
            status=1
        fi
        exec {lock}>&-
    done
    exit "$status"
fi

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

# The suite to install, its VERSION_ID in os-release (testing has none), and
# what apt needs to be told for it. mmdebstrap adds the updates and security
# suites to a stable release's sources itself, as the installer does. The
# archive reached here is a snapshot, whose testing is past the Valid-Until
# date its Release file gives.
aptopts=()
case "$release" in
12 | bookworm) suite=bookworm version_id=12 ;;
13 | trixie) suite=trixie version_id=13 ;;
testing)
    suite=testing version_id=
    aptopts=(--aptopt='Acquire::Check-Valid-Until "false"')
    ;;
*) usage ;;
esac

# Inside the namespaces, as the system's root: the system made if it is not
# there yet, given its file systems, and the command run in it.
if [ -n "$inside" ]; then
    root=$inside
    clone=/root/flag-viewer
    if [ ! -x "$root/usr/bin/apt-get" ]; then
        say "making a minimal Debian $release ($suite) in $root"
        # Its /sys is not needed to install packages, and a user namespace
        # may not mount one. Its temporary folders (a keyring's home) are
        # made in the run's tree, not in /tmp, where a kill would leave them.
        mkdir -p "$temporary"
        TMPDIR=$temporary mmdebstrap --quiet --mode=root --variant=apt --skip=chroot/mount/sys --include=ca-certificates,git,mount \
            "${aptopts[@]}" "$suite" "$root"
    fi
    # A command of the system's own, with none of the caller's environment.
    in_system() {
        chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
    }
    # Sub-ids for the system's root, so that sbuild and autopkgtest can make
    # user namespaces of their own in it, as a normal user's do on a host:
    # 65536 of the ids this namespace has beyond root's own (all of a normal
    # user's sub-ids; 100000 on, where the namespace is root's own).
    for map in uid gid; do
        awk '{ first = $1 == 0 ? 1 : $1; last = $1 + $3 - 1
               if (first <= 100000 && last >= 165535) { print "root:100000:65536"; exit }
               if (last - first + 1 >= 65535) { print "root:" first ":" (last - first + 1 >= 65536 ? 65536 : 65535); exit } }' \
            "/proc/self/${map}_map" >"$root/etc/sub$map"
    done
    foreign=$(in_system dpkg --print-foreign-architectures)
    for architecture in "${architectures[@]}"; do
        grep -qxF "$architecture" <<<"$foreign" || in_system dpkg --add-architecture "$architecture"
    done

    # The certificate authorities this machine trusts beyond Debian's own, as
    # update-ca-certificates installs them, so that apt and npm reach what they
    # reach here.
    if [ -d /usr/local/share/ca-certificates ]; then
        cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
        in_system update-ca-certificates >/dev/null 2>&1
    fi
    # Names resolve as here, localhost among them: the host's files as they
    # read (through any link), or a localhost of its own where the host has
    # no /etc/hosts. Written as new files, never through a link the system has.
    rm -f "$root/etc/hosts" "$root/etc/resolv.conf"
    if [ -r /etc/hosts ]; then
        cat /etc/hosts >"$root/etc/hosts"
    else
        printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    fi
    [ ! -r /etc/resolv.conf ] || cat /etc/resolv.conf >"$root/etc/resolv.conf"

    # The system's / is a mount point of its own.
    mount --bind "$root" "$root"
    mount_in() {
        local point=$root/$1
        shift
        mkdir -p "$point"
        mount "$@" "$point"
    }
    mount_in proc -t proc proc
    # A sysfs of its own where the namespace may make one (root may), the
    # host's otherwise.
    mount_in sys -t sysfs -o ro,nosuid,nodev,noexec sysfs 2>/dev/null || mount --rbind /sys "$root/sys"
    # A /dev of its own: the device nodes that programs open, bound from the
    # host's one by one (a namespace's root may not make device nodes), and
    # its own pseudo-terminals.
    mount_in dev -t tmpfs -o mode=0755,nosuid tmpfs
    # (The console too: autopkgtest's unshare backend binds it into its testbeds.)
    for node in null zero full random urandom tty console; do
        touch "$root/dev/$node"
        mount --bind "/dev/$node" "$root/dev/$node"
    done
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
    ln -s pts/ptmx "$root/dev/ptmx"
    mount_in dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
    mount_in dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
    mount_in tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs

    # A fresh clone of the commit checked out here, on a branch of the same
    # name (a kept system's clone is fetched into instead); or this checkout
    # itself.
    if [ -n "$here" ]; then
        mount_in "$PWD" --bind "$PWD"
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
    # The command's root is the system's through pivot_root, in a mount
    # namespace of its own, rather than chroot: the kernel lets no process in
    # a chroot make a user namespace, as sbuild and autopkgtest do. The
    # host's file systems are detached from it there; this process keeps
    # them, for --copy-out.
    # shellcheck disable=SC2016 # the system's shells expand them
    unshare --mount --propagation private -- sh -c 'cd "$1" && mkdir -p .host && pivot_root . .host &&
        cd / && umount --lazy /.host && rmdir /.host && shift && exec /usr/bin/env -i "$@"' \
        sh "$root" "${environment[@]}" /bin/sh -c 'cd "$0" && exec "$@"' "$clone" "$@" || status=$?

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
    # Whatever the command left running ends with this process, the first of
    # its PID namespace, and the system's mounts with the last of them.
    exit "$status"
fi

git rev-parse --verify --quiet HEAD >/dev/null || {
    say "the command runs on a clone of this checkout's commit: this is no git checkout"
    exit 1
}
# mmdebstrap to make the system and mount for the file systems it is given
# (a minimal Debian has neither); a normal user's namespaces take uidmap;
# pivot_root, to enter the system, is util-linux's up to Debian 13 and
# util-linux-extra's after.
needs=(mmdebstrap mount)
[ "$(id -u)" -eq 0 ] || needs+=(uidmap)
PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v pivot_root >/dev/null || needs+=(util-linux-extra)
flag_viewer_need "${needs[@]}"
flag_viewer_namespace_check on-debian.sh || exit 1
flag_viewer_trees_clean || true

# The run's tree: the system, unless it is kept elsewhere, and the temporary
# files of its making.
flag_viewer_tree_make parent "debian-$suite"
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
flag_viewer_tree_removed_on_exit "$parent"
if [ -n "$keep" ]; then
    root=$(realpath -m "$keep")
    mkdir -p "$(dirname "$root")"
    exec {lock}>>"$root.lock"
    flock "$lock"
    if [ -e "$root/etc/os-release" ]; then
        kept=$(sed -n 's/^VERSION_ID="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$root/etc/os-release")
        [ "$kept" = "$version_id" ] || {
            say "$root holds Debian ${kept:-testing}, not $release: name another folder for Debian $release"
            exit 1
        }
    fi
else
    root=$parent/root
fi

# The namespaces' first process, unshare, is killed when this script is, and
# with it everything in them; Ctrl-C or a SIGTERM ends them so, then this
# script. Killed outright, this script takes unshare with it: unshare gets
# SIGKILL as its parent dies (setpriv --pdeathsig), unless that parent had
# died already before it could ask for it, when it ends at once.
signalled=
# shellcheck disable=SC2317,SC2329 # run by the traps below (SC2329 in newer ShellChecks)
stop() {
    signalled=$1
    kill -KILL "$namespace" 2>/dev/null || true
}
trap 'stop 130' INT
trap 'stop 143' TERM
# shellcheck disable=SC2016 # the command line of the shell that checks its parent
setpriv --pdeathsig KILL -- bash -c '[ "$PPID" = "$0" ] && exec "$@"' "$$" "${flag_viewer_namespace[@]}" \
    "$PWD/tools/on-debian.sh" --in-namespace "$root" "$parent/tmp" "${arguments[@]}" <&0 &
namespace=$!
status=0
# (Quiet: bash would say it was killed, which is what was asked.)
wait "$namespace" 2>/dev/null || status=$?
# A wait cut short by a signal: reap what was killed.
while kill -0 "$namespace" 2>/dev/null; do
    wait "$namespace" 2>/dev/null || true
done
[ -z "$signalled" ] || status=$signalled
# The namespace's last processes end just after its first; the system is
# removed only once nothing holds its tree's lock.
flag_viewer_tree_unused "$parent" || exit 1

left=$(flag_viewer_mounts_under "$root")
if [ -n "$left" ]; then
    say "still mounted after the run, which must never be: ${left//$'\n'/ }"
    exit 1
fi
exit "$status"
