"""The real programs on streams as real shells, pagers and job control leave
them: standard input and output left non-blocking by whoever started the
program, Ctrl-C at any moment and twice while output waits for a reader that
does not read, a file size limit, a CR alone as a line end with the writer
still there, and a program that returns from main without finish. Every wait
here is bounded."""

import fcntl
import os
import random
import resource
import select
import signal
import socket
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import e2e

# For every program: a normal input with CR LF line ends, the
# same with a lone CR for each line end, the lines typed at a terminal, and
# what it shows there before it first waits.
PROGRAMS = {
    "rowsort": (b"1 1\r\n5\r\n\r\n", b"1 1\r5\r\r", b"1 1\n5\n\n", b"BBeDuTe N u M:\r\n"),
    "divisors": (b"12\r\n0\r\n", b"12\r0\r", b"12\n0\n", b"Bbedite chiclo\r\n"),
    "zigzag": (b"\r\n", b"\r", b"\n", b"  80  81"),
    "primediv": (b"12\r\n5\r\n", b"12\r5\r", b"12\n5\n", b""),
    "spiral": (b"\r\n", b"\r", b"\n", b"   7   6   5"),
    "primecheck": (b"91\r\n", b"91\r", b"91\n", b""),
    "firstlast": (b"banana\r\n", b"banana\r", b"banana\n", b"Vvedite slovo\r\n"),
}


def present():
    return e2e.listed(PROGRAMS)


def sixteen_bit(name):
    return e2e.bits(name) == 16


def interrupted_code(name):
    """16-bit: 255; 32-bit: the system's default action, the end by SIGINT."""
    return 255 if sixteen_bit(name) else -signal.SIGINT


def matrix(rows, cols, last=None):
    """An input of rowsort: a rows x cols matrix of reals, the last element
    replaced by `last` when given, and the line that ends the run."""
    state = 7
    lines = [f"{rows} {cols}"]
    for _ in range(rows):
        values = []
        for _ in range(cols):
            state = (state * 1103515245 + 12345) % 2**31
            values.append(f"{state % 200000 / 100 - 1000:.2f}")
        lines.append(" ".join(values))
    if last is not None:
        lines[-1] = lines[-1].rsplit(" ", 1)[0] + " " + last
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


BIG = matrix(100, 100)


def reference(name, stdin):
    """What the program writes on plain blocking pipes, and its exit code."""
    r = e2e.run(name, stdin)
    return r.out, r.code


def set_non_blocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def read_all(fd, seconds=20):
    """Everything until the end of the stream (or EIO at a terminal)."""
    data = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not select.select([fd], [], [], 0.1)[0]:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def wait(p, seconds):
    """The exit code, or None (and the process killed) when it is still running."""
    try:
        return p.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        return None


def start(name, stdin, stdout, stderr=subprocess.DEVNULL, non_blocking=(), preexec=None):
    """Starts a program; `non_blocking` names descriptors (0, 1, 2) that it
    finds in non-blocking mode, as a parent can leave them."""
    def prepare():
        for fd in non_blocking:
            set_non_blocking(fd)
        if preexec:
            preexec()
    return subprocess.Popen(e2e.command(name), stdin=stdin, stdout=stdout, stderr=stderr,
                            preexec_fn=prepare)



# The system calls a waiting process can sit in, by the machine whose numbers
# the kernel shows (e2e.requesting_machine()): a read or a write that sleeps
# could have missed an interruption that landed just before it; a wait that
# the interruption ends (poll, ppoll, pselect6; named "poll" here) cannot.
SLEEPING_REQUESTS = {"x86_64": {0: "read", 1: "write", 7: "poll", 270: "poll", 271: "poll"},
                     "i386": {3: "read", 4: "write", 168: "poll", 308: "poll", 309: "poll"},
                     "aarch64": {63: "read", 64: "write", 72: "poll", 73: "poll"},
                     "arm": {3: "read", 4: "write", 168: "poll", 335: "poll", 336: "poll"},
                     "s390x": {3: "read", 4: "write", 168: "poll", 301: "poll", 302: "poll"}}


def blocked_in(p, seconds=5):
    """The name of the request the process sleeps in, or "other"."""
    table = SLEEPING_REQUESTS[e2e.requesting_machine()]
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(0.2)
        with open(f"/proc/{p.pid}/syscall") as f:
            fields = f.read().split()
        if fields[0] != "running":
            return table.get(int(fields[0]), "other")
    return "running"


