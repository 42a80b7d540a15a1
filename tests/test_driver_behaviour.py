"""Driver details end to end: configuration-file reading, log line layout, the binary
detection chosen per haystack, preprocessor selection and the separator before statistics."""

import os
import re

from harness import TreeTest, main

LOG_LINE = re.compile(r"^vlk: (ERROR|WARN|INFO|DEBUG|TRACE)\|[\w:]+\|[^|:]+:\d+: ")


class ConfigReading(TreeTest):
    files = {"a.txt": "hello\nHELLO\n"}

    def with_config(self, content, *args):
        return self.vlk(*args, env={"VELKIN_CONFIG_PATH": self.tree.write("rc", content)})

    def test_lines_become_arguments(self):
        cases = [
            # Unicode white space around a line is trimmed: ideographic space, no-break
            # space, next line, vertical tab, form feed.
            (b"\xe3\x80\x80--ignore-case\xc2\xa0\r\n\xc2\x85-c\x0b\n \t\x0c\n", ["hello", "a.txt"], "2\n", ""),
            # A comment is skipped before its bytes are checked.
            (b"# \xff\n-i\n", ["hello", "a.txt"], "hello\nHELLO\n", ""),
            # "--" ends the flags: the whole command line becomes positional values.
            (b"--\n", ["-i", "a.txt"], "", ""),
            # Special modes named only in the file are not run, and --no-config there is too late.
            (b"-h\n--pcre2-version\n-V\n--no-config\n-i\n", ["hello", "a.txt"], "hello\nHELLO\n", ""),
        ]
        for content, args, out, err in cases:
            with self.subTest(content=content):
                r = self.with_config(content, *args)
                self.assertEqual((r.out, r.err), (out, err))

    def test_read_failures_and_bad_lines(self):
        # Open succeeds but reading fails: the message carries the system's text alone.
        r = self.vlk("hello", "a.txt", env={"VELKIN_CONFIG_PATH": self.tree.root})
        self.assertEqual((r.status, r.out), (0, "hello\n"))
        self.assertEqual(r.err, "vlk: failed to read the file specified in VELKIN_CONFIG_PATH: "
                                "Is a directory (os error 21)\n")
        # The offset counts from the trimmed line, across a buffer-sized prefix.
        path = self.tree.path("rc")
        r = self.with_config(b"#" * 9000 + b"\xff\n" + b"  " + b"a" * 8190 + b"\xff\n-i\n", "hello", "a.txt")
        self.assertEqual(r.err, "vlk: " + path + ":2: invalid UTF-8 found at byte offset 8190\n")
        self.assertEqual((r.status, r.out), (0, "hello\nHELLO\n"))
        # The file's own --no-messages comes too late for the file's messages, not for later ones.
        r = self.with_config(b"--no-messages\n\xff\n", "hello", "a.txt", "missing")
        self.assertEqual(r.err, "vlk: " + path + ":2: invalid UTF-8 found at byte offset 0\n")
        self.assertEqual(r.status, 2)

    def test_debug_lines_of_the_file(self):
        path = self.tree.path("rc")
        r = self.with_config(b"a\\b\n\"q\"\n", "--debug", "-e", "hello", "a.txt")
        self.assertIn("|vlk::flags::config|", r.err)
        self.assertIn(path + ': arguments loaded from config file: ["a\\\\b", "\\"q\\""]\n', r.err)
        self.assertNotIn("no extra arguments found", r.err)
        r = self.with_config(b"# only a comment\n\n", "--debug", "hello", "a.txt")
        loaded = r.err.index(path + ": arguments loaded from config file: []\n")
        self.assertGreater(r.err.index("|vlk::flags::parse|"), loaded)
        self.assertIn(": no extra arguments found from configuration file\n", r.err)
        for line in r.err.splitlines():
            self.assertRegex(line, LOG_LINE)


