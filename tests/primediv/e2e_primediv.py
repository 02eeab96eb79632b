"""primediv end to end: the dialogue byte for byte, 16-bit wrapping, the
report for a malformed number, other kinds of standard output, the terminal."""

import os
import re
import subprocess
import unittest

import e2e
from e2e import Terminal, run

VERDICT_NOT_PRIME = b" - deliteli chisla. Chislo ne prostoe!"
VERDICT_PRIME = b"Choslo prostoe!"
REPORT = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.\r\n$")


def divisors(*ds):
    return b"".join(b"%d " % d for d in ds)


class Dialogue(e2e.WorkedDialogues, unittest.TestCase):
    PROGRAM = "primediv"
    CASES = [
        # (input, expected standard output); the worked dialogues come from
        # the table
        (b"12\n5\n", divisors(2, 3, 4, 6) + VERDICT_NOT_PRIME),
        (b"0\r\n1\r\n", VERDICT_PRIME),
        (b"1\r\n1\r\n", VERDICT_PRIME),
        (b"2\r\n1\r\n", VERDICT_PRIME),
        (b"3\r\n1\r\n", VERDICT_PRIME),
        (b"4\r\n1\r\n", divisors(2) + VERDICT_NOT_PRIME),
        (b"-7\r\n1\r\n", VERDICT_PRIME),
        (b"7 9\r\n", VERDICT_PRIME),
        (b"12\r\n\r\n\r\n5\r\n", divisors(2, 3, 4, 6) + VERDICT_NOT_PRIME),
        (b"", VERDICT_PRIME),
        (b"12", divisors(2, 3, 4, 6) + VERDICT_NOT_PRIME),
        (b"$C\r\n0\r\n", divisors(2, 3, 4, 6) + VERDICT_NOT_PRIME),
    ]

    def test_cases(self):
        for stdin, expected in self.CASES:
            with self.subTest(stdin=stdin):
                r = run("primediv", stdin)
                self.assertEqual((r.out, r.err, r.code), (expected, b"", 0))

    def test_negative_numbers_are_prime(self):
        for n in (-1, -2, -100, -32767):
            with self.subTest(n=n):
                self.assertEqual(run("primediv", b"%d 0\r\n" % n).out, VERDICT_PRIME)


class Wrapping(unittest.TestCase):
    def test_minus_32768_runs_the_loop_to_32767_and_stops(self):
        expected = divisors(*[2 ** k for k in range(1, 15)]) + VERDICT_NOT_PRIME
        for typed in (b"-32768", b"32768", b"$8000", b"$FFFF8000"):
            with self.subTest(typed=typed):
                r = run("primediv", typed + b"\r\n0\r\n", timeout=10)
                self.assertEqual((r.out, r.code), (expected, 0))

    def test_32767(self):
        r = run("primediv", b"32767\r\n0\r\n")
        self.assertEqual(r.out, divisors(7, 31, 151, 217, 1057, 4681) + VERDICT_NOT_PRIME)

    def test_narrowed_to_16_bits(self):
        self.assertEqual(run("primediv", b"65537\r\n0\r\n").out, VERDICT_PRIME)
        self.assertEqual(run("primediv", b"65548\r\n0\r\n").out, divisors(2, 3, 4, 6) + VERDICT_NOT_PRIME)


class Malformed(unittest.TestCase):
    def test_first_number(self):
        for typed in (b"x", b"12a", b"1.5", b"--1", b"+", b"$", b"2147483648", b"0x1F"):
            with self.subTest(typed=typed):
                r = run("primediv", typed + b"\r\n")
                self.assertRegex(r.out, REPORT)
                self.assertEqual(REPORT.match(r.out).group(1), b"106")
                self.assertEqual((r.err, r.code), (b"", 106))

    def test_final_number_follows_the_verdict_on_its_line(self):
        r = run("primediv", b"12 abc\r\n")
        prefix = divisors(2, 3, 4, 6) + VERDICT_NOT_PRIME
        self.assertTrue(r.out.startswith(prefix), r)
        self.assertRegex(r.out[len(prefix):], REPORT)
        self.assertEqual(r.code, 106)

    def test_the_two_checks_have_different_places(self):
        first = REPORT.match(run("primediv", b"x\r\n").out).groups()[1:]
        final = REPORT.search(run("primediv", b"4 x\r\n").out).groups()[1:]
        self.assertNotEqual(first, final)


class Streams(unittest.TestCase):
    def test_full_device_is_error_101(self):
        r = run("primediv", b"12\r\n5\r\n", stdout="/dev/full")
        self.assertEqual(r.code, 101)

    def test_dev_null_is_a_file_not_a_terminal(self):
        r = run("primediv", b"12\r\n5\r\n", stdout="/dev/null")
        self.assertEqual(r.code, 0)

    @e2e.posix_only
    def test_directory_as_standard_input_is_error_21(self):
        fd = os.open("/", os.O_RDONLY)
        try:
            p = subprocess.run(e2e.command("primediv"), stdin=fd, capture_output=True)
        finally:
            os.close(fd)
        self.assertRegex(p.stdout, re.compile(rb"^Runtime error 021 at "))
        self.assertEqual(p.returncode, 21)

    @e2e.posix_only
    def test_closed_standard_output_is_error_6(self):
        p = subprocess.run(e2e.command("primediv"), input=b"12\r\n5\r\n", stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1))
        self.assertEqual(p.returncode, 6)


class AtTerminal(unittest.TestCase):
    def test_divisors_and_verdict_are_shown_before_the_second_number(self):
        t = Terminal("primediv")
        t.type(b"12\n")
        t.expect(divisors(2, 3, 4, 6) + VERDICT_NOT_PRIME)
        self.assertTrue(t.running(), "ended before the second number")
        t.type(b"\n")
        self.assertTrue(t.running(), "an empty line ended the final read")
        t.type(b"5\n")
        self.assertEqual(t.wait(), 0)
        self.assertTrue(t.screen.endswith(VERDICT_NOT_PRIME + b"\n5\n"), t.screen)

    def test_ctrl_c_while_waiting_ends_with_255(self):
        t = Terminal("primediv")
        t.type(b"13\n")
        t.expect(VERDICT_PRIME)
        t.interrupt()
        self.assertEqual(t.wait(), 255)

    def test_ctrl_c_at_the_first_read_ends_with_255(self):
        t = Terminal("primediv")
        self.assertTrue(t.running())
        t.interrupt()
        self.assertEqual(t.wait(), 255)


class ReportPlace(unittest.TestCase):
    def test_same_on_every_run_and_resolves_to_the_check(self):
        places = {REPORT.match(run("primediv", b"x\r\n").out).groups()[1:] for _ in range(3)}
        self.assertEqual(len(places), 1)
        (high, low), = places
        offset = (int(high, 16) << 16) | int(low, 16)
        line = e2e.addr2line("primediv", offset)
        self.assertRegex(line, r"programs/primediv/main\.cpp:\d+")
        source = open(line.split(":")[0]).read().splitlines()
        number = int(re.search(r":(\d+)", line).group(1))
        self.assertIn("end_statement(console::input)", source[number - 1])


if __name__ == "__main__":
    e2e.main()
