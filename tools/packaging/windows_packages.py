#!/usr/bin/env python3
"""Makes the Windows packages from a built orlith.exe: the per-user NSIS installer and the
per-machine Windows Installer package that IT departments deploy.

    windows_packages.py payload NSS --program src/orlith.exe --output installer/nss-payload --sign ...
    windows_packages.py nsis --version 1.0.0 --payload installer/nss-payload --output setup.exe --sign ...
    windows_packages.py msi --version 1.0.0 --payload installer/msi-payload --output orlith.msi --sign ...

A payload is the folder a package ships: orlith.exe with its bundle-type marker set to the
package's kind and then signed (in that order: the signature covers the marker), and the
WebView2 loader with its two notices, copied from beside the built program. `--sign` signs what
the step writes (authenticode.py says who signs); the installer's uninstaller is signed by
makensis's finalize hook before it is packed. The build runs these steps
(installer/CMakeLists.txt); the upgrade tests run them again with another version.
"""
from __future__ import annotations

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import uuid
from pathlib import Path

sys.dont_write_bytecode = True  # run from the source tree by the build: leave no cache in it
import authenticode  # noqa: E402
from patch_bundle_marker import patched, write_atomically  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
NSIS_SCRIPT = ROOT / "installer" / "orlith.nsi"
MSI_SOURCE = ROOT / "installer" / "orlith.wxs"
ICON = ROOT / "resources" / "icons" / "icon.ico"
PROGRAM = "orlith.exe"
# Beside the program as the build copies them; the loader maker's licence and notices ship with
# the DLL.
LOADER_FILES = ("WebView2Loader.dll", "WebView2Loader.LICENSE.txt", "WebView2Loader.NOTICE.txt")
# The Windows Installer package's identity for good: every version of it carries this upgrade
# code, by which a newer package finds and replaces an older one (and IT's tools find it).
UPGRADE_CODE = uuid.UUID("C2B94031-EC73-49FE-8B82-6E45DC938D1A")


def product_code(version: str) -> uuid.UUID:
    """The product code of one version: derived, so that the same version built twice is the
    same product (Windows Installer refuses it as installed already) and another version is
    another product (which a major upgrade replaces)."""
    return uuid.uuid5(UPGRADE_CODE, version)


def signer(options) -> authenticode.Signer | None:
    if not options.sign:
        return None
    return authenticode.signer_from_environment(dict(os.environ), options.test_certificate)


def make_payload(options):
    chosen = signer(options)  # settings given by halves fail before anything is written
    program = options.program.read_bytes()
    options.output.mkdir(parents=True, exist_ok=True)
    target = options.output / PROGRAM
    write_atomically(target, patched(program, options.kind), options.program.stat().st_mode & 0o777)
    for name in LOADER_FILES:
        shutil.copyfile(options.program.parent / name, options.output / name)
    if chosen is not None:
        authenticode.sign_file(target, chosen)


def quad(version: str) -> str:
    parts = version.split(".")
    if len(parts) != 3 or not all(part.isdigit() for part in parts):
        raise ValueError(f"a package version is three numbers, not {version!r}")
    return version + ".0"


def sign_command(options) -> str:
    """The shell command makensis runs on the uninstaller it writes ("%1" is its path)."""
    words = [sys.executable, str(Path(__file__).with_name("authenticode.py")), "sign"]
    if options.test_certificate is not None:
        words += ["--test-certificate", str(options.test_certificate)]
    return " ".join(shlex.quote(word) for word in words)


def make_nsis(options):
    chosen = signer(options)  # settings given by halves fail before anything is built
    payload = options.payload
    defines = {
        "ORLITH_VERSION": options.version,
        "ORLITH_VERSION_QUAD": quad(options.version),
        "ORLITH_EXE": payload / PROGRAM,
        "ORLITH_LOADER_DLL": payload / LOADER_FILES[0],
        "ORLITH_LOADER_NOTICE": payload / LOADER_FILES[1],
        "ORLITH_LOADER_THIRD_PARTY": payload / LOADER_FILES[2],
        "ORLITH_ICON": ICON,
        "ORLITH_OUTFILE": options.output,
    }
    if chosen is not None:
        defines["ORLITH_SIGN_UNINSTALLER"] = sign_command(options)
    options.output.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([options.makensis, "-V2", "-NOCD", "-INPUTCHARSET", "UTF8",
                    *(f"-D{name}={value}" for name, value in defines.items()), str(NSIS_SCRIPT)],
                   check=True, stdin=subprocess.DEVNULL)
    if chosen is not None:
        authenticode.sign_file(options.output, chosen)


def make_msi(options):
    chosen = signer(options)
    options.output.parent.mkdir(parents=True, exist_ok=True)
    partial = options.output.with_name(options.output.name + ".partial")
    # wixl finds a source file only by a relative path (from its working folder).
    def relative(path: Path) -> str:
        return os.path.relpath(path.resolve(), Path.cwd())

    quad(options.version)  # three numbers, as Windows Installer compares versions
    codes = [f"UpgradeCode={str(UPGRADE_CODE).upper()}", f"ProductCode={str(product_code(options.version)).upper()}"]
    subprocess.run([options.wixl, "--arch", "x64", "-D", f"Version={options.version}", "-D", codes[0], "-D", codes[1],
                    "-D", f"Payload={relative(options.payload)}", "-D", f"Icon={relative(ICON)}",
                    "-o", str(partial), str(MSI_SOURCE)], check=True, stdin=subprocess.DEVNULL)
    try:
        if chosen is not None:
            authenticode.sign_file(partial, chosen)
        partial.replace(options.output)
    finally:
        partial.unlink(missing_ok=True)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    steps = parser.add_subparsers(dest="step", required=True)

    def signing(step):
        step.add_argument("--sign", action="store_true", help="sign what the step writes")
        step.add_argument("--test-certificate", type=Path,
                          help="the folder of the test certificate, used when no signing settings are given")

    payload = steps.add_parser("payload", help="the folder a package ships")
    payload.add_argument("kind", choices=("NSS", "MSI"))
    payload.add_argument("--program", type=Path, required=True, help="the built orlith.exe, its loader beside it")
    payload.add_argument("--output", type=Path, required=True)
    signing(payload)
    for name, tool in (("nsis", "makensis"), ("msi", "wixl")):
        step = steps.add_parser(name)
        step.add_argument("--version", required=True)
        step.add_argument("--payload", type=Path, required=True)
        step.add_argument("--output", type=Path, required=True)
        step.add_argument(f"--{tool}", default=tool)
        signing(step)
    options = parser.parse_args(argv)
    try:
        {"payload": make_payload, "nsis": make_nsis, "msi": make_msi}[options.step](options)
    except (authenticode.SigningError, ValueError, OSError) as error:
        print(f"windows_packages: {error}", file=sys.stderr)
        return 1
    except subprocess.CalledProcessError as error:
        print(f"windows_packages: {Path(error.cmd[0]).name} failed with status {error.returncode}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
