"""Tests of tools/bootstrap's package step: another program holding apt's or dpkg's lock.

apt and dpkg run on a package database of the test's own (APT_CONFIG, DPKG_ADMINDIR), which
lacks every package and knows no package source: bootstrap tries to install its packages and
apt-get ends the run unable to find them, after the locks the test holds are let go. No
package of the machine is touched and nothing is built."""

import fcntl
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BOOTSTRAP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bootstrap")
HOLD_SECONDS = 2


class BootstrapLockTest(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("bootstrap runs apt-get through sudo for other users")
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        root = self.folder.name
        for sub in ("dpkg", "state/lists/partial", "cache/archives/partial", "parts", "prefs"):
            os.makedirs(os.path.join(root, sub))
        open(os.path.join(root, "dpkg", "status"), "w").close()
        self.config = os.path.join(root, "apt.conf")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write(f'Dir::State "{root}/state";\n'
                    f'Dir::State::status "{root}/dpkg/status";\n'
                    f'Dir::Cache "{root}/cache";\n'
                    'Dir::Etc::SourceList "/dev/null";\n'
                    f'Dir::Etc::SourceParts "{root}/parts";\n'
                    f'Dir::Etc::PreferencesParts "{root}/prefs";\n')

    def run_bootstrap_while_held(self, lock):
        """Runs bootstrap while this process holds lock for HOLD_SECONDS: (exit code,
        output, seconds it took)."""
        path = os.path.join(self.folder.name, lock)
        held = open(path, "w")
        self.addCleanup(held.close)
        fcntl.lockf(held, fcntl.LOCK_EX)
        release = threading.Timer(HOLD_SECONDS, lambda: fcntl.lockf(held, fcntl.LOCK_UN))
        release.start()
        self.addCleanup(release.cancel)
        env = dict(os.environ, APT_CONFIG=self.config, DPKG_ADMINDIR=os.path.join(self.folder.name, "dpkg"),
                   VARLO_BUILD_DIR=os.path.join(self.folder.name, "build"), VARLO_APT_LOCK_WAIT="60")
        start = time.monotonic()
        run = subprocess.run(["bash", BOOTSTRAP], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True, timeout=120)
        return run.returncode, run.stdout, time.monotonic() - start, path

    def test_waits_for_a_held_lock_and_names_its_holder(self):
        for lock in ("dpkg/lock-frontend", "state/lists/lock"):
            with self.subTest(lock=lock):
                code, output, seconds, path = self.run_bootstrap_while_held(lock)
                with open("/proc/self/comm", encoding="utf-8") as f:
                    name = f.read().strip()
                self.assertIn(f"bootstrap: waiting up to 60 s for the package locks: "
                              f"{name} (process {os.getpid()}) holds {path}", output)
                self.assertNotIn("Could not get lock", output)
                self.assertGreaterEqual(seconds, HOLD_SECONDS)
                # Past the lock apt-get goes on and finds no package in the empty database.
                self.assertIn("Unable to locate package", output)
                self.assertEqual(code, 100, output)


if __name__ == "__main__":
    unittest.main()
