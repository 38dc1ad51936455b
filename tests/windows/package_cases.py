"""The Windows packages' cases, one per run: python3 package_cases.py --build-dir DIR CASE

  signatures        every file of ours that ships is signed with the build's test certificate and
                    verifies; a copy patched after signing, or checked against another certificate,
                    does not; the marker patcher refuses a signed program
  signing_settings  who signs is the environment's setting: halves refused, a PKCS#12 file whose
                    password reaches osslsigncode through a pipe, never its command line or
                    environment, and a timestamp server used when one is given
  msi               the Windows Installer package under Wine: a silent per-machine install, a major
                    upgrade to a newer package, a downgrade refused, and uninstallation that keeps
                    the user's profile
  msi_bundle_type   a page of the program installed from the package reads its bundle type, "msi"
                    (the stand-in build on the Chromium-backed test runtime)
  nsis_upgrade      the NSIS installer of a newer version installed over the built one: the program
                    replaced, shortcut and profile kept, the uninstall entry updated (version, icon,
                    real size); refused while the program runs
"""
from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import wine
from windows_cases import (MARKER, ROOT, UNINSTALL_KEY, program, project_version, registry_values,
                           remove_installation, run_case, shared_wine)
from wine import Failure, VirtualDisplay, Wine, check, check_equal

PACKAGING = ROOT / "tools" / "packaging"
sys.dont_write_bytecode = True  # the packaging tools are imported from the source tree
sys.path.insert(0, str(PACKAGING))
import authenticode  # noqa: E402
import windows_packages  # noqa: E402

PACKAGER = PACKAGING / "windows_packages.py"
ICON = ROOT / "resources" / "icons" / "icon.ico"
TEST_SUBJECT = "Orlith test certificate"
PAYLOAD_FILES = ["WebView2Loader.LICENSE.txt", "WebView2Loader.NOTICE.txt", "WebView2Loader.dll", "orlith.exe"]
# The package's stable identity: every version has a product code of its own.
UPGRADE_CODE = "{" + str(windows_packages.UPGRADE_CODE).upper() + "}"
MACHINE_UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# msiexec's "fatal error during installation"; a Linux exit status keeps its low byte only.
ERROR_INSTALL_FAILURE = 1603


def installer_dir(build_dir: Path) -> Path:
    return build_dir / "installer"


def test_certificate(build_dir: Path) -> Path:
    return installer_dir(build_dir) / "signing"


def verify(path: Path, certificate: Path) -> subprocess.CompletedProcess:
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(certificate), "-in", str(path)],
                          capture_output=True, text=True, timeout=120)


def check_signed_by_test_certificate(path: Path, build_dir: Path):
    result = verify(path, test_certificate(build_dir) / authenticode.TEST_CERTIFICATE)
    check(result.returncode == 0 and "Signature verification: ok" in result.stdout,
          f"{path.name} does not verify against the test certificate:\n{result.stdout[-1500:]}{result.stderr[-800:]}")
    check(f"Subject: /CN={TEST_SUBJECT}" in result.stdout, f"{path.name} is signed by another subject")


def bumped(version: str) -> str:
    major, minor, patch = version.split(".")
    return f"{major}.{minor}.{int(patch) + 1}"


def package(step: str, *arguments) -> None:
    result = subprocess.run([sys.executable, str(PACKAGER), step, *map(str, arguments)], capture_output=True,
                            text=True, timeout=240)
    check(result.returncode == 0, f"windows_packages.py {step} failed:\n{result.stdout}{result.stderr}")


def without_signature(path: Path, scratch: Path) -> bytes:
    out = scratch / f"unsigned-{path.parent.name}-{path.name}"
    result = subprocess.run(["osslsigncode", "remove-signature", "-in", str(path), "-out", str(out)],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, f"removing {path}'s signature: {result.stderr}")
    return out.read_bytes()


def pe_checksum_offset(data: bytes) -> int:
    return int.from_bytes(data[0x3C:0x40], "little") + 24 + 64


# --- signatures

