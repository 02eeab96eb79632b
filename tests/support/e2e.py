"""Runs the real programs for the end-to-end tests: through pipes, with files
as standard output, on /dev/full, and at a pseudo-terminal.

Every test script takes `--bin DIR` (where the programs are) and the names of
the unittest classes to run. Programs built for Windows take `--runner`
(what starts them, Wine: one `--runner` per word) and `--suffix .exe`; those
built as WebAssembly `--suffix .wasm` and the runner `node web/run-wasi.mjs`.
"""

import argparse
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

BIN = None
RUNNER = []  # what starts a program, before its path: empty, or Wine
SUFFIX = ""
WINDOWS = False  # the programs are Windows programs, run under RUNNER
WASM = False  # the programs are WebAssembly modules, run under RUNNER


def program(name):
    return os.path.join(BIN, name + SUFFIX)


def posix_only(test):
    """Marks a test of what only a POSIX system has (a descriptor closed
    before the start, a directory as standard input, SIGPIPE): it is not
    registered for Windows programs."""
    test.posix_only = True
    return test


def windows_only(test):
    """Marks a test of what only Windows does: it is registered for Windows
    programs alone."""
    test.windows_only = True
    return test


def addr2line(name, offset):
    """addr2line's answer for the code just before a report's place, an
    offset from the start of the program's image. A Windows image's
    addresses start at its preferred base, which objdump shows. A module's
    place is the line of the call in the program's source."""
    if WASM:
        source = os.path.join(os.path.dirname(__file__), "..", "..", "programs", name, "main.cpp")
        return f"{os.path.normpath(source)}:{offset}\n"
    if not WINDOWS:
        return subprocess.run(["addr2line", "-e", program(name), hex(offset - 1)],
                              capture_output=True, text=True).stdout
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program(name)],
                             capture_output=True, text=True, check=True).stdout
    base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16)
    return subprocess.run(["x86_64-w64-mingw32-addr2line", "-e", program(name), hex(base + offset - 1)],
                          capture_output=True, text=True).stdout


def command(name):
    """The command line that runs the program."""
    return RUNNER + [program(name)]


class Result:
    def __init__(self, out, err, code):
        self.out, self.err, self.code = out, err, code

    def __repr__(self):
        return f"Result(out={self.out!r}, err={self.err!r}, code={self.code})"


def run(name, stdin=b"", stdout="pipe", timeout=60, argv0=None):
    """Runs a program with `stdin` bytes on a pipe. `stdout` is "pipe",
    "file" (a regular file, read back) or a path such as /dev/full."""
    if not RUNNER:
        return _run([argv0 or program(name)], program(name), stdin, stdout, timeout)
    if argv0 is None:
        return _run(command(name), None, stdin, stdout, timeout)
    # Wine gives a program the Windows path it was started by as argv[0]: a
    # name of its own is a copy under that name.
    with tempfile.TemporaryDirectory() as d:
        copy = os.path.join(d, os.path.basename(argv0))
        shutil.copyfile(program(name), copy)
        return _run(RUNNER + [copy], None, stdin, stdout, timeout)


def _run(args, exe, stdin, stdout, timeout):
    if stdout == "pipe":
        p = subprocess.run(args, executable=exe, input=stdin, capture_output=True, timeout=timeout)
        return Result(p.stdout, p.stderr, p.returncode)
    if stdout == "file":
        with tempfile.TemporaryFile() as f:
            p = subprocess.run(args, executable=exe, input=stdin, stdout=f, stderr=subprocess.PIPE, timeout=timeout)
            f.seek(0)
            return Result(f.read(), p.stderr, p.returncode)
    with open(stdout, "wb") as f:
        p = subprocess.run(args, executable=exe, input=stdin, stdout=f, stderr=subprocess.PIPE, timeout=timeout)
        return Result(None, p.stderr, p.returncode)


