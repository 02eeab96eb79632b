"""firstlast end to end: the prompt and the verdict byte for byte, long and
empty lines, the terminal."""

import unittest

import e2e
from e2e import Terminal, run

PROMPT = b"Vvedite slovo\r\n"
FIRST = b"1 bukva chashe\r\n"
EQUAL = b"Porovnu\r\n"
LAST = b"poslednyaya  chashe\r\n"  # two blanks between the words

# 300 characters of which only the first 255 are examined: the 255th, a b,
# is the last one. Examined whole, the line would give equal counts of a.
LONG_LAST_IS_255TH = b"a" + b"b" * 254 + b"a" * 45
# 300 equal characters: both counts reach 255, the largest an 8-bit count holds.
LONG_SAME = b"x" * 300


class Verdicts(e2e.WorkedDialogues, unittest.TestCase):
    PROGRAM = "firstlast"
    CASES = [
        # (input, expected message); the prompt comes first, the exit code is
        # 0. The worked dialogues come from the table: banana (b once, a
        # three times), aardvark (a three times, k once), Aaab (A and a differ).
        (b"abracadabra\r\n", EQUAL),    # first and last the same
        (b" aa\r\n", LAST),             # the blank is the first character
        (b"a b \r\n", LAST),            # a trailing blank is the last one
        (b"x\r\n", EQUAL),              # one character is first and last
        (b"\r\n", EQUAL),               # empty line: both counts 0
        (b"", EQUAL),                   # end of input at once
        (b"\x1a", EQUAL),
        (b"banana", LAST),              # end of input within the line
        (b"banana\n", LAST),            # a line ended by LF alone
        (b"ab\x1aaaa\r\n", EQUAL),      # the end mark ends the text: "ab"
        (b"aab\r\nbbbb\r\n", FIRST),    # only the first line is read
        (b"\xe9t\xe9\r\n", EQUAL),      # 8-bit codes compare like any other
        (b"\xe9tt\r\n", LAST),
        (LONG_LAST_IS_255TH + b"\r\n", LAST),
        (LONG_SAME + b"\r\n", EQUAL),
        (b"b" + b"a" * 254 + b"\r\n", LAST),   # exactly 255: a counted 254 times
        (b"a" * 254 + b"b\r\n", FIRST),
    ]

    def test_cases(self):
        for stdin, message in self.CASES:
            with self.subTest(stdin=stdin[:40], length=len(stdin)):
                r = run("firstlast", stdin, timeout=10)
                self.assertEqual((r.out, r.err, r.code), (PROMPT + message, b"", 0))

    def test_full_output_device_is_error_101(self):
        self.assertEqual(run("firstlast", b"banana\r\n", stdout="/dev/full").code, 101)


class AtTerminal(unittest.TestCase):
    def test_prompt_is_shown_before_the_word_is_typed(self):
        t = Terminal("firstlast")
        t.expect(PROMPT)
        self.assertTrue(t.running(), "ended before a word was typed")
        self.assertEqual(t.screen, PROMPT)
        t.type(b"aardvark\n")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.screen, PROMPT + b"aardvark\n" + FIRST)


if __name__ == "__main__":
    e2e.main()
