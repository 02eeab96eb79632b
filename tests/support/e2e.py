"""Runs the real programs for the end-to-end tests: through pipes, with files
as standard output, on /dev/full, and at a pseudo-terminal.

Every test script takes `--bin DIR` (where the programs are) and the names of
the unittest classes to run. Programs that this machine cannot start itself
take `--runner`, what starts them (an emulator such as qemu-user, or Wine: one
`--runner` per word). Whether the programs are Windows programs is a fact of
its own, `--windows`, with `--suffix .exe`; `--machine` names the machine
they are built for (as `uname -m` would on it) and `--tool-prefix` that
machine's binutils. WebAssembly modules take `--suffix .wasm` and the runner
`node web/run-wasi.mjs`.

Every program a test starts goes through command(): an entry that started
none has tested nothing and fails, whatever its cases said.
"""

import argparse
import collections
import json
import os
import struct
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

BIN = None
RUNNER = []  # what starts a program, before its path: empty, an emulator or Wine
SUFFIX = ""
WINDOWS = False  # the programs are Windows programs
WASM = False  # the programs are WebAssembly modules, run under RUNNER
MACHINE = os.uname().machine  # the machine the programs are built for
TOOL_PREFIX = ""  # of that machine's addr2line and objdump
POSIX_PORTABLE = False  # the POSIX host on POSIX alone: places count from console_place_origin
STARTED = 0  # how many times a test started a program


# The worked dialogues of every program, one table for the tests in every
# language.
DIALOGUES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dialogues.json")
Dialogue = collections.namedtuple("Dialogue", "input output exit screen")


def dialogues(name):
    """The worked dialogues of the program `name`: what is typed, the bytes it
    writes on standard output, its exit code and the screen a terminal shows."""
    with open(DIALOGUES, encoding="utf-8") as f:
        table = json.load(f)["dialogues"]
    return [Dialogue(d["input"].encode("latin-1"), d["output"].encode("latin-1"), d["exit"], d.get("screen"))
            for d in table if d["program"] == name]


def _program_list():
    """The build's list of programs (<build dir>/programs.json, which the
    environment's CONSOLE_PROGRAMS names), in its order."""
    with open(os.environ["CONSOLE_PROGRAMS"], encoding="utf-8") as f:
        return json.load(f)


def program_names():
    """The names of the build's programs, in its list's order."""
    return [p["name"] for p in _program_list()]


def bits(name):
    """The variant, 16 or 32, of the console library the program links."""
    (found,) = [p["bits"] for p in _program_list() if p["name"] == name]
    return found


def listed(table):
    """The build's programs, each of which must have its entry in `table` (a
    test's data of every program), so that no program goes untested."""
    names = program_names()
    missing = [name for name in names if name not in table]
    if missing:
        raise AssertionError(f"the test's table has no entry for {', '.join(missing)}")
    return names


def program(name):
    return os.path.join(BIN, name + SUFFIX)


def posix_only(test):
    """Marks a test of what only a POSIX system has (a descriptor closed
    before the start, a directory as standard input, SIGPIPE): it is not
    registered for Windows programs."""
    test.posix_only = True
    return test


def windows_only(test):
    """Marks a test of what only Windows does: it is registered for Windows
    programs alone."""
    test.windows_only = True
    return test


def image_base(name):
    """The address that addr2line gives the start of the program's image: a
    Windows image's preferred base, which objdump shows; for an ELF image
    the address of the segment that holds its first byte (0 for a
    position-independent one, the linker's fixed address for a plain
    static one, such as 0x10000 on 32-bit ARM)."""
    if POSIX_PORTABLE:
        symbols = subprocess.run([TOOL_PREFIX + "nm", program(name)],
                                 capture_output=True, text=True, check=True).stdout
        return int(re.search(r"^([0-9a-fA-F]+) [Tt] console_place_origin$", symbols, re.M).group(1), 16)
    if WINDOWS:
        headers = subprocess.run([TOOL_PREFIX + "objdump", "-p", program(name)],
                                 capture_output=True, text=True, check=True).stdout
        return int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16)
    with open(program(name), "rb") as f:
        elf = f.read(1 << 16)
    if elf[:4] != b"\x7fELF":
        raise AssertionError(f"{program(name)} is no ELF image")
    wide, order = elf[4] == 2, "<" if elf[5] == 1 else ">"
    if wide:
        phoff, = struct.unpack_from(order + "Q", elf, 32)
        size, count = struct.unpack_from(order + "HH", elf, 54)
    else:
        phoff, = struct.unpack_from(order + "I", elf, 28)
        size, count = struct.unpack_from(order + "HH", elf, 42)
    for k in range(count):
        at = phoff + k * size
        if wide:
            kind, _, offset, vaddr = struct.unpack_from(order + "IIQQ", elf, at)
        else:
            kind, offset, vaddr = struct.unpack_from(order + "III", elf, at)
        if kind == 1 and offset == 0:  # the loadable segment from the file's start
            return vaddr
    raise AssertionError(f"{program(name)} has no segment that holds its start")


