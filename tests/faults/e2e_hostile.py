"""The real programs where the system is hostile: the interruption ignored
by whoever started them, a wait that the system cannot make, calls that a
sandbox refuses, a /proc that is no such file system, and no name to be
started under. Each run must give its exact dialogue, or its honest report,
and never spin."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import e2e

PRIMECHECK_IN, PRIMECHECK_OUT = b"91\r\n", b"Ne Prostoe!"


def matrix(rows, cols):
    lines = [f"{rows} {cols}"]
    lines += [" ".join(f"{(r * cols + c) % 97 - 40}.{c % 100:02d}" for c in range(cols))
              for r in range(rows)]
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def need(program):
    tool = shutil.which(program)
    if tool is None:
        raise AssertionError(f"{program} is needed for this test and is not installed")
    return tool


def running(program):
    """The pids of the processes that run `program` now."""
    pids = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == program:
                pids.append(int(entry))
        except OSError:
            pass
    return pids


def traced_child(tracer, seconds=5):
    """The pid of the process that strace started."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with open(f"/proc/{tracer.pid}/task/{tracer.pid}/children") as f:
                children = f.read().split()
        except FileNotFoundError:
            children = []
        if children:
            return int(children[0])
        time.sleep(0.01)
    raise AssertionError("strace started no program")


class IgnoredInterruption(unittest.TestCase):
    def test_an_interruption_ignored_on_entry_stays_ignored(self):
        # Started with SIGINT ignored, as a background job of a shell without
        # job control is. strace holds the program for a while after each
        # change of a signal's handling, and SIGINT arrives all the while: the
        # run must never see it.
        strace = need("strace")

        def ignore():
            signal.signal(signal.SIGINT, signal.SIG_IGN)

        p = subprocess.Popen([strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=rt_sigaction",
                              "-e", "inject=rt_sigaction:delay_exit=300000",
                              *e2e.command("primecheck")],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, preexec_fn=ignore)
        child = traced_child(p)
        for _ in range(15):
            try:
                os.kill(child, signal.SIGINT)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        out, _ = p.communicate(PRIMECHECK_IN, timeout=30)
        self.assertEqual((out, p.returncode), (PRIMECHECK_OUT, 0))


class FailingWait(unittest.TestCase):
    def slow_input_run(self, prefix):
        """primecheck whose input comes after a second and a half, under
        `prefix`: its output, exit code and the processor time it used
        while it waited."""
        program = os.path.realpath(e2e.command("primecheck")[-1])
        p = subprocess.Popen(["sh", "-c", f'(sleep 1.5; printf "91\\r\\n") | {{ {prefix} "$0"; }}',
                              program], stdout=subprocess.PIPE)
        time.sleep(1.2)
        used = sum(e2e.cpu_seconds(pid) for pid in running(program))
        out, _ = p.communicate(timeout=30)
        return out, p.returncode, used

    def test_no_descriptors_allowed_no_spin(self):
        out, code, used = self.slow_input_run("ulimit -n 0; exec")
        self.assertEqual((out, code), (PRIMECHECK_OUT, 0))
        self.assertLess(used, 0.3, "processor time used while waiting for input")

    def test_every_wait_refused_no_spin(self):
        strace = need("strace")
        out, code, used = self.slow_input_run(
            f"exec {strace} -qq -o /dev/null -e trace=pselect6,poll,ppoll "
            "-e inject=pselect6,poll,ppoll:error=ENOMEM")
        self.assertEqual((out, code), (PRIMECHECK_OUT, 0))
        self.assertLess(used, 0.3, "processor time used while waiting for input")


