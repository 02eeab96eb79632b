#!/usr/bin/env python3
"""Installs the project into a temporary prefix and uses it as a stranger would:
looks at what is there, builds the example program against the installed CMake
package and through pkg-config, runs it and checks its bytes and exit codes.

    consumer_test.py --build B --source S --libdir lib ... -- CLASS
"""
import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None
DOC_DIR = Path("share/doc/console-programs")


def sh(*command, **kwargs):
    """Runs a command, shows it and its output, and fails on a non-zero exit."""
    print("$", " ".join(str(c) for c in command), flush=True)
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True, **kwargs)
    sys.stdout.write(done.stdout)
    sys.stdout.write(done.stderr)
    if done.returncode != 0:
        raise AssertionError(f"exit code {done.returncode}: {' '.join(str(c) for c in command)}")
    return done.stdout


class InstalledPrefix(unittest.TestCase):
    """Each class installs the build tree anew into a prefix of its own."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="console-install-")
        cls.prefix = Path(cls.scratch.name) / "prefix"
        sh(ARGS.cmake, "--install", ARGS.build, "--prefix", cls.prefix)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def run_program(self, program, stdin):
        done = subprocess.run([str(program)], input=stdin, capture_output=True, timeout=30)
        return done.stdout, done.stderr, done.returncode


# The example's dialogue: (variant, input, output, standard error, exit code).
# A place in a report is written as a pattern, since it moves with the build.
PLACE16 = rb"Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n"
PLACE32 = rb"Exception EInOutError in module greeting32 at [0-9A-F]{8}\.\r\n"
DIALOGUE = [
    ("16", b"Ada\r\n36\r\n",
     b"What is your name?\r\nHow old are you, Ada?\r\nHello, Ada! In ten years you will be 46.\r\n", b"", 0),
    ("32", b"Ada\r\n36\r\n",
     b"What is your name?\r\nHow old are you, Ada?\r\nHello, Ada! In ten years you will be 46.\r\n", b"", 0),
    # Lone LF line ends, blanks kept in the name, the age on a later line.
    ("16", b"Ada Lovelace\n\n  36\n",
     b"What is your name?\r\nHow old are you, Ada Lovelace?\r\nHello, Ada Lovelace! In ten years you will be 46.\r\n",
     b"", 0),
    # The age is kept in 16 bits and wraps.
    ("16", b"Bob\n32767\n",
     b"What is your name?\r\nHow old are you, Bob?\r\nHello, Bob! In ten years you will be -32759.\r\n", b"", 0),
    # End of input at once: an empty name and an age of 0, not an error.
    ("16", b"",
     b"What is your name?\r\nHow old are you, ?\r\nHello, ! In ten years you will be 10.\r\n", b"", 0),
    # A malformed age: the 16-bit report on standard output, exit code 106 ...
    ("16", b"Ada\nforty\n", rb"What is your name\?\r\nHow old are you, Ada\?\r\n" + PLACE16, b"", 106),
    # ... the 32-bit report on standard error, exit code 1.
    ("32", b"Ada\nforty\n", b"What is your name?\r\nHow old are you, Ada?\r\n",
     PLACE32 + rb"Invalid numeric input\.\r\n\r\n", 1),
    # 0x1F is a number only in the 32-bit syntax.
    ("16", b"Ada\n0x1F\n", rb"What is your name\?\r\nHow old are you, Ada\?\r\n" + PLACE16, b"", 106),
    ("32", b"Ada\n0x1F\n",
     b"What is your name?\r\nHow old are you, Ada?\r\nHello, Ada! In ten years you will be 41.\r\n", b"", 0),
]


def matches(expected, found):
    if b"[0-9A-F]" in expected:
        return re.fullmatch(expected, found) is not None
    return expected == found


class DialogueChecks:
    """The example's dialogue table, run against programs built in a test."""

    def check_dialogue(self, programs):
        for variant, stdin, out, err, code in DIALOGUE:
            if variant not in programs:
                continue
            with self.subTest(variant=variant, stdin=stdin):
                found_out, found_err, found_code = self.run_program(programs[variant], stdin)
                self.assertTrue(matches(out, found_out), f"input {stdin!r}\nexpected {out!r}\nfound    {found_out!r}")
                self.assertTrue(matches(err, found_err), f"input {stdin!r}\nexpected {err!r}\nfound    {found_err!r}")
                self.assertEqual(found_code, code, f"input {stdin!r}")


