"""End-to-end checks of what a search matches: case modes, boundaries, fixed strings,
line terminators, context and limits, binary data, encodings and multi-line search,
under both engines and through every way of reading an input."""

import json
import random

from harness import TreeTest, main

NUL_HINT = ("\n\nConsider enabling text mode with the --text flag (or -a for short). Otherwise,\n"
            "binary detection is enabled and matching a NUL byte is impossible.")
MULTILINE_HINT = ("\n\nConsider enabling multiline mode with the --multiline flag (or -U for short).\n"
                  "When multiline mode is enabled, new line characters can be matched.")


def as_bytes(s):
    return s.encode() if isinstance(s, str) else s


class Check(TreeTest):
    def check(self, cases, stdin=None):
        """Each case is (args, expected stdout); the status is 0 with output, else 1."""
        for args, want in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, stdin=stdin)
                want = as_bytes(want)
                self.assertEqual(r.stdout, want, r.err)
                self.assertEqual(r.status, 0 if want else 1, r.err)
                self.assertEqual(r.err, "")


class Matching(Check):
    files = {
        "case.txt": "foo\nFOO\nFoo\nfooA\nbar\nBAR\n\u00c9t\u00e9\n\u00e9t\u00e9\n",
        "words.txt": "foo bar\nfoobar\nbar_foo\n(foo)\nx\u00e9foo\nfoo\u00e9\n",
        "spec.txt": "a.b*c\naxbbc\n~&%\n$x\n",
        "bytes.txt": b"a\xffb\n\xc3\xbf\n",
    }

    def test_case_modes(self):
        # Smart case looks at the literals of all patterns together; the built-in engine
        # reads the parsed pattern, PCRE2 the text (a backslash hides the next character).
        cases = [
            (["-c", "foo", "case.txt"], "2\n"),
            (["-c", "-i", "foo", "case.txt"], "4\n"),
            (["-c", "-S", "foo", "case.txt"], "4\n"),
            (["-c", "-S", "Foo", "case.txt"], "1\n"),
            (["-c", "-S", "-e", "foo", "-e", "Bar", "case.txt"], "2\n"),
            (["-c", "-S", r"\x41", "case.txt"], "2\n"),
            (["-c", "-S", "-P", r"\x41", "case.txt"], "3\n"),
            (["-c", "-S", r"\p{Lu}oo", "case.txt"], "4\n"),
            (["-c", "-S", "-P", r"\p{Lu}oo", "case.txt"], "1\n"),
            (["-c", "-S", r"foo\pL", "case.txt"], "1\n"),
            (["-c", "-S", "(?i)Foo", "case.txt"], "4\n"),
            (["-c", "-S", "\u00e9t", "case.txt"], "2\n"),
            (["-c", "-S", "\u00c9t", "case.txt"], "1\n"),
            (["-c", "-S", "-P", "\u00c9t", "case.txt"], "1\n"),
            (["-c", "-i", "\u00e9T\u00c9", "case.txt"], "2\n"),
            (["-c", "-i", "-P", "\u00e9T\u00c9", "case.txt"], "2\n"),
            # -s after -i wins, and -S after -s.
            (["-c", "-i", "-s", "foo", "case.txt"], "2\n"),
            (["-c", "-s", "-S", "foo", "case.txt"], "4\n"),
        ]
        self.check(cases)

    def test_boundaries_and_fixed_strings(self):
        cases = [
            (["-w", "foo", "words.txt"], "foo bar\n(foo)\n"),
            (["-P", "-w", "foo", "words.txt"], "foo bar\n(foo)\n"),
            # Word characters are Unicode ones, unless Unicode is off.
            (["--no-unicode", "-w", "foo", "words.txt"], "foo bar\n(foo)\nx\u00e9foo\nfoo\u00e9\n"),
            (["-x", "foobar", "words.txt"], "foobar\n"),
            (["-x", "-e", "x", "-e", "foo", "case.txt"], "foo\n"),
            (["-P", "-x", "-e", "bar", "-e", "foo", "case.txt"], "foo\nbar\n"),
            # The boundaries are half ones: a pattern may start or end with a non-word byte.
            (["-w", "-o", r"\(foo\)", "words.txt"], "(foo)\n"),
            (["-o", "-w", "foo|bar", "words.txt"], "foo\nbar\nfoo\n"),
            # Fixed strings: every byte is literal, also under -i and with PCRE2.
            (["-F", "a.b*c", "spec.txt"], "a.b*c\n"),
            (["-F", "-i", "A.B*C", "spec.txt"], "a.b*c\n"),
            (["-F", "-P", "a.b*c", "spec.txt"], "a.b*c\n"),
            (["-F", "-P", "~&%", "spec.txt"], "~&%\n"),
            (["-F", "$x", "spec.txt"], "$x\n"),
            (["-F", "-x", "-e", "a.b", "-e", "~&%", "spec.txt"], "~&%\n"),
            (["a.b", "spec.txt"], "a.b*c\naxbbc\n"),
            # No pattern at all never matches; inverted, every line is a match.
            (["-c", "-f", "/dev/null", "case.txt"], ""),
            (["-c", "-v", "-f", "/dev/null", "case.txt"], "8\n"),
            (["-c", "-v", "-P", "-f", "/dev/null", "case.txt"], "8\n"),
            # The empty pattern matches every line.
            (["-c", "", "case.txt"], "8\n"),
            (["-c", "-x", "", "case.txt"], ""),
        ]
        self.check(cases)

    def test_word_lists(self):
        # Lists of words that extend and contain one another, under -i with the letters
        # whose cases differ in length (the Kelvin sign, the long s, the capital sharp s),
        # and under -w and -x: the leftmost word wins, then the first listed.
        self.tree.write("words.pat", "foo\nfoobar\nbar\nkelvin\nstra\u00dfe\n")
        self.tree.write("lines.txt", "foobar baz\n\u212aELVIN\nFoo-Bar\nbarfoo\nSTRA\u1e9eE\n"
                                     "\u017ftra\u00dfe\nxfoobarx\n")
        for engine in ([], ["-P"]):
            with self.subTest(engine=engine):
                self.check([
                    (engine + ["-o", "-F", "-f", "words.pat", "lines.txt"],
                     "foo\nbar\nbar\nfoo\nfoo\nbar\n"),
                    (engine + ["-o", "-i", "-F", "-f", "words.pat", "lines.txt"],
                     "foo\nbar\n\u212aELVIN\nFoo\nBar\nbar\nfoo\nSTRA\u1e9eE\n\u017ftra\u00dfe\nfoo\nbar\n"),
                    (engine + ["-o", "-i", "-w", "-F", "-f", "words.pat", "lines.txt"],
                     "foobar\n\u212aELVIN\nFoo\nBar\nSTRA\u1e9eE\n\u017ftra\u00dfe\n"),
                    (engine + ["-n", "-i", "-x", "-F", "-f", "words.pat", "lines.txt"],
                     "2:\u212aELVIN\n5:STRA\u1e9eE\n6:\u017ftra\u00dfe\n"),
                    (engine + ["-c", "-w", "-F", "-f", "words.pat", "lines.txt"], "1\n"),
                ])

    def test_unicode_and_invalid_bytes(self):
        # With Unicode on, "." and negated classes match whole characters only, so they
        # never match a stray byte; \xFF is the character U+00FF.
        cases = [
            (["-c", "a.b", "bytes.txt"], ""),
            (["-c", "a[^x]b", "bytes.txt"], ""),
            (["-c", "-P", "a.b", "bytes.txt"], ""),
            (["-n", r"\xFF", "bytes.txt"], "2:\u00ff\n"),
            (["-n", "-P", r"\xFF", "bytes.txt"], "2:\u00ff\n"),
            (["-n", "(?-u:\\xFF)", "bytes.txt"], b"1:a\xffb\n"),
            (["-n", "--no-unicode", "a.b", "bytes.txt"], b"1:a\xffb\n"),
        ]
        self.check(cases)

    def test_build_errors(self):
        self.tree.write("t.txt", "x\n")
        self.tree.write("long.txt", "\u00e9" * 2100 + "\n")
        cases = [
            (["a\\x00b"], 'pattern contains "\\0" but it is impossible to match' + NUL_HINT),
            (["[\\x00]"], 'pattern contains "\\0" but it is impossible to match' + NUL_HINT),
            (["[\\n]"], 'the literal "\\n" is not allowed in a regex' + MULTILINE_HINT),
            (["ab|c\\n"], 'the literal "\\n" is not allowed in a regex' + MULTILINE_HINT),
            (["-e", "foo\nbar"], 'the literal "\\n" is not allowed in a regex' + MULTILINE_HINT),
            (["-F", "-e", "foo\nbar"], 'the literal "\\n" is not allowed in a regex' + MULTILINE_HINT),
            (["--crlf", "\\r"], 'the literal "\\r" is not allowed in a regex' + MULTILINE_HINT),
            # "\r" goes first, which leaves a class of "\n" alone.
            (["--crlf", "[\\r\\n]"], 'the literal "\\n" is not allowed in a regex' + MULTILINE_HINT),
            (["--null-data", "\\x00"], 'the literal "\\0" is not allowed in a regex' + MULTILINE_HINT),
            (["--regex-size-limit", "100", "a{1000}"], "compiled regex exceeds size limit of 100"),
            # PCRE2 offsets count the wrappers around the patterns.
            (["-P", "("], "PCRE2: error compiling pattern at offset 5: missing closing parenthesis"),
            (["-P", "-w", "a("], "PCRE2: error compiling pattern at offset 23: missing closing parenthesis"),
            (["-P", "-x", "-e", "foo", "-e", "a("],
             "PCRE2: error compiling pattern at offset 30: missing closing parenthesis"),
        ]
        for args, msg in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, "t.txt")
                self.assertEqual((r.status, r.out, r.err), (2, "", "vlk: " + msg + "\n"))
        # The same patterns are fine where the byte can occur in a match.
        ok = [
            (["-a", "-c", "a\\x00b", "t.txt"], ""),
            (["-U", "-c", "[\\n]", "t.txt"], "1\n"),
            (["-c", "[\\na]", "t.txt"], ""),
            (["-c", "[\\x00-\\x01]", "t.txt"], ""),
            (["-c", "--crlf", "[\\r\\nx]", "t.txt"], "1\r\n"),
            # Within the limit as a pattern, although its reversed program (for finding
            # where a match starts) would not be.
            (["--regex-size-limit", "1M", "-c", ".+{2000}", "long.txt"], "1\n"),
        ]
        self.check(ok)

    def test_engine_auto(self):
        self.tree.write("t.txt", "ab\nac\n")
        self.check([
            (["--engine", "auto", "-o", "a(?=b)", "t.txt"], "a\n"),
            (["--engine", "auto", "(a)\\1|c$", "t.txt"], "ac\n"),
            (["--engine", "auto", "-c", "a", "t.txt"], "2\n"),
        ])
        r = self.vlk("--engine", "auto", "(", "t.txt")
        self.assertEqual(r.status, 2)
        self.assertTrue(r.err.startswith(
            "vlk: regex could not be compiled with either the default regex engine or with PCRE2.\n"), r.err)
        self.assertIn("PCRE2: error compiling pattern at offset 5: missing closing parenthesis", r.err)


