"""The Windows build's cases, one per run: python3 windows_cases.py --build-dir DIR CASE

  prefix           makes the run's Wine prefix (Windows 10, 96 DPI); the Wine cases share it
  resources        reads orlith.exe's resources, imports and marker back from the file
  backend          the win32 backend's GoogleTest program under Wine
  backend_scaled   its monitor and window cases again in a prefix at 144 DPI (scale 1.5)
  startup          orlith.exe under Wine, which has no web engine runtime: the dialog, a key
                   press, status 101 and the standard-error line
  window_seen_by_x a window of the backend as the X server sees it: title, size, centring
  marker_patched   the bundle-type marker patched in a copy of a program is what it reads
  installer        the installer under Wine: silent install, files, shortcut, registry, marker,
                   uninstall that keeps the profile
"""
from __future__ import annotations

import argparse
import json
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import wine
from resource_checks import check_resources
from wine import Failure, VirtualDisplay, Wine, check, check_equal

ROOT = Path(__file__).resolve().parents[2]
MAIN_TITLE = "Orlith - Business Management Platform"
NO_RUNTIME_LINE = "Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed"
MARKER = b"__SHELL_BUNDLE_TYPE_VAR_UNK"


def program(build_dir: Path, name: str) -> Path:
    for folder in ("src", "tests/windows"):
        path = build_dir / folder / name
        if path.exists():
            return path
    raise Failure(f"{name} is not built in {build_dir}")


def shared_wine(build_dir: Path, display: VirtualDisplay, dpi: int = 96) -> Wine:
    prefix = wine.prefix_dir(build_dir, dpi)
    if not (prefix / "system.reg").exists():
        wine.make_prefix(build_dir, dpi)
    return Wine(prefix, display)


def run_backend_tests(build_dir: Path, dpi: int, gtest_filter: str | None, screen=(1920, 1080)):
    display = VirtualDisplay(*screen)
    try:
        runner = shared_wine(build_dir, display, dpi)
        args = [f"--gtest_filter={gtest_filter}"] if gtest_filter else []
        result = runner.run(program(build_dir, "orlith_win32_backend_test.exe"), *args,
                            extra_env={"ORLITH_TEST_DPI": str(dpi)}, timeout=280, stderr=subprocess.STDOUT)
        output = result.stdout.decode(errors="replace")
        print(output)
        check_equal(result.returncode, 0, "the backend tests' exit status")
        check("[  PASSED  ]" in output, "the backend tests ran no test")
    finally:
        Wine(wine.prefix_dir(build_dir, dpi), display).shut_down()
        display.stop()


def case_prefix(build_dir: Path):
    wine.make_prefix(build_dir, 96)


def case_resources(build_dir: Path):
    check_resources(program(build_dir, "orlith.exe"), ROOT / "resources",
                    build_dir / "generated" / "default_window_icon_pixels.cpp")


def case_backend(build_dir: Path):
    run_backend_tests(build_dir, 96, None)


def case_backend_scaled(build_dir: Path):
    wine.make_prefix(build_dir, 144)
    # A display wide enough for the main window at 150 %.
    run_backend_tests(build_dir, 144, "Win32Monitors.*:Win32WindowTest.TheMainWindow*:Win32WindowTest.SizeLimits*",
                      screen=(2560, 1600))