class Screen:
    """What appears at the master side `fd` of a pseudo-terminal."""

    fd = None
    screen = b""

    def read_for(self, seconds):
        """Collects what appears on the screen during `seconds`."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return self.screen
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                return self.screen
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                return self.screen
            if not chunk:
                return self.screen
            self.screen += chunk

    def expect(self, text, seconds=10):
        """Waits until `text` is on the screen; fails after `seconds`."""
        end = time.monotonic() + seconds
        while text not in self.screen:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"{text!r} did not appear; screen: {self.screen!r}")
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError(f"{text!r} did not appear; screen: {self.screen!r}")
            self.screen += chunk
        return self.screen


class Terminal(Screen):
    """A program at a pseudo-terminal: what it shows, what is typed."""

    def __init__(self, name):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                # Show the program's bytes as they are: no LF to CR LF on output.
                attrs = termios.tcgetattr(0)
                attrs[1] &= ~termios.ONLCR
                termios.tcsetattr(0, termios.TCSANOW, attrs)
                os.execv(command(name)[0], command(name))
            finally:
                os._exit(127)
        self.screen = b""
        self.status = None  # the wait status, once the program has ended

    def type(self, text):
        os.write(self.fd, text)

    def interrupt(self):
        os.write(self.fd, b"\x03")

    def running(self, seconds=0.3):
        """True when the program is still running after `seconds`."""
        self.read_for(seconds)
        return not self._ended()

    def _ended(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = status
        return self.status is not None

    def wait(self, seconds=10):
        """The exit code, or -signal when a signal ended it."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read_for(0.05)
            if self._ended():
                self.read_for(0.1)
                os.close(self.fd)
                if os.WIFSIGNALED(self.status):
                    return -os.WTERMSIG(self.status)
                return os.WEXITSTATUS(self.status)
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError(f"still running; screen: {self.screen!r}")


REPORT16 = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")


class FixedOutputFailures:
    """Failures of a program whose whole output is OUTPUT and that then reads
    one line: mixed into a unittest.TestCase that sets PROGRAM and OUTPUT."""

    def test_full_device_is_error_101(self):
        self.assertEqual(run(self.PROGRAM, b"\r\n", stdout="/dev/full").code, 101)

    @posix_only
    def test_refused_final_read_reports_after_the_output(self):
        p = subprocess.run([program(self.PROGRAM)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           preexec_fn=lambda: os.close(0), timeout=60)
        self.assertTrue(p.stdout.startswith(self.OUTPUT), p.stdout)
        m = REPORT16.match(p.stdout[len(self.OUTPUT):])
        self.assertIsNotNone(m, p.stdout)
        self.assertEqual((m.group(1), p.returncode), (b"006", 6))


class FixedOutputAtTerminal:
    """At a terminal, the program shows all of OUTPUT before the Enter, then
    waits for one line: mixed into a unittest.TestCase with PROGRAM and OUTPUT."""

    def test_output_is_shown_before_the_enter_then_the_program_waits(self):
        t = Terminal(self.PROGRAM)
        t.expect(self.OUTPUT)
        self.assertTrue(t.running(), "ended without waiting for a line")
        self.assertEqual(t.screen, self.OUTPUT)
        t.type(b"some text\n")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.screen, self.OUTPUT + b"some text\n")

    def test_empty_line_ends_the_run(self):
        t = Terminal(self.PROGRAM)
        t.expect(self.OUTPUT)
        t.type(b"\n")
        self.assertEqual(t.wait(), 0)


def main():
    global BIN, RUNNER, SUFFIX, WINDOWS, WASM
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--runner", action="append", default=[])
    parser.add_argument("--suffix", default="")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    BIN = args.bin
    RUNNER = args.runner
    SUFFIX = args.suffix
    WASM = SUFFIX == ".wasm"
    WINDOWS = SUFFIX == ".exe" or (bool(RUNNER) and not WASM)
    with tempfile.NamedTemporaryFile(prefix="e2e-repeats-") as repeats:
        # cmake/wine-run.sh makes a run again only when Wine's loader failed
        # before the program was opened, and notes each repeat here.
        os.environ["CONSOLE_WINE_REPEATS"] = repeats.name
        run_cases(args.cases, repeats.name)


def report_repeats(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        notes = f.read().splitlines()
    for note in notes:
        print(note)
    if notes:
        print(f"e2e: {len(notes)} runs repeated after Wine's loader failed")


def run_cases(cases, repeats=None):
    """Runs the named unittest classes of the script (all when none is named);
    fails when any fails or none ran. Prints the repeats noted in the file
    `repeats`."""
    module = sys.modules["__main__"]
    # A module under Node has neither Windows' ways nor a POSIX process's
    # own (a descriptor closed before the start, SIGPIPE).
    left_out = {"posix_only"} if WINDOWS else {"windows_only"}
    if WASM:
        left_out = {"posix_only", "windows_only"}
    for value in list(vars(module).values()):
        if isinstance(value, type) and issubclass(value, unittest.TestCase):
            for attribute in dir(value):
                if any(getattr(getattr(value, attribute), o, False) for o in left_out):
                    setattr(value, attribute, None)
    loader = unittest.TestLoader()
    if cases:
        suite = unittest.TestSuite(loader.loadTestsFromName(c, module) for c in cases)
    else:
        suite = loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if repeats:
        report_repeats(repeats)
    passed = result.wasSuccessful() and result.testsRun > 0 and not result.skipped
    if passed:
        # ctest passes an entry on this line alone, so that nothing that
        # merely exits with 0 can pass for a run of the tests.
        print(f"e2e: all {result.testsRun} tests passed")
    sys.exit(0 if passed else 1)
