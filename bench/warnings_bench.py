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
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent


def cpu_seconds(command, env, messages):
    """Runs `command` with standard error into the file `messages`; returns
    the CPU time it used, user and system."""
    with open(messages, "wb") as err:
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command} failed:\n{pathlib.Path(messages).read_text()[-2000:]}")
    return usage.ru_utime + usage.ru_stime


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


def instructions(command, env, scratch):
    """Instructions executed by `command`, counted by callgrind."""
    out = scratch / "callgrind.out"
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *command],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for line in out.read_text().splitlines():
        if line.startswith("summary:") or line.startswith("totals:"):
            return int(line.split()[1])
    sys.exit("callgrind wrote no totals")


def inputs(scratch, count):
    """The clean input and the one that warns, of `count` entries each."""
    made = {}
    for which, extra in (("clean", ["--clean"]), ("warning", [])):
        path = scratch / f"{which}-{count}.jsonl"
        subprocess.run([sys.executable, HERE / "make_input.py", str(count), path, "--warn-every",
                        "4", *extra], check=True)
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
        env = dict(os.environ, XDG_CONFIG_HOME=str(scratch / "config"),
                   XDG_DATA_HOME=str(scratch / "data"))
        env.pop("PELLAM_REGISTER", None)
        batch = inputs(scratch, args.count)
        made, messages = scratch / "made.lic", scratch / "messages.txt"
        command = {which: [args.cli, "make", "--input", str(path), "-o", str(made), "--yes",
                           "--no-record"]
                   for which, path in batch.items()}

        times = {"clean": [], "warning": []}
        for i in range(args.runs):
            order = ["clean", "warning"] if i % 2 == 0 else ["warning", "clean"]
            for which in order:
                times[which].append(cpu_seconds(command[which], env, messages))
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
            small = inputs(scratch, args.callgrind)
            counted = {which: instructions(
                [args.cli, "make", "--input", str(path), "-o", str(made), "--yes",
                 "--no-record"], env, scratch)
                for which, path in small.items()}
            result.update(callgrind_entries=args.callgrind,
                          clean_instructions=counted["clean"],
                          warning_instructions=counted["warning"])
            print(f"Instructions (callgrind) for {args.callgrind:,} entries: "
                  f"{counted['warning'] / args.callgrind:.0f} per entry with warnings, "
                  f"{counted['clean'] / args.callgrind:.0f} clean; "
                  f"ratio {counted['warning'] / counted['clean']:.2f}")

    if args.json:
        pathlib.Path(args.json).write_text(json.dumps(result, indent=1))


if __name__ == "__main__":
    main()
