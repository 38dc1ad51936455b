#!/usr/bin/env python3
"""Authenticode signatures on the Windows files that ship: orlith.exe, the installers and the
NSIS uninstaller, with Debian's osslsigncode.

    authenticode.py test-certificate build/windows/installer/signing
    authenticode.py sign --test-certificate build/windows/installer/signing FILE...

Who signs is a setting of the environment the build runs in, read when a file is signed (never
at configure time, so no secret lands in CMakeCache.txt), and never printed:

    ORLITH_SIGNING_CERTIFICATE, ORLITH_SIGNING_KEY   the certificate (with its chain) and its
                                                     private key, PEM or DER files
    ORLITH_SIGNING_KEY_PASSWORD                      the key's password, if it has one
    ORLITH_SIGNING_PKCS12, ORLITH_SIGNING_PASSWORD   or: a PKCS#12 file and its password
    ORLITH_SIGNING_TIMESTAMP_URL                     an RFC 3161 timestamp server, used when set

With none of them set, files are signed with the throwaway test certificate of the build folder
(`test-certificate`), so that the signed path is exercised by every build and its tests. A
setting given by halves is an error, never a fallback to the test certificate: a release must
not ship test-signed by a typing mistake. A password reaches osslsigncode through a pipe, never
its command line.
"""
from __future__ import annotations

import argparse
import os
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

# The name shown for the signed content (the "program name" of Windows' consent and warning
# prompts).
DESCRIPTION = "Orlith"
# Named as what it is wherever a certificate's subject is shown.
TEST_SUBJECT = "/CN=Orlith test certificate (not for release)/O=Orlith test certificate"
TEST_CERTIFICATE = "test-certificate.pem"
TEST_KEY = "test-certificate.key"

CERTIFICATE = "ORLITH_SIGNING_CERTIFICATE"
KEY = "ORLITH_SIGNING_KEY"
KEY_PASSWORD = "ORLITH_SIGNING_KEY_PASSWORD"
PKCS12 = "ORLITH_SIGNING_PKCS12"
PKCS12_PASSWORD = "ORLITH_SIGNING_PASSWORD"
TIMESTAMP_URL = "ORLITH_SIGNING_TIMESTAMP_URL"
# Written whole into a pipe before osslsigncode starts, so it must fit a pipe's buffer.
MAX_PASSWORD_BYTES = 4096


class SigningError(Exception):
    pass


@dataclass(frozen=True)
class Signer:
    """Who signs: the osslsigncode arguments naming the key (paths only), and the password that
    goes to it through a pipe."""
    key_arguments: tuple[str, ...]
    password: str | None
    timestamp_url: str | None
    is_test_certificate: bool


def signer_from_environment(environment: dict[str, str], test_certificate_dir: Path | None) -> Signer:
    def setting(name: str) -> str | None:
        value = environment.get(name, "")
        return value if value else None

    certificate, key, pkcs12 = setting(CERTIFICATE), setting(KEY), setting(PKCS12)
    timestamp_url = setting(TIMESTAMP_URL)
    if pkcs12 and (certificate or key):
        raise SigningError(f"set either {PKCS12} or {CERTIFICATE} and {KEY}, not both")
    if pkcs12:
        return Signer(("-pkcs12", pkcs12), setting(PKCS12_PASSWORD), timestamp_url, False)
    if certificate or key:
        if not (certificate and key):
            raise SigningError(f"{CERTIFICATE} and {KEY} are set together")
        return Signer(("-certs", certificate, "-key", key), setting(KEY_PASSWORD), timestamp_url, False)
    if setting(PKCS12_PASSWORD) or setting(KEY_PASSWORD):
        raise SigningError(f"a signing password is set without {PKCS12} or {KEY}")
    if test_certificate_dir is None:
        raise SigningError(f"no signing settings ({CERTIFICATE} and {KEY}, or {PKCS12}) and no test certificate")
    return Signer(("-certs", str(test_certificate_dir / TEST_CERTIFICATE), "-key", str(test_certificate_dir / TEST_KEY)),
                  None, timestamp_url, True)


def make_test_certificate(folder: Path):
    """A self-signed code-signing certificate and its key, made afresh for this build folder."""
    folder.mkdir(parents=True, exist_ok=True)
    key, certificate = folder / TEST_KEY, folder / TEST_CERTIFICATE
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:3072", "-nodes", "-sha256", "-days", "3650",
                    "-subj", TEST_SUBJECT, "-keyout", str(key), "-out", str(certificate),
                    "-addext", "keyUsage=critical,digitalSignature",
                    "-addext", "extendedKeyUsage=codeSigning",
                    "-addext", "basicConstraints=critical,CA:FALSE"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    key.chmod(0o600)


def sign_file(path: Path, signer: Signer):
    """Signs `path` in place: a signed copy is written beside it and takes its name, so a failed
    signing never leaves a half-written file under the shipped name."""
    handle, temporary = tempfile.mkstemp(dir=path.parent, prefix=f".{path.name}.", suffix=".signed")
    os.close(handle)
    os.unlink(temporary)  # osslsigncode writes the output itself
    command = ["osslsigncode", "sign", *signer.key_arguments, "-h", "sha256", "-n", DESCRIPTION]
    if signer.timestamp_url:
        command += ["-ts", signer.timestamp_url]
    read_end = write_end = None
    try:
        if signer.password is not None:
            if len(signer.password.encode()) > MAX_PASSWORD_BYTES:
                raise SigningError(f"the signing password is longer than {MAX_PASSWORD_BYTES} bytes")
            read_end, write_end = os.pipe()
            command += ["-readpass", f"/dev/fd/{read_end}"]
            # Shorter than a pipe's buffer: written whole before osslsigncode starts, so nothing
            # waits on anything.
            os.write(write_end, signer.password.encode())
            os.close(write_end)
            write_end = None
        command += ["-in", str(path), "-out", temporary]
        # The passwords stay out of osslsigncode's environment too: the pipe is its only copy.
        environment = {name: value for name, value in os.environ.items() if name not in (KEY_PASSWORD, PKCS12_PASSWORD)}
        result = subprocess.run(command, pass_fds=(read_end,) if read_end is not None else (), env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if result.returncode != 0:
            raise SigningError(f"osslsigncode could not sign {path.name}: {result.stderr.strip() or result.stdout.strip()}")
        os.chmod(temporary, path.stat().st_mode & 0o777)
        os.replace(temporary, path)
    finally:
        for end in (read_end, write_end):
            if end is not None:
                os.close(end)
        if os.path.exists(temporary):
            os.unlink(temporary)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    make = commands.add_parser("test-certificate", help="make the throwaway test certificate in a folder")
    make.add_argument("folder", type=Path)
    sign = commands.add_parser("sign", help="sign files in place")
    sign.add_argument("--test-certificate", type=Path, help="the folder of the test certificate, used without settings")
    sign.add_argument("files", type=Path, nargs="+")
    options = parser.parse_args(argv)
    try:
        if options.command == "test-certificate":
            make_test_certificate(options.folder)
        else:
            signer = signer_from_environment(dict(os.environ), options.test_certificate)
            for path in options.files:
                sign_file(path, signer)
    except (SigningError, OSError, subprocess.CalledProcessError) as error:
        detail = error.stderr.decode(errors="replace").strip() if isinstance(error, subprocess.CalledProcessError) else error
        print(f"authenticode: {detail}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