class Terminators(Check):
    files = {
        "crlf.txt": b"foo\r\nbar\r\nfoo bar\r\nfoo\n",
        "nul.txt": b"foo\nbar\x00baz\x00foo2",
    }

    def test_crlf(self):
        # Under --crlf "$" and -x see the line without "\r\n", and a reported line keeps it;
        # a line ending in a bare "\n" keeps its last byte to itself.
        for engine in ([], ["-P"]):
            with self.subTest(engine=engine):
                self.check([
                    (engine + ["--crlf", "-n", "foo$", "crlf.txt"], b"1:foo\r\n4:foo\n"),
                    (engine + ["--crlf", "-x", "bar", "crlf.txt"], b"bar\r\n"),
                    (engine + ["--crlf", "-c", "-w", "bar", "crlf.txt"], b"2\r\n"),
                    (engine + ["--crlf", "-o", "bar$", "crlf.txt"], b"bar\r\nbar\r\n"),
                    (engine + ["-n", "foo$", "crlf.txt"], b"4:foo\n"),
                    (engine + ["--crlf", "-n", "-C1", "baz|bar$", "crlf.txt"],
                     b"1-foo\r\n2:bar\r\n3:foo bar\r\n4-foo\n"),
                ])
        self.check([(["--crlf", "-o", "o.", "crlf.txt"], b"oo\r\noo\r\noo\r\n")])

    def test_null_data(self):
        # Records end in NUL; "^" and "$" still see line feeds inside a record.
        for engine in ([], ["-P"]):
            with self.subTest(engine=engine):
                self.check([
                    (engine + ["--null-data", "-n", "foo", "nul.txt"], b"1:foo\nbar\x003:foo2\x00"),
                    (engine + ["--null-data", "-x", "bar", "nul.txt"], b"foo\nbar\x00"),
                    (engine + ["--null-data", "-c", "z", "nul.txt"], b"1\x00"),
                ])
        self.check([
            (["--null-data", "-c", "o.b", "nul.txt"], ""),
            # --crlf and --null-data clear each other: the last one given wins.
            (["--null-data", "--crlf", "-c", ".", "nul.txt"], b"2\r\n"),
            (["--crlf", "--null-data", "-c", ".", "nul.txt"], b"3\x00"),
        ])


