"""primecheck end to end: the verdict byte for byte, 16-bit wrapping, the
report for a malformed number, the terminal."""

import re
import unittest

import e2e
from e2e import Terminal, run

NOT_PRIME = b"Ne Prostoe!"
PRIME = b"Prostoe!"
REPORT = re.compile(rb"Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n")


class Verdicts(e2e.WorkedDialogues, unittest.TestCase):
    PROGRAM = "primecheck"
    CASES = [
        # (input, expected standard output); every run ends with exit code 0.
        # The worked dialogues (91, 7 x 13, stops at 7 with one verdict; 97;
        # 65537, narrowed to 1; no input at all) come from the table.
        (b"12\r\n", NOT_PRIME),        # four divisors, still one verdict
        (b"0\r\n", PRIME),             # no candidate: the loop does not run
        (b"1\r\n", PRIME),
        (b"2\r\n", PRIME),
        (b"3\r\n", PRIME),             # one candidate, 2, which fails
        (b"4\r\n", NOT_PRIME),         # the only candidate, 2, is the last one
        (b"25\r\n", NOT_PRIME),        # the divisor 5 is well before the end
        (b"-1\r\n", PRIME),
        (b"-4\r\n", PRIME),            # negative: the end is below 2
        (b"-32767\r\n", PRIME),
        (b"-32768\r\n", NOT_PRIME),    # the end wraps to 32767, 2 divides
        (b"32768\r\n", NOT_PRIME),     # narrowed to -32768
        (b"$8000\r\n", NOT_PRIME),
        (b"32767\r\n", NOT_PRIME),     # 7 x 31 x 151
        (b"32749\r\n", PRIME),         # the largest prime in 16 bits: every candidate tried
        (b"65536\r\n", PRIME),         # narrowed to 0
        (b"65540\r\n", NOT_PRIME),     # narrowed to 4
        (b"-65533\r\n", PRIME),        # narrowed to 3
        (b"$61\r\n", PRIME),           # 97
        (b"9 abc\r\n", NOT_PRIME),     # the rest of the line is never read
        (b"9\r\nabc\r\n", NOT_PRIME),
        (b"\r\n\r\n  91\r\n", NOT_PRIME),  # blank lines before the number
        (b"91", NOT_PRIME),            # no line end after the number
        (b"91\n", NOT_PRIME),
        (b"\r\n", PRIME),
        (b"\x1a91\r\n", PRIME),        # the end mark hides the 91
    ]

    def test_cases(self):
        for stdin, expected in self.CASES:
            with self.subTest(stdin=stdin):
                r = run("primecheck", stdin)
                self.assertEqual((r.out, r.err, r.code), (expected, b"", 0))


class Malformed(unittest.TestCase):
    def test_report_is_the_only_output(self):
        for typed in (b"abc", b"12a", b"1.5", b"--1", b"+", b"$", b"2147483648", b"0x1F", b"9,"):
            with self.subTest(typed=typed):
                r = run("primecheck", typed + b"\r\n")
                self.assertRegex(r.out, b"^" + REPORT.pattern + b"$")
                self.assertEqual((r.err, r.code), (b"", 106))

    def test_full_output_device_is_error_101(self):
        self.assertEqual(run("primecheck", b"91\r\n", stdout="/dev/full").code, 101)


class AtTerminal(unittest.TestCase):
    def test_verdict_after_the_number_then_the_end_without_waiting(self):
        t = Terminal("primecheck")
        self.assertTrue(t.running(), "ended before a number was typed")
        t.type(b"91\n")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.screen, b"91\n" + NOT_PRIME)  # the echo, then the verdict

    def test_ctrl_c_while_waiting_for_the_number_ends_with_255(self):
        t = Terminal("primecheck")
        self.assertTrue(t.running())
        t.interrupt()
        self.assertEqual(t.wait(), 255)
        self.assertNotIn(b"Prostoe", t.screen)


if __name__ == "__main__":
    e2e.main()
