"""rowsort end to end: the dialogue byte for byte, the sizes of the matrix,
sorting, malformed and missing input, a large matrix from a file, and the
console flow at a terminal."""

import os
import random
import re
import subprocess
import tempfile
import unittest

import e2e
from e2e import Terminal, run

FIRST = b"BBeDuTe N u M:\r\n"
REPORT = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.\r\n$")


def prompts(n, m):
    return b"".join(b"a[%d,%d]= " % (i, j) for i in range(1, n + 1) for j in range(1, m + 1))


def row(*fields):
    """A printed row from the texts of its elements (already formatted)."""
    return b"".join(b"%6s " % f for f in fields) + b"\r\n"


def reported_lines(out):
    """The source line the report's place names and the one before it."""
    m = REPORT.search(out)
    offset = (int(m.group(2), 16) << 16) | int(m.group(3), 16)
    where = e2e.addr2line("rowsort", offset)
    path, number = re.match(r"(.*):(\d+)", where).groups()
    assert path.endswith("programs/rowsort/main.cpp"), where
    source = open(path).read().splitlines()
    return source[int(number) - 1], source[int(number) - 2]


def report_of(out):
    m = REPORT.search(out)
    return m and (m.group(1), out[:m.start()])


class Examples(e2e.WorkedDialogues, unittest.TestCase):
    PROGRAM = "rowsort"


class Sizes(unittest.TestCase):
    def test_no_columns_gives_an_empty_line_per_row(self):
        for typed in (b"2 0", b"2 -5", b"2 65536"):
            with self.subTest(typed=typed):
                r = run("rowsort", typed + b"\r\n\r\n")
                self.assertEqual((r.out, r.code), (FIRST + b"\r\n\r\n", 0))

    def test_no_rows_gives_the_first_line_only(self):
        for typed in (b"0 3", b"0 0", b"-1 5", b"32868 2"):  # 32868 is -32668 in 16 bits
            with self.subTest(typed=typed):
                r = run("rowsort", typed + b"\r\n\r\n")
                self.assertEqual((r.out, r.code), (FIRST, 0))

    def test_sizes_are_narrowed_to_16_bits(self):
        r = run("rowsort", b"65537 $10001\r\n4\r\n")
        self.assertEqual(r.out, FIRST + prompts(1, 1) + row(b"4.00"))

    def test_n_and_m_on_two_lines(self):
        r = run("rowsort", b"1\r\n2\r\n9 8\r\n\r\n")
        self.assertEqual(r.out, FIRST + prompts(1, 2) + row(b"8.00", b"9.00"))

    def test_largest_sizes_are_accepted(self):
        r = run("rowsort", b"100 0\r\n")
        self.assertEqual((r.out, r.code), (FIRST + b"\r\n" * 100, 0))
        r = run("rowsort", b"1 100\r\n" + b" ".join(b"%d" % (100 - v) for v in range(100)) + b"\r\n")
        self.assertEqual((r.out, r.code), (FIRST + prompts(1, 100) + row(*[b"%d.00" % v for v in range(1, 101)]), 0))


class TooLarge(unittest.TestCase):
    def test_n_or_m_above_100_stops_before_any_prompt_with_201(self):
        for typed in (b"101 1", b"1 101", b"101 0", b"0 101", b"32767 32767", b"65636 101"):
            with self.subTest(typed=typed):
                r = run("rowsort", typed + b"\r\n1 2 3\r\n")
                self.assertEqual(report_of(r.out), (b"201", FIRST), r)
                self.assertEqual((r.err, r.code), (b"", 201))

    def test_the_report_names_the_check_after_the_sizes(self):
        line, _ = reported_lines(run("rowsort", b"101 1\r\n").out)
        self.assertIn("run_error(201)", line)


