"""The Windows build's cases, one per run: python3 windows_cases.py --build-dir DIR CASE

  prefix           makes the run's Wine prefix (Windows 10, 96 DPI); the Wine cases share it
  resources        reads orlith.exe's resources, imports and marker back from the file
  backend          the win32 backend's GoogleTest program under Wine
  backend_scaled   its monitor and window cases again in a prefix at 144 DPI (scale 1.5)
  startup          orlith.exe under Wine, which has no web engine runtime: the dialog, a key
                   press, status 101 and the standard-error line
  window_seen_by_x a window of the backend as the X server sees it: title, size, centring
  marker_patched   the bundle-type marker patched in a copy of a program is what it reads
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
    # A display wide enough for the main window at 150 %.
    wine.make_prefix(build_dir, 144)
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


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("case", choices=sorted(CASES))
    options = parser.parse_args()
    try:
        CASES[options.case](options.build_dir.resolve())
    except Failure as failure:
        print(f"FAILED {options.case}: {failure}", file=sys.stderr)
        return 1
    print(f"passed {options.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
