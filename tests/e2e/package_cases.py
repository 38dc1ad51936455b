"""End-to-end cases of the shell as the Linux packaging installs it: a copy of the stand-in
build marked by the Debian packaging step (tools/packaging/debian_package.py), beside the build
as it is. e2e_cases.py runs them like its other cases."""
from __future__ import annotations

import configparser
import sys

from harness import ROOT, Bench, check_equal, close_and_expect_exit

sys.dont_write_bytecode = True  # the packaging tools are imported from the source tree
sys.path.insert(0, str(ROOT / "tools" / "packaging"))
import debian_package  # noqa: E402

DESKTOP_ENTRY = ROOT / "resources" / "linux" / "com.orlith.cloud.desktop"


def desktop_entry_fields() -> configparser.SectionProxy:
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(DESKTOP_ENTRY)
    return entry["Desktop Entry"]


def case_bundle_type_from_package(bench: Bench):
    """How the shell was installed, as a page asks it: nothing for the build as it is, "deb" for
    a copy marked by the Debian packaging step. Both windows carry the desktop entry's id and
    class, wherever the program lies and whatever its file is called, so the desktop pairs them
    with the entry's name and icon."""
    # Staged as the package stages the product: stripped (the debugging sections hold another
    # copy of the marker's text), then marked.
    marked = bench.scratch / "usr" / "bin" / "orlith"
    marked.parent.mkdir(parents=True)
    debian_package.strip_program(bench.executable, marked)
    debian_package.mark_as_debian_package(marked)
    entry = desktop_entry_fields()
    bench.site.set_login_redirect("/e2e/bundle_type.html")
    for executable, expected in ((bench.executable, None), (marked, "deb")):
        shell = bench.start_shell(f"home-{expected}", executable=executable)
        report = bench.site.wait_report(lambda r: r.get("page") == "bundle_type", what="bundle type report")
        check_equal(report["result"], {"ok": True, "value": expected}, f"bundle type of {executable}")
        check_equal(shell.probe("wm", shell.window)["wm_class"], [DESKTOP_ENTRY.stem, entry["StartupWMClass"]],
                    f"WM_CLASS of {executable}")
        close_and_expect_exit(shell)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