class ContextAndLimits(Check):
    files = {
        "mm.txt": "a1\na2\nb\na3\nc\n",
        "ten.txt": "".join("line%d%s\n" % (i, " hit" if i in (2, 8) else "") for i in range(1, 11)),
    }

    def test_context(self):
        self.check([
            (["-n", "-B1", "hit", "ten.txt"], "1-line1\n2:line2 hit\n--\n7-line7\n8:line8 hit\n"),
            (["-n", "-A1", "hit", "ten.txt"], "2:line2 hit\n3-line3\n--\n8:line8 hit\n9-line9\n"),
            (["-n", "-C2", "hit", "ten.txt"],
             "1-line1\n2:line2 hit\n3-line3\n4-line4\n--\n6-line6\n7-line7\n8:line8 hit\n9-line9\n10-line10\n"),
            (["-n", "-C3", "hit", "ten.txt"],
             "1-line1\n2:line2 hit\n3-line3\n4-line4\n5-line5\n6-line6\n7-line7\n8:line8 hit\n"
             "9-line9\n10-line10\n"),
            (["-n", "-B1", "--no-context-separator", "hit", "ten.txt"],
             "1-line1\n2:line2 hit\n7-line7\n8:line8 hit\n"),
            (["-n", "-v", "-A1", "line[1-9]$", "ten.txt"], "2:line2 hit\n3-line3\n--\n8:line8 hit\n9-line9\n10:line10\n"),
            (["-n", "--passthru", "hit", "ten.txt"],
             "".join("%d%s%s\n" % (i, ":" if i in (2, 8) else "-", "line%d%s" % (i, " hit" if i in (2, 8) else ""))
                     for i in range(1, 11))),
        ])

    def test_limits(self):
        # Past the limit, the owed after-context is context, even a line that matches.
        self.check([
            (["-n", "-m1", "-A2", "a", "mm.txt"], "1:a1\n2-a2\n3-b\n"),
            (["-P", "-n", "-m1", "-A2", "a", "mm.txt"], "1:a1\n2-a2\n3-b\n"),
            (["-n", "-v", "-m1", "-A2", "b", "mm.txt"], "1:a1\n2-a2\n3-b\n"),
            (["-n", "-m2", "a", "mm.txt"], "1:a1\n2:a2\n"),
            (["-n", "-v", "-m2", "a", "mm.txt"], "3:b\n5:c\n"),
            (["-c", "-m2", "a", "mm.txt"], "2\n"),
            (["-n", "-m0", "a", "mm.txt"], ""),
        ])

    def test_stop_on_nonmatch(self):
        for engine in ([], ["-P"]):
            with self.subTest(engine=engine):
                self.check([
                    (engine + ["-n", "--stop-on-nonmatch", "a", "mm.txt"], "1:a1\n2:a2\n"),
                    (engine + ["-n", "--stop-on-nonmatch", "-A1", "a", "mm.txt"], "1:a1\n2:a2\n3-b\n"),
                    (engine + ["-n", "-v", "--stop-on-nonmatch", "b", "mm.txt"], "1:a1\n2:a2\n"),
                    (engine + ["-n", "--stop-on-nonmatch", "b", "mm.txt"], "3:b\n"),
                ])