def until_output_waits(p, seconds=20):
    """Returns once the process waits in poll for its output to be taken: it
    has started, caught the interruption and filled the pipe. Where the
    system calls of this machine are not known here, after half a second."""
    if e2e.requesting_machine() not in SLEEPING_REQUESTS:
        time.sleep(0.5)
        return
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if blocked_in(p, 1) == "poll":
            return
    raise AssertionError("the program never came to wait for its output")

class TerminalPair(e2e.Screen):
    """A pseudo-terminal given to a program as its standard streams, either
    as a line-mode terminal without output translation or in raw mode."""

    def __init__(self, raw=False):
        self.fd, self.slave = os.openpty()
        attrs = termios.tcgetattr(self.slave)
        attrs[1] &= ~termios.ONLCR
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        if raw:
            tty.setraw(self.slave)
        self.screen = b""

    def start(self, name, non_blocking=(), stdout=None):
        """Starts a program on the terminal, or with `stdout` as its output."""
        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        p = start(name, self.slave, stdout if stdout is not None else self.slave, self.slave,
                  non_blocking, own_terminal)
        os.close(self.slave)
        return p

    def type(self, text):
        os.write(self.fd, text)

    def close(self):
        os.close(self.fd)


class NonBlockingInput(unittest.TestCase):
    def test_pipe_left_non_blocking_waits_for_the_input(self):
        for name in present():
            with self.subTest(name=name):
                stdin = PROGRAMS[name][0]
                expected = reference(name, stdin)
                r, w = os.pipe()
                p = start(name, r, subprocess.PIPE, non_blocking=(0,))
                os.close(r)
                time.sleep(0.3)  # the program finds nothing to read yet
                os.write(w, stdin)
                os.close(w)
                out = p.stdout.read()
                self.assertEqual((out, wait(p, 10)), expected)

    def test_terminal_left_non_blocking_waits_for_the_typed_lines(self):
        for name in present():
            with self.subTest(name=name):
                t = TerminalPair()
                p = t.start(name, non_blocking=(0,))
                t.expect(PROGRAMS[name][3])
                t.read_for(0.3)
                self.assertIsNone(p.poll(), t.screen)
                for line in PROGRAMS[name][2].splitlines(keepends=True):
                    t.type(line)
                    t.read_for(0.1)
                self.assertEqual(wait(p, 10), 0, t.screen)
                t.close()

    def test_ctrl_c_ends_a_wait_on_a_non_blocking_pipe(self):
        for name in present():
            with self.subTest(name=name):
                r, w = os.pipe()
                p = start(name, r, subprocess.DEVNULL, non_blocking=(0,))
                os.close(r)
                time.sleep(0.3)
                p.send_signal(signal.SIGINT)
                self.assertEqual(wait(p, 5), interrupted_code(name))
                os.close(w)


