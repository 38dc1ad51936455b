#!/usr/bin/env python3
"""The Debian package of the Linux build, made from a built GTK build folder the way
`./dev package` makes it, then installed with dpkg into a scratch root.

    python3 tests/packaging/debian_package_test.py --build-dir build/dev

The scratch root has its own dpkg database, a copy of this machine's: dpkg checks the package's
dependencies against the packages really installed here, while this machine's own database,
log and files stay untouched (no `dpkg -i` on the machine itself, which would need it to be
disposable, and no `dpkg -x`, which would skip the dependency check).
"""
from __future__ import annotations

import argparse
import configparser
import gzip
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # nothing may appear in the source tree
ROOT = Path(__file__).resolve().parents[2]
PACKAGER = ROOT / "tools" / "packaging" / "debian_package.py"
sys.path.insert(0, str(PACKAGER.parent))
import debian_package  # noqa: E402

DESKTOP_ID = "com.orlith.cloud"
MARKER_PREFIX = b"__SHELL_BUNDLE_TYPE_VAR_"
BUILD_DIR: Path | None = None


def run(*command, **options) -> subprocess.CompletedProcess:
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, **options)


def output_of(*command) -> str:
    result = run(*command)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def control_fields(text: str) -> dict[str, str]:
    fields, name = {}, None
    for line in text.splitlines():
        if line.startswith((" ", "\t")) and name:
            fields[name] += "\n" + line.strip()
        elif ":" in line:
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    return fields


def depends_names(depends: str) -> set[str]:
    return {re.sub(r"\s*\(.*\)", "", item).strip() for item in depends.split(",")}


def cache_value(build_dir: Path, name: str) -> str:
    cache = (build_dir / "CMakeCache.txt").read_text()
    return re.search(rf"^{name}:\w+=(.*)$", cache, re.M).group(1)


def project_version(build_dir: Path) -> str:
    return cache_value(build_dir, "CMAKE_PROJECT_VERSION")


def lintian_tags(package: Path) -> list[tuple[str, str, str]]:
    """(severity letter, tag, the rest) of every tag lintian gives the package, the pedantic and
    the informational ones among them."""
    result = run("lintian", "--pedantic", "--display-info", "--display-experimental", "--no-tag-display-limit",
                 package)
    assert result.returncode in (0, 1, 2), f"lintian did not run:\n{result.stdout}{result.stderr}"
    tags = []
    for line in result.stdout.splitlines():
        match = re.match(r"([EWIPXCO]): \S+?(?: \S+)?: (\S+)\s*(.*)$", line)
        assert match, f"lintian printed a line that is no tag: {line}"
        tags.append(match.groups())
    return tags


def elf_sections(executable: Path) -> set[str]:
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", output_of("readelf", "-S", "-W", executable), re.M))


def dynamic_symbols(executable: Path) -> set[str]:
    names = re.findall(r"\bUND\s+(\S+)", output_of("readelf", "--dyn-syms", "-W", executable), re.M)
    return {name.split("@")[0] for name in names}


def png_size(path: Path) -> tuple[int, int]:
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    return struct.unpack(">II", header[16:24])


def icon_folder(icon_file: Path) -> str:
    """The hicolor folder an image of resources/icons belongs in: 48x48 or 128x128@2."""
    return icon_file.stem.replace("@2x", "@2")


def owning_package(library: Path) -> str:
    # Debian 12 merges /lib into /usr/lib, and packages list a file under either name.
    candidates = {library, library.resolve()}
    for path in list(candidates):
        text = str(path)
        candidates.add(Path(text[4:]) if text.startswith("/usr/") else Path("/usr" + text))
    for path in candidates:
        result = run("dpkg", "-S", path)
        if result.returncode == 0:
            return result.stdout.split(":", 1)[0]
    raise AssertionError(f"no installed package owns {library}")