class ReadingPaths(TreeTest):
    """A text input gives the same output whether it is mapped, read or piped."""

    def setUp(self):
        super().setUp()
        rnd = random.Random(7)
        words = ["alpha", "beta", "gamma", "delta", "needle", "x", "", "Needle", "foo_bar", "\u00e9t\u00e9"]
        lines = []
        for i in range(6000):
            if i % 997 == 5:
                n = rnd.randrange(20000, 90000)  # lines longer than the first buffer fill
            else:
                n = rnd.randrange(0, 12)
            lines.append(" ".join(rnd.choice(words) for _ in range(n)))
        self.data = "\n".join(lines).encode()  # no final terminator
        self.tree.write("big.txt", self.data)
        self.tree.write("big_crlf.txt", self.data.replace(b"\n", b"\r\n"))
        # Every third line ends in a bare "\n", the others in "\r\n".
        mixed = self.data.split(b"\n")
        self.mixed = b"".join(l + (b"\n" if i % 3 == 0 else b"\r\n") for i, l in enumerate(mixed[:-1])) + mixed[-1]
        self.tree.write("big_mixed.txt", self.mixed)

    def test_mmap_read_and_stdin_agree(self):
        cases = [
            ["-n", "needle"], ["-n", "-i", "needle"], ["-c", "-v", "x"], ["-n", "-B2", "-A1", "gamma delta"],
            ["-b", "-C3", "^needle"], ["-n", "-m3", "-A5", "beta"], ["-v", "-n", "-C1", "a"], ["-o", "-b", "\u00e9t\u00e9"],
            ["-n", "-w", "x"], ["-x", "-n", ""], ["--passthru", "-n", "Needle$"], ["-n", "-U", "beta\ngamma"],
            ["-n", "-U", "-v", "needle\n"], ["-c", "--count-matches", "a"], ["-n", "--column", "x x x"],
            ["-n", "-P", "-B1", "(?<=alpha )beta"], ["-n", "-P", "-v", "-m4", "e"], ["-n", "-U", "-P", "x\nx"],
            ["-n", "--crlf", "-A1", "needle$"], ["--stop-on-nonmatch", "-n", "alpha"],
            ["--crlf", "-n", "-m3", "-A5", "^$"], ["-n", "-v", "-m4", "-A3", "--stop-on-nonmatch", "a"],
            ["--crlf", "-c", "-v", "\\B"], ["--crlf", "-n", "-w", "x$"], ["-c", "-w", ""],
            ["--crlf", "--count-matches", "\\b"], ["-n", "-m2", "-A4", "alpha"],
        ]
        # Where the two engines read the pattern alike, PCRE2 gives the same output too.
        both_engines = [
            ["--crlf", "-n", "-m3", "-A5", "^$"], ["-n", "-v", "-m4", "-A3", "--stop-on-nonmatch", "a"],
            ["--crlf", "-c", "-v", "\\B"], ["-c", "-w", ""], ["-n", "-m2", "-A4", "alpha"],
            ["--crlf", "-c", "-v", "^$"],
        ]
        files = {"big.txt": self.data, "big_crlf.txt": self.data.replace(b"\n", b"\r\n"),
                 "big_mixed.txt": self.mixed}
        for args in cases + [["-P"] + a for a in both_engines]:
            for name, data in files.items():
                with self.subTest(args=args, file=name):
                    mapped = self.vlk("--mmap", *args, name)
                    read = self.vlk("--no-mmap", *args, name)
                    piped = self.vlk(*args, "-", stdin=data)
                    self.assertEqual(mapped.err, "")
                    self.assertIn(mapped.status, (0, 1))
                    self.assertEqual((read.status, read.stdout), (mapped.status, mapped.stdout))
                    self.assertEqual((piped.status, piped.stdout), (mapped.status, mapped.stdout))
                    if args[0] == "-P":
                        builtin = self.vlk("--mmap", *args[1:], name)
                        self.assertEqual((builtin.status, builtin.stdout), (mapped.status, mapped.stdout))


