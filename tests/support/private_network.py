#!/usr/bin/env python3
"""Runs a command in a network of its own: a new network namespace with only its loopback, up.

The stand-in builds of the shell open the stand-in site on fixed ports (localhost:47443 and
47444), so two end-to-end cases, two checkouts' test runs, or a test run beside `./dev run`
would otherwise fight over them. In a namespace of its own a case holds those ports alone; its
X server, window manager, Wine and browser processes run inside it with it (X and Wine speak
over sockets in the file system, which every namespace sees).

As root the namespace is made directly. Anyone else gets a user namespace around it, in which
they keep their own user and group ids (the kernel must allow unprivileged user namespaces, as
Debian's does). Where neither can be had, the command runs on the machine's own network, one
such command at a time on this machine, and a line says so.

    private_network.py COMMAND [ARGUMENT...]
"""
from __future__ import annotations

import ctypes
import fcntl
import os
import socket
import struct
import sys

CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1
# struct ifreq: the interface's name, then a union of 24 bytes whose first member is the flags.
IFREQ = struct.Struct("16sH22x")
# Held for the whole command when it has to share the machine's network.
SHARED_NETWORK_LOCK = "/tmp/orlith-stand-in-ports.lock"


def _unshare(flags: int) -> None:
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(ctypes.c_int(flags)) != 0:
        code = ctypes.get_errno()
        raise OSError(code, os.strerror(code))


def _write(path: str, text: str) -> None:
    with open(path, "w", encoding="ascii") as file:
        file.write(text)


def _enter_network_namespace() -> None:
    if os.geteuid() == 0:
        _unshare(CLONE_NEWNET)
        return
    uid, gid = os.geteuid(), os.getegid()
    _unshare(CLONE_NEWUSER | CLONE_NEWNET)
    # The same ids inside as outside: files made in the case belong to the user as before.
    _write("/proc/self/setgroups", "deny")
    _write("/proc/self/uid_map", f"{uid} {uid} 1")
    _write("/proc/self/gid_map", f"{gid} {gid} 1")


def _bring_up_loopback() -> None:
    # A new namespace's loopback starts down; up, it has 127.0.0.1 and ::1 as usual.
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
        _, flags = IFREQ.unpack(fcntl.ioctl(control, SIOCGIFFLAGS, IFREQ.pack(b"lo", 0)))
        fcntl.ioctl(control, SIOCSIFFLAGS, IFREQ.pack(b"lo", flags | IFF_UP))


def main(argv: list[str]) -> int:
    if not argv:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    try:
        _enter_network_namespace()
    except OSError as error:
        print(f"private network: cannot make one ({error.strerror}); running on the machine's own "
              f"network, one such run at a time (waiting for {SHARED_NETWORK_LOCK})", file=sys.stderr)
        # Stays open, and so held, through exec until the command ends.
        lock = os.open(SHARED_NETWORK_LOCK, os.O_RDWR | os.O_CREAT, 0o666)
        fcntl.flock(lock, fcntl.LOCK_EX)
        os.set_inheritable(lock, True)
    else:
        try:
            _bring_up_loopback()
        except OSError as error:
            print(f"private network: its loopback cannot be brought up ({error.strerror})", file=sys.stderr)
            return 1
    os.execvp(argv[0], argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
