#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Benchmarks the viewer beside a baseline GLUT program that draws one quad,
# and prints a table of median, min and max for both and their ratio; the
# last rows weigh and time both compiled to web pages (./build.sh web).
#
#   ./bench.sh [--rounds N] [--build DIR] [--publish]
#
# --rounds   interleaved rounds of each measurement (default 15)
# --build    the build directory (default build/bench)
# --publish  also copy the plot to docs/performance.png, and the table into
#            docs/performance.md, between its two markers
#
# Everything runs on private X servers or in a headless browser; the user's
# display is never touched.
# The table, the plot and their data are left in DIR/results.
set -euo pipefail
cd "$(dirname "$0")"

rounds=15
build=build/bench
publish=false
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --publish) publish=true; shift ;;
    *) echo "usage: $0 [--rounds N] [--build DIR] [--publish]" >&2; exit 2 ;;
    esac
done
case "$rounds" in '' | *[!0-9]* | 0) echo "--rounds takes a positive number" >&2; exit 2 ;; esac

# shellcheck source=tools/deps.sh
. tools/deps.sh
flag_viewer_need "${FLAG_VIEWER_BUILD_PACKAGES[@]}" \
    xvfb xauth libgtest-dev libx11-dev libxtst-dev "${FLAG_VIEWER_BENCH_PACKAGES[@]}" \
    "${FLAG_VIEWER_WEB_PACKAGES[@]}" "${FLAG_VIEWER_WEB_TEST_PACKAGES[@]}" libpng-dev

# The programs' frames come from Mesa's software rasterizer whatever the
# machine has, so that the numbers compare across machines.
export LIBGL_ALWAYS_SOFTWARE=1

# The web pages' timing runs through the web tests' harness: their judge and
# their npm driver.
mapfile -t pages < <(./build.sh web --with-baseline)
# (A process substitution's failure does not stop the script: the pages it
# printed are the check.)
if [ ${#pages[@]} -ne 2 ] || [ ! -f "${pages[0]}" ] || [ ! -f "${pages[1]}" ]; then
    echo "bench.sh: the web pages did not build (./build.sh web --with-baseline)" >&2
    exit 1
fi
cmake --preset bench -B "$build" -DFLAG_VIEWER_WEB_DIR="$(dirname "${pages[0]}")" >/dev/null
cmake --build "$build" --target flag-viewer-bench flag-viewer-judge flag-viewer-web-test-driver \
    --parallel "$(nproc)" >/dev/null

bin=$(cd "$build" && pwd)
results=$bin/results
mkdir -p "$results"

# The in-process frames need room for two 2048 x 2048 windows side by side.
# Started by the tests' launcher, which ends it with this script.
exec {said}< <(exec bash tests/support/xvfb.sh --screen 4200x2100 --log "$results/xvfb.log")
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
read -r display _ <&"$said" || { echo "bench.sh: Xvfb did not start" >&2; exit 1; }
exec {said}<&-
display=:$display

renderer=$(DISPLAY=$display "$bin/bench/flag-viewer-frame-bench" --info)
machine="$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),\
 $(awk '$1 == "MemTotal:" { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo),\
 $(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r), $renderer"
{
    echo "machine: $machine"
    echo "rounds: $rounds"
    echo
} | tee "$results/table.md"

# Instructions of one frame, counted while the rest runs: llvmpipe
# rasterises on the drawing thread (LP_NUM_THREADS=0), so the count is the
# same from run to run.
frames=100
counting=()
for subject in viewer baseline; do
    DISPLAY=$display LP_NUM_THREADS=0 valgrind --tool=callgrind \
        --callgrind-out-file="$results/callgrind.$subject" \
        "$bin/bench/flag-viewer-frame-bench" --frames "$frames" --subject "$subject" \
        >"$results/callgrind.$subject.log" 2>&1 &
    counting+=($!)
done

"$bin/bench/flag-viewer-bench-driver" --viewer "$bin/flag-viewer" \
    --baseline "$bin/bench/flag-viewer-baseline" \
    --swap-counter "$bin/bench/libflag-viewer-swapcount.so" \
    --rounds "$rounds" --idle-rounds "$((rounds < 3 ? rounds : 3))" --out "$results" |
    tee -a "$results/table.md"

DISPLAY=$display "$bin/bench/flag-viewer-frame-bench" --data "$results/frames.dat" \
    --benchmark_repetitions="$rounds" --benchmark_min_time=0.1 \
    --benchmark_enable_random_interleaving=true | tee -a "$results/table.md"

wait "${counting[@]}"
instructions() {
    sed -n 's/^summary: //p' "$results/callgrind.$1.1"
}
viewer_ir=$(instructions viewer)
baseline_ir=$(instructions baseline)
awk -v v="$viewer_ir" -v b="$baseline_ir" -v n="$frames" 'BEGIN {
    pv = v / n / 1000; pb = b / n / 1000
    printf "| instructions of one frame at 300 x 266 (thousands, callgrind) | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.3f | - |\n",
        pv, pv, pv, pb, pb, pb, pv / pb
}' | tee -a "$results/table.md"

# The web pages, each loaded afresh in each of the web tests' browser engines,
# with software WebGL.
FLAG_VIEWER_JUDGE=$bin/tests/web/flag-viewer-judge NODE_PATH=$bin/tests/web/npm/node_modules \
    node bench/web_bench.js --viewer "$(dirname "${pages[0]}")" --baseline "$(dirname "${pages[1]}")" \
    --rounds "$rounds" | tee -a "$results/table.md"

gnuplot -e "dir='$results'; out='$results/performance.png'" bench/plot.gp
echo
echo "table, plot and data: $results"
if $publish; then
    cp "$results/performance.png" docs/performance.png
    notes=docs/performance.md
    begin="<!-- From here to its end marker, ./bench.sh --publish writes the run. -->"
    end="<!-- The end of what ./bench.sh --publish writes. -->"
    {
        echo "From \`./bench.sh --publish\` on $(date -u +%F), at commit" \
            "$(git describe --always --dirty 2>/dev/null || echo '(none)'), $rounds rounds; $machine."
        echo
        grep '^|' "$results/table.md"
    } >"$results/published.md"
    awk -v begin="$begin" -v end="$end" -v run="$results/published.md" '
        $0 == end { skip = 0; found++ }
        !skip { print }
        $0 == begin { while ((getline line < run) > 0) print line; skip = 1; found++ }
        END { exit found == 2 ? 0 : 1 }' "$notes" >"$results/performance.md" ||
        { echo "bench.sh: $notes lacks the markers of the run's place" >&2; exit 1; }
    cp "$results/performance.md" "$notes"
    echo "plot copied to docs/performance.png, and the table to $notes"
fi
