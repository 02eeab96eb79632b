#!/usr/bin/env python3
"""The README's table of programs says what the build's list says: the same
programs in the same order, each with its line of what it does and its
variant.

    check_program_table.py --readme README.md --programs <build dir>/programs.json
"""
import argparse
import json
import re
import sys


def table_of(readme):
    """(name, what it does, bits) of every row of the README's first table
    whose first cell is a program's name in backticks."""
    rows = []
    for line in readme.splitlines():
        m = re.fullmatch(r"\| `(\w+)` \| (.*) \| (16|32)-bit \|", line)
        if m:
            rows.append((m.group(1), m.group(2), int(m.group(3))))
        elif rows:
            break
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--programs", required=True)
    args = parser.parse_args()
    with open(args.readme, encoding="utf-8") as f:
        found = table_of(f.read())
    with open(args.programs, encoding="utf-8") as f:
        expected = [(p["name"], p["does"], p["bits"]) for p in json.load(f)]
    if found != expected:
        print(f"the README's table of programs:\n  {found}\nthe build's list:\n  {expected}")
        return 1
    print(f"the README's table lists the build's {len(expected)} programs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
