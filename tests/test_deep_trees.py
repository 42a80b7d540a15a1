"""Trees deeper than a path can name: every file is found, listed and searched by every
walker, with whole display paths, under a small limit of open file descriptors."""

import os
import resource
import unittest

from harness import TreeTest, main

DEPTH = 5000
NAME = "d"  # with its separator, two bytes a level: the deepest paths are 10,000 bytes


def open_dir(name, dir_fd):
    return os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=dir_fd)


def build_chain(root, files):
    """A chain of DEPTH directories NAME below root; files maps a level to {name: text}.
    Made through descriptors: the deep paths are too long for the system calls."""
    fd = open_dir(root, None)
    try:
        for level in range(1, DEPTH + 1):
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

    def run_limited(self, *args):
        """vlk under a limit of 64 open descriptors, far fewer than the tree's depth."""
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (64, hard))
        try:
            return self.vlk(*args, timeout=300)
        finally:
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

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


if __name__ == "__main__":
    main()
