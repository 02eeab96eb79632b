"""Runs the real programs for the end-to-end tests: through pipes, with files
as standard output, on /dev/full, and at a pseudo-terminal.

Every test script takes `--bin DIR` (where the programs are) and the names of
the unittest classes to run.
"""

import argparse
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

BIN = None


def program(name):
    return os.path.join(BIN, name)


class Result:
    def __init__(self, out, err, code):
        self.out, self.err, self.code = out, err, code

    def __repr__(self):
        return f"Result(out={self.out!r}, err={self.err!r}, code={self.code})"


def run(name, stdin=b"", stdout="pipe", timeout=60, argv0=None):
    """Runs a program with `stdin` bytes on a pipe. `stdout` is "pipe",
    "file" (a regular file, read back) or a path such as /dev/full."""
    args = [argv0 or program(name)]
    exe = program(name)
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


class Terminal:
    """A program at a pseudo-terminal: what it shows, what is typed."""

    def __init__(self, name):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                # Show the program's bytes as they are: no LF to CR LF on output.
                attrs = termios.tcgetattr(0)
                attrs[1] &= ~termios.ONLCR
                termios.tcsetattr(0, termios.TCSANOW, attrs)
                os.execv(program(name), [program(name)])
            finally:
                os._exit(127)
        self.screen = b""
        self.status = None  # the wait status, once the program has ended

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
            if left <= 0:
                raise AssertionError(f"{text!r} did not appear; screen: {self.screen!r}")
            self.read_for(min(left, 0.05))
        return self.screen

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


def main():
    global BIN
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    BIN = args.bin
    module = sys.modules["__main__"]
    loader = unittest.TestLoader()
    if args.cases:
        suite = unittest.TestSuite(loader.loadTestsFromName(c, module) for c in args.cases)
    else:
        suite = loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
