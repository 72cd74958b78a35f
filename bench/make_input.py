#!/usr/bin/env python3
"""Writes the JSON Lines input of the `make` benchmark: COUNT entries, the
four licence types in turn, every field an entry uses given on its line (so
the stored settings play no part). About 185 bytes a line.

With --warn-every N, every Nth entry's expiration has a two-digit year
("31-dec-27"), which `make` warns about and writes all the same; with
--clean as well, those entries keep "31-dec-2027", so that the clean batch
and the one that warns differ in those two digits alone.

    make_input.py COUNT FILE [--warn-every N [--clean]]
"""
import argparse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("path")
    parser.add_argument("--warn-every", type=int, default=0)
    parser.add_argument("--clean", action="store_true")
    args = parser.parse_args()
    count, path, warn_every = args.count, args.path, args.warn_every
    types = ("demo", "floating", "node-locked", "run-anywhere")
    with open(path, "w", encoding="ascii", newline="\n") as out:
        lines = []
        for i in range(count):
            kind = types[i % 4]
            if warn_every and i % warn_every == warn_every - 1:
                year = "2027" if args.clean else "27"
                expiration = f'"expiration": "31-dec-{year}"'
            elif i % 5 == 0:
                expiration = '"expiration": null'
            else:
                expiration = '"expiration": "31-dec-2027"'
            line = (f'{{"feature": "feature{i:07d}", {expiration}, "type": "{kind}", '
                    f'"version": "1.{i % 100:03d}", "vendorName": "acme", ')
            if kind == "floating":
                line += ('"count": "25", "serverName": "licserver", "serverHostId": "80a1b2c3", '
                         '"sharing": "User and Host"')
            elif kind == "node-locked":
                line += f'"hostId": "{i:08x}", "startDate": "1-jan-2027"'
            else:
                line += f'"startDate": "today", "daemonPath": "/opt/acme/acmed"'
            lines.append(line + "}\n")
            if len(lines) == 10000:
                out.writelines(lines)
                lines.clear()
        out.writelines(lines)


if __name__ == "__main__":
    main()
