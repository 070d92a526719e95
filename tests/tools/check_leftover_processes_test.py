#!/usr/bin/env python3
"""The check for processes a test left running, on processes of its own."""
import os
import pathlib
import runpy
import subprocess
import time
import types
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-leftover-processes.py"
check = types.SimpleNamespace(**runpy.run_path(str(SCRIPT), run_name="check_leftover_processes"))


def start(mark, *command, **options):
    env = dict(os.environ, KORVALINDE_TEST_RUN=mark)
    return subprocess.Popen(list(command), env=env, start_new_session=True, **options)


class LeftoverProcesses(unittest.TestCase):
    def setUp(self):
        self.mark = f"check-test-{os.getpid()}-{self.id()}"

    def test_a_process_left_running_is_named_ended_and_fails_the_run(self):
        # A child of a shell that ends at once, as a browser a script started and nobody waits on.
        # Its output goes nowhere: a child holding the test's output open keeps the test runner waiting.
        shell = start(self.mark, "sh", "-c", "sleep 60 >/dev/null 2>&1 </dev/null & echo $!",
                      stdout=subprocess.PIPE)
        left = int(shell.communicate()[0])
        self.addCleanup(self.end, left)
        # Until the shell's child has become the sleep, its command line is still the shell's, and while
        # it changes over the system shows no environment for it at all.
        found = {}
        for _ in range(250):
            found = check.marked(self.mark)
            if list(found.values()) == ["sleep 60"]:
                break
            time.sleep(0.02)
        self.assertEqual(found, {left: "sleep 60"})
        self.assertEqual(check.main(["check", self.mark], grace=0.5), 1)
        # The ended process is gone once the system has taken it back, which a loaded machine delays.
        for _ in range(250):
            if not check.marked(self.mark):
                break
            time.sleep(0.02)
        self.assertEqual(check.marked(self.mark), {})

    @staticmethod
    def end(pid):
        try:
            os.kill(pid, 9)
        except OSError:
            pass

    def test_a_process_ending_within_the_grace_passes(self):
        ending = start(self.mark, "sleep", "0.2")
        self.assertEqual(check.main(["check", self.mark], grace=0.5), 0)
        ending.wait()

    def test_processes_of_another_run_are_not_ours(self):
        other = start(self.mark + "-other", "sleep", "60")
        try:
            self.assertEqual(check.main(["check", self.mark], grace=0.5), 0)
        finally:
            other.kill()
            other.wait()


if __name__ == "__main__":
    unittest.main()