def linked_libraries(executable: Path) -> dict[str, Path]:
    """The executable's NEEDED libraries and where the loader finds them on this machine."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", output_of("readelf", "-d", executable))
    found = dict(re.findall(r"^\s*(\S+) => (/\S+)", output_of("ldd", executable), re.M))
    missing = [name for name in needed if name not in found]
    assert not missing, f"the loader finds no {missing}"
    return {name: Path(found[name]) for name in needed}


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="orlith-deb-"))
        cls.built_digest = hashlib.sha256((BUILD_DIR / "src" / "orlith").read_bytes()).hexdigest()
        made = run(sys.executable, PACKAGER, "--build-dir", BUILD_DIR, "--output-dir", cls.scratch / "out")
        if made.returncode != 0:
            raise AssertionError(f"the packaging step failed:\n{made.stdout}{made.stderr}")
        cls.package = Path(made.stdout.strip().splitlines()[-1])
        cls.fields = control_fields(output_of("dpkg-deb", "--field", cls.package))
        cls.root = cls.scratch / "root"
        cls.install_result = cls.install(cls.package, cls.root)
        cls.desktop_entry = cls.root / "usr" / "share" / "applications" / f"{DESKTOP_ID}.desktop"
        cls.metainfo = cls.root / "usr" / "share" / "metainfo" / f"{DESKTOP_ID}.metainfo.xml"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @staticmethod
    def install(package: Path, root: Path) -> subprocess.CompletedProcess:
        admin = root / "var" / "lib" / "dpkg"
        for folder in ("info", "updates", "triggers"):
            (admin / folder).mkdir(parents=True)
        shutil.copy("/var/lib/dpkg/status", admin / "status")
        (admin / "available").touch()
        # Without --log dpkg would append to this machine's /var/log/dpkg.log.
        return run("dpkg", f"--root={root}", f"--log={root / 'dpkg.log'}", "--force-not-root", "--install", package)

    def test_installs_with_its_dependencies_met(self):
        result = self.install_result
        self.assertEqual(result.returncode, 0, f"dpkg --install failed:\n{result.stdout}{result.stderr}")
        status = output_of("dpkg", f"--root={self.root}", "--status", "orlith")
        self.assertIn("Status: install ok installed", status)

    def test_control_fields(self):
        self.assertEqual(self.package.name,
                         f"orlith_{project_version(BUILD_DIR)}_{output_of('dpkg', '--print-architecture').strip()}.deb")
        self.assertEqual(self.fields["Package"], "orlith")
        self.assertEqual(self.fields["Version"], project_version(BUILD_DIR))
        for field in ("Maintainer", "Section", "Priority", "Description", "Installed-Size"):
            self.assertTrue(self.fields.get(field), f"{field} is missing")

    def test_depends_names_the_package_of_every_linked_library(self):
        named = depends_names(self.fields["Depends"])
        self.assertTrue({"libgtk-3-0", "libwebkit2gtk-4.1-0"} <= named, named)
        executable = self.root / "usr" / "bin" / "orlith"
        for library, path in linked_libraries(executable).items():
            with self.subTest(library=library):
                self.assertIn(owning_package(path), named, f"{library} ({path})")

    def test_contents_are_the_program_its_entry_metadata_and_every_icon(self):
        listing = output_of("dpkg-deb", "--contents", self.package).splitlines()
        files = {}
        for line in listing:
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            self.assertEqual(owner, "root/root", name)
            if not mode.startswith("d"):
                files[name.removeprefix("./")] = mode
        expected = {
            "usr/bin/orlith": "-rwxr-xr-x",
            "usr/share/doc/orlith/copyright": "-rw-r--r--",
            "usr/share/doc/orlith/changelog.gz": "-rw-r--r--",
            "usr/share/man/man1/orlith.1.gz": "-rw-r--r--",
            f"usr/share/applications/{DESKTOP_ID}.desktop": "-rw-r--r--",
            f"usr/share/metainfo/{DESKTOP_ID}.metainfo.xml": "-rw-r--r--",
        }
        for icon in (ROOT / "resources" / "icons").glob("*.png"):
            expected[f"usr/share/icons/hicolor/{icon_folder(icon)}/apps/{DESKTOP_ID}.png"] = "-rw-r--r--"
        self.assertEqual(files, expected)

    def test_icons_have_the_size_of_their_folder(self):
        for icon in sorted((self.root / "usr" / "share" / "icons" / "hicolor").glob(f"*/apps/{DESKTOP_ID}.png")):
            folder = icon.parent.parent.name
            width, height, scale = re.fullmatch(r"(\d+)x(\d+)(?:@(\d+))?", folder).groups()
            scale = int(scale or 1)
            with self.subTest(folder=folder):
                self.assertEqual(png_size(icon), (int(width) * scale, int(height) * scale))

    def test_installed_executable_is_the_stripped_build_marked_deb(self):
        installed = (self.root / "usr" / "bin" / "orlith").read_bytes()
        stripped = self.scratch / "orlith-stripped"
        debian_package.strip_program(BUILD_DIR / "src" / "orlith", stripped)
        expected = stripped.read_bytes()
        marker = MARKER_PREFIX + b"UNK"
        self.assertEqual(expected.count(marker), 1)
        at = expected.index(marker) + len(marker) - 3
        self.assertEqual(len(installed), len(expected))
        self.assertEqual(installed[at:at + 3], b"DEB")
        self.assertEqual(installed[:at] + installed[at + 3:], expected[:at] + expected[at + 3:],
                         "the installed executable differs from the build's beyond the marker")

    def test_build_folder_executable_is_left_as_built(self):
        self.assertEqual(hashlib.sha256((BUILD_DIR / "src" / "orlith").read_bytes()).hexdigest(),
                         self.built_digest)

    def test_installed_executable_runs(self):
        # Stripped and marked, it still loads with this machine's libraries and starts; with no
        # display it stops where it would open its window (and reaches no network).
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["HOME"] = str(self.scratch / "home")
        result = run(self.root / "usr" / "bin" / "orlith", env=env, timeout=60)
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn("cannot open the display", result.stderr)

    def test_desktop_entry_validates_and_names_what_is_installed(self):
        result = run("desktop-file-validate", self.desktop_entry)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.desktop_entry)
        fields = entry["Desktop Entry"]
        self.assertTrue((self.root / "usr" / "bin" / fields["Exec"].split()[0]).is_file(), fields["Exec"])
        themed = list((self.root / "usr" / "share" / "icons" / "hicolor").glob(f"*/apps/{fields['Icon']}.png"))
        self.assertTrue(themed, f"no installed icon is named {fields['Icon']}")

    def test_metadata_validates_and_launches_the_entry(self):
        result = run("appstreamcli", "validate", "--no-net", "--explain", self.metainfo)
        problems = [line for line in result.stdout.splitlines() if re.match(r"\s*[EW]:", line)]
        self.assertEqual((result.returncode, problems), (0, []), result.stdout + result.stderr)
        self.assertIn(f'<launchable type="desktop-id">{self.desktop_entry.name}</launchable>',
                      self.metainfo.read_text())

    def test_lintian_finds_nothing_to_mend(self):
        # Every error, warning and pedantic tag fails, and of the informational ones those the
        # package is made to be clear of. Fortification needs the optimiser, so an unoptimised
        # build's package is allowed to lack it.
        informational = {"binary-has-unneeded-section", "hardening-no-bindnow", "hardening-no-fortify-functions",
                         "hardening-no-pie", "hardening-no-relro", "hardening-no-stackprotector"}
        if cache_value(BUILD_DIR, "CMAKE_BUILD_TYPE") == "Debug":
            informational.discard("hardening-no-fortify-functions")
        tags = lintian_tags(self.package)
        failing = [tag for tag in tags if tag[0] in "EWP" or tag[1] in informational]
        self.assertEqual(failing, [], "\n".join(" ".join(tag) for tag in tags))

    def test_executable_is_hardened_and_has_no_unneeded_sections(self):
        executable = self.root / "usr" / "bin" / "orlith"
        header = output_of("readelf", "--file-header", "--program-headers", "--dynamic", "-W", executable)
        imported = dynamic_symbols(executable)
        sections = elf_sections(executable)
        optimised = cache_value(BUILD_DIR, "CMAKE_BUILD_TYPE") != "Debug"
        checks = [
            ("position independent", re.search(r"Type:\s+DYN", header) is not None),
            ("relocations read-only after start-up", "GNU_RELRO" in header),
            ("every symbol bound at start-up", re.search(r"\(FLAGS(_1)?\).*\bNOW\b|BIND_NOW", header) is not None),
            ("stack protector", "__stack_chk_fail" in imported),
            ("no .comment, .note, symbols or debugging sections",
             not sections & {".comment", ".note", ".symtab", ".strtab"} and not any(
                 name.startswith(".debug") for name in sections)),
        ]
        if optimised:
            checks.append(("fortified C library calls", any(re.fullmatch(r"__\w+_chk", name) for name in imported)))
        for what, holds in checks:
            with self.subTest(what=what):
                self.assertTrue(holds, what)

    def test_copyright_file_is_machine_readable_and_says_it_is_proprietary(self):
        text = (self.root / "usr" / "share" / "doc" / "orlith" / "copyright").read_text()
        paragraphs = [control_fields(paragraph) for paragraph in text.strip().split("\n\n")]
        header, files = paragraphs[0], [p for p in paragraphs if "Files" in p]
        self.assertEqual(header["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(header["Upstream-Name"], "Orlith")
        everything = next(p for p in files if p["Files"] == "*")
        self.assertEqual(everything["License"].splitlines()[0], "proprietary")
        self.assertIn("All rights reserved", everything["License"])
        # A licence named without its text is given in a paragraph of its own.
        texts = {p["License"].splitlines()[0] for p in paragraphs if "\n" in p.get("License", "")}
        for paragraph in files:
            with self.subTest(files=paragraph["Files"]):
                self.assertIn(paragraph["License"].splitlines()[0], texts)

    def test_changelog_and_manual_page_name_the_package_version(self):
        version = self.fields["Version"]
        changelog = self.root / "usr" / "share" / "doc" / "orlith" / "changelog.gz"
        manual = self.root / "usr" / "share" / "man" / "man1" / "orlith.1.gz"
        for path in (changelog, manual):
            with self.subTest(file=path.name):
                data = path.read_bytes()
                # gzip -9n: no time stamp and no file name in the header.
                self.assertEqual((data[:3], data[3] & 0x08, data[4:8]), (b"\x1f\x8b\x08", 0, b"\0\0\0\0"))
        self.assertRegex(gzip.decompress(changelog.read_bytes()).decode(),
                         rf"^orlith \({re.escape(version)}\) \S+; urgency=\w+\n")
        page = gzip.decompress(manual.read_bytes()).decode()
        self.assertRegex(page, rf'^\.TH ORLITH 1 \d{{4}}-\d{{2}}-\d{{2}} "Orlith {re.escape(version)}"')
        self.assertNotIn("@", page.split("\n", 1)[0])
        result = run("man", "--warnings", "--local-file", "-Tutf8", manual, env={**os.environ, "MANWIDTH": "80"})
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertIn("orlith - desktop client of the Orlith business management platform", result.stdout)


class DebianFilesTest(unittest.TestCase):
    def test_a_version_without_its_changelog_entry_is_refused(self):
        scratch = Path(tempfile.mkdtemp(prefix="orlith-deb-files-"))
        self.addCleanup(shutil.rmtree, scratch)
        newest, _date = debian_package.newest_release((debian_package.DEBIAN_FILES / "changelog").read_text())
        with self.assertRaisesRegex(debian_package.PackagingError, rf"newest entry is {re.escape(newest)}, "
                                                                   r"the project's version is 99\.0\.0"):
            debian_package.add_debian_files(scratch / "a", "99.0.0")
        debian_package.add_debian_files(scratch / "b", newest)
        self.assertTrue((scratch / "b" / "usr" / "share" / "doc" / "orlith" / "copyright").is_file())

    def test_changelog_entries_are_read_or_refused(self):
        trailer = " -- Orlith <desktop@orlith.cloud>  Wed, 16 Dec 2026 00:00:00 +0000\n"
        cases = [
            (f"orlith (1.2.3) stable; urgency=medium\n\n  * A change.\n\n{trailer}", ("1.2.3", "2026-12-16")),
            (f"orlith (1.2.3) stable; urgency=medium\n\n  * A change.\n\n{trailer.replace('  Wed', ' Wed')}", None),
            (f"orlith (1.2.3) stable; urgency=medium\n\n{trailer.replace('Wed, 16 Dec', 'the 16th of')}", None),
            (f"orlith 1.2.3 stable; urgency=medium\n\n{trailer}", None),
            (f"other (1.2.3) stable; urgency=medium\n\n{trailer}", None),
            ("", None),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                if expected is None:
                    with self.assertRaises(debian_package.PackagingError):
                        debian_package.newest_release(text)
                else:
                    self.assertEqual(debian_package.newest_release(text), expected)


def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", type=Path, required=True)
    options, rest = parser.parse_known_args()
    BUILD_DIR = options.build_dir.resolve()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