class NonBlockingOutput(unittest.TestCase):
    """rowsort's 100 x 100 matrix (173 kB, more than any pipe or terminal
    holds) to a reader that pauses for a second before it reads."""

    def deliver(self, stdin, make_pair, pause=1.0):
        read_end, write_end = make_pair()
        set_non_blocking(write_end)
        with tempfile.TemporaryFile() as f:
            f.write(stdin)
            f.seek(0)
            p = start("rowsort", f, write_end)
        os.close(write_end)
        time.sleep(pause)
        out = read_all(read_end)
        os.close(read_end)
        return out, wait(p, 10)

    def test_every_byte_arrives_at_a_pipe_a_socket_and_a_raw_terminal(self):
        expected = reference("rowsort", BIG)

        def raw_terminal():
            master, slave = os.openpty()
            tty.setraw(slave)
            return master, slave

        def sockets():
            a, b = socket.socketpair()
            return a.detach(), b.detach()

        for kind, pair in (("pipe", os.pipe), ("socket", sockets), ("raw terminal", raw_terminal)):
            with self.subTest(kind=kind):
                out, code = self.deliver(BIG, pair)
                self.assertEqual(code, expected[1])
                self.assertEqual(len(out), len(expected[0]))
                self.assertEqual(out, expected[0])

    def test_a_long_run_through_pipes_or_sockets_is_the_run_between_files(self):
        # Many requests on one stream, both ways: as exact as between files.
        with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stdout:
            stdin.write(BIG)
            stdin.seek(0)
            subprocess.run(e2e.command("rowsort"), stdin=stdin, stdout=stdout, timeout=60, check=True)
            stdout.seek(0)
            expected = stdout.read()

        def sockets():
            a, b = socket.socketpair()
            return a.detach(), b.detach()

        for kind, pair in (("pipes", os.pipe), ("sockets", sockets)):
            with self.subTest(kind=kind):
                in_read, in_write = pair()
                out_read, out_write = pair()
                p = start("rowsort", in_read, out_write)
                os.close(in_read)
                os.close(out_write)
                with tempfile.TemporaryFile() as source:
                    source.write(BIG)
                    source.seek(0)
                    feeder = subprocess.Popen(["cat"], stdin=source, stdout=in_write)
                os.close(in_write)
                out = read_all(out_read)
                os.close(out_read)
                self.assertEqual((feeder.wait(10), wait(p, 10)), (0, 0))
                self.assertEqual(out, expected)

    def test_the_report_arrives_after_all_the_output(self):
        stdin = matrix(100, 100, last="x")
        expected = reference("rowsort", stdin)
        self.assertEqual(expected[1], 106)
        out, code = self.deliver(stdin, os.pipe)
        self.assertEqual((len(out), code), (len(expected[0]), 106))
        self.assertEqual(out, expected[0])


class NoLostInterruption(unittest.TestCase):
    def test_ctrl_c_at_any_moment_of_a_read_ends_the_run(self):
        # The program is waiting for input at a terminal; a line arrives on
        # its input pipe and Ctrl-C follows after a delay swept over the time
        # in which the program reads the line, writes its prompt and asks for
        # the next block. Whenever it lands, the run ends with 255 and never
        # waits for more input.
        for name in ("rowsort",) if "rowsort" in present() else ():
            lost, other = [], []
            for trial in range(400):
                t = TerminalPair()
                r, w = os.pipe()
                p = start(name, r, t.slave, t.slave)
                os.close(r)
                os.close(t.slave)
                t.expect(PROGRAMS[name][3])
                delay = (trial % 200) * 250  # nanoseconds
                os.write(w, b"100 100\r\n")
                begin = time.perf_counter_ns()
                while time.perf_counter_ns() - begin < delay:
                    pass
                p.send_signal(signal.SIGINT)
                code = wait(p, 2)
                if code is None:
                    lost.append(delay)
                elif code != 255:
                    other.append((delay, code))
                os.close(w)
                t.close()
            self.assertEqual(lost, [], "interruptions missed at these delays (ns)")
            self.assertEqual(other, [])

    def test_a_program_waits_only_where_the_interruption_ends_the_wait(self):
        if e2e.requesting_machine() not in SLEEPING_REQUESTS:
            self.skipTest("system call numbers of this machine not known here")
        for name in (name for name in present() if sixteen_bit(name)):
            for where in ("idle input pipe", "terminal", "input socket"):
                with self.subTest(name=name, where=where):
                    if where == "terminal":
                        t = TerminalPair()
                        p = t.start(name)
                        keep = [t.fd]
                    elif where == "input socket":
                        a, b = socket.socketpair()
                        p = start(name, b, subprocess.DEVNULL)
                        b.close()
                        keep = [a.detach()]
                    else:
                        r, w = os.pipe()
                        p = start(name, r, subprocess.DEVNULL)
                        os.close(r)
                        keep = [w]
                    self.assertEqual(blocked_in(p), "poll")
                    p.send_signal(signal.SIGINT)
                    self.assertEqual(wait(p, 5), 255)
                    for fd in keep:
                        os.close(fd)
        # Output that waits for a reader.
        r, w = os.pipe()
        with tempfile.TemporaryFile() as f:
            f.write(BIG)
            f.seek(0)
            p = start("rowsort", f, w)
        os.close(w)
        self.assertEqual(blocked_in(p), "poll")
        p.kill()
        p.wait()
        os.close(r)

    def test_ctrl_c_while_output_waits_for_a_reader_ends_the_run(self):
        # The first interruption keeps the pending output: the run ends once
        # the reader reads, with everything written up to the interruption.
        expected = reference("rowsort", BIG)[0]
        r, w = os.pipe()
        p = start("rowsort", subprocess.PIPE, w)
        os.close(w)
        p.stdin.write(BIG)
        p.stdin.close()
        until_output_waits(p)  # the pipe is full and the program waits
        p.send_signal(signal.SIGINT)
        time.sleep(0.3)
        self.assertIsNone(p.poll(), "ended before its pending output was read")
        out = read_all(r)
        os.close(r)
        self.assertEqual(wait(p, 5), 255)
        # The pipe was full: 64 KiB, or where requests look first before each
        # write (the POSIX host on POSIX alone), full as the system's look
        # says, which may leave part of its last page unused.
        self.assertGreaterEqual(len(out), 65536 - (4096 if e2e.POSIX_PORTABLE else 0))
        self.assertLess(len(out), len(expected))
        self.assertEqual(out, expected[:len(out)])


