#!/usr/bin/env python3
"""No include in src/ runs from a lower layer to a higher one.

    python3 tests/layers/include_layers_test.py [--source-dir src]

The core's layers, lowest first: base, the platform seams (src/platform/*, the interfaces and
the models they carry), config, identity, acl, bridge, window, commands, app. A file may include
its own layer and every layer below it. The backends (src/platform/<name>/) stand on the seams
alone: they include base, the platform seams and the POSIX helpers, never the core above the
seams and never another backend; only app, whose entry points pick the backend, includes them.
A folder of src/ that is in no layer fails too, so a new one is given its place on purpose.
"""
from __future__ import annotations

import argparse
import re
import shutil
import sys
import tempfile
import unittest
from dataclasses import dataclass
from pathlib import Path

sys.dont_write_bytecode = True  # nothing may appear in the source tree
SOURCE_DIR = Path(__file__).resolve().parents[2] / "src"

CORE_LAYERS = ("base", "platform", "config", "identity", "acl", "bridge", "window", "commands", "app")
POSIX_HELPERS = "platform/posix"
BACKENDS = ("platform/headless", "platform/gtk", "platform/win32")
SOURCE_SUFFIXES = {".hpp", ".cpp", ".h", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def allowed_layers() -> dict[str, frozenset[str]]:
    """Each layer with the layers its files may include, its own among them."""
    allowed = {layer: frozenset(CORE_LAYERS[:rank + 1]) for rank, layer in enumerate(CORE_LAYERS)}
    allowed[POSIX_HELPERS] = frozenset({"base", "platform", POSIX_HELPERS})
    for backend in BACKENDS:
        allowed[backend] = frozenset({"base", "platform", POSIX_HELPERS, backend})
    allowed["app"] = allowed["app"] | {POSIX_HELPERS, *BACKENDS}
    return allowed


ALLOWED = allowed_layers()


def layer_of(path: str) -> str | None:
    """The layer of a path relative to src/ ("platform/gtk/x.hpp" is platform/gtk's, "platform/x.hpp"
    the seams'), or None for a path in no layer."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "platform" and len(parts) > 2:
        layer = f"platform/{parts[1]}"
    else:
        layer = parts[0]
    return layer if layer in ALLOWED else None


@dataclass(frozen=True)
class Problem:
    file: str
    line: int
    text: str

    def __str__(self) -> str:
        return f"src/{self.file}:{self.line}: {self.text}"


def problems_in(source_dir: Path) -> list[Problem]:
    problems = []
    for path in sorted(source_dir.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCE_SUFFIXES:
            continue
        name = path.relative_to(source_dir).as_posix()
        layer = layer_of(name)
        if layer is None:
            problems.append(Problem(name, 0, "lies in no layer"))
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            target = layer_of(included)
            if target is None:
                problems.append(Problem(name, number, f'includes "{included}", which lies in no layer'))
            elif target not in ALLOWED[layer]:
                problems.append(Problem(name, number, f'{layer} includes "{included}" of {target}'))
    return problems


class IncludeLayersTest(unittest.TestCase):
    def test_source_tree_has_no_include_against_the_layers(self):
        problems = problems_in(SOURCE_DIR)
        if problems:
            self.fail("includes against the layers:\n" + "\n".join(map(str, problems)))

    def test_which_layer_may_include_which(self):
        cases = [
            # includer, included, allowed
            ("acl/route.cpp", "acl/access_authority.hpp", True),
            ("acl/route.hpp", "base/error.hpp", True),
            ("acl/route.hpp", "commands/command_family.hpp", False),
            ("acl/route.hpp", "bridge/bridge_scripts.hpp", False),
            ("bridge/answer.cpp", "acl/resolved_table.hpp", True),
            ("commands/shell_services.hpp", "app/application_context.hpp", False),
            ("commands/menu/default_menu.hpp", "identity/package_information.hpp", True),
            ("commands/menu/menu_object.hpp", "platform/accelerator.hpp", True),
            ("app/application.cpp", "commands/command_route.hpp", True),
            ("app/linux_main.cpp", "platform/gtk/gtk_platform.hpp", True),
            ("config/shell_config.cpp", "platform/gtk/gtk_platform.hpp", False),
            ("commands/app_family.cpp", "platform/headless/headless_os.hpp", False),
            ("platform/window_system.hpp", "base/error.hpp", True),
            ("platform/menu_system.hpp", "config/shell_config.hpp", False),
            ("platform/gtk/gtk_menus.cpp", "platform/menu_system.hpp", True),
            ("platform/gtk/gtk_accelerator.cpp", "commands/menu/accelerator.hpp", False),
            ("platform/gtk/linux_os.cpp", "platform/posix/posix_system.hpp", True),
            ("platform/win32/win32_menus.cpp", "platform/gtk/gtk_menus.hpp", False),
            ("platform/posix/posix_system.cpp", "platform/headless/headless_os.hpp", False),
        ]
        for includer, included, expected in cases:
            with self.subTest(includer=includer, included=included):
                self.assertEqual(layer_of(included) in ALLOWED[layer_of(includer)], expected)

    def test_paths_in_no_layer(self):
        for path in ("tools/headless/host.hpp", "main.cpp", "platform/extra/x.hpp", "commandsx/y.hpp"):
            with self.subTest(path=path):
                self.assertIsNone(layer_of(path))

    def test_a_climbing_include_is_named_with_its_line(self):
        scratch = Path(tempfile.mkdtemp(prefix="orlith-layers-"))
        self.addCleanup(shutil.rmtree, scratch)
        files = {
            "base/error.hpp": "#pragma once\n",
            "acl/route.hpp": ('#pragma once\n#include <vector>\n\n#include "base/error.hpp"\n'
                              '  #  include "commands/command_family.hpp"\n'
                              '// #include "app/application.hpp" only in a comment\n'),
            "platform/gtk/menus.cpp": '#include "app/application_context.hpp"\n#include "platform/menu.hpp"\n',
            "tools/stray.cpp": '#include "base/error.hpp"\n',
            "commands/family.cpp": '#include "generated/table.hpp"\n',
            "app/notes.txt": '#include "nothing/at_all.hpp"\n',
        }
        for name, text in files.items():
            (scratch / name).parent.mkdir(parents=True, exist_ok=True)
            (scratch / name).write_text(text)
        self.assertEqual([str(problem) for problem in problems_in(scratch)], [
            'src/acl/route.hpp:5: acl includes "commands/command_family.hpp" of commands',
            'src/commands/family.cpp:1: includes "generated/table.hpp", which lies in no layer',
            'src/platform/gtk/menus.cpp:1: platform/gtk includes "app/application_context.hpp" of app',
            "src/tools/stray.cpp:0: lies in no layer",
        ])


def main():
    global SOURCE_DIR
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source-dir", type=Path, default=SOURCE_DIR)
    options, rest = parser.parse_known_args()
    SOURCE_DIR = options.source_dir.resolve()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
