"""./run NAME as a newcomer meets it, in a copy of the sources that holds no
tests, fuzzers or benchmarks (so ./run cannot depend on them): the first call
builds only the library and the program, later calls are silent when nothing
changed and pick up every edit, standard input, output and the exit code pass
through, and a name that is no program lists the seven and exits 2.

    e2e_run.py --source DIR [CASE ...]
"""

import argparse
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import e2e

SOURCE = None
PROGRAMS = e2e.program_names()
# What a clone holds that ./run's build reads; tests/, fuzz/ and bench/ are left out.
PARTS = ["CMakeLists.txt", "run", "LICENSE", "cmake", "console", "programs", "man", "docs", "examples"]


def run(tree, *args, stdin=b""):
    return subprocess.run(e2e.started([str(tree / "run"), *args]), input=stdin, capture_output=True,
                          timeout=240)


class FreshTree(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="console-run-")
        self.addCleanup(scratch.cleanup)
        self.tree = Path(scratch.name) / "src"
        self.tree.mkdir()
        for part in PARTS:
            source = Path(SOURCE) / part
            if source.is_dir():
                shutil.copytree(source, self.tree / part)
            else:
                shutil.copy2(source, self.tree / part)


class Names(FreshTree):
    def test_no_program_of_that_name_lists_the_seven_and_exits_2(self):
        for args in ([], ["nosuch"], ["primedi"], ["bin"], [""], ["primediv primecheck"]):
            with self.subTest(args=args):
                done = run(self.tree, *args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, b"")
                for name in PROGRAMS:
                    self.assertIn(name.encode(), done.stderr)
                self.assertFalse((self.tree / "build-run").exists(), "nothing is built for a wrong name")


class Builds(FreshTree):
    def test_first_use_builds_the_library_and_the_program_alone(self):
        done = run(self.tree, "primediv", stdin=b"12\r\n5\r\n")
        self.assertEqual((done.stdout, done.returncode), (b"2 3 4 6  - deliteli chisla. Chislo ne prostoe!", 0),
                         done.stderr)
        build = self.tree / "build-run"
        self.assertEqual(sorted(p.name for p in (build / "bin").iterdir()), ["primediv"])
        self.assertIn("CONSOLE_TESTS:BOOL=OFF", (build / "CMakeCache.txt").read_text())

    def test_each_first_build_says_so_in_one_short_line(self):
        # The library's first build with primecheck, then divisors, whose
        # 32-bit variant is new, then zigzag, whose library is built already.
        for name, stdin in (("primecheck", b"97\r\n"), ("divisors", b"12\r\n0\r\n"), ("zigzag", b"\r\n")):
            with self.subTest(program=name):
                done = run(self.tree, name, stdin=stdin)
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertIn(name, lines[0])
                self.assertTrue(lines[0].startswith("./run: "), lines[0])
                self.assertLessEqual(len(lines[0]), 80, lines[0])

    def test_later_calls_are_silent_and_pick_up_every_edit(self):
        first = run(self.tree, "primecheck", stdin=b"97\r\n")
        self.assertEqual((first.stdout, first.returncode), (b"Prostoe!", 0), first.stderr)
        again = run(self.tree, "primecheck", stdin=b"97\r\n")
        self.assertEqual((again.stdout, again.stderr, again.returncode), (b"Prostoe!", b"", 0))
        main = self.tree / "programs/primecheck/main.cpp"
        main.write_text(main.read_text().replace('"Prostoe!"', '"Prostoe, edited!"'))
        edited = run(self.tree, "primecheck", stdin=b"97\r\n")
        self.assertEqual((edited.stdout, edited.returncode), (b"Prostoe, edited!", 0), edited.stderr)

    def test_exit_code_and_standard_error_pass_through(self):
        malformed = run(self.tree, "primediv", stdin=b"x\r\n")
        self.assertEqual(malformed.returncode, 106)
        self.assertRegex(malformed.stdout, rb"^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")
        report = run(self.tree, "divisors", stdin=b"q\r\n")
        self.assertEqual(report.returncode, 1)
        self.assertIn(b"Exception EInOutError in module ", report.stderr)
        self.assertTrue(report.stderr.endswith(b"Invalid numeric input.\r\n\r\n"), report.stderr)

    def test_a_failed_build_shows_its_messages_and_fails(self):
        main = self.tree / "programs/spiral/main.cpp"
        main.write_text(main.read_text() + "\nthis is not C++\n")
        done = run(self.tree, "spiral")
        self.assertEqual((done.stdout, done.returncode), (b"", 1))
        self.assertIn(b"main.cpp", done.stderr)
        self.assertIn(b"./run: building spiral failed", done.stderr)


def main():
    global SOURCE
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    SOURCE = args.source
    e2e.run_cases(args.cases)


if __name__ == "__main__":
    main()