def case_signatures(build_dir: Path):
    version = project_version(build_dir)
    folder = installer_dir(build_dir)
    built = program(build_dir, "orlith.exe").read_bytes()
    marker_at = built.index(MARKER)
    ours = {
        folder / f"orlith-{version}-setup.exe": None,
        folder / f"orlith-{version}.msi": None,
        folder / "nss-payload" / "orlith.exe": b"NSS",
        folder / "msi-payload" / "orlith.exe": b"MSI",
    }
    with tempfile.TemporaryDirectory(prefix="orlith-signatures-") as scratch_name:
        scratch = Path(scratch_name)
        other = scratch / "other"
        authenticode.make_test_certificate(other)
        for path, kind in ours.items():
            check(path.exists(), f"{path} is not built (target orlith_installer)")
            check_signed_by_test_certificate(path, build_dir)
            # Verified against the certificate, not merely intact: another one is not trusted.
            check(verify(path, other / authenticode.TEST_CERTIFICATE).returncode != 0,
                  f"{path.name} verifies against a certificate it was not signed with")
            if kind is None:
                continue
            data = path.read_bytes()
            # Patched, then signed: without its signature the shipped program is the built one
            # but for the marker's letters and the checksum the signature sets.
            unsigned = without_signature(path, scratch)
            check_equal(len(unsigned), len(built), f"{path.parent.name}/orlith.exe's size without its signature")
            checksum = pe_checksum_offset(built)
            differing = [at for at, (a, b) in enumerate(zip(unsigned, built)) if a != b]
            check(all(at in range(checksum, checksum + 4) or at in range(marker_at + len(MARKER) - 3,
                                                                         marker_at + len(MARKER))
                      for at in differing),
                  f"{path.parent.name}/orlith.exe differs from the built one outside its marker: {differing[:10]}")
            check_equal(unsigned[marker_at:marker_at + len(MARKER)], MARKER[:-3] + kind, "the shipped marker")
            # A marker patched after signing is caught: the signature no longer verifies.
            for letters in (b"UNK", b"DEB", b"NSS" if kind != b"NSS" else b"MSI"):
                tampered = scratch / f"tampered-{kind.decode()}-{letters.decode()}.exe"
                tampered.write_bytes(data.replace(MARKER[:-3] + kind, MARKER[:-3] + letters, 1))
                check(tampered.read_bytes() != data, "the tampered copy differs")
                result = verify(tampered, test_certificate(build_dir) / authenticode.TEST_CERTIFICATE)
                check(result.returncode != 0, f"{path.parent.name}/orlith.exe re-marked {letters!r} still verifies")
            # And the packaging step refuses to patch a signed program at all.
            refused = subprocess.run([sys.executable, str(PACKAGING / "patch_bundle_marker.py"), "DEB", str(path),
                                      str(scratch / "refused.exe")], capture_output=True, text=True, timeout=60)
            check(refused.returncode == 1 and "signed" in refused.stderr and not (scratch / "refused.exe").exists(),
                  f"patching a signed program: {refused.returncode} {refused.stderr}")

        # A package changed after signing does not verify either.
        msi = scratch / "changed.msi"
        shutil.copyfile(folder / f"orlith-{version}.msi", msi)
        subprocess.run(["msibuild", str(msi), "-q", "UPDATE `Property` SET `Value` = '9.9.9' "
                        "WHERE `Property` = 'ProductVersion'"], check=True, capture_output=True, timeout=60)
        check(verify(msi, test_certificate(build_dir) / authenticode.TEST_CERTIFICATE).returncode != 0,
              "an MSI changed after signing still verifies")

    # The loader is the SDK's, signed by its maker and shipped untouched: the signature's digest
    # is the file's. Its chain ends in a root Debian does not carry, so it cannot be verified here.
    for payload in ("nss-payload", "msi-payload"):
        loader = folder / payload / "WebView2Loader.dll"
        result = subprocess.run(["osslsigncode", "verify", "-in", str(loader)], capture_output=True, text=True,
                                timeout=120)
        current = re.search(r"Current message digest\s*:\s*([0-9A-F]+)", result.stdout)
        calculated = re.search(r"Calculated message digest\s*:\s*([0-9A-F]+)", result.stdout)
        check(current and calculated and current[1] == calculated[1],
              f"{payload}/WebView2Loader.dll's signature does not match its content:\n{result.stdout[-1500:]}")
        check("O=Microsoft Corporation/CN=Microsoft Corporation" in result.stdout,
              f"{payload}/WebView2Loader.dll is not its maker's signed file")


# --- signing settings