class BinaryData(Check):
    def test_nul_after_the_first_fill(self):
        # A NUL beyond the first 64 KiB: walked, the search stops at it after reporting
        # what came before; named and read, it is converted and the notice replaces the
        # next match; named and mapped, only reported lines are checked for it.
        big = b"foo first\n" + b"x" * 70000 + b"\nfoo second\nab\x00cd\nfoo third\n"
        self.tree.write("big.bin", big)
        warn = 'big.bin: WARNING: stopped searching binary file after match (found "\\0" byte around offset 70024)\n'
        self.check([
            (["-n", "foo"], "big.bin:1:foo first\n" + warn),
            (["--no-mmap", "-n", "foo", "big.bin"],
             '1:foo first\nbinary file matches (found "\\0" byte around offset 70024)\n'),
            (["--mmap", "-n", "foo", "big.bin"], "1:foo first\n3:foo second\n5:foo third\n"),
            (["--mmap", "-n", "ab", "big.bin"], 'binary file matches (found "\\0" byte around offset 70024)\n'),
            (["-a", "-c", "foo", "big.bin"], "3\n"),
            (["--binary", "-c", "foo"], "big.bin:3\n"),
        ])
        self.check([(["-n", "foo", "-"], '1:foo first\nbinary file matches (found "\\0" byte around offset 70024)\n')],
                   stdin=big)

    def test_detection_switched_off(self):
        self.tree.write("z.bin", b"one\x00two\nthree\n")
        self.check([
            (["-a", "two", "z.bin"], b"one\x00two\n"),
            (["--text", "-c", "o", "."], "./z.bin:1\n"),
            (["--null-data", "-c", "t", "z.bin"], b"1\x00"),
            (["-c", "t", "z.bin"], "2\n"),
            (["-c", "o", "."], ""),
        ])


