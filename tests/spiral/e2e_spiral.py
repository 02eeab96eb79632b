"""spiral end to end: the square byte for byte whatever is typed, its open
last line, failed writes and reads, the terminal."""

import os
import re
import subprocess
import unittest

import e2e
from e2e import Terminal, run

# Each line end comes before its line: an empty first line, and the last line
# not ended.
SQUARE = b"\r\n   1   2   3\r\n   8   9   4\r\n   7   6   5"
REPORT = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")


class Square(unittest.TestCase):
    INPUTS = [
        b"",                      # end of input: the final read returns at once
        b"\r\n",
        b"\n",
        b"anything at all\r\n",
        b"12 34\r\nmore lines\r\n",
        b"no line end",
        b"\x1a",
    ]

    def test_same_42_bytes_whatever_is_typed(self):
        self.assertEqual(len(SQUARE), 42)
        for stdin in self.INPUTS:
            for stdout in ("pipe", "file"):
                with self.subTest(stdin=stdin, stdout=stdout):
                    r = run("spiral", stdin, stdout=stdout)
                    self.assertEqual((r.out, r.err, r.code), (SQUARE, b"", 0))
                    self.assertEqual(r.out[-1:], b"5")


class Failures(unittest.TestCase):
    def test_full_device_is_error_101_at_the_end(self):
        self.assertEqual(run("spiral", b"\r\n", stdout="/dev/full").code, 101)

    def test_refused_final_read_reports_after_the_square(self):
        p = subprocess.run([e2e.program("spiral")], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           preexec_fn=lambda: os.close(0), timeout=60)
        self.assertTrue(p.stdout.startswith(SQUARE), p.stdout)
        m = REPORT.match(p.stdout[len(SQUARE):])
        self.assertIsNotNone(m, p.stdout)
        self.assertEqual((m.group(1), p.returncode), (b"006", 6))


class AtTerminal(unittest.TestCase):
    def test_square_is_shown_up_to_the_5_before_the_enter_then_the_program_waits(self):
        t = Terminal("spiral")
        t.expect(SQUARE)
        self.assertTrue(t.running(), "ended without waiting for a line")
        self.assertEqual(t.screen, SQUARE)
        t.type(b"some text\n")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.screen, SQUARE + b"some text\n")

    def test_empty_line_ends_the_run(self):
        t = Terminal("spiral")
        t.expect(SQUARE)
        t.type(b"\n")
        self.assertEqual(t.wait(), 0)


if __name__ == "__main__":
    e2e.main()
