#!/usr/bin/env python3
"""`pellam-cli make` killed (SIGKILL) at random moments while it writes large
batches: afterwards every licence file that exists has all its entries known
to the register (`verify` says each was issued), and the next command settles
what the killed runs left pending, so that no record stays pending.

Each run writes a batch of its own entries to one of a few files, replacing
what an earlier run wrote there, or, with a `file` key, to several files at
once. The moment of the kill is drawn from the whole length of an unkilled
run, so that runs die before the register is open, while they compose, after
the entries are recorded as pending, and after their files are in place.

    kill_test.py PELLAM_CLI [RUNS]
"""
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

ENTRIES = 4000


def batch(path, run, files):
    """A JSON Lines batch of ENTRIES entries named after `run`; with several
    `files`, the entries go to them in turn."""
    with open(path, "w") as out:
        for i in range(ENTRIES):
            entry = {"feature": f"r{run}e{i}", "type": "node-locked", "hostId": "0a0b0c0d",
                     "expiration": "5-mar-2030", "vendorName": "acme", "port": "",
                     "daemonPath": ""}
            if files:
                entry["file"] = files[i % len(files)]
                entry["customer"] = f"customer {i % len(files)}"
            out.write(json.dumps(entry) + "\n")


def fail(message):
    sys.exit(f"FAIL: {message}")


def main():
    cli = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 24
    rng = random.Random(int(os.environ.get("KILL_TEST_SEED", time.time_ns())))
    with tempfile.TemporaryDirectory(prefix="kill_test-") as folder:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   PELLAM_REGISTER=os.path.join(folder, "register.db"))
        out_dir = os.path.join(folder, "out")
        os.mkdir(out_dir)

        def make(run, output, files):
            source = os.path.join(folder, f"batch{run}.jsonl")
            batch(source, run, files)
            return subprocess.Popen([cli, "make", "--input", source, "-o", output, "--yes"],
                                    cwd=out_dir, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)

        several_files = ["b.lic", "sub/c.lic", "d.lic"]
        # Unkilled runs give the lengths the kills are drawn from.
        length = {}
        for run, files in ((-1, []), (-2, several_files)):
            start = time.monotonic()
            first = make(run, "a.lic", files)
            _, err = first.communicate()
            if first.returncode != 0:
                fail(f"an unkilled make exited {first.returncode}: {err.decode()}")
            length[bool(files)] = time.monotonic() - start

        killed = 0
        for run in range(1, runs + 1):
            several = run % 3 == 0
            files = several_files if several else []
            process = make(run, rng.choice(["a.lic", "b.lic", "e.lic"]), files)
            time.sleep(rng.uniform(0, length[several] * 1.3))
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
                killed += 1
            process.communicate()

        licences = sorted(os.path.relpath(os.path.join(top, name), out_dir)
                          for top, _, names in os.walk(out_dir) for name in names)
        if not licences:
            fail("no licence file was written")
        # verify opens the register, which settles what killed runs left.
        done = subprocess.run([cli, "verify", "--json", *licences], cwd=out_dir, env=env,
                              capture_output=True, text=True)
        verdicts = [json.loads(line) for line in done.stdout.splitlines()]
        unknown = [v for v in verdicts if v["verdict"] != "issued"]
        if done.returncode != 0 or unknown or not verdicts:
            fail(f"verify exited {done.returncode} with {len(unknown)} of {len(verdicts)} "
                 f"entries not issued, e.g. {unknown[:1]}; {done.stderr}")
        listed = subprocess.run([cli, "issued", "--json"], cwd=out_dir, env=env,
                                capture_output=True, text=True, check=True)
        states = {}
        for line in listed.stdout.splitlines():
            state = json.loads(line)["state"]
            states[state] = states.get(state, 0) + 1
        if "pending" in states:
            fail(f"records still pending after the next command: {states}")
        print(f"{runs} runs, {killed} killed; {len(licences)} licence files with "
              f"{len(verdicts)} entries, every one issued; the register's records: {states}")


if __name__ == "__main__":
    main()
