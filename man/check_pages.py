#!/usr/bin/env python3
"""Checks the manual pages: the formatter warns about none of them, each has the
sections a reader looks for, and every line a program writes in the examples
of its page is what the built program really writes for that input.

    check_pages.py --man DIR --bin DIR --groff PATH --programs FILE [CLASS]

FILE is the list of programs the build writes (<build dir>/programs.json).
"""
import argparse
import json
import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

ARGS = None
PROGRAMS = []  # the names of the build's list of programs
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES"]

# The input of every example on a program's page. Standard input "closed" is
# the shell's <&-, "directory" a directory in its place; (input, n) stands for
# an example that shows only the last n lines.
EXAMPLES = {
    "primediv": [b"12\n5\n", b"13\n0\n", b"32767\n0\n", b"12 abc\n", b"x\n"],
    "primecheck": [b"91\n", b"97\n", b"65537\n", b"9 abc\n", b"nine\n", b"x\n"],
    "divisors": [b"12\n0\n", b"260\n", b"$FF 5\n", b"12\nabc\n", b"x\n"],
    "zigzag": [b"\n", ("closed", 2)],
    "spiral": [b"", "closed"],
    "firstlast": [b"banana\n", b"aardvark\n", b"Aaab\n", "directory"],
    "rowsort": [b"2 3\n5\n1\n3\n2.5\n-1\n2.5\n\n", b"1 4\n7.126 1234.5 -3.338 0\n\n", b"2 x\n", b"101 1\n"],
}

# A report's place moves with every build; compare everything else.
PLACES = [(re.compile(r" at [0-9A-F]{4}:[0-9A-F]{4}\."), " at SSSS:OOOO."),
          (re.compile(r" at [0-9A-F]{8}\."), " at XXXXXXXX.")]


def without_places(text):
    for pattern, stand_in in PLACES:
        text = pattern.sub(stand_in, text)
    return text


def groff(page, *options):
    return subprocess.run([ARGS.groff, "-ww", "-t", "-man", *options, str(page)], capture_output=True, text=True)


def pages():
    return sorted(Path(ARGS.man).glob("*.[1-8]"))


class Formatting(unittest.TestCase):
    def test_no_warnings(self):
        for page in pages():
            for device in (["-z"], ["-Tutf8"], ["-Tascii"]):
                with self.subTest(page=page.name, device=device):
                    done = groff(page, *device)
                    self.assertEqual(done.returncode, 0)
                    self.assertEqual(done.stderr, "")

    def test_every_program_and_the_library_have_a_page(self):
        names = {p.name for p in pages()}
        self.assertEqual(names, {f"{p}.1" for p in PROGRAMS} | {"console.3"})

    def test_sections(self):
        for page in pages():
            with self.subTest(page=page.name):
                headings = re.findall(r'^\.SH "?([^"\n]*)"?$', page.read_text(), re.M)
                for section in SECTIONS:
                    self.assertIn(section, headings)
                title = re.search(r"^\.TH (\S+) (\d)", page.read_text(), re.M)
                self.assertEqual((title.group(1), title.group(2)), (page.stem.upper(), page.suffix[1:]))


class Transcripts(unittest.TestCase):
    def run_example(self, program, stdin):
        command = [str(Path(ARGS.bin) / program)]
        if stdin == "closed":
            done = subprocess.run(command, capture_output=True, timeout=30, preexec_fn=lambda: os.close(0))
        elif stdin == "directory":
            directory = os.open(ARGS.man, os.O_RDONLY | os.O_DIRECTORY)
            try:
                done = subprocess.run(command, stdin=directory, capture_output=True, timeout=30)
            finally:
                os.close(directory)
        else:
            done = subprocess.run(command, input=stdin, capture_output=True, timeout=30)
        return done.stdout + done.stderr

    def test_examples_show_what_the_programs_write(self):
        for program in PROGRAMS:
            inputs = EXAMPLES[program]
            rendered = without_places(groff(Path(ARGS.man) / f"{program}.1", "-Tascii", "-P-c", "-P-b", "-P-u").stdout)
            shown = examples_of(rendered.splitlines())
            for stdin in inputs:
                stdin, last = stdin if isinstance(stdin, tuple) else (stdin, 0)
                written = without_places(self.run_example(program, stdin).decode("latin-1"))
                lines = [line.rstrip() for line in re.split(r"\r\n|\n", written)]
                while lines and not lines[-1]:
                    lines.pop()
                lines = lines[-last:]
                with self.subTest(program=program, stdin=stdin):
                    self.assertTrue(shows(shown, lines),
                                    f"{program} writes for {stdin!r}:\n" + "\n".join(lines) +
                                    "\nand its page's diagnostics and examples show no such lines")


def examples_of(rendered):
    """The lines of the rendered DIAGNOSTICS and EXAMPLES sections, cut at the
    margin of their example blocks (where the shell's "$ " stands)."""
    start = rendered.index("DIAGNOSTICS")
    end = rendered.index("SEE ALSO")
    section = rendered[start:end]
    margin = min(len(s) - len(s.lstrip()) for s in section if s.lstrip().startswith("$ "))
    return [s[margin:].rstrip() if s[:margin].strip() == "" else None for s in section]


def shows(shown, lines):
    """Whether the lines stand one after the other in an example block. The last
    line may go on, with what the shell or the terminal wrote after it."""
    for k in range(len(shown) - len(lines) + 1):
        block = shown[k:k + len(lines)]
        if all(s is not None for s in block) and block[:-1] == lines[:-1] and block[-1].startswith(lines[-1]):
            return True
    return False


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--man", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--groff", required=True)
    parser.add_argument("--programs", required=True)
    parser.add_argument("rest", nargs="*")
    ARGS = parser.parse_args()
    with open(ARGS.programs, encoding="utf-8") as f:
        PROGRAMS.extend(p["name"] for p in json.load(f))
    unittest.main(argv=[sys.argv[0], "-v", *ARGS.rest])


if __name__ == "__main__":
    main()
