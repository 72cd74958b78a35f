#!/usr/bin/env python3
"""Draws the cost of one entry against the number of entries already in the
licence window, for the builder's AddEntry and for the window's "Make
License" (repaint included), from the JSON of builder_bench and
window_bench, as a PNG through gnuplot.

    plot_per_entry_cost.py BUILDER_JSON WINDOW_JSON PNG
"""
import json
import math
import pathlib
import subprocess
import sys
import tempfile


def medians(path, value):
    runs = json.load(open(path))["benchmarks"]
    points = {}
    for run in runs:
        if run.get("aggregate_name") == "median":
            points[int(run["run_name"].split("/")[1])] = value(run)
    return sorted(points.items())


def main():
    builder_json, window_json, png = sys.argv[1:4]
    add = medians(builder_json, lambda r: r["ns_per_entry"] * 1e6)  # microseconds
    make = medians(window_json, lambda r: r["real_time"])  # microseconds
    # A decade below the cheapest point and above the dearest, so no point
    # falls outside the plot.
    costs = [us for _, us in add + make]
    low = 10 ** math.floor(math.log10(min(costs)))
    high = 10 ** math.ceil(math.log10(max(costs)))
    with tempfile.TemporaryDirectory() as scratch:
        data = pathlib.Path(scratch)
        (data / "add").write_text("".join(f"{n} {us}\n" for n, us in add))
        (data / "make").write_text("".join(f"{n} {us}\n" for n, us in make))
        script = f"""
set terminal pngcairo size 900,540 font "DejaVu Sans,11"
set output "{png}"
set title "Cost of one entry against the entries already in the licence window"
set xlabel "entries in the window before the new one"
set ylabel "microseconds per entry (median)"
set logscale xy
set xrange [5:200000]
set grid
set key right center
set yrange [{low}:{high}]
plot "{data / 'make'}" using 1:2 with linespoints lw 2 pt 7 title "\\"Make License\\" in the window, repaint included", \\
     "{data / 'add'}" using 1:2 with linespoints lw 2 pt 5 title "CLicenseBuilder::AddEntry"
"""
        subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
