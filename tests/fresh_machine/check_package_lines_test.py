"""check_package_lines.py names each package missing from or extra in each
README line, each file of .ci/packages.d/ that names no line, and each command
of the README that no named package gives."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import check_package_lines  # noqa: E402

LISTS = {
    "run": "# README line: run\ncmake g++  # the build\n",
    "tests": "# README line: test\nlibgtest-dev python3\n",
    "lint": "# README line: ci\n# the checks\nclang-format\n",
    "web": "# README line: web\nclang nodejs\n",
}
README = """
```sh
# run: what ./run needs
apt-get install --no-install-recommends cmake g++
# test: what the test command needs
apt-get install --no-install-recommends cmake g++ libgtest-dev python3
# web: what ./run --web needs
apt-get install --no-install-recommends cmake g++ clang nodejs
```
```sh
# ci: all that .ci/run installs
sudo apt-get install cmake g++ libgtest-dev python3 clang-format clang nodejs
```
"""

# Commands: in a block with prompts only the prompted lines count; quoted
# text, options and the project's own paths are no commands.
COMMANDS = """
```sh
$ printf 'x\\r\\n' | build/bin/primediv | tr -d '\\r' | sed -n 's/\\(a\\)/\\1/p'
Runtime error 106 at 0000:AB68.
$ addr2line -e build/bin/primediv 0x$(printf '%x' 5)
```
Read it with `man 1 primediv`.
"""

# (what is changed, the README and lists it makes, the problems expected)
CASES = [
    ("nothing", README, LISTS, []),
    ("a package added to a list", README, {**LISTS, "tests": LISTS["tests"] + "valgrind\n"},
     ["README.md:6 (the test line): missing valgrind, listed in packages.d/tests",
      "README.md:12 (the ci line): missing valgrind, listed in packages.d/tests"]),
    ("a package only in the README", README.replace("cmake g++\n", "cmake g++ make\n"), LISTS,
     ["README.md:4 (the run line): extra make, in no file of packages.d tagged run"]),
    ("a test package in the web line", README.replace("clang nodejs\n`", "clang nodejs python3\n`"), LISTS,
     ["README.md:8 (the web line): extra python3, in no file of packages.d tagged run or web"]),
    ("a web package missing from the ci line", README.replace("clang-format clang nodejs", "clang-format clang"), LISTS,
     ["README.md:12 (the ci line): missing nodejs, listed in packages.d/web"]),
    ("a ci package in the test line", README.replace("libgtest-dev python3\n#", "libgtest-dev python3 clang-format\n#"),
     LISTS, ["README.md:6 (the test line): extra clang-format, in no file of packages.d tagged run or test"]),
    ("a list without its tag", README, {**LISTS, "windows": "wine64 g++-mingw-w64-x86-64\n"},
     ['packages.d/windows: the first line is not "# README line: run|web|webtest|test|ci|get"'
      " (its packages: wine64 g++-mingw-w64-x86-64)"]),
    ("a get list without its line", README, {**LISTS, "get": "# README line: get\ngit\n"},
     ["README.md:12 (the ci line): missing git, listed in packages.d/get",
      'README.md: no apt-get line under "# get: ..." (it would name: git)']),
    ("a line without its tag", README.replace("# ci: all that .ci/run installs\n", ""), LISTS,
     ["README.md:11: an apt-get line without \"# TAG:\" (run, web, webtest, test, ci, get) above it",
      'README.md: no apt-get line under "# ci: ..." (it would name: clang clang-format cmake g++ libgtest-dev nodejs'
      ' python3)']),
    ("commands whose packages are not named", README + COMMANDS, LISTS,
     ["README.md:18: the command addr2line needs binutils, which no apt-get line and no"
      ' "apt-get install binutils" of the text names',
      'README.md:20: the command man needs man-db, which no apt-get line and no "apt-get install man-db"'
      " of the text names"]),
    ("their packages named by a line and by the text",
     README.replace("clang-format clang nodejs\n`", "clang-format clang nodejs binutils\n`") + COMMANDS + "(`apt-get install man-db`)\n",
     {**LISTS, "lint": LISTS["lint"] + "binutils\n"}, []),
    ("a command the check does not know", README + "```sh\nfrobnicate --all | cmake -P x\n```\n", LISTS,
     ["README.md:15: the command frobnicate: which package gives it is not known"
      " (add it to COMMANDS in check_package_lines.py)"]),
]


class Reports(unittest.TestCase):
    def test_each_fault_is_named_with_its_line_and_file(self):
        for what, readme, lists, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                root = Path(scratch)
                (root / "README.md").write_text(readme)
                (root / "packages.d").mkdir()
                for name, text in lists.items():
                    (root / "packages.d" / name).write_text(text)
                found = check_package_lines.check(root / "README.md", root / "packages.d")
                found = [p.replace(f"{root}/", "") for p in found]
                self.assertEqual(found, expected, f"\nchange:   {what}\nexpected: {expected}\nfound:    {found}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
