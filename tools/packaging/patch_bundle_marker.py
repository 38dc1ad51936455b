#!/usr/bin/env python3
"""Writes a copy of a program with its bundle-type marker set to how it is packaged.

    patch_bundle_marker.py NSS build/windows/src/orlith.exe build/windows/installer/payload/orlith.exe

The program carries `__SHELL_BUNDLE_TYPE_VAR_UNK` once in its read-only data and reads it at run
time to tell pages how it was installed. Only the last three letters change, so the copy keeps
the original's size and layout. A file with no marker, or with several (which one would the
program read?), is refused rather than guessed at; the source file is never modified. So is a
Windows program that already carries an Authenticode signature: the signature covers the marker,
so a patched copy would ship with a broken one. Packaging patches first and signs the copy after
(authenticode.py).

The Windows installer packs a copy marked NSS (installer/CMakeLists.txt); the Debian package
marks its staged copy DEB through `patched` (debian_package.py).
"""
from __future__ import annotations

import argparse
import os
import sys
import tempfile
from pathlib import Path

MARKER = b"__SHELL_BUNDLE_TYPE_VAR_UNK"
PREFIX = MARKER[:-3]
# The kinds the program recognises (src/identity/package_information.cpp).
KINDS = ("DEB", "RPM", "APP", "MSI", "NSS")


def has_authenticode_signature(data: bytes) -> bool:
    """Whether `data` is a PE file whose certificate table (the optional header's fifth data
    directory) is not empty."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return False
    header = int.from_bytes(data[0x3C:0x40], "little")
    if data[header:header + 4] != b"PE\0\0":
        return False
    optional = header + 24
    magic = int.from_bytes(data[optional:optional + 2], "little")
    directories = {0x10B: optional + 96, 0x20B: optional + 112}.get(magic)
    if directories is None:
        return False
    count = int.from_bytes(data[directories - 4:directories], "little")
    if count <= 4:
        return False
    entry = directories + 4 * 8
    size = int.from_bytes(data[entry + 4:entry + 8], "little")
    return size != 0


def patched(data: bytes, kind: str) -> bytes:
    if has_authenticode_signature(data):
        raise ValueError("the program is signed: patching it would break its signature (patch first, then sign)")
    count = data.count(MARKER)
    if count != 1:
        raise ValueError(f"expected the marker {MARKER.decode()} exactly once, found it {count} times")
    at = data.index(MARKER)
    return data[:at] + PREFIX + kind.encode("ascii") + data[at + len(MARKER):]


def write_atomically(path: Path, data: bytes, mode: int):
    # A build stopped half-way must not leave a truncated program that a later step would pack.
    path.parent.mkdir(parents=True, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=path.parent, prefix=f".{path.name}.")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=KINDS, help="the three letters that name the packaging")
    parser.add_argument("source", type=Path)
    parser.add_argument("output", type=Path)
    options = parser.parse_args(argv)
    if options.source.resolve() == options.output.resolve():
        parser.error("the output must be a copy: the built program keeps its marker")
    try:
        data = options.source.read_bytes()
        result = patched(data, options.kind)
    except (OSError, ValueError) as error:
        print(f"patch_bundle_marker: {options.source}: {error}", file=sys.stderr)
        return 1
    write_atomically(options.output, result, options.source.stat().st_mode & 0o777)
    return 0


if __name__ == "__main__":
    sys.exit(main())
