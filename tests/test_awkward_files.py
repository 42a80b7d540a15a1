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


class AwkwardNames(TreeTest):
    """Names that hold bytes other than "/" which some systems give a meaning: only "/"
    separates components, so each name is shown, opened, matched and ordered as it is."""

    # In ascending path order: names compare as bytes, component by component.
    NAMES = [b"-dash", b"\\foo", b"a.txt", b"a\\b", b"bad-\xff", b"c:d", b"dir\\x/inner", b"new\nline"]

    def setUp(self):
        super().setUp()
        for name in self.NAMES:
            self.tree.write(os.fsdecode(name), b"needle\n")

    def listed(self, *args):
        r = self.vlk(*args, "--null")
        self.assertEqual((r.status, r.err), (0, ""), args)
        return r.stdout.split(b"\0")[:-1]

    def test_walked_names_are_searched_and_listed(self):
        # -l names only the files that were opened and matched.
        for threads in ("-j1", "-j4"):
            for mode in (["--files"], ["-l", "needle"]):
                for root, prefix in (([], b""), (["."], b"./")):
                    with self.subTest(threads=threads, mode=mode, root=root):
                        got = self.listed(threads, *mode, *root)
                        self.assertEqual(sorted(got), sorted(prefix + n for n in self.NAMES))

    def test_sorting_by_path(self):
        for mode in (["--files"], ["-l", "needle"]):
            with self.subTest(mode=mode):
                self.assertEqual(self.listed("--sort", "path", *mode), self.NAMES)
                self.assertEqual(self.listed("--sortr", "path", *mode), self.NAMES[::-1])

    def test_names_in_globs_ignore_rules_and_printed_paths(self):
        cases = [
            # args, the names listed
            (["-g", "*\\\\*"], [b"\\foo", b"a\\b"]),
            (["-g", "dir\\\\x/*"], [b"dir\\x/inner"]),
            (["-g", "!a\\\\b", "-g", "!\\-*"], [n for n in self.NAMES if n not in (b"a\\b", b"-dash")]),
            (["--iglob", "C:D"], [b"c:d"]),
            # Only "/" is replaced.
            (["--path-separator", "+", "-g", "dir*/**"], [b"dir\\x+inner"]),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(sorted(self.listed("--files", *args)), sorted(want))
        self.tree.write(".ignore", b"\\\\foo\nbad-*\n")
        self.assertEqual(sorted(self.listed("--files")),
                         sorted(n for n in self.NAMES if n not in (b"\\foo", b"bad-\xff")))

    def test_match_lines_and_links_name_the_file(self):
        r = self.vlk("-j1", "--sort", "path", "-H", "--vimgrep", "needle", "--", "-dash", "\\foo", "c:d")
        self.assertEqual((r.status, r.out, r.err),
                         (0, "-dash:1:1:needle\n\\foo:1:1:needle\nc:d:1:1:needle\n", ""))
        root = os.path.realpath(self.tree.root)
        r = self.vlk("--color", "always", "--hyperlink-format", "x://{path}", "-l", "needle", "-g", "\\\\*")
        self.assertEqual(r.status, 0, r.err)
        self.assertIn("x://" + root + "/%5Cfoo\x1b", r.out)


if __name__ == "__main__":
    main()
