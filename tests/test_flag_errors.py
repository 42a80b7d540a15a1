"""End-to-end checks of how the command line is read: flag spellings, values, and the
messages and exit status of arguments that cannot be used."""

from harness import TreeTest, main


class FlagErrors(TreeTest):
    files = {"b.txt": "nothing here\nfoo once\n"}

    def test_messages(self):
        cases = [
            (["--colour", "x"], "unrecognized flag --colour\n\nsimilar flags that are available: --color"),
            (["--hiden", "x"], "unrecognized flag --hiden\n\nsimilar flags that are available: --hidden"),
            (["--no-ignor", "x"], "unrecognized flag --no-ignor\n\nsimilar flags that are available: --no-ignore, "
             "--ignore, --no-ignore-dot, --no-ignore-exclude, --no-ignore-files, --no-ignore-global, "
             "--no-ignore-parent, --no-ignore-vcs"),
            (["--context-seperator", "x"], "unrecognized flag --context-seperator\n\nsimilar flags that are "
             "available: --context-separator, --no-context-separator, --field-context-separator"),
            (["--qqqq", "x"], "unrecognized flag --qqqq"),
            (["-é", "x"], "unrecognized flag -é"),
            (["-e"], "missing value for flag -e"),
            (["--max-count"], "missing value for flag --max-count"),
            (["-m", "x", "foo"], "error parsing flag -m: value is not a valid number: invalid digit found in string"),
            (["-m", "-1", "foo"], "error parsing flag -m: value is not a valid number: invalid digit found in string"),
            (["-m", "", "foo"],
             "error parsing flag -m: value is not a valid number: cannot parse integer from empty string"),
            (["--max-count", "18446744073709551616", "foo"], "error parsing flag --max-count: value is not a valid "
             "number: number too large to fit in target type"),
            (["--binary=yes", "foo"], "invalid CLI arguments: unexpected argument for option '--binary': \"yes\""),
            (["-a=b", "foo"], "invalid CLI arguments: unexpected argument for option '-a': \"b\""),
            (["-uuuu", "foo"], "error parsing flag -u: flag can only be repeated up to 3 times"),
            (["--color", "ALWAYS", "foo"], "error parsing flag --color: choice 'ALWAYS' is unrecognized"),
            (["--sortr", "size", "foo"], "error parsing flag --sortr: choice 'size' is unrecognized"),
            (["--generate", "bash"], "error parsing flag --generate: choice 'bash' is unrecognized"),
            (["--engine", "x", "foo"], "error parsing flag --engine: unrecognized regex engine 'x'"),
            (["--path-separator", "//", "foo"], "error parsing flag --path-separator: A path separator must be "
             "exactly one byte, but the given separator is 2 bytes: //\nIn some shells on Windows '/' is "
             "automatically expanded. Use '//' instead."),
            (["--colors", "path:fg", "foo"], "error parsing flag --colors: invalid color spec format: 'path:fg'. "
             "Valid format is '(path|line|column|match|highlight):(fg|bg|style):(value)'."),
            (["--colors", "Path:fgx:red", "foo"],
             "error parsing flag --colors: unrecognized spec type 'fgx'. Choose from: fg, bg, style, none."),
            (["--colors", "fg:fg:red", "foo"], "error parsing flag --colors: unrecognized output type 'fg'. "
             "Choose from: path, line, column, match, highlight."),
            (["--colors", "match:fg:300", "foo"], "error parsing flag --colors: unrecognized ansi256 color number, "
             "should be '[0-255]' (or a hex number), but is '300'"),
            (["--colors", "match:fg:red2", "foo"], "error parsing flag --colors: unrecognized color name 'red2'. "
             "Choose from: black, blue, green, red, cyan, magenta, yellow, white"),
            (["--colors", "match:fg:10,20", "foo"], "error parsing flag --colors: unrecognized RGB color triple, "
             "should be '[0-255],[0-255],[0-255]' (or a hex triple), but is '10,20'"),
            (["--colors", "match:style:dim", "foo"], "error parsing flag --colors: unrecognized style attribute "
             "'dim'. Choose from: nobold, bold, nointense, intense, nounderline, underline, noitalic, italic."),
            (["--hyperlink-format", "{path}", "foo"], "error parsing flag --hyperlink-format: invalid hyperlink "
             "format: the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:"),
            (["--hyperlink-format", "x://{paht}", "foo"], "error parsing flag --hyperlink-format: invalid hyperlink "
             "format: invalid hyperlink format variable: 'paht', choose from: path, line, column, host, wslprefix"),
            (["--hyperlink-format", "x://{path", "foo"], "error parsing flag --hyperlink-format: invalid hyperlink "
             "format: unclosed variable: found '{' without a corresponding '}' following it"),
            (["--hyperlink-format", "x://}{path}", "foo"], "error parsing flag --hyperlink-format: invalid "
             "hyperlink format: unopened variable: found '}' without a corresponding '{' preceding it"),
            (["--hyperlink-format", "file://{path}:{column}", "foo"], "error parsing flag --hyperlink-format: "
             "invalid hyperlink format: the hyperlink format contains a {column} variable, but no {line} variable "
             "is present"),
            (["--hyperlink-format", "nothing", "foo"], "error parsing flag --hyperlink-format: invalid hyperlink "
             "format: at least a {path} variable is required in a hyperlink format, or otherwise use a valid "
             "alias: default, none, file, grep+, kitty, macvim, textmate, vscode, vscode-insiders, vscodium"),
            (["--max-filesize", "10m", "foo"], "error parsing flag --max-filesize: invalid size: invalid format for "
             "size '10m', which should be a non-empty sequence of digits followed by an optional 'K', 'M' or 'G' "
             "suffix"),
            (["-E", "foo", "foo"], "error parsing flag -E: quenn config error: unknown encoding: foo"),
            (["--type-add", "foo", "x"], "invalid definition (format is type:glob, e.g., html:*.html)"),
            (["-t", "nope", "foo"], "unrecognized file type: nope"),
            # Values that are not UTF-8 ("\udcff" is the byte 0xFF in an argument).
            (["-g", "\udcff", "foo"], "error parsing flag -g: value is not valid UTF-8"),
            (["--path-separator", "\udcff", "foo"], "error parsing flag --path-separator: value is not valid UTF-8"),
            (["--context-separator", "\udcff", "foo"], "error parsing flag --context-separator: separator must be "
             "valid UTF-8 (use escape sequences to provide a separator that is not valid UTF-8)"),
            (["\udcff"], "pattern given is not valid UTF-8"),
            ([], "velkin requires at least one pattern to execute a search"),
            (["--x"], "velkin requires at least one pattern to execute a search"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, stdin=None)
                self.assertEqual(r.err, "vlk: " + message + "\n")
                self.assertEqual(r.out, "")
                self.assertEqual(r.status, 2)

    def test_spellings_that_work(self):
        # Each row: the arguments, then what they print for b.txt.
        cases = [
            (["-A=1", "nothing"], "nothing here\nfoo once\n"),
            (["-A1", "nothing"], "nothing here\nfoo once\n"),
            (["--after-context=1", "nothing"], "nothing here\nfoo once\n"),
            (["-nA1", "nothing"], "1:nothing here\n2-foo once\n"),
            (["-e=foo"], "foo once\n"),
            (["--regexp=foo"], "foo once\n"),
            (["--e", "foo"], "foo once\n"),  # a one-letter long name is the short flag
            (["-m", "+1", "o"], "nothing here\n"),
            (["--passthrough", "foo"], "nothing here\nfoo once\n"),
            (["--passthru", "-A", "0", "foo"], "foo once\n"),
            (["-c", "--json", "--no-json", "foo"], "foo once\n"),
            (["--json", "-c", "foo"], "1\n"),
            (["--files", "-c", "foo"], "1\n"),
            (["--heading", "--no-heading", "-H", "foo"], "b.txt:foo once\n"),
            (["--column", "--no-column", "foo"], "foo once\n"),
            (["-p", "--color", "never", "-H", "foo"], "b.txt\n2:foo once\n"),
            (["-c", "-o", "-v", "o"], ""),
            (["--count-matches", "-v", "foo"], "1\n"),
            (["-e", "-x"], ""),
            (["--", "-x"], ""),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, "b.txt", stdin=None)
                self.assertEqual(r.out, want, r.err)
                self.assertEqual(r.status, 0 if want else 1, r.err)

    def test_special_modes_win_over_other_flags(self):
        r = self.vlk("-hV", stdin=None)
        self.assertEqual(r.status, 0)
        self.assertTrue(r.out.startswith("velkin "), r.out)
        self.assertEqual(len(r.out.splitlines()), 1)
        r = self.vlk("foo", "--bogus", "-h", stdin=None)
        self.assertEqual((r.status, r.out, r.err), (2, "", "vlk: unrecognized flag --bogus\n"))


if __name__ == "__main__":
    main()
