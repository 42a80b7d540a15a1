"""vlk over a tree of awkward files: each gives its documented output or message, and
nothing crashes or hangs."""

import os
import threading
import unittest

from harness import TreeTest, main


class AwkwardFiles(TreeTest):
    def setUp(self):
        super().setUp()
        t = self.tree
        t.write("empty.txt", b"")
        t.write("no-newline.txt", b"first\nneedle at the end")
        t.write("invalid-utf8.txt", b"caf\xe9 needle \xff\xfe\n")
        t.write("nul-filled.bin", b"\0" * 100000)
        t.write("name\nwith newline.txt", b"needle newline\n")
        t.write(os.fsdecode(b"bad-\xff-name.txt"), b"needle badname\n")
        os.symlink("does-not-exist", t.path("dangling"))
        os.mkdir(t.path("loop"))
        os.symlink("..", t.path("loop/up"))
        os.mkfifo(t.path("fifo"))
        t.write("locked.txt", b"needle locked\n")
        os.chmod(t.path("locked.txt"), 0)
        t.write("locked-dir/inside.txt", b"needle inside\n")
        os.chmod(t.path("locked-dir"), 0)

    def test_walk_over_awkward_tree(self):
        for threads in ("-j1", "-j4"):
            with self.subTest(threads=threads):
                r = self.vlk(threads, "needle", unprivileged=True)
                self.assertEqual(r.status, 2)
                out = sorted(r.stdout.split(b"\n"))
                self.assertEqual(out, sorted([
                    b"", b"no-newline.txt:needle at the end",
                    b"invalid-utf8.txt:caf\xe9 needle \xff\xfe",
                    b"name", b"with newline.txt:needle newline",
                    b"bad-\xff-name.txt:needle badname",
                ]))
                err = sorted(r.err.splitlines())
                self.assertEqual(len(err), 2, r.err)
                # Walk errors name the directory as the walker reached it.
                self.assertTrue(err[0].startswith("vlk: ./locked-dir: "), err)
                self.assertIn("Permission denied (os error 13)", err[0])
                self.assertEqual(err[1], "vlk: locked.txt: Permission denied (os error 13)")

    def test_following_links_reports_the_loop(self):
        r = self.vlk("-j1", "-L", "needle", "loop", unprivileged=True)
        self.assertEqual(r.status, 2)
        self.assertIn("File system loop found", r.err)

    def test_named_awkward_files(self):
        cases = [
            # path, status, stdout, stderr start
            ("empty.txt", 1, b"", ""),
            ("no-newline.txt", 0, b"needle at the end\n", ""),
            ("nul-filled.bin", 1, b"", ""),
            ("dangling", 2, b"", "vlk: dangling: "),
            ("locked.txt", 2, b"", "vlk: locked.txt: Permission denied"),
        ]
        for path, status, out, err in cases:
            with self.subTest(path=path):
                r = self.vlk("needle", path, unprivileged=True)
                self.assertEqual((r.status, r.stdout), (status, out), r.err)
                self.assertTrue(r.err.startswith(err) and (err or not r.err), r.err)

    def test_named_fifo_is_read(self):
        def feed():
            with open(self.tree.path("fifo"), "wb") as f:
                f.write(b"a\nneedle in fifo\nb\n")
        writer = threading.Thread(target=feed)
        writer.start()
        r = self.vlk("needle", "fifo", timeout=30)
        writer.join()
        self.assertEqual((r.status, r.out, r.err), (0, "needle in fifo\n", ""))

    def test_huge_single_line(self):
        with open(self.tree.path("huge.txt"), "wb") as f:
            block = b"abcdefghij" * 100000
            for _ in range(100):  # 100 MB without a line terminator
                f.write(block)
            f.write(b"needle")
        for args in (["-c", "needle", "huge.txt"], ["-c", "--no-mmap", "needle", "huge.txt"],
                     ["-c", "-P", "needle$", "huge.txt"]):
            with self.subTest(args=args):
                r = self.vlk(*args, timeout=300)
                self.assertEqual((r.status, r.out, r.err), (0, "1\n", ""))
        r = self.vlk("-c", "zzz", "huge.txt", timeout=300)
        self.assertEqual((r.status, r.out), (1, ""))


if __name__ == "__main__":
    main()
