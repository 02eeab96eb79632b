"""divisors end to end: the dialogue byte for byte, the report on standard
error for a malformed number, other kinds of standard output, the terminal."""

import os
import re
import signal
import subprocess
import unittest
from unittest import mock

import e2e
from e2e import Terminal, run

PROMPT = b"Bbedite chiclo\r\n"
REPORT = re.compile(rb"Exception EInOutError in module (.*) at ([0-9A-F]{8})\.\r\n(.*)\r\n\r\n\Z", re.S)


def listed(*ds):
    return b"".join(b"%d " % d for d in ds)


def report_of(err):
    """(module, place, message line) of a report, or None."""
    m = REPORT.match(err)
    return m.groups() if m else None


def trial_division(n):
    """The divisors of n among 1 to its low 8 bits."""
    return [i for i in range(1, (n & 0xFF) + 1) if n % i == 0]


class Dialogue(e2e.WorkedDialogues, unittest.TestCase):
    PROGRAM = "divisors"
    CASES = [
        # (standard input, what follows the prompt on standard output); the
        # worked dialogues come from the table
        (b"1\r\n0\r\n", listed(1)),
        (b"97\r\n0\r\n", listed(1, 97)),
        (b"100\r\n0\r\n", listed(1, 2, 4, 5, 10, 20, 25, 50, 100)),
        # Ten divisors, as many as the shortest list could hold.
        (b"48\r\n0\r\n", listed(1, 2, 3, 4, 6, 8, 12, 16, 24, 48)),
        (b"80\r\n0\r\n", listed(1, 2, 4, 5, 8, 10, 16, 20, 40, 80)),
        # No candidates.
        (b"0\r\n0\r\n", b""),
        (b"256\r\n0\r\n", b""),
        (b"-2147483648\r\n0\r\n", b""),
        # The low 8 bits of n, in two's complement, bound the candidates.
        (b"257\r\n0\r\n", listed(1)),
        (b"-1\r\n0\r\n", listed(1)),
        (b"-12\r\n0\r\n", listed(1, 2, 3, 4, 6, 12)),
        (b"2147483647\r\n0\r\n", listed(1)),
        # The last candidate, 255, is tested.
        (b"255\r\n0\r\n", listed(1, 3, 5, 15, 17, 51, 85, 255)),
        # More than ten divisors: every one is listed.
        (b"60\r\n0\r\n", listed(1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60)),
        (b"252\r\n0\r\n", listed(1, 2, 3, 4, 6, 7, 9, 12, 14, 18, 21, 28, 36, 42, 63, 84, 126, 252)),
        (b"300\r\n0\r\n", listed(1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 25, 30)),
        # The final number on the same line, and final tokens that are reals.
        (b"12 5\r\n", listed(1, 2, 3, 4, 6, 12)),
        (b"12 2.5\r\n", listed(1, 2, 3, 4, 6, 12)),
        (b"12\r\nE5\r\n", listed(1, 2, 3, 4, 6, 12)),
        (b"12\r\n1e400\r\n", listed(1, 2, 3, 4, 6, 12)),
        # The hexadecimal forms of the 32-bit integer syntax.
        (b"0x1F\r\n0\r\n", listed(1, 31)),
        (b"0X1F\r\n0\r\n", listed(1, 31)),
        (b"x1F\r\n0\r\n", listed(1, 31)),
        (b"X1f\r\n0\r\n", listed(1, 31)),
        (b"-0x1F\r\n0\r\n", listed(1, 31)),
        (b"$FFFFFFFF\r\n0\r\n", listed(1)),
        # Line ends and the end of input.
        (b"12\n0\n", listed(1, 2, 3, 4, 6, 12)),
        (b"12", listed(1, 2, 3, 4, 6, 12)),
        (b"12\x1a0\r\n", listed(1, 2, 3, 4, 6, 12)),
        (b"\r\n\r\n  12\r\n\r\n\r\n0\r\n", listed(1, 2, 3, 4, 6, 12)),
        (b"", b""),
    ]

    def test_cases(self):
        for stdin, expected in self.CASES:
            with self.subTest(stdin=stdin):
                r = run("divisors", stdin, timeout=10)
                self.assertEqual((r.out, r.err, r.code), (PROMPT + expected, b"", 0))

    def test_every_low_byte_and_sign_matches_trial_division(self):
        numbers = list(range(-300, 600)) + [2 ** 31 - 1 - k for k in range(256)] + \
            [-2 ** 31 + k for k in range(256)] + [720720, 65535 * 256 + 255, 2 ** 24 + 200]
        for n in numbers:
            with self.subTest(n=n):
                r = run("divisors", b"%d\r\n0\r\n" % n, timeout=10)
                self.assertEqual((r.out, r.code), (PROMPT + listed(*trial_division(n)), 0))


class Malformed(unittest.TestCase):
    def test_first_token(self):
        for typed in (b"q", b"12a", b"1.5", b"--1", b"+", b"$", b"0x", b"x", b"2147483648",
                      b"-2147483649", b"$100000000", b"1e3", b"1,5"):
            with self.subTest(typed=typed):
                r = run("divisors", typed + b"\r\n0\r\n")
                self.assertEqual((r.out, r.code), (PROMPT, 1))
                self.assertEqual(report_of(r.err), (b"divisors", mock.ANY, b"Invalid numeric input."))

    def test_final_token(self):
        for stdin in (b"12\r\nq\r\n", b"12 q\r\n", b"12\r\n1e\r\n", b"12\r\n-\r\n", b"12\r\n$5\r\n",
                      b"12\r\n0x1F\r\n", b"12\r\n1e99999\r\n"):
            with self.subTest(stdin=stdin):
                r = run("divisors", stdin)
                self.assertEqual((r.out, r.code), (PROMPT + listed(1, 2, 3, 4, 6, 12), 1))
                self.assertEqual(report_of(r.err), (b"divisors", mock.ANY, b"Invalid numeric input."))

    def test_an_empty_list_then_a_bad_final_token(self):
        r = run("divisors", b"256\r\nabc\r\n")
        self.assertEqual((r.out, r.code), (PROMPT, 1))
        self.assertIsNotNone(report_of(r.err), r)