def case_signing_settings(build_dir: Path):
    certificate_dir = test_certificate(build_dir)
    pem, key = str(certificate_dir / authenticode.TEST_CERTIFICATE), str(certificate_dir / authenticode.TEST_KEY)
    refused = [
        {authenticode.CERTIFICATE: pem},
        {authenticode.KEY: key},
        {authenticode.PKCS12: "signing.p12", authenticode.CERTIFICATE: pem},
        {authenticode.PKCS12_PASSWORD: "secret"},
        {authenticode.KEY_PASSWORD: "secret"},
    ]
    for settings in refused:
        try:
            authenticode.signer_from_environment(settings, certificate_dir)
        except authenticode.SigningError as error:
            check("secret" not in str(error), f"a password in the error text: {error}")
        else:
            raise Failure(f"signing settings {sorted(settings)} were accepted (a release would be test-signed)")
    fallback = authenticode.signer_from_environment({}, certificate_dir)
    check(fallback.is_test_certificate and pem in fallback.key_arguments, "without settings the test certificate signs")
    check(not authenticode.signer_from_environment({authenticode.CERTIFICATE: pem, authenticode.KEY: key},
                                                   certificate_dir).is_test_certificate,
          "a certificate and key given are used")

    password = "s3cret-Pa55word-for-the-test"
    with tempfile.TemporaryDirectory(prefix="orlith-signing-") as scratch_name:
        scratch = Path(scratch_name)
        pkcs12 = scratch / "signing.p12"
        subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", pem, "-out", str(pkcs12),
                        "-passout", "env:ORLITH_TEST_P12_PASSWORD"],
                       env={**os.environ, "ORLITH_TEST_P12_PASSWORD": password}, check=True, capture_output=True)
        # osslsigncode behind a recorder of its arguments, the real one after it on PATH.
        shim = scratch / "bin"
        shim.mkdir()
        arguments_log = scratch / "arguments"
        (shim / "osslsigncode").write_text(
            "#!/bin/sh\n"
            f'printf "%s\\n" "$@" >> "{arguments_log}"\n'
            f'env >> "{arguments_log}"\n'
            # No timestamp server is reachable here: one that is asked for fails the signing.
            'for a in "$@"; do [ "$a" = "-ts" ] && { echo "no timestamp server" >&2; exit 1; }; done\n'
            f'exec {shutil.which("osslsigncode")} "$@"\n')
        (shim / "osslsigncode").chmod(0o755)
        environment = {**os.environ, "PATH": f"{shim}:{os.environ['PATH']}", authenticode.PKCS12: str(pkcs12)}
        source = program(build_dir, "orlith_win32_window_probe.exe")

        def sign(extra: dict) -> tuple[subprocess.CompletedProcess, Path]:
            target = scratch / "signed.exe"
            shutil.copyfile(source, target)
            arguments_log.unlink(missing_ok=True)
            result = subprocess.run([sys.executable, str(PACKAGING / "authenticode.py"), "sign", str(target)],
                                    env={**environment, **extra}, capture_output=True, text=True, timeout=120)
            return result, target

        cases = [
            # (settings, signs, what must reach osslsigncode's command line, a text of the error)
            ({authenticode.PKCS12_PASSWORD: password}, True, ["-pkcs12", str(pkcs12), "-readpass"], ""),
            ({authenticode.PKCS12_PASSWORD: "wrong-" + password}, False, ["-pkcs12", "-readpass"], "could not sign"),
            ({authenticode.PKCS12_PASSWORD: password, authenticode.TIMESTAMP_URL: "http://127.0.0.1:9/tsa"},
             False, ["-ts", "http://127.0.0.1:9/tsa"], "no timestamp server"),
            # More than a pipe holds at once: refused, rather than left waiting on osslsigncode.
            ({authenticode.PKCS12_PASSWORD: password * 3000}, False, [], "longer than"),
        ]
        for settings, signs, expected_words, error_text in cases:
            result, target = sign(settings)
            words = arguments_log.read_text().splitlines() if arguments_log.exists() else []
            what = f"signing with {sorted(settings)}"
            check_equal(result.returncode == 0, signs, f"{what}: success ({result.stderr.strip()[:300]})")
            check(error_text in result.stderr, f"{what}: the error {result.stderr.strip()[:300]!r} says {error_text!r}")
            for word in expected_words:
                check(word in words, f"{what}: {word} is not on osslsigncode's command line")
            for text in (result.stdout, result.stderr, "\n".join(words)):
                check(password not in text, f"{what}: the password was shown, or put on osslsigncode's command line "
                                            "or in its environment")
            verified = verify(target, Path(pem))
            check_equal(verified.returncode == 0, signs, f"{what}: the file verifies")
            if not signs:
                check(target.read_bytes() == source.read_bytes(), f"{what}: a failed signing changed the file")
            check(not [p for p in scratch.iterdir() if p.name.startswith(".signed.exe.")],
                  f"{what}: a partial file was left")