class Encodings(Check):
    files = {
        "u16le.txt": b"\xff\xfe" + "h\u00e9llo w\u00f6rld\nsecond line\n".encode("utf-16-le"),
        "u16be.txt": b"\xfe\xff" + "h\u00e9llo w\u00f6rld\nsecond line\n".encode("utf-16-be"),
        "u8bom.txt": b"\xef\xbb\xbfhello\n\xff bad\n",
        "latin1.txt": "caf\u00e9 cr\u00e8me\n".encode("latin-1"),
        "sjis.txt": "\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8\n".encode("shift_jis"),
        "two.txt": b"\xff\xfe",
        "three.txt": b"\xff\xfeA",
        "dbl.txt": b"\xff\xfe\xff\xfe" + "x\n".encode("utf-16-le"),
        "plain16.txt": "hi\n".encode("utf-16-le"),
    }

    def test_byte_order_marks(self):
        # Offsets and lines are those of the UTF-8 text that the transcoder produces.
        u16 = "1:0:h\u00e9llo w\u00f6rld\n2:14:second line\n"
        for mmap in ("--mmap", "--no-mmap"):
            with self.subTest(mmap=mmap):
                self.check([
                    ([mmap, "-n", "-b", ".", "u16le.txt"], u16),
                    ([mmap, "-n", "-b", ".", "u16be.txt"], u16),
                    ([mmap, "-n", "-b", ".", "u8bom.txt"], b"1:0:hello\n2:6:\xff bad\n"),
                    ([mmap, "-c", "", "two.txt"], ""),
                    ([mmap, "", "three.txt"], "\ufffd\n"),
                    ([mmap, "-n", "x", "dbl.txt"], "1:x\n"),
                    ([mmap, "-E", "none", ".", "u8bom.txt"], b"\xef\xbb\xbfhello\n\xff bad\n"),
                    ([mmap, "-c", "hi", "plain16.txt"], ""),
                    ([mmap, "-E", "utf-16le", "-c", "hi", "plain16.txt"], "1\n"),
                ])
        # Without sniffing the UTF-16 bytes are searched as they are: mapped, the NULs stay
        # inside the lines; read, each NUL ends a line.
        self.check([
            (["--mmap", "-E", "none", "-c", ".", "u16le.txt"], "3\n"),
            (["--no-mmap", "-E", "none", "-c", ".", "u16le.txt"], "20\n"),
        ])
        self.check([(["-n", "w\u00f6r", "-"], "1:h\u00e9llo w\u00f6rld\n")],
                   stdin=self.files["u16le.txt"])

    def test_labels(self):
        self.check([
            (["-E", "latin1", "caf.", "latin1.txt"], "caf\u00e9 cr\u00e8me\n"),
            (["-E", "iso-8859-1", "-o", "cr.me", "latin1.txt"], "cr\u00e8me\n"),
            (["-E", "shift_jis", "\u30c6\u30ad", "sjis.txt"], "\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8\n"),
            (["-E", " UTF8\t", "-c", ".", "u16le.txt"], "2\n"),
            (["-E", "utf-8", "-c", "\ufffd", "u8bom.txt"], "1\n"),
            (["-c", "\ufffd", "u8bom.txt"], ""),
        ])
        for label in ("foo", "utf 8", "", "replacement", "abcdefghijklmnopqrst", " Latin9x "):
            with self.subTest(label=label):
                r = self.vlk("-E", label, "x", "latin1.txt")
                self.assertEqual((r.status, r.out), (2, ""))
                self.assertEqual(r.err, "vlk: error parsing flag -E: quenn config error: unknown encoding: "
                                 + label + "\n")


