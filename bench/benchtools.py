"""What the benchmark scripts of this folder share: running a program and
measuring it, counting its instructions with callgrind, taking turns between
the programs compared, their input and their environment, and the JSON file of
their figures.

The scripts run as `python3 bench/NAME.py`, so this folder is on their path.
"""
import collections
import json
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent

# How much of a failed program's standard error is shown: the end, where it
# says why it stopped (make's warnings about a large input come before).
SHOWN_OF_MESSAGES = 4000

# What one run took: wall time and CPU time (user and system) in seconds, and
# the peak memory (max RSS) in bytes.
Measured = collections.namedtuple("Measured", "wall cpu max_rss")


def _fail(command, status, messages=b""):
    sys.stderr.write(messages[-SHOWN_OF_MESSAGES:].decode(errors="replace"))
    sys.exit(f"{shlex.join(str(word) for word in command)} failed with exit status {status}")


def run(command, env=None, messages=None, ok=(0,)):
    """Runs `command` with its standard output thrown away and its standard
    error into the file `messages` (a scratch file when None); returns what
    it took. When its exit status is not one of `ok`, shows the end of its
    standard error and exits."""
    with open(messages, "w+b") if messages else tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode not in ok:
            err.seek(0)
            _fail(command, process.returncode, err.read())
    return Measured(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024)


def instructions(command, scratch, env=None, collect=None, ok=(0,)):
    """Instructions executed by `command`, counted by callgrind (within the
    functions that match `collect` alone, when it is given); callgrind's file
    goes to the folder `scratch`."""
    out = pathlib.Path(scratch) / "callgrind.out"
    options = [f"--callgrind-out-file={out}"]
    if collect:
        options.append(f"--toggle-collect={collect}")
    done = subprocess.run(["valgrind", "--tool=callgrind", *options, *command], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode not in ok:
        _fail(["valgrind", *command], done.returncode)
    for line in out.read_text().splitlines():
        if line.startswith("summary:") or line.startswith("totals:"):
            return int(line.split()[1])
    sys.exit("callgrind wrote no totals")


def alternate(runs, names, measure):
    """`measure(name, round)` of each of `names`, `runs` rounds, in turns
    whose order is reversed every other round, so that whatever else the
    machine does weighs on all alike. Returns each name's figures, round by
    round."""
    figures = {name: [] for name in names}
    for i in range(runs):
        for name in names if i % 2 == 0 else reversed(names):
            figures[name].append(measure(name, i))
    return figures


def make_input(count, path, *options):
    """Writes `count` JSON Lines entries to `path` with bench/make_input.py
    (`options` are its own)."""
    subprocess.run([sys.executable, HERE / "make_input.py", str(count), path, *options],
                   check=True)


def environment(scratch, register=None):
    """The environment of pellam-cli in a benchmark: its settings in the
    folder `scratch`, its register at `register`, or when None in `scratch`
    as well; never the user's."""
    env = dict(os.environ, XDG_CONFIG_HOME=str(pathlib.Path(scratch) / "config"))
    if register is None:
        env["XDG_DATA_HOME"] = str(pathlib.Path(scratch) / "data")
        env.pop("PELLAM_REGISTER", None)
    else:
        env["PELLAM_REGISTER"] = str(register)
    return env


def write_json(path, result):
    """Writes the figures `result` to the file `path`, when one is named."""
    if path:
        pathlib.Path(path).write_text(json.dumps(result, indent=1))
