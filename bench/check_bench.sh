#!/usr/bin/env bash
# check and read on a 100 MB licence file against `wc -l` on the same file,
# in one run: the medians of five runs each with their ratios, the peak
# memory of each, and, with valgrind, the instructions per line on a
# smaller file (stable where times are not). A file of one error a line
# shows that memory stays bounded however many findings a file has.
#   bench/check_bench.sh PELLAM_CLI [SIZE_MB]
# CHECK_BENCH_ERRORS=0 leaves out the file of errors (for a build whose
# memory grows with the findings, which that file would exhaust).
set -euo pipefail
cli=$1
size_mb=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A licence file as the builder writes it: one server, then entries of every
# type in turn, until the file holds SIZE_MB megabytes; and a file of the same
# size whose every line is an error.
python3 - "$work" "$size_mb" <<'PY'
import sys
work, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
lines = [
    'FEATURE paint{0} acme 2.100 31-dec-2099 25 start:1-jan-2027 DUP_GROUP=UH  VENDOR_STRING="issued by the sales desk" \r\n',
    'FEATURE draw{0} acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n',
    'FEATURE render{0} acme 3.0 15-jun-2098 0 0 HOSTID=0a1b2c3d VENDOR_STRING="Northwind Labs" \r\n',
    'FEATURE cut{0} acme 1.000 28-feb-2097 10 0  \r\n',
]
def write(path, size):
    with open(path, 'w', newline='') as out:
        out.write('SERVER lic1 80a1b2c3 27000\r\nDAEMON acme /opt/acme/acmed\r\n')
        written, i = 0, 0
        while written < size:
            line = lines[i % len(lines)].format(i)
            out.write(line)
            written += len(line)
            i += 1
write(f"{work}/big.lic", size)
write(f"{work}/small.lic", size // 20)
with open(f"{work}/errors.lic", 'w', newline='') as out:
    line = 'X\n' * 1000
    for _ in range(size // len(line)):
        out.write(line)
PY

# Warm the page cache so that every command reads from memory.
cat "$work"/*.lic >/dev/null

python3 - "$cli" "$work" <<'PY'
import os, subprocess, sys, time
cli, work = sys.argv[1], sys.argv[2]
big, errors = f"{work}/big.lic", f"{work}/errors.lic"

def run(args):
    """Wall time in seconds and peak resident memory in MiB of one run, the
    latter as GNU time reports it (the program's own, not the fork's)."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        report = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, stdout=null,
                                stderr=subprocess.PIPE, text=True).stderr
        seconds = time.perf_counter() - start
        return seconds, int(report.strip().splitlines()[-1]) / 1024

def median(args, runs=5):
    results = sorted(run(args) for _ in range(runs))
    return results[runs // 2][0], max(r[1] for r in results)

size = os.path.getsize(big)
with open(big, "rb") as f:
    lines = sum(1 for _ in f)
print(f"Licence file of {size / 1e6:.0f} MB, {lines} lines; median of 5 runs each "
      f"(load average {os.getloadavg()[0]:.1f} before):")
wc, _ = median(["wc", "-l", big])
for name, args in (("wc -l", ["wc", "-l", big]),
                   ("pellam-cli check", [cli, "check", big]),
                   ("pellam-cli read", [cli, "read", big])):
    seconds, peak = (wc, run(args)[1]) if name == "wc -l" else median(args)
    print(f"  {name:18} {seconds * 1000:8.1f} ms  {size / seconds / 1e6:6.0f} MB/s  "
          f"{seconds / wc:5.1f}x wc -l  peak {peak:6.1f} MiB")

if os.environ.get("CHECK_BENCH_ERRORS", "1") != "0":
    error_lines = os.path.getsize(errors) // 2
    seconds, peak = median([cli, "check", errors], 3)
    print(f"  check of {error_lines} lines that are each an error: {seconds * 1000:.1f} ms, "
          f"peak {peak:.1f} MiB")

def instructions(args):
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                         + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True).stderr
    for line in out.splitlines():
        if "Collected" in line:
            return int(line.split(":")[1].strip().replace(",", ""))
    return None

small = f"{work}/small.lic"
if subprocess.run(["which", "valgrind"], capture_output=True).returncode == 0:
    with open(small, "rb") as f:
        small_lines = sum(1 for _ in f)
    for name in ("check", "read"):
        count = instructions([cli, name, small])
        print(f"  callgrind, {name} of {os.path.getsize(small) / 1e6:.1f} MB: {count:,} "
              f"instructions, {count / small_lines:.0f} a line")
PY