class InstalledTree(InstalledPrefix):
    def test_every_built_program_with_its_manual_page(self):
        installed = sorted(p.name for p in (self.prefix / "bin").iterdir())
        self.assertEqual(installed, sorted(ARGS.programs), "bin/ holds exactly the programs that were built")
        for name in ARGS.programs:
            with self.subTest(program=name):
                program = self.prefix / "bin" / name
                self.assertTrue(os.access(program, os.X_OK))
                self.assertTrue(filecmp.cmp(program, Path(ARGS.build) / "bin" / name, shallow=False))
                self.assertTrue((self.prefix / "share/man/man1" / f"{name}.1.gz").is_file())

    def test_library_header_variants_and_package_files(self):
        libdir = self.prefix / ARGS.libdir
        self.assertTrue(filecmp.cmp(self.prefix / "include/console/console",
                                    Path(ARGS.source) / "console/console", shallow=False))
        self.assertEqual(sorted(p.name for p in (self.prefix / "include/console").iterdir()), ["console"],
                         "the internal headers stay private")
        for path in ["libconsole16.a", "libconsole32.a",
                     "cmake/console/console-config.cmake", "cmake/console/console-config-version.cmake",
                     "cmake/console/console-targets.cmake", "pkgconfig/console16.pc", "pkgconfig/console32.pc"]:
            with self.subTest(path=path):
                self.assertTrue((libdir / path).is_file())
        for path in ["share/man/man3/console.3.gz", DOC_DIR / "console.md", DOC_DIR / "copyright",
                     DOC_DIR / "examples/greeting.cpp", DOC_DIR / "examples/CMakeLists.txt"]:
            with self.subTest(path=path):
                self.assertTrue((self.prefix / path).is_file())

    def test_pkg_config_gives_the_prefix_plainly(self):
        env = dict(os.environ, PKG_CONFIG_PATH=str(self.prefix / ARGS.libdir / "pkgconfig"))
        for bits in ("16", "32"):
            with self.subTest(variant=bits):
                flags = sh(ARGS.pkg_config, "--cflags", "--libs", f"console{bits}", env=env).split()
                self.assertEqual(flags, [f"-I{self.prefix}/include", f"-L{self.prefix}/{ARGS.libdir}",
                                         f"-lconsole{bits}"])

    def test_variants_differ_only_in_their_own_objects(self):
        # Each archive carries the whole core: a program links one of them alone.
        for bits, own in (("16", "variant16.cpp.o"), ("32", "variant32.cpp.o")):
            with self.subTest(variant=bits):
                members = sh("ar", "t", self.prefix / ARGS.libdir / f"libconsole{bits}.a").split()
                self.assertIn(own, members)
                self.assertIn("host_posix.cpp.o", members)
                self.assertIn("input.cpp.o", members)
                self.assertNotIn("scripted_host.cpp.o", members)


