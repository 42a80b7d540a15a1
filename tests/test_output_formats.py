"""End-to-end checks of what vlk writes for its output formats: the standard line layout,
summaries, JSON Lines, file lists, colours, hyperlinks, replacement and statistics."""

import json
import os
import re

from harness import TreeTest, main

ESC = "\x1b"
PATH = ESC + "[0m" + ESC + "[36m"  # default path style
LINE = ESC + "[0m" + ESC + "[32m"  # default line-number style
MATCH = ESC + "[0m" + ESC + "[1m" + ESC + "[31m"  # default match style
PLAIN = ESC + "[0m"  # an empty style, and the reset after each styled piece
R = ESC + "[0m"

A = "alpha one\nbeta two\ngamma three\nfoo bar foo\ndelta\nepsilon foo\nzeta\neta\ntheta foo\n"
B = "nothing here\nfoo once\n"


class Layout(TreeTest):
    """One input per case, so the output order is fixed."""

    files = {
        "a.txt": A,
        "b.txt": B,
        "c.txt": "no match\n",
        "t.txt": "   indented foo\n\tfoo tab\nbanana\n",
        "six.txt": "abcdef\n",
        "l11.txt": "abcdefghij\n",
        "ws.txt": "  abcdefgh\n",
        "crlf.txt": b"foo a\r\nbar\r\nfoo b\n",
        "nd.txt": b"foo a\x00bar\x00foo\nb\x00",
        "m.txt": "l1\nl2 start\nl3 mid\nl4 end x\nl5\n",
    }

    def check_table(self, cases):
        for args, want in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, stdin=None)
                want_b = want.encode() if isinstance(want, str) else want
                self.assertEqual(r.stdout, want_b, r.err)
                self.assertEqual(r.status, 0 if want_b else 1, r.err)

    def test_prelude_fields(self):
        self.check_table([
            (["foo", "a.txt"], "foo bar foo\nepsilon foo\ntheta foo\n"),
            (["-n", "foo", "a.txt"], "4:foo bar foo\n6:epsilon foo\n9:theta foo\n"),
            (["--column", "foo", "a.txt"], "4:1:foo bar foo\n6:9:epsilon foo\n9:7:theta foo\n"),
            (["-b", "foo", "a.txt"], "31:foo bar foo\n49:epsilon foo\n70:theta foo\n"),
            (["-H", "-n", "--column", "-b", "foo", "b.txt"], "b.txt:2:1:13:foo once\n"),
            (["-H", "foo", "b.txt"], "b.txt:foo once\n"),
            (["-H", "-N", "--null", "foo", "b.txt"], "b.txt\x00foo once\n"),
            (["-H", "-n", "--null", "foo", "b.txt"], "b.txt\x002:foo once\n"),
            (["-n", "-b", "-C1", "--column", "foo", "b.txt"], "1-0-nothing here\n2:1:13:foo once\n"),
            (["-H", "-n", "-C1", "--field-match-separator", "=>", "--field-context-separator", r"\t", "foo",
              "b.txt"], "b.txt\t1\tnothing here\nb.txt=>2=>foo once\n"),
            (["-n", "--field-match-separator", "", "foo", "b.txt"], "2foo once\n"),
            (["--heading", "-H", "-n", "foo", "b.txt"], "b.txt\n2:foo once\n"),
            (["--heading", "-H", "--null", "foo", "b.txt"], "b.txt\x00foo once\n"),
        ])

    def test_context(self):
        self.check_table([
            (["-n", "-C1", "foo", "a.txt"],
             "3-gamma three\n4:foo bar foo\n5-delta\n6:epsilon foo\n7-zeta\n8-eta\n9:theta foo\n"),
            (["-A1", "foo", "a.txt"], "foo bar foo\ndelta\nepsilon foo\nzeta\n--\ntheta foo\n"),
            (["-A1", "--no-context-separator", "foo", "a.txt"],
             "foo bar foo\ndelta\nepsilon foo\nzeta\ntheta foo\n"),
            (["-A1", "--context-separator", "", "foo", "a.txt"],
             "foo bar foo\ndelta\nepsilon foo\nzeta\n\ntheta foo\n"),
            (["-A1", "--context-separator", r"\x7F", "foo", "a.txt"],
             "foo bar foo\ndelta\nepsilon foo\nzeta\n\x7f\ntheta foo\n"),
            # Past the limit, a matching line of the owed after-context is still a match.
            (["-m1", "-A2", "-n", "foo", "a.txt"], "4:foo bar foo\n5-delta\n6-epsilon foo\n"),
            (["--passthru", "-n", "foo", "b.txt"], "1-nothing here\n2:foo once\n"),
            (["--passthru", "-A1", "foo", "b.txt"], "foo once\n"),
        ])

    def test_only_matching_vimgrep_trim_replace(self):
        self.check_table([
            (["-o", "-n", "foo", "a.txt"], "4:foo\n4:foo\n6:foo\n9:foo\n"),
            (["-o", "-b", "o", "b.txt"], "1:o\n14:o\n15:o\n17:o\n"),
            (["-o", "--column", "o", "b.txt"], "1:2:o\n2:2:o\n2:3:o\n2:5:o\n"),
            # Inverted lines hold no matches, so they print whole.
            (["-o", "-v", "foo", "b.txt"], "nothing here\n"),
            (["-o", "", "c.txt"], "\n" * 9),
            (["--vimgrep", "foo", "a.txt"],
             "a.txt:4:1:foo bar foo\na.txt:4:9:foo bar foo\na.txt:6:9:epsilon foo\na.txt:9:7:theta foo\n"),
            (["--vimgrep", "-A1", "foo", "b.txt", "c.txt"], "b.txt:2:1:foo once\n"),
            (["--vimgrep", "--heading", "foo", "b.txt"], "b.txt:2:1:foo once\n"),
            (["--vimgrep", "-N", "foo", "b.txt"], "b.txt:1:foo once\n"),
            (["--trim", "foo", "t.txt"], "indented foo\nfoo tab\n"),
            (["--trim", "-o", "foo", "t.txt"], "foo\nfoo\n"),
            (["-r", "X", "a", "t.txt"], "\tfoo tXb\nbXnXnX\n"),
            (["-r", "$0$0", "-o", "an", "t.txt"], "anan\nanan\n"),
            (["-r", "[$1]", "(a)(n)?", "t.txt"], "\tfoo t[a]b\nb[a][a][a]\n"),
            (["-r", "${1}x", "(a)", "t.txt"], "\tfoo taxb\nbaxnaxnax\n"),
            (["-r", "$1x", "(a)", "t.txt"], "\tfoo tb\nbnn\n"),
            (["-r", "$$1", "(a)", "t.txt"], "\tfoo t$1b\nb$1n$1n$1\n"),
            (["-r", "", "a", "t.txt"], "\tfoo tb\nbnn\n"),
            (["-v", "-r", "X", "-C1", "foo", "b.txt"], "nothing here\nX once\n"),
        ])

    def test_long_lines(self):
        self.check_table([
            (["-M", "10", "j", "l11.txt"], "[Omitted long matching line]\n"),
            (["-M", "10", "--column", "j", "l11.txt"], "1:10:[Omitted long line with 1 matches]\n"),
            (["-M", "10", "j", "-N", "--color", "always", "--colors", "line:none", "l11.txt"],
             "[Omitted long line with 1 matches]\n"),
            (["-M", "0", "j", "l11.txt"], "abcdefghij\n"),
            (["-M", "3", "--max-columns-preview", "ef", "six.txt"], "abc [... omitted end of long line]\n"),
            (["-M", "3", "--max-columns-preview", "--column", "bc", "six.txt"], "1:2:abc [... 0 more matches]\n"),
            (["-M", "3", "--max-columns-preview", "--column", "ef", "six.txt"], "1:5:abc [... 1 more match]\n"),
            (["-M", "3", "--max-columns-preview", "-o", "bcdef", "six.txt"], "bcd [... 0 more matches]\n"),
            (["-M", "3", "-o", "bcdef", "six.txt"], "[Omitted long matching line]\n"),
            (["-M", "10", "--trim", "h", "ws.txt"], "abcdefgh\n"),
            (["-M", "2", "-B1", "-n", "mid", "m.txt"], "2-[Omitted long context line]\n3:[Omitted long matching line]\n"),
        ])

    def test_line_terminators(self):
        self.check_table([
            (["--crlf", "foo", "crlf.txt"], b"foo a\r\nfoo b\n"),
            (["--crlf", "-o", "a$", "crlf.txt"], b"a\r\n"),
            (["--crlf", "-r", "X", "foo", "crlf.txt"], b"X a\r\nX b\n"),
            (["--crlf", "--color", "always", "foo", "crlf.txt"],
             (MATCH + "foo" + R + " a\r\n" + MATCH + "foo" + R + " b\r\n").encode()),
            (["--null-data", "foo", "nd.txt"], b"foo a\x00foo\nb\x00"),
            (["--null-data", "-n", "-H", "foo", "nd.txt"], b"nd.txt:1:foo a\x00nd.txt:3:foo\nb\x00"),
            (["--null-data", "-A1", "foo", "nd.txt"], b"foo a\x00bar\x00foo\nb\x00"),
        ])

    def test_multi_line(self):
        pat = r"start\nl3 mid\nl4"
        self.check_table([
            (["-U", "-n", pat, "m.txt"], "2:l2 start\n3:l3 mid\n4:l4 end x\n"),
            (["-U", "-n", "-o", pat, "m.txt"], "2:start\n3:l3 mid\n4:l4\n"),
            (["-U", "-n", "--column", "-b", "-o", pat, "m.txt"], "2:4:6:start\n3:4:6:l3 mid\n4:4:6:l4\n"),
            (["-U", "--vimgrep", pat, "m.txt"], "m.txt:2:4:l2 start\n"),
            (["-U", "-c", r"l\d", "m.txt"], "5\n"),
        ])

    def test_colors(self):
        self.check_table([
            (["--color", "always", "-H", "-n", "foo", "b.txt"],
             PATH + "b.txt" + R + ":" + LINE + "2" + R + ":" + MATCH + "foo" + R + " once\n"),
            (["--color", "always", "--heading", "-H", "foo", "b.txt"],
             PATH + "b.txt" + R + "\n" + MATCH + "foo" + R + " once\n"),
            (["--color", "always", "-c", "-H", "foo", "b.txt"], PATH + "b.txt" + R + ":1\n"),
            (["--color", "always", "--column", "-b", "foo", "b.txt"],
             LINE + "2" + R + ":" + PLAIN + "1" + R + ":" + PLAIN + "13" + R + ":" + MATCH + "foo" + R + " once\n"),
            (["--color", "always", "--colors", "match:style:nobold", "foo", "b.txt"],
             PLAIN + ESC + "[31mfoo" + R + " once\n"),
            (["--color", "always", "--colors", "match:none", "--colors", "match:fg:blue", "foo", "b.txt"],
             PLAIN + ESC + "[34mfoo" + R + " once\n"),
            (["--color", "always", "--colors", "match:fg:0x10", "foo", "b.txt"],
             MATCH[:-5] + ESC + "[38;5;16mfoo" + R + " once\n"),
            (["--color", "always", "--colors", "match:fg:10,20,30", "foo", "b.txt"],
             MATCH[:-5] + ESC + "[38;2;10;20;30mfoo" + R + " once\n"),
            (["--color", "always", "--colors", "match:style:intense", "foo", "b.txt"],
             MATCH[:-5] + ESC + "[38;5;9mfoo" + R + " once\n"),
            (["--color", "always", "--colors", "match:bg:blue", "foo", "b.txt"],
             MATCH + ESC + "[44mfoo" + R + " once\n"),
            (["--color", "always", "--colors", "PATH:FG:Magenta", "-H", "-N", "foo", "b.txt"],
             PLAIN + ESC + "[35mb.txt" + R + ":" + MATCH + "foo" + R + " once\n"),
            (["--color", "always", "--colors", "highlight:bg:yellow", "foo", "b.txt"],
             PLAIN + ESC + "[43m" + MATCH + "foo" + PLAIN + ESC + "[43m once" + R + "\n"),
            # Inverted: the context line (the one that matches) is coloured, never highlighted.
            (["--color", "always", "--colors", "highlight:bg:yellow", "-v", "-C1", "foo", "b.txt"],
             "nothing here\n" + MATCH + "foo" + R + " once\n"),
            (["--color", "always", "--vimgrep", "-n", "o", "c.txt"],
             PATH + "c.txt" + R + ":" + LINE + "1" + R + ":" + PLAIN + "2" + R + ":n" + MATCH + "o" + R
             + " match\n"),
            (["--color", "never", "foo", "b.txt"], "foo once\n"),
            (["--color", "always", "--files", "c.txt"], PATH + "c.txt" + R + "\n"),
        ])

    def test_hyperlinks(self):
        b_abs = os.path.realpath(self.tree.path("b.txt"))
        link = lambda uri: ESC + "]8;;" + uri + ESC + "\\"
        end = ESC + "]8;;" + ESC + "\\"
        nocolor = ["--color", "always", "--colors", "path:none", "--colors", "line:none", "--colors", "match:none"]
        self.check_table([
            (nocolor + ["--hyperlink-format", "grep+", "-H", "-n", "foo", "b.txt"],
             link("grep+://" + b_abs + ":2") + PLAIN + "b.txt" + R + ":" + PLAIN + "2" + R + end + ":foo once\n"),
            (nocolor + ["--hyperlink-format", "vscode", "-H", "-n", "foo", "b.txt"],
             link("vscode://file" + b_abs + ":2:1") + PLAIN + "b.txt" + R + ":" + PLAIN + "2" + R + end
             + ":foo once\n"),
            (nocolor + ["--hyperlink-format", "x://{{{path}}}", "-H", "foo", "b.txt"],
             link("x://{" + b_abs + "}") + PLAIN + "b.txt" + R + end + ":foo once\n"),
            # A template without {line} links only the heading.
            (nocolor + ["--hyperlink-format", "default", "--heading", "-H", "-n", "foo", "b.txt"],
             link("file://" + b_abs) + PLAIN + "b.txt" + R + end + "\n" + PLAIN + "2" + R + ":foo once\n"),
            (nocolor + ["--hyperlink-format", "grep+", "-l", "foo", "b.txt"],
             link("grep+://" + b_abs + ":1") + PLAIN + "b.txt" + R + end + "\n"),
            (nocolor + ["--hyperlink-format", "grep+", "--files", "b.txt"],
             link("grep+://" + b_abs + ":1") + PLAIN + "b.txt" + R + end + "\n"),
            (nocolor + ["--hyperlink-format", "none", "-H", "foo", "b.txt"], PLAIN + "b.txt" + R + ":foo once\n"),
            (["--hyperlink-format", "grep+", "--files", "b.txt"], "b.txt\n"),
        ])

    def test_binary_notices(self):
        self.tree.write("bin/b1", b"foo one\nbar\x00baz\nfoo two\n")
        big = b"foo first\n" + b"filler line\n" * 10000 + b"bin\x00here\nfoo after\n"
        self.tree.write("big/q.bin", big)
        off = str(big.index(b"\x00"))
        self.check_table([
            (["foo", "bin/b1"], 'binary file matches (found "\\0" byte around offset 11)\n'),
            (["-H", "foo", "bin/b1"], 'bin/b1: binary file matches (found "\\0" byte around offset 11)\n'),
            (["--binary", "foo", "bin"], 'bin/b1: binary file matches (found "\\0" byte around offset 11)\n'),
            (["foo", "bin"], ""),
            (["-a", "foo", "bin"], "bin/b1:foo one\nbin/b1:foo two\n"),
            (["-c", "foo", "bin/b1"], "2\n"),
            (["foo", "big"], "big/q.bin:foo first\nbig/q.bin: WARNING: stopped searching binary file after match "
             '(found "\\0" byte around offset ' + off + ")\n"),
            (["-c", "foo", "big"], ""),
        ])


