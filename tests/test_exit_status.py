"""Exit statuses and the messages on standard error."""

import os
import stat

from harness import TreeTest, is_root, main


class ExitStatus(TreeTest):
    files = {"a.txt": "hello\n", "b.txt": "world\n", "sub/c.txt": "hello there\n"}

    def test_statuses(self):
        cases = [
            # args, status, stdout
            (["hello", "a.txt"], 0, "hello\n"),
            (["nothing", "a.txt"], 1, ""),
            (["-q", "hello", "a.txt"], 0, ""),
            (["-q", "nothing", "a.txt"], 1, ""),
            (["hello", "missing.txt", "a.txt"], 2, "a.txt:hello\n"),
            (["-q", "hello", "missing.txt", "a.txt"], 0, ""),
            (["-q", "nothing", "missing.txt", "a.txt"], 2, ""),
            # No match is possible: nothing is built, so a bad pattern is never reported.
            (["-m", "0", "(", "a.txt"], 1, ""),
            (["--files-without-match", "hello", "a.txt", "b.txt"], 0, "b.txt\n"),
            (["--files-without-match", "o", "a.txt", "b.txt"], 1, ""),
        ]
        for args, status, out in cases:
            with self.subTest(args=args):
                r = self.vlk(*args)
                self.assertEqual(r.status, status, r.err)
                self.assertEqual(r.out, out)

    def test_error_messages(self):
        cases = [
            (["hello", "missing.txt"], 2,
             "vlk: missing.txt: IO error for operation on missing.txt: No such file or directory (os error 2)\n"),
            (["--no-messages", "hello", "missing.txt"], 2, ""),
            (["(", "a.txt"], 2, None),  # the engine's error text
            (["--pre", "no-such-preprocessor-xyz", "hello"], 2,
             "vlk: no-such-preprocessor-xyz: could not find executable in PATH\n"),
            (["--no-such-flag"], 2, None),
        ]
        for args, status, err in cases:
            with self.subTest(args=args):
                r = self.vlk(*args)
                self.assertEqual(r.status, status)
                self.assertEqual(r.out, "")
                if err is None:
                    self.assertTrue(r.err.startswith("vlk: "), r.err)
                    self.assertTrue(r.err.endswith("\n"))
                else:
                    self.assertEqual(r.err, err)

    def test_pattern_error_under_each_engine(self):
        r = self.vlk("(a", "a.txt")
        self.assertEqual(r.status, 2)
        self.assertTrue(r.err.startswith("vlk: regex syntax error"), r.err)
        r = self.vlk("-P", "(a", "a.txt")
        self.assertEqual(r.status, 2)
        self.assertTrue(r.err.startswith("vlk: "))
        # A backreference needs PCRE2: the default engine says so, the hybrid mode uses it.
        r = self.vlk(r"(l)\1", "a.txt")
        self.assertEqual(r.status, 2)
        self.assertIn("Consider enabling PCRE2 with the --pcre2 flag", r.err)
        r = self.vlk("--engine", "auto", r"(l)\1", "a.txt")
        self.assertEqual((r.status, r.out, r.err), (0, "hello\n", ""))

    def test_nothing_searched_notice(self):
        notice = ("vlk: No files were searched, which means velkin probably applied a filter you "
                  "didn't expect.\nRunning with --debug will show why files are being skipped.\n")
        self.tree.write(".gitignore", "*.txt\n")
        self.tree.mkdir(".git")
        r = self.vlk("hello")
        self.assertEqual((r.status, r.out, r.err), (2, "", notice))
        # A path given on the command line never leads to the notice.
        r = self.vlk("hello", ".")
        self.assertEqual((r.status, r.out, r.err), (1, "", ""))
        # An excluded file named on the command line is still searched.
        r = self.vlk("hello", "a.txt")
        self.assertEqual((r.status, r.out), (0, "hello\n"))
        r = self.vlk("-j1", "hello")
        self.assertEqual((r.status, r.err), (2, notice))
        # The listing modes print no such notice.
        r = self.vlk("--files")
        self.assertEqual((r.status, r.out, r.err), (1, "", ""))

    def test_unreadable_file_among_matches(self):
        self.need(os.name == "posix", "POSIX permission bits")
        self.tree.write("locked.txt", "hello\n")
        os.chmod(self.tree.path("locked.txt"), 0)
        for threads in ("-j1", "-j4"):
            with self.subTest(threads=threads):
                r = self.vlk(threads, "--sort-files" if threads == "-j1" else "--no-sort-files",
                             "hello", unprivileged=True)
                self.assertEqual(r.status, 2, r.err)
                self.assertEqual(r.err, "vlk: locked.txt: Permission denied (os error 13)\n")
                self.assertEqual(sorted(r.out.splitlines()), ["a.txt:hello", "sub/c.txt:hello there"])
                r = self.vlk(threads, "-q", "hello", unprivileged=True)
                self.assertEqual(r.status, 0)
                r = self.vlk(threads, "--no-messages", "hello", unprivileged=True)
                self.assertEqual((r.status, r.err), (2, ""))

    def test_ignore_file_errors(self):
        # A broken ignore rule is an ignore notice: printed, but not an error of the run.
        self.tree.write(".ignore", "a{b\n")
        r = self.vlk("-j1", "hello")
        self.assertEqual(r.status, 0)
        self.assertTrue(r.err.startswith("vlk: "), r.err)
        self.assertIn(".ignore: line 1: error parsing glob 'a{b'", r.err)
        self.assertEqual(self.vlk("--no-ignore-messages", "hello").err, "")
        # An unreadable file is still reported under --no-ignore-messages.
        r = self.vlk("--no-ignore-messages", "hello", "missing.txt")
        self.assertEqual(r.status, 2)
        self.assertIn("missing.txt", r.err)

    def test_debug_and_trace_logging(self):
        r = self.vlk("--no-config", "--debug", "hello", "a.txt")
        self.assertIn("not reading config files because --no-config is present", r.err)
        self.assertTrue(all(line.startswith("vlk: ") for line in r.err.splitlines()), r.err)
        self.assertEqual(self.vlk("--no-config", "hello", "a.txt").err, "")
        r = self.vlk("--trace", "hello", "a.txt")
        self.assertIn("vlk: TRACE|vlk::search|", r.err)
        self.assertIn("a.txt: binary detection: ", r.err)
        r = self.vlk("--debug", "--no-messages", "hello", "missing.txt")
        self.assertIn("DEBUG|", r.err)
        self.assertNotIn("missing.txt: No such file", r.err)