class Sorting(unittest.TestCase):
    def test_each_row_on_its_own(self):
        stdin = b"4 4\r\n1 2 3 4\r\n4 3 2 1\r\n2 -2 2 -2\r\n0.5 0.25 -0 -12.5\r\n\r\n"
        r = run("rowsort", stdin)
        self.assertEqual((r.out, r.code), (FIRST + prompts(4, 4)
                                           + row(b"1.00", b"2.00", b"3.00", b"4.00")
                                           + row(b"1.00", b"2.00", b"3.00", b"4.00")
                                           + row(b"-2.00", b"-2.00", b"2.00", b"2.00")
                                           + row(b"-12.50", b"0.00", b"0.25", b"0.50"), 0))

    def test_equal_elements_and_signs(self):
        r = run("rowsort", b"2 5\r\n3 -1 3 -1 0\r\n1e2 1E-60 -0.004 .5 5.\r\n\r\n")
        self.assertEqual((r.out, r.code), (
            FIRST + prompts(2, 5)
            + row(b"-1.00", b"-1.00", b"0.00", b"3.00", b"3.00")
            + row(b"-0.00", b"0.00", b"0.50", b"5.00", b"100.00"), 0))

    def test_random_rows_print_sorted(self):
        rng = random.Random(7)
        n, m = 6, 9
        values = [[rng.randrange(-99999, 99999) for _ in range(m)] for _ in range(n)]
        stdin = b"%d %d\r\n" % (n, m) + b"".join(
            b" ".join(b"%d.%02d" % divmod(v, 100) if v >= 0 else b"-%d.%02d" % divmod(-v, 100) for v in r) + b"\r\n"
            for r in values) + b"\r\n"
        expected = FIRST + prompts(n, m) + b"".join(row(*[b"%.2f" % (v / 100) for v in sorted(r)]) for r in values)
        self.assertEqual(run("rowsort", stdin).out, expected)

    def test_rows_of_every_length_with_ties_and_the_smallest_anywhere(self):
        # Long rows are searched a group of columns at a time, the last group
        # overlapping the one before: every row length up to 26 meets every
        # overlap, with the smallest first, last, repeated or unique.
        rng = random.Random(26)
        for m in range(1, 27):
            with self.subTest(m=m):
                rows = [list(range(m, 0, -1)), list(range(1, m + 1)), [2] * m]
                rows += [[rng.randrange(-3, 4) for _ in range(m)] for _ in range(6)]
                rows += [[9] * p + [-5] + [9] * (m - p - 1) for p in range(m)]
                rows += [[9] * p + [-5, -5] + [9] * (m - p - 2) for p in range(m - 1)]
                stdin = b"%d %d\r\n" % (len(rows), m) + b"".join(
                    b" ".join(b"%d" % v for v in r) + b"\r\n" for r in rows) + b"\r\n"
                expected = FIRST + prompts(len(rows), m) + b"".join(
                    row(*[b"%.2f" % v for v in sorted(r)]) for r in rows)
                r = run("rowsort", stdin)
                self.assertEqual((r.out, r.code), (expected, 0))

    def test_numbers_after_the_last_element_are_dropped(self):
        r = run("rowsort", b"1 2\r\n3 1 99 x\r\n")
        self.assertEqual((r.out, r.code), (FIRST + prompts(1, 2) + row(b"1.00", b"3.00"), 0))


class Malformed(unittest.TestCase):
    def test_bad_element_stops_after_the_prompts_written(self):
        for bad in (b"x", b"1,5", b"E5", b"2E38", b"0E39", b"1E64", b"-"):
            with self.subTest(bad=bad):
                r = run("rowsort", b"2 2\r\n1 " + bad + b" 3 4\r\n\r\n")
                self.assertEqual(report_of(r.out), (b"106", FIRST + prompts(1, 2)), r)
                self.assertEqual((r.err, r.code), (b"", 106))

    def test_bad_size(self):
        for typed in (b"x 2", b"2 x", b"2.0 2", b"2147483648 1"):
            with self.subTest(typed=typed):
                r = run("rowsort", typed + b"\r\n")
                self.assertEqual(report_of(r.out), (b"106", FIRST), r)
                self.assertEqual(r.code, 106)

    def test_element_report_names_the_read_statement(self):
        line, before = reported_lines(run("rowsort", b"1 1\r\nx\r\n").out)
        self.assertIn("end_statement(console::input)", line)
        self.assertIn("read_real", before)


