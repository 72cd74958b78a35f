#!/usr/bin/env python3
"""The questions of `pellam-cli make -o` on a real pseudo-terminal.

Runs the program on a new terminal, as a person would from a shell, waits
for its question, types an answer (or Ctrl-D, or Ctrl-C) and checks the exit
status and the file; then runs it without a terminal, where the question is
refused at once.

    question_test.py PELLAM_CLI
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

ENTRY = ["make", "--feature", "a", "--permanent"]
WRITTEN = b"FEATURE a unknown 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n"
OLD = b"old licence\r\n"
# Generous: the program answers in milliseconds, but a busy machine or a
# sanitizer build may be slow to start it.
PATIENCE = 120


def read_until(fd, wanted, transcript):
    """Reads the terminal until `wanted` shows (or, with None, until the
    program has closed it); returns what it wrote."""
    deadline = time.monotonic() + PATIENCE
    while wanted is None or wanted not in transcript:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError(f"waited in vain for {wanted!r}; the terminal shows {transcript!r}")
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the program has ended and closed the terminal
            chunk = b""
        if not chunk:
            if wanted is None:
                return transcript
            raise AssertionError(f"the program ended before {wanted!r}: {transcript!r}")
        transcript += chunk
    return transcript


def run_on_terminal(cli, folder, args, typed):
    """Runs pellam-cli in `folder` on a new terminal, types `typed` at its
    question; returns its exit status and what the terminal showed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execv(cli, [cli, *args])
    try:
        transcript = read_until(fd, b"] ", b"")
        os.write(fd, typed)
        transcript = read_until(fd, None, transcript)
    finally:
        _, status = os.waitpid(pid, 0)
        os.close(fd)
    return os.waitstatus_to_exitcode(status), transcript.decode(errors="replace")


def check(condition, what, transcript):
    if not condition:
        sys.exit(f"FAIL: {what}\nThe terminal showed:\n{transcript}")


def main():
    cli = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="question_test-") as folder:
        os.environ["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
        os.environ["XDG_DATA_HOME"] = os.path.join(folder, "data")
        os.environ.pop("PELLAM_REGISTER", None)
        target = os.path.join(folder, "out.lic")

        # Overwriting an existing file: No unless answered Yes.
        cases = [
            ("y", b"y\n", 0),
            ("n", b"n\n", 1),
            ("an empty answer", b"\n", 1),
            ("the end of input (Ctrl-D)", b"\x04", 1),
            ("Ctrl-C", b"\x03", 1),
        ]
        for name, typed, status in cases:
            with open(target, "wb") as out:
                out.write(OLD)
            got, transcript = run_on_terminal(cli, folder, ENTRY + ["-o", "out.lic"], typed)
            check(got == status, f"overwrite answered with {name}: exit status {got}, not {status}",
                  transcript)
            check('"out.lic" already exists; overwrite it? [y/N]' in transcript,
                  f"overwrite answered with {name}: the question", transcript)
            with open(target, "rb") as made:
                text = made.read()
            check(text == (WRITTEN if status == 0 else OLD),
                  f"overwrite answered with {name}: the file holds {text!r}", transcript)
            if status:
                check("pellam-cli: refused" in transcript, f"{name}: the refusal", transcript)
            left = sorted(set(os.listdir(folder)) - {"out.lic", "config", "data"})
            check(not left, f"{name}: {left} left in the folder", transcript)

        # A missing folder: created unless answered No.
        for new, name, typed, status in [("new1", "an empty answer", b"\n", 0),
                                         ("new2", "n", b"n\n", 1)]:
            got, transcript = run_on_terminal(cli, folder, ENTRY + ["-o", f"{new}/out.lic"], typed)
            check(got == status, f"new folder answered with {name}: exit status {got}", transcript)
            check(f'the folder "{new}" does not exist; create it? [Y/n]' in transcript,
                  f"new folder answered with {name}: the question", transcript)
            made = os.path.join(folder, new, "out.lic")
            check(os.path.exists(made) == (status == 0),
                  f"new folder answered with {name}: the file", transcript)

        # Without a terminal nobody can answer: refused at once.
        with open(target, "wb") as out:
            out.write(OLD)
        run = subprocess.run([cli, *ENTRY, "-o", "out.lic"], cwd=folder, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=PATIENCE)
        check(run.returncode == 1, f"without a terminal: exit status {run.returncode}",
              run.stderr.decode())
        check(run.stderr.endswith(b"pellam-cli: refused; answer Yes with --yes\n"),
              "without a terminal: the refusal", run.stderr.decode())
        with open(target, "rb") as made:
            check(made.read() == OLD, "without a terminal: the file is kept", "")
    print("The questions wait for an answer on a terminal and are refused without one.")


if __name__ == "__main__":
    main()
