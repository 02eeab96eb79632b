"""The real programs on broken standard streams and interrupted from the
keyboard: every way a run's streams can fail ends it with its own exit code."""

import errno
import os
import pty
import re
import select
import signal
import subprocess
import termios
import time
import unittest

import e2e

# For every program: an input of a normal run, what it shows
# while it waits at a terminal, and the output of its first write statement.
PROGRAMS = {
    "rowsort": (b"1 1\r\n5\r\n\r\n", b"BBeDuTe N u M:\r\n", b"BBeDuTe N u M:\r\n"),
    "divisors": (b"12\r\n0\r\n", b"Bbedite chiclo\r\n", b"Bbedite chiclo\r\n"),
    "zigzag": (b"\r\n", b"  80  81", b"\r\n"),
    "primediv": (b"12\r\n5\r\n", b"", b"2 "),
    "spiral": (b"\r\n", b"   7   6   5", b"\r\n"),
    "primecheck": (b"91\r\n", b"", b"Ne Prostoe!"),
    "firstlast": (b"banana\r\n", b"Vvedite slovo\r\n", b"Vvedite slovo\r\n"),
}
# What a program writes after its first write statement in the run above,
# which a stop in the middle of the output must never show.
LATER_OUTPUT = {"rowsort": b"a[1,1]", "divisors": None, "zigzag": b"   1   2", "primediv": b"Chislo",
                "spiral": b"   1   2", "primecheck": None, "firstlast": b"chashe"}
TYPED = {"primediv": b"12\n", "primecheck": b"91\n"}

MESSAGES = {6: b"I/O error 6.", 21: b"I/O error 21.", 101: b"Disk full."}


def present():
    return e2e.listed(PROGRAMS)


class Failure(unittest.TestCase):
    def assert_error(self, name, p, code, out=None):
        """16-bit: exit code `code` and its report at the end of standard
        output (when it was readable); 32-bit: exit code 1 and the message."""
        bits = e2e.bits(name)
        if bits == 16:
            self.assertEqual(p.returncode, code, name)
            if out is not None:
                self.assertRegex(out, re.compile(rb"Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$" % code), name)
        else:
            self.assertEqual(p.returncode, 1, name)
            self.assertTrue(p.stderr.endswith(MESSAGES[code] + b"\r\n\r\n"), (name, p.stderr))


class StandardStreams(Failure):
    def test_output_on_a_full_device_is_disk_full(self):
        for name in present():
            with self.subTest(name=name), open("/dev/full", "wb") as full:
                p = subprocess.run(e2e.command(name), input=PROGRAMS[name][0], stdout=full,
                                   stderr=subprocess.PIPE, timeout=30)
                self.assert_error(name, p, 101)

    @e2e.posix_only
    def test_closed_output(self):
        for name in present():
            with self.subTest(name=name):
                p = subprocess.run(e2e.command(name), input=PROGRAMS[name][0], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1), timeout=30)
                self.assert_error(name, p, 6)

    @e2e.posix_only
    def test_closed_input(self):
        for name in present():
            with self.subTest(name=name):
                p = subprocess.run(e2e.command(name), stdin=subprocess.DEVNULL, capture_output=True,
                                   preexec_fn=lambda: os.close(0), timeout=30)
                self.assert_error(name, p, 6, p.stdout)

    @e2e.posix_only
    def test_input_is_a_directory(self):
        for name in present():
            with self.subTest(name=name):
                fd = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
                try:
                    p = subprocess.run(e2e.command(name), stdin=fd, capture_output=True, timeout=30)
                finally:
                    os.close(fd)
                self.assert_error(name, p, errno.EISDIR, p.stdout)

    @e2e.posix_only
    def test_output_pipe_whose_reader_has_gone_ends_by_sigpipe(self):
        for name in present():
            with self.subTest(name=name):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    # The default action of SIGPIPE, as a shell leaves it.
                    p = subprocess.run(e2e.command(name), input=PROGRAMS[name][0], stdout=write_end,
                                       stderr=subprocess.PIPE, timeout=30, restore_signals=True)
                finally:
                    os.close(write_end)
                self.assertEqual(p.returncode, -signal.SIGPIPE, (name, p.stderr))


    @e2e.windows_only
    def test_output_pipe_whose_reader_has_gone_is_a_refused_write(self):
        # No SIGPIPE on Windows: the write is refused, and the run ends with
        # that error (ERROR_NO_DATA, 232; under Wine ERROR_PIPE_NOT_CONNECTED, 233).
        for name in present():
            with self.subTest(name=name):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    p = subprocess.run(e2e.command(name), input=PROGRAMS[name][0], stdout=write_end,
                                       stderr=subprocess.PIPE, timeout=30)
                finally:
                    os.close(write_end)
                if e2e.bits(name) == 16:
                    self.assertIn(p.returncode, (232, 233), name)
                else:
                    self.assertEqual(p.returncode, 1, name)
                    self.assertRegex(p.stderr, rb"I/O error 23[23]\.\r\n\r\n$", name)