# --- the Windows Installer package

def msi_products(runner: Wine) -> dict[str, dict]:
    """Our products in Apps and features: {product code: values}."""
    listed = subprocess.run(["wine", "reg", "query", MACHINE_UNINSTALL], env=runner.environment(),
                            capture_output=True, text=True, timeout=120).stdout
    products = {}
    for key in re.findall(r"^HKEY_LOCAL_MACHINE\\.*\\(\{[0-9A-F-]+\})\s*$", listed, re.M):
        values = registry_values(runner, rf"{MACHINE_UNINSTALL}\{key}") or {}
        if values.get("DisplayName", (None, None))[1] == "Orlith":
            products[key] = values
    return products


def msiexec(runner: Wine, *arguments, log: Path | None = None) -> int:
    extra = ["/l*v", str(log)] if log else []
    return runner.run("msiexec", *arguments, "/qn", *extra).returncode


def product_code(msi: Path) -> str:
    table = subprocess.run(["msiinfo", "export", str(msi), "Property"], capture_output=True, text=True,
                           check=True).stdout
    return re.search(r"^ProductCode\t(\{[0-9A-F-]+\})$", table, re.M)[1]


def logged_property(log: Path, name: str) -> str:
    found = re.search(rf"^Property\(S\): {name} = (.*?)\r?$", log.read_text(errors="replace"), re.M)
    check(found is not None, f"msiexec's log names no {name}")
    return found[1]


def windows_path(runner: Wine, text: str) -> Path:
    check(text[1:3] == ":\\", f"a Windows path: {text!r}")
    return runner.prefix / f"drive_{text[0].lower()}" / text[3:].rstrip("\\").replace("\\", "/")


