"""What is searched and how it is read: standard input, display paths, preprocessors,
decompression and binary data."""

import gzip
import os
import shutil
import stat
import subprocess
import unittest

from harness import TreeTest, main, run


class StandardInput(TreeTest):
    files = {"a.txt": "needle in a file\n"}

    def test_heuristic(self):
        cases = [
            # args, stdin, stdout
            (["needle"], b"needle on stdin\n", "needle on stdin\n"),        # a pipe is searched
            (["needle"], None, "a.txt:needle in a file\n"),                 # /dev/null is not
            (["needle", "-"], b"needle on stdin\n", "needle on stdin\n"),
            (["needle", "a.txt", "-"], b"needle on stdin\n", "a.txt:needle in a file\n<stdin>:needle on stdin\n"),
            (["-H", "needle"], b"needle\n", "<stdin>:needle\n"),
            (["--files-without-match", "zzz"], b"needle\n", "<stdin>\n"),
            (["--json", "-c", "needle"], b"needle\n", "1\n"),
        ]
        for args, stdin, out in cases:
            with self.subTest(args=args, stdin=stdin):
                r = self.vlk("-j1", *args, stdin=stdin)
                self.assertEqual((r.status, r.out, r.err), (0, out, ""))

    def test_stdin_is_never_preprocessed_or_decompressed(self):
        data = gzip.compress(b"needle\n")
        r = self.vlk("-z", "-a", "needle", stdin=data)
        self.assertEqual(r.status, 1)
        r = self.vlk("--pre", "false", "needle", stdin=b"needle\n")
        self.assertEqual((r.status, r.out), (0, "needle\n"))

    def test_stdin_from_a_regular_file(self):
        with open(self.tree.path("a.txt"), "rb") as f:
            proc = subprocess.run([run.__globals__["VLK"], "needle"], stdin=f, capture_output=True,
                                  cwd=self.tree.root)
        self.assertEqual(proc.stdout, b"needle in a file\n")


class DisplayPaths(TreeTest):
    files = {"a/b.txt": "x\n", "top.txt": "x\n", ".hidden/h.txt": "x\n"}

    def test_paths(self):
        cases = [
            ([], ["a/b.txt", "top.txt"]),
            (["."], ["./a/b.txt", "./top.txt"]),
            (["./a"], ["./a/b.txt"]),
            (["a"], ["a/b.txt"]),
            (["a/", "top.txt"], ["a/b.txt", "top.txt"]),
            ([".//a"], [".//a/b.txt"]),
            (["--hidden"], [".hidden/h.txt", "a/b.txt", "top.txt"]),
            (["--hidden", "./.hidden"], ["./.hidden/h.txt"]),
        ]
        for paths, expected in cases:
            for threads in ("-j1", "-j3"):
                with self.subTest(paths=paths, threads=threads):
                    r = self.vlk(threads, "-l", "x", *paths)
                    self.assertEqual(r.status, 0, r.err)
                    self.assertEqual(sorted(r.out.splitlines()), expected)

    def test_symbolic_links_named_and_walked(self):
        os.symlink("top.txt", self.tree.path("link-to-file"))
        os.symlink("a", self.tree.path("link-to-dir"))
        # A named link to a file is a haystack; a named link to a directory is walked.
        r = self.vlk("-j1", "-l", "x", "link-to-file", "link-to-dir")
        self.assertEqual(r.out, "link-to-file\nlink-to-dir/b.txt\n")
        r = self.vlk("-j1", "-l", "x")
        self.assertEqual(sorted(r.out.splitlines()), ["a/b.txt", "top.txt"])
        r = self.vlk("-j1", "-L", "-l", "x")
        self.assertEqual(sorted(r.out.splitlines()), ["a/b.txt", "link-to-dir/b.txt", "link-to-file", "top.txt"])
        r = self.vlk("-j1", "--debug", "-l", "x")
        self.assertIn("ignoring link-to-file: failed to pass haystack filter: file type: ", r.err)
        self.assertNotIn("ignoring link-to-dir", r.err)


PRE_SCRIPT = """#!/bin/sh
# Upper-cases the file named by its argument; fails for names holding "bad".
case "$1" in *bad*) echo "cannot convert $1" >&2; exit 3;; esac
tr a-z A-Z < "$1"
"""