class Summaries(TreeTest):
    files = {"a.txt": A, "b.txt": B, "c.txt": "no match\n", "crlf.txt": b"foo\r\n"}

    def test_summary_lines(self):
        cases = [
            (["-c", "foo"], "a.txt:3\nb.txt:1\ncrlf.txt:1\n", 0),
            (["-c", "foo", "a.txt"], "3\n", 0),
            (["-c", "-I", "foo"], "3\n1\n1\n", 0),
            (["--count-matches", "foo"], "a.txt:4\nb.txt:1\ncrlf.txt:1\n", 0),
            (["-c", "-o", "foo"], "a.txt:4\nb.txt:1\ncrlf.txt:1\n", 0),
            (["--count-matches", "-v", "foo"], "a.txt:6\nb.txt:1\nc.txt:1\n", 0),
            (["-c", "--include-zero", "foo"], "a.txt:3\nb.txt:1\nc.txt:0\ncrlf.txt:1\n", 0),
            (["--count-matches", "--include-zero", "foo", "c.txt", "-H"], "c.txt:0\n", 1),
            (["-l", "foo"], "a.txt\nb.txt\ncrlf.txt\n", 0),
            (["--files-without-match", "foo"], "c.txt\n", 0),
            (["--files-without-match", "o"], "", 1),
            (["-c", "-0", "foo"], "a.txt\x003\nb.txt\x001\ncrlf.txt\x001\n", 0),
            (["-l", "-0", "foo"], "a.txt\x00b.txt\x00crlf.txt\x00", 0),
            (["-c", "--crlf", "foo", "a.txt", "b.txt"], "a.txt:3\r\nb.txt:1\r\n", 0),
            (["-q", "foo"], "", 0),
            (["-q", "nomatch"], "", 1),
            (["-q", "--files-without-match", "foo"], "", 0),
            (["-c", "nomatch"], "", 1),
        ]
        for args, want, status in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, "--sort", "path", stdin=None)
                self.assertEqual(r.out, want, r.err)
                self.assertEqual(r.status, status, r.err)

    def test_binary_data_after_a_match(self):
        # Found by walking, with the NUL byte far past the first match: once the searcher
        # sees it, the input no longer counts as matched and prints nothing. Kinds that stop
        # at the first match never get that far, unless statistics make them read on.
        self.tree.write("big/q.bin", b"foo first\n" + b"filler line\n" * 10000 + b"bin\x00here\nfoo after\n")
        cases = [
            (["-c"], "", 1),
            (["-c", "--include-zero"], "", 1),
            (["-l"], "big/q.bin\n", 0),
            (["-l", "--stats"], "", 1),
            (["--files-without-match"], "", 0),
            (["-q"], "", 0),
            (["-q", "--stats"], "", 1),
        ]
        for args, want, status in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, "foo", "big", stdin=None)
                body = re.sub(r"\n\d+ matches\n(.|\n)*$", "", r.out) if "--stats" in args else r.out
                self.assertEqual(body, want, r.err)
                self.assertEqual(r.status, status, r.err)
        r = self.vlk("--stats", "-c", "foo", "big", stdin=None)
        self.assertIn("\n1 files contained matches\n", r.out)

    def test_file_list(self):
        r = self.vlk("--files", "--sort", "path", "-0", stdin=None)
        self.assertEqual(r.out, "a.txt\x00b.txt\x00c.txt\x00crlf.txt\x00")
        r = self.vlk("--files", "--sort", "path", "--path-separator", "#", ".", stdin=None)
        self.assertEqual(r.out, ".#a.txt\n.#b.txt\n.#c.txt\n.#crlf.txt\n")


