"""Trees deeper than a path can name: every file is found, listed and searched by every
walker, with whole display paths, under a small limit of open file descriptors, in memory
that grows with the depth and not faster."""

import os
import resource
import subprocess
import unittest

from harness import VLK, Result, TreeTest, main, vlk_env

DEPTH = 5000
NAME = "d"  # with its separator, two bytes a level: the deepest paths are 10,000 bytes


def open_dir(name, dir_fd):
    return os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=dir_fd)


def build_chain(root, files, depth=DEPTH):
    """A chain of `depth` directories NAME below root; files maps a level to {name: text}.
    Made through descriptors: the deep paths are too long for the system calls."""
    fd = open_dir(root, None)
    try:
        for level in range(1, depth + 1):
            os.mkdir(NAME, dir_fd=fd)
            below = open_dir(NAME, fd)
            os.close(fd)
            fd = below
            for name, text in files.get(level, {}).items():
                f = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
                os.write(f, text.encode())
                os.close(f)
                # Older the deeper, so that a sort by time has one right order.
                stamp = 2_000_000_000 - level * 1000
                os.utime(name, (stamp, stamp), dir_fd=fd)
    finally:
        os.close(fd)


def remove_chain(root):
    """Removes the chain from the bottom up, one descriptor at a time."""
    fd = open_dir(root, None)
    depth = 0
    while NAME in os.listdir(fd):
        below = open_dir(NAME, fd)
        os.close(fd)
        fd = below
        depth += 1
    for _ in range(depth):
        for name in os.listdir(fd):
            os.unlink(name, dir_fd=fd)
        above = open_dir("..", fd)
        os.close(fd)
        fd = above
        os.rmdir(NAME, dir_fd=fd)
    os.close(fd)


def path_at(level, name):
    return "/".join([NAME] * level + [name])


class DeepTreeTest(TreeTest):
    # Files at a short depth, just past PATH_MAX and at the bottom; an ignore file deep
    # down whose rule must apply there and below.
    LEVELS = {1: {"hit.txt": "needle\n"},
              2100: {"hit.txt": "needle\nneedle\n"},
              3000: {".ignore": "skip.txt\n", "skip.txt": "needle\n", "hit.txt": "needle\n"},
              3001: {"skip.txt": "needle\n"},
              DEPTH: {"hit.txt": "needle\n"}}

    def setUp(self):
        super().setUp()
        build_chain(self.tree.root, self.LEVELS)

    def tearDown(self):
        remove_chain(self.tree.root)
        super().tearDown()

    def run_limited(self, *args, limit=64):
        """vlk under a limit of `limit` open descriptors, far fewer than the tree's depth."""
        return self.vlk(*args, timeout=300, preexec_fn=descriptor_limit(limit))

    def test_every_walker_finds_the_deep_files(self):
        hits = {1: 1, 2100: 2, 3000: 1, DEPTH: 1}
        self.assertGreater(len(path_at(2100, "hit.txt")), 4096)
        deepest_first = ["%s:%d" % (path_at(level, "hit.txt"), hits[level])
                         for level in sorted(hits, reverse=True)]
        counts = sorted(deepest_first)
        listed = sorted(path_at(level, "hit.txt") for level in hits)
        # (arguments, expected lines, whether their order is fixed)
        cases = [
            (["-j1", "-c", "needle"], counts, False),
            (["-j4", "-c", "needle"], counts, False),
            (["--sort", "modified", "-c", "needle"], deepest_first, True),
            (["-j1", "--files"], listed, False),
            (["-j4", "--files"], listed, False),
        ]
        for args, want, ordered in cases:
            with self.subTest(args=args):
                r = self.run_limited(*args)
                self.assertEqual(r.err, "")
                self.assertEqual(r.status, 0)
                lines = r.out.splitlines()
                self.assertEqual(lines if ordered else sorted(lines), want)


def descriptor_limit(n):
    def lower():
        _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (n, hard))
    return lower


class SixteenDescriptorsTest(TreeTest):
    """Far fewer descriptors than the walk has directories open, or than there are
    threads: directories give theirs up and are reopened, opens wait for one to come
    free, and no file is lost."""

    HELD = 4  # descriptors vlk inherits and keeps open, as from a shell or a build tool

    def run_holding(self, args):
        held = [os.open(os.devnull, os.O_RDONLY) for _ in range(self.HELD)]
        try:
            proc = subprocess.run([VLK] + args, cwd=self.tree.root, stdin=subprocess.DEVNULL,
                                  capture_output=True, env=vlk_env(), timeout=300,
                                  pass_fds=held, preexec_fn=descriptor_limit(16))
        finally:
            for fd in held:
                os.close(fd)
        return Result(proc)

    def check(self, args, want):
        for _ in range(2):
            r = self.run_holding(args)
            self.assertEqual((r.err[:500], r.status), ("", 0))
            got = r.out.splitlines()
            self.assertEqual(len(got), len(want))
            self.assertEqual(sorted(got), sorted(want))

    def test_deep_chain(self):
        build_chain(self.tree.root, {level: {"f.txt": "needle\n"} for level in range(1, DEPTH + 1)})
        try:
            want = [path_at(level, "f.txt") for level in range(1, DEPTH + 1)]
            for args in (["-j1"], ["-j4"], [], ["--sort", "path"]):
                for mode in (["-l", "needle"], ["--files"]):
                    with self.subTest(args=args + mode):
                        self.check(args + mode, want)
        finally:
            remove_chain(self.tree.root)

    def test_wide_tree_in_parallel(self):
        # 2,000 files in 20 directories, searched by up to 16 threads at once.
        files = ["d%02d/f%03d.txt" % (d, f) for d in range(20) for f in range(100)]
        for f in files:
            self.tree.write(f, "hit\n")
        for args in (["-j1"], ["-j4"], ["-j12"], ["-j16"], []):
            for mode in (["-l", "hit"], ["--files"]):
                with self.subTest(args=args + mode):
                    self.check(args + mode, files)


def peak_rss_kib(args, cwd):
    """Runs vlk and returns its peak resident memory in KiB, from its own accounting.
    A sanitizer build keeps no freed memory aside, so that only live memory counts."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = vlk_env({"ASAN_OPTIONS": asan + (":" if asan else "") +
                   "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"})
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1):
                os.dup2(null, fd)
            os.execve(VLK, [VLK] + args, env)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise AssertionError("vlk %s failed: %d" % (args, status))
    return usage.ru_maxrss


class DepthMemoryTest(TreeTest):
    # State for each directory that copied its ancestors' paths would cost the depth's
    # square: at 10,000 levels of two bytes, 100 MB more for each copy.
    DEPTHS = (5000, 10000)

    def test_peak_memory_grows_linearly_with_depth(self):
        peaks = {}
        for depth in self.DEPTHS:
            root = self.tree.path("depth%d" % depth)
            os.mkdir(root)
            build_chain(root, {level: {"f.txt": "needle\n"} for level in range(1, depth + 1)}, depth)
            try:
                for args in (["-j1", "-c", "needle"], ["-j4", "-c", "needle"], ["-j1", "--files"]):
                    peaks[depth, tuple(args)] = peak_rss_kib(args, root)
            finally:
                remove_chain(root)
        for args in {a for _, a in peaks}:
            with self.subTest(args=args):
                small, large = (peaks[d, args] for d in self.DEPTHS)
                # Twice the depth: twice the walk's own share at most, far from four times.
                self.assertLess(large / small, 2.0, (args, small, large))


if __name__ == "__main__":
    main()
