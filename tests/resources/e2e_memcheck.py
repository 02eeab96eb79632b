"""Every program under valgrind's memcheck on its worked examples: no invalid
read or write, no use of an undefined value, no leak, and the same output
and exit code as without it."""

import os
import shutil
import subprocess
import unittest

import e2e
from e2e import run

# The programs are static images: the C library's start-up before main is
# outside what memcheck can judge there.
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "static_startup.supp")



class Memcheck(unittest.TestCase):
    def test_worked_examples(self):
        valgrind = shutil.which("valgrind")
        self.assertIsNotNone(valgrind, "valgrind is not installed")
        names = e2e.program_names()
        self.assertTrue(names)
        for name in names:
            for stdin in [d.input for d in e2e.dialogues(name)]:
                with self.subTest(name=name, stdin=stdin):
                    plain = run(name, stdin)
                    p = subprocess.run([valgrind, "--quiet", "--error-exitcode=1", "--leak-check=full",
                                        "--errors-for-leak-kinds=definite,indirect", f"--suppressions={SUPPRESSIONS}",
                                        *e2e.command(name)],
                                       input=stdin, capture_output=True, timeout=120)
                    self.assertEqual((p.stdout, p.returncode), (plain.out, plain.code), p.stderr.decode())
                    self.assertEqual(p.stderr, plain.err)


if __name__ == "__main__":
    e2e.main()