class Separators(TreeTest):
    """File separators in the one-thread and the many-thread search."""

    files = {"d/a.txt": "x\nfoo\ny\n", "d/b.txt": "foo\n"}

    def test_between_files(self):
        a_ctx = "d/a.txt-x\nd/a.txt:foo\nd/a.txt-y\n"
        b_ctx = "d/b.txt:foo\n"
        a_head, b_head = "d/a.txt\nfoo\n", "d/b.txt\nfoo\n"
        cases = [
            (["-C1"], "--\n", a_ctx, b_ctx),
            (["-C1", "--no-context-separator"], "", a_ctx, b_ctx),
            (["-C1", "--context-separator", "##"], "##\n", a_ctx, b_ctx),
            (["--heading"], "\n", a_head, b_head),
            (["--passthru"], "", a_ctx, b_ctx),
            ([], "", "d/a.txt:foo\n", b_ctx),
        ]
        for extra, sep, first, second in cases:
            for threads in (["--sort", "path"], ["-j2"]):
                with self.subTest(args=extra + threads):
                    r = self.vlk("foo", "d", *extra, *threads, stdin=None)
                    self.assertIn(r.out, (first + sep + second, second + sep + first), r.err)

    def test_path_separator(self):
        cases = [
            (["--path-separator", "\\\\"], "d\\b.txt:foo\n"),
            (["--path-separator", r"\x2F"], "d/b.txt:foo\n"),
            (["--path-separator", ""], "d/b.txt:foo\n"),
        ]
        for extra, want in cases:
            with self.subTest(args=extra):
                r = self.vlk("foo", "d/b.txt", "-H", *extra, stdin=None)
                self.assertEqual(r.out, want, r.err)


