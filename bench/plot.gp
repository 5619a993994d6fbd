# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The benchmarks' plot, from the data files bench.sh leaves in its results:
#   gnuplot -e "dir='RESULTS'; out='FILE.png'" bench/plot.gp
# frames.dat: pixels, then median, min and max of the viewer and the baseline
# (microseconds per frame); startup.dat, key.dat, drag.dat: quantile, viewer,
# baseline (milliseconds).

set terminal pngcairo size 1400,1000 font "sans,11"
set output out
set multiplot layout 2,2 title "flag-viewer beside the one-quad baseline (medians; bars from min to max)"
set grid
set key top left

set title "one frame in-process: display handler + glFinish"
set xlabel "window pixels (millions)"
set ylabel "microseconds"
plot dir."/frames.dat" using ($1/1e6):2:3:4 with yerrorlines lw 2 pt 7 title "viewer", \
     "" using ($1/1e6):5:6:7 with yerrorlines lw 2 pt 5 title "baseline"

set title "one frame: viewer / baseline"
set ylabel "ratio of medians"
set yrange [0:1.8]
set key bottom right
plot dir."/frames.dat" using ($1/1e6):($2/$5) with linespoints lw 2 pt 7 title "viewer / baseline", \
     1.5 with lines dt 2 lw 1 title "target 1.5"
set yrange [*:*]

set title "start-up: process start to the complete first frame"
set xlabel "milliseconds"
set ylabel "fraction of runs at or below"
set yrange [0:1]
set key bottom right
plot dir."/startup.dat" using 2:1 with steps lw 2 title "viewer", \
     "" using 3:1 with steps lw 2 title "baseline"

set title "input to picture: XTest event to changed pixels"
set xlabel "milliseconds"
set logscale x
plot dir."/key.dat" using 2:1 with steps lw 2 title "arrow key, viewer", \
     "" using 3:1 with steps lw 2 title "arrow key, baseline", \
     dir."/drag.dat" using 2:1 with steps lw 2 dt 2 title "drag step, viewer", \
     "" using 3:1 with steps lw 2 dt 2 title "drag step, baseline"

unset multiplot
