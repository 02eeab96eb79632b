"""zigzag end to end: the square byte for byte whatever is typed, its point
reflection, failed writes and reads, the terminal."""

import unittest

import e2e
from e2e import run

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


class Failures(e2e.FixedOutputFailures, unittest.TestCase):
    PROGRAM, OUTPUT = "zigzag", SQUARE


class AtTerminal(e2e.FixedOutputAtTerminal, unittest.TestCase):
    PROGRAM, OUTPUT = "zigzag", SQUARE


if __name__ == "__main__":
    e2e.main()