class Multiline(Check):
    files = {
        "m.txt": "xa\nya\nz\nwa\n",
        "m2.txt": "ab\ncd\nef\n",
        "v.txt": "l1 foo\nl2\nl3 bar\nl4\nl5\nl6 x\nl7\n",
    }

    def test_matches_span_lines(self):
        for engine in ([], ["-P"]):
            with self.subTest(engine=engine):
                self.check([
                    (engine + ["-U", "-n", "b\\nc", "m2.txt"], "1:ab\n2:cd\n"),
                    (engine + ["-U", "-n", "b\\n", "m2.txt"], "1:ab\n"),
                    (engine + ["-U", "-o", "-n", "b\\nc", "m2.txt"], "1:b\n2:c\n"),
                    (engine + ["-U", "-c", "b\\nc", "m2.txt"], "1\n"),
                    (engine + ["-U", "-n", "-m1", "(?s)a.", "m.txt"], "1:xa\n"),
                    (engine + ["-U", "-n", "-A1", "xa\\n", "m.txt"], "1:xa\n2-ya\n"),
                ])
        self.check([
            (["-U", "--multiline-dotall", "-o", "b.c", "m2.txt"], "b\nc\n"),
            (["-U", "-o", "b.c", "m2.txt"], ""),
            (["-U", "-n", "a", "m.txt"], "1:xa\n2:ya\n4:wa\n"),
            (["-U", "-n", "-P", "\\Afoo|l2", "v.txt"], "2:l2\n"),
        ])
        # Consecutive matching lines merge into one event.
        r = self.vlk("-U", "--json", "a\\ny", "m.txt")
        self.assertIn('"lines":{"text":"xa\\nya\\n"},"line_number":1,"absolute_offset":0,'
                      '"submatches":[{"match":{"text":"a\\ny"},"start":1,"end":4}]', r.out)

    def test_inverted(self):
        for engine in ([], ["-P"]):
            with self.subTest(engine=engine):
                self.check([
                    (engine + ["-U", "-v", "-n", "foo\\nl2\\nl3", "v.txt"], "4:l4\n5:l5\n6:l6 x\n7:l7\n"),
                    (engine + ["-U", "-v", "-n", "-A1", "-B1", "(?s)l4.*l6", "v.txt"],
                     "1:l1 foo\n2:l2\n3:l3 bar\n4-l4\n--\n6-l6 x\n7:l7\n"),
                    (engine + ["-U", "-v", "-n", "--passthru", "foo\\nl2", "v.txt"],
                     "1-l1 foo\n2-l2\n3:l3 bar\n4:l4\n5:l5\n6:l6 x\n7:l7\n"),
                    (engine + ["-U", "-v", "-m2", "-n", "l2\\n", "v.txt"], "1:l1 foo\n3:l3 bar\n"),
                    (engine + ["-U", "-v", "-n", "\\z", "v.txt"],
                     "1:l1 foo\n2:l2\n3:l3 bar\n4:l4\n5:l5\n6:l6 x\n7:l7\n"),
                ])
        # The first alternative passes over line 1, so the match across the break is
        # never seen and line 2 counts as not matching.
        self.check([(["-U", "-v", "-n", "aaa|bbb\\nccc", "-"], "2:ccc\n3:ddd\n")], stdin=b"aaa bbb\nccc\nddd\n")


