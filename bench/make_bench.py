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
import json
import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent


def run(command, env):
    """Runs `command`; returns (seconds, max RSS in bytes). What it says on
    standard error (make's warnings about the input) is shown only when it
    fails."""
    with tempfile.TemporaryFile() as messages:
        start = time.perf_counter()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=messages)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            messages.seek(0)
            sys.stderr.write(messages.read().decode(errors="replace"))
            sys.exit(f"{command[0]} failed with exit status {process.returncode}")
    return seconds, usage.ru_maxrss * 1024


def instructions(command, env, scratch):
    """Instructions executed by `command`, counted by callgrind."""
    out = scratch / "callgrind.out"
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *command],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for line in out.read_text().splitlines():
        if line.startswith("summary:") or line.startswith("totals:"):
            return int(line.split()[1])
    sys.exit("callgrind wrote no totals")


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
        env = dict(os.environ, XDG_CONFIG_HOME=str(scratch / "config"),
                   XDG_DATA_HOME=str(scratch / "data"))
        env.pop("PELLAM_REGISTER", None)
        source = scratch / "entries.jsonl"
        subprocess.run([sys.executable, HERE / "make_input.py", str(args.count), source],
                       check=True)
        input_size = source.stat().st_size
        made, floor = scratch / "made.lic", scratch / "floor.lic"
        # make alone: what recording adds is bench/make_record_bench.py's.
        make = [args.cli, "make", "--input", str(source), "-o", str(made), "--yes", "--no-record"]
        bare = [args.floor, str(source), str(floor)]

        times = {"make": [], "floor": []}
        rss = {"make": 0, "floor": 0}
        for i in range(args.runs):
            order = [("make", make), ("floor", bare)]
            if i % 2:
                order.reverse()
            for which, command in order:
                seconds, peak = run(command, env)
                times[which].append(seconds)
                rss[which] = max(rss[which], peak)
        if not filecmp.cmp(made, floor, shallow=False):
            sys.exit("make and its floor wrote different bytes")
        output_size = made.stat().st_size

        result = {
            "entries": args.count,
            "input_bytes": input_size,
            "output_bytes": output_size,
            "runs": args.runs,
            "make_s": statistics.median(times["make"]),
            "floor_s": statistics.median(times["floor"]),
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
            subprocess.run([sys.executable, HERE / "make_input.py", str(args.callgrind), small],
                           check=True)
            made_instr = instructions(
                [args.cli, "make", "--input", str(small), "-o", str(made), "--yes", "--no-record"],
                env, scratch)
            floor_instr = instructions([args.floor, str(small), str(floor)], env, scratch)
            result.update(callgrind_entries=args.callgrind, make_instructions=made_instr,
                          floor_instructions=floor_instr)
            print(f"Instructions (callgrind) for {args.callgrind:,} entries: "
                  f"{made_instr / args.callgrind:.0f} per entry for make, "
                  f"{floor_instr / args.callgrind:.0f} for the floor; "
                  f"ratio {made_instr / floor_instr:.2f}")

    if args.json:
        pathlib.Path(args.json).write_text(json.dumps(result, indent=1))


if __name__ == "__main__":
    main()