class EndOfInput(unittest.TestCase):
    def test_missing_elements_read_as_zero(self):
        for stdin in (b"2 2\r\n1.5", b"2 2\r\n1.5\r\n", b"2 2\r\n1.5\x1a9 9 9"):
            with self.subTest(stdin=stdin):
                r = run("rowsort", stdin)
                self.assertEqual((r.out, r.code), (FIRST + prompts(2, 2) + row(b"0.00", b"1.50") + row(b"0.00", b"0.00"), 0))

    def test_no_input_at_all(self):
        r = run("rowsort", b"")
        self.assertEqual((r.out, r.code), (FIRST, 0))

    def test_input_ends_right_after_the_last_element(self):
        r = run("rowsort", b"1 1\r\n-7")
        self.assertEqual((r.out, r.code), (FIRST + prompts(1, 1) + row(b"-7.00"), 0))


class LargeMatrix(unittest.TestCase):
    def test_100_by_100_from_a_file(self):
        rng = random.Random(100)
        values = [[rng.randrange(-9999, 100000) for _ in range(100)] for _ in range(100)]  # all 6 wide

        def text(v):
            return (b"-" if v < 0 else b"") + b"%d.%02d" % divmod(abs(v), 100)

        with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stdout:
            stdin.write(b"100 100\r\n")
            for r in values:
                stdin.write(b"\r\n".join(text(v) for v in r) + b"\r\n")
            stdin.write(b"\r\n")
            stdin.seek(0)
            p = subprocess.run(e2e.command("rowsort"), stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, timeout=60)
            stdout.seek(0)
            out = stdout.read()
        expected = FIRST + prompts(100, 100) + b"".join(
            row(*[b"%.2f" % (v / 100) for v in sorted(r)]) for r in values)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        self.assertEqual(len(out), len(FIRST) + len(prompts(100, 100)) + 100 * (7 * 100 + 2))
        self.assertEqual(out, expected)


class AtTerminal(unittest.TestCase):
    def test_each_prompt_is_shown_before_its_read_waits(self):
        t = Terminal("rowsort")
        t.expect(FIRST)
        self.assertTrue(t.running(), "ended before the sizes")
        t.type(b"2 3\n")
        for n, typed in enumerate([b"5", b"1", b"3", b"2.5", b"-1", b"2.5"]):
            i, j = divmod(n, 3)
            prompt = b"a[%d,%d]= " % (i + 1, j + 1)
            t.expect(prompt)
            self.assertTrue(t.running(), "ended at " + prompt.decode())
            self.assertTrue(t.screen.endswith(prompt), "wrote on while waiting: %r" % t.screen)
            t.type(typed + b"\n")
        t.expect(b" -1.00   2.50   2.50 \r\n")
        self.assertTrue(t.running(), "ended without waiting for one more line")
        t.type(b"\n")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.screen, FIRST + b"2 3\na[1,1]= 5\na[1,2]= 1\na[1,3]= 3\na[2,1]= 2.5\n"
                         b"a[2,2]= -1\na[2,3]= 2.5\n  1.00   3.00   5.00 \r\n -1.00   2.50   2.50 \r\n\n")

    def test_numbers_after_the_last_element_still_wait_for_a_line(self):
        t = Terminal("rowsort")
        t.type(b"1 1\n")
        t.expect(b"a[1,1]= ")
        t.type(b"4 5 6\n")
        t.expect(b"  4.00 \r\n")
        self.assertTrue(t.running(), "the rest of the line was taken for the final line")
        t.type(b"\n")
        self.assertEqual(t.wait(), 0)

    def test_ctrl_c_at_a_prompt_ends_with_255(self):
        t = Terminal("rowsort")
        t.type(b"1 2\n")
        t.expect(b"a[1,1]= ")
        t.interrupt()
        self.assertEqual(t.wait(), 255)


if __name__ == "__main__":
    e2e.main()