def dismiss_dialog_with_key(runner: Wine, title: str, key: str, timeout=60) -> bool:
    """Waits for the dialog `title` and presses `key` in it, as a person would. Wine under a bare X
    server gives a dialog no keyboard focus of its own, so the X focus is put on it first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=runner.environment(),
                               capture_output=True, text=True)
        windows = found.stdout.split()
        if windows:
            time.sleep(0.5)  # the dialog takes its keys once it is drawn
            subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], env=runner.environment(), timeout=20)
            subprocess.run(["xdotool", "key", key], env=runner.environment(), timeout=20)
            return True
        time.sleep(0.2)
    return False


def run_without_runtime(runner: Wine, exe: Path, *args):
    """Starts `exe`, answers the missing-runtime dialog with Enter, and returns (status, stderr)."""
    process = subprocess.Popen(["wine", str(exe), *args], env=runner.environment(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        shown = dismiss_dialog_with_key(runner, "Error", "Return")
        _, error = process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    check(shown, "the missing-runtime dialog titled 'Error' never appeared")
    return process.returncode, error.decode(errors="replace").replace("\r\n", "\n")


def case_startup(build_dir: Path):
    display = VirtualDisplay()
    try:
        runner = shared_wine(build_dir, display)
        exe = program(build_dir, "orlith.exe")
        check((exe.parent / "WebView2Loader.dll").exists(), "the loader is not beside orlith.exe")
        # The real loader finds no runtime under Wine. Arguments change nothing: the shell reads
        # no command line.
        for args in ([], ["--url", "https://example.com/", "/S"]):
            status, error = run_without_runtime(runner, exe, *args)
            check_equal(status, 101, f"orlith.exe {args} exit status")
            check_equal(error, NO_RUNTIME_LINE + "\n", "its standard error")
        # Without the loader beside it, the runtime is just as missing.
        with tempfile.TemporaryDirectory(prefix="orlith-alone-") as alone:
            lone = Path(alone) / "orlith.exe"
            shutil.copy(exe, lone)
            status, error = run_without_runtime(runner, lone)
            check_equal((status, error), (101, NO_RUNTIME_LINE + "\n"), "without the loader: status and error")
        # The profile folder is made before the web view is asked for.
        profiles = list(runner.prefix.glob("drive_c/users/*/AppData/Local/com.orlith.cloud"))
        check(len(profiles) == 1 and profiles[0].is_dir(), f"the profile folder: {profiles}")
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=runner.environment(), capture_output=True, text=True)
        check(MAIN_TITLE not in tree.stdout, "a window was left on screen:\n" + tree.stdout)
        # Without a standard error handle the line is dropped and nothing else changes.
        closed = subprocess.Popen(["sh", "-c", 'exec 2>&-; exec wine "$0"', str(exe)], env=runner.environment(),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        dismiss_dialog_with_key(runner, "Error", "Return")
        check_equal(closed.wait(60), 101, "exit status without standard error")
    finally:
        Wine(wine.prefix_dir(build_dir), display).shut_down()
        display.stop()


def x_window(runner: Wine, title: str, timeout=10) -> dict:
    # Wine maps the X window a moment after the Windows window exists.
    deadline = time.monotonic() + timeout
    while True:
        info = subprocess.run(["xwininfo", "-name", title], env=runner.environment(), capture_output=True, text=True)
        if info.returncode == 0 or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    check(info.returncode == 0, f"the X server has no window named {title!r}: {info.stderr}")
    fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(-?\d+)\s*$", info.stdout, re.M))
    return {key.strip(): int(value) for key, value in fields.items()}


def case_window_seen_by_x(build_dir: Path):
    display = VirtualDisplay(1920, 1080)
    try:
        runner = shared_wine(build_dir, display)
        probe = runner.start(program(build_dir, "orlith_win32_window_probe.exe"), 8000)
        try:
            line = probe.stdout.readline()
            if not line.strip():
                raise Failure("the probe printed nothing: " + probe.stderr.read())
            seen = json.loads(line)
            check_equal(seen["title"], MAIN_TITLE, "the title the window system reports")
            x = x_window(runner, MAIN_TITLE)
            # Under Wine the X window is the client area; the frame is Wine's own.
            check_equal((x["Width"], x["Height"]), (1400, 900), "the client size the X server sees")
            check_equal([x["Absolute upper-left X"], x["Absolute upper-left Y"]], seen["innerPosition"],
                        "the client area's position the X server sees")
            left, top, width, height = seen["workArea"]
            outer_w, outer_h = seen["outer"]
            check_equal(seen["outerPosition"], [left + (width - outer_w) // 2, top + (height - outer_h) // 2],
                        "the window centred in the work area")
        finally:
            probe.wait(30)
        check_equal(probe.returncode, 0, "the probe's exit status")
    finally:
        Wine(wine.prefix_dir(build_dir), display).shut_down()
        display.stop()


def case_marker_patched(build_dir: Path):
    original = program(build_dir, "orlith_win32_backend_test.exe")
    data = original.read_bytes()
    check_equal(data.count(MARKER), 1, "marker occurrences in the test program")
    display = VirtualDisplay()
    try:
        runner = shared_wine(build_dir, display)
        with tempfile.TemporaryDirectory(prefix="orlith-marker-") as scratch:
            for letters, expected in ((b"UNK", "none"), (b"NSS", "nsis"), (b"MSI", "msi")):
                patched = Path(scratch) / f"patched-{letters.decode()}.exe"
                patched.write_bytes(data.replace(MARKER, MARKER[:-3] + letters))
                result = runner.run(patched, "--gtest_filter=Win32BundleMarker.*",
                                    extra_env={"ORLITH_EXPECTED_BUNDLE_TYPE": expected}, stderr=subprocess.STDOUT)
                output = result.stdout.decode(errors="replace")
                check(result.returncode == 0 and "[  PASSED  ] 1 test" in output,
                      f"the program patched to {letters!r} reads {expected}:\n{output}")
    finally:
        Wine(wine.prefix_dir(build_dir), display).shut_down()
        display.stop()


UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.orlith.cloud"
INSTALLED_FILES = ["WebView2Loader.LICENSE.txt", "WebView2Loader.NOTICE.txt", "WebView2Loader.dll", "orlith.exe",
                   "uninstall.exe"]


def project_version(build_dir: Path) -> str:
    found = re.search(r"^CMAKE_PROJECT_VERSION:\w+=(.+)$", (build_dir / "CMakeCache.txt").read_text(), re.M)
    check(found is not None, "the project version in CMakeCache.txt")
    return found.group(1).strip()


def registry_values(runner: Wine, key: str) -> dict | None:
    """The key's values as `reg query` prints them ({name: (type, text)}), None without the key."""
    result = subprocess.run(["wine", "reg", "query", key], env=runner.environment(), capture_output=True, timeout=120)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.decode(errors="replace").splitlines():
        # "    NAME    REG_TYPE    TEXT"
        if match := re.match(r" {4}(\S+) {4}(REG_\w+) {4}(.*?)\r?$", line):
            values[match[1]] = (match[2], match[3])
    return values