def case_msi(build_dir: Path):
    version, newer = project_version(build_dir), bumped(project_version(build_dir))
    folder = installer_dir(build_dir)
    built_msi = folder / f"orlith-{version}.msi"
    payload = folder / "msi-payload"
    check(built_msi.exists(), f"{built_msi} is not built (target orlith_installer)")
    # Static facts of the package that Wine's msiexec does not show.
    properties = subprocess.run(["msiinfo", "export", str(built_msi), "Property"], capture_output=True,
                                text=True, check=True).stdout
    for name, value in (("ALLUSERS", "1"), ("UpgradeCode", UPGRADE_CODE), ("ProductVersion", version),
                        ("Manufacturer", "Orlith"), ("ARPPRODUCTICON", "orlith.ico")):
        check(f"\n{name}\t{value}\n" in properties, f"the package's {name} is not {value}")
    conditions = subprocess.run(["msiinfo", "export", str(built_msi), "LaunchCondition"], capture_output=True,
                                text=True, check=True).stdout
    check("NOT WIX_DOWNGRADE_DETECTED\tA newer version of Orlith is already installed." in conditions,
          "the package refuses a downgrade with its message")

    display = VirtualDisplay()
    scratch = Path(tempfile.mkdtemp(prefix="orlith-msi-"))
    try:
        runner = shared_wine(build_dir, display)
        for code in msi_products(runner):  # an earlier run's, in the shared prefix
            msiexec(runner, "/x", code)
        check_equal(msi_products(runner), {}, "no Orlith product before the case")
        newer_msi = scratch / f"orlith-{newer}.msi"
        package("msi", "--version", newer, "--payload", payload, "--output", newer_msi)
        rebuilt_msi = scratch / f"orlith-{version}-rebuilt.msi"
        package("msi", "--version", version, "--payload", payload, "--output", rebuilt_msi)

        log = scratch / "install.log"
        check_equal(msiexec(runner, "/i", built_msi, log=log), 0, "msiexec /i's exit status")
        check_equal(logged_property(log, "ALLUSERS"), "1", "a per-machine installation")
        install_folder = logged_property(log, "INSTALLDIR")
        check_equal(install_folder, "C:\\Program Files\\Orlith\\", "the installation folder")
        installed = windows_path(runner, install_folder)
        check_equal(sorted(path.name for path in installed.iterdir()), PAYLOAD_FILES, "the installed files")
        for name in PAYLOAD_FILES:
            check((installed / name).read_bytes() == (payload / name).read_bytes(), f"the installed {name}")
        program_bytes = (installed / "orlith.exe").read_bytes()
        marker_at = program(build_dir, "orlith.exe").read_bytes().index(MARKER)
        check_equal(program_bytes[marker_at:marker_at + len(MARKER)], MARKER[:-3] + b"MSI", "the installed marker")
        check_signed_by_test_certificate(installed / "orlith.exe", build_dir)

        # The Start-menu shortcut is in ProgramMenuFolder, every user's menu on Windows when
        # ALLUSERS is 1; Wine's msiexec resolves that folder to the installing user's own menu.
        menu = windows_path(runner, logged_property(log, "ProgramMenuFolder"))
        shortcut = menu / "Orlith.lnk"
        check(shortcut.is_file(), f"the Start-menu shortcut {shortcut}")
        check(f"{install_folder}orlith.exe\0".encode() in shortcut.read_bytes(),
              "the shortcut points at the installed orlith.exe")

        code = product_code(built_msi)
        products = msi_products(runner)
        check_equal(sorted(products), [code], "the products listed in Apps and features")
        entry = products[code]
        expected = {"DisplayName": ("REG_SZ", "Orlith"), "DisplayVersion": ("REG_SZ", version),
                    "Publisher": ("REG_SZ", "Orlith"), "InstallLocation": ("REG_SZ", install_folder),
                    "NoModify": ("REG_DWORD", "0x1"), "NoRepair": ("REG_DWORD", "0x1"),
                    "UninstallString": ("REG_EXPAND_SZ", f"MsiExec.exe /X{code}")}
        check_equal({name: entry.get(name) for name in expected}, expected, "the Apps and features entry")
        # The entry's icon: Wine publishes it as the product's icon (Windows also names it in
        # the entry's DisplayIcon).
        packed = "".join(part[::-1] for part in code.strip("{}").split("-")[:3]) + "".join(
            pair[::-1] for pair in re.findall("..", "".join(code.strip("{}").split("-")[3:])))
        icon = (registry_values(runner, rf"HKLM\Software\Classes\Installer\Products\{packed}") or {}).get("ProductIcon")
        check(icon is not None, f"the product's icon is not published: {packed}")
        check(windows_path(runner, icon[1]).read_bytes() == ICON.read_bytes(), "the published icon is the product's")

        # The same version built again is the same product, never a second entry (Windows
        # refuses it as installed already; Wine's msiexec reinstalls it).
        check_equal(product_code(rebuilt_msi), code, "the product code of the same version rebuilt")
        msiexec(runner, "/i", rebuilt_msi)
        check_equal(sorted(msi_products(runner)), [code], "the products after installing the same version again")

        # Each user's profile (their sign-in) is their data: no upgrade or removal touches it.
        profiles = [user / "AppData/Local/com.orlith.cloud" for user in runner.prefix.glob("drive_c/users/*")
                    if (user / "AppData/Local").is_dir()]
        check(profiles, "a user's local application data folder")
        for profile in profiles:
            profile.mkdir(exist_ok=True)
            (profile / "Local State").write_text("signed in")

        # A newer package replaces the older one: one product, the newer version, same place.
        check_equal(msiexec(runner, "/i", newer_msi), 0, "the major upgrade's exit status")
        products = msi_products(runner)
        check_equal([values["DisplayVersion"][1] for values in products.values()], [newer],
                    "the versions listed after the upgrade")
        check(code not in products and product_code(newer_msi) in products, "the newer product replaced the older")
        check_equal(sorted(path.name for path in installed.iterdir()), PAYLOAD_FILES, "the files after the upgrade")
        check(shortcut.is_file(), "the shortcut after the upgrade")

        # An older package is refused and changes nothing.
        status = msiexec(runner, "/i", built_msi)
        check_equal(status, ERROR_INSTALL_FAILURE % 256, "the downgrade's exit status (1603, as Wine passes it)")
        check_equal([values["DisplayVersion"][1] for values in msi_products(runner).values()], [newer],
                    "the version after the refused downgrade")
        check((installed / "orlith.exe").read_bytes() == program_bytes, "the program after the refused downgrade")

        check_equal(msiexec(runner, "/x", product_code(newer_msi)), 0, "msiexec /x's exit status")
        check_equal(msi_products(runner), {}, "the products after uninstalling")
        check(not installed.exists(), f"the installation folder is gone: {list(installed.glob('*'))}")
        check(not shortcut.exists(), "the shortcut is gone")
        check(registry_values(runner, r"HKLM\Software\Orlith") is None, "the package's own key is gone")
        for profile in profiles:
            check_equal((profile / "Local State").read_text(), "signed in", f"the profile {profile} after uninstalling")

        # A folder of IT's choosing is remembered: the upgrade goes there, and removal finds it.
        chosen = "C:\\Apps\\Orlith\\"
        chosen_folder = windows_path(runner, chosen)
        check_equal(msiexec(runner, "/i", built_msi, f"INSTALLDIR={chosen}"), 0, "installing into a chosen folder")
        check_equal(msiexec(runner, "/i", newer_msi), 0, "upgrading the installation in a chosen folder")
        check_equal(sorted(path.name for path in chosen_folder.iterdir()), PAYLOAD_FILES,
                    "the files in the chosen folder after the upgrade")
        check(not installed.exists(), "the upgrade went to the default folder instead")
        check_equal([values.get("InstallLocation") for values in msi_products(runner).values()],
                    [("REG_SZ", chosen)], "the entry's location")
        check_equal(msiexec(runner, "/x", product_code(newer_msi)), 0, "removing it")
        check(not chosen_folder.exists(), f"the chosen folder is left: {list(chosen_folder.glob('*'))}")
        check_equal(msi_products(runner), {}, "the products after removing it")
    finally:
        Wine(wine.prefix_dir(build_dir), display).shut_down()
        display.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def case_msi_bundle_type(build_dir: Path):
    """The installed program tells a page it came from the Windows Installer package. Packaged
    as the build packages orlith.exe, but from the stand-in build (which shows the local stand-in
    site) with the Chromium-backed test runtime as its loader, since Wine has no web engine."""
    import windows_e2e  # the Chromium-backed runtime and the stand-in site

    probe = build_dir / "host-probe" / "orlith-x11-probe"
    with windows_e2e.WindowsBench(build_dir, probe) as bench:
        payload = bench.scratch / "payload"
        payload.mkdir()
        stand_in = build_dir / "src" / "orlith-stand-in.exe"
        marked = subprocess.run([sys.executable, str(PACKAGING / "patch_bundle_marker.py"), "MSI", str(stand_in),
                                 str(payload / "orlith.exe")], capture_output=True, text=True, timeout=60)
        check(marked.returncode == 0, f"marking the stand-in build: {marked.stderr}")
        shutil.copyfile(bench.executable.parent / "WebView2Loader.dll", payload / "WebView2Loader.dll")
        for notice in PAYLOAD_FILES[:2]:
            shutil.copyfile(program(build_dir, notice), payload / notice)
        msi = bench.scratch / "orlith-stand-in.msi"
        package("msi", "--version", project_version(build_dir), "--payload", payload, "--output", msi)

        runner = bench.wine
        for code in msi_products(runner):
            msiexec(runner, "/x", code)
        check_equal(msiexec(runner, "/i", msi), 0, "installing the package")
        try:
            installed = runner.prefix / "drive_c/Program Files/Orlith/orlith.exe"
            check(installed.read_bytes() == (payload / "orlith.exe").read_bytes(), "the installed program")
            # Started as the Start-menu shortcut starts it: by its Windows path.
            bench.executable = r"C:\Program Files\Orlith\orlith.exe"
            bench.site.set_login_redirect("/e2e/bundle_type.html")
            shell = bench.start_shell()
            report = bench.site.wait_report(lambda r: r.get("page") == "bundle_type", timeout=90,
                                            what="bundle type report")
            check_equal(report["result"], {"ok": True, "value": "msi"}, "the installed program's bundle type")
            windows_e2e.close_and_expect_exit(shell)
        finally:
            msiexec(runner, "/x", msi)
        check_equal(msi_products(runner), {}, "the products after the case")


