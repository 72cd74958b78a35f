#!/usr/bin/env python3
"""`make -o` of a batch where a quarter of the entries warn, against the same
batch without warnings, side by side in one run.

Writes COUNT JSON Lines entries twice with bench/make_input.py: once clean,
once with every fourth entry's expiration given a two-digit year (which
`make` warns about and writes all the same; the two inputs differ in those
two digits alone). Runs `pellam-cli make --input IN -o OUT --yes` on each in
turns, RUNS times, with standard error going to a file, and reports the
median CPU time (user and system) of each and their ratio; the write calls
(and writev) of one run of each (counted by strace, when it is there); and with
--callgrind N the instructions of each on inputs of N entries (stable where
time is not).

    warnings_bench.py PELLAM_CLI [--count 1000000] [--runs 7]
                      [--callgrind 100000] [--json FILE]
"""
import argparse
import pathlib
import shutil
import statistics
import subprocess
import tempfile

import benchtools


def write_calls(command, env, scratch, messages):
    """The write and writev calls of one run of `command`, counted by strace,
    with standard error into the file `messages`."""
    out = scratch / "strace.out"
    with open(messages, "wb") as err:
        subprocess.run(["strace", "-f", "-c", "-e", "trace=write,writev", "-o", str(out),
                        *command], env=env, check=True, stdout=subprocess.DEVNULL, stderr=err)
    calls = 0
    for line in out.read_text().splitlines():
        fields = line.split()
        if fields and fields[-1] in ("write", "writev"):
            calls += int(fields[3])
    return calls


def inputs(scratch, count):
    """The clean input and the one that warns, of `count` entries each."""
    made = {}
    for which, extra in (("clean", ["--clean"]), ("warning", [])):
        path = scratch / f"{which}-{count}.jsonl"
        benchtools.make_input(count, path, "--warn-every", "4", *extra)
        made[which] = path
    return made


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--count", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--callgrind", type=int, default=0)
    parser.add_argument("--json")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="warnings_bench-") as name:
        scratch = pathlib.Path(name)
        # make records what it writes: into a register of the scratch folder,
        # never the user's.
        env = benchtools.environment(scratch)
        made, messages = scratch / "made.lic", scratch / "messages.txt"

        def commands(batch):
            return {which: [args.cli, "make", "--input", str(path), "-o", str(made), "--yes",
                            "--no-record"]
                    for which, path in batch.items()}

        command = commands(inputs(scratch, args.count))
        times = benchtools.alternate(
            args.runs, ["clean", "warning"],
            lambda which, _: benchtools.run(command[which], env, messages).cpu)
        warnings = sum(1 for line in open(messages, "rb") if b"warning:" in line)
        result = {
            "entries": args.count,
            "warnings": warnings,
            "runs": args.runs,
            "clean_cpu_s": statistics.median(times["clean"]),
            "warning_cpu_s": statistics.median(times["warning"]),
        }
        result["ratio"] = result["warning_cpu_s"] / result["clean_cpu_s"]
        print(f"make -o of {args.count:,} entries, {warnings:,} of which warn, against the same "
              f"batch clean; median CPU time of {args.runs} alternating runs: "
              f"{result['warning_cpu_s']:.2f} s against {result['clean_cpu_s']:.2f} s; "
              f"ratio {result['ratio']:.2f} (aim: under 1.3)")

        if shutil.which("strace"):
            writes = {which: write_calls(command[which], env, scratch, messages)
                      for which in command}
            result.update(clean_writes=writes["clean"], warning_writes=writes["warning"])
            print(f"write and writev calls of one run: {writes['warning']:,} with warnings, "
                  f"{writes['clean']:,} clean")

        if args.callgrind:
            counted = {which: benchtools.instructions(small, scratch, env)
                       for which, small in commands(inputs(scratch, args.callgrind)).items()}
            result.update(callgrind_entries=args.callgrind,
                          clean_instructions=counted["clean"],
                          warning_instructions=counted["warning"])
            print(f"Instructions (callgrind) for {args.callgrind:,} entries: "
                  f"{counted['warning'] / args.callgrind:.0f} per entry with warnings, "
                  f"{counted['clean'] / args.callgrind:.0f} clean; "
                  f"ratio {counted['warning'] / counted['clean']:.2f}")

    benchtools.write_json(args.json, result)


if __name__ == "__main__":
    main()