class Replacement(Check):
    files = {"a.txt": "a\n", "d.txt": "2024-05\n"}

    def test_capture_references(self):
        # Group 1 (named w) holds "a", group 2 takes no part in the match.
        table = [
            ("$$", "$"), ("x$$y", "x$y"), ("$$$1", "$a"), ("$1", "a"), ("${1}", "a"), ("$w", "a"),
            ("${w}", "a"), ("$0", "a"), ("$001", "a"), ("$2", ""), ("$9", ""), ("$v", ""), ("$1x", ""),
            ("${1}x", "ax"), ("$w-z", "a-z"), ("$", "$"), ("$-", "$-"), ("$ 1", "$ 1"), ("${w", "${w"),
            ("${}", "${}"), ("${w-z}", "${w-z}"), ("$4294967295", ""), ("$4294967296", ""),
        ]
        for engine, pattern in (([], "(?P<w>a)(b)?"), (["-P"], "(?<w>a)(b)?")):
            for replacement, want in table:
                with self.subTest(engine=engine, replacement=replacement):
                    r = self.vlk(*engine, "-r", replacement, pattern, "a.txt")
                    self.assertEqual((r.status, r.out, r.err), (0, want + "\n", ""))
        self.check([
            (["-r", "$month/$year", "(?P<year>\\d+)-(?P<month>\\d+)", "d.txt"], "05/2024\n"),
            (["-P", "-r", "$month/$year", "(?<year>\\d+)-(?<month>\\d+)", "d.txt"], "05/2024\n"),
            # An empty match right after a match is skipped.
            (["-r", "X", "a*", "-"], "X\n"),
            (["-r", "X", "", "-"], "XaXaXaX\n"),
        ], stdin=b"aaa\n")


class MatchPositions(Check):
    """Where matches lie inside reported lines, as -o, --vimgrep, --column and -r show them:
    both engines find them where the line search did."""
    files = {"loops.txt": "abab\nabc def\n", "edges.txt": "a\n\nb\n"}

    def test_zero_width_alternatives_in_loops(self):
        # An empty iteration of the preferred zero-width branch ends the match.
        for engine in ([], ["-P"]):
            with self.subTest(engine=engine):
                self.check([
                    (engine + ["-o", "(?:^|ab)+", "loops.txt"], "\nab\n\n"),
                    (engine + ["--vimgrep", "(?:^|ab)+", "loops.txt"],
                     "loops.txt:1:1:abab\nloops.txt:1:3:abab\nloops.txt:2:1:abc def\n"),
                    (engine + ["-r", "<$0>", "(?:^|ab)+", "loops.txt"], "<>ab<ab>\n<>abc def\n"),
                    (engine + ["-o", "--column", "\\w(?:\\B|\\w)+", "loops.txt"],
                     "1:1:a\n1:2:b\n1:3:a\n2:1:a\n2:2:b\n2:5:d\n2:6:e\n"),
                ])
                r = self.vlk(*engine, "--json", "(?:^|ab)+", "loops.txt")
                first = [json.loads(l) for l in r.out.splitlines()][1]["data"]
                self.assertEqual([(m["start"], m["end"]) for m in first["submatches"]], [(0, 0), (2, 4)])

    def test_anchors_at_the_edges_of_lines(self):
        # The empty line 2 starts right after the terminator of line 1.
        for engine in ([], ["-P"]):
            with self.subTest(engine=engine):
                self.check([
                    (engine + ["-r", "X", "^", "edges.txt"], "Xa\nX\nXb\n"),
                    (engine + ["-r", "X", "$", "edges.txt"], "aX\nX\nbX\n"),
                    (engine + ["--vimgrep", "-x", "", "edges.txt"], "edges.txt:2:1:\n"),
                    (engine + ["--vimgrep", "^$", "edges.txt"], "edges.txt:2:1:\n"),
                    (engine + ["--vimgrep", "\\B", "edges.txt"], "edges.txt:2:1:\n"),
                    (engine + ["-r", "X", "\\b", "edges.txt"], "XaX\nXbX\n"),
                    (engine + ["--crlf", "-r", "X", "^$", "-"], "X\r\n"),
                ], stdin=b"a\r\n\r\n")


class Pcre2Failures(TreeTest):
    def test_match_limit_ends_the_input(self):
        # The error ends the search of that input only; the other input is searched.
        self.tree.write("bad.txt", "a" * 50000 + "\nok line\n")
        self.tree.write("good.txt", "ok line\n")
        r = self.vlk("-P", "-j1", "--sort", "path", "ok|(a+)+b", "bad.txt", "good.txt")
        self.assertEqual(r.status, 2)
        self.assertEqual(r.out, "good.txt:ok line\n")
        self.assertTrue(r.err.startswith("vlk: bad.txt: PCRE2: error matching: "), r.err)


if __name__ == "__main__":
    main()
