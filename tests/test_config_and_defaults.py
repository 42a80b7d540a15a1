"""End-to-end checks of the configuration file and of the defaults derived from the
arguments: patterns from -e/-f, the standard-input heuristic, file names and line numbers
when standard output is not a terminal, and smart case."""

from harness import TreeTest, main


class ConfigFile(TreeTest):
    files = {"a.txt": "Foo upper\nfoo lower\n"}

    def run_with(self, config_bytes, *args):
        path = self.tree.write("vlkrc", config_bytes)
        return self.vlk(*args, env={"VELKIN_CONFIG_PATH": path}, stdin=None)

    def test_arguments_come_before_the_command_line(self):
        cases = [
            # The command line comes last and wins.
            (b"--smart-case\n", ["foo", "--case-sensitive", "a.txt"], "foo lower\n", ""),
            (b"--smart-case\n", ["foo", "a.txt"], "Foo upper\nfoo lower\n", ""),
            # Blank and comment lines, CRLF ends, surrounding blanks.
            (b"  \r\n# note\r\n  #x\r\n  -n  \r\n", ["lower", "a.txt"], "2:foo lower\n", ""),
            # A flag and its value on one line are one argument.
            (b"-j 4\n", ["foo", "a.txt"], "",
             "vlk: error parsing flag -j: value is not a valid number: invalid digit found in string\n"),
            (b"-j\n4\n-n\n", ["lower", "a.txt"], "2:foo lower\n", ""),
            # A bare word is a positional value before those of the command line: here the pattern.
            (b"upper\n", ["a.txt"], "Foo upper\n", ""),
            (b"-e\nupper\n", ["-e", "lower", "a.txt"], "Foo upper\nfoo lower\n", ""),
        ]
        for config, args, out, err in cases:
            with self.subTest(config=config, args=args):
                r = self.run_with(config, *args)
                self.assertEqual(r.out, out)
                self.assertEqual(r.err, err)
                self.assertEqual(r.status, 2 if err else 0)

    def test_bad_lines_and_missing_files(self):
        path = self.tree.path("vlkrc")
        r = self.run_with(b"-n\n  abcde\xff\n", "lower", "a.txt")
        self.assertEqual(r.err, "vlk: " + path + ":2: invalid UTF-8 found at byte offset 5\n")
        self.assertEqual((r.out, r.status), ("2:foo lower\n", 0))
        missing = self.tree.path("nope")
        r = self.vlk("lower", "a.txt", env={"VELKIN_CONFIG_PATH": missing}, stdin=None)
        self.assertEqual(r.err, "vlk: failed to read the file specified in VELKIN_CONFIG_PATH: " + missing
                         + ": No such file or directory (os error 2)\n")
        self.assertEqual((r.out, r.status), ("foo lower\n", 0))
        r = self.vlk("--no-messages", "lower", "a.txt", env={"VELKIN_CONFIG_PATH": missing}, stdin=None)
        self.assertEqual((r.out, r.err, r.status), ("foo lower\n", "", 0))
        # --no-config on the command line: the file is never read.
        r = self.run_with(b"-n\n\xff\n", "--no-config", "lower", "a.txt")
        self.assertEqual((r.out, r.err, r.status), ("foo lower\n", "", 0))


class Defaults(TreeTest):
    files = {"a.txt": "foo one\nbar\n", "d/b.txt": "foo two\n", "pats": "bar\r\n\nzzz\n"}

    def test_names_and_numbers_when_piped(self):
        cases = [
            (["foo", "a.txt"], None, "foo one\n"),
            (["foo", "a.txt", "d/b.txt"], None, "a.txt:foo one\nd/b.txt:foo two\n"),
            (["foo", "d"], None, "d/b.txt:foo two\n"),
            (["foo", "./d"], None, "./d/b.txt:foo two\n"),
            (["-I", "foo", "d"], None, "foo two\n"),
            (["--column", "foo", "a.txt"], None, "1:1:foo one\n"),
            (["--vimgrep", "bar", "a.txt"], None, "a.txt:2:1:bar\n"),
            # Standard input: searched when it is a pipe or a file and no path is given.
            (["foo"], b"foo in\nno\n", "foo in\n"),
            (["-H", "foo"], b"foo in\n", "<stdin>:foo in\n"),
            (["-n", "foo", "-"], b"x\nfoo in\n", "2:foo in\n"),
            (["foo", "-", "a.txt"], b"foo in\n", "<stdin>:foo in\na.txt:foo one\n"),
        ]
        for args, stdin, want in cases:
            with self.subTest(args=args):
                r = self.vlk("--sort", "path", *args, stdin=stdin)
                self.assertEqual(r.out, want, r.err)
                self.assertEqual(r.status, 0, r.err)

    def test_no_path_and_no_readable_stdin_searches_the_tree(self):
        r = self.vlk("foo", "--sort", "path", stdin=None)
        self.assertEqual(r.out, "a.txt:foo one\nd/b.txt:foo two\n")

    def test_patterns(self):
        cases = [
            # An empty line of a pattern file is the empty pattern: it matches every line.
            (["-c", "-f", "pats", "a.txt"], None, "2\n", 0),
            (["-f", "-", "a.txt"], b"bar\n", "bar\n", 0),
            (["-e", "foo", "-e", "foo", "-c", "a.txt"], None, "1\n", 0),
            (["-f", "/dev/null", "a.txt"], None, "", 1),
            (["-S", "FOO", "a.txt"], None, "", 1),
            (["-S", "foo", "a.txt"], None, "foo one\n", 0),
            (["-i", "FOO", "a.txt"], None, "foo one\n", 0),
            (["-S", r"\Bar", "a.txt"], None, "bar\n", 0),
        ]
        for args, stdin, want, status in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, stdin=stdin)
                self.assertEqual((r.out, r.status), (want, status), r.err)

    def test_pattern_errors(self):
        cases = [
            (["-f", "-", "-f", "-", "a.txt"], "error reading -f/--file from stdin: stdin has already been consumed"),
            (["-f", "-", "foo", "-"], "error: attempted to read patterns from stdin while also searching stdin"),
            (["-f", "nonexist", "a.txt"], "nonexist: No such file or directory (os error 2)"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, stdin=b"foo\n")
                self.assertEqual((r.out, r.err, r.status), ("", "vlk: " + message + "\n", 2))


if __name__ == "__main__":
    main()
