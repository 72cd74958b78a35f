#!/usr/bin/env python3
"""Writes the JSON Lines input of the `make` benchmark: COUNT entries, the
four licence types in turn, every field an entry uses given on its line (so
the stored settings play no part). About 185 bytes a line.

    make_input.py COUNT FILE
"""
import sys


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    types = ("demo", "floating", "node-locked", "run-anywhere")
    with open(path, "w", encoding="ascii", newline="\n") as out:
        lines = []
        for i in range(count):
            kind = types[i % 4]
            expiration = '"expiration": null' if i % 5 == 0 else '"expiration": "31-dec-2027"'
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