class RefusedCalls(unittest.TestCase):
    def test_calls_a_sandbox_refuses_are_no_run_error(self):
        strace = need("strace")
        for call, error in (("preadv2", "EPERM"), ("pwritev2", "EPERM"), ("preadv2", "ENOSYS"),
                            ("openat", "EACCES")):
            with self.subTest(call=call, error=error):
                p = subprocess.run([strace, "-qq", "-o", "/dev/null", "-e", f"trace={call}",
                                    "-e", f"inject={call}:error={error}",
                                    *e2e.command("primecheck")],
                                   input=PRIMECHECK_IN, capture_output=True, timeout=30)
                self.assertEqual((p.stdout, p.returncode), (PRIMECHECK_OUT, 0))

    def test_a_long_run_through_pipes_with_the_reopen_refused(self):
        strace = need("strace")
        data = matrix(40, 40)
        expected = subprocess.run(e2e.command("rowsort"), input=data, capture_output=True,
                                  timeout=60).stdout
        p = subprocess.run([strace, "-qq", "-o", "/dev/null", "-e", "trace=openat",
                            "-e", "inject=openat:error=EACCES", *e2e.command("rowsort")],
                           input=data, capture_output=True, timeout=60)
        self.assertEqual(p.returncode, 0)
        self.assertEqual(p.stdout, expected)


class StrayProc(unittest.TestCase):
    def test_a_proc_that_leads_elsewhere_is_not_followed(self):
        # In a mount namespace of its own, /proc is a tmpfs whose
        # self/fd/0 is a FIFO and self/fd/1 a file, neither of them the
        # program's streams. A long run through pipes must read and write
        # its own streams alone.
        unshare = need("unshare")
        probe = subprocess.run([unshare, "--map-root-user", "--mount", "true"],
                               capture_output=True, timeout=30)
        if probe.returncode != 0:
            self.skipTest("this system refuses unprivileged user namespaces (as a chroot or a "
                          f"container does): {probe.stderr.decode(errors='replace').strip()}")
        data = matrix(40, 40)
        expected = subprocess.run(e2e.command("rowsort"), input=data, capture_output=True,
                                  timeout=60).stdout
        with tempfile.TemporaryDirectory() as d:
            paths = {k: os.path.join(d, k) for k in ("in", "out", "code", "decoy")}
            with open(paths["in"], "wb") as f:
                f.write(data)
            script = ('mount -t tmpfs none /proc && mkdir -p /proc/self/fd && '
                      'mkfifo /proc/self/fd/0 && : > /proc/self/fd/1 || exit 99; '
                      '{ cat "$1" | "$0"; echo $? > "$3"; } | cat > "$2"; '
                      'cp /proc/self/fd/1 "$4"')
            p = subprocess.run([unshare, "--map-root-user", "--mount", "sh", "-c", script,
                                e2e.command("rowsort")[-1], paths["in"], paths["out"], paths["code"],
                                paths["decoy"]],
                               capture_output=True, timeout=60)
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(paths["code"]) as f:
                self.assertEqual(f.read().strip(), "0")
            with open(paths["out"], "rb") as f:
                self.assertEqual(f.read(), expected)
            with open(paths["decoy"], "rb") as f:
                self.assertEqual(f.read(), b"", "the output went into another file")


class NoName(unittest.TestCase):
    def test_the_report_names_a_module_without_a_name_to_start_under(self):
        # Python refuses to start a program with an empty argv[0] itself
        # (3.13's subprocess too): the shell's exec starts it so.
        bash = need("bash")
        # The program's own file names it; the POSIX host on POSIX alone has
        # no way to that name, and the report then names none.
        module = b"" if e2e.POSIX_PORTABLE else b"divisors"
        for argv0 in ("", "some/dir/"):
            with self.subTest(argv0=argv0):
                p = subprocess.run([bash, "-c", 'exec -a "$0" "$1"', argv0,
                                    e2e.command("divisors")[-1]],
                                   input=b"x\r\n", capture_output=True, timeout=30)
                self.assertEqual(p.returncode, 1)
                self.assertRegex(p.stderr, rb"^Exception EInOutError in module " + module +
                                 rb" at [0-9A-F]{8}\.\r\nInvalid numeric input\.\r\n\r\n$")


if __name__ == "__main__":
    e2e.main()
