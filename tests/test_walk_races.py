"""A tree rearranged while it is walked: a directory swapped for a link to elsewhere is
never followed without -L, and a file swapped for a named pipe never makes vlk wait."""

import os
import resource
import subprocess
import sys
import unittest

from harness import TreeTest, main

# Exchanges each pair of paths given on its command line, atomically and over and over,
# until killed.
SWAPPER = r"""
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
pairs = [(a.encode(), b.encode()) for a, b in zip(sys.argv[1::2], sys.argv[2::2])]
print("ready", flush=True)
while True:
    for a, b in pairs:
        if libc.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) != 0:
            sys.exit("renameat2: " + str(ctypes.get_errno()))
"""

PAIRS = 16
RUNS = 60


def descriptor_limit(n):
    """A preexec_fn that lowers the limit of open descriptors to `n`: directory handles
    then give theirs up, and are reopened a name at a time."""
    def lower():
        _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (n, hard))
    return lower


class Swapping:
    """Runs the swapper over `pairs` for the life of the with-block."""

    def __init__(self, test, pairs):
        self.test = test
        self.args = [p for pair in pairs for p in pair]

    def __enter__(self):
        self.proc = subprocess.Popen([sys.executable, "-c", SWAPPER] + self.args,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.proc.stdout.readline()
        if line != b"ready\n":
            self.proc.kill()
            _, err = self.proc.communicate()
            self.test.fail("swapper did not start: %r" % err)
        return self

    def __exit__(self, *exc):
        still_running = self.proc.poll() is None
        self.proc.kill()
        _, err = self.proc.communicate()
        self.test.assertTrue(still_running, "swapper stopped: %r" % err)


class WalkRaces(TreeTest):
    def test_a_directory_swapped_for_a_link_is_not_followed(self):
        # t/zzzN is a directory and t/zzzN.link a link to a directory outside the tree
        # whose file holds the secret; each pair trades places all the time.
        pairs = []
        for i in range(PAIRS):
            self.tree.write("t/zzz%d/inner.txt" % i, "inside\n")
            os.symlink("../outside", self.tree.path("t/zzz%d.link" % i))
            pairs.append((self.tree.path("t/zzz%d" % i), self.tree.path("t/zzz%d.link" % i)))
        # Deeper below the swapped directory, so that a file is also opened through it.
        self.tree.write("t/zzz0/a/b/c/inner.txt", "inside\n")
        self.tree.write("outside/secret.txt", "SECRET\n")
        self.tree.write("outside/a/b/c/inner.txt", "SECRET\n")
        met = 0
        with Swapping(self, pairs):
            for args, limit in ((["-j1"], None), (["-j4"], None), (["-j1", "--sort", "path"], None),
                                (["-j1"], 16), (["-j4"], 16)):
                for _ in range(RUNS // 5):
                    r = self.vlk(*args, "-l", "SECRET", "t", timeout=60,
                                 preexec_fn=limit and descriptor_limit(limit))
                    self.assertEqual(r.out, "", (args, limit, r.out))
                    self.assertIn(r.status, (1, 2), r.err)
                    # A directory that is a link when it is opened is not one any more.
                    met += r.err.count("Not a directory")
        self.assertGreater(met, 0, "no run met a link in place of a directory")
        # -L still follows the links.
        r = self.vlk("-L", "-l", "SECRET", "t")
        self.assertEqual(r.status, 0)
        self.assertEqual(len(r.out.splitlines()), 2 * PAIRS)

    def test_a_file_swapped_for_a_pipe_is_skipped_without_waiting(self):
        pairs = []
        for i in range(PAIRS):
            self.tree.write("t2/hit%d.txt" % i, "hit\n")
            os.mkfifo(self.tree.path("t2/hit%d.fifo" % i))
            pairs.append((self.tree.path("t2/hit%d.txt" % i), self.tree.path("t2/hit%d.fifo" % i)))
        skipped = 0
        with Swapping(self, pairs):
            for args in (["-j1"], ["-j4"], ["-j1", "-L"]):
                for _ in range(RUNS // 3):
                    # A wait on a pipe with no writer would run into the timeout.
                    r = self.vlk(*args, "hit", "t2", timeout=20)
                    for line in r.out.splitlines():
                        self.assertRegex(line, r"^t2/hit\d+\.(txt|fifo):hit$")
                    for line in r.err.splitlines():
                        self.assertRegex(
                            line, r"^vlk: t2/hit\d+\.(txt|fifo): "
                            r"(not searched: no longer the regular file the walk found"
                            r")$")
                    skipped += r.err.count("no longer the regular file")
        self.assertGreater(skipped, 0, "no run met a pipe in place of a file")


if __name__ == "__main__":
    main()
