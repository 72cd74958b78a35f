#!/usr/bin/env python3
"""`make --input IN -o OUT` recording into the register against the same run
with --no-record, side by side in one run.

Writes COUNT generated JSON Lines entries (bench/make_input.py), then runs
make with recording (into a fresh register each time, so that every run
records COUNT new records) and with --no-record in turns, RUNS times each.
Reports the median wall time of each and their ratio, and with --callgrind N
the instructions of both on N entries (stable where wall time is not), with
what recording costs per entry.

    make_record_bench.py PELLAM_CLI [--count 100000] [--runs 7]
                         [--callgrind 10000] [--json FILE]
"""
import argparse
import pathlib
import statistics
import tempfile

import benchtools


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--callgrind", type=int, default=0)
    parser.add_argument("--json")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="make_record_bench-") as name:
        scratch = pathlib.Path(name)
        register = scratch / "register.db"
        env = benchtools.environment(scratch, register)

        def fresh_register():
            for suffix in ("", "-wal", "-shm"):
                pathlib.Path(str(register) + suffix).unlink(missing_ok=True)

        made = scratch / "made.lic"

        def commands(entries):
            make = [args.cli, "make", "--input", str(entries), "-o", str(made), "--yes"]
            return {"record": make, "no-record": make + ["--no-record"]}

        source = scratch / "entries.jsonl"
        benchtools.make_input(args.count, source)
        timed = commands(source)

        def measure(which, _):
            fresh_register()
            return benchtools.run(timed[which], env).wall

        times = benchtools.alternate(args.runs, ["record", "no-record"], measure)
        result = {"entries": args.count, "runs": args.runs,
                  "record_s": statistics.median(times["record"]),
                  "no_record_s": statistics.median(times["no-record"])}
        result["ratio"] = result["record_s"] / result["no_record_s"]
        print(f"make --input of {args.count:,} entries to a file, median of {args.runs} "
              f"alternating runs: {result['record_s']:.2f} s recording, "
              f"{result['no_record_s']:.2f} s with --no-record; ratio {result['ratio']:.2f} "
              f"(aim: under 2)")

        if args.callgrind:
            small = scratch / "small.jsonl"
            benchtools.make_input(args.callgrind, small)
            counted = {}
            for which, command in commands(small).items():
                fresh_register()
                counted[which] = benchtools.instructions(command, scratch, env)
            n = args.callgrind
            result.update(callgrind_entries=n, record_instructions=counted["record"],
                          no_record_instructions=counted["no-record"])
            print(f"Instructions (callgrind) for {n:,} entries: "
                  f"{counted['record'] / n:.0f} per entry recording, "
                  f"{counted['no-record'] / n:.0f} with --no-record "
                  f"(recording adds {(counted['record'] - counted['no-record']) / n:.0f}); "
                  f"ratio {counted['record'] / counted['no-record']:.2f}")

    benchtools.write_json(args.json, result)


if __name__ == "__main__":
    main()