class AtTerminal:
    """A program at a pseudo-terminal whose output may start suspended by the
    user's Ctrl-S."""

    def __init__(self, name, output_stopped=False):
        # The child waits until the user's Ctrl-S has stopped the output.
        go_read, go_write = os.pipe()
        args = e2e.command(name)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.close(go_write)
                attrs = termios.tcgetattr(0)
                attrs[0] |= termios.IXON
                attrs[1] &= ~termios.ONLCR
                termios.tcsetattr(0, termios.TCSANOW, attrs)
                os.read(go_read, 1)
                os.execv(args[0], args)
            finally:
                os._exit(127)
        os.close(go_read)
        self.screen = b""
        if output_stopped:
            time.sleep(0.2)  # the terminal's settings are made
            self.type(b"\x13")
            time.sleep(0.2)
        os.write(go_write, b"x")
        os.close(go_write)

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            if not select.select([self.fd], [], [], left)[0]:
                break
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.screen += chunk
        return self.screen

    def expect(self, text, seconds=10):
        end = time.monotonic() + seconds
        while text not in self.screen:
            if time.monotonic() > end:
                raise AssertionError(f"{text!r} did not appear; screen: {self.screen!r}")
            self.read_for(0.05)

    def type(self, text):
        os.write(self.fd, text)

    def wait(self, seconds=10):
        """The exit code, or -signal when a signal ended it."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read_for(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.read_for(0.1)
                os.close(self.fd)
                return -os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError(f"still running; screen: {self.screen!r}")


def interrupted_code(name):
    """16-bit: 255 after writing pending output; 32-bit: the system's default
    action, the end by SIGINT."""
    return 255 if e2e.bits(name) == 16 else -signal.SIGINT


class Interruption(unittest.TestCase):
    def test_ctrl_c_while_waiting_for_input(self):
        for name in present():
            with self.subTest(name=name):
                t = AtTerminal(name)
                t.expect(PROGRAMS[name][1])
                t.read_for(0.3)
                t.type(b"\x03")
                self.assertEqual(t.wait(), interrupted_code(name), t.screen)

    def test_ctrl_c_in_the_middle_of_output(self):
        # Output is suspended before the program starts, so its first write
        # waits; Ctrl-C arrives during that write.
        for name in present():
            with self.subTest(name=name):
                t = AtTerminal(name, output_stopped=True)
                if name in TYPED:
                    t.type(TYPED[name])
                t.read_for(0.5)
                t.type(b"\x03")
                t.read_for(0.2)
                t.type(b"\x11")  # Ctrl-Q: output resumes, if Ctrl-C has not resumed it
                self.assertEqual(t.wait(), interrupted_code(name), t.screen)
                if e2e.bits(name) == 16:
                    # The write it was in is completed; nothing later is written.
                    self.assertIn(PROGRAMS[name][2], t.screen)
                    if LATER_OUTPUT[name]:
                        self.assertNotIn(LATER_OUTPUT[name], t.screen)


if __name__ == "__main__":
    e2e.main()
