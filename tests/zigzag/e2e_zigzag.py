"""zigzag end to end: the square byte for byte whatever is typed, its point
reflection, failed writes and reads, the terminal."""

import unittest

import e2e
from e2e import run

# An empty first line, then every line of the square ended: 344 bytes.
SQUARE = e2e.dialogues("zigzag")[0].output


def cells(out):
    """square[c][r] from the printed lines, both indices from 1."""
    rows = [[int(v) for v in line.split()] for line in out.split(b"\r\n")[1:10]]
    return {(c, r): rows[r - 1][c - 1] for r in range(1, 10) for c in range(1, 10)}


class Square(e2e.FixedOutput, unittest.TestCase):
    PROGRAM = "zigzag"

    def test_each_cell_and_its_point_reflection_add_up_to_82(self):
        self.assertEqual(len(SQUARE), 344)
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
    PROGRAM = "zigzag"


class AtTerminal(e2e.FixedOutputAtTerminal, unittest.TestCase):
    PROGRAM = "zigzag"


if __name__ == "__main__":
    e2e.main()
