"""The README's apt-get lines name exactly the Debian packages of .ci/packages.d/.

Every file of .ci/packages.d/ begins with the line "# README line: TAG" and
lists packages, with comments after "#". The README has one `apt-get install`
line per tag, right under a comment line "# TAG: ...". The lines add up: the
web line (./run --web) and the test line also hold the run line's packages,
and the ci line everything, so that the one line copied for a purpose is
enough for it.

    check_package_lines.py --readme README.md --packages .ci/packages.d

prints every package missing from or extra in each README line, and every
file of .ci/packages.d/ without its tag, and exits 1 if there is any.
"""

import argparse
import re
import sys
from pathlib import Path

# Each line holds its own files' packages and those of the lines it builds on.
HOLDS = {"run": ("run",), "web": ("run", "web"), "test": ("run", "test"), "ci": ("run", "web", "test", "ci")}
TAGS = tuple(HOLDS)
TAG_LINE = re.compile(r"^# README line: (\S+)\s*$")
APT_LINE = re.compile(r"^(?:sudo )?apt-get install\b(.*)$")


def words(text):
    return text.split("#", 1)[0].split()


def read_lists(folder):
    """{tag: {package: [file, ...]}} and the problems of untagged files."""
    lists = {tag: {} for tag in TAGS}
    problems = []
    for path in sorted(p for p in Path(folder).iterdir() if p.is_file()):
        lines = path.read_text().splitlines()
        packages = [w for line in lines for w in words(line)]
        tag = TAG_LINE.match(lines[0]) if lines else None
        if not tag or tag.group(1) not in TAGS:
            problems.append(f"{path}: the first line is not \"# README line: {'|'.join(TAGS)}\""
                            f" (its packages: {' '.join(packages) or 'none'})")
            continue
        for package in packages:
            lists[tag.group(1)].setdefault(package, []).append(str(path))
    return lists, problems


def read_readme(path):
    """{tag: (line number, [package, ...])} of the README's apt-get lines."""
    found = {}
    problems = []
    lines = Path(path).read_text().splitlines()
    for number, line in enumerate(lines, 1):
        apt = APT_LINE.match(line.strip())
        if not apt:
            continue
        above = lines[number - 2].strip() if number >= 2 else ""
        tag = re.match(r"^# (\w+):", above)
        if not tag or tag.group(1) not in TAGS:
            problems.append(f"{path}:{number}: an apt-get line without \"# TAG:\" ({', '.join(TAGS)}) above it")
            continue
        if tag.group(1) in found:
            problems.append(f"{path}:{number}: a second apt-get line for {tag.group(1)}")
            continue
        found[tag.group(1)] = (number, [w for w in words(apt.group(1)) if not w.startswith("-")])
    return found, problems


def check(readme, folder):
    lists, problems = read_lists(folder)
    lines, readme_problems = read_readme(readme)
    problems += readme_problems
    for tag in TAGS:
        expected = {}
        for held in HOLDS[tag]:
            for package, files in lists[held].items():
                expected.setdefault(package, []).extend(files)
        if tag not in lines:
            problems.append(f"{readme}: no apt-get line under \"# {tag}: ...\" (it would name:"
                            f" {' '.join(sorted(expected))})")
            continue
        number, named = lines[tag]
        where = f"{readme}:{number} (the {tag} line)"
        for package in sorted(set(expected) - set(named)):
            problems.append(f"{where}: missing {package}, listed in {', '.join(expected[package])}")
        for package in sorted(set(named) - set(expected)):
            problems.append(f"{where}: extra {package}, in no file of {folder} tagged {' or '.join(HOLDS[tag])}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--packages", required=True)
    args = parser.parse_args()
    problems = check(args.readme, args.packages)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"package lines: every apt-get line of {args.readme} names what {args.packages} lists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
