"""spiral end to end: the square byte for byte whatever is typed, its open
last line, failed writes and reads, the terminal."""

import unittest

import e2e
from e2e import run

# Each line end comes before its line: an empty first line, and the last line
# not ended.
SQUARE = b"\r\n   1   2   3\r\n   8   9   4\r\n   7   6   5"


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


class Failures(e2e.FixedOutputFailures, unittest.TestCase):
    PROGRAM, OUTPUT = "spiral", SQUARE


class AtTerminal(e2e.FixedOutputAtTerminal, unittest.TestCase):
    PROGRAM, OUTPUT = "spiral", SQUARE


if __name__ == "__main__":
    e2e.main()
