#!/usr/bin/env python3
"""`make -o` against its floor, side by side in one run.

Writes COUNT generated JSON Lines entries to a scratch directory, then runs
`pellam-cli make --input IN -o OUT` and bench/make_floor (the same input
parsed with simdjson, the same bytes written) in turns, RUNS times each, so
that whatever else the machine does weighs on both alike. Reports the median
wall time and the largest peak memory (max RSS) of each, checks that both
wrote the same bytes, and with --callgrind N counts the instructions of both
on an input of N entries (stable where wall time is not).

    make_bench.py PELLAM_CLI MAKE_FLOOR [--count 1000000] [--runs 7]
                  [--callgrind 100000] [--json FILE]
"""
import argparse
import filecmp
import pathlib
import statistics
import sys
import tempfile

import benchtools


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("floor")
    parser.add_argument("--count", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--callgrind", type=int, default=0)
    parser.add_argument("--json")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="make_bench-") as name:
        scratch = pathlib.Path(name)
        # make records what it writes: into a register of the scratch folder,
        # never the user's.
        env = benchtools.environment(scratch)
        source = scratch / "entries.jsonl"
        benchtools.make_input(args.count, source)
        input_size = source.stat().st_size
        made, floor = scratch / "made.lic", scratch / "floor.lic"

        def commands(entries):
            # make alone: what recording adds is bench/make_record_bench.py's.
            return {"make": [args.cli, "make", "--input", str(entries), "-o", str(made), "--yes",
                             "--no-record"],
                    "floor": [args.floor, str(entries), str(floor)]}

        timed = commands(source)
        runs = benchtools.alternate(args.runs, ["make", "floor"],
                                    lambda which, _: benchtools.run(timed[which], env))
        if not filecmp.cmp(made, floor, shallow=False):
            sys.exit("make and its floor wrote different bytes")
        output_size = made.stat().st_size
        rss = {which: max(run.max_rss for run in runs[which]) for which in runs}

        result = {
            "entries": args.count,
            "input_bytes": input_size,
            "output_bytes": output_size,
            "runs": args.runs,
            "make_s": statistics.median(run.wall for run in runs["make"]),
            "floor_s": statistics.median(run.wall for run in runs["floor"]),
            "make_rss": rss["make"],
            "floor_rss": rss["floor"],
        }
        result["ratio"] = result["make_s"] / result["floor_s"]
        mb = 1 << 20
        print(f"make -o of {args.count:,} JSON Lines entries ({input_size / mb:.0f} MiB in, "
              f"{output_size / mb:.0f} MiB out), median of {args.runs} alternating runs: "
              f"{result['make_s']:.2f} s for make, {result['floor_s']:.2f} s for the floor; "
              f"ratio {result['ratio']:.2f} (aim: under 1.5)")
        limit = input_size + 32 * mb
        print(f"Peak memory (max RSS): {rss['make'] / mb:.0f} MiB for make, "
              f"{rss['floor'] / mb:.0f} MiB for the floor; make's limit is the input's size "
              f"plus 32 MiB, {limit / mb:.0f} MiB ({'within' if rss['make'] <= limit else 'OVER'})")

        if args.callgrind:
            small = scratch / "small.jsonl"
            benchtools.make_input(args.callgrind, small)
            counted = {which: benchtools.instructions(command, scratch, env)
                       for which, command in commands(small).items()}
            result.update(callgrind_entries=args.callgrind, make_instructions=counted["make"],
                          floor_instructions=counted["floor"])
            print(f"Instructions (callgrind) for {args.callgrind:,} entries: "
                  f"{counted['make'] / args.callgrind:.0f} per entry for make, "
                  f"{counted['floor'] / args.callgrind:.0f} for the floor; "
                  f"ratio {counted['make'] / counted['floor']:.2f}")

    benchtools.write_json(args.json, result)


if __name__ == "__main__":
    main()
