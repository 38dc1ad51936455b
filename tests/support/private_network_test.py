#!/usr/bin/env python3
"""private_network.py: a port held on the machine is free in the command's network, a port the
command holds is nobody else's, its loopback works on both addresses, and it keeps its user."""
from __future__ import annotations

import os
import shutil
import socket
import subprocess
import sys
import unittest
from pathlib import Path

RUNNER = Path(__file__).resolve().parent / "private_network.py"

# Binds the port it is given on both loopback addresses, connects to it, and says who it is.
INSIDE = """
import os, socket, sys
port = int(sys.argv[1])
for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
    server = socket.socket(family)
    server.bind((host, port))
    server.listen()
    socket.create_connection((host, port), timeout=5).close()
print(os.getuid(), os.getgid())
"""


def run_inside(port: int, as_user: list[str] | None = None) -> subprocess.CompletedProcess:
    # Another user may not reach this interpreter (one under root's home, say); the system's is
    # everyone's.
    python = "/usr/bin/python3" if as_user else sys.executable
    command = [python, str(RUNNER), python, "-c", INSIDE, str(port)]
    return subprocess.run((as_user or []) + command, capture_output=True, text=True, timeout=60)


class PrivateNetworkTest(unittest.TestCase):
    def test_the_commands_ports_are_its_own(self) -> None:
        with socket.socket() as held:
            held.bind(("127.0.0.1", 0))
            held.listen()
            port = held.getsockname()[1]
            result = run_inside(port)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.split(), [str(os.getuid()), str(os.getgid())])
            # Said only when it had to share the machine's network.
            self.assertEqual(result.stderr, "")

    def test_someone_other_than_root_keeps_their_ids(self) -> None:
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root to run the case as another user")
        nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        ids = subprocess.run(nobody + ["sh", "-c", "id -u; id -g"], capture_output=True, text=True,
                             check=True).stdout.split()
        result = run_inside(47443, nobody)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split(), ids)

    def test_without_a_command_it_says_how_to_use_it(self) -> None:
        result = subprocess.run([sys.executable, str(RUNNER)], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn("private_network.py COMMAND", result.stderr)


if __name__ == "__main__":
    unittest.main()