def remove_installation(runner: Wine):
    """Undoes an earlier run's installation in the shared prefix, so that what the case finds
    was put there by the installer it runs."""
    subprocess.run(["wine", "reg", "delete", UNINSTALL_KEY, "/f"], env=runner.environment(), capture_output=True,
                   timeout=120)
    for user in runner.prefix.glob("drive_c/users/*"):
        shutil.rmtree(user / "AppData/Local/Programs/Orlith", ignore_errors=True)
        (user / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orlith.lnk").unlink(missing_ok=True)


def case_installer(build_dir: Path):
    version = project_version(build_dir)
    setup = build_dir / "installer" / f"orlith-{version}-setup.exe"
    check(setup.exists(), f"{setup} is not built (target orlith_installer)")
    built = program(build_dir, "orlith.exe").read_bytes()
    display = VirtualDisplay()
    try:
        runner = shared_wine(build_dir, display)
        remove_installation(runner)
        # The 64-bit installer under this Wine; a 32-bit one would also exit 0, having done nothing.
        result = runner.run(setup, "/S")
        check_equal(result.returncode, 0, "the silent installer's exit status")

        folders = list(runner.prefix.glob("drive_c/users/*/AppData/Local/Programs/Orlith"))
        check(len(folders) == 1, f"one install folder in the user's LocalAppData\\Programs: {folders}")
        folder = folders[0]
        user = folder.parents[3].name
        local = folder.parents[1]
        windows_folder = rf"C:\users\{user}\AppData\Local\Programs\Orlith"
        check_equal(sorted(path.name for path in folder.iterdir()), INSTALLED_FILES, "the installed files")
        for name in ("WebView2Loader.dll", "WebView2Loader.LICENSE.txt", "WebView2Loader.NOTICE.txt"):
            check((folder / name).read_bytes() == program(build_dir, name).read_bytes(),
                  f"the installed {name} is the build's")
        # The test runtime (a WebView2Loader.dll of the tests' own) never reaches what ships:
        # the loader installed is the SDK's, and nothing of the test runtime is in the folder.
        sdk_loader = Path(re.search(r"^ORLITH_WEBVIEW2_LOADER_DLL:\w+=(.+)$",
                                    (build_dir / "CMakeCache.txt").read_text(), re.M).group(1).strip())
        check((folder / "WebView2Loader.dll").read_bytes() == sdk_loader.read_bytes(),
              "the installed WebView2Loader.dll is the SDK's loader")
        test_runtime = build_dir / "tests/windows/chromium_runtime/runtime/WebView2Loader.dll"
        for path in folder.iterdir():
            check(b"OrlithTestRuntime" not in path.read_bytes(), f"{path.name} holds the test runtime")
        check(b"OrlithTestRuntime" in test_runtime.read_bytes(), "the test runtime's mark is what the check looks for")

        # The installed program says it came from this installer: it is the installer's payload,
        # the built program marked and then signed (package_cases.py signatures checks that only
        # the marker's letters and the signature set it apart from the built one).
        # (The program's table of known markers holds the NSS text too: look where the marker is.)
        installed = (folder / "orlith.exe").read_bytes()
        check(installed == (build_dir / "installer/nss-payload/orlith.exe").read_bytes(),
              "the installed orlith.exe is the installer's payload")
        marker_at = built.index(MARKER)
        check_equal(installed[marker_at:marker_at + len(MARKER)], MARKER[:-3] + b"NSS",
                    "the installed orlith.exe's marker")

        start_menu = runner.prefix / "drive_c" / "users" / user / "AppData/Roaming/Microsoft/Windows/Start Menu"
        shortcut = start_menu / "Programs" / "Orlith.lnk"
        check(shortcut.is_file(), f"the Start-menu shortcut {shortcut}")
        # The link's local base path (ANSI, in its link information) names the installed program.
        check(f"{windows_folder}\\orlith.exe\0".encode() in shortcut.read_bytes(),
              "the shortcut points at the installed orlith.exe")

        quoted_uninstaller = f'"{windows_folder}\\uninstall.exe"'
        values = registry_values(runner, UNINSTALL_KEY)
        check(values is not None, f"the uninstall key {UNINSTALL_KEY}")
        expected = {
            "DisplayName": ("REG_SZ", "Orlith"),
            "DisplayVersion": ("REG_SZ", version),
            "Publisher": ("REG_SZ", "Orlith"),
            "InstallLocation": ("REG_SZ", windows_folder),
            "DisplayIcon": ("REG_SZ", f'"{windows_folder}\\orlith.exe",0'),
            "UninstallString": ("REG_SZ", quoted_uninstaller),
            "QuietUninstallString": ("REG_SZ", quoted_uninstaller + " /S"),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        }
        check_equal({name: values.get(name) for name in expected}, expected, "the uninstall key's values")

        # The web profile (the user's sign-in) is their data: uninstalling keeps it.
        profile = local / "com.orlith.cloud"
        profile.mkdir(exist_ok=True)
        (profile / "Local State").write_text("signed in")

        def check_uninstalled(left: list[str]):
            check_equal(sorted(path.name for path in folder.iterdir()) if folder.exists() else [], left,
                        "what the uninstaller left in the install folder")
            check(left or not folder.exists(), "the emptied install folder was removed")
            check(not shortcut.exists(), "the Start-menu shortcut is gone")
            check(registry_values(runner, UNINSTALL_KEY) is None, "the uninstall key is gone")
            check((profile / "Local State").is_file(), "the profile's file is kept")
            check_equal((profile / "Local State").read_text(), "signed in", "the profile's file")

        # Run in place (_?=), the uninstaller is done when it exits; it cannot delete its own file.
        # It removes what it installed by name: a file the user put in the folder stays.
        (folder / "notes.txt").write_text("mine")
        result = runner.run(folder / "uninstall.exe", "/S", f"_?={windows_folder}")
        check_equal(result.returncode, 0, "the in-place uninstaller's exit status")
        check_uninstalled(["notes.txt", "uninstall.exe"])
        (folder / "notes.txt").unlink()

        # Installing over what was left, then uninstalling as the system does, with the command
        # registered for it: that one copies itself away first, so everything goes.
        check_equal(runner.run(setup, "/S").returncode, 0, "the second install's exit status")
        check_equal(sorted(path.name for path in folder.iterdir()), INSTALLED_FILES, "the files installed again")
        registered = (registry_values(runner, UNINSTALL_KEY) or {}).get("QuietUninstallString")
        check_equal(registered, expected["QuietUninstallString"], "the registered quiet uninstall command")
        uninstaller, arguments = re.fullmatch(r'"([^"]+)"(.*)', registered[1]).groups()
        check_equal(runner.run(uninstaller, *arguments.split()).returncode, 0,
                    "the registered uninstaller's exit status")
        runner.wait_idle()  # the copy it started ends with the prefix's last program
        check_uninstalled([])

        # While orlith.exe runs it can be neither replaced nor removed: installer and uninstaller
        # stop before changing anything rather than leave a mix of versions, or files the system
        # no longer lists. A program of the tests that stays open stands in for it.
        check_equal(runner.run(setup, "/S").returncode, 0, "the third install's exit status")
        stand_in = program(build_dir, "orlith_win32_window_probe.exe").read_bytes()
        (folder / "orlith.exe").write_bytes(stand_in)
        running = runner.start(folder / "orlith.exe", 120000)
        check(running.stdout.readline().strip() != "", "the stand-in for orlith.exe did not start")
        check_equal(runner.run(setup, "/S").returncode, 2, "the installer's exit status while orlith.exe runs")
        check((folder / "orlith.exe").read_bytes() == stand_in, "the running orlith.exe was replaced")
        result = runner.run(folder / "uninstall.exe", "/S", f"_?={windows_folder}")
        check_equal(result.returncode, 2, "the uninstaller's exit status while orlith.exe runs")
        check_equal(sorted(path.name for path in folder.iterdir()), INSTALLED_FILES,
                    "the files after uninstalling while orlith.exe runs")
        check(shortcut.exists(), "the shortcut is kept while orlith.exe runs")
        check(registry_values(runner, UNINSTALL_KEY) is not None, "the uninstall key is kept while orlith.exe runs")
        runner.shut_down()
        running.wait(60)
    finally:
        Wine(wine.prefix_dir(build_dir), display).shut_down()
        display.stop()


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def run_case(cases: dict, description: str) -> int:
    """Runs the case the command line names, of a cases script (this one, package_cases.py)."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("case", choices=sorted(cases))
    options = parser.parse_args()
    try:
        cases[options.case](options.build_dir.resolve())
    except Failure as failure:
        print(f"FAILED {options.case}: {failure}", file=sys.stderr)
        return 1
    print(f"passed {options.case}")
    return 0


if __name__ == "__main__":
    sys.exit(run_case(CASES, __doc__))
