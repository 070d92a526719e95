#!/usr/bin/env python3
"""Fails when a test left a process of its own running.

The test command marks its run with an environment variable that every process the tests start
inherits (a browser's helpers, a server and its database included). Once the tests are over, a
process still carrying the mark was left behind: it is named, ended, and the run fails.

    check-leftover-processes.py <mark>      the value of KORVALINDE_TEST_RUN for this run
"""
import os
import signal
import sys
import time

VARIABLE = b"KORVALINDE_TEST_RUN"
# Processes ending as the tests end (a server's last children) are given this long.
GRACE_SECONDS = 5.0


def ancestors():
    """This process and those above it, which carry the mark themselves."""
    seen = set()
    pid = os.getpid()
    while pid > 1 and pid not in seen:
        seen.add(pid)
        try:
            with open(f"/proc/{pid}/stat", "rb") as stat:
                pid = int(stat.read().rsplit(b")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            break
    return seen


def marked(mark, proc="/proc"):
    """The processes carrying the mark: {pid: command line}."""
    wanted = VARIABLE + b"=" + mark.encode()
    skip = ancestors()
    found = {}
    for entry in os.listdir(proc):
        if not entry.isdigit() or int(entry) in skip:
            continue
        try:
            with open(f"{proc}/{entry}/environ", "rb") as environ:
                if wanted not in environ.read().split(b"\0"):
                    continue
            with open(f"{proc}/{entry}/stat", "rb") as stat:
                # A zombie is gone already; only its parent's wait is missing.
                if stat.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                    continue
            with open(f"{proc}/{entry}/cmdline", "rb") as cmdline:
                found[int(entry)] = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # ended meanwhile, or not ours to read
    return found


def main(argv, grace=GRACE_SECONDS):
    if len(argv) != 2 or not argv[1]:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    mark = argv[1]
    deadline = time.monotonic() + grace
    left = marked(mark)
    while left and time.monotonic() < deadline:
        time.sleep(0.1)
        left = marked(mark)
    if not left:
        return 0
    print("Processes the tests left running (now ended):")
    for pid, command in sorted(left.items()):
        print(f"  {pid}: {command[:200]}")
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
