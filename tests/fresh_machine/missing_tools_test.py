"""Configuring on a machine that lacks a tool stops in one line naming the
Debian package to install: each case configures the source tree with a PATH
that holds every program of this machine's PATH but the ones it hides.

    missing_tools_test.py --source DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = None

# (what is hidden, programs left out of PATH, a fake clang in /usr/lib/llvm-N/bin
#  of its own or None, cmake's arguments, the line expected)
CASES = [
    ("strace, which the tests of a hostile system need", {"strace"}, None, [],
     r"^\s*To build and run the tests, install: apt-get install (\S+ )*strace \(or configure with -DCONSOLE_TESTS=OFF"),
    ("valgrind and strace together, in one line", {"strace", "valgrind"}, None, [],
     r"^\s*To build and run the tests, install: apt-get install (\S+ )*valgrind (\S+ )*strace \("),
    ("the cross compiler of a Linux target", {"aarch64-linux-gnu-g++"}, None,
     ["-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-arm64.cmake"],
     r"^\s*To cross-build for arm64, install: apt-get install g\+\+-aarch64-linux-gnu$"),
    ("qemu-user, which runs a cross build's tests", {"qemu-aarch64-static", "qemu-aarch64"}, None,
     ["-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-arm64.cmake", "-DCONSOLE_GTEST_SOURCE=/usr/src/googletest"],
     r"^\s*To build and run the tests, install: apt-get install (\S+ )*qemu-user-static "),
    ("the WebAssembly linker and archiver, and the libraries of the clang found",
     {"wasm-ld", "llvm-ar", "llvm-ranlib"}, "99",
     ["-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm32-wasi.cmake", "-DCONSOLE_TESTS=OFF"],
     r"^\s*To build the WebAssembly programs with \S*/llvm-99/bin/clang, install: apt-get install lld llvm"
     r"( wasi-libc)? libc\+\+-99-dev-wasm32 libc\+\+abi-99-dev-wasm32 libclang-rt-99-dev-wasm32$"),
]


def shim_path(scratch, hidden, fake_clang):
    """A folder of links to every program on PATH but the hidden ones (and
    clang, where a fake one of version N stands in for it)."""
    bin_dir = scratch / "bin"
    bin_dir.mkdir()
    if fake_clang:
        hidden = hidden | {"clang", "clang++"}
        llvm_bin = scratch / "usr" / "lib" / f"llvm-{fake_clang}" / "bin"
        llvm_bin.mkdir(parents=True)
        for name in ("clang", "clang++"):
            (llvm_bin / name).write_text('#!/bin/sh\nexec /usr/bin/false "$@"\n')
            (llvm_bin / name).chmod(0o755)
            (bin_dir / name).symlink_to(llvm_bin / name)
    for folder in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(folder):
            continue
        for entry in os.scandir(folder):
            if entry.name in hidden or (bin_dir / entry.name).exists() or (bin_dir / entry.name).is_symlink():
                continue
            if entry.is_file() and os.access(entry.path, os.X_OK):
                (bin_dir / entry.name).symlink_to(entry.path)
    return str(bin_dir)


class MissingTools(unittest.TestCase):
    def test_each_missing_tool_is_named_by_its_package(self):
        for what, hidden, fake_clang, arguments, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                # A cross build's tests are configured only where its compiler is.
                if "linux-arm64" in " ".join(arguments) and "aarch64-linux-gnu-g++" not in hidden \
                        and not shutil.which("aarch64-linux-gnu-g++"):
                    self.skipTest("no aarch64-linux-gnu-g++ (g++-aarch64-linux-gnu) on this machine")
                scratch = Path(scratch)
                env = dict(os.environ, PATH=shim_path(scratch, hidden, fake_clang))
                for variable in ("CC", "CXX"):
                    env.pop(variable, None)
                # Programs are looked for on PATH alone, not also in CMake's
                # system folders, where the hidden ones still are.
                found = subprocess.run(["cmake", "-S", SOURCE, "-B", str(scratch / "build"), "-G", "Ninja",
                                        "-DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF", *arguments],
                                       env=env, cwd=SOURCE, capture_output=True, text=True, timeout=300)
                lines = found.stderr.splitlines()
                matching = [line for line in lines if re.search(expected, line)]
                self.assertNotEqual(found.returncode, 0, f"\ncase:     {what}\nconfigure passed:\n{found.stdout[-2000:]}")
                self.assertTrue(matching, f"\ncase:     {what}\nexpected: {expected}\nfound:\n{found.stderr[-3000:]}")


def main():
    global SOURCE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    args, rest = parser.parse_known_args()
    SOURCE = str(Path(args.source).resolve())
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