class SecondInterruption(unittest.TestCase):
    def test_second_ctrl_c_abandons_output_nobody_reads(self):
        for reader in ("pipe nobody drains", "stopped pager"):
            with self.subTest(reader=reader):
                r, w = os.pipe()
                pager = None
                if reader == "stopped pager":
                    # Stopped before the program writes: a run on a busy
                    # machine could otherwise end before the pager stops.
                    pager = subprocess.Popen(["cat"], stdin=r, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)
                    pager.send_signal(signal.SIGSTOP)
                    os.close(r)
                p = start("rowsort", subprocess.PIPE, w)
                os.close(w)
                p.stdin.write(BIG)
                p.stdin.close()
                until_output_waits(p)
                p.send_signal(signal.SIGINT)
                time.sleep(0.5)
                self.assertIsNone(p.poll(), "the first interruption must still write out")
                p.send_signal(signal.SIGINT)
                self.assertEqual(wait(p, 3), 255)
                if pager:
                    pager.kill()
                    pager.wait()
                else:
                    os.close(r)


class FileSizeLimit(unittest.TestCase):
    def test_output_beyond_the_limit_is_disk_full_and_keeps_what_fit(self):
        # A limit in the middle of a block (its write is cut short) and one
        # that the next write starts at (the write itself is refused).
        for name, at_start in ((name, at_start) for name in present() for at_start in (False, True)):
            with self.subTest(name=name, limit="at a block's start" if at_start else "inside a block"):
                stdin = PROGRAMS[name][0]
                expected = reference(name, stdin)[0]
                limit = 0 if at_start else len(expected) // 2

                def limited():
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

                with open(os.path.join(os.environ.get("TMPDIR", "/tmp"), f"fsize-{os.getpid()}"), "w+b") as f:
                    try:
                        p = subprocess.run(e2e.command(name), input=stdin, stdout=f, stderr=subprocess.PIPE,
                                           preexec_fn=limited, timeout=30)
                        f.seek(0)
                        written = f.read()
                    finally:
                        os.unlink(f.name)
                if sixteen_bit(name):
                    self.assertEqual(p.returncode, 101)
                else:
                    self.assertEqual(p.returncode, 1)
                    self.assertTrue(p.stderr.endswith(b"\r\nDisk full.\r\n\r\n"), p.stderr)
                self.assertEqual(written, expected[:limit])


class LoneCarriageReturn(unittest.TestCase):
    def test_a_lone_cr_ends_the_line_while_the_writer_keeps_the_pipe_open(self):
        for name in present():
            with self.subTest(name=name):
                expected = reference(name, PROGRAMS[name][0])
                r, w = os.pipe()
                p = start(name, r, subprocess.PIPE)
                os.close(r)
                os.write(w, PROGRAMS[name][1])
                code = wait(p, 3)
                os.close(w)
                self.assertEqual((p.stdout.read(), code), expected)

    def test_a_late_lf_is_still_part_of_the_line_end_before_it(self):
        # rowsort's last line ends with a CR alone; the LF that comes later is
        # not the further line it waits for.
        expected = reference("rowsort", PROGRAMS["rowsort"][0])
        r, w = os.pipe()
        p = start("rowsort", r, subprocess.PIPE)
        os.close(r)
        os.write(w, b"1 1\r\n5\r")
        time.sleep(0.3)
        os.write(w, b"\n")
        time.sleep(0.5)
        self.assertIsNone(p.poll(), "the late LF was taken as a line")
        os.write(w, b"\r\n")
        code = wait(p, 3)
        os.close(w)
        self.assertEqual((p.stdout.read(), code), expected)

    def test_enter_at_a_raw_terminal_ends_the_line(self):
        for name in present():
            with self.subTest(name=name):
                t = TerminalPair(raw=True)
                p = t.start(name)
                t.expect(PROGRAMS[name][3])
                for line in PROGRAMS[name][1].split(b"\r")[:-1]:
                    t.type(line + b"\r")
                    t.read_for(0.1)
                self.assertEqual(wait(p, 3), 0, t.screen)
                t.close()


