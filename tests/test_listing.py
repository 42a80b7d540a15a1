"""File and type listings, and sorting."""

import os
import time
import unittest

from harness import TreeTest, main


class FileListing(TreeTest):
    files = {"b/two.txt": "x\n", "a/one.txt": "x\n", "top.rs": "x\n", "ignored.log": "x\n",
             ".gitignore": "*.log\n"}

    def setUp(self):
        super().setUp()
        self.tree.mkdir(".git")

    def test_files(self):
        expected = ["a/one.txt", "b/two.txt", "top.rs"]
        for threads in ("-j1", "-j4"):
            with self.subTest(threads=threads):
                r = self.vlk(threads, "--files")
                self.assertEqual((r.status, sorted(r.out.splitlines()), r.err), (0, expected, ""))
                r = self.vlk(threads, "--files", ".")
                self.assertEqual(sorted(r.out.splitlines()), ["./" + p for p in expected])
                r = self.vlk(threads, "--files", "-q")
                self.assertEqual((r.status, r.out), (0, ""))
                r = self.vlk(threads, "--files", "-trust")
                self.assertEqual((r.status, r.out), (0, "top.rs\n"))
                r = self.vlk(threads, "--files", "--null", "b")
                self.assertEqual(r.out, "b/two.txt\0")

    def test_files_on_empty_and_failing_walks(self):
        self.tree.mkdir("empty")
        for threads in ("-j1", "-j4"):
            with self.subTest(threads=threads):
                r = self.vlk(threads, "--files", "empty")
                self.assertEqual((r.status, r.out, r.err), (1, "", ""))
                r = self.vlk(threads, "--files", "-q", "empty")
                self.assertEqual(r.status, 1)
                r = self.vlk(threads, "--files", "empty", "missing")
                self.assertEqual(r.status, 2)
                self.assertTrue(r.err.startswith("vlk: missing: "), r.err)

    def test_files_into_a_closed_pipe(self):
        for i in range(3000):
            self.tree.write("many/f%04d.txt" % i, "")
        for threads in ("-j1", "-j4"):
            with self.subTest(threads=threads):
                r = self.vlk_pipe_head(threads, "--files")
                self.assertEqual(r, (0, b""))

    def vlk_pipe_head(self, *args):
        import subprocess
        from harness import VLK, empty_home
        env = dict(os.environ, HOME=empty_home())
        p = subprocess.Popen([VLK] + list(args), cwd=self.tree.root, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env)
        p.stdout.readline()
        p.stdout.close()
        err = p.stderr.read()
        p.stderr.close()
        return p.wait(timeout=60), err

    def test_type_list(self):
        r = self.vlk("--type-list")
        self.assertEqual(r.status, 0)
        lines = r.out.splitlines()
        names = [l.split(": ", 1)[0] for l in lines]
        self.assertEqual(names, sorted(names))
        self.assertIn("rust: *.rs", lines)
        r = self.vlk("--type-clear", "rust", "--type-add", "rust:*.rs", "--type-add", "rust:*.rlib", "--type-list")
        self.assertIn("rust: *.rs, *.rlib", r.out.splitlines())
        r = self.vlk("--type-add", "zzz:*.z", "--type-list")
        self.assertEqual(r.out.splitlines()[-1], "zzz: *.z")


class Sorting(TreeTest):
    files = {"b/2.txt": "x\n", "b/1.txt": "x\n", "a/3.txt": "x\n", "a.txt": "x\n", "a/b": "x\n"}

    def test_sort_by_path(self):
        cases = [
            # sort flags, paths, order
            (["--sort", "path"], ["b", "a"], ["b/1.txt", "b/2.txt", "a/3.txt", "a/b"]),
            (["--sortr", "path"], ["b", "a"], ["b/2.txt", "b/1.txt", "a/b", "a/3.txt"]),
            # Components compare as names: a/... sorts before a.txt.
            (["--sort", "path"], [], ["a/3.txt", "a/b", "a.txt", "b/1.txt", "b/2.txt"]),
            (["--sortr", "path"], [], ["b/2.txt", "b/1.txt", "a.txt", "a/b", "a/3.txt"]),
        ]
        for args, paths, expected in cases:
            for mode in (["--files"], ["-l", "x"], ["x"]):
                with self.subTest(args=args, paths=paths, mode=mode):
                    r = self.vlk(*args, *mode, *paths)
                    got = [l.split(":", 1)[0] for l in r.out.splitlines()]
                    self.assertEqual((r.status, got), (0, expected))

    def test_sort_by_time(self):
        names = ["b/2.txt", "b/1.txt", "a/3.txt", "a.txt", "a/b"]
        base = time.time() - 1000
        order = ["a/b", "b/1.txt", "a.txt", "b/2.txt", "a/3.txt"]  # oldest first
        for i, n in enumerate(order):
            os.utime(self.tree.path(n), (base + i * 10, base + i * 10))
        r = self.vlk("--sort", "modified", "--files")
        self.assertEqual(r.out.splitlines(), order)
        r = self.vlk("--sortr", "modified", "--files")
        self.assertEqual(r.out.splitlines(), order[::-1])
        r = self.vlk("--sort", "accessed", "-l", "x")
        self.assertEqual(r.out.splitlines(), order)
        self.assertEqual(sorted(names), sorted(order))

    def test_stdin_has_no_time(self):
        r = self.vlk("--sort", "modified", "-H", "x", "-", "a.txt", stdin=b"x\n")
        self.assertEqual(r.out.splitlines(), ["a.txt:x", "<stdin>:x"])
        r = self.vlk("--sortr", "modified", "-H", "x", "a.txt", "-", stdin=b"x\n")
        self.assertEqual(r.out.splitlines(), ["<stdin>:x", "a.txt:x"])

    def test_pattern_error_after_sorted_walk(self):
        r = self.vlk("--sort", "modified", "(", "a.txt", "missing")
        self.assertEqual(r.status, 2)
        lines = r.err.splitlines()
        self.assertTrue(lines[0].startswith("vlk: missing: "), r.err)
        self.assertTrue(lines[1].startswith("vlk: regex"), r.err)


if __name__ == "__main__":
    main()