# --- upgrading the NSIS installation

def folder_size_kib(folder: Path) -> int:
    return sum(path.stat().st_size for path in folder.iterdir() if path.is_file()) // 1024


def case_nsis_upgrade(build_dir: Path):
    version, newer = project_version(build_dir), bumped(project_version(build_dir))
    setup = installer_dir(build_dir) / f"orlith-{version}-setup.exe"
    check(setup.exists(), f"{setup} is not built (target orlith_installer)")
    display = VirtualDisplay()
    scratch = Path(tempfile.mkdtemp(prefix="orlith-nsis-upgrade-"))
    try:
        # Version N+1: the same program, marked but left unsigned, so that its bytes differ.
        newer_payload = scratch / "payload"
        package("payload", "NSS", "--program", program(build_dir, "orlith.exe"), "--output", newer_payload)
        newer_setup = scratch / f"orlith-{newer}-setup.exe"
        package("nsis", "--version", newer, "--payload", newer_payload, "--output", newer_setup)

        runner = shared_wine(build_dir, display)
        remove_installation(runner)
        check_equal(runner.run(setup, "/S").returncode, 0, f"installing {version}")
        folders = list(runner.prefix.glob("drive_c/users/*/AppData/Local/Programs/Orlith"))
        check(len(folders) == 1, f"one install folder: {folders}")
        folder = folders[0]
        user = folder.parents[3].name
        windows_folder = rf"C:\users\{user}\AppData\Local\Programs\Orlith"
        # The uninstaller was signed before it was packed; the program before that.
        check_signed_by_test_certificate(folder / "uninstall.exe", build_dir)
        check_signed_by_test_certificate(folder / "orlith.exe", build_dir)
        shortcut = (runner.prefix / "drive_c/users" / user /
                    "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orlith.lnk")
        check(shortcut.is_file(), "the shortcut")
        profile = folder.parents[1] / "com.orlith.cloud"
        profile.mkdir(exist_ok=True)
        (profile / "Local State").write_text("signed in")

        def check_entry(expected_version: str):
            values = registry_values(runner, UNINSTALL_KEY) or {}
            check_equal({name: values.get(name) for name in ("DisplayVersion", "Publisher", "DisplayIcon")},
                        {"DisplayVersion": ("REG_SZ", expected_version), "Publisher": ("REG_SZ", "Orlith"),
                         "DisplayIcon": ("REG_SZ", f'"{windows_folder}\\orlith.exe",0')}, "the uninstall entry")
            kind, size = values.get("EstimatedSize", (None, "0x0"))
            check_equal((kind, int(size, 16)), ("REG_DWORD", folder_size_kib(folder)),
                        "the entry's size (KiB) against the installed files'")

        check_entry(version)
        check_equal(runner.run(newer_setup, "/S").returncode, 0, f"installing {newer} over {version}")
        check((folder / "orlith.exe").read_bytes() == (newer_payload / "orlith.exe").read_bytes(),
              "the program is the newer installer's")
        check_equal(list(runner.prefix.glob("drive_c/users/*/AppData/Local/Programs/Orlith")), [folder],
                    "the upgrade went where the first installation is")
        check(shortcut.is_file() and f"{windows_folder}\\orlith.exe\0".encode() in shortcut.read_bytes(),
              "the shortcut after the upgrade")
        check_entry(newer)
        check_equal((profile / "Local State").read_text(), "signed in", "the profile after the upgrade")

        # Over a running program the installer stops before changing anything.
        check_equal(runner.run(setup, "/S").returncode, 0, f"installing {version} again")
        stand_in = program(build_dir, "orlith_win32_window_probe.exe").read_bytes()
        (folder / "orlith.exe").write_bytes(stand_in)
        running = runner.start(folder / "orlith.exe", 120000)
        try:
            check(running.stdout.readline().strip() != "", "the stand-in for orlith.exe did not start")
            check_equal(runner.run(newer_setup, "/S").returncode, 2, "the upgrade's exit status while it runs")
            check((folder / "orlith.exe").read_bytes() == stand_in, "the running program was replaced")
            check_equal((registry_values(runner, UNINSTALL_KEY) or {}).get("DisplayVersion"), ("REG_SZ", version),
                        "the entry's version after the refused upgrade")
        finally:
            runner.shut_down()
            running.wait(60)
        remove_installation(runner)
    finally:
        Wine(wine.prefix_dir(build_dir), display).shut_down()
        display.stop()
        shutil.rmtree(scratch, ignore_errors=True)


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_case(CASES, __doc__))