def addr2line(name, offset):
    """addr2line's answer (the target's addr2line) for the code just before
    a report's place, an offset from the start of the program's image. A
    module's place is the line of the call in the program's source."""
    if WASM:
        source = os.path.join(os.path.dirname(__file__), "..", "..", "programs", name, "main.cpp")
        return f"{os.path.normpath(source)}:{offset}\n"
    address = image_base(name) + offset - 1
    if POSIX_PORTABLE:
        address &= 0xFFFFFFFF  # a report's 32 bits of an offset that may be below main
    return subprocess.run([TOOL_PREFIX + "addr2line", "-e", program(name), hex(address)],
                          capture_output=True, text=True).stdout


def command(name, path=None):
    """The command line that runs the program (or the test program at
    `path`): through the runner where there is one. Every start of a program
    goes through here."""
    global STARTED
    STARTED += 1
    return RUNNER + [path or program(name)]


def started(args):
    """Counts a start of what a test checks that is no program of BIN (./run,
    say), and returns `args` as they are."""
    global STARTED
    STARTED += 1
    return args


def cpu_seconds(pid):
    """The processor time the process (all its threads) has used so far,
    from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Result:
    def __init__(self, out, err, code):
        self.out, self.err, self.code = out, err, code

    def __repr__(self):
        return f"Result(out={self.out!r}, err={self.err!r}, code={self.code})"


def run(name, stdin=b"", stdout="pipe", timeout=60, argv0=None):
    """Runs a program with `stdin` bytes on a pipe. `stdout` is "pipe",
    "file" (a regular file, read back) or a path such as /dev/full."""
    if not RUNNER:
        args = command(name)
        return _run([argv0 or args[0]], args[0], stdin, stdout, timeout)
    if argv0 is None:
        return _run(command(name), None, stdin, stdout, timeout)
    # A runner gives a program the path it was started by as argv[0]: a name
    # of its own is a copy under that name, which keeps the program's mode.
    with tempfile.TemporaryDirectory() as d:
        copy = os.path.join(d, os.path.basename(argv0))
        shutil.copy2(program(name), copy)
        return _run(command(name, copy), None, stdin, stdout, timeout)


def _run(args, exe, stdin, stdout, timeout):
    if stdout == "pipe":
        p = subprocess.run(args, executable=exe, input=stdin, capture_output=True, timeout=timeout)
        return Result(p.stdout, p.stderr, p.returncode)
    if stdout == "file":
        with tempfile.TemporaryFile() as f:
            p = subprocess.run(args, executable=exe, input=stdin, stdout=f, stderr=subprocess.PIPE, timeout=timeout)
            f.seek(0)
            return Result(f.read(), p.stderr, p.returncode)
    with open(stdout, "wb") as f:
        p = subprocess.run(args, executable=exe, input=stdin, stdout=f, stderr=subprocess.PIPE, timeout=timeout)
        return Result(None, p.stderr, p.returncode)


class Screen:
    """What appears at the master side `fd` of a pseudo-terminal."""

    fd = None
    screen = b""

    def read_for(self, seconds):
        """Collects what appears on the screen during `seconds`."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return self.screen
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                return self.screen
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                return self.screen
            if not chunk:
                return self.screen
            self.screen += chunk

    def expect(self, text, seconds=10):
        """Waits until `text` is on the screen; fails after `seconds`."""
        end = time.monotonic() + seconds
        while text not in self.screen:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"{text!r} did not appear; screen: {self.screen!r}")
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError(f"{text!r} did not appear; screen: {self.screen!r}")
            self.screen += chunk
        return self.screen


