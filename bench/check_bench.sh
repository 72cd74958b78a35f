#!/usr/bin/env bash
# check and read on a 100 MB licence file against `wc -l` on the same file,
# in one run: the medians of five runs each, and the ratios.
#   bench/check_bench.sh PELLAM_CLI [SIZE_MB]
set -euo pipefail
cli=$1
size_mb=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/big.lic"

# A licence file as the builder writes it: one server, then entries of every
# type in turn, until the file holds SIZE_MB megabytes.
python3 - "$file" "$size_mb" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
lines = [
    'FEATURE paint{0} acme 2.100 31-dec-2099 25 start:1-jan-2027 DUP_GROUP=UH  VENDOR_STRING="issued by the sales desk" \r\n',
    'FEATURE draw{0} acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n',
    'FEATURE render{0} acme 3.0 15-jun-2098 0 0 HOSTID=0a1b2c3d VENDOR_STRING="Northwind Labs" \r\n',
    'FEATURE cut{0} acme 1.000 28-feb-2097 10 0  \r\n',
]
with open(path, 'w', newline='') as out:
    out.write('SERVER lic1 80a1b2c3 27000\r\nDAEMON acme /opt/acme/acmed\r\n')
    written, i = 0, 0
    while written < size:
        line = lines[i % len(lines)].format(i)
        out.write(line)
        written += len(line)
        i += 1
PY

# Warm the page cache so that every command reads from memory.
cat "$file" >/dev/null

median() {
    local label=$1
    shift
    local times=()
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

bytes=$(stat -c %s "$file")
lines=$(wc -l <"$file")
wc_us=$(median "wc -l" wc -l "$file")
check_us=$(median check "$cli" check "$file")
read_us=$(median read "$cli" read "$file")

python3 - "$bytes" "$lines" "$wc_us" "$check_us" "$read_us" <<'PY'
import sys
size, lines, wc, check, read = map(int, sys.argv[1:])
print(f"Licence file of {size / 1e6:.0f} MB, {lines} lines; median of 5 runs each:")
for name, us in (("wc -l", wc), ("pellam-cli check", check), ("pellam-cli read", read)):
    print(f"  {name:18} {us / 1000:8.1f} ms  {size / us:8.0f} MB/s  {us / wc:5.1f}x wc -l")
PY