class Preprocessor(TreeTest):
    files = {"doc.pdf": "needle in pdf\n", "notes.txt": "needle in txt\n", "bad.pdf": "needle\n"}

    def setUp(self):
        super().setUp()
        self.pre = self.tree.write("bin/upper", PRE_SCRIPT)
        os.chmod(self.pre, 0o755)

    def test_pre_globs(self):
        cases = [
            (["--pre-glob", "*.pdf"], ["doc.pdf:NEEDLE IN PDF", "notes.txt:needle in txt"]),
            (["--pre-glob", "!*.pdf"], ["doc.pdf:needle in pdf", "notes.txt:NEEDLE IN TXT"]),
            ([], ["doc.pdf:NEEDLE IN PDF", "notes.txt:NEEDLE IN TXT"]),
        ]
        for globs, expected in cases:
            with self.subTest(globs=globs):
                r = self.vlk("-i", "--pre", self.pre, *globs, "needle", "doc.pdf", "notes.txt")
                self.assertEqual((r.status, sorted(r.out.splitlines()), r.err), (0, expected, ""))

    def test_pre_reads_the_file_on_its_standard_input(self):
        stdin_only = self.tree.write("bin/stdin-upper", "#!/bin/sh\ntr a-z A-Z\n")
        os.chmod(stdin_only, 0o755)
        for threads in ("-j1", "-j2"):
            with self.subTest(threads=threads):
                r = self.vlk(threads, "--pre", stdin_only, "NEEDLE", "doc.pdf", stdin=b"not this\n")
                self.assertEqual((r.status, r.out, r.err), (0, "NEEDLE IN PDF\n", ""))

    def test_pre_found_on_path(self):
        env = {"PATH": self.tree.path("bin") + os.pathsep + os.environ["PATH"]}
        r = self.vlk("--pre", "upper", "NEEDLE", "doc.pdf", env=env)
        self.assertEqual((r.status, r.out), (0, "NEEDLE IN PDF\n"))

    def test_failing_preprocessor(self):
        for threads in ("-j1", "-j2"):
            with self.subTest(threads=threads):
                r = self.vlk(threads, "-i", "--pre", self.pre, "needle", "bad.pdf", "doc.pdf")
                self.assertEqual(r.status, 2)
                self.assertEqual(r.out, "doc.pdf:NEEDLE IN PDF\n")
                self.assertTrue(r.err.startswith("vlk: bad.pdf: preprocessor command failed: '\"%s\" \"bad.pdf\"': "
                                                 % self.pre), r.err)
                self.assertIn("cannot convert bad.pdf", r.err)

    def test_pre_and_zip_clear_each_other(self):
        with open(self.tree.path("z.gz"), "wb") as f:
            f.write(gzip.compress(b"needle zipped\n"))
        # The later of the two flags wins: decompression, or the preprocessor on the raw bytes.
        r = self.vlk("--pre", self.pre, "-z", "needle", "z.gz")
        self.assertEqual((r.status, r.out), (0, "needle zipped\n"))
        r = self.vlk("-z", "--pre", self.pre, "-i", "needle", "z.gz")
        self.assertEqual(r.status, 1)


COMPRESSORS = [
    # program, extension, compress command
    ("gzip", ".gz", ["gzip", "-c"]),
    ("bzip2", ".bz2", ["bzip2", "-c"]),
    ("xz", ".xz", ["xz", "-c"]),
    ("lzma", ".lzma", ["lzma", "-c"]),
    ("lz4", ".lz4", ["lz4", "-c"]),
    ("zstd", ".zst", ["zstd", "-c", "-q"]),
    ("brotli", ".br", ["brotli", "-c"]),
]


class Decompression(TreeTest):
    def test_each_format(self):
        text = b"first line\nthe needle line\nlast line\n"
        made = []
        for program, ext, cmd in COMPRESSORS:
            with self.subTest(program=program):
                self.need(shutil.which(program), program)
                data = subprocess.run(cmd, input=text, capture_output=True, check=True).stdout
                self.tree.write("archive" + ext, data)
                made.append("archive" + ext)
        self.assertGreaterEqual(len(made), 1)
        for name in made:
            for threads in ("-j1", "-j2"):
                with self.subTest(name=name, threads=threads):
                    r = self.vlk(threads, "-z", "-n", "needle", name)
                    self.assertEqual((r.status, r.out, r.err), (0, "2:the needle line\n", ""))
        # Walked, every archive is found; without -z none is.
        r = self.vlk("-z", "-l", "needle")
        self.assertEqual(sorted(r.out.splitlines()), sorted(made))
        self.assertEqual(self.vlk("-l", "needle").status, 1)

    def test_corrupt_archive(self):
        self.tree.write("broken.gz", b"this is not gzip data\n")
        r = self.vlk("-z", "needle", "broken.gz")
        self.assertEqual(r.status, 2)
        self.assertTrue(r.err.startswith("vlk: broken.gz: "), r.err)


class BinaryData(TreeTest):
    files = {
        "bin.dat": b"needle one\n\x00\x00binary\nneedle two\n",
        "text.txt": "needle text\n",
    }

    def test_binary_detection(self):
        notice = 'binary file matches (found "\\0" byte around offset 11)'
        cases = [
            # Found by walking: the search stops at the NUL and the file is dropped silently.
            (["needle"], ["text.txt:needle text"]),
            # With --binary, or named, NUL counts as a line end and the first match after
            # binary data was seen gives the notice instead of lines.
            (["--binary", "needle"], ["bin.dat: " + notice, "text.txt:needle text"]),
            (["needle", "bin.dat"], [notice]),
            (["needle", "bin.dat", "text.txt"], ["bin.dat: " + notice, "text.txt:needle text"]),
            (["-a", "needle", "bin.dat"], ["needle one", "needle two"]),
            (["-c", "needle", "bin.dat"], ["2"]),
            (["-c", "needle", "."], ["./text.txt:1"]),
        ]
        for args, expected in cases:
            for threads in ("-j1", "-j2"):
                with self.subTest(args=args, threads=threads):
                    r = self.vlk(threads, *args)
                    self.assertEqual(r.status, 0, r.err)
                    self.assertEqual(sorted(r.out.splitlines()), sorted(expected))
        r = self.vlk("--null-data", "-c", "needle", "bin.dat")
        self.assertEqual(r.out, "2\0")

    def test_binary_match_only_after_nul(self):
        self.tree.write("late.dat", b"plain\n\x00\nneedle late\n")
        r = self.vlk("needle", "late.dat")
        self.assertEqual(r.status, 0)
        self.assertEqual(r.out, 'binary file matches (found "\\0" byte around offset 6)\n')
        r = self.vlk("-j1", "needle", ".")
        self.assertNotIn("late.dat", r.out)


if __name__ == "__main__":
    main()