class JsonLines(TreeTest):
    files = {"b.txt": B, "c.txt": "no match\n", "lat.txt": b"caf\xe9 foo\n", "esc.txt": b'a"b\\c\x01\x7f/\t\n'}

    def messages(self, *args, stdin=None):
        r = self.vlk("--json", *args, stdin=stdin)
        lines = r.stdout.split(b"\n")
        self.assertEqual(lines[-1], b"", "output must end with a newline")
        return r, lines[:-1]

    def test_messages(self):
        r, lines = self.messages("foo", "b.txt", "c.txt", "-j1")
        self.assertEqual(r.status, 0)
        self.assertEqual(lines[0], b'{"type":"begin","data":{"path":{"text":"b.txt"}}}')
        self.assertEqual(lines[1], b'{"type":"match","data":{"path":{"text":"b.txt"},"lines":{"text":"foo once\\n"},'
                                   b'"line_number":2,"absolute_offset":13,"submatches":[{"match":{"text":"foo"},'
                                   b'"start":0,"end":3}]}}')
        end = re.sub(rb'"elapsed":\{"secs":\d+,"nanos":\d+,"human":"\d+\.\d{6}s"\}', b'"elapsed":E', lines[2])
        printed = len(lines[0]) + len(lines[1]) + 2
        self.assertEqual(end, b'{"type":"end","data":{"path":{"text":"b.txt"},"binary_offset":null,"stats":{'
                              b'"elapsed":E,"searches":1,"searches_with_match":1,"bytes_searched":22,'
                              b'"bytes_printed":' + str(printed).encode() + b',"matched_lines":1,"matches":1}}}')
        # c.txt has no match: no message at all. Then the summary, with sorted members.
        self.assertEqual(len(lines), 4)
        summary = json.loads(lines[3])
        self.assertEqual(list(summary), ["data", "type"])
        self.assertEqual(list(summary["data"]), ["elapsed_total", "stats"])
        self.assertEqual(list(summary["data"]["stats"]), ["bytes_printed", "bytes_searched", "elapsed",
                                                          "matched_lines", "matches", "searches",
                                                          "searches_with_match"])
        self.assertEqual(list(summary["data"]["stats"]["elapsed"]), ["human", "nanos", "secs"])
        self.assertEqual(summary["data"]["stats"]["searches"], 2)
        self.assertEqual(summary["data"]["stats"]["bytes_printed"], printed)

    def test_data_forms(self):
        cases = [
            (["foo", "lat.txt"], b'"lines":{"bytes":"Y2Fm6SBmb28K"}', b'"match":{"text":"foo"},"start":5,"end":8'),
            (["-r", "X", "foo", "b.txt"], b'"lines":{"text":"foo once\\n"}',
             b'"match":{"text":"foo"},"replacement":{"text":"X"},"start":0,"end":3'),
            (["a", "esc.txt"], b'"lines":{"text":"a\\"b\\\\c\\u0001\x7f/\\t\\n"}', b'"start":0,"end":1'),
            (["-N", "x*", "c.txt"], b'"line_number":null', b'{"match":{"text":""},"start":8,"end":8}]'),
        ]
        for args, want_lines, want_sub in cases:
            with self.subTest(args=args):
                _, lines = self.messages(*args)
                self.assertIn(want_lines, lines[1])
                self.assertIn(want_sub, lines[1])

    def test_inverted_and_quiet(self):
        _, lines = self.messages("-v", "-C1", "foo", "b.txt")
        self.assertIn(b'"type":"match"', lines[1])
        self.assertIn(b'"submatches":[]', lines[1])
        self.assertIn(b'"type":"context"', lines[2])
        self.assertIn(b'"submatches":[{"match":{"text":"foo"},"start":0,"end":3}]', lines[2])
        self.assertIn(b'"matches":0', lines[3])
        r, lines = self.messages("-q", "foo", "b.txt")
        self.assertEqual(len(lines), 1)
        self.assertIn(b'"type":"summary"', lines[0])
        self.assertEqual(r.status, 0)

    def test_stdin_path(self):
        _, lines = self.messages("foo", stdin=b"foo\n")
        self.assertEqual(lines[0], b'{"type":"begin","data":{"path":{"text":"<stdin>"}}}')


