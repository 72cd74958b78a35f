#!/usr/bin/env python3
"""The team's register on a PostgreSQL server against a register file,
side by side in one run.

Run beside a throwaway cluster (tests/support/with-postgres.sh, which
exports PELLAM_TEST_PG_HOST, _PORT and _USER; scripts/bench.sh starts it
with fsync on, as a real server runs). Two figures, each a median of RUNS
runs taken in turns, and the ratio server/file:

- recording 10,000 entries: bench/register_fill recording into a fresh
  register (ten writes of 1,000 entries, each one transaction, as
  `make --input` records a batch), a new database or a new file each run;
- `pellam-cli issued --expiring-within 30` over registers of BIG records
  (1,000,000), filled once by bench/register_fill, 100 of them expiring
  within 30 days.

Wall times: the server's work is in another process, so the instructions
of pellam-cli alone would not say what the server costs.

    team_register_bench.py PELLAM_CLI REGISTER_FILL [--record 10000]
                           [--big 1000000] [--runs 7] [--scratch DIR]
                           [--json FILE]
"""
import argparse
import datetime
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import benchtools


def server(dbname):
    return (f"postgresql://{os.environ['PELLAM_TEST_PG_USER']}@/{dbname}"
            f"?host={os.environ['PELLAM_TEST_PG_HOST']}&port={os.environ['PELLAM_TEST_PG_PORT']}")


def create_database(dbname):
    subprocess.run(["psql", "-q", "-X", "-v", "ON_ERROR_STOP=1", server("postgres"), "-c",
                    f"CREATE DATABASE {dbname}"], check=True, stdout=subprocess.DEVNULL)
    return server(dbname)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("fill")
    parser.add_argument("--record", type=int, default=10000)
    parser.add_argument("--big", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--scratch")
    parser.add_argument("--json")
    args = parser.parse_args()
    if "PELLAM_TEST_PG_HOST" not in os.environ:
        sys.exit("team_register_bench.py: run it through tests/support/with-postgres.sh")

    scratch = pathlib.Path(args.scratch or tempfile.mkdtemp(prefix="team_register_bench-"))
    scratch.mkdir(parents=True, exist_ok=True)
    today = datetime.date.today().isoformat()
    result = {"record": args.record, "big": args.big, "runs": args.runs}

    # Recording: a fresh register each run, the two back ends in turns.
    def record(kind, i):
        if kind == "file":
            location = scratch / f"record-{i}.db"
            for old in scratch.glob(f"record-{i}.db*"):
                old.unlink()
        else:
            location = create_database(f"record_{i}")
        return benchtools.run([args.fill, str(location), str(args.record), today,
                               str(scratch / "record.lic")]).wall

    times = benchtools.alternate(args.runs, ["file", "server"], record)
    file_s, server_s = (statistics.median(times[k]) for k in ("file", "server"))
    result["recording"] = {"file_s": file_s, "server_s": server_s, "ratio": server_s / file_s}
    print(f"Recording {args.record:,} entries (writes of 1,000, one transaction each), median "
          f"of {args.runs} alternating runs: {file_s * 1000:.0f} ms into a register file, "
          f"{server_s * 1000:.0f} ms into PostgreSQL; ratio {server_s / file_s:.2f} "
          f"({server_s / args.record * 1e6:.0f} and {file_s / args.record * 1e6:.0f} µs per "
          f"entry)")

    # The listing over a big register of each kind.
    big_file = scratch / f"big-{args.big}-{today}.db"
    if not big_file.exists():
        for old in scratch.glob(f"big-{args.big}-*"):
            old.unlink()
        start = time.perf_counter()
        subprocess.run([args.fill, str(big_file), str(args.big), today,
                        str(scratch / "big.lic")], check=True)
        print(f"Filled a register file of {args.big:,} records in "
              f"{time.perf_counter() - start:.0f} s")
    big_server = create_database("big")
    start = time.perf_counter()
    subprocess.run([args.fill, big_server, str(args.big), today, str(scratch / "big.lic")],
                   check=True)
    print(f"Filled a PostgreSQL register of {args.big:,} records in "
          f"{time.perf_counter() - start:.0f} s")
    # The server's statistics, as its autovacuum would have them on a register in use.
    subprocess.run(["psql", "-q", "-X", big_server, "-c", "ANALYZE"], check=True)

    listing = [args.cli, "issued", "--expiring-within", "30"]
    locations = {"file": str(big_file), "server": big_server}
    envs = {kind: benchtools.environment(scratch, location) for kind, location in locations.items()}
    times = benchtools.alternate(args.runs, ["file", "server"],
                                 lambda kind, _: benchtools.run(listing, envs[kind]).wall)
    file_s, server_s = (statistics.median(times[k]) for k in ("file", "server"))
    result["expiring"] = {"file_s": file_s, "server_s": server_s, "ratio": server_s / file_s}
    print(f"issued --expiring-within 30 over {args.big:,} records, median of {args.runs} "
          f"alternating runs: {file_s * 1000:.0f} ms on a register file, {server_s * 1000:.0f} ms "
          f"on PostgreSQL; ratio {server_s / file_s:.2f}")

    benchtools.write_json(args.json, result)


if __name__ == "__main__":
    main()