class CMakePackage(InstalledPrefix, DialogueChecks):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The copy of the example that was installed with the guide.
        cls.out = Path(cls.scratch.name) / "build-greeting"
        sh(ARGS.cmake, "-S", cls.prefix / DOC_DIR / "examples", "-B", cls.out, "-G", ARGS.generator,
           f"-DCMAKE_CXX_COMPILER={ARGS.cxx}", f"-DCMAKE_CXX_FLAGS={ARGS.cxx_flags}",
           f"-DCMAKE_PREFIX_PATH={cls.prefix}", "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF")
        sh(ARGS.cmake, "--build", cls.out)

    def test_without_a_build_type_it_is_optimised_with_debugging_information(self):
        self.assertIn("CMAKE_BUILD_TYPE:STRING=RelWithDebInfo", (self.out / "CMakeCache.txt").read_text())

    def test_package_found_in_the_prefix(self):
        cache = (self.out / "CMakeCache.txt").read_text()
        found = re.search(r"^console_DIR:PATH=(.*)$", cache, re.M)
        self.assertIsNotNone(found)
        self.assertEqual(Path(found.group(1)).resolve(), (self.prefix / ARGS.libdir / "cmake/console").resolve())

    def test_dialogue(self):
        self.check_dialogue({"16": self.out / "greeting16", "32": self.out / "greeting32"})

    def test_report_place_names_the_failing_statement(self):
        source = (Path(ARGS.source) / "examples/greeting.cpp").read_text().splitlines()
        read_age = next(i for i, line in enumerate(source) if "read_integer" in line)
        expected_line = next(i for i in range(read_age, len(source)) if "end_statement" in source[i]) + 1
        for bits, pattern in (("16", rb"at ([0-9A-F]{4}):([0-9A-F]{4})\."), ("32", rb"at ([0-9A-F]{8})\.")):
            with self.subTest(variant=bits):
                out, err, _ = self.run_program(self.out / f"greeting{bits}", b"Ada\nforty\n")
                place = int(b"".join(re.search(pattern, out + err).groups()), 16)
                program = self.out / f"greeting{bits}"
                address = (place_base(program) + place - 1) & 0xFFFFFFFF
                where = sh(ARGS.addr2line, "-e", program, hex(address)).strip()
                self.assertTrue(where.endswith(f"greeting.cpp:{expected_line}"), where)

    def test_version_file(self):
        # A newer major version is refused; this one and older minor ones are taken.
        for wanted, accepted in (("1.0", True), ("1", True), ("2.0", False), ("0.9", False)):
            with self.subTest(version=wanted):
                probe = Path(self.scratch.name) / f"probe-{wanted}"
                probe.mkdir()
                (probe / "CMakeLists.txt").write_text(
                    # A C++ project, as a user's is: CMake then knows the multiarch folder.
                    "cmake_minimum_required(VERSION 3.25)\nproject(probe LANGUAGES CXX)\n"
                    f"find_package(console {wanted} CONFIG REQUIRED)\n")
                # The build's own generator: a fresh machine may have no other.
                done = subprocess.run([ARGS.cmake, "-S", probe, "-B", probe / "build", "-G", ARGS.generator,
                                       f"-DCMAKE_CXX_COMPILER={ARGS.cxx}", f"-DCMAKE_PREFIX_PATH={self.prefix}"],
                                      capture_output=True)
                self.assertEqual(done.returncode == 0, accepted, done.stderr.decode())


class PkgConfig(InstalledPrefix, DialogueChecks):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A tree moved after it was installed: pkg-config is given its place.
        moved = Path(cls.scratch.name) / "moved"
        cls.prefix.rename(moved)
        cls.prefix = moved
        cls.env = dict(os.environ, PKG_CONFIG_PATH=str(moved / ARGS.libdir / "pkgconfig"))
        cls.moved = f"--define-variable=prefix={moved}"
        cls.programs = {}
        for bits in ("16", "32"):
            flags = sh(ARGS.pkg_config, cls.moved, "--cflags", "--libs", f"console{bits}", env=cls.env).split()
            program = Path(cls.scratch.name) / f"greeting{bits}"
            sh(ARGS.cxx, *ARGS.cxx_flags.split(), "-std=c++20", "-g", "-O2",
               Path(ARGS.source) / "examples/greeting.cpp", "-o", program, *flags)
            cls.programs[bits] = program

    def test_paths_point_into_the_moved_prefix(self):
        for variable in ("includedir", "libdir"):
            with self.subTest(variable=variable):
                path = sh(ARGS.pkg_config, self.moved, f"--variable={variable}", "console16",
                          env=self.env).strip()
                self.assertTrue(Path(path).resolve().is_relative_to(self.prefix.resolve()), path)

    def test_version(self):
        self.assertEqual(sh(ARGS.pkg_config, "--modversion", "console32", env=self.env).strip(), ARGS.version)

    def test_dialogue(self):
        self.check_dialogue(self.programs)


def place_base(program):
    """Where a report's place counts from in `program`: the start of its
    image, at 0 in a position-independent program, or, where the library's
    POSIX host was built on POSIX alone, the library's console_place_origin."""
    cache = (Path(ARGS.build) / "CMakeCache.txt").read_text()
    if not re.search(r"^CONSOLE_POSIX_PORTABLE:BOOL=ON$", cache, re.M):
        return 0
    symbols = subprocess.run([str(Path(ARGS.addr2line).with_name("nm")), program],
                             capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^([0-9a-fA-F]+) [Tt] console_place_origin$", symbols, re.M).group(1), 16)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("build", "source", "libdir", "generator", "cxx", "pkg-config", "addr2line", "version"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--cmake", default="cmake")
    # The flags the library was built with, its standard library among them
    # (-stdlib=libc++): a program must be built with the same one to link it.
    parser.add_argument("--cxx-flags", default="")
    parser.add_argument("--programs", nargs="*", default=[])
    parser.add_argument("rest", nargs="*")
    ARGS, _ = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *ARGS.rest])


if __name__ == "__main__":
    main()