class BinaryDetectionChoice(TreeTest):
    files = {"top.bin": b"hello\x00world\n", "d/walked.bin": b"hello\x00world\n"}

    def test_explicit_and_walked(self):
        r = self.vlk("-j1", "--trace", "hello", "top.bin", "d")
        lines = [l for l in r.err.splitlines() if ": binary detection: " in l]
        self.assertEqual(len(lines), 2, r.err)
        for line in lines:
            self.assertRegex(line, LOG_LINE)
            self.assertTrue(line.startswith("vlk: TRACE|vlk::search|"), line)
        self.assertTrue(lines[0].endswith(": top.bin: binary detection: BinaryDetection(Convert(0))"), lines[0])
        self.assertTrue(lines[1].endswith(": d/walked.bin: binary detection: BinaryDetection(Quit(0))"), lines[1])
        r = self.vlk("-j1", "--trace", "-a", "hello", "top.bin")
        self.assertIn(": top.bin: binary detection: BinaryDetection(None)\n", r.err)


class PreprocessorChoice(TreeTest):
    files = {"p.pdf": "hello pdf\n", "t.txt": "hello txt\n", "q.pdf": "hello q\n"}

    def setUp(self):
        super().setUp()
        self.pre = self.tree.write("bin/up", "#!/bin/sh\ntr a-z A-Z\n")
        os.chmod(self.pre, 0o755)

    def test_last_matching_glob_decides(self):
        cases = [
            (["--pre-glob", "*.pdf", "--pre-glob", "!p*"], ["p.pdf:hello pdf", "q.pdf:HELLO Q", "t.txt:hello txt"]),
            (["--pre-glob", "!p*", "--pre-glob", "*.pdf"], ["p.pdf:HELLO PDF", "q.pdf:HELLO Q", "t.txt:hello txt"]),
            (["--pre-glob", "!*.txt"], ["p.pdf:HELLO PDF", "q.pdf:HELLO Q", "t.txt:hello txt"]),
        ]
        for globs, expected in cases:
            with self.subTest(globs=globs):
                r = self.vlk("-j1", "--sort", "path", "-i", "--pre", self.pre, *globs, "hello", "p.pdf", "q.pdf",
                             "t.txt")
                self.assertEqual((r.status, r.out.splitlines(), r.err), (0, expected, ""))

    def test_program_that_cannot_start(self):
        noexec = self.tree.write("bin/noexec", "#!/bin/sh\n")
        os.chmod(noexec, 0o644)
        r = self.vlk("--pre", noexec, "hello", "t.txt")
        self.assertEqual((r.status, r.out), (2, ""))
        self.assertEqual(r.err, "vlk: t.txt: preprocessor command could not start: '\"%s\" \"t.txt\"': "
                                "Permission denied (os error 13)\n" % noexec)


class SeparatorBeforeStatistics(TreeTest):
    files = {"a.txt": "hello\nafter\n", "b.txt": "hello\nafter\n"}

    def test_parallel_blocks_and_statistics(self):
        r = self.vlk("-j4", "-A1", "--stats", "hello")
        blocks, stats = r.out.split("\n\n", 1)
        # Whole blocks, each followed by the separator: the one before the statistics included.
        self.assertTrue(blocks.endswith("\n--"), r.out)
        self.assertEqual(sorted(blocks[:-3].split("\n--\n")), ["a.txt:hello\na.txt-after", "b.txt:hello\nb.txt-after"])
        self.assertTrue(stats.startswith("2 matches\n"), r.out)
        # Nothing printed: no separator, the block starts with its own empty line.
        r = self.vlk("-j4", "-A1", "--stats", "zzz")
        self.assertTrue(r.out.startswith("\n0 matches\n"), r.out)
        # The one-thread search writes no separator before the statistics.
        r = self.vlk("-j1", "--sort", "path", "-A1", "--stats", "hello")
        self.assertTrue(r.out.startswith("a.txt:hello\na.txt-after\n--\nb.txt:hello\nb.txt-after\n\n2 matches\n"),
                        r.out)


if __name__ == "__main__":
    main()
