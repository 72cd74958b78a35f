#!/usr/bin/env python3
"""The register's queries against its size, and recording against composing,
side by side in one run.

Fills a register of SMALL and one of BIG records with bench/register_fill
(kept in SCRATCH between runs, for the same day), each with exactly 100
licences expiring within 30 days and a licence file of 1,000 entries. Then
runs `pellam-cli issued --expiring-within 30` and `pellam-cli verify FILE`
on both in turns, RUNS times each, and reports the median wall times and the
ratio big/small (aim: under 3), and the instructions of one run of each
(callgrind), which do not depend on the load. Last, bench/record_bench:
composing 100,000 entries against composing and recording them in one batch
(median CPU time of REPETITIONS runs, and instructions per entry on 10,000
entries).

    register_bench.py PELLAM_CLI REGISTER_FILL RECORD_BENCH [--small 1000]
                      [--big 1000000] [--runs 7] [--repetitions 5]
                      [--scratch DIR] [--json FILE]
"""
import argparse
import datetime
import json
import pathlib
import statistics
import subprocess
import tempfile
import time

import benchtools

# The exit statuses of a run that worked: verify exits 1, since the file holds
# changed and never-issued entries.
PASSED = (0, 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("fill")
    parser.add_argument("record")
    parser.add_argument("--small", type=int, default=1000)
    parser.add_argument("--big", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--scratch")
    parser.add_argument("--json")
    args = parser.parse_args()

    scratch = pathlib.Path(args.scratch or tempfile.mkdtemp(prefix="register_bench-"))
    scratch.mkdir(parents=True, exist_ok=True)
    today = datetime.date.today().isoformat()
    registers = {}
    for size in (args.small, args.big):
        db, lic = scratch / f"register-{size}-{today}.db", scratch / f"returned-{size}.lic"
        if not db.exists() or not lic.exists():
            for old in scratch.glob(f"register-{size}-*"):
                old.unlink()
            start = time.perf_counter()
            subprocess.run([args.fill, str(db), str(size), today, str(lic)], check=True)
            print(f"Filled a register of {size:,} records in "
                  f"{time.perf_counter() - start:.0f} s ({db.stat().st_size / (1 << 20):.0f} MiB)")
        registers[size] = (db, lic)

    def env(size):
        return benchtools.environment(scratch, registers[size][0])

    commands = {
        "issued --expiring-within 30": lambda size: [args.cli, "issued", "--expiring-within",
                                                     "30"],
        "verify of 1,000 entries": lambda size: [args.cli, "verify", str(registers[size][1])],
    }
    result = {"small": args.small, "big": args.big, "runs": args.runs}
    for label, command in commands.items():
        times = benchtools.alternate(
            args.runs, [args.small, args.big],
            lambda size, _: benchtools.run(command(size), env(size), ok=PASSED).wall)
        small, big = (statistics.median(times[s]) for s in (args.small, args.big))
        counts = {size: benchtools.instructions(command(size), scratch, env(size), ok=PASSED)
                  for size in (args.small, args.big)}
        result[label] = {"small_s": small, "big_s": big, "ratio": big / small,
                         "small_instructions": counts[args.small],
                         "big_instructions": counts[args.big],
                         "instruction_ratio": counts[args.big] / counts[args.small]}
        print(f"{label}, median of {args.runs} alternating runs: {small * 1000:.0f} ms with "
              f"{args.small:,} records, {big * 1000:.0f} ms with {args.big:,}; ratio "
              f"{big / small:.2f} (aim: under 3); instructions {counts[args.small]:,} and "
              f"{counts[args.big]:,}, ratio {counts[args.big] / counts[args.small]:.2f}")

    # Recording against composing, both in one process.
    out = scratch / "record.json"
    subprocess.run([args.record, "--benchmark_filter=/100000/",
                    f"--benchmark_repetitions={args.repetitions}",
                    "--benchmark_report_aggregates_only=true", f"--benchmark_out={out}",
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    runs = json.loads(out.read_text())["benchmarks"]
    median = {r["run_name"].split("/")[0]: r["cpu_time"] for r in runs
              if r.get("aggregate_name") == "median"}
    compose, record = median["BM_Compose"], median["BM_ComposeAndRecord"]
    per_entry = {}
    for name, pattern in (("BM_Compose", "*BM_Compose(*"),
                          ("BM_ComposeAndRecord", "*BM_ComposeAndRecord(*")):
        counted = benchtools.instructions([args.record, f"--benchmark_filter={name}/10000/"],
                                          scratch, collect=pattern)
        per_entry[name] = counted / (3 * 10000)
    result["record"] = {"compose_ms": compose, "compose_and_record_ms": record,
                        "ratio": record / compose,
                        "compose_instructions_per_entry": per_entry["BM_Compose"],
                        "compose_and_record_instructions_per_entry":
                            per_entry["BM_ComposeAndRecord"]}
    print(f"100,000 entries, median CPU time of {args.repetitions}: {compose:.0f} ms composed, "
          f"{record:.0f} ms composed and recorded in one batch; ratio {record / compose:.1f}; "
          f"instructions per entry {per_entry['BM_Compose']:.0f} and "
          f"{per_entry['BM_ComposeAndRecord']:.0f}")

    benchtools.write_json(args.json, result)


if __name__ == "__main__":
    main()