class Terminal(Screen):
    """A program at a pseudo-terminal: what it shows, what is typed."""

    def __init__(self, name):
        args = command(name)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                # Show the program's bytes as they are: no LF to CR LF on output.
                attrs = termios.tcgetattr(0)
                attrs[1] &= ~termios.ONLCR
                termios.tcsetattr(0, termios.TCSANOW, attrs)
                os.execv(args[0], args)
            finally:
                os._exit(127)
        self.screen = b""
        self.status = None  # the wait status, once the program has ended

    def type(self, text):
        os.write(self.fd, text)

    def interrupt(self):
        os.write(self.fd, b"\x03")

    def running(self, seconds=0.3):
        """True when the program is still running after `seconds`."""
        self.read_for(seconds)
        return not self._ended()

    def _ended(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = status
        return self.status is not None

    def wait(self, seconds=10):
        """The exit code, or -signal when a signal ended it."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read_for(0.05)
            if self._ended():
                self.read_for(0.1)
                os.close(self.fd)
                if os.WIFSIGNALED(self.status):
                    return -os.WTERMSIG(self.status)
                return os.WEXITSTATUS(self.status)
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError(f"still running; screen: {self.screen!r}")


REPORT16 = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")


class WorkedDialogues:
    """Every worked dialogue of PROGRAM, its input with CR LF line ends and
    with LF alone, into a pipe and into a regular file: exactly its bytes on
    standard output, none on standard error, and its exit code. Mixed into a
    unittest.TestCase that sets PROGRAM."""

    def test_worked_dialogues(self):
        cases = dialogues(self.PROGRAM)
        self.assertTrue(cases, f"no worked dialogue of {self.PROGRAM} in {DIALOGUES}")
        for d in cases:
            for stdin, stdout in ((d.input, "pipe"), (d.input, "file"), (d.input.replace(b"\r\n", b"\n"), "pipe")):
                with self.subTest(stdin=stdin, stdout=stdout):
                    r = run(self.PROGRAM, stdin, stdout=stdout)
                    self.assertEqual((r.out, r.err, r.code), (d.output, b"", d.exit))


class FixedOutputProgram:
    """A program whose whole output, whatever is typed, is OUTPUT: that of its
    one worked dialogue."""

    PROGRAM = None

    @property
    def OUTPUT(self):
        (output,) = {d.output for d in dialogues(self.PROGRAM)}
        return output


class FixedOutput(FixedOutputProgram):
    """The same bytes into a pipe and into a regular file for every input of
    INPUTS: mixed into a unittest.TestCase that sets PROGRAM."""

    INPUTS = [
        b"",                      # end of input: the final read returns at once
        b"\r\n",
        b"\n",
        b"anything at all\r\n",
        b"12 34\r\nmore lines\r\n",
        b"no line end",
        b"\x1a",
        b"x" * 300 + b"\r\n",     # longer than an input block
    ]

    def test_same_bytes_whatever_is_typed(self):
        output = self.OUTPUT
        for stdin in self.INPUTS:
            for stdout in ("pipe", "file"):
                with self.subTest(stdin=stdin[:20], stdout=stdout):
                    r = run(self.PROGRAM, stdin, stdout=stdout)
                    self.assertEqual((r.out, r.err, r.code), (output, b"", 0))


class FixedOutputFailures(FixedOutputProgram):
    """Failures of a program whose whole output is OUTPUT and that then reads
    one line: mixed into a unittest.TestCase that sets PROGRAM."""

    def test_full_device_is_error_101(self):
        self.assertEqual(run(self.PROGRAM, b"\r\n", stdout="/dev/full").code, 101)

    @posix_only
    def test_refused_final_read_reports_after_the_output(self):
        p = subprocess.run(command(self.PROGRAM), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           preexec_fn=lambda: os.close(0), timeout=60)
        self.assertTrue(p.stdout.startswith(self.OUTPUT), p.stdout)
        m = REPORT16.match(p.stdout[len(self.OUTPUT):])
        self.assertIsNotNone(m, p.stdout)
        self.assertEqual((m.group(1), p.returncode), (b"006", 6))


class FixedOutputAtTerminal(FixedOutputProgram):
    """At a terminal, the program shows all of OUTPUT before the Enter, then
    waits for one line: mixed into a unittest.TestCase that sets PROGRAM."""

    def test_output_is_shown_before_the_enter_then_the_program_waits(self):
        t = Terminal(self.PROGRAM)
        t.expect(self.OUTPUT)
        self.assertTrue(t.running(), "ended without waiting for a line")
        self.assertEqual(t.screen, self.OUTPUT)
        t.type(b"some text\n")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.screen, self.OUTPUT + b"some text\n")

    def test_empty_line_ends_the_run(self):
        t = Terminal(self.PROGRAM)
        t.expect(self.OUTPUT)
        t.type(b"\n")
        self.assertEqual(t.wait(), 0)


def requesting_machine():
    """The machine whose system-call numbers the kernel shows for a running
    program (/proc/PID/syscall): under an emulator the emulator makes the
    program's requests as this machine's own; without one the program makes
    them as the machine it is built for (an i686 program on x86-64 too)."""
    machine = os.uname().machine if RUNNER else MACHINE
    if re.fullmatch(r"i[3-6]86", machine):
        return "i386"
    if machine.startswith("arm"):
        return "arm"
    return machine


def main():
    global BIN, RUNNER, SUFFIX, WINDOWS, WASM, MACHINE, TOOL_PREFIX, POSIX_PORTABLE
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--runner", action="append", default=[])
    parser.add_argument("--suffix", default="")
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--machine", default=os.uname().machine)
    parser.add_argument("--tool-prefix", default="")
    parser.add_argument("--posix-portable", action="store_true")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    BIN = args.bin
    RUNNER = args.runner
    SUFFIX = args.suffix
    WINDOWS = args.windows
    WASM = SUFFIX == ".wasm"
    MACHINE = args.machine
    TOOL_PREFIX = args.tool_prefix
    POSIX_PORTABLE = args.posix_portable
    with tempfile.NamedTemporaryFile(prefix="e2e-repeats-") as repeats:
        # cmake/wine-run.sh makes a run again only when Wine's loader failed
        # before the program was opened, and notes each repeat here.
        os.environ["CONSOLE_WINE_REPEATS"] = repeats.name
        run_cases(args.cases, repeats.name)


def report_repeats(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        notes = f.read().splitlines()
    for note in notes:
        print(note)
    if notes:
        print(f"e2e: {len(notes)} runs repeated after Wine's loader failed")


class StartingResult(unittest.TextTestResult):
    """A test that started no program (none was found in BIN, say) has
    tested nothing: it fails, whatever it checked."""

    def startTest(self, test):
        self.started_before = STARTED
        super().startTest(test)

    def addSuccess(self, test):
        if STARTED == self.started_before:
            what = f"no program (none found in {BIN}?)" if BIN else "nothing that it checks"
            try:
                raise AssertionError(f"the test started {what}")
            except AssertionError:
                self.addFailure(test, sys.exc_info())
            return
        super().addSuccess(test)


def run_cases(cases, repeats=None):
    """Runs the named unittest classes of the script (all when none is named);
    fails when any fails or none ran. Prints the repeats noted in the file
    `repeats`."""
    module = sys.modules["__main__"]
    # A module under Node has neither Windows' ways nor a POSIX process's
    # own (a descriptor closed before the start, SIGPIPE).
    left_out = {"posix_only"} if WINDOWS else {"windows_only"}
    if WASM:
        left_out = {"posix_only", "windows_only"}
    for value in list(vars(module).values()):
        if isinstance(value, type) and issubclass(value, unittest.TestCase):
            for attribute in dir(value):
                if any(getattr(getattr(value, attribute), o, False) for o in left_out):
                    setattr(value, attribute, None)
    loader = unittest.TestLoader()
    if cases:
        suite = unittest.TestSuite(loader.loadTestsFromName(c, module) for c in cases)
    else:
        suite = loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2, resultclass=StartingResult).run(suite)
    if repeats:
        report_repeats(repeats)
    passed = result.wasSuccessful() and result.testsRun > 0 and not result.skipped
    if result.testsRun == 0:
        print("e2e: no test ran")
    if result.wasSuccessful() and result.skipped:
        # Tests this system cannot run: the entry is skipped (ctest matches
        # the last line), never passed, and says why.
        for test, reason in result.skipped:
            print(f"e2e: skipped {test.id()}: {reason}")
        print(f"e2e: {len(result.skipped)} of {result.testsRun} tests skipped")
    if passed:
        # ctest passes an entry on this line alone, so that nothing that
        # merely exits with 0 can pass for a run of the tests.
        print(f"e2e: all {result.testsRun} tests passed")
    sys.exit(0 if passed else 1)