class Stats(TreeTest):
    files = {"a.txt": A, "b.txt": B, "c.txt": "no match\n"}

    BLOCK = re.compile(r"\n(\d+) matches\n(\d+) matched lines\n(\d+) files contained matches\n(\d+) files searched\n"
                       r"(\d+) bytes printed\n(\d+) bytes searched\n\d+\.\d{6} seconds spent searching\n"
                       r"\d+\.\d{6} seconds total\n$")

    def test_block(self):
        cases = [
            (["foo"], "a.txt:foo bar foo\na.txt:epsilon foo\na.txt:theta foo\nb.txt:foo once\n",
             ("5", "4", "2", "3", "67", "111"), 0),
            (["-c", "foo"], "a.txt:3\nb.txt:1\n", ("5", "4", "2", "3", "16", "111"), 0),
            (["nomatch"], "", ("0", "0", "0", "3", "0", "111"), 1),
            (["-q", "foo"], "", ("5", "4", "2", "3", "0", "111"), 0),
            (["-l", "foo"], "a.txt\nb.txt\n", ("5", "4", "2", "3", "12", "111"), 0),
        ]
        for args, head, counts, status in cases:
            with self.subTest(args=args):
                r = self.vlk("--stats", "--sort", "path", *args, stdin=None)
                self.assertTrue(r.out.startswith(head), r.out)
                m = self.BLOCK.fullmatch(r.out[len(head):])
                self.assertIsNotNone(m, r.out)
                self.assertEqual(m.groups(), counts)
                self.assertEqual(r.status, status)

    def test_no_stats_outside_search(self):
        r = self.vlk("--stats", "--files", "--sort", "path", stdin=None)
        self.assertEqual(r.out, "a.txt\nb.txt\nc.txt\n")


if __name__ == "__main__":
    main()
