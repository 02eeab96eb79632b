"""The README's apt-get lines name exactly the Debian packages of .ci/packages.d/.

Every file of .ci/packages.d/ begins with the line "# README line: TAG" and
lists packages, with comments after "#". The README has one `apt-get install`
line per tag that some file names, right under a comment line "# TAG: ...".
The lines add up: the web line (./run --web) and the test line also hold the
run line's packages, the web test line (the page's browser tests) the web line's, and the ci line everything, so that the one line copied
for a purpose is enough for it. The get line (git, to fetch the sources) stands
alone.

    check_package_lines.py --readme README.md --packages .ci/packages.d

prints every package missing from or extra in each README line, and every
file of .ci/packages.d/ without its tag, and exits 1 if there is any.

It also reads every command of the README: each command of its `sh` blocks
(after a "$ " prompt where the block shows one, else every line that is no
comment) and each inline `code` that starts with a command it knows. Every
command must come with Debian's essential packages or from a package that an
apt-get line names, or that the text names as "apt-get install PACKAGE"; a
command of a block that it does not know is a problem too, so that a new
command gets its package said.
"""

import argparse
import re
import sys
from pathlib import Path

# Each line holds its own files' packages and those of the lines it builds on.
HOLDS = {"run": ("run",), "web": ("run", "web"), "webtest": ("run", "web", "webtest"), "test": ("run", "test"),
         "ci": ("get", "run", "web", "webtest", "test", "ci"),
         "get": ("get",)}
TAGS = tuple(HOLDS)
TAG_LINE = re.compile(r"^# README line: (\S+)\s*$")
APT_LINE = re.compile(r"^(?:sudo )?apt-get install\b(.*)$")

# Where each command of the README comes from: a Debian package, or None for
# what every Debian system has (its essential packages, the shell's builtins).
COMMANDS = {
    "apt-get": None, "cat": None, "cd": None, "export": None, "dpkg": None, "echo": None, "printf": None,
    "sed": None, "tr": None, "true": None, "trap": None, "taskset": None, "setarch": None,
    "git": "git",
    "cmake": "cmake", "cpack": "cmake", "ctest": "cmake",
    "addr2line": "binutils", "python3": "python3", "man": "man-db", "pkg-config": "pkgconf",
    "valgrind": "valgrind", "lintian": "lintian",
    "node": "nodejs",
    # Debian's nodejs only suggests npm (a third-party nodejs provides it).
    "npm": "npm",
    "wine": "wine", "x86_64-w64-mingw32-addr2line": "binutils-mingw-w64-x86-64",
    "x86_64-w64-mingw32-objdump": "binutils-mingw-w64-x86-64",
    "qemu-aarch64-static": "qemu-user-static", "qemu-arm-static": "qemu-user-static",
    "qemu-i386-static": "qemu-user-static", "qemu-s390x-static": "qemu-user-static",
    # The cross compilers bring their binutils.
    "aarch64-linux-gnu-addr2line": "g++-aarch64-linux-gnu",
    "arm-linux-gnueabihf-addr2line": "g++-arm-linux-gnueabihf",
    "i686-linux-gnu-addr2line": "g++-i686-linux-gnu",
    "s390x-linux-gnu-addr2line": "g++-s390x-linux-gnu",
}
# Words before a command that are not the command.
PREFIXES = {"sudo", "exec", "env", "time"}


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


def first_words(line):
    """The command of each part of a shell line: after |, &&, ||, ;, $( and (,
    past assignments and prefixes such as sudo."""
    found = []
    line = re.sub(r"'[^']*'", "''", line)  # what single quotes hold is no command
    for part in re.split(r"\|\||&&|[|;()]|\$\(", line):
        words = part.split()
        while words and (words[0] in PREFIXES or re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0])):
            words.pop(0)
        if words and not words[0].startswith(("#", "-", "'", '"', "0x", "$", "<", ">")):
            found.append(words[0])
    return found


def read_commands(path):
    """[(line number, command, in a block)] of the README, and the packages
    that its text names as "apt-get install PACKAGE"."""
    lines = Path(path).read_text().splitlines()
    commands, named = [], set()
    block = None  # the lines of the sh block being read
    for number, line in enumerate(lines, 1):
        if block is None:
            if line.strip() == "```sh":
                block = []
                continue
            for package in re.findall(r"`(?:sudo )?apt-get install ([a-z0-9][a-z0-9.+-]*)`", line):
                named.add(package)
            for code in re.findall(r"`([^`]+)`", line):
                for word in first_words(code):
                    if word in COMMANDS:
                        commands.append((number, word, False))
            continue
        if line.strip() != "```":
            block.append((number, line))
            continue
        prompted = [(n, l[2:]) for n, l in block if l.startswith("$ ")]
        for n, l in prompted or [(n, l) for n, l in block if not l.lstrip().startswith("#")]:
            for word in first_words(l):
                # the project's own programs and scripts are no package's
                if "/" not in word:
                    commands.append((n, word, True))
        block = None
    return commands, named


def check_commands(readme, lines, named):
    problems = []
    offered = set(named)
    for _, packages in lines.values():
        offered.update(packages)
    commands, _ = read_commands(readme)
    for number, command, in_block in commands:
        if command not in COMMANDS:
            if in_block:
                problems.append(f"{readme}:{number}: the command {command}: which package gives it is not known"
                                f" (add it to COMMANDS in {Path(__file__).name})")
            continue
        package = COMMANDS[command]
        if package is not None and package not in offered:
            problems.append(f"{readme}:{number}: the command {command} needs {package}, which no apt-get line"
                            f" and no \"apt-get install {package}\" of the text names")
    return problems


def check(readme, folder):
    lists, problems = read_lists(folder)
    lines, readme_problems = read_readme(readme)
    problems += readme_problems
    for tag in TAGS:
        expected = {}
        for held in HOLDS[tag]:
            for package, files in lists[held].items():
                expected.setdefault(package, []).extend(files)
        if tag not in lines and not lists[tag]:
            continue  # no file names this line, so the README needs none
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
    _, named = read_commands(readme)
    return problems + check_commands(readme, lines, named)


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
    print(f"package lines: every apt-get line of {args.readme} names what {args.packages} lists,"
          f" and every command of it comes from a package it names")
    return 0


if __name__ == "__main__":
    sys.exit(main())