class Report(unittest.TestCase):
    def test_module_is_the_name_started_under_without_its_directory(self):
        for argv0, module in (("divisors", b"divisors"), ("/no/such/dir/lister", b"lister"),
                              ("lister.exe", b"lister" if e2e.WINDOWS else b"lister.exe"), ("./a b", b"a b")):
            with self.subTest(argv0=argv0):
                r = run("divisors", b"q\r\n", argv0=argv0)
                self.assertEqual(r.code, 1)
                self.assertEqual(report_of(r.err)[0], module, r)

    def place(self, stdin):
        places = {report_of(run("divisors", stdin).err)[1] for _ in range(3)}
        self.assertEqual(len(places), 1, places)
        return places.pop()

    def source_line(self, place):
        """The file and line of main.cpp that addr2line gives for a place."""
        out = e2e.addr2line("divisors", int(place, 16)).strip()
        m = re.match(r"(.*programs/divisors/main\.cpp):(\d+)", out)
        self.assertIsNotNone(m, out)
        lines = open(m.group(1)).read().splitlines()
        return lines, int(m.group(2)) - 1

    def test_places_are_stable_and_resolve_to_the_read_statements(self):
        for stdin, read in ((b"q\r\n", "read_integer"), (b"12\r\nq\r\n", "read_real")):
            with self.subTest(stdin=stdin):
                lines, k = self.source_line(self.place(stdin))
                self.assertIn("end_statement(console::input)", lines[k])
                self.assertIn(read, lines[k - 1])

    def test_the_two_reads_have_different_places(self):
        self.assertNotEqual(self.place(b"q\r\n"), self.place(b"12\r\nq\r\n"))


class Streams(unittest.TestCase):
    def test_a_report_after_output_to_a_file(self):
        r = run("divisors", b"12\r\nq\r\n", stdout="file")
        self.assertEqual((r.out, r.code), (PROMPT + listed(1, 2, 3, 4, 6, 12), 1))
        self.assertIsNotNone(report_of(r.err), r)

    def test_full_device_is_reported_as_disk_full(self):
        r = run("divisors", b"12\r\n0\r\n", stdout="/dev/full")
        self.assertEqual(r.code, 1)
        self.assertEqual(report_of(r.err)[::2], (b"divisors", b"Disk full."), r)

    @e2e.posix_only
    def test_closed_standard_output_is_reported(self):
        p = subprocess.run(e2e.command("divisors"), input=b"12\r\n0\r\n", stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1))
        self.assertEqual(p.returncode, 1)
        self.assertEqual(report_of(p.stderr)[::2], (b"divisors", b"I/O error 6."), p)


class AtTerminal(unittest.TestCase):
    def setUp(self):
        # A program started from an interactive shell gets the interruption's
        # default action, whatever this test runner was started with.
        previous = signal.signal(signal.SIGINT, signal.SIG_DFL)
        self.addCleanup(signal.signal, signal.SIGINT, previous)

    def test_prompt_list_empty_line_then_a_number(self):
        t = Terminal("divisors")
        t.expect(PROMPT)
        self.assertTrue(t.running(), "ended before the number was typed")
        t.type(b"12\n")
        t.expect(listed(1, 2, 3, 4, 6, 12))
        self.assertTrue(t.running(), "ended before the final number")
        t.type(b"\n")
        self.assertTrue(t.running(), "an empty line ended the final read")
        t.type(b"7\n")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.screen, PROMPT + b"12\n" + listed(1, 2, 3, 4, 6, 12) + b"\n7\n")

    def test_final_number_on_the_same_line_ends_at_once(self):
        t = Terminal("divisors")
        t.expect(PROMPT)
        t.type(b"12 5\n")
        self.assertEqual(t.wait(), 0)
        self.assertTrue(t.screen.endswith(listed(1, 2, 3, 4, 6, 12)), t.screen)

    def test_a_letter_as_the_final_token_stops_with_the_report(self):
        t = Terminal("divisors")
        t.expect(PROMPT)
        t.type(b"12\n")
        t.expect(listed(1, 2, 3, 4, 6, 12))
        t.type(b"q\n")
        self.assertEqual(t.wait(), 1)
        self.assertIn(b"q\nException EInOutError in module divisors at ", t.screen)
        self.assertTrue(t.screen.endswith(b".\r\nInvalid numeric input.\r\n\r\n"), t.screen)

    def test_ctrl_c_is_left_to_the_system(self):
        for typed in (b"", b"12\n"):
            with self.subTest(typed=typed):
                t = Terminal("divisors")
                t.expect(PROMPT)
                t.type(typed)
                if typed:
                    t.expect(listed(1, 2, 3, 4, 6, 12))
                self.assertTrue(t.running())
                t.interrupt()
                self.assertEqual(t.wait(), -signal.SIGINT)


if __name__ == "__main__":
    e2e.main()
