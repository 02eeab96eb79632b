"""zigzag end to end: the square byte for byte whatever is typed, its point
reflection, failed writes and reads, the terminal."""

import os
import re
import subprocess
import unittest

import e2e
from e2e import Terminal, run

LINES = """\
   1   2   6   7  15  16  28  29  45
   3   5   8  14  17  27  30  44  46
   4   9  13  18  26  31  43  47  60
  10  12  19  25  32  42  48  59  61
  11  20  24  33  41  49  58  62  71
  21  23  34  40  50  57  63  70  72
  22  35  39  51  56  64  69  73  78
  36  38  52  55  65  68  74  77  79
  37  53  54  66  67  75  76  80  81"""

# An empty first line, then every line of the square ended.
SQUARE = b"\r\n" + b"".join(line.encode() + b"\r\n" for line in LINES.splitlines())
REPORT = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")


def cells(out):
    """square[c][r] from the printed lines, both indices from 1."""
    rows = [[int(v) for v in line.split()] for line in out.split(b"\r\n")[1:10]]
    return {(c, r): rows[r - 1][c - 1] for r in range(1, 10) for c in range(1, 10)}


class Square(unittest.TestCase):
    INPUTS = [
        b"",                      # end of input: the final read returns at once
        b"\r\n",
        b"\n",
        b"anything at all\r\n",
        b"12 34\r\nmore lines\r\n",
        b"no line end",
        b"\x1a",
        b"x" * 300 + b"\r\n",     # longer than an input block
    ]

    def test_same_344_bytes_whatever_is_typed(self):
        self.assertEqual(len(SQUARE), 344)
        for stdin in self.INPUTS:
            for stdout in ("pipe", "file"):
                with self.subTest(stdin=stdin[:20], stdout=stdout):
                    r = run("zigzag", stdin, stdout=stdout)
                    self.assertEqual((r.out, r.err, r.code), (SQUARE, b"", 0))

    def test_each_cell_and_its_point_reflection_add_up_to_82(self):
        square = cells(run("zigzag").out)
        self.assertEqual(sorted(square.values()), list(range(1, 82)))
        for (c, r), value in square.items():
            with self.subTest(cell=(c, r)):
                self.assertEqual(value + square[10 - c, 10 - r], 82)

    def test_corners_centre_and_which_index_is_the_line(self):
        square = cells(run("zigzag").out)
        self.assertEqual((square[1, 1], square[9, 1], square[1, 9], square[9, 9], square[5, 5]),
                         (1, 45, 37, 81, 41))
        # The first index is the place within a line: 2 is right of 1, 3 below it.
        self.assertEqual((square[2, 1], square[1, 2]), (2, 3))


class Failures(unittest.TestCase):
    def test_full_device_stops_the_print_with_error_101(self):
        self.assertEqual(run("zigzag", b"\r\n", stdout="/dev/full").code, 101)

    def test_refused_final_read_reports_after_the_square(self):
        p = subprocess.run([e2e.program("zigzag")], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           preexec_fn=lambda: os.close(0), timeout=60)
        self.assertTrue(p.stdout.startswith(SQUARE), p.stdout)
        m = REPORT.match(p.stdout[len(SQUARE):])
        self.assertIsNotNone(m, p.stdout)
        self.assertEqual((m.group(1), p.returncode), (b"006", 6))


class AtTerminal(unittest.TestCase):
    def test_square_is_shown_before_the_enter_then_the_program_waits(self):
        t = Terminal("zigzag")
        t.expect(SQUARE)
        self.assertTrue(t.running(), "ended without waiting for a line")
        self.assertEqual(t.screen, SQUARE)
        t.type(b"some text\n")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.screen, SQUARE + b"some text\n")

    def test_empty_line_ends_the_run(self):
        t = Terminal("zigzag")
        t.expect(SQUARE)
        t.type(b"\n")
        self.assertEqual(t.wait(), 0)


if __name__ == "__main__":
    e2e.main()