class ConfigFile(TreeTest):
    files = {"a.txt": "hello\nHELLO\n"}

    def config(self, text):
        return {"VELKIN_CONFIG_PATH": self.tree.write("config", text)}

    def test_config_and_command_line(self):
        env = self.config("# comment\n\n--ignore-case\n")
        r = self.vlk("hello", "a.txt", env=env)
        self.assertEqual(r.out, "hello\nHELLO\n")
        r = self.vlk("--case-sensitive", "hello", "a.txt", env=env)
        self.assertEqual(r.out, "hello\n")
        r = self.vlk("--no-config", "hello", "a.txt", env=env)
        self.assertEqual(r.out, "hello\n")

    def test_help_and_version_ignore_a_broken_config(self):
        env = {"VELKIN_CONFIG_PATH": self.tree.path("missing-config")}
        for flag in ("-V", "--version", "-h", "--help"):
            with self.subTest(flag=flag):
                r = self.vlk(flag, env=env)
                self.assertEqual((r.status, r.err), (0, ""))
                self.assertTrue(r.out.endswith("\n") and not r.out.endswith("\n\n"))
        r = self.vlk("hello", "a.txt", env=env)
        self.assertEqual(r.status, 0)
        self.assertTrue(r.err.startswith("vlk: failed to read the file specified in VELKIN_CONFIG_PATH: "), r.err)

    def test_version_in_config_is_ignored(self):
        r = self.vlk("hello", "a.txt", env=self.config("--version\n"))
        self.assertEqual((r.status, r.out), (0, "hello\n"))

    def test_no_messages_in_config(self):
        env = self.config("--no-messages\n")
        r = self.vlk("hello", "missing.txt", env=env)
        self.assertEqual((r.status, r.err), (2, ""))


if __name__ == "__main__":
    main()
