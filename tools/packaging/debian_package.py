#!/usr/bin/env python3
"""Makes the Debian package of the Linux build: orlith_<version>_<architecture>.deb.

    debian_package.py --build-dir build/dev [--output-dir build/dev/package]

The build folder must be built (./dev package builds it first). The package holds what
`cmake --install` lays out for the component `desktop` under /usr, stripped as Debian strips its
programs, with the installed executable's bundle-type marker set to DEB, so pages learn they run
from the Debian package; and what Debian asks of every package beside it (debian/ here): the
copyright file, the changelog and the manual page orlith(1). The control file is the one the
build configured (resources/linux/debian-control.in) with the installed size added. The build
folder's own executable is never changed.
"""
from __future__ import annotations

import argparse
import email.utils
import gzip
import hashlib
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing may appear in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
from patch_bundle_marker import patched, write_atomically  # noqa: E402

PREFIX = "usr"
INSTALLED_EXECUTABLE = Path(PREFIX) / "bin" / "orlith"
DEBIAN_FILES = Path(__file__).resolve().parent / "debian"
# What dh_strip does to a program: no symbols or debugging sections, and neither the compilers'
# identification (.comment) nor the plain .note section (the build id and ABI notes stay).
STRIP_PROGRAM = ("strip", "--remove-section=.comment", "--remove-section=.note")
ELF_MAGIC = b"\x7fELF"


class PackagingError(Exception):
    pass


def mark_as_debian_package(executable: Path):
    """Sets the marker of an executable that is already a copy (a staged or scratch one) to DEB."""
    data = patched(executable.read_bytes(), "DEB")
    write_atomically(executable, data, executable.stat().st_mode & 0o777)


def strip_program(program: Path, output: Path | None = None):
    """Strips `program` as the package ships it: in place, or into `output` leaving it as it is."""
    command = [*STRIP_PROGRAM, *(["-o", str(output)] if output else []), str(program)]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise PackagingError(f"strip failed on {program}:\n{result.stdout}{result.stderr}")


def control_fields(text: str) -> dict[str, str]:
    """The fields of a control paragraph; continuation lines stay part of their field."""
    fields: dict[str, str] = {}
    name = None
    for line in text.splitlines():
        if line.startswith((" ", "\t")) and name:
            fields[name] += "\n" + line
        elif ":" in line:
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    return fields


def stage(build_dir: Path, root: Path):
    """Installs the desktop component into `root` as it will lie under / once installed."""
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    result = subprocess.run(
        ["cmake", "--install", str(build_dir), "--component", "desktop", "--prefix", f"/{PREFIX}"],
        env={**os.environ, "DESTDIR": str(root)}, capture_output=True, text=True)
    if result.returncode != 0:
        raise PackagingError(f"cmake --install failed:\n{result.stdout}{result.stderr}")
    if not (root / INSTALLED_EXECUTABLE).is_file():
        raise PackagingError(f"cmake --install laid out no {INSTALLED_EXECUTABLE}: is {build_dir} a GTK build?")
    for path in sorted(root.rglob("*")):
        if path.is_file() and not path.is_symlink():
            with path.open("rb") as file:
                if file.read(len(ELF_MAGIC)) == ELF_MAGIC:
                    strip_program(path)


def newest_release(changelog: str) -> tuple[str, str]:
    """The version and the date (YYYY-MM-DD) of the changelog's first entry."""
    heading = re.match(r"orlith \(([^)\s]+)\) [a-z-]+; urgency=[a-z]+\n", changelog)
    trailer = re.search(r"^ -- .+ <.+>  (.+)$", changelog, re.M)
    try:
        if heading and trailer:
            return heading.group(1), email.utils.parsedate_to_datetime(trailer.group(1)).date().isoformat()
    except (TypeError, ValueError):
        pass
    raise PackagingError(f"{DEBIAN_FILES / 'changelog'}: the first entry is not in Debian's changelog form")


def gzipped(data: bytes) -> bytes:
    # As gzip -9n: the best compression, and neither a name nor a time stamp, so the same files
    # always make the same package.
    return gzip.compress(data, compresslevel=9, mtime=0)


def add_debian_files(root: Path, version: str):
    """The copyright file, the changelog and the manual page, for the package of `version`."""
    changelog = (DEBIAN_FILES / "changelog").read_text()
    released, date = newest_release(changelog)
    if released != version:
        raise PackagingError(f"{DEBIAN_FILES / 'changelog'}: the newest entry is {released}, the project's "
                             f"version is {version}: add its entry")
    manual = (DEBIAN_FILES / "orlith.1").read_text().replace("@DATE@", date).replace("@VERSION@", version)
    documentation = root / PREFIX / "share" / "doc" / "orlith"
    manuals = root / PREFIX / "share" / "man" / "man1"
    documentation.mkdir(parents=True, exist_ok=True)
    manuals.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(DEBIAN_FILES / "copyright", documentation / "copyright")
    (documentation / "changelog.gz").write_bytes(gzipped(changelog.encode()))
    (manuals / "orlith.1.gz").write_bytes(gzipped(manual.encode()))


def normalise_modes(root: Path):
    # What a umask of the packager's choosing made must not reach the users' systems: folders and
    # programs 0755, everything else 0644.
    for path in [root, *root.rglob("*")]:
        executable = path.is_dir() or path.stat().st_mode & 0o111
        path.chmod(0o755 if executable else 0o644)


def installed_size_kib(root: Path) -> int:
    return sum((path.stat().st_size + 1023) // 1024 for path in root.rglob("*") if path.is_file()) or 1


def write_control(template: Path, root: Path) -> dict[str, str]:
    control_dir = root / "DEBIAN"
    text = template.read_text().rstrip("\n") + f"\nInstalled-Size: {installed_size_kib(root)}\n"
    sums = "".join(f"{hashlib.md5(path.read_bytes()).hexdigest()}  {path.relative_to(root)}\n"
                   for path in sorted(root.rglob("*")) if path.is_file())
    control_dir.mkdir(mode=0o755)
    (control_dir / "control").write_text(text)
    (control_dir / "md5sums").write_text(sums)
    for path in control_dir.iterdir():
        path.chmod(0o644)
    return control_fields(text)


def build_package(build_dir: Path, output_dir: Path) -> Path:
    template = build_dir / "package" / "control"
    if not template.is_file():
        raise PackagingError(f"{template} is missing: configure {build_dir} as a GTK build on a system with dpkg")
    root = output_dir / "root"
    stage(build_dir, root)
    try:
        mark_as_debian_package(root / INSTALLED_EXECUTABLE)
    except ValueError as error:
        raise PackagingError(f"{INSTALLED_EXECUTABLE}: {error}") from error
    add_debian_files(root, control_fields(template.read_text())["Version"])
    normalise_modes(root)
    fields = write_control(template, root)
    package = output_dir / f"{fields['Package']}_{fields['Version']}_{fields['Architecture']}.deb"
    result = subprocess.run(["dpkg-deb", "--root-owner-group", "--build", str(root), str(package)],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise PackagingError(f"dpkg-deb failed:\n{result.stdout}{result.stderr}")
    shutil.rmtree(root)
    return package


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("--output-dir", type=Path, help="where the package goes (default: BUILD/package)")
    options = parser.parse_args(argv)
    build_dir = options.build_dir.resolve()
    output_dir = (options.output_dir or build_dir / "package").resolve()
    try:
        package = build_package(build_dir, output_dir)
    except (OSError, PackagingError) as error:
        print(f"debian_package: {error}", file=sys.stderr)
        return 1
    print(package)
    return 0


if __name__ == "__main__":
    sys.exit(main())
