#!/usr/bin/env python3
"""The Windows programs as they are packaged: each stripped .exe and its .debug.

    check_windows_programs.py --dir DIR --version X.Y.Z --nm NM --addr2line ADDR2LINE NAME...

For every NAME, DIR/NAME.exe must declare Windows 6.0 (Vista) as its least
system and subsystem, carry no time stamp, hold a version resource that names
it and the version, and an application manifest that runs it as the user who
starts it; it must hold no debugging information but name DIR/NAME.debug, with
that file's CRC, and addr2line given the .exe alone must find main's source
line through it. Prints one line per failed check and exits 1 if there is any.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def sections(image):
    """{name: bytes} of a PE image's sections, and its header fields."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    count, stamp = struct.unpack_from("<HI", image, pe + 6)
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    os_version = struct.unpack_from("<HH", image, optional + 40)
    subsystem_version = struct.unpack_from("<HH", image, optional + 48)
    subsystem = struct.unpack_from("<H", image, optional + 68)[0]
    table = optional + optional_size
    strings = struct.unpack_from("<I", image, pe + 12)[0] + 18 * struct.unpack_from("<I", image, pe + 16)[0]
    found = {}
    for k in range(count):
        at = table + 40 * k
        raw_name = image[at:at + 8].rstrip(b"\0").decode()
        if raw_name.startswith("/"):  # a long name, in the string table after the symbols
            offset = strings + int(raw_name[1:])
            raw_name = image[offset:image.index(b"\0", offset)].decode()
        size, _, raw_size, raw_at = struct.unpack_from("<IIII", image, at + 8)
        found[raw_name] = image[raw_at:raw_at + min(size, raw_size) if size else raw_size]
    fields = {"magic": magic, "stamp": stamp, "os": os_version, "subsystem version": subsystem_version,
              "subsystem": subsystem}
    return found, fields


def resource_types(rsrc):
    """The numeric type IDs at the root of a resource section."""
    named, numbered = struct.unpack_from("<HH", rsrc, 12)
    return {struct.unpack_from("<I", rsrc, 16 + 8 * k)[0] for k in range(named, named + numbered)}


def check(directory, name, version, nm, addr2line):
    problems = []
    exe = os.path.join(directory, name + ".exe")
    debug = os.path.join(directory, name + ".debug")
    with open(exe, "rb") as f:
        image = f.read()
    found, fields = sections(image)
    wanted = {"magic": 0x20B, "stamp": 0, "os": (6, 0), "subsystem version": (6, 0), "subsystem": 3}
    for field, value in wanted.items():
        if fields[field] != value:
            problems.append(f"{exe}: {field} is {fields[field]}, not {value}")
    debug_sections = sorted(s for s in found if s.startswith(".debug"))
    if debug_sections:
        problems.append(f"{exe}: not stripped, it holds {', '.join(debug_sections)}")
    rsrc = found.get(".rsrc", b"")
    if not rsrc or not {16, 24} <= resource_types(rsrc):
        problems.append(f"{exe}: no version resource (16) and manifest (24) among its resources")
    else:
        for key, value in (("OriginalFilename", f"{name}.exe"), ("FileVersion", version),
                           ("ProductVersion", version)):
            # a key, its NUL, the padding to 4 bytes, then the value
            text = re.escape(f"{key}\0".encode("utf-16-le")) + b"(?:\0\0)?" + re.escape(
                f"{value}\0".encode("utf-16-le"))
            if not re.search(text, rsrc):
                problems.append(f"{exe}: its version resource lacks {key} {value}")
        if b'<requestedExecutionLevel level="asInvoker"' not in rsrc:
            problems.append(f"{exe}: its manifest does not run it as the user who starts it")
    link = found.get(".gnu_debuglink", b"")
    if not os.path.exists(debug):
        return problems + [f"{debug}: missing"]
    with open(debug, "rb") as f:
        debug_bytes = f.read()
    expected_name = (name + ".debug").encode()
    named = link.split(b"\0")[0]
    if named != expected_name:
        problems.append(f"{exe}: names {named!r} as its debug file, not {expected_name!r}")
    elif struct.unpack_from("<I", link, len(link) - 4)[0] != zlib.crc32(debug_bytes):
        problems.append(f"{exe}: the CRC of its debug link is not that of {debug}")
    # addr2line reads main's line from the stripped program through its link.
    symbols = subprocess.run([nm, debug], capture_output=True, text=True, check=True).stdout
    main = re.search(r"^([0-9a-f]+) T main$", symbols, re.M)
    if not main:
        problems.append(f"{debug}: no symbol main")
        return problems
    address = int(main.group(1), 16)
    with tempfile.TemporaryDirectory() as d:
        shutil.copy(exe, d)
        shutil.copy(debug, d)
        line = subprocess.run([addr2line, "-e", os.path.join(d, name + ".exe"), hex(address)],
                              capture_output=True, text=True).stdout.strip()
    if not re.search(rf"programs/{name}/main\.cpp:\d+$", line):
        problems.append(f"{exe}: addr2line finds {line!r} for main, not programs/{name}/main.cpp")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--addr2line", required=True)
    parser.add_argument("names", nargs="+")
    args = parser.parse_args()
    problems = []
    for name in args.names:
        problems += check(args.dir, name, args.version, args.nm, args.addr2line)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"windows programs: {len(args.names)} checked, each stripped, linked to its debug file,"
          f" versioned, with a manifest, for Windows 6.0, without a time stamp")
    return 0


if __name__ == "__main__":
    sys.exit(main())
