"""spiral end to end: the square byte for byte whatever is typed, its open
last line, failed writes and reads, the terminal."""

import unittest

import e2e
from e2e import run

# Each line end comes before its line: an empty first line, and the last line
# not ended.
SQUARE = e2e.dialogues("spiral")[0].output


class Square(e2e.FixedOutput, unittest.TestCase):
    PROGRAM = "spiral"

    def test_the_last_line_is_not_ended(self):
        self.assertEqual((len(SQUARE), SQUARE[-14:]), (42, b"\r\n   7   6   5"))
        self.assertEqual(run("spiral", b"\r\n").out[-1:], b"5")


class Failures(e2e.FixedOutputFailures, unittest.TestCase):
    PROGRAM = "spiral"


class AtTerminal(e2e.FixedOutputAtTerminal, unittest.TestCase):
    PROGRAM = "spiral"


if __name__ == "__main__":
    e2e.main()