class FullOutputPipeAtTerminal(unittest.TestCase):
    """Typed at a terminal, output into a pipe that is full: the program waits
    for the reader without using the processor, and leaves the pipe's open
    description as it found it, blocking or not, for every other process
    that writes to it (here the test itself)."""

    @staticmethod
    def fill(w):
        """Fills the pipe through a description of its own; how much it took."""
        own = os.open(f"/proc/self/fd/{w}", os.O_WRONLY | os.O_NONBLOCK)
        filled = 0
        try:
            while True:
                filled += os.write(own, bytes(4096))
        except BlockingIOError:
            pass
        os.close(own)
        return filled

    def test_output_waits_for_the_reader_and_the_pipe_stays_as_found(self):
        names = [name for name in present() if PROGRAMS[name][3]]
        for name, found_non_blocking in ((n, b) for n in names for b in (False, True)):
            with self.subTest(name=name, found="non-blocking" if found_non_blocking else "blocking"):
                typed = PROGRAMS[name][2]
                expected = reference(name, typed)
                r, w = os.pipe()
                if found_non_blocking:
                    set_non_blocking(w)
                filled = self.fill(w)
                t = TerminalPair()
                p = t.start(name, stdout=w)
                time.sleep(1)  # started, and come to wait for its output
                before = e2e.cpu_seconds(p.pid)
                time.sleep(1)
                used = e2e.cpu_seconds(p.pid) - before
                mode = fcntl.fcntl(w, fcntl.F_GETFL) & os.O_NONBLOCK
                os.close(w)
                t.type(typed)
                out = read_all(r)
                os.close(r)
                code = wait(p, 10)
                t.close()
                self.assertLess(used, 0.2, "processor time used while the output waited")
                self.assertEqual(bool(mode), found_non_blocking, "the pipe's mode was changed")
                self.assertEqual((out[filled:], code), expected)
                self.assertEqual(out[:filled], bytes(filled))


class Unfinished(unittest.TestCase):
    """A program that returns from main without calling finish."""

    def run_it(self, bits, what, stdin=b"", stdout=subprocess.PIPE):
        exe = os.path.join(os.environ["UNFINISHED_DIR"], f"unfinished{bits}")
        return subprocess.run(e2e.command(None, exe) + [what], input=stdin, stdout=stdout, stderr=subprocess.PIPE, timeout=30)

    def test_pending_output_is_written_out(self):
        for bits in (16, 32):
            with self.subTest(bits=bits):
                p = self.run_it(bits, "write")
                self.assertEqual((p.stdout, p.stderr, p.returncode), (b"no finish", b"", 0))
                p = self.run_it(bits, "status")
                self.assertEqual((p.stdout, p.returncode), (b"three", 3))

    def test_lost_output_is_reported_as_finish_reports_it(self):
        with open("/dev/full", "wb") as full:
            p = self.run_it(16, "write", stdout=full)
            self.assertEqual(p.returncode, 101)
            p = self.run_it(32, "write", stdout=full)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stderr, b"Exception EInOutError in module unfinished32 at 00000000.\r\nDisk full.\r\n\r\n")

    def test_an_error_of_a_statement_left_open_is_reported(self):
        p = self.run_it(16, "open", b"x\r\n")
        self.assertEqual((p.stdout, p.returncode), (b"Runtime error 106 at 0000:0000.\r\n", 106))
        p = self.run_it(32, "open", b"x\r\n")
        self.assertEqual(p.returncode, 1)
        self.assertTrue(p.stderr.endswith(b"\r\nInvalid numeric input.\r\n\r\n"), p.stderr)


if __name__ == "__main__":
    e2e.main()
