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
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent


def run(command, env):
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        sys.exit(f"{command[0]} failed with exit status {done.returncode}")
    return seconds


def instructions(command, env, scratch):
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
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--callgrind", type=int, default=0)
    parser.add_argument("--json")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="make_record_bench-") as name:
        scratch = pathlib.Path(name)
        register = scratch / "register.db"
        env = dict(os.environ, XDG_CONFIG_HOME=str(scratch / "config"),
                   PELLAM_REGISTER=str(register))

        def fresh_register():
            for suffix in ("", "-wal", "-shm"):
                pathlib.Path(str(register) + suffix).unlink(missing_ok=True)

        source = scratch / "entries.jsonl"
        subprocess.run([sys.executable, HERE / "make_input.py", str(args.count), source],
                       check=True)
        made = scratch / "made.lic"
        make = [args.cli, "make", "--input", str(source), "-o", str(made), "--yes"]
        commands = {"record": make, "no-record": make + ["--no-record"]}

        times = {"record": [], "no-record": []}
        for i in range(args.runs):
            order = ["record", "no-record"] if i % 2 == 0 else ["no-record", "record"]
            for which in order:
                fresh_register()
                times[which].append(run(commands[which], env))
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
            subprocess.run([sys.executable, HERE / "make_input.py", str(args.callgrind), small],
                           check=True)
            counted = {}
            for which in ("record", "no-record"):
                fresh_register()
                command = [args.cli, "make", "--input", str(small), "-o", str(made), "--yes"]
                if which == "no-record":
                    command.append("--no-record")
                counted[which] = instructions(command, env, scratch)
            n = args.callgrind
            result.update(callgrind_entries=n, record_instructions=counted["record"],
                          no_record_instructions=counted["no-record"])
            print(f"Instructions (callgrind) for {n:,} entries: "
                  f"{counted['record'] / n:.0f} per entry recording, "
                  f"{counted['no-record'] / n:.0f} with --no-record "
                  f"(recording adds {(counted['record'] - counted['no-record']) / n:.0f}); "
                  f"ratio {counted['record'] / counted['no-record']:.2f}")

    if args.json:
        pathlib.Path(args.json).write_text(json.dumps(result, indent=1))


if __name__ == "__main__":
    main()
