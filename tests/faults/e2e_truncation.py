"""Every prefix of every end-to-end case's input: the run must end normally
or with the malformed-number error (the end of input is no error), with a
well-formed report, and once the prefix holds all of the input but its
final line ends, exactly as the whole input does."""

import importlib.util
import os
import re
import sys
import unittest

import e2e
from e2e import run

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The programs whose output does not depend on their input.
FIXED_OUTPUT = {"zigzag", "spiral"}
REPORT16 = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")
REPORT32 = re.compile(rb"Exception EInOutError in module divisors at [0-9A-F]{8}\.\r\n"
                      rb"Invalid numeric input\.\r\n\r\n$")


# Inputs that the end-to-end scripts write inside their test methods, where
# no table reaches them.
INLINE = {
    "rowsort": [b"2 2\r\n1 x 3 4\r\n\r\n", b"1 2\r\n3 1 99 x\r\n", b"2 2\r\n1.5\x1a9 9 9", b"1 1\r\n-7",
                b"2 0\r\n\r\n", b"0 5\r\n\r\n", b"2\r\n3\r\n1 2 3 4 5 6\r\n\r\n", b"101 1\r\n",
                b"2147483648 1\r\n", b"2 2\r\n1 2E38 3 4\r\n\r\n"],
    "divisors": [b"12 5\r\n", b"1\r\n\r\nx\r\n", b"x\r\n"],
    "primediv": [b"12 abc\r\n", b"4 x\r\n", b"32767\r\n0\r\n", b"-32768\r\n0\r\n", b"65537\r\n0\r\n"],
    "primecheck": [b"9 abc\r\n", b"x\r\n"],
}

# The codes a run may end with besides 0: the malformed number, and rowsort's
# stop on sizes beyond its matrix.
ERRORS = {"rowsort": (106, 201)}


def cases_of(name):
    """(input, expected output or None): the program's worked dialogues, then
    the tables of its end-to-end script (every class attribute CASES or
    INPUTS, and every pair of class attributes X_IN and X_OUT), then the
    inline inputs above."""
    path = os.path.join(TESTS, name, f"e2e_{name}.py")
    module_spec = importlib.util.spec_from_file_location(f"e2e_{name}", path)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    found = [(d.input, d.output) for d in e2e.dialogues(name)]
    for value in vars(module).values():
        if not (isinstance(value, type) and issubclass(value, unittest.TestCase)):
            continue
        for table in ("CASES", "INPUTS"):
            for entry in getattr(value, table, []):
                if isinstance(entry, bytes):
                    found.append((entry, None))
                elif isinstance(entry, tuple) and entry and isinstance(entry[0], bytes):
                    expected = entry[1] if len(entry) > 1 and isinstance(entry[1], bytes) else None
                    found.append((entry[0], expected))
        for attribute, stdin in vars(value).items():
            if attribute.endswith("_IN") and isinstance(stdin, bytes):
                found.append((stdin, getattr(value, attribute[:-3] + "_OUT", None)))
    return found + [(stdin, None) for stdin in INLINE.get(name, [])]


def complete_from(stdin):
    """The shortest prefix that holds every byte but the final line ends."""
    n = len(stdin)
    while n > 0 and stdin[n - 1] in b"\r\n":
        n -= 1
    return n


class Sweep:
    NAME = None

    def check_ending(self, r, what):
        if self.NAME == "divisors":
            self.assertIn(r.code, (0, 1), what)
            if r.code == 1:
                self.assertRegex(r.err, REPORT32, what)
            else:
                self.assertEqual(r.err, b"", what)
            return
        errors = ERRORS.get(self.NAME, (106,))
        self.assertIn(r.code, (0,) + errors, what)
        self.assertEqual(r.err, b"", what)
        if r.code != 0:
            self.assertRegex(r.out, REPORT16, what)
            self.assertEqual(int(REPORT16.search(r.out).group(1)), r.code, what)
            self.assertEqual(r.out.count(b"Runtime error"), 1, what)
        else:
            self.assertNotIn(b"Runtime error", r.out, what)

    def test_every_prefix(self):
        cases = cases_of(self.NAME)
        self.assertTrue(cases, "no end-to-end cases found")
        for stdin, expected in cases:
            whole = run(self.NAME, stdin, timeout=10)
            if expected is not None:
                # The table's expectation applies to the whole input.
                self.assertTrue(whole.out.endswith(expected), (stdin, whole))
            self.check_ending(whole, stdin)
            for n in range(len(stdin)):
                prefix = stdin[:n]
                with self.subTest(stdin=stdin[:40], length=len(stdin), prefix=n):
                    r = run(self.NAME, prefix, timeout=10)
                    self.check_ending(r, prefix)
                    if n >= complete_from(stdin) or self.NAME in FIXED_OUTPUT:
                        self.assertEqual((r.out, r.err, r.code), (whole.out, whole.err, whole.code))


for _name in e2e.program_names():
    _class = f"Prefixes{_name.capitalize()}"
    setattr(sys.modules[__name__], _class, type(_class, (Sweep, unittest.TestCase), {"NAME": _name}))


if __name__ == "__main__":
    e2e.main()
